// comlocal-server [--mode=sta|mta|never|exit] [--count=FILE] -Embedding
//
// The local server of the tests' class. Each start appends its pid to FILE.
// "never" starts but never registers; "exit" ends at once. It ends by itself
// after a minute at the latest; tests end it sooner.
#include "TestObject.h"
#include "winbase.h"
#include "winuser.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

void EndLater(int seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        _exit(0);
    }).detach();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = "sta";
    std::string count;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--mode=", 7) == 0)
            mode = argv[i] + 7;
        else if (std::strncmp(argv[i], "--count=", 8) == 0)
            count = argv[i] + 8;
    }
    if (!count.empty()) {
        int fd = open(count.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::string line = std::to_string(getpid()) + "\n";
        if (fd >= 0) {
            ssize_t written = write(fd, line.data(), line.size());
            (void)written;
            close(fd);
        }
    }
    if (mode == "exit")
        return 3;
    EndLater(60);
    if (mode == "never") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }

    bool sta = mode != "mta";
    if (FAILED(CoInitializeEx(nullptr, sta ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED)))
        return 4;
    IClassFactory* factory = comlocal::NewTestFactory(sta ? GetCurrentThreadId() : 0);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_ComLocalTest, factory, CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie)) ||
        FAILED(CoResumeClassObjects()))
        return 5;
    comlocal::SetStopHandler([&cookie](LONG how) {
        if (how == 1)
            _exit(0);
        // Like a server in its exit pause: no longer registered, still running.
        if (cookie)
            CoRevokeClassObject(cookie);
        cookie = 0;
        EndLater(3);
    });
    if (sta) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    } else {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}
