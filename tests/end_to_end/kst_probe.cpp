// A small client process for the end-to-end tests: it uses the modules' build
// of the settings store (its own cache, the broker behind it) or holds a window
// that another process may act on.
#include <objbase.h>
#include <windows.h>

#include <kestrel/utf.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "SettingsStore.h"

namespace {

std::u16string W(const char* s)
{
    return kestrel::ToUtf16(s);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kst-probe set SECTION NAME VALUE | get SECTION NAME | getint SECTION NAME |\n"
                 "       setint SECTION NAME N | burst PREFIX COUNT | window FILE\n");
    return 2;
}

// Makes a top-level window, writes its handle to FILE and serves messages
// until FILE is removed.
int HoldWindow(const char* file)
{
    WNDCLASSW frameClass = {};
    frameClass.lpfnWndProc = ::DefWindowProcW;
    frameClass.lpszClassName = u"KstProbeFrame";
    ::RegisterClassW(&frameClass);
    HWND window = ::CreateWindowExW(0, u"KstProbeFrame", u"probe", WS_OVERLAPPEDWINDOW, 10, 20, 640, 480, nullptr,
                                    nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    ::ShowWindow(window, SW_SHOWNORMAL);
    FILE* out = std::fopen(file, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%ld\n", static_cast<long>(reinterpret_cast<LONG_PTR>(window)));
    std::fclose(out);
    ::SetTimer(window, 1, 50, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && access(file, F_OK) != 0)
            break;
        ::DispatchMessageW(&msg);
    }
    ::DestroyWindow(window);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "window" && argc == 3)
        return HoldWindow(argv[2]);

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    int rc = 0;
    if (command == "set" && argc == 5) {
        store.SetString(W(argv[4]).c_str(), W(argv[2]).c_str(), W(argv[3]).c_str());
        std::puts(kestrel::ToUtf8(store.GetString(W(argv[2]).c_str(), W(argv[3]).c_str())).c_str());
    } else if (command == "get" && argc == 4) {
        std::puts(kestrel::ToUtf8(store.GetString(W(argv[2]).c_str(), W(argv[3]).c_str())).c_str());
    } else if (command == "setint" && argc == 5) {
        store.SetInt(std::atoi(argv[4]), W(argv[2]).c_str(), W(argv[3]).c_str());
    } else if (command == "getint" && argc == 4) {
        std::printf("%d\n", store.GetInt(W(argv[2]).c_str(), W(argv[3]).c_str()));
    } else if (command == "burst" && argc == 4) {
        int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            std::u16string name = W(argv[2]) + W(std::to_string(i).c_str());
            store.SetString(W(std::to_string(i).c_str()).c_str(), u"Burst", name.c_str());
        }
    } else {
        rc = Usage();
    }
    ::CoUninitialize();
    return rc;
}
