#include "kestrel/state_root.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace kestrel {
namespace {

std::string EnvOrEmpty(const char* name)
{
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
}

// mkdir -p where every folder we make is private to the user.
void MakePrivateFolders(const std::string& path)
{
    if (path.empty())
        return;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return;
        }
    }
}

std::string TrimTrailingSlashes(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

}  // namespace

std::string StateRoot()
{
    std::string root = EnvOrEmpty("KESTREL_PLATFORM_ROOT");
    if (root.empty()) {
        std::string data = EnvOrEmpty("XDG_DATA_HOME");
        if (data.empty() || data[0] != '/') {
            std::string home = EnvOrEmpty("HOME");
            if (home.empty()) {
                if (const passwd* pw = getpwuid(getuid()))
                    home = pw->pw_dir;
            }
            data = home + "/.local/share";
        }
        root = data + "/kestrel-platform";
    }
    root = TrimTrailingSlashes(root);
    MakePrivateFolders(root);
    return root;
}

std::string ModuleFolder()
{
    std::string fromEnv = EnvOrEmpty("KESTREL_MODULE_PATH");
    if (!fromEnv.empty())
        return TrimTrailingSlashes(fromEnv);
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname) {
        char resolved[PATH_MAX];
        std::string path = realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
        size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            return slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    return ".";
}

}  // namespace kestrel
