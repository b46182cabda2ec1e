// A small HTTP server on 127.0.0.1 that serves the files of one folder.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace iexplore {

class SiteServer {
public:
    SiteServer() = default;
    ~SiteServer();
    // Listens on a free port (or `port`) and serves `folder` from a thread of
    // its own; false when the folder or the socket cannot be had.
    bool Start(const std::string& folder, int port = 0);
    void Stop();
    // "http://127.0.0.1:<port>/"
    std::string Url() const;

    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

private:
    void Serve();
    void Answer(int client);

    std::string root_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// The file a request path names under `root`, or empty when the path is not
// one we serve: only plain names below the root, never "..", never a link
// that leads outside it. "/" is "index.html".
std::string ResolveSitePath(const std::string& root, const std::string& requestPath);
// The content type for a file name's extension.
std::string SiteContentType(const std::string& file);

}  // namespace iexplore
