// Every GDI test process sees a known screen size, set before anything reads it.
#include <stdlib.h>

namespace {

const bool kScreenSizeSet = [] {
    setenv("KESTREL_SCREEN_SIZE", "640x480", 1);
    return true;
}();

}  // namespace
