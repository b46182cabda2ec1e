// Windows and window classes: the handle table, creation and destruction,
// relations between windows, long values and text.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "kestrel/user_classes.h"
#include "user_internal.h"

namespace kestrel::user {

// Guards the whole State that St() returns: windows, classes, atoms, queues and hooks. It is a
// plain std::mutex, so a thread that locks it twice hangs. Functions ending in Locked expect the
// caller to hold it. Anything that sends a message, runs a window procedure or calls an
// application callback must first let it go, because that code can call back into these functions.
std::mutex& Mutex()
{
    static std::mutex* m = new std::mutex;  // outlives every thread's exit
    return *m;
}

// Builds a root window that no application created. Its class is attached directly and never added
// to s.classes, so FindClassLocked cannot return it. The system flag makes DestroyWindow,
// SetParent and SetWindowLongPtrW refuse the window, and Life::Alive lets FindLocked find it from
// the start.
static std::shared_ptr<Window> MakeSystemWindow(State& s, Handle h, const char16_t* className)
{
    auto cls = std::make_shared<WindowClass>();
    cls->name = className;
    cls->system = true;
    cls->proc = DefWindowProcW;
    auto w = std::make_shared<Window>();
    w->handle = h;
    w->cls = cls;
    w->proc = DefWindowProcW;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    w->life = Life::Alive;
    w->system = true;
    s.windows[h] = w;
    return w;
}

// Builds the shared state on first use. The set-up steps receive *st as an argument because
// calling St() from inside its own static initialiser would re-enter it; helpers reached from
// here, such as AddClassLocked and AtomLocked, take a State& for that reason. The object is never
// freed, so it can still be used while threads and statics are being torn down.
State& St()
{
    static State* s = [] {
        State* st = new State;
        MakeSystemWindow(*st, kDesktop, u"#32769");
        MakeSystemWindow(*st, kMessageRoot, u"Message");
        AddSystemClasses(*st);
        return st;
    }();
    return *s;
}

// Counts from the steady clock, so changes to the wall clock do not move it. The starting point is
// arbitrary: only differences between two results mean anything.
std::uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Upper-cases ASCII and Latin-1 letters and leaves every other character as it is, so names in
// other scripts must match exactly.
static char16_t Fold(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    // In Latin-1 the capital lies 32 below the small letter: 0xE9 becomes 0xC9. 0xF7 is the
    // division sign, not a letter, and 0xFF is left out because its capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    return c;
}

// Case-insensitive equality. b must not be null.
bool SameName(const std::u16string& a, const char16_t* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        // Testing b[i] first stops at the end of a shorter b, so nothing past its terminator is
        // read.
        if (!b[i] || Fold(a[i]) != Fold(b[i]))
            return false;
    }
    // All of a has matched by now, so b must end here too: "Edit" against "Edit2" gets through the
    // loop and fails on the '2'.
    return b[i] == 0;
}

// Needs Mutex() held. Windows being destroyed are still found, since their handlers need a working
// handle during WM_DESTROY and WM_NCDESTROY. The returned pointer keeps the object alive after it
// leaves the table, so code that drops the lock must check life again.
std::shared_ptr<Window> FindLocked(Handle h)
{
    auto& w = St().windows;
    auto it = w.find(h);
    if (it == w.end() || it->second->life == Life::Gone)
        return nullptr;
    return it->second;
}

// Decided by the parent alone, not by WS_CHILD, so it stays right after SetParent or a style
// change.
bool IsTopLevel(const Window& w) { return w.parent == kDesktop || w.parent == kMessageRoot || w.parent == 0; }

// Walks up from the child and tests strict ancestry: a window is not its own child. The top-level
// test comes before the parent comparison, so the desktop never counts as an ancestor, even of the
// top-level windows linked under it. Needs Mutex() held.
bool IsChildLocked(Handle parent, Handle child)
{
    auto w = FindLocked(child);
    while (w && !w->system) {
        if (IsTopLevel(*w))
            return false;
        if (w->parent == parent)
            return true;
        w = FindLocked(w->parent);
    }
    return false;
}

// A window is visible only if it and each ancestor up to its top-level window have WS_VISIBLE.
// Needs Mutex() held.
bool VisibleLocked(const Window& start)
{
    const Window* w = &start;
    std::shared_ptr<Window> hold;
    while (w) {
        if (!(w->style & WS_VISIBLE))
            return false;
        // The walk ends at the top-level window. One that sits under the message root is never
        // visible, whatever its style says.
        if (w->system || IsTopLevel(*w))
            return w->parent != kMessageRoot;
        // hold keeps the parent referenced while the raw pointer w is in use.
        hold = FindLocked(w->parent);
        w = hold.get();
    }
    return false;
}

// Sorts a handle into three cases: window set for one of this process, pid set for one owned by
// another process, or neither, with the last error set. For a foreign handle no error is set here,
// so callers that cannot go remote must set their own, as LocalWindow does.
Target Resolve(HWND hwnd)
{
    Target t;
    t.handle = ToHandle(hwnd);
    if (!t.handle) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return t;
    }
    {
        // The lock covers only the table lookup and is released before OwnerProcess is asked.
        std::lock_guard<std::mutex> lock(Mutex());
        t.window = FindLocked(t.handle);
    }
    if (t.window)
        return t;
    t.pid = OwnerProcess(t.handle);
    if (!t.pid)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return t;
}

// The entry point for calls that work only on windows of this process. A live window elsewhere
// gives ERROR_ACCESS_DENIED and an unknown handle gives ERROR_INVALID_WINDOW_HANDLE. It takes
// Mutex() itself, so it must not be called with the lock held.
std::shared_ptr<Window> LocalWindow(HWND hwnd)
{
    Target t = Resolve(hwnd);
    if (!t.window && t.pid)
        SetLastError(ERROR_ACCESS_DENIED);
    return t.window;
}

// ---------------------------------------------------------------------------
// Classes and atoms

static ATOM AtomLocked(State& s, const char16_t* name, bool add)
{
    for (auto& a : s.atoms) {
        if (SameName(a.first, name))
            return a.second;
    }
    // ATOM is 16 bits wide, so nextAtom wraps to 0 after 0xFFFF. From then on 0 marks the table as
    // full, and existing numbers are not handed out again.
    if (!add || s.nextAtom == 0)
        return 0;
    ATOM atom = s.nextAtom++;
    s.atoms.emplace_back(name, atom);
    return atom;
}

static HINSTANCE MainModule()
{
    static HINSTANCE main = GetModuleHandleW(nullptr);
    return main;
}

// A null instance stands for the main executable, so a class registered with null is also found by
// the executable's own module handle, and the other way round.
static HINSTANCE Normalise(HINSTANCE instance) { return instance ? instance : MainModule(); }

// The name may be a real string or an atom packed into the low 16 bits of the pointer. The packed
// form must be recognised first, because it cannot be dereferenced.
static bool ClassMatches(const WindowClass& c, LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return SameName(c.name, name);
}

// Searches in order of closeness: private classes of the module, then global classes of any
// module, then system classes. An application's own "Button" therefore hides the system one for
// that module only. Needs Mutex() held; the result is null if nothing matches.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance)
{
    if (!name)
        return nullptr;
    HINSTANCE module = Normalise(instance);
    auto& classes = St().classes;
    for (auto& c : classes) {
        if (!c->global && !c->system && c->instance == module && ClassMatches(*c, name))
            return c;
    }
    for (auto& c : classes) {
        if (c->global && ClassMatches(*c, name))
            return c;
    }
    for (auto& c : classes) {
        if (c->system && ClassMatches(*c, name))
            return c;
    }
    return nullptr;
}

// Registers a class, or fills in an existing system entry. Needs Mutex() held. It returns the
// class atom, or 0 with the last error set when the input is bad or the name is taken.
ATOM AddClassLocked(State& s, const WNDCLASSEXW& wc, bool system)
{
    // The order of the tests matters: null and packed atoms are ruled out before the string is
    // read, and the length is measured last. A new class must be given by name, of 1 to 255
    // characters, and each extra area holds 0 to 40000 bytes.
    if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !*wc.lpszClassName) ||
        IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000 || std::char_traits<char16_t>::length(wc.lpszClassName) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HINSTANCE module = system ? nullptr : Normalise(wc.hInstance);
    bool global = !system && (wc.style & CS_GLOBALCLASS);
    std::shared_ptr<WindowClass> c;
    for (auto& existing : s.classes) {
        if (!SameName(existing->name, wc.lpszClassName))
            continue;
        if (system && existing->system) {
            c = existing;  // a real control takes the placeholder's place
            break;
        }
        // An application class clashes with one of the same module, or with another global class
        // if it is global itself. A system class of the same name is no clash, which is what
        // allows an application to shadow it.
        if (!system && !existing->system && (existing->instance == module || (global && existing->global))) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // A replaced entry keeps its object, name and atom, so windows and lookups that already refer
    // to it remain valid. Only a new entry is added to the list below.
    bool replacing = c != nullptr;
    if (!c) {
        c = std::make_shared<WindowClass>();
        c->name = wc.lpszClassName;
        c->atom = AtomLocked(s, wc.lpszClassName, true);
    }
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = system ? nullptr : module;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // A string menu name is copied so that the caller's buffer may go away, while a packed
    // resource number is kept as it is.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menuName = wc.lpszMenuName;
        c->menuResource = nullptr;
    } else {
        c->menuResource = wc.lpszMenuName;
    }
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    c->global = global;
    c->system = system;
    if (!replacing)
        s.classes.push_back(c);
    // menuResource points into the class's own copy of the string, so it must be set again
    // whenever menuName changes.
    if (!c->menuName.empty())
        c->menuResource = c->menuName.c_str();
    return c->atom;
}

}  // namespace kestrel::user

namespace kestrel {
ATOM RegisterSystemClass(const WNDCLASSEXW& wc)
{
    std::lock_guard<std::mutex> lock(user::Mutex());
    return user::AddClassLocked(user::St(), wc, true);
}
}  // namespace kestrel

using namespace kestrel::user;

// The size check rejects structures whose cbSize was not filled in or which have another layout.
extern "C" ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    return AddClassLocked(St(), *wc, false);
}

// Widens the older structure and passes it on. The small icon stays null from the zero
// initialisation. RegisterClassExW takes the lock, so none is taken here.
extern "C" ATOM WINAPI RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

// Removes an application class. Unlike lookup, a global class is matched only through the module
// that registered it, and system classes are passed over. The atom stays in its table, so
// registering the same name again gives the same number.
extern "C" BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    auto& classes = St().classes;
    HINSTANCE module = Normalise(instance);
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        auto& c = *it;
        if (c->system || c->instance != module || !ClassMatches(*c, name))
            continue;
        // The count goes up in CreateWindowExW and down in RemoveLocked; while it is above zero,
        // the class stays registered.
        if (c->windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        // The erase ends the use of both it and c, hence the immediate return.
        classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

// Uses the same search order as window creation, so it describes the class that CreateWindowExW
// would pick for this name and instance.
extern "C" BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out)
{
    if (!out || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    auto c = FindClassLocked(name, instance);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    UINT size = out->cbSize;
    // CS_GLOBALCLASS is masked out of the reported style.
    out->style = c->style & ~CS_GLOBALCLASS;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->system ? nullptr : c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszMenuName = c->menuResource;
    // The caller gets a pointer to the class's own string, not a copy, so it lasts no longer than
    // the class object.
    out->lpszClassName = c->name.c_str();
    out->hIconSm = c->iconSmall;
    out->cbSize = size;
    // The atom doubles as the true result; TRUE stands in when the class has none.
    return c->atom ? c->atom : TRUE;
}

extern "C" BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSW out)
{
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof(ex);
    BOOL r = GetClassInfoExW(instance, name, &ex);
    if (!r)
        return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return r;
}

// Copies as much of the name as fits and returns the length without the terminator. With size 4,
// "Button" becomes "But" and the result is 3; with size 1 the buffer holds an empty string and the
// result is 0.
extern "C" int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int size)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    const std::u16string& name = w->cls->name;
    int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::copy(name.begin(), name.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

// Reads the class fields named by negative indexes. SetClassLongPtrW uses it too, to fetch the old
// value and to turn away unknown indexes before it writes. False means the index is not known.
// Needs Mutex() held.
static bool ClassLongIndex(WindowClass& c, int index, ULONG_PTR** slot, ULONG_PTR* value)
{
    switch (index) {
    case GCLP_WNDPROC:
        *value = reinterpret_cast<ULONG_PTR>(c.proc);
        return true;
    case GCLP_HBRBACKGROUND:
        *value = reinterpret_cast<ULONG_PTR>(c.background);
        return true;
    case GCLP_HCURSOR:
        *value = reinterpret_cast<ULONG_PTR>(c.cursor);
        return true;
    case GCLP_HICON:
        *value = reinterpret_cast<ULONG_PTR>(c.icon);
        return true;
    case GCLP_HICONSM:
        *value = reinterpret_cast<ULONG_PTR>(c.iconSmall);
        return true;
    case GCLP_HMODULE:
        *value = reinterpret_cast<ULONG_PTR>(c.instance);
        return true;
    case GCLP_MENUNAME:
        *value = reinterpret_cast<ULONG_PTR>(c.menuResource);
        return true;
    case GCL_STYLE:
        *value = c.style;
        return true;
    case GCL_CBWNDEXTRA:
        *value = static_cast<ULONG_PTR>(c.wndExtra);
        return true;
    case GCL_CBCLSEXTRA:
        *value = static_cast<ULONG_PTR>(c.clsExtra);
        return true;
    case GCW_ATOM:
        *value = c.atom;
        return true;
    default:
        break;
    }
    (void)slot;
    return false;
}

extern "C" ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    WindowClass& c = *w->cls;
    if (index >= 0) {
        // The whole value must lie inside the extra bytes. With 12 extra bytes and 8-byte values,
        // index 4 is accepted (4 + 8 = 12) and index 5 is not.
        if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR v;
        // memcpy is used because the index need not be aligned.
        std::memcpy(&v, c.extra.data() + index, sizeof(v));
        return v;
    }
    ULONG_PTR value = 0;
    if (!ClassLongIndex(c, index, nullptr, &value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return value;
}

extern "C" DWORD WINAPI GetClassLongW(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrW(hwnd, index)); }

// The atom is the only negative index accepted; other indexes read two bytes from the class's
// extra area.
extern "C" WORD WINAPI GetClassWord(HWND hwnd, int index)
{
    if (index == GCW_ATOM)
        return static_cast<WORD>(GetClassLongPtrW(hwnd, index));
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    WindowClass& c = *w->cls;
    if (index < 0 || static_cast<size_t>(index) + sizeof(WORD) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WORD v;
    std::memcpy(&v, c.extra.data() + index, sizeof(v));
    return v;
}

// Swaps a class value and returns the old one. Since 0 can be a real old value, the result alone
// does not tell success from failure.
extern "C" ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    WindowClass& c = *w->cls;
    ULONG_PTR old = 0;
    if (index >= 0) {
        if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::memcpy(&old, c.extra.data() + index, sizeof(old));
        std::memcpy(c.extra.data() + index, &value, sizeof(value));
        return old;
    }
    if (!ClassLongIndex(c, index, nullptr, &old)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    switch (index) {
    case GCLP_WNDPROC:
        // Affects only windows created later: each window copies the procedure when it is made and
        // keeps its own.
        c.proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCLP_HBRBACKGROUND:
        c.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        c.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        c.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        c.iconSmall = reinterpret_cast<HICON>(value);
        break;
    case GCL_STYLE:
        c.style = static_cast<UINT>(value);
        break;
    // The module, menu name, atom and the two extra sizes can be read but not written through this
    // call.
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

// The message number is the atom of the name, so all callers in the process that use the same
// name, in any case, get the same number.
extern "C" UINT WINAPI RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || IS_INTRESOURCE(name) || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    return AtomLocked(St(), name, true);
}

// ---------------------------------------------------------------------------
// Creation

namespace {

// Climbs from the child and stops at a top-level window, at one without WS_CHILD, or at one with
// WS_EX_NOPARENTNOTIFY. For a button in a panel in a dialog, the panel is told first; if the panel
// is an ordinary child, the dialog is told next. Both messages name the button, not the panel.
void ParentNotify(const std::shared_ptr<Window>& child, UINT event)
{
    // To the parent, and on up while the notifying window is a child that asks for it.
    std::shared_ptr<Window> w = child;
    HWND childHwnd = ToHwnd(child->handle);
    for (;;) {
        std::shared_ptr<Window> parent;
        WPARAM wp;
        {
            // The lock is taken anew at each level and released before the send, since a handler
            // may move or destroy windows. The style and parent are therefore read afresh on each
            // turn.
            std::lock_guard<std::mutex> lock(Mutex());
            if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY) || IsTopLevel(*w))
                return;
            parent = FindLocked(w->parent);
            if (!parent || parent->system)
                return;
            wp = MAKEWPARAM(event, static_cast<WORD>(child->id));
        }
        SendMessageW(ToHwnd(parent->handle), WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(childHwnd));
        w = parent;
    }
}

// Puts a window into its parent's child list, where the front is the top of the stacking order.
// Any earlier entry is removed first, so a window never appears twice. With no parent in the table
// nothing happens. Needs Mutex() held.
void LinkLocked(Window& w, bool atBottom)
{
    auto parent = FindLocked(w.parent);
    if (!parent)
        return;
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    if (atBottom)
        c.push_back(w.handle);
    else
        c.insert(c.begin(), w.handle);
}

// Removes the window from its parent's list but leaves w.parent as it was, so a caller that moves
// the window must set the new parent before linking it again.
void UnlinkLocked(Window& w)
{
    auto parent = FindLocked(w.parent);
    if (parent) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    }
}

// Takes a window out of the table: no messages, no children handled here.
void RemoveLocked(const std::shared_ptr<Window>& w)
{
    State& s = St();
    UnlinkLocked(*w);
    // Windows owned by this one survive it, so their owner is cleared rather than left naming a
    // dead handle.
    for (auto& entry : s.windows) {
        if (entry.second->owner == w->handle)
            entry.second->owner = 0;
    }
    RemoveWindowTimersLocked(*w);
    RemoveWindowMessagesLocked(*w);
    DropPaintLocked(*w);
    ForgetWindowLocked(w->handle);
    ForgetDialogLocked(w->handle);
    // Only a top-level window passes its menu on. A child keeps its control id in id, and null is
    // given here instead.
    ForgetMenusLocked(w->handle, IsTopLevel(*w) ? w->menu : nullptr);
    if (w->cls)
        --w->cls->windows;
    // Code that still holds a pointer to the window learns from this mark that it has left the
    // table.
    w->life = Life::Gone;
    s.windows.erase(w->handle);
}

// Reports destroyed windows once they are out of the table. The hook pointer is copied under the
// lock and called without it, so the hook is free to call back in.
void AfterDestroyHooks(const std::vector<HWND>& gone)
{
    void (*hook)(HWND);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        hook = St().paintHooks.windowDestroyed;
    }
    if (hook) {
        for (HWND h : gone)
            hook(h);
    }
}

// WM_DESTROY goes to the window first and then down to its children.
void SendDestroy(const std::shared_ptr<Window>& w)
{
    std::vector<Handle> children;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->life == Life::Gone)
            return;
        // Set before the message goes out, so a DestroyWindow call from within the handler returns
        // at once instead of starting over.
        w->life = Life::Destroying;
        children = w->children;
    }
    SendMessageW(ToHwnd(w->handle), WM_DESTROY, 0, 0);
    for (Handle h : children) {
        std::shared_ptr<Window> child;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            child = FindLocked(h);
        }
        if (child)
            SendDestroy(child);
    }
}

// WM_NCDESTROY goes to the children first; then the window leaves the table.
void FreeTree(const std::shared_ptr<Window>& w, std::vector<HWND>* gone)
{
    std::vector<Handle> children;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->life == Life::Gone)
            return;
        children = w->children;
    }
    for (Handle h : children) {
        std::shared_ptr<Window> child;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            child = FindLocked(h);
        }
        if (child)
            FreeTree(child, gone);
    }
    SendMessageW(ToHwnd(w->handle), WM_NCDESTROY, 0, 0);
    // Held to the end of the function, so no new child can appear between the last look at the
    // list and the removal. No message can be sent from here on, which is why late children go
    // through DestroySilentlyLocked.
    std::lock_guard<std::mutex> lock(Mutex());
    // Children made while handling the messages above go too.
    std::vector<Handle> late = w->children;
    for (Handle h : late) {
        auto child = FindLocked(h);
        if (child)
            DestroySilentlyLocked(child, gone);
    }
    if (w->life != Life::Gone) {
        RemoveLocked(w);
        gone->push_back(ToHwnd(w->handle));
    }
}

}  // namespace

namespace kestrel::user {

// Removes a window and all below it without sending messages, children first. Needs Mutex() held.
// Handles are added to gone, and the caller must report them through AfterDestroyHooks after
// releasing the lock.
void DestroySilentlyLocked(const std::shared_ptr<Window>& w, std::vector<HWND>* gone)
{
    // Copied because each removed child erases itself from the original list.
    std::vector<Handle> children = w->children;
    for (Handle h : children) {
        auto child = FindLocked(h);
        if (child)
            DestroySilentlyLocked(child, gone);
    }
    if (w->life != Life::Gone) {
        RemoveLocked(w);
        gone->push_back(ToHwnd(w->handle));
    }
}

// Cleans up after a thread: its queue, the messages others sent to it, its windows and its hooks.
// The thread can no longer run window procedures, so its windows go without WM_DESTROY or
// WM_NCDESTROY.
void ThreadEnded(const std::shared_ptr<ThreadQueue>& q)
{
    std::vector<HWND> gone;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        State& s = St();
        q->alive = false;
        auto it = s.queues.find(q->tid);
        // Thread ids can be reused, so the entry is erased only if it is still this very queue.
        if (it != s.queues.end() && it->second == q)
            s.queues.erase(it);
        // Senders may be blocked waiting for an answer that will not come. Marking each message as
        // both done and failed, and then waking the sender, lets them go on.
        for (auto& sm : q->incoming) {
            sm->failed = true;
            sm->done = true;
            if (sm->sender)
                sm->sender->cv.notify_all();
        }
        q->incoming.clear();
        q->callbacks.clear();
        // Collected first, because destroying windows erases from the map being walked. A window
        // may be in this list and also go as the child of an earlier one; the life check in
        // DestroySilentlyLocked makes the second visit harmless.
        std::vector<std::shared_ptr<Window>> mine;
        for (auto& entry : s.windows) {
            if (entry.second->tid == q->tid && !entry.second->system)
                mine.push_back(entry.second);
        }
        for (auto& w : mine)
            DestroySilentlyLocked(w, &gone);
        for (auto& h : s.hooks) {
            if (h->tid == q->tid)
                h->removed = true;
        }
        s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(), [](auto& h) { return h->removed; }),
                      s.hooks.end());
    }
    AfterDestroyHooks(gone);
}

}  // namespace kestrel::user

// Creation runs in stages: check the arguments, enter the window in the table under the lock, then
// send the creation messages without it, and show the window last. Handlers may destroy the window
// at any of the later stages, so its existence is checked again and null is returned if it has
// gone.
extern "C" HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                       int width, int height, HWND parentHwnd, HMENU menu, HINSTANCE instance,
                                       LPVOID param)
{
    auto queue = CurrentQueue();
    DWORD tid = queue->tid;
    bool messageOnly = parentHwnd == HWND_MESSAGE;
    std::shared_ptr<Window> parent;
    // HWND_MESSAGE is a marker and not a handle, so it must not be looked up.
    if (parentHwnd && !messageOnly) {
        parent = LocalWindow(parentHwnd);
        if (!parent)
            return nullptr;
    }
    if ((style & WS_CHILD) && !parent && !messageOnly) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    auto w = std::make_shared<Window>();
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto cls = FindClassLocked(className, instance);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Handle h = NewHandleLocked();
        if (!h) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        w->handle = h;
        w->cls = cls;
        w->tid = tid;
        // Copied from the class, so a window can be subclassed without touching others of its
        // class.
        w->proc = cls->proc;
        w->instance = instance;
        w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
        // WS_CHILD with the desktop as parent does not count as a child here; such a window is set
        // up as a top-level one.
        bool child = (style & WS_CHILD) && parent && !parent->system;
        if (child) {
            w->parent = parent->handle;
            // The menu argument has two meanings: for a child it carries the control id, for other
            // windows a menu handle.
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else {
            w->parent = messageOnly ? kMessageRoot : kDesktop;
            if (parent && !parent->system) {
                // The owner of a top-level window is always a top-level window.
                auto root = parent;
                // Climbs from the given parent to its top-level window. If a button inside a
                // dialog is passed as parent, the dialog becomes the owner.
                while (root && !IsTopLevel(*root))
                    root = FindLocked(root->parent);
                w->owner = root ? root->handle : 0;
            }
            w->menu = menu;
            // An overlapped top-level window always has a caption.
            if (!messageOnly && !(style & (WS_POPUP | WS_CHILD)))
                style |= WS_CAPTION | WS_CLIPSIBLINGS;
        }
        if (!child && (style & (WS_DLGFRAME | WS_THICKFRAME)))
            exStyle |= WS_EX_WINDOWEDGE;
        // The visible, maximised and minimised bits are held back, so the window counts as hidden
        // while it handles its creation messages. The local style still has them and decides at
        // the end how the window is shown.
        w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
        w->exStyle = exStyle;

        // Overlapped windows may leave place and size to the system.
        bool overlapped = !child && !(style & WS_POPUP);
        // CW_USEDEFAULT in x alone decides the position, and y is then ignored. In the same way
        // width decides for height below. Children and popups get 0 instead of a default.
        if (x == CW_USEDEFAULT) {
            x = overlapped ? 26 : 0;
            y = overlapped ? 26 : 0;
        }
        if (width == CW_USEDEFAULT) {
            RECT screen = ScreenRect();
            // Three quarters of the screen: on 1920 by 1080 this gives 1440 by 810.
            width = overlapped ? (screen.right - screen.left) * 3 / 4 : 0;
            height = overlapped ? (screen.bottom - screen.top) * 3 / 4 : 0;
        }
        width = std::max(width, 0);
        height = std::max(height, 0);
        w->rect = {x, y, x + width, y + height};
        w->normal = w->rect;
        ++cls->windows;
        // The window must be in the table before the first message, or its handlers could not use
        // their own handle.
        St().windows[h] = w;
        // A new child goes to the bottom of its siblings, a new top-level window to the top.
        LinkLocked(*w, child);
    }
    StartServer();
    HWND hwnd = ToHwnd(w->handle);

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHwnd;
    // Taken from the stored rectangle, so handlers see real numbers rather than CW_USEDEFAULT or a
    // negative size.
    cs.cx = w->rect.right - w->rect.left;
    cs.cy = w->rect.bottom - w->rect.top;
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Undoes a refused creation. WM_DESTROY is sent only when WM_CREATE was the message that
    // failed, as its handler may have set things up; WM_NCDESTROY is sent in either case through
    // FreeTree.
    auto fail = [&](bool sendDestroy) -> HWND {
        if (sendDestroy)
            SendDestroy(w);
        std::vector<HWND> gone;
        FreeTree(w, &gone);
        AfterDestroyHooks(gone);
        return nullptr;
    };

    // A WH_CBT hook of the thread sees the window before its first message,
    // and may refuse it.
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    bool hooked = false;
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), &hooked) &&
        hooked)
        return fail(false);
    // The two messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
    // returning -1. A 0 from WM_CREATE means success.
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
        return fail(false);
    if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail(true);
    {
        // A unique_lock, so that it can be released by hand: the rectangles are read under the
        // lock, and the two messages go out without it.
        std::unique_lock<std::mutex> lock(Mutex());
        if (w->life == Life::Gone)
            return nullptr;  // destroyed by its own handlers
        w->life = Life::Alive;
        RECT client = ClientRectLocked(*w);
        // The client rectangle is relative to the window. With the window's left edge at 100 and a
        // border of 8, WM_MOVE reports 108.
        POINT origin = {w->rect.left + client.left, w->rect.top + client.top};
        lock.unlock();
        CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        CallProc(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    ParentNotify(w, WM_CREATE);
    if (!IsWindow(hwnd))
        return nullptr;
    if (style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        // If both bits are set, minimised wins.
        int cmd = (style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE;
        if (!(style & WS_VISIBLE)) {
            ShowWindowLocal(w, cmd, false);
        } else {
            // A window that starts minimised is shown without being activated.
            ShowWindowLocal(w, cmd == SW_MINIMIZE ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED);
        }
    } else if (style & WS_VISIBLE) {
        ShowWindowLocal(w, SW_SHOW);
        ShowActivation(w, SW_SHOW);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Only the thread that created a window may destroy it. The order is: tell the parent, destroy
// owned windows, hide the window, send WM_DESTROY from the top down, and then WM_NCDESTROY from
// the bottom up while the tree leaves the table.
extern "C" BOOL WINAPI DestroyWindow(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    if (w->system || w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Reached when a handler destroys a window whose destruction is already under way; the
        // outer call finishes the work.
        if (w->life == Life::Destroying)
            return TRUE;
    }
    ParentNotify(w, WM_DESTROY);
    // Owned windows of this thread go first.
    std::vector<HWND> owned;
    {
        // The handles are gathered first, because each DestroyWindow call takes the lock and
        // changes the map. Owned windows of other threads are left alone here and lose their owner
        // in RemoveLocked.
        std::lock_guard<std::mutex> lock(Mutex());
        for (auto& entry : St().windows) {
            if (entry.second->owner == w->handle && entry.second->tid == w->tid && entry.second->life != Life::Gone)
                owned.push_back(ToHwnd(entry.first));
        }
    }
    for (HWND o : owned)
        DestroyWindow(o);
    BeforeDestroy(w);
    bool visible;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        visible = (w->style & WS_VISIBLE) != 0;
    }
    if (visible)
        SetWindowPosLocal(w, nullptr, 0, 0, 0, 0,
                          SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendDestroy(w);
    std::vector<HWND> gone;
    FreeTree(w, &gone);
    AfterDestroyHooks(gone);
    return TRUE;
}

// Also true for a window in the middle of being destroyed. A handle of another process is checked
// by asking that process.
extern "C" BOOL WINAPI IsWindow(HWND hwnd)
{
    Target t = Resolve(hwnd);
    if (t.window)
        return TRUE;
    if (t.pid)
        return remote::IsWindow(t.pid, t.handle);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Relations

extern "C" HWND WINAPI GetDesktopWindow(void)
{
    // Makes sure the state, and with it the desktop window, exists before its handle is given out.
    St();
    return ToHwnd(kDesktop);
}

// Gives the parent of a child and the owner of a popup. An overlapped top-level window gives null
// even if it has an owner; GetWindow with GW_OWNER reports that one.
extern "C" HWND WINAPI GetParent(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    if (w->system)
        return nullptr;
    if ((w->style & WS_CHILD) && !IsTopLevel(*w))
        return ToHwnd(w->parent);
    if (w->style & WS_POPUP)
        return w->owner ? ToHwnd(w->owner) : nullptr;
    // Covers a window that SetParent put under another one without giving it WS_CHILD.
    if (!IsTopLevel(*w))
        return ToHwnd(w->parent);
    return nullptr;
}

extern "C" HWND WINAPI GetAncestor(HWND hwnd, UINT flags)
{
    Target t = Resolve(hwnd);
    if (!t.window) {
        if (t.pid)
            return remote::GetAncestor(t.pid, t.handle, flags);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    auto w = t.window;
    if (w->system)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        // For a top-level window this is the desktop or the message root, where GetParent would
        // give an owner or null.
        return ToHwnd(w->parent);
    case GA_ROOT:
    case GA_ROOTOWNER: {
        while (!IsTopLevel(*w)) {
            auto p = FindLocked(w->parent);
            if (!p)
                break;
            w = p;
        }
        if (flags == GA_ROOTOWNER) {
            // Goes on from the root through its owners: for a message box owned by a dialog that
            // is owned by a main window, the result is the main window.
            while (w->owner) {
                auto o = FindLocked(w->owner);
                if (!o)
                    break;
                w = o;
            }
        }
        return ToHwnd(w->handle);
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Moves a window under a new parent and returns the old one, which for an ordinary top-level
// window is the desktop handle. Null as the new parent means the desktop. The style bits are not
// touched, so switching between WS_CHILD and WS_POPUP is up to the caller.
extern "C" HWND WINAPI SetParent(HWND child, HWND newParent)
{
    auto w = LocalWindow(child);
    if (!w)
        return nullptr;
    std::shared_ptr<Window> p;
    Handle target;
    if (newParent == HWND_MESSAGE) {
        target = kMessageRoot;
    } else if (!newParent) {
        target = kDesktop;
    } else {
        p = LocalWindow(newParent);
        if (!p)
            return nullptr;
        target = p->handle;
    }
    HWND old;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // A window may not go under itself or one of its own descendants. That would make a loop
        // in the parent chain, and the walks up that chain would never end.
        if (w->system || target == w->handle || IsChildLocked(w->handle, target)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        old = ToHwnd(w->parent);
        UnlinkLocked(*w);
        w->parent = target;
        // The window becomes the topmost of its new siblings.
        LinkLocked(*w, false);
    }
    return old;
}

extern "C" BOOL WINAPI IsChild(HWND parent, HWND child)
{
    Handle p = ToHandle(parent), c = ToHandle(child);
    if (!p || !c)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    St();
    return IsChildLocked(p, c) ? TRUE : FALSE;
}

extern "C" HWND WINAPI GetWindow(HWND hwnd, UINT cmd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    // Returns a pointer into the parent's own list. It is valid only while the lock is held, which
    // keeps the parent in the table and the list unchanged.
    auto siblings = [&]() -> const std::vector<Handle>* {
        auto p = FindLocked(w->parent);
        return p ? &p->children : nullptr;
    };
    switch (cmd) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : ToHwnd(w->children.front());
    case GW_OWNER:
        return w->owner ? ToHwnd(w->owner) : nullptr;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        const std::vector<Handle>* s = siblings();
        if (!s || s->empty())
            return cmd == GW_HWNDFIRST || cmd == GW_HWNDLAST ? hwnd : nullptr;
        if (cmd == GW_HWNDFIRST)
            return ToHwnd(s->front());
        if (cmd == GW_HWNDLAST)
            return ToHwnd(s->back());
        // The list runs from top to bottom. With siblings A, B, C, the next of B is C and the
        // previous is A; the next of C and the previous of A are null.
        auto it = std::find(s->begin(), s->end(), w->handle);
        if (it == s->end())
            return nullptr;
        if (cmd == GW_HWNDNEXT)
            return ++it == s->end() ? nullptr : ToHwnd(*it);
        return it == s->begin() ? nullptr : ToHwnd(*--it);
    }
    case GW_ENABLEDPOPUP:
        return nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

extern "C" HWND WINAPI GetTopWindow(HWND hwnd)
{
    return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD);
}

namespace {

// Lists each child directly before its own descendants: with A holding A1 and A2, followed by B,
// the order is A, A1, A2, B. Needs Mutex() held.
void CollectDescendants(Handle h, std::vector<HWND>* out)
{
    auto w = FindLocked(h);
    if (!w)
        return;
    for (Handle c : w->children) {
        out->push_back(ToHwnd(c));
        CollectDescendants(c, out);
    }
}

// Must run without the lock, since proc is application code. It works on a copied list, so windows
// may come and go meanwhile, and those destroyed since the copy are skipped. FALSE means that proc
// ended the walk.
BOOL Enumerate(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam)
{
    for (HWND h : list) {
        if (!IsWindow(h))
            continue;
        if (!proc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

// Visits all descendants, not only direct children. With a null parent it falls back to the
// top-level windows.
extern "C" BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!parent)
        return EnumWindows(proc, lParam);
    if (!LocalWindow(parent))
        return FALSE;
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        CollectDescendants(ToHandle(parent), &list);
    }
    // The result is dropped: stopping early still returns TRUE here, unlike in EnumWindows.
    Enumerate(list, proc, lParam);
    return TRUE;
}

extern "C" BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto desktop = FindLocked(kDesktop);
        for (Handle h : desktop->children)
            list.push_back(ToHwnd(h));
    }
    return Enumerate(list, proc, lParam);
}

// Looks under both roots, so message-only windows are included, which EnumWindows leaves out.
// Children inside other windows are not visited. A thread without windows gives TRUE with no
// callback.
extern "C" BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (Handle root : {kDesktop, kMessageRoot}) {
            auto r = FindLocked(root);
            for (Handle h : r->children) {
                auto w = FindLocked(h);
                if (w && w->tid == tid)
                    list.push_back(ToHwnd(h));
            }
        }
    }
    return Enumerate(list, proc, lParam);
}

// Searches the direct children of one parent, from top to bottom, among the windows of this
// process. A null class or window name matches anything.
extern "C" HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName)
{
    std::lock_guard<std::mutex> lock(Mutex());
    Handle p = parent == HWND_MESSAGE ? kMessageRoot : parent ? ToHandle(parent) : kDesktop;
    auto pw = FindLocked(p);
    if (!pw) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool started = after == nullptr;
    for (Handle h : pw->children) {
        if (!started) {
            // Skips up to and including after: with A, B, C and after set to B, only C is tested.
            // If after is not in the list, nothing is tested and the search fails.
            started = h == ToHandle(after);
            continue;
        }
        auto w = FindLocked(h);
        if (!w)
            continue;
        if (className && !ClassMatches(*w->cls, className))
            continue;
        // Compares the stored text without case and sends no WM_GETTEXT, as the lock is held here.
        if (windowName && !SameName(w->text, windowName))
            continue;
        return ToHwnd(h);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

extern "C" HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

// Looks at direct children only; if several share an id, the topmost one is returned.
extern "C" HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    auto w = LocalWindow(dialog);
    if (!w)
        return nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    for (Handle h : w->children) {
        auto c = FindLocked(h);
        if (c && c->id == id)
            return ToHwnd(h);
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

extern "C" int WINAPI GetDlgCtrlID(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    return IsTopLevel(*w) ? 0 : static_cast<int>(w->id);
}

// The two root windows belong to no thread and give 0 for both values.
extern "C" DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    Target t = Resolve(hwnd);
    if (!t.window) {
        if (t.pid)
            return remote::GetWindowThreadProcessId(t.pid, t.handle, processId);
        return 0;
    }
    if (t.window->system) {
        if (processId)
            *processId = 0;
        return 0;
    }
    if (processId)
        *processId = GetCurrentProcessId();
    return t.window->tid;
}

// ---------------------------------------------------------------------------
// Long values

static LONG_PTR SetStyle(const std::shared_ptr<Window>& w, int index, LONG_PTR value)
{
    STYLESTRUCT ss;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    HWND hwnd = ToHwnd(w->handle);
    SendMessageW(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Stores ss.styleNew rather than the value passed in, because the WM_STYLECHANGING handler
        // may have altered it.
        if (index == GWL_STYLE)
            w->style = ss.styleNew;
        else
            w->exStyle = ss.styleNew;
    }
    SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(ss.styleOld);
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    if (index >= 0) {
        // The full pointer-sized value must fit in the extra bytes reserved by the class, whose
        // size was fixed when the window was created.
        if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof(v));
        return v;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // The same index means the parent for a real child and the owner for any other window.
        return static_cast<LONG_PTR>((w->style & WS_CHILD) && !IsTopLevel(*w) ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    if (w->system) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Styles and parent changes are handled before the lock is taken, since SetStyle and SetParent
    // take it themselves.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return SetStyle(w, index, value);
    if (index == GWLP_HWNDPARENT) {
        bool child;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            child = (w->style & WS_CHILD) && !IsTopLevel(*w);
        }
        if (child)
            return reinterpret_cast<LONG_PTR>(SetParent(hwnd, reinterpret_cast<HWND>(value)));
        std::shared_ptr<Window> owner;
        if (value) {
            // Looked up before locking, because LocalWindow takes the lock too. A value of 0
            // clears the owner.
            owner = LocalWindow(reinterpret_cast<HWND>(value));
            if (!owner)
                return 0;
        }
        std::lock_guard<std::mutex> lock(Mutex());
        LONG_PTR old = static_cast<LONG_PTR>(w->owner);
        w->owner = owner ? owner->handle : 0;
        return old;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    LONG_PTR old = 0;
    if (index >= 0) {
        if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::memcpy(&old, w->extra.data() + index, sizeof(old));
        std::memcpy(w->extra.data() + index, &value, sizeof(value));
        return old;
    }
    switch (index) {
    case GWLP_WNDPROC:
        // Without this check the next message to the window would call a null procedure.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

extern "C" LONG WINAPI GetWindowLongW(HWND hwnd, int index)
{
    // Pointers do not fit in a 32-bit LONG, so these two indexes are available only through the
    // LongPtr form.
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (index >= 0) {
        auto w = LocalWindow(hwnd);
        if (!w)
            return 0;
        std::lock_guard<std::mutex> lock(Mutex());
        // Handled here and not passed on, because only 4 bytes are needed: index 0 works with 4
        // extra bytes, while the LongPtr form wants 8 on a 64-bit build.
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof(v));
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

extern "C" LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value)
{
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (index >= 0) {
        auto w = LocalWindow(hwnd);
        if (!w)
            return 0;
        std::lock_guard<std::mutex> lock(Mutex());
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof(old));
        std::memcpy(w->extra.data() + index, &value, sizeof(value));
        return old;
    }
    // Styles are sets of bits, so they are widened without a sign: WS_POPUP (0x80000000) must not
    // fill the upper half with ones. Other values keep their sign, so an id of -1 remains -1.
    LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                              : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

// ---------------------------------------------------------------------------
// Text and state

extern "C" BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

extern "C" int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Cleared before the lookup, so a failed call leaves an empty string and not old contents. A
    // null buffer or a size of 0 or less is left untouched.
    buffer[0] = 0;
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

extern "C" int WINAPI GetWindowTextLengthW(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" BOOL WINAPI IsWindowVisible(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    return VisibleLocked(*w) ? TRUE : FALSE;
}

// The window must already have WS_EX_LAYERED, and flags other than the two listed are refused. Key
// and alpha are both stored whatever flags says, so readers need layeredFlags to know which of
// them applies.
extern "C" BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    if (!(w->exStyle & WS_EX_LAYERED) || (flags & ~DWORD(LWA_COLORKEY | LWA_ALPHA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layeredKey = key;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags;
    return TRUE;
}

extern "C" BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    if (!(w->exStyle & WS_EX_LAYERED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key)
        *key = w->layeredKey;
    if (alpha)
        *alpha = w->layeredAlpha;
    if (flags)
        *flags = w->layeredFlags;
    return TRUE;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

// Returns whether the window was disabled before the call, not whether the call worked: disabling
// an enabled window gives FALSE.
extern "C" BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // True when nothing changes, for example enabling a window that was not disabled (false ==
    // !TRUE). No message is sent then.
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    // The focus is dealt with after the style change and before WM_ENABLE, outside the lock.
    if (!enable)
        FocusLeaves(w);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsZoomed(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    return (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI IsIconic(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard<std::mutex> lock(Mutex());
    return (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}
