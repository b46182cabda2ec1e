// The one place where everything a person would answer is answered: message
// boxes, and later popup menus, modal dialogs, save dialogs, shell opens,
// process starts and mail.
//
// A prompt is recorded (kind, text, caption, extra, flags) and answered from
// a queue that tests fill, per kind or for any kind, first in first out; with
// nothing queued an installed answerer is asked (the browser host answers from
// a script or the terminal), and failing that the kind's default applies.
//
// Environment:
//   KESTREL_RESPONDER_LOG=<file>  every record is also appended to the file as
//                                 one line (see FormatResponderLine), so a test
//                                 sees what another process showed;
//   KESTREL_RESPONDER=record      defaults never open or start anything real.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct Prompt {
    std::string kind;           // "messagebox", "beep", "shellopen", ...
    std::u16string text;        // the message; the file or URL opened
    std::u16string caption;     // the caption; the verb
    std::u16string extra;       // the buttons; the parameters
    long flags = 0;             // MB_* style; the show command
    std::uint32_t owner = 0;    // the owner window's handle value
};

struct Answer {
    long value = 0;
    std::u16string text;
};

struct ResponderRecord {
    Prompt prompt;
    Answer answer;
    bool scripted = false;  // from the queue or the answerer, not the default
    int pid = 0;
};

class Responder {
public:
    static Responder& Instance();

    // The next prompt of `kind` takes this answer; an empty kind answers a
    // prompt of any kind that has no answer of its own queued.
    void QueueAnswer(const std::string& kind, Answer answer);
    void QueueAnswer(const std::string& kind, long value) { QueueAnswer(kind, Answer{value, {}}); }

    // Asked when nothing is queued; nullopt leaves the prompt to its default.
    using Answerer = std::function<std::optional<Answer>(const Prompt&)>;
    void SetAnswerer(Answerer answerer);

    // Records the prompt and returns its answer. `fallback` is the kind's
    // default; it runs only when nothing else answers and may act (open a
    // page) unless RecordOnly().
    Answer Ask(const Prompt& prompt, const std::function<Answer()>& fallback);

    std::vector<ResponderRecord> Records() const;
    std::vector<ResponderRecord> Records(const std::string& kind) const;
    // Forgets the records and the queued answers (the answerer stays).
    void Clear();

    // KESTREL_RESPONDER=record, read on every call.
    static bool RecordOnly();

private:
    Responder();
    struct State;
    std::unique_ptr<State> state_;
};

// The log line of a record: tab-separated key=value fields in UTF-8, with
// backslash, tab, carriage return and newline in values escaped as \\ \t \r \n.
std::string FormatResponderLine(const ResponderRecord& record);
bool ParseResponderLine(const std::string& line, ResponderRecord* record);
// Every well-formed line of a log file, in order.
std::vector<ResponderRecord> ReadResponderLog(const std::string& path);

}  // namespace kestrel
