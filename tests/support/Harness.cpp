#include "Harness.h"

#include "StateRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace harness {

std::string BinDir()
{
    const char* dir = std::getenv("KESTREL_BIN_DIR");
    if (dir && *dir)
        return dir;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        throw std::runtime_error("cannot find the bin folder");
    self[n] = 0;
    std::string path(self);
    return path.substr(0, path.rfind('/'));
}

std::string FreshStateRoot() { return testsupport::MakeStateRoot(); }

std::string StateRoot()
{
    const char* root = std::getenv("KESTREL_PLATFORM_ROOT");
    return root ? root : "";
}

std::string ResponderLog()
{
    return StateRoot() + "/responder.log";
}

namespace {

int Spawn(const std::string& program, const std::vector<std::string>& args, int outFd)
{
    std::string path = BinDir() + "/" + program;
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + path);
    return pid;
}

}  // namespace

Result Run(const std::string& program, const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    int pid = Spawn(program, args, fds[1]);
    close(fds[1]);
    Result result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, n);
    close(fds[0]);
    result.exitCode = Wait(pid);
    return result;
}

int Start(const std::string& program, const std::vector<std::string>& args)
{
    return Spawn(program, args, -1);
}

int Wait(int pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<int> AgentProcesses()
{
    std::vector<int> pids;
    const std::string agent = BinDir() + "/KestrelAgent";
    const std::string rootVar = "KESTREL_PLATFORM_ROOT=" + StateRoot();
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = readdir(proc)) {
        int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::string base = "/proc/" + std::string(entry->d_name);
        char exe[4096];
        ssize_t n = readlink((base + "/exe").c_str(), exe, sizeof(exe) - 1);
        if (n <= 0 || std::string(exe, n) != agent)
            continue;
        std::ifstream environ_file(base + "/environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ_file, variable, '\0')) {
            if (variable == rootVar) {
                // A zombie has an exe link too; only a running agent counts.
                std::ifstream stat(base + "/stat");
                std::string statLine;
                std::getline(stat, statLine);
                size_t paren = statLine.rfind(')');
                if (paren != std::string::npos && paren + 2 < statLine.size() && statLine[paren + 2] != 'Z')
                    pids.push_back(pid);
                break;
            }
        }
    }
    closedir(proc);
    return pids;
}

}  // namespace harness
