// A module that is not a server: it exports no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int KtNotAServer() { return 1; }
