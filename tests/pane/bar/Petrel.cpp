// Stands in for the other add-on the about box lists when it is loaded.
extern "C" __attribute__((visibility("default"))) int PetrelLoaded() { return 1; }
