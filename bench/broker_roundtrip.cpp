// A broker round trip (create, one "GetMetroStyle", release) against a bare
// request and answer over a Unix socket on the same machine.
// Target: the broker round trip costs at most 5 times the bare one.
#include <objbase.h>
#include <windows.h>

#include <benchmark/benchmark.h>
#include <kestrel/state_root.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "KestrelAgent_h.h"

namespace {

// Decides only the printed verdict; a missed target does not change the exit code.
const double kTargetRatio = 5.0;

// The calling thread must have initialized COM. Creating and releasing the object are part of the
// measured trip.
bool BrokerRoundTrip()
{
    IKestrelBrokerProcess* broker = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_KestrelBrokerProcess, nullptr, CLSCTX_LOCAL_SERVER, IID_IKestrelBrokerProcess,
                                  reinterpret_cast<void**>(&broker))))
        return false;
    BSTR command = ::SysAllocString(u"GetMetroStyle");
    BSTR key = ::SysAllocString(u"Software\\Osprey\\Kestrel\\v5\\Options|UILocation");
    // Starts as a null BSTR, which the agent replaces with a string of its own; freeing it is then
    // up to this side. SysFreeString accepts null, so the failed call needs no separate path.
    BSTR value = nullptr;
    HRESULT hr = broker->action(&command, &key, &value);
    ::SysFreeString(command);
    ::SysFreeString(key);
    ::SysFreeString(value);
    broker->Release();
    return hr == S_OK;
}

// COM is initialized outside the loop, so its cost stays out of the timing.
void BM_BrokerRoundTrip(benchmark::State& state)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (auto _ : state) {
        if (!BrokerRoundTrip()) {
            state.SkipWithError("the broker call failed");
            // After SkipWithError the loop has to be left by hand.
            break;
        }
    }
    ::CoUninitialize();
}

// An echo server on a Unix socket: one connection per request, as the broker
// makes one object per request.
class EchoServer {
public:
    // The socket is already listening when the thread starts, so a client that connects before the
    // first accept waits in the queue.
    EchoServer()
    {
        path_ = kestrel::StateRoot() + "/bench-echo.sock";
        // A socket file left by an earlier run would make bind fail.
        unlink(path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = Address();
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(listener_, 64);
        thread_ = std::thread([this] {
            for (;;) {
                int peer = accept(listener_, nullptr, nullptr);
                if (peer < 0)
                    return;
                char buffer[256];
                // One read is enough for the benchmark's request, which is 60 bytes with its
                // closing null.
                ssize_t n = read(peer, buffer, sizeof(buffer));
                if (n > 0)
                    (void)!write(peer, buffer, n);
                close(peer);
            }
        });
    }
    ~EchoServer()
    {
        // The order matters: shutdown makes the blocked accept fail, which ends the thread's loop.
        // Without it, join would wait forever, and destroying a thread that was not joined ends
        // the program.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
        unlink(path_.c_str());
    }
    // Used for bind as well as by the client, so both ends get the same address.
    sockaddr_un Address() const
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path_.c_str());
        return address;
    }

private:
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

void BM_BareSocketRoundTrip(benchmark::State& state)
{
    // Set up before the loop, so starting the server is not timed.
    EchoServer server;
    sockaddr_un address = server.Address();
    const char request[] = "GetMetroStyle Software\\Osprey\\Kestrel\\v5\\Options|UILocation";
    char answer[256];
    for (auto _ : state) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            state.SkipWithError("connect failed");
            close(fd);
            break;
        }
        (void)!write(fd, request, sizeof(request));
        // Waits for the echo, which completes the round trip.
        benchmark::DoNotOptimize(read(fd, answer, sizeof(answer)));
        close(fd);
    }
}

BENCHMARK(BM_BrokerRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareSocketRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Collects the mean real time of each run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double perIteration = run.GetAdjustedRealTime();
            // Any name without "Broker" lands in bare, so a third benchmark here would overwrite
            // that figure.
            if (run.benchmark_name().find("Broker") != std::string::npos)
                broker = perIteration;
            else
                bare = perIteration;
        }
    }
    // 0 means that the benchmark gave no time, for example because a filter left it out; main then
    // prints no ratio.
    double broker = 0, bare = 0;
};

// Runs the agent found beside this program: for /build/bin/bench that is /build/bin/KestrelAgent.
// Returns 0 on success.
int RegisterAgent()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return 1;
    // readlink does not terminate its result, so the length is passed on.
    std::string bin(self, n);
    bin = bin.substr(0, bin.rfind('/'));
    std::string command = "\"" + bin + "/KestrelAgent\" /RegServer";
    return std::system(command.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char root[] = "/tmp/kestrel-bench-XXXXXX";
    if (!mkdtemp(root))
        return 1;
    // Must come before RegisterAgent, whose child process inherits the environment.
    setenv("KESTREL_PLATFORM_ROOT", root, 1);
    if (RegisterAgent() != 0) {
        std::fprintf(stderr, "could not register KestrelAgent\n");
        return 1;
    }
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BrokerRoundTrip();  // starts the agent, which then stays up during the runs
    ::CoUninitialize();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both times are needed, which also rules out a division by zero.
    if (reporter.broker > 0 && reporter.bare > 0) {
        double ratio = reporter.broker / reporter.bare;
        std::printf("broker round trip / bare socket round trip = %.2f (target: at most %.1f) %s\n", ratio,
                    kTargetRatio, ratio <= kTargetRatio ? "MET" : "NOT MET");
    }
    return 0;
}
