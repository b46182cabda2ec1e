#include "StateRoot.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// Every root made by this program, removed when it ends.
struct Made {
    std::mutex lock;
    std::vector<std::string> roots;
    ~Made()
    {
        std::error_code ignored;
        for (const std::string& root : roots)
            std::filesystem::remove_all(root, ignored);
    }
};

Made& TheMade()
{
    static Made made;
    return made;
}

}  // namespace

std::string MakeStateRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrel-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a state root");
    setenv("KESTREL_PLATFORM_ROOT", pattern.c_str(), 1);
    setenv("KESTREL_RESPONDER", "record", 1);
    setenv("KESTREL_RESPONDER_LOG", (pattern + "/responder.log").c_str(), 1);
    Made& made = TheMade();
    std::lock_guard<std::mutex> hold(made.lock);
    made.roots.push_back(pattern);
    return pattern;
}

const std::string& ProgramStateRoot()
{
    static const std::string root = MakeStateRoot();
    return root;
}

namespace {

// Made during static initialisation, before any test touches the platform.
const std::string& kEarly = ProgramStateRoot();

}  // namespace

}  // namespace testsupport
