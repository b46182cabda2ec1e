// A module that holds nothing but HTML resources, for res: URLs.
extern "C" __attribute__((visibility("default"))) int BrowserTestPagesMarker() { return 247; }
