// The editor engine behind a "Scintilla" window, without the window: one engine
// object per editor, driven by messages, reporting back through a host.
//
// An engine is used on the thread that created it. Everything a host receives
// comes synchronously, on that thread, from inside the call that caused it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Scintilla.h"
#include "SciLexer.h"

// Messages of the older engine that this one answers (see Send).
#ifndef SCI_SETLEXER
#define SCI_SETLEXER 4001
#endif
#ifndef SCI_SETLEXERLANGUAGE
#define SCI_SETLEXERLANGUAGE 4006
#endif
#ifndef SCI_LOADLEXERLIBRARY
#define SCI_LOADLEXERLIBRARY 4007
#endif
#ifndef SCI_SETSTYLEBITS
#define SCI_SETSTYLEBITS 2090
#endif
#ifndef SCI_GETSTYLEBITS
#define SCI_GETSTYLEBITS 2091
#endif
#ifndef SCI_GETSTYLEBITSNEEDED
#define SCI_GETSTYLEBITSNEEDED 4011
#endif

namespace Lexilla {
class LexerModule;
}
namespace Scintilla::Internal {
class ScintillaHeadless;
}

namespace kestrel {

// Every surface measures with one rule: a character (a code point in UTF-8
// mode, a byte or double-byte character otherwise) is one cell wide, whatever
// the font, size or style. SCI_TEXTWIDTH and SCI_TEXTHEIGHT answer from it.
inline constexpr int kScintillaCellWidth = 8;
inline constexpr int kScintillaAscent = 10;
inline constexpr int kScintillaDescent = 3;
inline constexpr int kScintillaLineHeight = kScintillaAscent + kScintillaDescent;

// Text on the clipboard, always UTF-8 whatever the document's code page.
struct ScintillaClipboardText {
    std::string utf8;
    bool rectangular = false;  // a column selection
    bool line = false;         // a whole line copied from an empty selection
};

// The engine's timers, as it names them.
enum class ScintillaTimer { caret = 0, scroll = 1, widen = 2, dwell = 3 };

// What the window around an engine supplies. The defaults do nothing, except
// the clipboard, which defaults to one process-wide store.
class ScintillaHost {
public:
    virtual ~ScintillaHost() = default;
    // An SCN_* notification, hwndFrom and idFrom filled in (WM_NOTIFY).
    virtual void Notify(SCNotification &scn) {}
    // SCEN_CHANGE, SCEN_SETFOCUS, SCEN_KILLFOCUS (WM_COMMAND).
    virtual void Command(int code) {}
    // The engine wants Timer(timer) about every millis milliseconds, or no more.
    virtual void TimerStart(ScintillaTimer timer, int millis) {}
    virtual void TimerStop(ScintillaTimer timer) {}
    // The engine has idle work (wrapping, styling) and wants Tick() calls.
    virtual void IdleWanted() {}
    // The visible text changed: a paint is due.
    virtual void Invalidate() {}
    virtual bool SetClipboard(const ScintillaClipboardText &text);
    virtual std::optional<ScintillaClipboardText> GetClipboard();
};

// The process-wide clipboard the host defaults use (thread-safe).
bool SetDefaultScintillaClipboard(const ScintillaClipboardText &text);
std::optional<ScintillaClipboardText> GetDefaultScintillaClipboard();

class ScintillaEngine {
public:
    explicit ScintillaEngine(ScintillaHost *host = nullptr);
    ~ScintillaEngine();
    ScintillaEngine(const ScintillaEngine &) = delete;
    ScintillaEngine &operator=(const ScintillaEngine &) = delete;

    // Any SCI_* message, with the older message set and text lengths (see the
    // implementation for the list). Out of memory and other failures set
    // SCI_GETSTATUS and answer 0.
    sptr_t Send(unsigned int message, uptr_t wParam = 0, sptr_t lParam = 0);
    // What SCI_GETDIRECTFUNCTION and SCI_GETDIRECTPOINTER hand out: the same
    // path as Send.
    static sptr_t DirectFunction(sptr_t engine, unsigned int message, uptr_t wParam, sptr_t lParam);

    // Notifications carry these as nmhdr.hwndFrom and nmhdr.idFrom.
    void SetIdentity(void *hwndFrom, uptr_t idFrom);

    // Window state the window class passes on.
    void SetPosition(int left, int top, int width, int height);
    void Show(bool visible);
    bool Visible() const;
    void SetFocus(bool focused);
    // A paint: styles and wraps what is visible, draws nothing.
    void Paint();

    // The idle entry of the message loop: runs due timers and one slice of idle
    // work. True while idle work remains.
    bool Tick();
    bool IdlePending() const;
    // A timer the host started fired.
    void Timer(ScintillaTimer timer);
    bool TimerRunning(ScintillaTimer timer) const;

    // Input, in the engine's own terms: SCK_* keys or characters, SCMOD_* masks.
    // KeyDown answers whether the key was used.
    bool KeyDown(int key, int modifiers);
    void Char(std::string_view utf8);
    void MouseDown(int x, int y, unsigned int timeMs, int modifiers);
    void MouseMove(int x, int y, unsigned int timeMs, int modifiers);
    void MouseUp(int x, int y, unsigned int timeMs, int modifiers);

private:
    std::unique_ptr<Scintilla::Internal::ScintillaHeadless> sci_;
};

// Makes the lazily built tables of the engine and of the built-in lexers once.
// The module start calls it before editors are made on several threads; making
// an engine calls it too.
void ScintillaWarmUp();

// The program's own lexers. A module registered under an id or a name is used
// for SCI_SETLEXER and SCI_SETLEXERLANGUAGE before any loaded library or
// built-in lexer with that id or name; a later registration of the same id
// replaces the earlier one. The module must outlive every engine using it.
void RegisterLexerModule(const Lexilla::LexerModule *module);

}  // namespace kestrel
