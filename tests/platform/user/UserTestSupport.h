// Shared pieces of the window-manager tests: a fresh state root for the test
// process, a recording window class, and a helper process with pipes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace usertest {

std::string StateRoot();
std::string ResponderLog();

// A window procedure that writes down what it receives (of the messages in
// `Watched`) and answers from DefWindowProc.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen>& Log();
void ClearLog();
// Names of the logged messages for a window ("WM_CREATE", ...), in order.
std::vector<std::string> Names(HWND hwnd = nullptr);
const char16_t* RecordingClass();  // registered on first call

// Runs the thread's message loop until `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A program of the bin folder with its standard input and output piped.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    ~Helper();
    // The next output line (without the newline); empty on end or time-out.
    std::string ReadLine(int timeoutMs = 10000);
    // Closes its input (the helper ends on that) and waits; the exit status.
    int Finish();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace usertest
