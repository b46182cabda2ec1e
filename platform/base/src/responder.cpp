// The responder: queued answers, records, and the shared log file.
#include "kestrel/responder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>

#include "kestrel/utf.h"

namespace kestrel {

struct Responder::State {
    mutable std::mutex mutex;
    std::map<std::string, std::deque<Answer>> queued;  // "" holds the any-kind answers
    std::vector<ResponderRecord> records;
    Answerer answerer;
};

Responder::Responder() : state_(new State) {}

Responder& Responder::Instance()
{
    // Never destroyed: prompts may come from threads still running at exit.
    static Responder* r = new Responder;
    return *r;
}

void Responder::QueueAnswer(const std::string& kind, Answer answer)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->queued[kind].push_back(std::move(answer));
}

void Responder::SetAnswerer(Answerer answerer)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answerer = std::move(answerer);
}

bool Responder::RecordOnly()
{
    const char* mode = std::getenv("KESTREL_RESPONDER");
    return mode && std::strcmp(mode, "record") == 0;
}

namespace {

void AppendToLog(const std::string& line)
{
    const char* path = std::getenv("KESTREL_RESPONDER_LOG");
    if (!path || !*path)
        return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line under a lock, so lines of several processes never mix.
    if (flock(fd, LOCK_EX) == 0) {
        std::string text = line + "\n";
        const char* p = text.data();
        size_t left = text.size();
        while (left) {
            ssize_t n = write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        flock(fd, LOCK_UN);
    }
    close(fd);
}

std::string Escape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& s, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i]) {
        case '\\': *out += '\\'; break;
        case 't': *out += '\t'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

bool ParseLong(const std::string& s, long* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno || !end || *end)
        return false;
    *out = v;
    return true;
}

}  // namespace

Answer Responder::Ask(const Prompt& prompt, const std::function<Answer()>& fallback)
{
    std::optional<Answer> answer;
    Answerer answerer;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (const std::string& key : {prompt.kind, std::string()}) {
            auto it = state_->queued.find(key);
            if (it != state_->queued.end() && !it->second.empty()) {
                answer = it->second.front();
                it->second.pop_front();
                break;
            }
        }
        if (!answer)
            answerer = state_->answerer;
    }
    if (!answer && answerer)
        answer = answerer(prompt);
    ResponderRecord record;
    record.prompt = prompt;
    record.scripted = answer.has_value();
    record.pid = static_cast<int>(getpid());
    record.answer = answer ? *answer : (fallback ? fallback() : Answer{});
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->records.push_back(record);
    }
    AppendToLog(FormatResponderLine(record));
    return record.answer;
}

std::vector<ResponderRecord> Responder::Records() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->records;
}

std::vector<ResponderRecord> Responder::Records(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<ResponderRecord> out;
    for (auto& r : state_->records) {
        if (r.prompt.kind == kind)
            out.push_back(r);
    }
    return out;
}

void Responder::Clear()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->records.clear();
    state_->queued.clear();
}

std::string FormatResponderLine(const ResponderRecord& r)
{
    std::string line;
    auto field = [&line](const char* key, const std::string& value) {
        if (!line.empty())
            line += '\t';
        line += key;
        line += '=';
        line += Escape(value);
    };
    field("kind", r.prompt.kind);
    field("pid", std::to_string(r.pid));
    field("flags", std::to_string(r.prompt.flags));
    field("owner", std::to_string(r.prompt.owner));
    field("answer", std::to_string(r.answer.value));
    field("scripted", r.scripted ? "1" : "0");
    field("text", ToUtf8(r.prompt.text));
    field("caption", ToUtf8(r.prompt.caption));
    field("extra", ToUtf8(r.prompt.extra));
    field("answer_text", ToUtf8(r.answer.text));
    return line;
}

bool ParseResponderLine(const std::string& line, ResponderRecord* out)
{
    ResponderRecord r;
    bool haveKind = false;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find('\t', start);
        if (end == std::string::npos)
            end = line.size();
        std::string item = line.substr(start, end - start);
        start = end + 1;
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            return false;
        std::string key = item.substr(0, eq), value;
        if (!Unescape(item.substr(eq + 1), &value))
            return false;
        long number = 0;
        if (key == "kind") {
            r.prompt.kind = value;
            haveKind = !value.empty();
        } else if (key == "text") {
            r.prompt.text = ToUtf16(value);
        } else if (key == "caption") {
            r.prompt.caption = ToUtf16(value);
        } else if (key == "extra") {
            r.prompt.extra = ToUtf16(value);
        } else if (key == "answer_text") {
            r.answer.text = ToUtf16(value);
        } else if (key == "scripted") {
            r.scripted = value == "1";
        } else if (key == "pid" || key == "flags" || key == "owner" || key == "answer") {
            if (!ParseLong(value, &number))
                return false;
            if (key == "pid")
                r.pid = static_cast<int>(number);
            else if (key == "flags")
                r.prompt.flags = number;
            else if (key == "owner")
                r.prompt.owner = static_cast<std::uint32_t>(number);
            else
                r.answer.value = number;
        }
    }
    if (!haveKind)
        return false;
    *out = r;
    return true;
}

std::vector<ResponderRecord> ReadResponderLog(const std::string& path)
{
    std::vector<ResponderRecord> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        ResponderRecord r;
        if (ParseResponderLine(line, &r))
            out.push_back(r);
    }
    return out;
}

}  // namespace kestrel
