// A second process for the window tests. Commands:
//   window      makes a window on a thread of its own, prints
//               "window <handle> <thread>", then one line per WM_SIZE
//               ("size <type> <width> <height> <1 if on that thread>") and
//               ends when its standard input closes;
//   metrics     prints the screen size;
//   messagebox  shows a Yes/No message box and prints the answer.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <windows.h>

namespace {

std::atomic<DWORD> g_windowThread{0};

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SIZE)
        Say("size " + std::to_string(wParam) + " " + std::to_string(LOWORD(lParam)) + " " +
            std::to_string(HIWORD(lParam)) + " " + (GetCurrentThreadId() == g_windowThread ? "1" : "0"));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int Window()
{
    std::thread ui([] {
        g_windowThread = GetCurrentThreadId();
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = u"HelperFrame";
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(0, u"HelperFrame", u"helper", WS_OVERLAPPEDWINDOW, 100, 100, 640, 480, nullptr,
                                    nullptr, nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        Say("window " + std::to_string(reinterpret_cast<LONG_PTR>(hwnd)) + " " + std::to_string(GetCurrentThreadId()));
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(hwnd);
    });
    char buffer[64];
    while (read(0, buffer, sizeof(buffer)) > 0) {
    }
    while (!g_windowThread)
        Sleep(1);
    while (!PostThreadMessageW(g_windowThread, WM_QUIT, 0, 0))
        Sleep(1);
    ui.join();
    Say("bye");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "window")
        return Window();
    if (command == "metrics") {
        Say(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + " " + std::to_string(GetSystemMetrics(SM_CYSCREEN)));
        return 0;
    }
    if (command == "messagebox") {
        Say(std::to_string(MessageBoxW(nullptr, u"From the helper", u"Helper", MB_YESNO | MB_ICONQUESTION)));
        return 0;
    }
    std::fprintf(stderr, "usage: kestrel-user-helper window|metrics|messagebox\n");
    return 2;
}
