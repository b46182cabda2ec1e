/*
 * Answers GET and HEAD requests from one folder on a single background thread, one connection at a
 * time. Start resolves the folder, binds the socket and records the port before it launches the
 * thread, so Url is meaningful once Start has returned true. Serve accepts a client and passes it
 * to Answer, which maps the request path to a file through ResolveSitePath and sends it whole. The
 * members both threads use change only before the thread starts or after Stop has joined it, so
 * only the stop flag is atomic.
 */
#include "SiteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace iexplore {

namespace {

bool SendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, so the loop resumes at the unsent rest.
        // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

std::string SiteContentType(const std::string& file)
{
    // The match is case-sensitive: "a.html" is a page, but "a.HTML" or a name without a dot falls
    // through to the octet-stream default.
    size_t dot = file.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    if (ext == "html" || ext == "htm")
        return "text/html; charset=utf-8";
    if (ext == "css")
        return "text/css";
    if (ext == "js")
        return "application/javascript";
    if (ext == "png")
        return "image/png";
    if (ext == "gif")
        return "image/gif";
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

std::string ResolveSitePath(const std::string& root, const std::string& requestPath)
{
    // A query or fragment plays no part in finding the file: "/a.css?v=2" becomes "/a.css".
    std::string path = requestPath.substr(0, requestPath.find_first_of("?#"));
    if (path.empty() || path[0] != '/')
        return std::string();
    if (path == "/")
        path = "/index.html";
    // Plain names only: no escapes, no dot segments, no hidden files.
    for (size_t i = 1; i < path.size(); ++i) {
        char c = path[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_' || c == '/';
        if (!plain)
            return std::string();
        // A dot right after a slash rules out both ".." and names such as ".git", while "/a.b.js"
        // passes.
        if (c == '.' && path[i - 1] == '/')
            return std::string();
        if (c == '/' && path[i - 1] == '/')
            return std::string();
    }
    std::string realRoot = RealPath(root);
    std::string real = RealPath(root + path);
    // realpath has followed the links in both paths by now. The added slash matters: with the root
    // "/srv/site", a file under "/srv/site-old" must not count as inside. A file that doesn't
    // exist has an empty real path and stops here too.
    if (realRoot.empty() || real.empty() || real.compare(0, realRoot.size() + 1, realRoot + "/") != 0)
        return std::string();
    struct stat st{};
    // A folder also has a real path, so only regular files go on to be read.
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    return real;
}

SiteServer::~SiteServer() { Stop(); }

bool SiteServer::Start(const std::string& folder, int port)
{
    root_ = RealPath(folder);
    if (root_.empty())
        return false;
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0)
        return false;
    int yes = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof addr;
    // With port 0 the system picks a free port, and getsockname reads back which one it chose.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 16) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        close(listen_);
        listen_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void SiteServer::Stop()
{
    // The thread is joined before the socket is closed, so Serve never polls a closed descriptor.
    // A second call finds nothing to join or close, which lets the destructor call this after an
    // explicit Stop.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_ >= 0)
        close(listen_);
    listen_ = -1;
}

std::string SiteServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void SiteServer::Serve()
{
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        // The 100 ms limit is what lets the loop notice the stop flag when no client connects.
        if (poll(&p, 1, 100) <= 0)
            continue;
        int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Clients are served in turn, so one that connects and stays silent would hold up the
        // others; each recv gives up after five seconds.
        timeval timeout{5, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        Answer(client);
        close(client);
    }
}

void SiteServer::Answer(int client)
{
    // One request a connection; only its request line matters.
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A closed connection or a timeout ends the reading, and whatever has arrived is parsed.
        // With no data the method is empty and the answer is 405.
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    auto reply = [&](const std::string& status, const std::string& type, const std::string& body, bool head) {
        // Content-Length gives the body's size for HEAD as well, though the body itself is then
        // left out.
        std::string head_text = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                                "\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
        SendAll(client, head ? head_text : head_text + body);
    };
    if (method != "GET" && method != "HEAD") {
        reply("405 Method Not Allowed", "text/plain", "method not allowed\n", false);
        return;
    }
    std::string file = ResolveSitePath(root_, target);
    if (file.empty()) {
        reply("404 Not Found", "text/html; charset=utf-8", "<title>Not found</title><p>Not found</p>\n",
              method == "HEAD");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    reply("200 OK", SiteContentType(file), body.str(), method == "HEAD");
}

}  // namespace iexplore
