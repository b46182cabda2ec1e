// Writes COUNT values into HKEY_CURRENT_USER\PATH for the concurrency test:
// value "w<WRITER>.<n>" = WRITER * 100000 + n, every tenth one under a subkey
// of its own so key creation races as well. Waits for standard input to close
// first, so that all writers start together.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "kestrel/utf.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    std::u16string path = kestrel::ToUtf16(argv[1]);
    int writer = std::atoi(argv[2]);
    int count = std::atoi(argv[3]);
    char buf[1];
    while (read(0, buf, 1) > 0) { }
    for (int n = 0; n < count; ++n) {
        std::u16string name = kestrel::ToUtf16("w" + std::to_string(writer) + "." + std::to_string(n));
        std::u16string where = path;
        if (n % 10 == 0)
            where += u"\\Sub" + kestrel::ToUtf16(std::to_string(n));
        HKEY key;
        LONG err
            = RegCreateKeyExW(HKEY_CURRENT_USER, where.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        if (err != ERROR_SUCCESS) {
            std::fprintf(stderr, "create %d: %ld\n", n, static_cast<long>(err));
            return 1;
        }
        DWORD value = static_cast<DWORD>(writer * 100000 + n);
        err = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
        if (err != ERROR_SUCCESS) {
            std::fprintf(stderr, "set %d: %ld\n", n, static_cast<long>(err));
            return 1;
        }
    }
    return 0;
}
