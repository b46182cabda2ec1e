// The "Scintilla", "CallTip" and "ListBoxX" window classes: a window of the
// window manager around one kestrel::ScintillaEngine.

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "kestrel/scintilla_engine.h"
#include "kestrel/scintilla_window.h"

#include <windows.h>

#include "kestrel/utf.h"

namespace {

const char16_t kScintillaClass[] = u"Scintilla";
const char16_t kCallTipClass[] = u"CallTip";
const char16_t kListBoxClass[] = u"ListBoxX";

// Timer ids on a Scintilla window: the engine's four timers, then the idle work.
constexpr UINT_PTR kFineTimerStart = 1;
constexpr UINT_PTR kIdleTimer = 10;
constexpr UINT kIdleMillis = 10;

// The engine's keys for the virtual keys that differ.
int KeyTranslate(WPARAM vk) {
    switch (vk) {
    case VK_DOWN: return SCK_DOWN;
    case VK_UP: return SCK_UP;
    case VK_LEFT: return SCK_LEFT;
    case VK_RIGHT: return SCK_RIGHT;
    case VK_HOME: return SCK_HOME;
    case VK_END: return SCK_END;
    case VK_PRIOR: return SCK_PRIOR;
    case VK_NEXT: return SCK_NEXT;
    case VK_DELETE: return SCK_DELETE;
    case VK_INSERT: return SCK_INSERT;
    case VK_ESCAPE: return SCK_ESCAPE;
    case VK_BACK: return SCK_BACK;
    case VK_TAB: return SCK_TAB;
    case VK_RETURN: return SCK_RETURN;
    case VK_ADD: return SCK_ADD;
    case VK_SUBTRACT: return SCK_SUBTRACT;
    case VK_DIVIDE: return SCK_DIVIDE;
    case VK_LWIN: return SCK_WIN;
    case VK_RWIN: return SCK_RWIN;
    case VK_APPS: return SCK_MENU;
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    default: return static_cast<int>(vk);
    }
}

bool KeyDown(int vk) {
    return GetKeyState(vk) < 0;
}

// The marks other editors put beside the text of a column or line copy.
struct ClipboardMarks {
    UINT column = 0;
    UINT line = 0;
};

const ClipboardMarks &Marks() {
    static const ClipboardMarks marks{RegisterClipboardFormatW(u"MSDEVColumnSelect"),
                                      RegisterClipboardFormatW(u"MSDEVLineSelect")};
    return marks;
}

HGLOBAL GlobalCopy(const void *data, size_t bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return nullptr;
    void *target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, data, bytes);
    GlobalUnlock(memory);
    return memory;
}

// Keeps a window's clipboard open for the scope.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND hwnd) : open_(OpenClipboard(hwnd) != FALSE) {}
    ~OpenClipboardScope() {
        if (open_)
            CloseClipboard();
    }
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// The document's code page for the system's conversions: a single-byte
// document is in the ANSI code page.
UINT CodePageOf(kestrel::ScintillaEngine &engine) {
    const UINT codePage = static_cast<UINT>(engine.Send(SCI_GETCODEPAGE));
    return codePage ? codePage : CP_ACP;
}

// The text of the document in the window's terms (UTF-16), and back.
std::u16string DocumentToWide(kestrel::ScintillaEngine &engine, const std::string &bytes) {
    const UINT codePage = CodePageOf(engine);
    if (codePage == SC_CP_UTF8)
        return kestrel::ToUtf16(bytes);
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), n);
    return wide;
}

std::string WideToDocument(kestrel::ScintillaEngine &engine, std::u16string_view wide) {
    const UINT codePage = CodePageOf(engine);
    if (codePage == SC_CP_UTF8)
        return kestrel::ToUtf8(wide);
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

std::string WholeText(kestrel::ScintillaEngine &engine) {
    const sptr_t length = engine.Send(SCI_GETLENGTH);
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    Sci_TextRangeFull range{{0, static_cast<Sci_Position>(length)}, bytes.data()};
    engine.Send(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<sptr_t>(&range));
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

// One "Scintilla" window: its engine and what the engine asks of the window.
class ScintillaWindow final : public kestrel::ScintillaHost {
public:
    explicit ScintillaWindow(HWND hwnd) : hwnd_(hwnd), engine_(this) {}

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam);

    void Notify(SCNotification &scn) override {
        scn.nmhdr.hwndFrom = hwnd_;
        scn.nmhdr.idFrom = static_cast<uptr_t>(GetDlgCtrlID(hwnd_));
        if (HWND parent = GetParent(hwnd_))
            SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(scn.nmhdr.idFrom), reinterpret_cast<LPARAM>(&scn));
    }

    void Command(int code) override {
        if (HWND parent = GetParent(hwnd_)) {
            const int id = GetDlgCtrlID(hwnd_);
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd_));
        }
    }

    void TimerStart(kestrel::ScintillaTimer timer, int millis) override {
        SetTimer(hwnd_, kFineTimerStart + static_cast<UINT_PTR>(timer), static_cast<UINT>(millis > 0 ? millis : 1),
                 nullptr);
    }

    void TimerStop(kestrel::ScintillaTimer timer) override {
        KillTimer(hwnd_, kFineTimerStart + static_cast<UINT_PTR>(timer));
    }

    void IdleWanted() override {
        if (!idleTimer_)
            idleTimer_ = SetTimer(hwnd_, kIdleTimer, kIdleMillis, nullptr) != 0;
    }

    void Invalidate() override { InvalidateRect(hwnd_, nullptr, FALSE); }

    bool SetClipboard(const kestrel::ScintillaClipboardText &text) override;
    std::optional<kestrel::ScintillaClipboardText> GetClipboard() override;

private:
    void PlaceEngine();
    LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(WPARAM wParam);
    LRESULT OnGetText(WPARAM size, LPARAM buffer);
    int Modifiers(bool alt) const;

    HWND hwnd_;
    kestrel::ScintillaEngine engine_;
    bool idleTimer_ = false;
    bool lastKeyDownConsumed_ = false;
    char16_t highSurrogate_ = 0;
};

struct Registration {
    std::mutex mutex;
    HINSTANCE instance = nullptr;
    bool scintilla = false;
    bool callTip = false;
    bool listBox = false;
};

Registration &Registered() {
    static Registration registration;
    return registration;
}

void RegisterListBoxClass();

ScintillaWindow *FromHandle(HWND hwnd) {
    return reinterpret_cast<ScintillaWindow *>(GetWindowLongPtrW(hwnd, 0));
}

int ScintillaWindow::Modifiers(bool alt) const {
    int modifiers = 0;
    if (KeyDown(VK_SHIFT))
        modifiers |= SCMOD_SHIFT;
    if (KeyDown(VK_CONTROL))
        modifiers |= SCMOD_CTRL;
    if (alt)
        modifiers |= SCMOD_ALT;
    return modifiers;
}

void ScintillaWindow::PlaceEngine() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    engine_.SetPosition(origin.x, origin.y, client.right - client.left, client.bottom - client.top);
}

LRESULT ScintillaWindow::OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool alt = message == WM_SYSKEYDOWN || (lParam & (1 << 29)) != 0;
    lastKeyDownConsumed_ = engine_.KeyDown(KeyTranslate(wParam), Modifiers(alt));
    if (!lastKeyDownConsumed_ && message == WM_SYSKEYDOWN)
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    return 0;
}

LRESULT ScintillaWindow::OnChar(WPARAM wParam) {
    const char16_t unit = static_cast<char16_t>(wParam);
    if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate_ = unit;
        return 0;
    }
    std::u16string wide;
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!highSurrogate_)
            return 0;
        wide = {highSurrogate_, unit};
    } else {
        wide = {unit};
    }
    highSurrogate_ = 0;
    // A control character whose key the engine used (Enter, Tab, Backspace)
    // was handled at its key-down.
    if (unit < 0x80 && std::iscntrl(unit) && lastKeyDownConsumed_)
        return 0;
    engine_.Char(kestrel::ToUtf8(wide));
    return 0;
}

LRESULT ScintillaWindow::OnGetText(WPARAM size, LPARAM buffer) {
    char16_t *out = reinterpret_cast<char16_t *>(buffer);
    if (!out || size == 0)
        return 0;
    const std::u16string text = DocumentToWide(engine_, WholeText(engine_));
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), count * sizeof(char16_t));
    out[count] = u'\0';
    return static_cast<LRESULT>(count);
}

bool ScintillaWindow::SetClipboard(const kestrel::ScintillaClipboardText &text) {
    OpenClipboardScope open(hwnd_);
    if (!open)
        return false;
    EmptyClipboard();
    const std::u16string wide = kestrel::ToUtf16(text.utf8);
    HGLOBAL memory = GlobalCopy(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    if (!memory)
        return false;
    if (!SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        return false;
    }
    const UINT mark = text.rectangular ? Marks().column : text.line ? Marks().line : 0;
    if (mark) {
        const char zero = 0;
        if (HGLOBAL markMemory = GlobalCopy(&zero, 1)) {
            if (!SetClipboardData(mark, markMemory))
                GlobalFree(markMemory);
        }
    }
    return true;
}

std::optional<kestrel::ScintillaClipboardText> ScintillaWindow::GetClipboard() {
    OpenClipboardScope open(hwnd_);
    if (!open)
        return std::nullopt;
    HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    if (!memory)
        return std::nullopt;
    const size_t units = GlobalSize(memory) / sizeof(char16_t);
    const char16_t *data = static_cast<const char16_t *>(GlobalLock(memory));
    if (!data)
        return std::nullopt;
    size_t length = 0;
    while (length < units && data[length])
        length++;
    kestrel::ScintillaClipboardText text;
    text.utf8 = kestrel::ToUtf8(std::u16string_view(data, length));
    GlobalUnlock(memory);
    text.rectangular = Marks().column && IsClipboardFormatAvailable(Marks().column);
    text.line = Marks().line && IsClipboardFormatAvailable(Marks().line);
    return text;
}

LRESULT ScintillaWindow::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const CREATESTRUCTW *cs = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        engine_.SetIdentity(hwnd_, static_cast<uptr_t>(GetDlgCtrlID(hwnd_)));
        // New lines as this system writes them.
        engine_.Send(SCI_SETEOLMODE, SC_EOL_CRLF);
        if (cs && (cs->style & WS_VISIBLE))
            engine_.Show(true);
        PlaceEngine();
        return 0;
    }
    case WM_SIZE:
    case WM_MOVE:
        PlaceEngine();
        return 0;
    case WM_SHOWWINDOW:
        engine_.Show(wParam != 0);
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd_, &ps);
        engine_.Paint();
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        if (wParam == kIdleTimer) {
            if (!engine_.Tick()) {
                KillTimer(hwnd_, kIdleTimer);
                idleTimer_ = false;
            }
        } else if (wParam >= kFineTimerStart && wParam < kFineTimerStart + 4) {
            engine_.Timer(static_cast<kestrel::ScintillaTimer>(wParam - kFineTimerStart));
        }
        return 0;
    case WM_SETFOCUS:
        engine_.SetFocus(true);
        return 0;
    case WM_KILLFOCUS:
        engine_.SetFocus(false);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_HASSETSEL | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return OnKeyDown(message, wParam, lParam);
    case WM_KEYUP:
        return 0;
    case WM_CHAR:
        return OnChar(wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd_);
        const int modifiers = ((wParam & MK_SHIFT) ? SCMOD_SHIFT : 0) | ((wParam & MK_CONTROL) ? SCMOD_CTRL : 0) |
                              (KeyDown(VK_MENU) ? SCMOD_ALT : 0);
        engine_.MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<unsigned int>(GetMessageTime()),
                          modifiers);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        const int modifiers = ((wParam & MK_SHIFT) ? SCMOD_SHIFT : 0) | ((wParam & MK_CONTROL) ? SCMOD_CTRL : 0) |
                              (KeyDown(VK_MENU) ? SCMOD_ALT : 0);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        const unsigned int time = static_cast<unsigned int>(GetMessageTime());
        if (message == WM_MOUSEMOVE)
            engine_.MouseMove(x, y, time, modifiers);
        else
            engine_.MouseUp(x, y, time, modifiers);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Three lines a notch, as the system's default.
        const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
        engine_.Send(SCI_LINESCROLL, 0, -3 * notches);
        return 0;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(DocumentToWide(engine_, WholeText(engine_)).size());
    case WM_GETTEXT:
        return OnGetText(wParam, lParam);
    case WM_SETTEXT: {
        const char16_t *text = reinterpret_cast<const char16_t *>(lParam);
        const std::string bytes = WideToDocument(engine_, text ? std::u16string_view(text) : std::u16string_view());
        engine_.Send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(bytes.c_str()));
        return TRUE;
    }
    case WM_CUT:
        engine_.Send(SCI_CUT);
        return 0;
    case WM_COPY:
        engine_.Send(SCI_COPY);
        return 0;
    case WM_PASTE:
        engine_.Send(SCI_PASTE);
        return 0;
    case WM_CLEAR:
        engine_.Send(SCI_CLEAR);
        return 0;
    case WM_UNDO:
        engine_.Send(SCI_UNDO);
        return 0;
    default:
        break;
    }
    if (message >= SCI_START && message < SCI_LEXER_START + 1000) {
        if (message == SCI_AUTOCSHOW || message == SCI_USERLISTSHOW)
            RegisterListBoxClass();
        return engine_.Send(message, wParam, lParam);
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK ScintillaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The engine belongs to the thread that makes the window.
        ScintillaWindow *window = new (std::nothrow) ScintillaWindow(hwnd);
        if (!window)
            return FALSE;
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(window));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    ScintillaWindow *window = FromHandle(hwnd);
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, 0, 0);
        delete window;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return window->Proc(message, wParam, lParam);
    } catch (const std::exception &) {
        // Nothing may leave a window procedure; the engine reports its own
        // failures through SCI_GETSTATUS.
        return 0;
    }
}

// Call tips and lists are drawn by nobody here; their windows only exist.
LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool RegisterOne(HINSTANCE instance, const char16_t *name, WNDPROC proc, int windowExtra) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = windowExtra;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    if (RegisterClassExW(&wc))
        return true;
    // Already there counts only when it is this module's own.
    WNDCLASSEXW known{};
    known.cbSize = sizeof(known);
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS && GetClassInfoExW(instance, name, &known) &&
           known.hInstance == instance && known.lpfnWndProc == proc;
}

void RegisterListBoxClass() {
    Registration &r = Registered();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (r.instance && !r.listBox)
        r.listBox = RegisterOne(r.instance, kListBoxClass, PopupProc, sizeof(LONG_PTR));
}

}  // namespace

extern "C" int Scintilla_RegisterClasses(void *hInstance) {
    kestrel::ScintillaWarmUp();
    Registration &r = Registered();
    const std::lock_guard<std::mutex> lock(r.mutex);
    HINSTANCE instance = static_cast<HINSTANCE>(hInstance);
    if (r.instance && r.instance != instance)
        return 0;
    r.instance = instance;
    r.scintilla = r.scintilla || RegisterOne(instance, kScintillaClass, ScintillaProc, sizeof(LONG_PTR));
    r.callTip = r.callTip || RegisterOne(instance, kCallTipClass, PopupProc, sizeof(LONG_PTR));
    return r.scintilla && r.callTip;
}

extern "C" int Scintilla_ReleaseResources(void) {
    Registration &r = Registered();
    const std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.instance)
        return 1;
    const struct {
        bool &registered;
        const char16_t *name;
    } classes[] = {{r.scintilla, kScintillaClass}, {r.callTip, kCallTipClass}, {r.listBox, kListBoxClass}};
    bool all = true;
    for (const auto &c : classes) {
        if (c.registered && UnregisterClassW(c.name, r.instance))
            c.registered = false;
        all = all && !c.registered;
    }
    if (all)
        r.instance = nullptr;
    return all;
}
