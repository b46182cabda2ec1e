// Focus, activation, keyboard and mouse input, capture, mouse tracking and
// cursors. Input that tests send (SendInput) goes to the foreground thread
// as Windows routes it: keys to the focus window, the pointer to the window
// under it or to the capture.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "user_internal.h"

using namespace kestrel::user;

namespace {

// Takes the state mutex itself, so it must not be called where the mutex is already held: a
// std::mutex cannot be locked twice by one thread. The returned pointer keeps the object alive
// after the lock is gone, though the window may be destroyed in the meantime.
std::shared_ptr<Window> Find(Handle h)
{
    std::lock_guard<std::mutex> lock(Mutex());
    return FindLocked(h);
}

// Climbs the parent chain until a top-level window is reached. It also stops at a window whose
// parent is missing or is a system window such as the desktop, so the result is the highest
// ordinary window found. An unknown handle gives 0.
Handle RootLocked(Handle h)
{
    auto w = FindLocked(h);
    while (w && !IsTopLevel(*w)) {
        auto p = FindLocked(w->parent);
        if (!p || p->system)
            break;
        w = p;
    }
    return w ? w->handle : 0;
}

bool InTreeLocked(Handle root, Handle h)
{
    // A null h is in no tree, so callers can pass an empty focus or capture field without testing
    // it first.
    return h && (h == root || IsChildLocked(root, h));
}

// Focus moves without activation.
HWND MoveFocus(const std::shared_ptr<ThreadQueue>& q, Handle to)
{
    Handle old;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        old = q->focus;
        if (old == to)
            return ToHwnd(old);
        // The new focus is stored before any message goes out, so a handler that asks for the
        // focus during WM_KILLFOCUS already sees the new window.
        q->focus = to;
    }
    // Messages are sent with the mutex released, because a window procedure may call back into
    // functions here that lock it.
    if (old && Find(old))
        SendMessageW(ToHwnd(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(ToHwnd(to)), 0);
    // The WM_KILLFOCUS handler may itself have moved the focus. If A loses it to B and A's handler
    // gives it to C, the nested call has already told C, and B must not get a WM_SETFOCUS for a
    // focus it no longer has.
    bool still;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        still = q->focus == to;
    }
    if (to && still && Find(to))
        SendMessageW(ToHwnd(to), WM_SETFOCUS, reinterpret_cast<WPARAM>(ToHwnd(old)), 0);
    return ToHwnd(old);
}

// Changes the queue's active window and tells both sides: the old window first, then the new one,
// each with WM_NCACTIVATE before WM_ACTIVATE. The state changes under the lock and the messages
// follow outside it. Returns the previous active window, and does nothing when the window is
// already active.
HWND Activate(const std::shared_ptr<ThreadQueue>& q, Handle to)
{
    Handle old;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        old = q->active;
        if (old == to)
            return ToHwnd(old);
        q->active = to;
        // Activating a window also makes it the foreground window, which is where key input goes.
        // Deactivating gives the foreground up only if this queue's old window held it, so another
        // thread's foreground window is left alone.
        if (to)
            St().foreground = to;
        else if (St().foreground == old)
            St().foreground = 0;
    }
    if (old && Find(old)) {
        SendMessageW(ToHwnd(old), WM_NCACTIVATE, FALSE, 0);
        SendMessageW(ToHwnd(old), WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(ToHwnd(old)) ? 1 : 0),
                     reinterpret_cast<LPARAM>(ToHwnd(to)));
    }
    if (!to) {
        bool focusInOld;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            // With nothing left active, a focus inside the old window is dropped too. It is read
            // again here since the deactivation messages may already have moved it elsewhere.
            focusInOld = old && InTreeLocked(old, q->focus);
        }
        if (focusInOld)
            MoveFocus(q, 0);
        return ToHwnd(old);
    }
    if (Find(to)) {
        SendMessageW(ToHwnd(to), WM_NCACTIVATE, TRUE, 0);
        SendMessageW(ToHwnd(to), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(ToHwnd(to)) ? 1 : 0),
                     reinterpret_cast<LPARAM>(ToHwnd(old)));
    }
    return ToHwnd(old);
}

// The queue of the thread that receives device input.
std::shared_ptr<ThreadQueue> ForegroundQueueLocked()
{
    auto w = FindLocked(St().foreground);
    // A foreground handle whose window is gone yields no queue, and key input then has nowhere to
    // be posted.
    if (w)
        return QueueLocked(w->tid);
    return nullptr;
}

// Maps a virtual key to its scan code through a fixed table, or gives 0 for a key not listed. Side
// keys share codes with the plain key or with each other, for example both control keys give 0x1D,
// so the extended bit has to tell them apart.
DWORD ScanCode(UINT vk)
{
    static const struct {
        UINT vk;
        DWORD scan;
    } kTable[] = {
        {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
        {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
        {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
        {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B},
        {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {VK_LCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20},
        {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27},
        {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A}, {VK_OEM_5, 0x2B},
        {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32},
        {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35}, {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37},
        {VK_MENU, 0x38}, {VK_LMENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B},
        {VK_F2, 0x3C}, {VK_F3, 0x3D}, {VK_F4, 0x3E}, {VK_F5, 0x3F}, {VK_F6, 0x40}, {VK_F7, 0x41},
        {VK_F8, 0x42}, {VK_F9, 0x43}, {VK_F10, 0x44}, {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46},
        {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B},
        {VK_RIGHT, 0x4D}, {VK_ADD, 0x4E}, {VK_END, 0x4F}, {VK_DOWN, 0x50}, {VK_NEXT, 0x51},
        {VK_INSERT, 0x52}, {VK_DELETE, 0x53}, {VK_F11, 0x57}, {VK_F12, 0x58}, {VK_RCONTROL, 0x1D},
        {VK_RMENU, 0x38}, {VK_LWIN, 0x5B}, {VK_RWIN, 0x5C}, {VK_APPS, 0x5D},
    };
    for (auto& e : kTable)
        if (e.vk == vk)
            return e.scan;
    return 0;
}

// Names the keys that carry the extended bit in lParam even when the sender did not set
// KEYEVENTF_EXTENDEDKEY. VK_RSHIFT is not among them, as it has a scan code of its own, 0x36.
bool IsExtended(UINT vk)
{
    switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_RCONTROL: case VK_RMENU:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_DIVIDE: case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

// Updates one 256-byte key table, where 0x80 means down and 0x01 is the toggle. It serves both the
// device table and the per-queue tables, so the two follow the same rules.
void SetKeyLocked(BYTE* keys, UINT vk, bool down)
{
    if (vk > 255)
        return;
    if (down) {
        // Only a change from up to down flips the toggle; auto-repeat does not. Caps Lock goes
        // 0x00, 0x81 on the press, 0x81 on a repeat, 0x01 on release, then 0x80 on the next press
        // and 0x00 on its release.
        if (!(keys[vk] & 0x80))
            keys[vk] ^= 0x01;  // the toggle flips on each press
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= ~0x80;
    }
    // The side keys and the plain key move together.
    auto plain = [&](UINT l, UINT r, UINT both) {
        // The plain key is down while either side is down: releasing left Shift with right Shift
        // still held leaves VK_SHIFT down. Its toggle bit is kept as it was, so a press of a side
        // key does not flip it.
        if (vk == l || vk == r)
            keys[both] = static_cast<BYTE>((keys[both] & 0x01) | ((keys[l] | keys[r]) & 0x80));
    };
    plain(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    plain(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
    plain(VK_LMENU, VK_RMENU, VK_MENU);
}

// Builds the message and appends it to the queue's input list, then wakes the queue with the
// status bit for its kind. The time and cursor position are those of posting, so they stay right
// however late the message is read.
void PostInputLocked(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = St().cursor;
    q.input.push_back(m);
    // The key range includes WM_CHAR, so Unicode input wakes with QS_KEY as well. Whatever is
    // neither a key nor WM_MOUSEMOVE counts as a button, which takes in the wheel, WM_MOUSELEAVE
    // and the non-client moves.
    WakeLocked(q, (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ? QS_KEY
                  : msg == WM_MOUSEMOVE                     ? QS_MOUSEMOVE
                                                            : QS_MOUSEBUTTON);
}

// Turns one keyboard event into a change of the device key table and, if there is a foreground
// queue, one posted message. The hwnd is left null, as no target window is chosen at this point.
void KeyInput(const KEYBDINPUT& ki)
{
    std::lock_guard<std::mutex> lock(Mutex());
    State& s = St();
    bool up = (ki.dwFlags & KEYEVENTF_KEYUP) != 0;
    auto q = ForegroundQueueLocked();
    // Unicode input skips the key tables and scan codes: the press becomes a WM_CHAR carrying the
    // code unit from wScan, and the release posts nothing.
    if (ki.dwFlags & KEYEVENTF_UNICODE) {
        if (!up && q)
            PostInputLocked(*q, nullptr, WM_CHAR, ki.wScan, 1);
        return;
    }
    UINT vk = ki.wVk;
    if (ki.dwFlags & KEYEVENTF_SCANCODE) {
        // The scan code names the key; the virtual key follows from it.
        for (UINT k = 1; k < 255 && !vk; ++k)
            if (ScanCode(k) == ki.wScan)
                vk = k;
    }
    if (vk == 0 || vk > 254)
        return;
    // The old state must be read before the table is updated, since it tells a repeat from a first
    // press in bit 30 below.
    bool wasDown = (s.asyncKeys[vk] & 0x80) != 0;
    SetKeyLocked(s.asyncKeys, vk, !up);
    // The device table changes even when no queue takes input, so GetAsyncKeyState still sees the
    // key.
    if (!q)
        return;
    bool alt = (s.asyncKeys[VK_MENU] & 0x80) != 0;
    bool control = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    // Alt held without Ctrl makes a system key, as in Alt+F4; with Ctrl held too, other keys stay
    // ordinary. The Alt keys are tested by name because on release the table already shows Alt as
    // up, yet the message must be WM_SYSKEYUP. F10 is a system key on its own.
    bool sys = (alt && !control) || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F10;
    if (up && (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU))
        sys = true;
    // The plain key in wParam; the side only shows in the extended bit.
    UINT wvk = vk;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        wvk = VK_SHIFT;
    else if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        wvk = VK_CONTROL;
    else if (vk == VK_LMENU || vk == VK_RMENU)
        wvk = VK_MENU;
    DWORD scan = ki.wScan ? ki.wScan : ScanCode(vk);
    bool extended = (ki.dwFlags & KEYEVENTF_EXTENDEDKEY) || IsExtended(vk);
    // Packs lParam: repeat count 1, scan code in bits 16 to 23, then the flags. A first press of A
    // (0x1E) gives 0x001E0001 and its release 0xC01E0001. A first press of right Ctrl gives
    // 0x011D0001.
    DWORD lp = 1u | ((scan & 0xFF) << 16);
    if (extended)
        lp |= 1u << 24;
    // The context bit shows Alt as it is after this event, so it is set when Alt goes down and
    // clear when Alt is released.
    if (alt)
        lp |= 1u << 29;
    if (up || wasDown)
        lp |= 1u << 30;
    if (up)
        lp |= 1u << 31;
    UINT msg = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    PostInputLocked(*q, nullptr, msg, wvk, static_cast<LPARAM>(lp));
}

// The deepest visible, enabled window at a screen point, top-level windows
// in z-order.
Handle ChildAtLocked(const Window& parent, POINT screen, bool skipDisabled)
{
    POINT o = ClientOriginLocked(parent);
    RECT c = ClientRectLocked(parent);
    int cw = c.right - c.left, ch = c.bottom - c.top;
    // Children are clipped to the parent's client area: a point on the parent's frame hits no
    // child, even where a child's rectangle reaches that far.
    if (screen.x < o.x || screen.y < o.y || screen.x >= o.x + cw || screen.y >= o.y + ch)
        return 0;
    // The first child in list order that contains the point wins, so the list order decides
    // between overlapping siblings. Hidden children, and disabled ones when asked, are passed
    // over, which lets a sibling later in the list or the parent take the point.
    for (Handle h : parent.children) {
        auto w = FindLocked(h);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        if (skipDisabled && (w->style & WS_DISABLED))
            continue;
        POINT wo = WindowOriginLocked(*w);
        if (screen.x >= wo.x && screen.y >= wo.y && screen.x < wo.x + (w->rect.right - w->rect.left) &&
            screen.y < wo.y + (w->rect.bottom - w->rect.top)) {
            // If nothing deeper matches, the child itself is the answer; that includes a point on
            // the child's own frame, where the recursion returns 0.
            Handle deeper = ChildAtLocked(*w, screen, skipDisabled);
            return deeper ? deeper : h;
        }
    }
    return 0;
}

Handle WindowAtLocked(POINT screen)
{
    auto desktop = FindLocked(kDesktop);
    if (!desktop)
        return 0;
    for (Handle h : desktop->children) {
        auto w = FindLocked(h);
        if (!w || w->system || !(w->style & WS_VISIBLE))
            continue;
        // A layered window that is transparent lets the mouse through.
        if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
            continue;
        POINT wo = WindowOriginLocked(*w);
        // Tested against the whole window rectangle, frame included, with the right and bottom
        // edges outside. A window at x 100 that is 50 wide covers 100 to 149.
        if (screen.x >= wo.x && screen.y >= wo.y && screen.x < wo.x + (w->rect.right - w->rect.left) &&
            screen.y < wo.y + (w->rect.bottom - w->rect.top)) {
            Handle deeper = ChildAtLocked(*w, screen, true);
            return deeper ? deeper : h;
        }
    }
    return 0;
}

// Builds the MK_ flags of a mouse message from a key table. It reads only the down bits, and only
// the plain Shift and Control entries, which SetKeyLocked keeps in step with the side keys.
WPARAM MouseKeysLocked(const BYTE* keys)
{
    WPARAM k = 0;
    if (keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    if (keys[VK_XBUTTON1] & 0x80) k |= MK_XBUTTON1;
    if (keys[VK_XBUTTON2] & 0x80) k |= MK_XBUTTON2;
    return k;
}

void CALLBACK HoverTimer(HWND, UINT, UINT_PTR id, DWORD);

// Posts WM_MOUSELEAVE once the pointer is no longer in the client area of the tracked window.
// Moving onto the same window's frame counts as leaving. The request is used up by this, a pending
// hover request included, so the window must ask again.
void LeaveCheckLocked(ThreadQueue& q, Handle now, bool inClient)
{
    if (!q.trackWindow || !(q.trackFlags & TME_LEAVE))
        return;
    if (q.trackWindow == now && inClient)
        return;
    PostInputLocked(q, ToHwnd(q.trackWindow), WM_MOUSELEAVE, 0, 0);
    q.trackFlags = 0;
    q.trackWindow = 0;
}

// Carries one pointer event from screen position to posted message: update the device state,
// choose the target, hit-test it, let a press activate, then post. Locked and unlocked stretches
// alternate because the steps in between send messages to window procedures, so the target is
// looked up afresh after them.
void SendPointer(POINT screen, UINT downMsg, UINT upMsg, int vkButton, bool down, bool move, DWORD data)
{
    HWND target;
    UINT hit = HTCLIENT;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        State& s = St();
        s.cursor = screen;
        // The button state changes before a target is sought, so it stays right even when the
        // event hits no window or the press is swallowed. A vkButton of 0, used for moves and the
        // wheel, changes nothing.
        if (vkButton)
            SetKeyLocked(s.asyncKeys, static_cast<UINT>(vkButton), down);
        Handle h = 0;
        // A capture anywhere takes the pointer.
        for (auto& entry : s.queues)
            if (entry.second->capture && FindLocked(entry.second->capture))
                h = entry.second->capture;
        if (!h)
            h = WindowAtLocked(screen);
        target = ToHwnd(h);
        // Over no window there is nobody to post to, but windows still waiting for a leave must
        // hear that the pointer is gone.
        if (!h) {
            for (auto& entry : s.queues)
                LeaveCheckLocked(*entry.second, 0, false);
            s.mouseWindow = 0;
            return;
        }
    }
    // GetCapture knows only the calling thread's capture, so the other queues are searched as
    // well. Both take the mutex, which is why the block above had to end first.
    bool captured = GetCapture() == target || [&] {
        std::lock_guard<std::mutex> lock(Mutex());
        for (auto& entry : St().queues)
            if (entry.second->capture == ToHandle(target))
                return true;
        return false;
    }();
    // A captured pointer skips the hit test and WM_SETCURSOR; hit stays HTCLIENT, so the capturing
    // window gets client messages even with the pointer outside it.
    if (!captured) {
        LRESULT r = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        // A window that calls itself transparent passes the pointer to its parent.
        for (int depth = 0; static_cast<int>(r) == HTTRANSPARENT && depth < 16; ++depth) {
            // Only a child passes the pointer on. For a top-level window GetParent may return the
            // owner, which does not lie under it in the same sense. The depth limit bounds the
            // climb.
            HWND parent = (GetWindowLongW(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
            if (!parent)
                break;
            target = parent;
            r = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        }
        // Codes such as HTTRANSPARENT are negative, hence the casts to int for the comparisons. If
        // the climb still ends in one of them, the place counts as HTNOWHERE and the event becomes
        // a non-client one.
        hit = static_cast<UINT>(r);
        if (static_cast<int>(r) == HTTRANSPARENT || static_cast<int>(r) == HTERROR)
            hit = HTNOWHERE;
        UINT cursorMsg = move ? WM_MOUSEMOVE : (down ? downMsg : upMsg);
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, cursorMsg));
    }
    // A press activates the window's top level first, unless it declines.
    if (!move && down) {
        HWND root = GetAncestor(target, GA_ROOT);
        // Asked only when the window's top level is not yet active and belongs to the calling
        // thread, since SetActiveWindow refuses windows of other threads.
        if (root && GetActiveWindow() != root && GetWindowThreadProcessId(root, nullptr) == GetCurrentThreadId()) {
            LRESULT ma = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                                      MAKELPARAM(hit, downMsg));
            // The answer is read twice, as two choices are packed in it: whether to activate, and
            // whether to swallow the press. MA_ACTIVATEANDEAT activates and then drops the
            // message, while MA_NOACTIVATE does neither.
            if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT)
                SetActiveWindow(root);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    std::lock_guard<std::mutex> lock(Mutex());
    State& s = St();
    // The hit test and the activation ran window procedures, which may have destroyed the target,
    // so it is looked up again before anything is posted.
    auto w = FindLocked(ToHandle(target));
    if (!w)
        return;
    auto q = QueueLocked(w->tid);
    if (!q)
        return;
    bool client = captured || hit == HTCLIENT;
    UINT msg = move ? WM_MOUSEMOVE : (down ? downMsg : upMsg);
    if (msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL) {
        // The wheel goes to the focus window, in screen coordinates.
        Handle to = q->focus ? q->focus : w->handle;
        // The wheel distance goes in the high word of wParam and the held keys in the low word:
        // 120 with no keys gives 0x00780000. Where the queue has no focus window, the window under
        // the pointer takes the message.
        PostInputLocked(*q, ToHwnd(to), msg, MAKEWPARAM(MouseKeysLocked(s.asyncKeys), data),
                        MAKELPARAM(screen.x, screen.y));
        return;
    }
    // Double clicks for classes that ask for them.
    if (down && !move && w->cls && (w->cls->style & CS_DBLCLKS)) {
        DWORD now = GetTickCount();
        // A second press counts when it is the same message on the same window, within the
        // double-click time and at most 2 pixels away on each axis. The unsigned subtraction stays
        // right when the tick count wraps. GetDoubleClickTime is called with the mutex held, so it
        // must not lock it.
        if (s.lastClickWindow == w->handle && s.lastClickMsg == msg && now - s.lastClickTime <= GetDoubleClickTime() &&
            std::abs(screen.x - s.lastClickPoint.x) <= 2 && std::abs(screen.y - s.lastClickPoint.y) <= 2) {
            // The double-click messages lie a fixed 2 above their press: WM_LBUTTONDOWN 0x0201
            // becomes 0x0203. The same step holds for the right, middle and X buttons.
            msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            // Forgetting the click makes a third quick press a plain one again, and a fourth can
            // complete a new pair.
            s.lastClickWindow = 0;
        } else {
            s.lastClickWindow = w->handle;
            s.lastClickMsg = msg;
            s.lastClickTime = now;
            s.lastClickPoint = screen;
        }
    } else if (down && !move) {
        // A press on a window whose class takes no double clicks breaks the chain, so presses
        // before and after it elsewhere do not pair up.
        s.lastClickWindow = 0;
    }
    // The non-client messages run parallel to the client ones: WM_LBUTTONDOWN, 0x0201, becomes
    // WM_NCLBUTTONDOWN, 0x00A1. This comes after the double-click step, so a doubled press is
    // shifted just the same.
    if (!client)
        msg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    // The leave is checked before the move is posted, so a tracked window in this queue gets
    // WM_MOUSELEAVE ahead of the next window's move.
    if (move)
        LeaveCheckLocked(*q, w->handle, client);
    s.mouseWindow = w->handle;
    LPARAM lp;
    WPARAM wp;
    if (client) {
        // Client messages carry client coordinates: with the client origin at (100, 50), the
        // screen point (110, 70) is sent as (10, 20). Under capture the values can be negative.
        POINT o = ClientOriginLocked(*w);
        lp = MAKELPARAM(screen.x - o.x, screen.y - o.y);
        wp = MouseKeysLocked(s.asyncKeys);
        if (msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP || msg == WM_XBUTTONDBLCLK)
            wp |= static_cast<WPARAM>(data) << 16;
    } else {
        // Non-client messages keep screen coordinates and carry the hit-test code in wParam in
        // place of the key flags.
        lp = MAKELPARAM(screen.x, screen.y);
        wp = hit;
    }
    PostInputLocked(*q, target, msg, wp, lp);
    // Moving again within the hover rectangle does not restart the hover.
    if (move && q->trackWindow == w->handle && (q->trackFlags & TME_HOVER) && !q->hoverTimer) {
        q->hoverPoint = screen;
    }
}

// Runs when the hover time set by TrackMouseEvent is over. It decides under the lock whether the
// pointer still rests in the tracked window's client area, then posts WM_MOUSEHOVER after the lock
// is released.
void CALLBACK HoverTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    auto q = CurrentQueue();
    HWND to = nullptr;
    LPARAM lp = 0;
    WPARAM wp = 0;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // A timer that was replaced or cancelled may still fire once; its id no longer matches the
        // one stored, so it is ignored.
        if (q->hoverTimer != id)
            return;
        q->hoverTimer = 0;
        auto w = FindLocked(q->trackWindow);
        if (!w || !(q->trackFlags & TME_HOVER))
            return;
        POINT c = St().cursor;
        POINT o = ClientOriginLocked(*w);
        RECT cr = ClientRectLocked(*w);
        if (c.x < o.x || c.y < o.y || c.x >= o.x + (cr.right - cr.left) || c.y >= o.y + (cr.bottom - cr.top))
            return;
        // A hover is reported once per request. A leave request on the same window stays in force,
        // and the window is forgotten only when no flag remains.
        q->trackFlags &= ~TME_HOVER;
        to = ToHwnd(w->handle);
        lp = MAKELPARAM(c.x - o.x, c.y - o.y);
        wp = MouseKeysLocked(St().asyncKeys);
        if (!q->trackFlags)
            q->trackWindow = 0;
    }
    KillTimer(nullptr, id);
    PostMessageW(to, WM_MOUSEHOVER, wp, lp);
}

// Builds the fixed handle of a system cursor from its id: 32512, which is 0x7F00, gives
// 0x7F007F00. The handle is a number and not a pointer, so it must not be dereferenced.
HCURSOR StandardCursor(UINT_PTR id) { return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F000000u | id)); }

}  // namespace

namespace kestrel::user {

// Brings the queue's own key table up to date with one input message. GetKeyState reads this
// table, so it shows the keys as of the messages already applied here, while the device table may
// be ahead. A double-click message counts as a press.
void InputTakenLocked(ThreadQueue& q, const MSG& m)
{
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
        // The side keys follow the device state.
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
            // The message names only the plain key, so which side moved is taken from the device
            // table. Just the down bit is copied; the toggle bit stays the queue's own.
            static const UINT sides[3][3] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                             {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                             {VK_MENU, VK_LMENU, VK_RMENU}};
            for (auto& s : sides)
                if (s[0] == vk) {
                    q.keys[s[1]] = static_cast<BYTE>((q.keys[s[1]] & 1) | (St().asyncKeys[s[1]] & 0x80));
                    q.keys[s[2]] = static_cast<BYTE>((q.keys[s[2]] & 1) | (St().asyncKeys[s[2]] & 0x80));
                }
        }
        SetKeyLocked(q.keys, vk, down);
        break;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
        SetKeyLocked(q.keys, VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP:
        SetKeyLocked(q.keys, VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
        SetKeyLocked(q.keys, VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP:
        SetKeyLocked(q.keys, VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
        SetKeyLocked(q.keys, VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        SetKeyLocked(q.keys, VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

// Takes capture, activation and focus away from a window about to be destroyed, and from its
// children where they hold capture or focus. It works on the calling thread's queue and sends
// messages, so the mutex must not be held and the window must still be able to answer.
void BeforeDestroy(const std::shared_ptr<Window>& w)
{
    auto q = CurrentQueue();
    Handle parent = 0, owner = 0;
    bool focusIn, active, captured;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        focusIn = InTreeLocked(w->handle, q->focus);
        active = q->active == w->handle;
        captured = InTreeLocked(w->handle, q->capture);
        if (!IsTopLevel(*w))
            parent = w->parent;
        owner = w->owner;
        // Tracking ends without a message, as a leave for a window that is going away would reach
        // nobody.
        if (q->trackWindow && InTreeLocked(w->handle, q->trackWindow)) {
            q->trackWindow = 0;
            q->trackFlags = 0;
        }
    }
    if (captured)
        ReleaseCapture();
    if (active) {
        // Activation passes to the owner when it can take it.
        HWND next = owner && IsWindowEnabled(ToHwnd(owner)) && IsWindowVisible(ToHwnd(owner)) ? ToHwnd(owner) : nullptr;
        if (next)
            SetActiveWindow(next);
        else
            Activate(q, 0);
    }
    {
        // The focus is looked up again because the activation change above may already have moved
        // it, through Activate or through a message handler. Acting on the first answer could take
        // the focus from a window that has just received it.
        std::lock_guard<std::mutex> lock(Mutex());
        focusIn = InTreeLocked(w->handle, q->focus);
    }
    if (focusIn) {
        // A child hands the focus to its parent if that still exists; a top-level window leaves it
        // with nobody.
        auto p = parent ? Find(parent) : nullptr;
        MoveFocus(q, p ? parent : 0);
    }
}

// Wipes a handle from the shared state and from each thread's queue. No messages are sent, which
// allows it to run under the mutex, and without it a stale handle would stay stored in those
// fields.
void ForgetWindowLocked(Handle h)
{
    State& s = St();
    if (s.foreground == h)
        s.foreground = 0;
    if (s.mouseWindow == h)
        s.mouseWindow = 0;
    if (s.lastClickWindow == h)
        s.lastClickWindow = 0;
    for (auto& entry : s.queues) {
        ThreadQueue& q = *entry.second;
        if (q.focus == h)
            q.focus = 0;
        if (q.active == h)
            q.active = 0;
        if (q.capture == h)
            q.capture = 0;
        if (q.trackWindow == h) {
            q.trackWindow = 0;
            q.trackFlags = 0;
        }
    }
}

// Settles activation when a window is shown or hidden. Only top-level windows directly under the
// desktop take part; children, system windows and windows already gone return early.
void ShowActivation(const std::shared_ptr<Window>& w, int cmd)
{
    Handle owner;
    bool active, canActivate;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->system || w->life == Life::Gone || w->parent != kDesktop || (w->style & WS_CHILD))
            return;
        auto q = QueueLocked(w->tid);
        active = q && q->active == w->handle;
        owner = w->owner;
        // The visible style is part of the test, so it must be set before this is called for a
        // window being shown, or the window is not activated.
        canActivate = (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
    }
    if (cmd == SW_HIDE) {
        // Hiding matters only for the active window. Its owner becomes active if visible and
        // enabled, otherwise nothing is active.
        if (!active)
            return;
        HWND o = ToHwnd(owner);
        if (owner && IsWindowVisible(o) && IsWindowEnabled(o))
            SetActiveWindow(o);
        else
            Activate(CurrentQueue(), 0);
        return;
    }
    // The commands that show without activating, such as SW_SHOWNA or SW_SHOWNOACTIVATE, are
    // absent from this list on purpose of the check below: they change nothing here.
    bool activating = cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_SHOWMAXIMIZED || cmd == SW_RESTORE ||
                      cmd == SW_SHOWDEFAULT;
    if (activating && canActivate && !active)
        SetActiveWindow(ToHwnd(w->handle));
}

// Drops capture and focus held by the window or anything inside it. Unlike BeforeDestroy it does
// not offer the focus to the parent and leaves the active window as it is.
void FocusLeaves(const std::shared_ptr<Window>& w)
{
    auto q = CurrentQueue();
    bool focusIn, captured;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        focusIn = InTreeLocked(w->handle, q->focus);
        captured = InTreeLocked(w->handle, q->capture);
    }
    if (captured)
        ReleaseCapture();
    if (focusIn)
        MoveFocus(q, 0);
}

}  // namespace kestrel::user

// ---------------------------------------------------------------------------
// Focus and activation

extern "C" HWND WINAPI SetFocus(HWND hwnd)
{
    auto q = CurrentQueue();
    if (!hwnd)
        return MoveFocus(q, 0);
    auto w = LocalWindow(hwnd);
    if (!w)
        return nullptr;
    Handle root;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->tid != q->tid) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // A window that is disabled, or inside a minimized or disabled parent,
        // cannot take the focus.
        for (auto p = w; p && !p->system; p = FindLocked(p->parent)) {
            if (p->style & (WS_DISABLED | WS_MINIMIZE))
                return nullptr;
            // The walk ends at the top-level window, so a disabled owner does not keep its owned
            // windows from taking the focus.
            if (IsTopLevel(*p))
                break;
        }
        root = RootLocked(w->handle);
    }
    // The top level is activated before the focus moves, so WM_ACTIVATE arrives ahead of
    // WM_SETFOCUS. If its handler has already focused this window, MoveFocus finds nothing to do
    // and returns this same window as the previous focus.
    if (root && GetActiveWindow() != ToHwnd(root))
        Activate(q, root);
    return MoveFocus(q, w->handle);
}

extern "C" HWND WINAPI GetFocus(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    // A stored handle whose window no longer exists is reported as no focus.
    return FindLocked(q->focus) ? ToHwnd(q->focus) : nullptr;
}

extern "C" HWND WINAPI SetActiveWindow(HWND hwnd)
{
    auto q = CurrentQueue();
    if (!hwnd)
        return Activate(q, 0);
    auto w = LocalWindow(hwnd);
    if (!w)
        return nullptr;
    Handle root;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->tid != q->tid) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // A child stands for its top-level window here, so passing a button activates the dialog
        // or frame that holds it.
        root = RootLocked(w->handle);
    }
    return Activate(q, root);
}

extern "C" HWND WINAPI GetActiveWindow(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    return FindLocked(q->active) ? ToHwnd(q->active) : nullptr;
}

extern "C" BOOL WINAPI SetForegroundWindow(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    Handle root;
    DWORD tid;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        root = RootLocked(w->handle);
        tid = w->tid;
    }
    if (tid == GetCurrentThreadId()) {
        SetActiveWindow(ToHwnd(root));
        return TRUE;
    }
    // Another thread's window: it becomes the one device input goes to; its
    // own thread sees the activation when it next sets it.
    std::lock_guard<std::mutex> lock(Mutex());
    St().foreground = root;
    auto q = QueueLocked(tid);
    if (q)
        q->active = root;
    return TRUE;
}

extern "C" HWND WINAPI GetForegroundWindow(void)
{
    std::lock_guard<std::mutex> lock(Mutex());
    return FindLocked(St().foreground) ? ToHwnd(St().foreground) : nullptr;
}

// ---------------------------------------------------------------------------
// Keys

extern "C" SHORT WINAPI GetKeyState(int vk)
{
    auto q = CurrentQueue();
    if (vk < 0 || vk > 255)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    BYTE k = q->keys[vk];
    // The result is negative while the key is down: 0xFF80 for down, 0xFF81 for down with the
    // toggle on, and 1 for up with the toggle on.
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

extern "C" SHORT WINAPI GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    std::lock_guard<std::mutex> lock(Mutex());
    // Reads the device table, not the queue's, so it shows input that no thread has taken yet.
    // Only the down bit is reported, as 0x8000.
    return static_cast<SHORT>((St().asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

extern "C" BOOL WINAPI GetKeyboardState(PBYTE keys)
{
    if (!keys) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    std::memcpy(keys, q->keys, 256);
    return TRUE;
}

extern "C" BOOL WINAPI SetKeyboardState(LPBYTE keys)
{
    if (!keys) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    // Replaces only this thread's table. GetKeyState and GetKeyboardState see the change; the
    // device table behind GetAsyncKeyState does not.
    std::memcpy(q->keys, keys, 256);
    return TRUE;
}

extern "C" UINT WINAPI MapVirtualKeyW(UINT code, UINT type)
{
    switch (type) {
    case MAPVK_VK_TO_VSC:
        return ScanCode(code);
    case MAPVK_VSC_TO_VK:
        // Unlisted keys have scan code 0, so the test of code keeps a request for 0 from matching
        // the first of them. For a shared code the lowest virtual key wins: 0x1D gives VK_CONTROL.
        for (UINT vk = 1; vk < 256; ++vk)
            if (ScanCode(vk) == code && code)
                return vk;
        return 0;
    case MAPVK_VK_TO_CHAR:
        if (code >= 'A' && code <= 'Z')
            return code;
        if (code >= '0' && code <= '9')
            return code;
        return code == VK_SPACE ? ' ' : code == VK_RETURN ? '\r' : code == VK_TAB ? '\t' : 0;
    default:
        return 0;
    }
}

// Plays the events in order on the calling thread. Each takes the mutex for itself, so it must not
// be held here. An event of another type ends the run, and the return value is the number already
// carried out, which are not undone.
extern "C" UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size)
{
    if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (UINT i = 0; i < count; ++i) {
        const INPUT& in = inputs[i];
        if (in.type == INPUT_KEYBOARD) {
            KeyInput(in.ki);
        } else if (in.type == INPUT_MOUSE) {
            const MOUSEINPUT& mi = in.mi;
            POINT pt;
            {
                std::lock_guard<std::mutex> lock(Mutex());
                pt = St().cursor;
            }
            // The move comes before the buttons, so an event with both flags presses at the new
            // position.
            if (mi.dwFlags & MOUSEEVENTF_MOVE) {
                if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
                    // Absolute positions are normalised to 0..65535 across the screen.
                    RECT s = ScreenRect();
                    // Adding half of 65536 before dividing rounds to the nearest pixel. On a
                    // screen 1920 wide that starts at 0, a dx of 16384 gives 480. The product is
                    // 64-bit so that it cannot overflow.
                    pt.x = s.left + static_cast<LONG>((static_cast<long long>(mi.dx) * (s.right - s.left) + 32768) / 65536);
                    pt.y = s.top + static_cast<LONG>((static_cast<long long>(mi.dy) * (s.bottom - s.top) + 32768) / 65536);
                } else {
                    pt.x += mi.dx;
                    pt.y += mi.dy;
                }
                SendPointer(pt, 0, 0, 0, false, true, 0);
            }
            // The table order is the order of delivery: an event with both the down and up flag of
            // a button presses first and then releases. Each row names both messages, and isDown
            // picks the one that is sent.
            struct {
                DWORD flag;
                UINT down, up;
                int vk;
                bool isDown;
            } buttons[] = {
                {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, VK_LBUTTON, true},
                {MOUSEEVENTF_LEFTUP, WM_LBUTTONDOWN, WM_LBUTTONUP, VK_LBUTTON, false},
                {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP, VK_RBUTTON, true},
                {MOUSEEVENTF_RIGHTUP, WM_RBUTTONDOWN, WM_RBUTTONUP, VK_RBUTTON, false},
                {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN, WM_MBUTTONUP, VK_MBUTTON, true},
                {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONDOWN, WM_MBUTTONUP, VK_MBUTTON, false},
            };
            for (auto& b : buttons)
                if (mi.dwFlags & b.flag)
                    SendPointer(pt, b.down, b.up, b.vk, b.isDown, false, 0);
            if (mi.dwFlags & (MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP)) {
                bool down = (mi.dwFlags & MOUSEEVENTF_XDOWN) != 0;
                int vk = (mi.mouseData & XBUTTON2) ? VK_XBUTTON2 : VK_XBUTTON1;
                // mouseData goes along because the four buttons' messages name themselves, but the
                // X buttons share one message and are told apart by the high word of wParam.
                SendPointer(pt, WM_XBUTTONDOWN, WM_XBUTTONUP, vk, down, false, mi.mouseData);
            }
            // The same message stands in both places and the button key is 0, so the wheel leaves
            // the key table alone.
            if (mi.dwFlags & MOUSEEVENTF_WHEEL)
                SendPointer(pt, WM_MOUSEWHEEL, WM_MOUSEWHEEL, 0, true, false, mi.mouseData);
            if (mi.dwFlags & MOUSEEVENTF_HWHEEL)
                SendPointer(pt, WM_MOUSEHWHEEL, WM_MOUSEHWHEEL, 0, true, false, mi.mouseData);
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
            return i;
        }
    }
    return count;
}

// Wraps one event for SendInput. A scan of 0 is allowed: KeyInput then takes the code from its
// table.
extern "C" void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    in.ki.dwExtraInfo = extra;
    SendInput(1, &in, sizeof(in));
}

extern "C" void WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>(dx);
    in.mi.dy = static_cast<LONG>(dy);
    in.mi.mouseData = data;
    in.mi.dwFlags = flags;
    in.mi.dwExtraInfo = extra;
    SendInput(1, &in, sizeof(in));
}

// ---------------------------------------------------------------------------
// Capture and tracking

extern "C" HWND WINAPI SetCapture(HWND hwnd)
{
    auto q = CurrentQueue();
    auto w = hwnd ? LocalWindow(hwnd) : nullptr;
    // Only a window of the calling thread can take the capture. A refusal returns null, the same
    // value as when there was no capture before.
    if (hwnd && (!w || w->tid != q->tid))
        return nullptr;
    Handle old;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        old = q->capture;
        q->capture = w ? w->handle : 0;
    }
    // The new capture is already stored when the old window hears of its loss. Setting the same
    // window again sends nothing.
    if (old && old != ToHandle(hwnd) && Find(old))
        SendMessageW(ToHwnd(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return ToHwnd(old);
}

extern "C" BOOL WINAPI ReleaseCapture(void)
{
    auto q = CurrentQueue();
    Handle old;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        old = q->capture;
        // Cleared before the message, so a WM_CAPTURECHANGED handler that calls ReleaseCapture
        // again finds nothing to release and does not recurse.
        q->capture = 0;
    }
    if (old && Find(old))
        SendMessageW(ToHwnd(old), WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

extern "C" HWND WINAPI GetCapture(void)
{
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(Mutex());
    return FindLocked(q->capture) ? ToHwnd(q->capture) : nullptr;
}

// Queries, cancels or adds hover and leave requests for one window per thread. Timers are stopped
// and started after the main locked block; oldTimer, hover and leaveNow carry its decisions out to
// them.
extern "C" BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto q = CurrentQueue();
    if (tme->dwFlags & TME_QUERY) {
        std::lock_guard<std::mutex> lock(Mutex());
        tme->dwFlags = q->trackFlags;
        tme->hwndTrack = q->trackWindow ? ToHwnd(q->trackWindow) : nullptr;
        tme->dwHoverTime = q->hoverTime;
        return TRUE;
    }
    auto w = LocalWindow(tme->hwndTrack);
    if (!w)
        return FALSE;
    DWORD wanted = tme->dwFlags & (TME_HOVER | TME_LEAVE);
    UINT_PTR oldTimer = 0;
    bool leaveNow = false;
    DWORD hover = 0;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (tme->dwFlags & TME_CANCEL) {
            // Cancelling has an effect only for the window being tracked. It removes just the
            // named flags, so a hover can be cancelled while the leave stays.
            if (q->trackWindow == w->handle) {
                q->trackFlags &= ~wanted;
                if (wanted & TME_HOVER) {
                    oldTimer = q->hoverTimer;
                    q->hoverTimer = 0;
                }
                if (!q->trackFlags)
                    q->trackWindow = 0;
            }
        } else {
            // A thread tracks one window at a time, so a request for another window discards the
            // old one's flags and its timer.
            if (q->trackWindow != w->handle) {
                oldTimer = q->hoverTimer;
                q->hoverTimer = 0;
                q->trackFlags = 0;
            }
            q->trackWindow = w->handle;
            q->trackFlags |= wanted;
            if (wanted & TME_HOVER) {
                UINT def = 400;
                q->hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? def : tme->dwHoverTime;
                // The timer gets at least 1, because 0 in hover means that no timer is to be
                // started.
                hover = q->hoverTime ? q->hoverTime : 1;
                // Asking again for a hover on the same window replaces the running timer, so the
                // waiting time starts over.
                oldTimer = oldTimer ? oldTimer : q->hoverTimer;
                q->hoverTimer = 0;
                q->hoverPoint = St().cursor;
            }
            // The pointer is already outside: the leave comes at once.
            if (wanted & TME_LEAVE) {
                POINT c = St().cursor;
                POINT o = ClientOriginLocked(*w);
                RECT cr = ClientRectLocked(*w);
                Handle at = WindowAtLocked(c);
                bool inside = c.x >= o.x && c.y >= o.y && c.x < o.x + (cr.right - cr.left) &&
                              c.y < o.y + (cr.bottom - cr.top) && (at == w->handle || GetCapture() == tme->hwndTrack);
                if (!inside) {
                    leaveNow = true;
                    q->trackFlags &= ~TME_LEAVE;
                    if (!q->trackFlags)
                        q->trackWindow = 0;
                }
            }
        }
    }
    if (oldTimer)
        KillTimer(nullptr, oldTimer);
    if (hover) {
        // A timer without a window calls back only while this thread dispatches messages, so the
        // id is stored before HoverTimer can compare it.
        UINT_PTR id = SetTimer(nullptr, 0, hover, HoverTimer);
        std::lock_guard<std::mutex> lock(Mutex());
        q->hoverTimer = id;
    }
    if (leaveNow)
        PostMessageW(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

// Fixed at 500 milliseconds. SendPointer calls this under the mutex, so a version that locks it
// would hang there.
extern "C" UINT WINAPI GetDoubleClickTime(void) { return 500; }

extern "C" HWND WINAPI WindowFromPoint(POINT pt)
{
    std::lock_guard<std::mutex> lock(Mutex());
    // Decided by position and style alone. No WM_NCHITTEST is sent, so a window that would answer
    // HTTRANSPARENT is still returned.
    return ToHwnd(WindowAtLocked(pt));
}

extern "C" HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
    auto w = LocalWindow(parent);
    if (!w)
        return nullptr;
    std::lock_guard<std::mutex> lock(Mutex());
    POINT o = ClientOriginLocked(*w);
    // The point comes in as client coordinates of the parent and is turned into screen coordinates
    // to compare with the children's origins.
    POINT screen{pt.x + o.x, pt.y + o.y};
    RECT c = ClientRectLocked(*w);
    if (pt.x < 0 || pt.y < 0 || pt.x >= c.right - c.left || pt.y >= c.bottom - c.top)
        return nullptr;
    // Looks at direct children only and does not descend. The first one in list order that holds
    // the point is taken, after the flags have filtered out hidden or disabled ones.
    for (Handle h : w->children) {
        auto child = FindLocked(h);
        if (!child)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED))
            continue;
        POINT co = WindowOriginLocked(*child);
        if (screen.x >= co.x && screen.y >= co.y && screen.x < co.x + (child->rect.right - child->rect.left) &&
            screen.y < co.y + (child->rect.bottom - child->rect.top))
            return ToHwnd(h);
    }
    // Inside the client area but on no child, the answer is the parent itself; null is kept for a
    // point outside it or an unknown parent.
    return parent;
}

extern "C" HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt)
{
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}

// ---------------------------------------------------------------------------
// Cursors: the system's shapes are fixed handles; the one set is recorded.

namespace {

// Finds and locks a resource in one step. A failure at any stage gives null and a size of 0. The
// data belongs to the module, so callers must not free it.
const BYTE* ResourceData(HINSTANCE instance, LPCWSTR name, LPCWSTR type, DWORD* size)
{
    HRSRC res = FindResourceW(instance, name, type);
    HGLOBAL g = res ? LoadResource(instance, res) : nullptr;
    const BYTE* data = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
    *size = data ? SizeofResource(instance, res) : 0;
    return data;
}

// Reads a little-endian 16-bit value byte by byte, so the address need not be aligned.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// A module's cursor is shared, as on Windows: every load of the same image
// gives the same handle, which lives as long as the process.
HCURSOR SharedModuleCursor(HINSTANCE instance, WORD imageId)
{
    // A lock of its own guards the map, separate from the state mutex. The map never loses an
    // entry, so its size plus 1 is a fresh number each time: 0x7E000001 for the first image,
    // 0x7E000002 for the second.
    static std::mutex lock;
    static std::map<std::pair<HINSTANCE, WORD>, HCURSOR> loaded;
    std::lock_guard<std::mutex> guard(lock);
    auto it = loaded.find({instance, imageId});
    if (it != loaded.end())
        return it->second;
    // Beside the system's shapes (0x7F000000 | id), one number per image.
    auto handle = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7E000000u | (loaded.size() + 1)));
    loaded[{instance, imageId}] = handle;
    return handle;
}

}  // namespace

extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (!instance) {
        UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
        // Without a module only the predefined ids are accepted. The id is tested as a number
        // first, as a string name would be a pointer.
        if (IS_INTRESOURCE(name) && ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651)))
            return StandardCursor(id);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The group names its images; the first is taken, there being one size of
    // pointer here. Each image starts with its hot spot, then a bitmap header.
    DWORD size = 0;
    const BYTE* dir = ResourceData(instance, name, RT_GROUP_CURSOR, &size);
    if (!dir) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The least that will do is a 6-byte header and one 14-byte entry, 20 bytes. The header must
    // name the cursor type and at least one image; the size test comes first, so the reads stay
    // inside the data.
    if (size < 6 + 14 || Word(dir + 2) != 2 || Word(dir + 4) == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The image id is the last field of the first entry, at offset 12 within it, so it takes bytes
    // 18 and 19 of the group.
    WORD imageId = Word(dir + 6 + 12);
    DWORD imageSize = 0;
    const BYTE* image = ResourceData(instance, MAKEINTRESOURCEW(imageId), RT_CURSOR, &imageSize);
    // The image is only checked for being there and long enough for the 4-byte hot spot and a
    // 40-byte bitmap header. Its pixels are not decoded, as the handle stands for an identity and
    // not a picture.
    if (!image || imageSize < 4 + 40) {
        SetLastError(image ? ERROR_INVALID_DATA : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedModuleCursor(instance, imageId);
}

extern "C" HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    std::lock_guard<std::mutex> lock(Mutex());
    HCURSOR old = St().cursorShape;
    St().cursorShape = cursor;
    return old;
}

extern "C" HCURSOR WINAPI GetCursor(void)
{
    std::lock_guard<std::mutex> lock(Mutex());
    return St().cursorShape;
}

// Cursor handles here are plain numbers with nothing allocated behind each one, so there is
// nothing to release and the handle can be used again.
extern "C" BOOL WINAPI DestroyCursor(HCURSOR) { return TRUE; }

extern "C" int WINAPI ShowCursor(BOOL show)
{
    std::lock_guard<std::mutex> lock(Mutex());
    // A running count, not a switch: two hides need two shows to get back to the same value, and
    // it can go below zero.
    St().cursorCount += show ? 1 : -1;
    return St().cursorCount;
}

extern "C" BOOL WINAPI GetCursorPos(LPPOINT pt)
{
    if (!pt) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    *pt = St().cursor;
    return TRUE;
}

extern "C" BOOL WINAPI SetCursorPos(int x, int y)
{
    // Moving the pointer is input like any other: the window under it hears.
    INPUT in{};
    in.type = INPUT_MOUSE;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // The target is turned into a relative step: from (100, 100) to (130, 90) is 30 and -10.
        // The lock ends before SendInput, which takes it again. A step of zero is still sent as a
        // move.
        in.mi.dx = x - St().cursor.x;
        in.mi.dy = y - St().cursor.y;
    }
    in.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &in, sizeof(in));
    return TRUE;
}
