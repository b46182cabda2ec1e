// Shared by the update check's tests: a one-page HTTP server on 127.0.0.1
// (every request gets the status and body set last; the request heads are
// kept) and waiting for the check's worker threads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <afxwin.h>

class LoopbackHttpServer {
public:
    LoopbackHttpServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 16);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~LoopbackHttpServer()
    {
        stop_ = true;
        Release();
        thread_.join();
        ::close(listener_);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    void Answer(int status, const std::string& body)
    {
        std::lock_guard<std::mutex> hold(lock_);
        status_ = status;
        body_ = body;
    }

    // Requests wait for Release() before they are answered.
    void Hold()
    {
        std::lock_guard<std::mutex> hold(lock_);
        held_ = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(lock_);
        held_ = false;
        cv_.notify_all();
    }

    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.clear();
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd ready = {listener_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                head.append(buffer, size_t(n));
            }
            std::unique_lock<std::mutex> hold(lock_);
            requests_.push_back(head);
            cv_.wait(hold, [this] { return !held_ || stop_; });
            std::string reply = "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Length: " +
                                std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            hold.unlock();
            for (size_t sent = 0; sent < reply.size();) {
                ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool held_ = false;
    int status_ = 200;
    std::string body_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
inline int ClosedLoopbackPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A check's worker holds a module use for its whole run.
inline bool WorkersEnded()
{
    return WaitFor([] { return AfxDllCanUnloadNow() == S_OK; });
}
