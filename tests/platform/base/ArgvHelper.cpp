// Started by the process tests: prints what it received, one argument a line
// in brackets, then the arguments GetCommandLineW splits back into. Exits
// with the argument count; "sleep" as the only argument waits instead, and
// "fds" lists the descriptors it was given beyond the standard three.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "kestrel/utf.h"

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "sleep") == 0) {
        Sleep(60000);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "fds") == 0) {
        DIR* dir = opendir("/proc/self/fd");
        int own = dir ? dirfd(dir) : -1;
        while (dirent* e = dir ? readdir(dir) : nullptr) {
            int fd = atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != own)
                printf("fd %d\n", fd);
        }
        if (dir)
            closedir(dir);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        printf("[%s]\n", argv[i]);
    int n = 0;
    LPWSTR* again = CommandLineToArgvW(GetCommandLineW(), &n);
    printf("--\n");
    for (int i = 1; i < n; ++i)
        printf("[%s]\n", kestrel::ToUtf8(again[i]).c_str());
    LocalFree(again);
    char16_t value[64];
    if (GetEnvironmentVariableW(u"KBASE_CHILD", value, 64))
        printf("env=%s\n", kestrel::ToUtf8(value).c_str());
    return argc;
}
