// Every GDI test process gets its own platform root and a known screen size,
// set before anything reads them.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string g_root;

const bool kEnvironmentReady = [] {
    char pattern[] = "/tmp/kestrel-gdi-test-XXXXXX";
    if (const char* dir = mkdtemp(pattern)) {
        g_root = dir;
        setenv("KESTREL_PLATFORM_ROOT", dir, 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_root, ec);
        });
    }
    setenv("KESTREL_SCREEN_SIZE", "640x480", 1);
    return true;
}();

}  // namespace
