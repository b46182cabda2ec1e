// The window manager's shared state. One mutex guards every window, class
// and queue; window procedures, hooks and waits always run without it.
#pragma once

// The standard headers come first: the wide-string overloads in windows.h
// must not join the C library names the standard headers import.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "kestrel/user_paint.h"

namespace kestrel::user {

using Handle = std::uint32_t;

// Fixed handles of the two system windows, below every process's handle block.
constexpr Handle kDesktop = 0x10010;
constexpr Handle kMessageRoot = 0x10014;

std::mutex& Mutex();

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    LPCWSTR menuResource = nullptr;  // an integer resource id, or menuName.c_str()
    std::vector<BYTE> extra;
    bool global = false;
    bool system = false;
    int windows = 0;  // live windows of this class
};

enum class Life { Creating, Alive, Destroying, Gone };

struct Window {
    Handle handle = 0;
    std::shared_ptr<WindowClass> cls;
    DWORD tid = 0;  // 0 for the system windows
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    Handle parent = 0;  // kDesktop or kMessageRoot for top-level windows
    Handle owner = 0;
    std::vector<Handle> children;  // z-order, topmost first
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HMENU menu = nullptr;  // a top-level window's menu bar handle (not drawn)
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    std::u16string text;
    RECT rect{};    // window rectangle in the parent's client coordinates
    RECT normal{};  // the rectangle to restore to
    POINT minPos{-1, -1};
    POINT maxPos{-1, -1};
    bool restoreToMaximized = false;
    std::vector<BYTE> extra;
    // Painting: one bounding rectangle per window, in client coordinates.
    bool updatePending = false;
    bool erasePending = false;
    bool internalPaint = false;
    RECT update{};
    Life life = Life::Creating;
    bool system = false;
    // A system control's state, freed with the window however it goes.
    std::shared_ptr<void> control;
    // The window's own scroll bars: SB_HORZ, SB_VERT.
    SCROLLINFO scroll[2] = {{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}, {sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}};
    // SetLayeredWindowAttributes; flags 0 until it was called.
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
};

struct Timer {
    Handle hwnd = 0;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    std::uint64_t due = 0;  // milliseconds of NowMs()
};

struct ThreadQueue;

// A message sent to another thread (or a call made there on a window's behalf).
struct SentMessage {
    Handle hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> call;  // runs instead of the window procedure
    std::shared_ptr<ThreadQueue> sender;  // null when nobody waits for the result
    SENDASYNCPROC callback = nullptr;
    ULONG_PTR callbackData = 0;
    DWORD kind = ISMEX_SEND;
    LRESULT result = 0;
    bool started = false;
    bool done = false;
    bool failed = false;
    bool abandoned = false;
};

struct ThreadQueue {
    DWORD tid = 0;
    bool alive = true;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::deque<std::shared_ptr<SentMessage>> callbacks;  // finished SendMessageCallback calls
    std::vector<std::shared_ptr<SentMessage>> receiving;  // sends being handled, innermost last
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    std::vector<Handle> paint;  // windows of this thread with something to paint
    // Read without the mutex by MsgWaitForMultipleObjects' wake test.
    std::atomic<DWORD> changeBits{0};
    std::atomic<DWORD> wakeBits{0};
    std::atomic<std::uint64_t> nextTimerDue{UINT64_MAX};
    std::atomic<int> kernelWaiters{0};
    MSG current{};
    int hookDepth = 0;
    // Input: hardware messages wait behind posted ones; the key state is
    // the state as of the last input message this thread took.
    std::deque<MSG> input;
    bool lastFromInput = false;  // the message just taken came from `input`
    BYTE keys[256] = {};
    Handle focus = 0;
    Handle active = 0;
    Handle capture = 0;
    // TrackMouseEvent
    Handle trackWindow = 0;
    DWORD trackFlags = 0;
    DWORD hoverTime = 0;
    UINT_PTR hoverTimer = 0;
    POINT hoverPoint{};
};

struct Hook {
    int type = 0;
    HOOKPROC proc = nullptr;
    DWORD tid = 0;
    std::uint32_t id = 0;
    bool removed = false;
};

struct State {
    std::unordered_map<Handle, std::shared_ptr<Window>> windows;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    std::vector<std::pair<std::u16string, ATOM>> atoms;
    ATOM nextAtom = 0xC000;
    UINT_PTR nextTimerId = 1;
    std::vector<std::shared_ptr<Hook>> hooks;
    std::uint32_t nextHookId = 1;
    RECT workArea{};
    bool workAreaSet = false;
    PaintDeviceHooks paintHooks;
    // Input shared by every thread: the foreground window, the pointer and
    // the keys as the devices see them.
    Handle foreground = 0;
    POINT cursor{};
    BYTE asyncKeys[256] = {};
    HCURSOR cursorShape = nullptr;
    int cursorCount = 0;
    Handle mouseWindow = 0;  // the window the pointer was last over
    Handle lastClickWindow = 0;
    UINT lastClickMsg = 0;
    DWORD lastClickTime = 0;
    POINT lastClickPoint{};
};

State& St();  // callers hold Mutex()

inline HWND ToHwnd(Handle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
inline Handle ToHandle(HWND h)
{
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(h);
    return v <= 0xFFFFFFFFu ? static_cast<Handle>(v) : 0;
}

std::uint64_t NowMs();

// --- window table (Mutex() held) ---
std::shared_ptr<Window> FindLocked(Handle h);  // a window that is not yet gone
bool IsChildLocked(Handle parent, Handle child);
bool VisibleLocked(const Window& w);  // WS_VISIBLE on it and every ancestor
bool IsTopLevel(const Window& w);     // parent is the desktop or the message root
RECT InsetsOf(DWORD style, DWORD exStyle);
RECT ClientRectLocked(const Window& w);  // client area in window coordinates
POINT WindowOriginLocked(const Window& w);  // screen position of the window's corner
POINT ClientOriginLocked(const Window& w);  // screen position of the client corner
RECT ScreenRect();
RECT WorkAreaLocked();

// Resolves a handle for a public call. `window` is set for a live window of
// this process, `pid` for a window another live process owns; otherwise the
// last error is ERROR_INVALID_WINDOW_HANDLE.
struct Target {
    std::shared_ptr<Window> window;
    int pid = 0;
    Handle handle = 0;
};
Target Resolve(HWND hwnd);
// A live window of this process, else NULL with ERROR_ACCESS_DENIED (another
// process's window) or ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> LocalWindow(HWND hwnd);

// --- messages ---
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueLocked(DWORD tid);
void WakeLocked(ThreadQueue& q, DWORD bits);
void UpdateWakeBitsLocked(ThreadQueue& q);
void RecomputeTimerDueLocked(ThreadQueue& q);
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs `call` on the window's thread (directly when that is this thread) and
// waits for it, handling sends made to this thread meanwhile. False when the
// thread is gone, the window is destroyed first, or `timeoutMs` passed.
bool RunOnWindowThread(const std::shared_ptr<Window>& w, const std::function<LRESULT()>& call, LRESULT* result,
                       DWORD timeoutMs = INFINITE);
void InvalidateLocked(Window& w, const RECT* rect, bool erase);
void ValidateLocked(Window& w, const RECT* rect);
void DropPaintLocked(Window& w);
void RemoveWindowMessagesLocked(Window& w);
void RemoveWindowTimersLocked(Window& w);

// --- input (input.cpp) ---
// A hardware message was taken off the queue: the thread's key state follows.
void InputTakenLocked(ThreadQueue& q, const MSG& m);
// Focus, activation and capture leave a window (and its children) going away.
void BeforeDestroy(const std::shared_ptr<Window>& w);
void ForgetWindowLocked(Handle h);
void ForgetDialogLocked(Handle h);                  // dialog.cpp
void ForgetMenusLocked(Handle h, HMENU windowMenu);  // menu.cpp: its menu bar and system menu go
// A top-level window shown for a person is activated; the active one hidden
// hands activation to its owner. Runs on the window's thread.
void ShowActivation(const std::shared_ptr<Window>& w, int cmd);
// Focus leaves a window that was disabled or hidden.
void FocusLeaves(const std::shared_ptr<Window>& w);

// --- hooks ---
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam, bool* handled);

// --- geometry (run on the window's thread) ---
BOOL SetWindowPosLocal(const std::shared_ptr<Window>& w, HWND after, int x, int y, int cx, int cy, UINT flags);
// show false: take the state (maximized, minimized, normal) without showing.
BOOL ShowWindowLocal(const std::shared_ptr<Window>& w, int cmd, bool show = true);
void NotifyMovedLocked(const std::shared_ptr<Window>& w, std::vector<HWND>* moved);

// --- handle blocks and calls on other processes' windows ---
Handle NewHandleLocked();
int OwnerProcess(Handle h);  // pid of the live process owning the handle's block, else 0
void StartServer();
namespace remote {
bool IsWindow(int pid, Handle h);
DWORD GetWindowThreadProcessId(int pid, Handle h, DWORD* processId);
HWND GetAncestor(int pid, Handle h, UINT flags);
BOOL GetWindowPlacement(int pid, Handle h, WINDOWPLACEMENT* wp);
BOOL ShowWindow(int pid, Handle h, int cmd);
BOOL GetWindowRect(int pid, Handle h, RECT* rect);
BOOL MoveWindow(int pid, Handle h, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(int pid, Handle h, HWND after, int x, int y, int cx, int cy, UINT flags);
}  // namespace remote

// --- classes ---
void AddSystemClasses(State& s);  // while the state is made
void AddDialogClass(State& s);
void AddControlClasses(State& s);  // controls.cpp
void AddScrollBarClass(State& s);  // scroll.cpp
void AddCommonControlClasses(State& s);  // commctrl_*.cpp
ATOM AddClassLocked(State& s, const WNDCLASSEXW& wc, bool system);
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance);
bool SameName(const std::u16string& a, const char16_t* b);

// Thread ended: its windows go without messages, pending sends fail.
void ThreadEnded(const std::shared_ptr<ThreadQueue>& q);
void DestroySilentlyLocked(const std::shared_ptr<Window>& w, std::vector<HWND>* gone);

}  // namespace kestrel::user
