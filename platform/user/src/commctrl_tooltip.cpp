// The tooltip control "tooltips_class32": tools by window or by rectangle,
// mouse messages relayed by the owner (TTM_RELAYEVENT), the initial,
// pop-up and reshow delays, and the tip text from the tool, a string
// resource or the owner (TTN_GETDISPINFO). A shown tip is the control's
// window made visible with the tip as its window text.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commctrl_internal.h"

using namespace kestrel::user;
using namespace kestrel::user::cc;

namespace {

constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;
constexpr int kDefaultDelay = 500;

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE inst = nullptr;
    std::u16string text;
    LPWSTR textSource = nullptr;  // LPSTR_TEXTCALLBACKW or a resource id
    LPARAM lParam = 0;
};

struct Tip {
    std::vector<Tool> tools;
    int initial = kDefaultDelay;
    int autopop = kDefaultDelay * 10;
    int reshow = kDefaultDelay / 5;
    bool active = true;
    int current = -1;  // the tool under the mouse
    bool shown = false;
    int maxWidth = -1;
    DWORD lastPop = 0;
};

Tip* P(HWND h) { return Data<Tip>(h); }

int Find(Tip* t, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < t->tools.size(); ++i)
        if (t->tools[i].hwnd == hwnd && t->tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void Store(Tool& tool, const TOOLINFOW& in)
{
    tool.flags = in.uFlags;
    tool.hwnd = in.hwnd;
    tool.id = in.uId;
    tool.rect = in.rect;
    tool.inst = in.hinst;
    tool.lParam = in.cbSize >= offsetof(TOOLINFOW, lParam) + sizeof(LPARAM) ? in.lParam : 0;
    tool.textSource = nullptr;
    tool.text.clear();
    if (in.lpszText == LPSTR_TEXTCALLBACKW || (in.lpszText && IS_INTRESOURCE(in.lpszText)))
        tool.textSource = in.lpszText;
    else
        tool.text = CopyIn(in.lpszText);
}

void Give(const Tool& tool, TOOLINFOW* out)
{
    out->uFlags = tool.flags;
    out->hwnd = tool.hwnd;
    out->uId = tool.id;
    out->rect = tool.rect;
    out->hinst = tool.inst;
    if (out->cbSize >= offsetof(TOOLINFOW, lParam) + sizeof(LPARAM))
        out->lParam = tool.lParam;
    if (out->lpszText && out->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(out->lpszText))
        CopyOut(tool.text, out->lpszText, 80);
}

std::u16string TextOf(HWND h, Tip* t, int index)
{
    Tool tool = t->tools[static_cast<size_t>(index)];
    if (!tool.textSource)
        return tool.text;
    if (tool.textSource != LPSTR_TEXTCALLBACKW) {
        WCHAR buf[512] = {};
        int n = LoadStringW(tool.inst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(tool.textSource)), buf, 512);
        return std::u16string(buf, static_cast<size_t>(std::max(n, 0)));
    }
    NMTTDISPINFOW di{};
    di.hdr.hwndFrom = h;
    di.hdr.idFrom = tool.id;
    di.hdr.code = TTN_GETDISPINFOW;
    di.uFlags = tool.flags;
    di.lParam = tool.lParam;
    di.lpszText = di.szText;
    HWND to = tool.hwnd ? tool.hwnd : GetParent(h);
    if (to)
        SendMessageW(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&di));
    if (di.lpszText && IS_INTRESOURCE(di.lpszText) && di.lpszText != LPSTR_TEXTCALLBACKW) {
        WCHAR buf[512] = {};
        int n = LoadStringW(di.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(di.lpszText)), buf, 512);
        return std::u16string(buf, static_cast<size_t>(std::max(n, 0)));
    }
    if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACKW)
        return std::u16string();
    return std::u16string(di.lpszText);
}

LRESULT NotifyOwner(HWND h, Tip* t, UINT code)
{
    if (t->current < 0)
        return 0;
    const Tool& tool = t->tools[static_cast<size_t>(t->current)];
    NMHDR nm{h, tool.id, code};
    HWND to = tool.hwnd ? tool.hwnd : GetParent(h);
    return to ? SendMessageW(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&nm)) : 0;
}

void Pop(HWND h, Tip* t)
{
    KillTimer(h, kShowTimer);
    KillTimer(h, kPopTimer);
    if (!t->shown)
        return;
    t->shown = false;
    t->lastPop = GetTickCount();
    NotifyOwner(h, t, TTN_POP);
    if ((t = P(h)))
        ShowWindow(h, SW_HIDE);
}

void Show(HWND h, Tip* t)
{
    KillTimer(h, kShowTimer);
    if (t->current < 0 || !t->active)
        return;
    std::u16string text = TextOf(h, t, t->current);
    t = P(h);
    if (!t || t->current < 0 || text.empty())
        return;
    SetWindowTextW(h, text.c_str());
    NotifyOwner(h, t, TTN_SHOW);
    if (!(t = P(h)))
        return;
    POINT at;
    GetCursorPos(&at);
    int width = TextWidth(h, nullptr, text) + 8;
    if (t->maxWidth > 0)
        width = std::min(width, t->maxWidth);
    SetWindowPos(h, HWND_TOPMOST, at.x, at.y + 20, width, 20, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    t->shown = true;
    SetTimer(h, kPopTimer, static_cast<UINT>(std::max(t->autopop, 1)), nullptr);
}

// The tool that a mouse message for `target` at `pt` (its client
// coordinates) is over, or -1.
int ToolAt(Tip* t, HWND target, POINT pt)
{
    for (size_t i = 0; i < t->tools.size(); ++i) {
        const Tool& tool = t->tools[i];
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == target)
                return static_cast<int>(i);
        } else if (tool.hwnd == target && pt.x >= tool.rect.left && pt.x < tool.rect.right && pt.y >= tool.rect.top &&
                   pt.y < tool.rect.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Relay(HWND h, Tip* t, const MSG* m)
{
    if (!m)
        return;
    switch (m->message) {
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        int tool = ToolAt(t, m->hwnd, pt);
        if (tool == t->current)
            return;
        bool wasShown = t->shown;
        Pop(h, t);
        if (!(t = P(h)))
            return;
        t->current = tool;
        if (tool < 0 || !t->active)
            return;
        // Moving from one tip to the next shows it after the reshow delay.
        bool recent = wasShown || GetTickCount() - t->lastPop < static_cast<DWORD>(std::max(t->reshow, 0));
        SetTimer(h, kShowTimer, static_cast<UINT>(std::max(recent ? t->reshow : t->initial, 1)), nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSELEAVE:
        Pop(h, t);
        if ((t = P(h)) && m->message == WM_MOUSELEAVE)
            t->current = -1;
        return;
    default:
        return;
    }
}

LRESULT CALLBACK TipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Tip* t = P(h);
    if (!t && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        if (!Attach<Tip>(h))
            return FALSE;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        Detach(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_TIMER:
        if (wp == kShowTimer)
            Show(h, t);
        else if (wp == kPopTimer)
            Pop(h, t);
        return 0;
    case TTM_ACTIVATE:
        t->active = wp != 0;
        if (!t->active)
            Pop(h, t);
        return 0;
    case TTM_SETDELAYTIME: {
        int v = static_cast<int>(static_cast<short>(LOWORD(lp)));
        switch (wp) {
        case TTDT_AUTOMATIC:
            if (v < 0)
                v = kDefaultDelay;
            t->initial = v;
            t->autopop = v * 10;
            t->reshow = v / 5;
            break;
        case TTDT_INITIAL:
            t->initial = v < 0 ? kDefaultDelay : v;
            break;
        case TTDT_AUTOPOP:
            t->autopop = v < 0 ? kDefaultDelay * 10 : v;
            break;
        case TTDT_RESHOW:
            t->reshow = v < 0 ? kDefaultDelay / 5 : v;
            break;
        default:
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (wp) {
        case TTDT_AUTOPOP:
            return t->autopop;
        case TTDT_INITIAL:
        case TTDT_AUTOMATIC:
            return t->initial;
        case TTDT_RESHOW:
            return t->reshow;
        default:
            return 0;
        }
    case TTM_RELAYEVENT:
        Relay(h, t, reinterpret_cast<const MSG*>(lp));
        return 0;
    case TTM_ADDTOOLW: {
        auto* in = reinterpret_cast<const TOOLINFOW*>(lp);
        if (!in)
            return FALSE;
        Tool tool;
        Store(tool, *in);
        int at = Find(t, tool.hwnd, tool.id);
        if (at >= 0)
            t->tools[static_cast<size_t>(at)] = tool;
        else
            t->tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* in = reinterpret_cast<const TOOLINFOW*>(lp);
        int at = in ? Find(t, in->hwnd, in->uId) : -1;
        if (at < 0)
            return 0;
        if (at == t->current) {
            Pop(h, t);
            if (!(t = P(h)))
                return 0;
            t->current = -1;
        } else if (at < t->current) {
            --t->current;
        }
        t->tools.erase(t->tools.begin() + at);
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        auto* in = reinterpret_cast<const TOOLINFOW*>(lp);
        int at = in ? Find(t, in->hwnd, in->uId) : -1;
        if (at >= 0)
            t->tools[static_cast<size_t>(at)].rect = in->rect;
        return 0;
    }
    case TTM_GETTOOLINFOW: {
        auto* out = reinterpret_cast<TOOLINFOW*>(lp);
        int at = out ? Find(t, out->hwnd, out->uId) : -1;
        if (at < 0)
            return FALSE;
        Give(t->tools[static_cast<size_t>(at)], out);
        return TRUE;
    }
    case TTM_SETTOOLINFOW: {
        auto* in = reinterpret_cast<const TOOLINFOW*>(lp);
        int at = in ? Find(t, in->hwnd, in->uId) : -1;
        if (at >= 0)
            Store(t->tools[static_cast<size_t>(at)], *in);
        return 0;
    }
    case TTM_ENUMTOOLSW: {
        auto* out = reinterpret_cast<TOOLINFOW*>(lp);
        if (!out || wp >= t->tools.size())
            return FALSE;
        Give(t->tools[wp], out);
        return TRUE;
    }
    case TTM_GETCURRENTTOOLW: {
        if (t->current < 0 || !t->shown)
            return FALSE;
        if (auto* out = reinterpret_cast<TOOLINFOW*>(lp))
            Give(t->tools[static_cast<size_t>(t->current)], out);
        return TRUE;
    }
    case TTM_GETTEXTW: {
        auto* out = reinterpret_cast<TOOLINFOW*>(lp);
        int at = out ? Find(t, out->hwnd, out->uId) : -1;
        if (at < 0 || !out->lpszText)
            return 0;
        std::u16string s = TextOf(h, t, at);
        CopyOut(s, out->lpszText, wp ? static_cast<int>(wp) : 80);
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        auto* in = reinterpret_cast<const TOOLINFOW*>(lp);
        int at = in ? Find(t, in->hwnd, in->uId) : -1;
        if (at < 0)
            return 0;
        Tool& tool = t->tools[static_cast<size_t>(at)];
        tool.inst = in->hinst;
        tool.textSource = nullptr;
        tool.text.clear();
        if (in->lpszText == LPSTR_TEXTCALLBACKW || (in->lpszText && IS_INTRESOURCE(in->lpszText)))
            tool.textSource = in->lpszText;
        else
            tool.text = CopyIn(in->lpszText);
        if (at == t->current && t->shown)
            SetWindowTextW(h, TextOf(h, t, at).c_str());
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(t->tools.size());
    case TTM_POP:
        Pop(h, t);
        return 0;
    case TTM_UPDATE:
        if (t->shown && t->current >= 0)
            SetWindowTextW(h, TextOf(h, t, t->current).c_str());
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        int old = t->maxWidth;
        t->maxWidth = static_cast<int>(lp);
        return old;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace kestrel::user::cc {

void RegisterTooltip(State& s) { RegisterControl(s, TOOLTIPS_CLASSW, TipProc, CS_SAVEBITS); }

}  // namespace kestrel::user::cc

using namespace kestrel::user;

namespace kestrel::user {

void AddCommonControlClasses(State& s)
{
    cc::RegisterTree(s);
    cc::RegisterHeader(s);
    cc::RegisterList(s);
    cc::RegisterTooltip(s);
    cc::RegisterToolbar(s);
    cc::RegisterTab(s);
}

}  // namespace kestrel::user

// The classes are there from the start; these only answer as on Windows.
extern "C" void WINAPI InitCommonControls(void) {}

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
