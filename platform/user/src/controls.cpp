// The basic controls: "Button", "Static", "Edit", "ListBox" and "ComboBox".
// Each keeps its real state and tells its parent what a person did with the
// notifications Windows sends; drawing is left to owner draw (WM_DRAWITEM)
// and, for the rest, to the drawing layer's background fill.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "user_internal.h"

// Device contexts come from the drawing layer when it is there.
extern "C" __attribute__((weak)) HDC WINAPI GetDC(HWND hWnd);
extern "C" __attribute__((weak)) int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
extern "C" __attribute__((weak)) HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
extern "C" __attribute__((weak)) int WINAPI SetBkMode(HDC hdc, int mode);
extern "C" __attribute__((weak)) COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
extern "C" __attribute__((weak)) DWORD WINAPI GetSysColor(int nIndex);
extern "C" __attribute__((weak)) HBRUSH WINAPI GetSysColorBrush(int nIndex);
extern "C" __attribute__((weak)) int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
extern "C" __attribute__((weak)) BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
extern "C" __attribute__((weak)) BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
extern "C" __attribute__((weak)) int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
extern "C" __attribute__((weak)) BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);

using namespace kestrel::user;

namespace {

// The drawing functions are weak symbols: one that nothing provides has a null address, and
// calling it would crash. Testing the address first turns a missing GetDC into a null DC.
HDC GetDC_Weak(HWND h) { return &GetDC ? GetDC(h) : nullptr; }

// --- drawing, when the drawing layer is there -----------------------------

constexpr UINT kDtLeft = 0x0, kDtCenter = 0x1, kDtRight = 0x2, kDtVCenter = 0x4, kDtWordBreak = 0x10,
               kDtSingleLine = 0x20, kDtNoPrefix = 0x800, kDtEditControl = 0x2000;
constexpr UINT kDfcScroll = 3, kDfcButton = 4;
constexpr UINT kDfcsButtonCheck = 0x0, kDfcsButtonRadio = 0x4, kDfcsButtonPush = 0x10, kDfcsScrollCombo = 0x5,
               kDfcsInactive = 0x100, kDfcsPushed = 0x200, kDfcsChecked = 0x400;
constexpr UINT kEdgeEtched = 0x2 | 0x4, kBfRect = 0xF;
constexpr int kTransparent = 1;

// Tells whether the basic drawing calls can be made with this DC. DrawFrameControl, DrawEdge and
// DrawFocusRect are not part of the test, so each use of those checks its own address.
bool CanDraw(HDC dc)
{
    return dc && &FillRect && &DrawTextW && &SetTextColor && &SetBkMode && &GetSysColor && &GetSysColorBrush &&
           &SelectObject;
}

// The brush the parent picks with WM_CTLCOLOR*, after the default colours
// are in the DC (the parent may change them).
HBRUSH ControlBrush(HWND h, HDC dc, UINT ctlColor, int face, int text)
{
    SetBkMode(dc, kTransparent);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? text : COLOR_GRAYTEXT));
    HWND parent = GetParent(h);
    HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, ctlColor, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(h)))
                      : nullptr;
    // Without a parent, or when the parent answers with no brush, the system colour given by face
    // fills the background.
    return b ? b : GetSysColorBrush(face);
}

// The buffer has one place more than the text for the terminator, which the resize then drops. For
// "OK" n is 2, the buffer holds 3 and the result 2.
std::u16string WindowText(HWND h)
{
    int n = GetWindowTextLengthW(h);
    std::u16string s(static_cast<size_t>(n) + 1, 0);
    GetWindowTextW(h, &s[0], n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// The rectangle comes by value, so DrawTextW works on a copy and the caller's stays as it was.
void Text(HDC dc, const std::u16string& s, RECT r, UINT flags)
{
    if (!s.empty())
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, flags);
}
void ReleaseDC_Weak(HWND h, HDC dc)
{
    if (dc && &ReleaseDC)
        ReleaseDC(h, dc);
}

// --- shared helpers ---------------------------------------------------------

template <typename T>
T* Data(HWND h)
{
    // Reads the pointer that Attach put in the window's extra bytes. It is null before Attach and
    // after Detach, and the window procedures then hand messages to DefWindowProcW.
    return reinterpret_cast<T*>(GetWindowLongPtrW(h, 0));
}

// The state lives with the window record (so a window that goes without
// WM_NCDESTROY, with its thread, frees it too); the extra bytes point to it.
template <typename T>
T* Attach(HWND h)
{
    // The window record owns the state and the extra bytes hold a plain pointer to it. The owner
    // is stored first, under the lock, and then the pointer is published. A null result means that
    // no window record was found.
    auto d = std::make_shared<T>();
    auto w = LocalWindow(h);
    if (!w)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        w->control = d;
    }
    SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(d.get()));
    return d.get();
}

template <typename T>
void Detach(HWND h)
{
    // The pointer is cleared before the state goes, so a later message finds null and not freed
    // memory.
    SetWindowLongPtrW(h, 0, 0);
    auto w = LocalWindow(h);
    if (!w)
        return;
    // Declared outside the locked block so that the state is destroyed after the mutex is
    // released. Its destructor therefore does not run under the lock.
    std::shared_ptr<void> gone;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        gone.swap(w->control);
    }
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

// Sends WM_COMMAND with the control's ID in the low word, the code in the high word and the window
// in lParam. SendMessageW returns after the parent's handler has run, so state should be settled
// before the call.
void Notify(HWND h, WORD code)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// The right and bottom edges are outside. Coordinates are taken as signed, because with the mouse
// captured a point left of or above the window is negative.
bool InClient(HWND h, LPARAM lp)
{
    RECT r;
    GetClientRect(h, &r);
    int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

// Upper case for a to z and the Latin-1 letters 0xE0 to 0xFE, apart from the division sign 0xF7.
// So 0xE9 becomes 0xC9, and other characters stay as they are.
char16_t Fold(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    return c;
}

// Compares folded code units, not a language's own order. When one text starts the other, the
// shorter sorts first: "ab" comes before "abc".
int CompareNoCase(const std::u16string& a, const std::u16string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsNoCase(const std::u16string& s, const std::u16string& prefix)
{
    if (prefix.size() > s.size())
        return false;
    return CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

// The size counts the terminator and the result does not. "Hello" with size 4 copies "Hel", ends
// it with a zero and returns 3. A null buffer or a size of 0 gives 0 and writes nothing.
LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (!out || !size)
        return 0;
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

std::u16string TextOf(LPARAM lp)
{
    auto* s = reinterpret_cast<LPCWSTR>(lp);
    // A null or small integer value is not a string address and gives empty text.
    return s && !IS_INTRESOURCE(s) ? std::u16string(s) : std::u16string();
}

// An owner-drawn control's item goes to its parent for drawing.
void DrawItem(HWND h, UINT type, UINT item, UINT action, UINT state, HDC dc, const RECT& rc, ULONG_PTR data)
{
    // The structure lives on this stack frame, which is enough because SendMessageW returns after
    // the parent has drawn.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemID = item;
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = data;
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// --- Button -----------------------------------------------------------------

struct ButtonData {
    UINT check = BST_UNCHECKED;
    // Whether the button looks held down. During a mouse press captured is set and pushed follows
    // the pointer in and out of the window; spaceDown marks a press made with the space bar.
    bool pushed = false;
    bool focus = false;
    bool captured = false;
    bool spaceDown = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
    HANDLE icon = nullptr;
};

UINT ButtonType(HWND h) { return Style(h) & BS_TYPEMASK; }

bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }

void Repaint(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// Redraws an owner-drawn button at once, outside WM_PAINT, and tells the parent through action
// what changed. Other button types return at once and rely on Repaint.
void ButtonPaint(HWND h, ButtonData* d, UINT action)
{
    if (ButtonType(h) != BS_OWNERDRAW)
        return;
    HDC dc = GetDC_Weak(h);
    RECT rc;
    GetClientRect(h, &rc);
    UINT state = (d->pushed ? ODS_SELECTED : 0) | (d->focus ? ODS_FOCUS : 0) |
                 (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    DrawItem(h, ODT_BUTTON, 0, action, state, dc, rc, 0);
    ReleaseDC_Weak(h, dc);
}

void SetPushed(HWND h, ButtonData* d, bool pushed)
{
    // Mouse moves call this again and again during a press. Without this test each one would
    // repeat the notice and the drawing.
    if (d->pushed == pushed)
        return;
    d->pushed = pushed;
    if (Style(h) & BS_NOTIFY)
        Notify(h, pushed ? BN_HILITE : BN_UNHILITE);
    if (ButtonType(h) == BS_OWNERDRAW)
        ButtonPaint(h, d, ODA_SELECT);
    else
        Repaint(h);
}

// Sets the mark of a check box or radio button; other types are left alone. BST_INDETERMINATE on a
// two-state button becomes BST_CHECKED. No notice goes out from here, as Click does the telling.
void SetCheck(HWND h, ButtonData* d, UINT check)
{
    UINT t = ButtonType(h);
    if (t != BS_3STATE && t != BS_AUTO3STATE && check == BST_INDETERMINATE)
        check = BST_CHECKED;
    if (!IsRadio(t) && !IsCheck(t))
        return;
    if (d->check != check) {
        d->check = check;
        Repaint(h);
    }
    // A checked radio button is its group's tab stop.
    if (IsRadio(t)) {
        DWORD s = Style(h);
        SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(check ? (s | WS_TABSTOP) : (s & ~WS_TABSTOP)));
    }
}

// What a completed press does. The automatic types change their own mark first, so a BN_CLICKED
// handler reads the new state; for the others the parent has to set it.
void Click(HWND h, ButtonData* d)
{
    UINT t = ButtonType(h);
    switch (t) {
    case BS_AUTOCHECKBOX:
        SetCheck(h, d, d->check ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // Steps through unchecked 0, checked 1 and indeterminate 2, then back to 0.
        SetCheck(h, d, (d->check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON: {
        SetCheck(h, d, BST_CHECKED);
        HWND parent = GetParent(h);
        if (parent) {
            // The others of its group go off.
            for (HWND s = GetNextDlgGroupItem(parent, h, FALSE); s && s != h;
                 s = GetNextDlgGroupItem(parent, s, FALSE)) {
                WCHAR cls[16];
                // The class is checked before the style, because the same style bits mean
                // something else on other classes. The walk over the group wraps round, so it ends
                // when it is back at h.
                if (GetClassNameW(s, cls, 16) && std::u16string(cls) == u"Button" &&
                    (Style(s) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageW(s, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        break;
    }
    default:
        break;
    }
    Notify(h, BN_CLICKED);
}

// Draws one of three looks: a push button, a group box, or a check or radio mark with a label.
// CanDraw must have passed for the DC.
void DrawButton(HWND h, ButtonData* d, HDC dc)
{
    RECT rc;
    GetClientRect(h, &rc);
    UINT t = ButtonType(h);
    bool push = t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || (Style(h) & BS_PUSHLIKE);
    HGDIOBJ oldFont = d->font ? SelectObject(dc, d->font) : nullptr;
    std::u16string text = WindowText(h);
    UINT disabled = IsWindowEnabled(h) ? 0 : kDfcsInactive;
    if (push) {
        HBRUSH b = ControlBrush(h, dc, WM_CTLCOLORBTN, COLOR_BTNFACE, COLOR_BTNTEXT);
        FillRect(dc, &rc, b);
        // A check box or radio button with BS_PUSHLIKE stays down for as long as it is checked.
        bool down = d->pushed || ((Style(h) & BS_PUSHLIKE) && d->check);
        if (&DrawFrameControl)
            DrawFrameControl(dc, &rc, kDfcButton, kDfcsButtonPush | (down ? kDfcsPushed : 0) | disabled);
        RECT tr = rc;
        // The label moves one pixel right and down with the pressed face.
        if (down)
            tr = {rc.left + 1, rc.top + 1, rc.right + 1, rc.bottom + 1};
        Text(dc, text, tr, kDtCenter | kDtVCenter | kDtSingleLine);
        if (d->focus && &DrawFocusRect) {
            RECT f{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
            DrawFocusRect(dc, &f);
        }
    } else if (t == BS_GROUPBOX) {
        HBRUSH b = ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT);
        FillRect(dc, &rc, b);
        // The frame starts 7 pixels down, so its top line runs through the middle of the 16-pixel
        // caption strip.
        RECT frame{rc.left, rc.top + 7, rc.right, rc.bottom};
        if (&DrawEdge)
            DrawEdge(dc, &frame, kEdgeEtched, kBfRect);
        RECT tr{rc.left + 8, rc.top, rc.right - 8, rc.top + 16};
        Text(dc, text, tr, kDtLeft | kDtSingleLine);
    } else {
        HBRUSH b = ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT);
        FillRect(dc, &rc, b);
        int mid = (rc.top + rc.bottom) / 2;
        bool leftText = (Style(h) & BS_LEFTTEXT) != 0;
        // A square of 13 pixels centred on the row: for a height of 20, mid is 10 and the box runs
        // from 4 to 17. The label starts at 17, which leaves a gap of 4. BS_LEFTTEXT mirrors both.
        RECT box{leftText ? rc.right - 13 : rc.left, mid - 6, leftText ? rc.right : rc.left + 13, mid + 7};
        UINT kind = IsRadio(t) ? kDfcsButtonRadio : kDfcsButtonCheck;
        if (&DrawFrameControl)
            DrawFrameControl(dc, &box, kDfcButton, kind | (d->check ? kDfcsChecked : 0) |
                                                       (d->pushed ? kDfcsPushed : 0) | disabled);
        RECT tr{leftText ? rc.left : rc.left + 17, rc.top, leftText ? rc.right - 17 : rc.right, rc.bottom};
        Text(dc, text, tr, kDtLeft | kDtVCenter | kDtSingleLine);
        if (d->focus && &DrawFocusRect && !text.empty()) {
            RECT f{tr.left - 1, mid - 8, tr.right, mid + 8};
            DrawFocusRect(dc, &f);
        }
    }
    // Puts back the font the DC came with, so d->font does not stay selected in it after the
    // paint.
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Turns mouse, keyboard and BM_* messages into SetPushed, SetCheck and Click. A press starts on
// button down or space, can be called off by leaving the window or losing capture or focus, and
// ends in Click on release.
LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = Data<ButtonData>(h);
    if (!d && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        Attach<ButtonData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        Detach<ButtonData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE:
        // Tells the dialog code which kind of button this is, so that it can move the
        // default-button mark and handle radio groups.
        switch (ButtonType(h)) {
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
        case BS_USERBUTTON:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case WM_SETFOCUS:
        d->focus = true;
        if (Style(h) & BS_NOTIFY)
            Notify(h, BN_SETFOCUS);
        if (ButtonType(h) == BS_OWNERDRAW)
            ButtonPaint(h, d, ODA_FOCUS);
        else
            Repaint(h);
        return 0;
    case WM_KILLFOCUS:
        d->focus = false;
        if (d->captured) {
            // Cleared before ReleaseCapture, because that call sends WM_CAPTURECHANGED, whose case
            // would otherwise handle the same press again.
            d->captured = false;
            ReleaseCapture();
        }
        d->spaceDown = false;
        SetPushed(h, d, false);
        if (Style(h) & BS_NOTIFY)
            Notify(h, BN_KILLFOCUS);
        if (ButtonType(h) == BS_OWNERDRAW)
            ButtonPaint(h, d, ODA_FOCUS);
        else
            Repaint(h);
        return 0;
    case WM_LBUTTONDBLCLK: {
        UINT t = ButtonType(h);
        // These buttons report a double click as such and start no press. For the others the
        // second press of a quick pair falls through and counts as a normal one.
        if ((Style(h) & BS_NOTIFY) || IsRadio(t) || t == BS_OWNERDRAW || t == BS_USERBUTTON) {
            Notify(h, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
        if (ButtonType(h) == BS_GROUPBOX)
            return 0;
        SetFocus(h);
        d->captured = true;
        SetCapture(h);
        SetPushed(h, d, true);
        return 0;
    case WM_MOUSEMOVE:
        // While the button is held, dragging off the control raises it and dragging back lowers it
        // again.
        if (d->captured)
            SetPushed(h, d, InClient(h, lp));
        return 0;
    case WM_LBUTTONUP: {
        if (!d->captured)
            return 0;
        bool inside = InClient(h, lp);
        d->captured = false;
        // Read before SetPushed clears it. The order then matters: captured is off before
        // ReleaseCapture, and Click comes last, when the button is up and the capture is gone.
        bool wasPushed = d->pushed;
        SetPushed(h, d, false);
        ReleaseCapture();
        if (inside && wasPushed)
            Click(h, d);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Here the capture was taken away in the middle of a press, since the other paths clear
        // captured first. The press ends without a click.
        if (d->captured) {
            d->captured = false;
            SetPushed(h, d, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && ButtonType(h) != BS_GROUPBOX) {
            d->spaceDown = true;
            // Key repeat sends more of these messages, and SetPushed ignores them as the button is
            // down already.
            SetPushed(h, d, true);
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    case WM_KEYUP:
        // A key up without its key down here, for instance when focus arrived with space held,
        // does nothing.
        if (wp == VK_SPACE && d->spaceDown) {
            d->spaceDown = false;
            bool wasPushed = d->pushed;
            SetPushed(h, d, false);
            if (wasPushed)
                Click(h, d);
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    case BM_CLICK:
        // A disabled button ignores the simulated click. An enabled one goes down and up first, so
        // the parent and the drawing see a full press.
        if (!IsWindowEnabled(h))
            return 0;
        SetPushed(h, d, true);
        SetPushed(h, d, false);
        Click(h, d);
        return 0;
    case BM_GETCHECK:
        return d->check;
    case BM_SETCHECK:
        SetCheck(h, d, static_cast<UINT>(wp));
        return 0;
    case BM_GETSTATE:
        return d->check | (d->pushed ? BST_PUSHED : 0) | (d->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(h, d, wp != 0);
        return 0;
    case BM_SETSTYLE: {
        DWORD s = Style(h);
        // Replaces the type bits and keeps the other style bits.
        SetWindowLongW(h, GWL_STYLE, static_cast<LONG>((s & ~BS_TYPEMASK) | (wp & BS_TYPEMASK)));
        if (lp)
            Repaint(h);
        return 0;
    }
    case BM_SETIMAGE: {
        // Icons have a slot of their own beside the one for other images. The old handle goes back
        // to the caller, and nothing here destroys it.
        HANDLE& slot = wp == IMAGE_ICON ? d->icon : d->image;
        HANDLE old = slot;
        slot = reinterpret_cast<HANDLE>(lp);
        Repaint(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(wp == IMAGE_ICON ? d->icon : d->image);
    case BM_SETDONTCLICK:
        return 0;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (lp)
            Repaint(h);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_ENABLE:
        Repaint(h);
        return 0;
    case WM_SETTEXT: {
        // DefWindowProcW stores the text, and DrawButton reads it back through WindowText, so the
        // repaint must come after.
        LRESULT r = DefWindowProcW(h, msg, wp, lp);
        Repaint(h);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even when nothing can be drawn, since they mark the area as
        // painted; without them WM_PAINT would keep coming.
        HDC dc = BeginPaint(h, &ps);
        if (ButtonType(h) == BS_OWNERDRAW) {
            RECT rc;
            GetClientRect(h, &rc);
            UINT state = (d->pushed ? ODS_SELECTED : 0) | (d->focus ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            DrawItem(h, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, dc, rc, 0);
        } else if (CanDraw(dc)) {
            DrawButton(h, d, dc);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        if (ButtonType(h) == BS_OWNERDRAW)
            return 1;  // the owner draws it all
        return DefWindowProcW(h, msg, wp, lp);
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// --- Static -----------------------------------------------------------------

struct StaticData {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    HICON icon = nullptr;
};

// Window procedure of a passive label or picture. SS_NOTIFY decides whether it takes the mouse and
// reports clicks.
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = Data<StaticData>(h);
    if (!d && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    bool notify = (Style(h) & SS_NOTIFY) != 0;
    switch (msg) {
    case WM_NCCREATE:
        Attach<StaticData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        Detach<StaticData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse on to the window beneath, so a plain label does not block
        // clicks meant for what lies under it.
        return notify ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (notify)
            Notify(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (notify)
            Notify(h, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (notify)
            Notify(h, wp ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case STM_SETICON: {
        HICON old = d->icon;
        d->icon = reinterpret_cast<HICON>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(d->icon);
    case STM_SETIMAGE: {
        HANDLE old;
        // Icons and cursors share a slot with STM_SETICON, so STM_GETICON also sees what was set
        // here. The previous handle is returned to the caller.
        if (wp == IMAGE_ICON || wp == IMAGE_CURSOR) {
            old = d->icon;
            d->icon = reinterpret_cast<HICON>(lp);
        } else {
            old = d->image;
            d->image = reinterpret_cast<HANDLE>(lp);
        }
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(wp == IMAGE_ICON || wp == IMAGE_CURSOR ? d->icon : d->image);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        DWORD type = Style(h) & SS_TYPEMASK;
        RECT rc;
        GetClientRect(h, &rc);
        if (type == SS_OWNERDRAW) {
            DrawItem(h, ODT_STATIC, 0, ODA_DRAWENTIRE, IsWindowEnabled(h) ? 0 : ODS_DISABLED, dc, rc, 0);
        } else if (CanDraw(dc)) {
            // This also sets the text colour and background mode in the DC, so it comes before any
            // text is drawn.
            HBRUSH b = ControlBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_WINDOWTEXT);
            HGDIOBJ oldFont = d->font ? SelectObject(dc, d->font) : nullptr;
            if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                int color = type == SS_BLACKRECT ? COLOR_WINDOWFRAME : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                                                                            : COLOR_WINDOW;
                FillRect(dc, &rc, GetSysColorBrush(color));
            } else {
                FillRect(dc, &rc, b);
                if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME) {
                    if (&DrawEdge)
                        DrawEdge(dc, &rc, kEdgeEtched, type == SS_ETCHEDHORZ ? 0x2 | 0x8 : type == SS_ETCHEDVERT ? 0x1 | 0x4 : kBfRect);
                } else if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
                    UINT flags = type == SS_CENTER ? kDtCenter : type == SS_RIGHT ? kDtRight : kDtLeft;
                    if (type <= SS_RIGHT)
                        flags |= kDtWordBreak;
                    else
                        flags |= kDtSingleLine;
                    // Vertical centring works on a single line of text, so wrapping is switched
                    // off with it.
                    if (Style(h) & SS_CENTERIMAGE)
                        flags = (flags & ~kDtWordBreak) | kDtSingleLine | kDtVCenter;
                    if (Style(h) & SS_NOPREFIX)
                        flags |= kDtNoPrefix;
                    Text(dc, WindowText(h), rc, flags);
                }
            }
            if (oldFont)
                SelectObject(dc, oldFont);
        }
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// --- Edit -------------------------------------------------------------------

constexpr size_t kEditDefaultLimit = 0x7FFFFFFE;

// State of one edit field. The anchor and caret are indexes into text, from 0 to its size. The
// selection lies between them in either order and is empty when they are equal.
struct EditData {
    std::u16string text;
    size_t anchor = 0;  // selection: anchor .. caret
    size_t caret = 0;
    bool modified = false;
    size_t limit = kEditDefaultLimit;
    char16_t password = 0;
    // One step of undo, kept as the whole earlier text with its caret.
    std::u16string undoText;
    size_t undoCaret = 0;
    bool canUndo = false;
    HFONT font = nullptr;
    // True from WM_NCCREATE until WM_CREATE and mutes EN_UPDATE and EN_CHANGE, so the parent hears
    // nothing of the initial text.
    bool creating = true;
    RECT margins{};
};

bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

// Shift with the arrow keys can put the caret on either side of the anchor, so code that needs an
// ordered range goes through these two.
size_t SelStart(const EditData* d) { return std::min(d->anchor, d->caret); }
size_t SelEnd(const EditData* d) { return std::max(d->anchor, d->caret); }

// Line starts of a multi-line text (lines end at "\r\n").
std::vector<size_t> LineStarts(const std::u16string& t)
{
    // There is at least one line, even for empty text. "ab\r\ncd" gives 0 and 4; a text ending in
    // a break has an empty last line. A lone "\r" or "\n" starts no line.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == u'\r' && t[i + 1] == u'\n')
            starts.push_back(i + 2);
    return starts;
}

size_t LineOf(const std::u16string& t, size_t index)
{
    auto starts = LineStarts(t);
    size_t line = 0;
    for (size_t k = 0; k < starts.size(); ++k)
        if (starts[k] <= index)
            line = k;
    return line;
}

size_t LineLength(const std::u16string& t, size_t line)
{
    auto starts = LineStarts(t);
    if (line >= starts.size())
        return 0;
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : t.size();
    return end - starts[line];
}

// EN_UPDATE goes out before EN_CHANGE, and both after the text has changed, so a handler reads the
// new text.
void Changed(HWND h, EditData* d)
{
    if (d->creating)
        return;
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
}

// Replaces the selection as typing or pasting would; false when nothing
// changed. The text may be cut at the limit (EN_MAXTEXT).
bool ReplaceSel(HWND h, EditData* d, std::u16string in, bool undoable)
{
    // Typing, deleting, pasting and EM_REPLACESEL all come through here, so the case styles, the
    // single-line rule and the limit are applied in one place. An empty string deletes the
    // selection.
    DWORD s = Style(h);
    if (s & ES_UPPERCASE)
        for (auto& c : in)
            c = Fold(c);
    if (s & ES_LOWERCASE)
        for (auto& c : in)
            if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
                c = static_cast<char16_t>(c + 32);
    if (!Multi(h)) {
        // A single line keeps what comes before a line break.
        size_t br = in.find_first_of(u"\r\n");
        if (br != std::u16string::npos)
            in.resize(br);
    }
    size_t a = SelStart(d), b = SelEnd(d);
    // Room is what the limit leaves once the selection is gone. With limit 10, 9 characters and 2
    // selected, 7 remain and 3 may come in. The inner min keeps the unsigned subtraction from
    // wrapping when the text is already over a limit lowered later.
    size_t room = d->limit - std::min(d->limit, d->text.size() - (b - a));
    bool cut = false;
    if (in.size() > room) {
        in.resize(room);
        cut = true;
    }
    // With nothing to insert and nothing selected the text stays as it is, so there is no undo
    // step and no change notice. A text cut down to nothing is still reported.
    if (in.empty() && a == b) {
        if (cut)
            Notify(h, EN_MAXTEXT);
        return false;
    }
    // Saved before the text is replaced, as undo needs the state from before the edit.
    if (undoable) {
        d->undoText = d->text;
        d->undoCaret = d->caret;
        d->canUndo = true;
    }
    d->text.replace(a, b - a, in);
    // The caret ends up behind the inserted text with nothing selected.
    d->anchor = d->caret = a + in.size();
    d->modified = true;
    InvalidateRect(h, nullptr, TRUE);
    Changed(h, d);
    // EN_MAXTEXT follows the change notices here, when the part that fitted is already in place.
    if (cut)
        Notify(h, EN_MAXTEXT);
    return true;
}

// Clamps the target to the text. With extend the anchor stays, so the selection grows or shrinks;
// without it the selection collapses to the caret.
void MoveCaret(EditData* d, size_t to, bool extend)
{
    d->caret = std::min(to, d->text.size());
    if (!extend)
        d->anchor = d->caret;
}

// Handles the keys that move the caret or delete. A "\r\n" pair counts as one step everywhere, so
// the caret does not stop between its halves.
LRESULT EditKey(HWND h, EditData* d, WPARAM vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool readOnly = (Style(h) & ES_READONLY) != 0;
    switch (vk) {
    case VK_LEFT:
        // Without Shift a selection collapses to its near edge, and the key moves no further.
        // Right does the same towards the end.
        if (!shift && d->anchor != d->caret)
            MoveCaret(d, SelStart(d), false);
        else if (d->caret > 0)
            MoveCaret(d, d->caret - (d->caret >= 2 && d->text[d->caret - 1] == u'\n' && d->text[d->caret - 2] == u'\r' ? 2 : 1), shift);
        return 0;
    case VK_RIGHT:
        if (!shift && d->anchor != d->caret)
            MoveCaret(d, SelEnd(d), false);
        else if (d->caret < d->text.size())
            MoveCaret(d, d->caret + (d->text.compare(d->caret, 2, u"\r\n") == 0 ? 2 : 1), shift);
        return 0;
    case VK_HOME:
        if (control || !Multi(h))
            MoveCaret(d, 0, shift);
        else
            MoveCaret(d, LineStarts(d->text)[LineOf(d->text, d->caret)], shift);
        return 0;
    case VK_END:
        if (control || !Multi(h)) {
            MoveCaret(d, d->text.size(), shift);
        } else {
            size_t line = LineOf(d->text, d->caret);
            MoveCaret(d, LineStarts(d->text)[line] + LineLength(d->text, line), shift);
        }
        return 0;
    case VK_UP:
    case VK_DOWN: {
        if (!Multi(h))
            return 0;
        auto starts = LineStarts(d->text);
        size_t line = LineOf(d->text, d->caret);
        // Up and Down keep the distance from the line start, cut to the length of the target line.
        // From column 5 a line of 3 characters puts the caret at column 3. The column is taken
        // afresh each time, so it does not grow back on a longer line.
        size_t column = d->caret - starts[line];
        if (vk == VK_UP && line == 0)
            return 0;
        if (vk == VK_DOWN && line + 1 >= starts.size())
            return 0;
        size_t to = vk == VK_UP ? line - 1 : line + 1;
        MoveCaret(d, starts[to] + std::min(column, LineLength(d->text, to)), shift);
        return 0;
    }
    case VK_DELETE:
        if (readOnly)
            return 0;
        // Shift with Delete cuts. It goes through WM_CUT, which has its own tests for password
        // fields and an empty selection.
        if (shift) {
            SendMessageW(h, WM_CUT, 0, 0);
            return 0;
        }
        if (d->anchor == d->caret) {
            if (d->caret >= d->text.size())
                return 0;
            // With no selection the next character, or the whole "\r\n", is selected and then
            // removed like any other selection.
            d->anchor = d->caret + (d->text.compare(d->caret, 2, u"\r\n") == 0 ? 2 : 1);
        }
        ReplaceSel(h, d, u"", true);
        return 0;
    case VK_INSERT:
        if (control)
            SendMessageW(h, WM_COPY, 0, 0);
        else if (shift)
            SendMessageW(h, WM_PASTE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// Handles WM_CHAR: the Control shortcuts, which arrive as codes below 0x20, then the editing
// characters and plain text.
LRESULT EditChar(HWND h, EditData* d, char16_t c)
{
    DWORD s = Style(h);
    switch (c) {
    case 0x03:  // Ctrl+C
        SendMessageW(h, WM_COPY, 0, 0);
        return 0;
    case 0x16:  // Ctrl+V
        SendMessageW(h, WM_PASTE, 0, 0);
        return 0;
    case 0x18:  // Ctrl+X
        SendMessageW(h, WM_CUT, 0, 0);
        return 0;
    case 0x1A:  // Ctrl+Z
        SendMessageW(h, WM_UNDO, 0, 0);
        return 0;
    case 0x01:  // Ctrl+A
        d->anchor = 0;
        d->caret = d->text.size();
        return 0;
    default:
        break;
    }
    // Comes after the shortcuts, so copying and selecting all still work in a read-only field. Cut
    // and paste test the style in their own messages.
    if (s & ES_READONLY)
        return 0;
    if (c == u'\b') {
        if (d->anchor == d->caret) {
            if (d->caret == 0)
                return 0;
            // Backspace selects the character before the caret, or a whole "\r\n", and lets
            // ReplaceSel delete it.
            d->anchor = d->caret - (d->caret >= 2 && d->text.compare(d->caret - 2, 2, u"\r\n") == 0 ? 2 : 1);
        }
        ReplaceSel(h, d, u"", true);
        return 0;
    }
    if (c == u'\r' || c == u'\n') {
        // A single-line field drops Enter. A multi-line one stores the pair that LineStarts looks
        // for, whichever of the two characters came in.
        if (Multi(h))
            ReplaceSel(h, d, u"\r\n", true);
        return 0;
    }
    if (c == u'\t') {
        if (Multi(h))
            ReplaceSel(h, d, u"\t", true);
        return 0;
    }
    // The remaining control characters and 0x7F are not text and are dropped.
    if (c < 0x20 || c == 0x7F)
        return 0;
    // ES_NUMBER is tested on typed characters; ReplaceSel does not look at it, so pasted text is
    // not filtered here.
    if ((s & ES_NUMBER) && (c < u'0' || c > u'9')) {
        MessageBeep(MB_OK);
        return 0;
    }
    ReplaceSel(h, d, std::u16string(1, c), true);
    return 0;
}

// The clipboard functions are this area's own (clipboard.cpp).
std::u16string ClipboardText(HWND h)
{
    // Stays empty when the clipboard cannot be opened or holds no text. The text is copied out
    // while the block is locked and the clipboard is open, as the memory belongs to the clipboard.
    std::u16string out;
    if (!OpenClipboard(h))
        return out;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data) {
        auto* p = static_cast<const char16_t*>(GlobalLock(data));
        if (p)
            out = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return out;
}

// Replaces the clipboard's content. When the clipboard cannot be opened the old content stays.
void SetClipboardText(HWND h, const std::u16string& text)
{
    if (!OpenClipboard(h))
        return;
    EmptyClipboard();
    // SetClipboardData requires movable memory. The size counts the terminator: "abc" takes (3 +
    // 1) * 2 = 8 bytes.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (mem) {
        auto* p = static_cast<char16_t*>(GlobalLock(mem));
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = 0;
        GlobalUnlock(mem);
        // After a successful call the system owns the block, so it is freed here on failure alone.
        if (!SetClipboardData(CF_UNICODETEXT, mem))
            GlobalFree(mem);
    }
    CloseClipboard();
}

// Keeps its text in EditData and answers WM_GETTEXT and WM_SETTEXT from there instead of leaving
// them to DefWindowProcW. Changes made by a person go through ReplaceSel, and the caret moves
// through MoveCaret.
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* d = Data<EditData>(h);
    if (!d && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        d = Attach<EditData>(h);
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            d->text = cs->lpszName;
            // A single-line field keeps what comes before the first line break, the same rule as
            // in ReplaceSel and WM_SETTEXT. The style comes from the creation data here.
            if (!(cs->style & ES_MULTILINE)) {
                size_t br = d->text.find_first_of(u"\r\n");
                if (br != std::u16string::npos)
                    d->text.resize(br);
            }
        }
        return TRUE;
    }
    case WM_CREATE:
        d->creating = false;
        return 0;
    case WM_NCDESTROY:
        Detach<EditData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // The message pointer may be null, when the dialog code asks in general and not about one
        // key. Enter is claimed in a multi-line field with ES_WANTRETURN; otherwise the dialog may
        // use it for its default button.
        auto* m = reinterpret_cast<const MSG*>(lp);
        if (Multi(h) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (Style(h) & ES_WANTRETURN))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETTEXT: {
        d->text = TextOf(lp);
        if (!Multi(h)) {
            size_t br = d->text.find_first_of(u"\r\n");
            if (br != std::u16string::npos)
                d->text.resize(br);
        }
        if (d->text.size() > d->limit)
            d->text.resize(d->limit);
        // New text from the program starts clean: caret at the start, not modified, nothing to
        // undo. The change notices still go out through Changed.
        d->anchor = d->caret = 0;
        d->modified = false;
        d->canUndo = false;
        InvalidateRect(h, nullptr, TRUE);
        Changed(h, d);
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyText(d->text, wp, lp);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(d->text.size());
    case WM_SETFOCUS:
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(h);
        return 0;
    case WM_KEYDOWN:
        return EditKey(h, d, wp);
    case WM_CHAR:
        return EditChar(h, d, static_cast<char16_t>(wp));
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_COPY:
        // A password field gives nothing to the clipboard, and with no selection the old clipboard
        // content is left alone.
        if (d->password || SelStart(d) == SelEnd(d))
            return 0;
        SetClipboardText(h, d->text.substr(SelStart(d), SelEnd(d) - SelStart(d)));
        return 0;
    case WM_CUT:
        if (d->password || SelStart(d) == SelEnd(d) || (Style(h) & ES_READONLY))
            return 0;
        SetClipboardText(h, d->text.substr(SelStart(d), SelEnd(d) - SelStart(d)));
        ReplaceSel(h, d, u"", true);
        return 0;
    case WM_PASTE:
        if (!(Style(h) & ES_READONLY))
            ReplaceSel(h, d, ClipboardText(h), true);
        return 0;
    case WM_CLEAR:
        if (!(Style(h) & ES_READONLY))
            ReplaceSel(h, d, u"", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO: {
        if (!d->canUndo)
            return FALSE;
        // Text and caret are swapped with the saved ones, so a second undo brings the edit back.
        // The caret is then clamped to the restored text.
        std::swap(d->text, d->undoText);
        std::swap(d->caret, d->undoCaret);
        d->anchor = d->caret = std::min(d->caret, d->text.size());
        d->modified = true;
        InvalidateRect(h, nullptr, TRUE);
        Changed(h, d);
        return TRUE;
    }
    case EM_CANUNDO:
        return d->canUndo;
    case EM_EMPTYUNDOBUFFER:
        d->canUndo = false;
        return 0;
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(SelStart(d)), b = static_cast<DWORD>(SelEnd(d));
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        // The packed result has 16 bits for each end, so larger positions are cut to 0xFFFF. The
        // two optional pointers receive the full values.
        return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    case EM_SETSEL: {
        auto start = static_cast<int>(wp), end = static_cast<int>(lp);
        size_t n = d->text.size();
        // A negative start drops the selection. A negative end means the end of the text, so 0 and
        // -1 select everything. Other values are clamped to the text length.
        if (start < 0) {
            d->anchor = d->caret;  // no selection; the caret stays
            return 0;
        }
        size_t a = std::min<size_t>(static_cast<size_t>(start), n);
        size_t b = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
        d->anchor = a;
        d->caret = b;
        return 0;
    }
    case EM_REPLACESEL:
        if (ReplaceSel(h, d, TextOf(lp), wp != 0))
            return 0;
        return 0;
    case EM_GETMODIFY:
        return d->modified;
    case EM_SETMODIFY:
        d->modified = wp != 0;
        return 0;
    case EM_LIMITTEXT:
        // Zero restores the default limit. Text already longer than a new limit is not cut; it
        // just takes no more input.
        d->limit = wp ? static_cast<size_t>(wp) : kEditDefaultLimit;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(d->limit);
    case EM_SETREADONLY: {
        DWORD s = Style(h);
        SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(wp ? (s | ES_READONLY) : (s & ~ES_READONLY)));
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        d->password = static_cast<char16_t>(wp);
        return 0;
    case EM_GETPASSWORDCHAR:
        return d->password;
    case EM_GETLINECOUNT:
        return Multi(h) ? static_cast<LRESULT>(LineStarts(d->text).size()) : 1;
    case EM_LINEINDEX: {
        // A single-line field has one line that starts at 0. A negative wParam asks for the line
        // with the caret.
        if (!Multi(h))
            return static_cast<int>(wp) <= 0 ? 0 : -1;
        auto starts = LineStarts(d->text);
        size_t line = static_cast<int>(wp) < 0 ? LineOf(d->text, d->caret) : static_cast<size_t>(wp);
        return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINELENGTH: {
        if (!Multi(h))
            return static_cast<LRESULT>(d->text.size());
        if (static_cast<int>(wp) < 0) {
            // The unselected characters of the lines the selection touches.
            size_t la = LineOf(d->text, SelStart(d)), lb = LineOf(d->text, SelEnd(d));
            auto starts = LineStarts(d->text);
            size_t before = SelStart(d) - starts[la];
            size_t after = starts[lb] + LineLength(d->text, lb) - SelEnd(d);
            return static_cast<LRESULT>(before + after);
        }
        // The wParam is a character index, not a line number, so the line is looked up first.
        return static_cast<LRESULT>(LineLength(d->text, LineOf(d->text, static_cast<size_t>(wp))));
    }
    case EM_LINEFROMCHAR:
        if (!Multi(h))
            return 0;
        return static_cast<LRESULT>(
            LineOf(d->text, static_cast<int>(wp) < 0 ? SelStart(d) : std::min<size_t>(wp, d->text.size())));
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<LPWSTR>(lp);
        if (!buffer)
            return 0;
        WORD room;
        // The caller puts the buffer's size in its first WORD. It has to be read before the text
        // is copied over it.
        std::memcpy(&room, buffer, sizeof(room));
        auto starts = LineStarts(d->text);
        size_t line = Multi(h) ? static_cast<size_t>(wp) : 0;
        if (line >= starts.size())
            return 0;
        size_t len = Multi(h) ? LineLength(d->text, line) : d->text.size();
        size_t n = std::min<size_t>(len, room);
        std::copy(d->text.begin() + static_cast<std::ptrdiff_t>(starts[line]),
                  d->text.begin() + static_cast<std::ptrdiff_t>(starts[line] + n), buffer);
        // The terminator is written if there is room. A line that fills the buffer is returned
        // without one, so the caller must go by the returned length.
        if (n < room)
            buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (CanDraw(dc)) {
            RECT rc;
            GetClientRect(h, &rc);
            // A read-only or disabled field takes the look of a label and asks the parent with
            // WM_CTLCOLORSTATIC.
            bool plain = (Style(h) & ES_READONLY) || !IsWindowEnabled(h);
            HBRUSH b = ControlBrush(h, dc, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                    plain ? COLOR_BTNFACE : COLOR_WINDOW, COLOR_WINDOWTEXT);
            FillRect(dc, &rc, b);
            HGDIOBJ oldFont = d->font ? SelectObject(dc, d->font) : nullptr;
            // A password field draws one mask character for each character of the text, so the
            // real text is not drawn.
            std::u16string shown = d->password ? std::u16string(d->text.size(), d->password) : d->text;
            RECT tr{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
            UINT align = (Style(h) & ES_CENTER) ? kDtCenter : (Style(h) & ES_RIGHT) ? kDtRight : kDtLeft;
            Text(dc, shown, tr, align | kDtNoPrefix | kDtEditControl | (Multi(h) ? kDtWordBreak : kDtSingleLine));
            if (oldFont)
                SelectObject(dc, oldFont);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case EM_SETMARGINS:
        return 0;
    case EM_GETMARGINS:
        return 0;
    case EM_SCROLLCARET:
        return TRUE;
    case EM_GETFIRSTVISIBLELINE:
        return 0;
    case EM_GETRECT:
        if (lp)
            GetClientRect(h, reinterpret_cast<RECT*>(lp));
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_SCROLL:
    case EM_LINESCROLL:
        return TRUE;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// --- List data shared by the list box and the combo box ---------------------

struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// List state for both ListBox and ComboBox. Indexes count from 0, and current is -1 when nothing
// is chosen. The flags are set from the window style at creation.
struct ListData {
    std::vector<Item> items;
    int current = -1;  // single selection, or the caret of a multiple one
    int anchor = -1;
    int top = 0;
    int itemHeight = 13;
    HFONT font = nullptr;
    bool multiple = false;
    bool sorted = false;
    // False for an owner-drawn list without the has-strings style. Its items then carry just a
    // data value, and their text stays empty.
    bool strings = true;
    bool ownerDraw = false;
};

int Count(const ListData* l) { return static_cast<int>(l->items.size()); }

int AddItem(ListData* l, std::u16string text, ULONG_PTR data)
{
    size_t at = l->items.size();
    // In a sorted list a new item goes behind those that compare equal. Adding "b" to "a", "B",
    // "c" gives index 2. Without sorting it goes to the end.
    if (l->sorted && l->strings) {
        at = 0;
        while (at < l->items.size() && CompareNoCase(l->items[at].text, text) <= 0)
            ++at;
    }
    Item it;
    it.text = std::move(text);
    it.data = data;
    l->items.insert(l->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    int index = static_cast<int>(at);
    // Keeps current on the same item when something is inserted at or before it. A value of -1 is
    // below any index and stays.
    if (l->current >= index)
        ++l->current;
    return index;
}

int InsertItem(ListData* l, int index, std::u16string text, ULONG_PTR data)
{
    // A negative index means the end of the list, and one past the end becomes -1, which is then
    // refused. The sort flag plays no part here, so the item lands exactly where the caller asks.
    if (index < 0 || index > Count(l))
        index = index < 0 ? Count(l) : -1;
    if (index < 0)
        return LB_ERR;
    Item it;
    it.text = std::move(text);
    it.data = data;
    l->items.insert(l->items.begin() + index, std::move(it));
    if (l->current >= index)
        ++l->current;
    return index;
}

// Searches from the item after start, wraps round, and looks at start itself last. With 3 items
// and start 2 the order is 0, 1, 2. A start out of range begins at 0. Without exact a matching
// beginning is enough, and case is ignored either way.
int Find(const ListData* l, int start, const std::u16string& s, bool exact)
{
    int n = Count(l);
    if (!n)
        return LB_ERR;
    int from = start < 0 || start >= n ? 0 : start + 1;
    for (int step = 0; step < n; ++step) {
        int k = (from + step) % n;
        const auto& t = l->items[static_cast<size_t>(k)].text;
        if (!l->strings) {
            if (l->items[static_cast<size_t>(k)].data == reinterpret_cast<ULONG_PTR>(s.c_str()))
                return k;
            continue;
        }
        if (exact ? CompareNoCase(t, s) == 0 : StartsNoCase(t, s))
            return k;
    }
    return LB_ERR;
}

// Tells the parent of an owner-drawn list that an item is going, so it can free what the item data
// refers to. It reads the item, so it has to run before the erase.
void DeleteNotice(HWND h, ListData* l, int index, UINT type)
{
    if (!l->ownerDraw)
        return;
    DELETEITEMSTRUCT del{};
    del.CtlType = type;
    del.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    del.itemID = static_cast<UINT>(index);
    del.hwndItem = h;
    del.itemData = l->items[static_cast<size_t>(index)].data;
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_DELETEITEM, del.CtlID, reinterpret_cast<LPARAM>(&del));
}

// --- ListBox ----------------------------------------------------------------

void ListSelChange(HWND h)
{
    if (Style(h) & LBS_NOTIFY)
        Notify(h, LBN_SELCHANGE);
}

// Applies a pick by click or key according to the list's selection style. LBN_SELCHANGE goes out
// when byUser is set, the selection changed and the list has LBS_NOTIFY.
void Select(HWND h, ListData* l, int index, bool byUser)
{
    if (index < 0 || index >= Count(l))
        return;
    bool changed;
    if (l->multiple) {
        auto& it = l->items[static_cast<size_t>(index)];
        // An extended list selects this item and clears the rest, and counts as changed if any
        // mark differed. Picking the one item already selected sends nothing. A plain multiple
        // list toggles the item, which is a change each time.
        if (Style(h) & LBS_EXTENDEDSEL) {
            changed = false;
            for (int k = 0; k < Count(l); ++k) {
                bool want = k == index;
                if (l->items[static_cast<size_t>(k)].selected != want) {
                    l->items[static_cast<size_t>(k)].selected = want;
                    changed = true;
                }
            }
        } else {
            it.selected = !it.selected;
            changed = true;
        }
        l->current = index;
    } else {
        changed = l->current != index;
        l->current = index;
    }
    InvalidateRect(h, nullptr, TRUE);
    if (changed && byUser)
        ListSelChange(h);
}

// Draws the rows from top down to the lower edge of the window, for the list box and for the combo
// box's dropped list alike. An owner-drawn list skips CanDraw, because the drawing is done by the
// parent.
void PaintList(HWND h, ListData* l, HDC dc)
{
    RECT client;
    GetClientRect(h, &client);
    if (!l->ownerDraw) {
        if (!CanDraw(dc))
            return;
        HBRUSH b = ControlBrush(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW, COLOR_WINDOWTEXT);
        FillRect(dc, &client, b);
        HGDIOBJ oldFont = l->font ? SelectObject(dc, l->font) : nullptr;
        COLORREF normal = GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        for (int k = l->top; k < Count(l); ++k) {
            // Rows are placed relative to the top one. With top 5 and height 13, row 7 runs from
            // 26 to 39.
            RECT rc{0, (k - l->top) * l->itemHeight, client.right, (k - l->top + 1) * l->itemHeight};
            if (rc.top >= client.bottom)
                break;
            bool sel = l->multiple ? l->items[static_cast<size_t>(k)].selected : k == l->current;
            if (sel)
                FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : normal);
            RECT tr{rc.left + 2, rc.top, rc.right, rc.bottom};
            Text(dc, l->items[static_cast<size_t>(k)].text, tr, kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix);
        }
        if (oldFont)
            SelectObject(dc, oldFont);
        return;
    }
    for (int k = l->top; k < Count(l); ++k) {
        RECT rc{0, (k - l->top) * l->itemHeight, client.right, (k - l->top + 1) * l->itemHeight};
        if (rc.top >= client.bottom)
            break;
        bool sel = l->multiple ? l->items[static_cast<size_t>(k)].selected : k == l->current;
        // Focus goes to the caret row alone, while in a multiple list several rows can carry
        // ODS_SELECTED.
        UINT state = (sel ? ODS_SELECTED : 0) | (k == l->current && GetFocus() == h ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
        DrawItem(h, ODT_LISTBOX, static_cast<UINT>(k), ODA_DRAWENTIRE, state, dc, rc,
                 l->items[static_cast<size_t>(k)].data);
    }
}

// Asks the parent for the height of an owner-drawn row. The 13 filled in first stands when there
// is no parent or it leaves the field alone.
int MeasureFixed(HWND h, UINT type, UINT id)
{
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = type;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    mis.itemID = id;
    mis.itemHeight = 13;
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return static_cast<int>(mis.itemHeight);
}

// The list messages both controls answer, in list-box numbering.
LRESULT ListMessage(HWND h, ListData* l, UINT msg, WPARAM wp, LPARAM lp, bool* handled)
{
    *handled = true;
    // In a list without strings lParam is the item's data value and not an address, so it must not
    // be read as text.
    auto textOrData = [&](LPARAM p) { return l->strings ? TextOf(p) : std::u16string(); };
    switch (msg) {
    case LB_ADDSTRING:
        return AddItem(l, textOrData(lp), l->strings ? 0 : static_cast<ULONG_PTR>(lp));
    case LB_INSERTSTRING:
        return InsertItem(l, static_cast<int>(wp), textOrData(lp), l->strings ? 0 : static_cast<ULONG_PTR>(lp));
    case LB_DELETESTRING: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= Count(l))
            return LB_ERR;
        // The notice comes first, while the item and its data still exist.
        DeleteNotice(h, l, i, ODT_LISTBOX);
        l->items.erase(l->items.begin() + i);
        // Deleting the current item leaves nothing chosen. Deleting one before it moves the index
        // down by one, so it stays on the same item.
        if (l->current == i)
            l->current = -1;
        else if (l->current > i)
            --l->current;
        InvalidateRect(h, nullptr, TRUE);
        return Count(l);
    }
    case LB_RESETCONTENT:
        for (int i = Count(l) - 1; i >= 0; --i)
            DeleteNotice(h, l, i, ODT_LISTBOX);
        l->items.clear();
        l->current = -1;
        l->top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return Count(l);
    case LB_GETTEXT: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= Count(l))
            return LB_ERR;
        const Item& it = l->items[static_cast<size_t>(i)];
        if (!l->strings) {
            if (lp)
                std::memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof(it.data));
            return sizeof(ULONG_PTR);
        }
        auto* out = reinterpret_cast<LPWSTR>(lp);
        if (!out)
            return LB_ERR;
        // The message carries no buffer size, so the caller has to provide room for LB_GETTEXTLEN
        // characters and the terminator.
        std::copy(it.text.begin(), it.text.end(), out);
        out[it.text.size()] = 0;
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= Count(l))
            return LB_ERR;
        return l->strings ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= Count(l))
            return LB_ERR;
        return static_cast<LRESULT>(l->items[static_cast<size_t>(i)].data);
    }
    case LB_SETITEMDATA: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= Count(l))
            return LB_ERR;
        l->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
        return TRUE;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(l, static_cast<int>(wp), textOrData(lp), msg == LB_FINDSTRINGEXACT);
    case LB_GETITEMHEIGHT:
        return l->itemHeight;
    case LB_SETITEMHEIGHT:
        // The height has to be from 1 to 255, so an accepted value is never zero.
        if (LOWORD(lp) == 0 || LOWORD(lp) > 255)
            return LB_ERR;
        l->itemHeight = LOWORD(lp);
        return 0;
    case LB_GETTOPINDEX:
        return l->top;
    case LB_SETTOPINDEX:
        if (static_cast<int>(wp) < 0 || (static_cast<int>(wp) >= Count(l) && Count(l) > 0))
            return LB_ERR;
        l->top = static_cast<int>(wp);
        return 0;
    default:
        *handled = false;
        return 0;
    }
}

// Window procedure of the list box. It handles input, selection and painting itself and passes the
// remaining list messages to ListMessage, which the combo box shares.
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* l = Data<ListData>(h);
    if (!l && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        l = Attach<ListData>(h);
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        DWORD s = cs ? static_cast<DWORD>(cs->style) : 0;
        // These flags are fixed here. Changing the window style later does not alter how the list
        // selects, sorts or stores its items.
        l->multiple = (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
        l->sorted = (s & LBS_SORT) != 0;
        l->ownerDraw = (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        l->strings = !l->ownerDraw || (s & LBS_HASSTRINGS);
        return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_CREATE:
        // The parent is asked once, at creation, and the height then holds for all rows.
        if (Style(h) & LBS_OWNERDRAWFIXED)
            l->itemHeight = MeasureFixed(h, ODT_LISTBOX, 0);
        return 0;
    case WM_NCDESTROY:
        // The parent has to hear of each item before Detach frees the list with its data values.
        for (int i = Count(l) - 1; i >= 0; --i)
            DeleteNotice(h, l, i, ODT_LISTBOX);
        Detach<ListData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        Notify(h, LBN_SETFOCUS);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        Notify(h, LBN_KILLFOCUS);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        l->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(l->font);
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        // With top 4 and height 13, a click at y 30 hits item 4 + 2 = 6. The max guards the
        // division against a height of 0.
        int index = l->top + GET_Y_LPARAM(lp) / std::max(1, l->itemHeight);
        if (index >= 0 && index < Count(l) && !(Style(h) & LBS_NOSEL))
            Select(h, l, index, true);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int index = l->top + GET_Y_LPARAM(lp) / std::max(1, l->itemHeight);
        if (index >= 0 && index < Count(l) && (Style(h) & LBS_NOTIFY))
            Notify(h, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: {
        int n = Count(l);
        if (!n)
            return 0;
        int cur = l->current < 0 ? -1 : l->current;
        int page = 1;
        RECT rc;
        GetClientRect(h, &rc);
        // A page is the number of whole rows in the window, and at least 1, so the page keys move
        // even in a very low window.
        page = std::max(1, static_cast<int>(rc.bottom / std::max(1, l->itemHeight)));
        int to = cur;
        switch (wp) {
        case VK_UP: to = cur <= 0 ? 0 : cur - 1; break;
        case VK_DOWN: to = cur < 0 ? 0 : std::min(n - 1, cur + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        case VK_PRIOR: to = std::max(0, cur - page); break;
        case VK_NEXT: to = std::min(n - 1, std::max(0, cur) + page); break;
        case VK_SPACE:
            if (l->multiple && cur >= 0)
                Select(h, l, cur, true);
            return 0;
        default: return 0;
        }
        // With nothing chosen yet the key acts even if the target works out the same. At either
        // end of the list the target equals cur and nothing is sent.
        if (to != cur || cur < 0) {
            // In a plain multiple list the arrow keys must not toggle items on the way, so they
            // bypass Select.
            if (l->multiple && !(Style(h) & LBS_EXTENDEDSEL)) {
                l->current = to;  // the caret moves; space selects
                InvalidateRect(h, nullptr, TRUE);
            } else {
                Select(h, l, to, true);
            }
        }
        return 0;
    }
    case WM_CHAR: {
        if (!l->strings || wp < 0x20)
            return 0;
        // The search starts after the current item, so typing the same letter again steps through
        // the items that begin with it.
        int found = Find(l, l->current, std::u16string(1, static_cast<char16_t>(wp)), false);
        if (found != LB_ERR)
            Select(h, l, found, true);
        return 0;
    }
    case LB_SETCURSEL: {
        if (l->multiple)
            return LB_ERR;
        int i = static_cast<int>(wp);
        // An index out of range clears the selection and still returns LB_ERR, so -1 is the usual
        // way to clear, and the result is then no sign of failure. No notice is sent for a
        // selection made by the program.
        if (i < 0 || i >= Count(l)) {
            l->current = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR;
        }
        l->current = i;
        if (i < l->top)
            l->top = i;
        InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case LB_GETCURSEL:
        if (l->multiple)
            return l->current;
        return l->current;
    case LB_SETSEL: {
        if (!l->multiple)
            return LB_ERR;
        int i = static_cast<int>(lp);
        // An index of -1 marks or unmarks every item and leaves the caret alone. A single index
        // also moves the caret there.
        if (i == -1) {
            for (auto& it : l->items)
                it.selected = wp != 0;
        } else if (i >= 0 && i < Count(l)) {
            l->items[static_cast<size_t>(i)].selected = wp != 0;
            l->current = i;
        } else {
            return LB_ERR;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= Count(l))
            return LB_ERR;
        return l->multiple ? (l->items[static_cast<size_t>(i)].selected ? 1 : 0) : (i == l->current ? 1 : 0);
    }
    case LB_GETSELCOUNT:
        if (!l->multiple)
            return LB_ERR;
        return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.selected; });
    case LB_GETSELITEMS: {
        if (!l->multiple)
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lp);
        int n = 0;
        // The wParam is the number of entries the caller's array can take, and the loop stops
        // there even if more items are selected.
        for (int k = 0; k < Count(l) && n < static_cast<int>(wp); ++k)
            if (l->items[static_cast<size_t>(k)].selected)
                out[n++] = k;
        return n;
    }
    case LB_SELITEMRANGE: {
        if (!l->multiple)
            return LB_ERR;
        int a = LOWORD(lp), b = HIWORD(lp);
        // The two ends may come in either order, and both are included. The part beyond the last
        // item is ignored.
        for (int k = std::min(a, b); k <= std::max(a, b) && k < Count(l); ++k)
            l->items[static_cast<size_t>(k)].selected = wp != 0;
        return 0;
    }
    case LB_SELECTSTRING: {
        int found = Find(l, static_cast<int>(wp), l->strings ? TextOf(lp) : std::u16string(), false);
        if (found == LB_ERR)
            return LB_ERR;
        if (l->multiple)
            return LB_ERR;
        l->current = found;
        InvalidateRect(h, nullptr, TRUE);
        return found;
    }
    case LB_SETCARETINDEX:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= Count(l))
            return LB_ERR;
        l->current = static_cast<int>(wp);
        return 0;
    case LB_GETCARETINDEX:
        return l->current < 0 ? 0 : l->current;
    case LB_GETITEMRECT: {
        int i = static_cast<int>(wp);
        // Index 0 is accepted even for an empty list, so a caller can measure a row before adding
        // any.
        if (i < 0 || i >= std::max(1, Count(l)) || !lp)
            return LB_ERR;
        RECT client;
        GetClientRect(h, &client);
        *reinterpret_cast<RECT*>(lp) = {0, (i - l->top) * l->itemHeight, client.right, (i - l->top + 1) * l->itemHeight};
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        int index = l->top + GET_Y_LPARAM(lp) / std::max(1, l->itemHeight);
        RECT client;
        GetClientRect(h, &client);
        bool outside = index >= Count(l) || GET_Y_LPARAM(lp) >= client.bottom || GET_Y_LPARAM(lp) < 0;
        // Gives the nearest item in the low word and whether the point missed in the high word.
        // With 3 items of height 13 and y 60, the row works out as 4, so the answer is item 2 with
        // the flag set. An empty list gives 0 with the flag set.
        index = std::max(0, std::min(index, Count(l) - 1));
        return MAKELRESULT(index, outside ? 1 : 0);
    }
    case LB_SETHORIZONTALEXTENT:
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        PaintList(h, l, dc);
        EndPaint(h, &ps);
        return 0;
    }
    default: {
        bool handled;
        LRESULT r = ListMessage(h, l, msg, wp, lp, &handled);
        return handled ? r : DefWindowProcW(h, msg, wp, lp);
    }
    }
}

// --- ComboBox ---------------------------------------------------------------

constexpr int kComboEditId = 1001;

// State of one combo box. It holds the list itself; the popup window keeps no items and draws from
// here.
struct ComboData {
    ListData list;
    // Null for a CBS_DROPDOWNLIST box, which has no field to type in. It is also set to null for a
    // moment to mute notices, so code that runs during such a change must not take null as proof
    // of the type.
    HWND edit = nullptr;
    bool dropped = false;
    bool extendedUi = false;
    int droppedWidth = 0;
    // The choice when the list was opened, which Escape goes back to.
    int selectionAtDrop = -1;
    HWND popup = nullptr;  // the dropped list ("ComboLBox"), made on first drop
    int droppedHeight = 0;  // the height the combo box was made with
};

UINT ComboType(HWND h) { return Style(h) & 3; }

void ComboNotify(HWND h, WORD code) { Notify(h, code); }

// With an edit field its text is the answer, even if it matches no item. Without one it is the
// chosen item's text, or empty.
std::u16string ComboText(HWND h, ComboData* c)
{
    if (c->edit) {
        int n = GetWindowTextLengthW(c->edit);
        std::u16string s(static_cast<size_t>(n) + 1, 0);
        GetWindowTextW(c->edit, &s[0], n + 1);
        s.resize(static_cast<size_t>(n));
        return s;
    }
    if (c->list.current >= 0 && c->list.current < Count(&c->list))
        return c->list.items[static_cast<size_t>(c->list.current)].text;
    return u"";
}

// The chosen item's text goes into the edit field without a change notice,
// as Windows does.
void ShowSelection(HWND h, ComboData* c)
{
    if (c->edit) {
        std::u16string t = c->list.current >= 0 ? c->list.items[static_cast<size_t>(c->list.current)].text : u"";
        HWND edit = c->edit;
        // SetWindowTextW makes the field send EN_UPDATE and EN_CHANGE to this window at once. The
        // WM_COMMAND case compares against c->edit and, finding null, passes nothing on. The
        // handle must be put back afterwards.
        c->edit = nullptr;  // mutes the EN_CHANGE forwarding
        SetWindowTextW(edit, t.c_str());
        SendMessageW(edit, EM_SETSEL, 0, -1);
        c->edit = edit;
    }
    InvalidateRect(h, nullptr, TRUE);
}

// A choice made by a person, by key or click. Picking the current item again sends nothing. The
// index and the shown text are updated before CBN_SELCHANGE, so the handler reads the new choice.
void ComboSelect(HWND h, ComboData* c, int index)
{
    if (index < 0 || index >= Count(&c->list) || index == c->list.current)
        return;
    c->list.current = index;
    ShowSelection(h, c);
    ComboNotify(h, CBN_SELCHANGE);
}

constexpr int kComboFieldHeight = 21;

// The dropped list: a popup below the combo box that holds the capture while
// it is down, so a click in it picks an item and a click elsewhere closes it.
void Drop(HWND h, ComboData* c, bool down, bool accept)
{
    // A CBS_SIMPLE box has nothing to drop. The second test makes a repeated call harmless, so
    // closing notices go out once for each opening.
    if (ComboType(h) == CBS_SIMPLE || c->dropped == down)
        return;
    if (down) {
        // Sent before the list is measured, so the parent can fill it in this handler and the
        // height below counts the new items.
        ComboNotify(h, CBN_DROPDOWN);
        c->dropped = true;
        c->selectionAtDrop = c->list.current;
        if (!c->popup)
            c->popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", u"",
                                       WS_POPUP | WS_BORDER, 0, 0, 0, 0, GetAncestor(h, GA_ROOT), nullptr, nullptr,
                                       nullptr);
        if (c->popup) {
            // The popup is not a child of the combo box, so this is how ComboListProc finds the
            // way back.
            SetWindowLongPtrW(c->popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
            RECT r;
            GetWindowRect(h, &r);
            int rows = std::max(1, std::min(Count(&c->list), 30));
            // The creation height, less the 21 of the field, is the list's height: 121 gives 100.
            // A box made no higher than its field gets a height from its items, between 1 and 30
            // rows: 5 rows of 13 and 2 for the border make 67.
            int height = c->droppedHeight > kComboFieldHeight ? c->droppedHeight - kComboFieldHeight
                                                              : rows * c->list.itemHeight + 2;
            int width = c->droppedWidth ? c->droppedWidth : r.right - r.left;
            SetWindowPos(c->popup, HWND_TOP, r.left, r.top + std::min<LONG>(kComboFieldHeight, r.bottom - r.top),
                         width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
            // With the capture, clicks outside the popup come to ComboListProc as well, which is
            // how they close the list.
            SetCapture(c->popup);
        }
    } else {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to the popup. Its case
        // tests dropped and would otherwise start a second close.
        c->dropped = false;
        if (c->popup) {
            if (GetCapture() == c->popup)
                ReleaseCapture();
            ShowWindow(c->popup, SW_HIDE);
        }
        // Says first whether the choice was accepted or cancelled, and then that the list is
        // closed. The selection itself is not changed here.
        ComboNotify(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
        ComboNotify(h, CBN_CLOSEUP);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Window procedure of the dropped list. It works on the owning combo box's state, which it finds
// through the user data. Messages that come before Drop has stored that link, or after the combo
// box is gone, get the default handling.
LRESULT CALLBACK ComboListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(h, GWLP_USERDATA));
    auto* c = combo && IsWindow(combo) ? Data<ComboData>(combo) : nullptr;
    if (!c)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_MOUSEACTIVATE:
        // A click must not take the activation from the combo box, since the loss of focus would
        // close the list before the item is picked.
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // A release that comes after the list has closed picks nothing.
        if (msg == WM_LBUTTONUP && !c->dropped)
            return 0;
        RECT rc;
        GetClientRect(h, &rc);
        int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        bool inside = x >= 0 && y >= 0 && x < rc.right && y < rc.bottom;
        if (!inside) {
            // A press outside closes the list; what the keys chose in it stays.
            if (msg == WM_LBUTTONDOWN)
                Drop(combo, c, false, false);
            // The press that opens the list goes to the combo box, but with the capture set its
            // release arrives here, above the popup. Ignoring a release outside keeps the list
            // open after that first click.
            return 0;
        }
        if (msg == WM_LBUTTONUP) {
            // The pick happens on release, and the list closes as accepted even when the release
            // is below the last item.
            int index = c->list.top + y / std::max(1, c->list.itemHeight);
            if (index < Count(&c->list))
                ComboSelect(combo, c, index);
            Drop(combo, c, false, true);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so clicks outside would no longer be seen, and the list
        // closes as cancelled. When Drop itself releases the capture, dropped is already false.
        if (c->dropped && reinterpret_cast<HWND>(lp) != h)
            Drop(combo, c, false, false);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        PaintList(h, &c->list, dc);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

// Window procedure of the combo box itself. It owns the list, forwards the edit field's notices as
// its own and leaves opening and closing to Drop.
LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* c = Data<ComboData>(h);
    if (!c && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: {
        c = Attach<ComboData>(h);
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        DWORD s = cs ? static_cast<DWORD>(cs->style) : 0;
        c->list.sorted = (s & CBS_SORT) != 0;
        c->list.ownerDraw = (s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
        c->list.strings = !c->list.ownerDraw || (s & CBS_HASSTRINGS);
        return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        // Saved before the box is shrunk to its field, as Drop uses it later for the height of the
        // list.
        c->droppedHeight = cs ? cs->cy : 0;
        // A drop-down keeps the height it was made with for its list; the
        // box itself is as tall as its field.
        if (ComboType(h) != CBS_SIMPLE && cs && cs->cy > kComboFieldHeight)
            SetWindowPos(h, nullptr, 0, 0, cs->cx, kComboFieldHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (ComboType(h) != CBS_DROPDOWNLIST) {
            RECT rc;
            GetClientRect(h, &rc);
            DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT | ((Style(h) & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
            if (Style(h) & CBS_UPPERCASE)
                es |= ES_UPPERCASE;
            if (Style(h) & CBS_LOWERCASE)
                es |= ES_LOWERCASE;
            // The simple and the plain drop-down kinds get a field to type in, narrower than the
            // box by 18 pixels for the arrow.
            c->edit = CreateWindowExW(0, u"Edit", cs && cs->lpszName ? cs->lpszName : u"", es, 0, 0,
                                      std::max<LONG>(0, rc.right - 18), std::min<LONG>(rc.bottom, 21), h,
                                      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kComboEditId)),
                                      cs ? cs->hInstance : nullptr, nullptr);
            // An answer of -1 makes the creation of the combo box fail too.
            if (!c->edit)
                return -1;
        }
        return 0;
    }
    case WM_DESTROY:
        if (c->popup) {
            // The popup is owned by the top-level window, so it would outlive the combo box if it
            // were not destroyed here. The member is cleared first, so nothing reached during the
            // destruction uses it.
            HWND popup = c->popup;
            c->popup = nullptr;
            DestroyWindow(popup);
        }
        return 0;
    case WM_NCDESTROY:
        for (int i = Count(&c->list) - 1; i >= 0; --i)
            DeleteNotice(h, &c->list, i, ODT_COMBOBOX);
        Detach<ComboData>(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_COMMAND:
        // The edit field's notices, told as the combo box's own.
        if (c->edit && reinterpret_cast<HWND>(lp) == c->edit) {
            switch (HIWORD(wp)) {
            case EN_CHANGE: ComboNotify(h, CBN_EDITCHANGE); break;
            case EN_UPDATE: ComboNotify(h, CBN_EDITUPDATE); break;
            case EN_SETFOCUS: ComboNotify(h, CBN_SETFOCUS); break;
            case EN_KILLFOCUS:
                // The list closes before CBN_KILLFOCUS is sent, so the parent gets the closing
                // notices while the box still counts as focused.
                if (c->dropped)
                    Drop(h, c, false, true);
                ComboNotify(h, CBN_KILLFOCUS);
                break;
            default: break;
            }
        }
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        auto* m = reinterpret_cast<const MSG*>(lp);
        // While the list is down Enter and Escape belong to it. Without this a dialog would take
        // them for its default and cancel buttons.
        if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        if (c->edit) {
            // Focus is handed on to the field, whose EN_SETFOCUS then comes back through
            // WM_COMMAND as CBN_SETFOCUS. Sending it here too would report it twice.
            SetFocus(c->edit);
            SendMessageW(c->edit, EM_SETSEL, 0, -1);
        } else {
            ComboNotify(h, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        // With an edit field this message also comes when the focus moves from the box to its own
        // field, so the real loss is taken from EN_KILLFOCUS instead.
        if (!c->edit) {
            if (c->dropped)
                Drop(h, c, false, true);
            ComboNotify(h, CBN_KILLFOCUS);
        }
        return 0;
    case WM_SETFONT:
        c->list.font = reinterpret_cast<HFONT>(wp);
        if (c->edit)
            SendMessageW(c->edit, WM_SETFONT, wp, lp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(c->list.font);
    case WM_SETTEXT:
        if (c->edit)
            return SetWindowTextW(c->edit, reinterpret_cast<LPCWSTR>(lp));
        {
            // Without a field the text can only be one of the items. It must match a whole item,
            // ignoring case; otherwise the choice stays and CB_ERR comes back.
            int found = Find(&c->list, -1, TextOf(lp), true);
            if (found == LB_ERR)
                return CB_ERR;
            c->list.current = found;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
    case WM_GETTEXT:
        return CopyText(ComboText(h, c), wp, lp);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(ComboText(h, c).size());
    case WM_LBUTTONDOWN:
        SetFocus(h);
        if (ComboType(h) != CBS_SIMPLE)
            Drop(h, c, !c->dropped, true);
        return 0;
    case WM_KEYDOWN: {
        int n = Count(&c->list);
        int cur = c->list.current;
        switch (wp) {
        case VK_F4:
            Drop(h, c, !c->dropped, true);
            return 0;
        case VK_RETURN:
            if (c->dropped)
                Drop(h, c, false, true);
            return 0;
        case VK_ESCAPE:
            if (c->dropped) {
                // Leaving the list takes back what was chosen in it.
                if (c->list.current != c->selectionAtDrop) {
                    c->list.current = c->selectionAtDrop;
                    ShowSelection(h, c);
                }
                Drop(h, c, false, false);
            }
            return 0;
        case VK_UP:
            if (GetKeyState(VK_MENU) < 0) {
                Drop(h, c, !c->dropped, true);
                return 0;
            }
            if (n)
                ComboSelect(h, c, cur <= 0 ? 0 : cur - 1);
            return 0;
        case VK_DOWN:
            if (GetKeyState(VK_MENU) < 0) {
                Drop(h, c, !c->dropped, true);
                return 0;
            }
            if (n)
                ComboSelect(h, c, cur < 0 ? 0 : std::min(n - 1, cur + 1));
            return 0;
        case VK_HOME:
            // With an edit field Home and End are left to the text, so they change the choice in a
            // pure list box alone.
            if (n && !c->edit)
                ComboSelect(h, c, 0);
            return 0;
        case VK_END:
            if (n && !c->edit)
                ComboSelect(h, c, n - 1);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR: {
        // With a field the typing belongs to the field. Otherwise a letter moves on to the next
        // item that begins with it, wrapping at the end.
        if (c->edit || !c->list.strings || wp < 0x20)
            return 0;
        int found = Find(&c->list, c->list.current, std::u16string(1, static_cast<char16_t>(wp)), false);
        if (found != LB_ERR)
            ComboSelect(h, c, found);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (CanDraw(dc)) {
            RECT rc;
            GetClientRect(h, &rc);
            HBRUSH b = ControlBrush(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW, COLOR_WINDOWTEXT);
            FillRect(dc, &rc, b);
            RECT arrow{std::max<LONG>(rc.left, rc.right - 17), rc.top, rc.right, std::min<LONG>(rc.bottom, 21)};
            if (ComboType(h) != CBS_SIMPLE && &DrawFrameControl)
                DrawFrameControl(dc, &arrow, kDfcScroll,
                                 kDfcsScrollCombo | (c->dropped ? kDfcsPushed : 0) | (IsWindowEnabled(h) ? 0 : kDfcsInactive));
            // With an edit field the text is drawn by the child window, so the box paints just its
            // background and the arrow.
            if (!c->edit) {
                HGDIOBJ oldFont = c->list.font ? SelectObject(dc, c->list.font) : nullptr;
                RECT tr{rc.left + 3, rc.top, arrow.left - 1, std::min<LONG>(rc.bottom, 21)};
                Text(dc, ComboText(h, c), tr, kDtLeft | kDtVCenter | kDtSingleLine | kDtNoPrefix);
                if (oldFont)
                    SelectObject(dc, oldFont);
            }
        }
        EndPaint(h, &ps);
        return 0;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING:
    case CB_GETCOUNT:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_GETITEMDATA:
    case CB_SETITEMDATA:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_RESETCONTENT: {
        // The combo messages have their own numbers but the same parameters as the list-box ones,
        // so they are translated here and answered by ListMessage.
        static const struct {
            UINT cb, lb;
        } kMap[] = {{CB_ADDSTRING, LB_ADDSTRING},       {CB_INSERTSTRING, LB_INSERTSTRING},
                    {CB_DELETESTRING, LB_DELETESTRING}, {CB_GETCOUNT, LB_GETCOUNT},
                    {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
                    {CB_GETITEMDATA, LB_GETITEMDATA},   {CB_SETITEMDATA, LB_SETITEMDATA},
                    {CB_FINDSTRING, LB_FINDSTRING},     {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT},
                    {CB_RESETCONTENT, LB_RESETCONTENT}};
        UINT lb = 0;
        for (auto& m : kMap)
            if (m.cb == msg)
                lb = m.lb;
        bool handled;
        int before = c->list.current;
        LRESULT r = ListMessage(h, &c->list, lb, wp, lp, &handled);
        if (msg == CB_RESETCONTENT && c->edit) {
            HWND edit = c->edit;
            // Emptying the list empties the field too, with the handle hidden as in ShowSelection
            // so that no CBN_EDITCHANGE goes out.
            c->edit = nullptr;
            SetWindowTextW(edit, u"");
            c->edit = edit;
        }
        // When the deleted item was the chosen one, its text has to leave the field as well.
        if (before >= 0 && c->list.current < 0 && msg == CB_DELETESTRING)
            ShowSelection(h, c);
        return r;
    }
    case CB_GETCURSEL:
        return c->list.current;
    case CB_SETCURSEL: {
        int i = static_cast<int>(wp);
        // As in the list box, an index out of range clears the choice and returns CB_ERR, so -1 is
        // the normal way to clear. The program's own choice sends no notice.
        if (i < 0 || i >= Count(&c->list)) {
            c->list.current = -1;
            ShowSelection(h, c);
            return CB_ERR;
        }
        c->list.current = i;
        ShowSelection(h, c);
        return i;
    }
    case CB_SELECTSTRING: {
        int found = Find(&c->list, static_cast<int>(wp), c->list.strings ? TextOf(lp) : std::u16string(), false);
        if (found == LB_ERR)
            return CB_ERR;
        c->list.current = found;
        ShowSelection(h, c);
        return found;
    }
    case CB_SHOWDROPDOWN:
        Drop(h, c, wp != 0, true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped;
    case CB_LIMITTEXT:
        if (!c->edit)
            return CB_ERR;
        SendMessageW(c->edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        return SendMessageW(c->edit, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        // Both ends come as 16-bit values in lParam and are widened with their sign. A high word
        // of 0xFFFF thus becomes -1, which EM_SETSEL takes as the end of the text.
        SendMessageW(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))),
                     static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lp))));
        return TRUE;
    case CB_GETITEMHEIGHT:
        // Index -1 asks for the field's own height, while other values ask for the height of a
        // list row.
        return static_cast<int>(wp) == -1 ? 21 : c->list.itemHeight;
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(wp) != -1)
            c->list.itemHeight = static_cast<int>(lp);
        return 0;
    case CB_SETEXTENDEDUI:
        c->extendedUi = wp != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return c->extendedUi;
    case CB_GETDROPPEDCONTROLRECT:
        if (lp) {
            RECT r;
            GetWindowRect(h, &r);
            r.bottom += 100;
            *reinterpret_cast<RECT*>(lp) = r;
        }
        return TRUE;
    case CB_GETDROPPEDWIDTH:
        // Zero means that no width was set; the list is then as wide as the combo box, just as
        // Drop makes it.
        if (c->droppedWidth)
            return c->droppedWidth;
        {
            RECT r;
            GetWindowRect(h, &r);
            return r.right - r.left;
        }
    case CB_SETDROPPEDWIDTH:
        c->droppedWidth = static_cast<int>(wp);
        return c->droppedWidth;
    case CB_GETTOPINDEX:
        return c->list.top;
    case CB_SETTOPINDEX:
        c->list.top = static_cast<int>(wp);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

void AddClass(State& s, const char16_t* name, WNDPROC proc, UINT style, HCURSOR cursor)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    // Room for the one pointer that Attach stores and Data reads at offset 0. Without it the
    // controls would have nowhere to keep their state.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    AddClassLocked(s, wc, true);
}

}  // namespace

namespace kestrel::user {

// Registers the window classes, each with its procedure. CS_DBLCLKS is needed for the double-click
// cases in the window procedures.
void AddControlClasses(State& s)
{
    HCURSOR arrow = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F000000u | 32512));
    HCURSOR beam = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F000000u | 32513));
    AddClass(s, u"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, arrow);
    AddClass(s, u"Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, arrow);
    AddClass(s, u"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, beam);
    AddClass(s, u"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, arrow);
    AddClass(s, u"ComboBox", ComboProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, arrow);
    // Drop creates its popup by this class name, so the class has to exist before a combo box is
    // first opened.
    AddClass(s, u"ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, arrow);
}

}  // namespace kestrel::user
