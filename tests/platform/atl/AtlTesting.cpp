#include "AtlTesting.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "StateRoot.h"
#include "kestrel/utf.h"

extern char** environ;

namespace atltest {

namespace {

std::string TypeName(DWORD type)
{
    switch (type) {
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_BINARY:
        return "REG_BINARY";
    default:
        return "type" + std::to_string(type);
    }
}

std::string Data(DWORD type, const BYTE* data, DWORD size)
{
    char buf[16];
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
        // The terminator is part of what was stored; show a missing one.
        if (!text.empty() && text.back() == u'\0')
            text.pop_back();
        else
            text += u"<no terminator>";
        return kestrel::ToUtf8(text);
    }
    if (type == REG_DWORD && size == 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        std::snprintf(buf, sizeof(buf), "0x%x", v);
        return buf;
    }
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof(buf), "%02X", data[i]);
        hex += buf;
    }
    return hex;
}

void Walk(HKEY key, const std::string& path, std::set<std::string>& out)
{
    out.insert(path);
    for (DWORD i = 0;; ++i) {
        char16_t name[16384];
        DWORD nameLength = 16384;
        BYTE data[8192];
        DWORD size = sizeof(data), type = 0;
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        out.insert(path + "|" + kestrel::ToUtf8(std::u16string(name, nameLength)) + "=" + TypeName(type) + ":" +
                   Data(type, data, size));
    }
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameLength = 256;
        if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child = nullptr;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            Walk(child, path + "\\" + kestrel::ToUtf8(std::u16string(name, nameLength)), out);
            ::RegCloseKey(child);
        }
    }
}

}  // namespace

std::string BinDir()
{
    const char* dir = std::getenv("KESTREL_BIN_DIR");
    if (dir && *dir)
        return dir;
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

std::string StateRoot() { return testsupport::ProgramStateRoot(); }

std::set<std::string> Snapshot(HKEY root, const std::u16string& path)
{
    std::set<std::string> out;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    Walk(key, kestrel::ToUtf8(path), out);
    ::RegCloseKey(key);
    return out;
}

Result Run(const std::string& program, const std::vector<std::string>& args)
{
    std::string path = program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Result result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        result.output = "cannot start " + path;
        return result;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        result.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<int> RunningProcesses(const std::string& program)
{
    std::vector<int> pids;
    const std::string exe = std::filesystem::weakly_canonical(BinDir() + "/" + program).string();
    const std::string rootVar = "KESTREL_PLATFORM_ROOT=" + StateRoot();
    DIR* proc = opendir("/proc");
    if (!proc)
        return pids;
    while (dirent* entry = readdir(proc)) {
        int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::string base = "/proc/" + std::string(entry->d_name);
        char link[4096];
        ssize_t n = readlink((base + "/exe").c_str(), link, sizeof(link) - 1);
        if (n <= 0 || std::string(link, static_cast<size_t>(n)) != exe)
            continue;
        std::ifstream stat(base + "/stat");
        std::string statLine;
        std::getline(stat, statLine);
        size_t paren = statLine.rfind(')');
        if (paren != std::string::npos && paren + 2 < statLine.size() && statLine[paren + 2] == 'Z')
            continue;  // ended, not yet reaped
        std::ifstream environ_file(base + "/environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ_file, variable, '\0')) {
            if (variable == rootVar) {
                pids.push_back(pid);
                break;
            }
        }
    }
    closedir(proc);
    return pids;
}

}  // namespace atltest
