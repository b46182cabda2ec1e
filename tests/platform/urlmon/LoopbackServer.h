// A small HTTP/1.1 server on 127.0.0.1 for the protocol tests: one thread,
// one connection at a time, answers chosen by a handler per request.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

struct HttpRequest {
    std::string method, path, headers, body;
    std::string Header(const std::string& name) const
    {
        std::string lower = headers;
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        std::string key = "\r\n";
        for (char c : name)
            key += static_cast<char>(tolower(static_cast<unsigned char>(c)));
        key += ":";
        size_t p = lower.find(key);
        if (p == std::string::npos)
            return {};
        size_t b = p + key.size();
        while (b < headers.size() && headers[b] == ' ')
            ++b;
        return headers.substr(b, headers.find("\r\n", b) - b);
    }
};

class LoopbackServer {
public:
    using Handler = std::function<std::string(const HttpRequest&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }

    std::u16string Url(const std::string& path) const
    {
        std::string text = "http://127.0.0.1:" + std::to_string(port_) + path;
        return std::u16string(text.begin(), text.end());
    }
    std::vector<HttpRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    static std::string Answer(int status, const std::string& reason, const std::string& type, const std::string& body,
                              const std::string& extra = "")
    {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" +
               body;
    }

private:
    void Serve()
    {
        while (!stopping_) {
            int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::string data;
            char buffer[4096];
            size_t headerEnd = std::string::npos;
            while (headerEnd == std::string::npos) {
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                data.append(buffer, static_cast<size_t>(n));
                headerEnd = data.find("\r\n\r\n");
            }
            if (headerEnd == std::string::npos) {
                close(client);
                continue;
            }
            HttpRequest request;
            request.headers = data.substr(0, headerEnd + 2);
            size_t sp1 = data.find(' '), sp2 = data.find(' ', sp1 + 1);
            request.method = data.substr(0, sp1);
            request.path = data.substr(sp1 + 1, sp2 - sp1 - 1);
            size_t length = static_cast<size_t>(atol(request.Header("Content-Length").c_str()));
            request.body = data.substr(headerEnd + 4);
            while (request.body.size() < length) {
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.body.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            std::string answer = handler_(request);
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<HttpRequest> requests_;
};
