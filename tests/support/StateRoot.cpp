#include "StateRoot.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

std::string MakeStateRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrel-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a state root");
    setenv("KESTREL_PLATFORM_ROOT", pattern.c_str(), 1);
    setenv("KESTREL_RESPONDER", "record", 1);
    setenv("KESTREL_RESPONDER_LOG", (pattern + "/responder.log").c_str(), 1);
    return pattern;
}

namespace {

struct ProgramRoot {
    std::string path = MakeStateRoot();
    ~ProgramRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

ProgramRoot& TheRoot()
{
    static ProgramRoot root;
    return root;
}

// Made during static initialisation, before any test touches the platform.
const ProgramRoot& kEarly = TheRoot();

}  // namespace

const std::string& ProgramStateRoot() { return TheRoot().path; }

}  // namespace testsupport
