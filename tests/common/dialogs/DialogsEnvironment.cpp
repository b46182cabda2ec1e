// A fresh platform root for the process, set before anything reads it;
// prompts are recorded, never shown.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_root;

const bool kEnvironmentReady = [] {
    char pattern[] = "/tmp/kestrel-dialogs-test-XXXXXX";
    if (const char* dir = mkdtemp(pattern)) {
        g_root = dir;
        setenv("KESTREL_PLATFORM_ROOT", dir, 1);
        setenv("KESTREL_RESPONDER", "record", 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_root, ec);
        });
    }
    return true;
}();

}  // namespace
