// A stand-in built under the Linux naming ("libkbasealt.so").
extern "C" __attribute__((visibility("default"))) int KBaseAltAnswer() { return 7; }
