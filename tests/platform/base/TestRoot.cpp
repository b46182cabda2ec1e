// Every run of this suite gets its own platform state root, set before the
// platform is first used.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestRoot {
    std::string path;
    TestRoot()
    {
        char tmpl[] = "/tmp/kestrel-base-test-XXXXXX";
        if (const char* made = mkdtemp(tmpl)) {
            path = made;
            setenv("KESTREL_PLATFORM_ROOT", made, 1);
        }
    }
    ~TestRoot()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
} testRoot;

}  // namespace
