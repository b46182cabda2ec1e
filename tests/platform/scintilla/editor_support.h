// Helpers shared by the editor engine tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrel/scintilla_engine.h"

namespace editor_test {

inline sptr_t Ptr(const char *s) {
    return reinterpret_cast<sptr_t>(s);
}

inline void SetText(kestrel::ScintillaEngine &e, const std::string &text) {
    e.Send(SCI_SETTEXT, 0, Ptr(text.c_str()));
}

// The whole text, asked for the way callers of the older engine ask: size
// first (the zero counted), then a buffer of that size.
inline std::string Text(kestrel::ScintillaEngine &e) {
    const sptr_t size = e.Send(SCI_GETTEXT, 0, 0);
    std::string buffer(static_cast<size_t>(size), '\0');
    e.Send(SCI_GETTEXT, static_cast<uptr_t>(size), reinterpret_cast<sptr_t>(buffer.data()));
    buffer.resize(static_cast<size_t>(size - 1));
    return buffer;
}

// Style bytes of the whole text, blank separated.
inline std::string Styles(kestrel::ScintillaEngine &e) {
    std::string out;
    const sptr_t length = e.Send(SCI_GETLENGTH);
    for (sptr_t pos = 0; pos < length; pos++) {
        if (pos)
            out += ' ';
        out += std::to_string(e.Send(SCI_GETSTYLEAT, static_cast<uptr_t>(pos)));
    }
    return out;
}

// A host that records everything and keeps its own clipboard.
struct RecordingHost : kestrel::ScintillaHost {
    std::vector<SCNotification> notifications;
    std::vector<int> commands;
    std::vector<std::pair<kestrel::ScintillaTimer, int>> timersStarted;
    std::vector<kestrel::ScintillaTimer> timersStopped;
    int idleWanted = 0;
    std::optional<kestrel::ScintillaClipboardText> clipboard;

    void Notify(SCNotification &scn) override { notifications.push_back(scn); }
    void Command(int code) override { commands.push_back(code); }
    void TimerStart(kestrel::ScintillaTimer timer, int millis) override { timersStarted.emplace_back(timer, millis); }
    void TimerStop(kestrel::ScintillaTimer timer) override { timersStopped.push_back(timer); }
    void IdleWanted() override { idleWanted++; }
    bool SetClipboard(const kestrel::ScintillaClipboardText &text) override {
        clipboard = text;
        return true;
    }
    std::optional<kestrel::ScintillaClipboardText> GetClipboard() override { return clipboard; }

    int Count(unsigned int code) const {
        int n = 0;
        for (const SCNotification &scn : notifications)
            n += scn.nmhdr.code == code;
        return n;
    }
};

}  // namespace editor_test
