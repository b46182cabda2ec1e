// The header control "SysHeader32": columns with text, width, format and
// data; a divider dragged with the mouse (HDN_BEGINTRACK may refuse it),
// clicks and divider double-clicks. Notifications come in the narrow or the
// wide form, as the parent answers WM_NOTIFYFORMAT.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commctrl_internal.h"

using namespace kestrel::user;
using namespace kestrel::user::cc;

namespace {

// Keeps a list of columns and a separate display order, draws them in one row, and turns mouse
// input into notifications that the parent can refuse or adjust. HeaderProc finds the state
// attached to the window and passes work to the helpers; width changes after insertion go through
// SetWidth, which asks the parent first and tells it afterwards. A drag runs from button down
// through mouse moves to button up, with its start kept in the state. The parent's handler can
// delete columns or destroy the window, so state and indexes have to be looked up again after a
// notification before they are used.
constexpr int kHeight = 20;
// Pixels on either side of a column's right edge that still count as its divider, both ends
// included.
constexpr int kDividerSlop = 4;
// The lParam values of WM_NOTIFYFORMAT: a control asking its parent, and a parent telling the
// control to ask again.
constexpr LPARAM kQuery = 3, kRequery = 4;
constexpr LRESULT kAnsi = 1;

struct Column {
    std::u16string text;
    // Kept at zero or more by Insert and SetWidth; the running sums in ItemRect and HitDivider
    // rely on it.
    int width = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = 0;
};

struct Header {
    std::vector<Column> columns;
    // Holds each column index once, so its length equals that of `columns`. Insertion and deletion
    // must renumber it, or it would index past the end or name the wrong column.
    std::vector<int> order;  // display order: column indexes
    bool ansi = false;
    HFONT font = nullptr;
    // -1 when no drag is going on.
    int tracking = -1;  // the column whose divider is dragged
    // The pointer position and width at button down; widths during the drag are worked out from
    // these two.
    int trackStartX = 0;
    int trackStartWidth = 0;
};

// Null before WM_NCCREATE has attached the state and after WM_NCDESTROY has detached it.
Header* H(HWND h) { return Data<Header>(h); }

void AskFormat(HWND h, Header* d)
{
    HWND parent = GetParent(h);
    // A header without a parent, or whose parent gives any answer but kAnsi, uses the wide form.
    d->ansi = parent && SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(h), kQuery) == kAnsi;
}

std::string Narrow(const std::u16string& s)
{
    std::string out;
    // Works on 16-bit units, so a character stored as a surrogate pair becomes two question marks.
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

void FillInfo(const Column& c, int index, HDITEMW& it)
{
    it.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | HDI_ORDER;
    it.cxy = c.width;
    it.fmt = c.fmt;
    it.lParam = c.lParam;
    it.iOrder = index;
}

// Sends a header notification in the parent's form; `item` may be null.
LRESULT NotifyHeader(HWND h, UINT wide, UINT narrow, int index, int button, HDITEMW* item)
{
    Header* d = H(h);
    // Uses the state unchecked, so the window must still have it when this is called.
    if (!d->ansi) {
        NMHEADERW nm{};
        nm.iItem = index;
        nm.iButton = button;
        nm.pitem = item;
        return Notify(h, wide, &nm.hdr);
    }
    HDITEMA a{};
    // Declared outside the block below because a.pszText points into it until Notify returns.
    std::string text;
    if (item) {
        a.mask = item->mask;
        a.cxy = item->cxy;
        a.fmt = item->fmt;
        a.lParam = item->lParam;
        a.iImage = item->iImage;
        a.iOrder = item->iOrder;
        if ((item->mask & HDI_TEXT) && item->pszText) {
            text = Narrow(item->pszText);
            a.pszText = &text[0];
            a.cchTextMax = static_cast<int>(text.size() + 1);
        }
    }
    NMHEADERA nm{};
    nm.iItem = index;
    nm.iButton = button;
    nm.pitem = item ? &a : nullptr;
    LRESULT r = Notify(h, narrow, &nm.hdr);
    // The parent saw the narrow copy, so its new width has to be carried back by hand; in the wide
    // form it writes to `item` directly.
    if (item && (a.mask & HDI_WIDTH))
        item->cxy = a.cxy;  // a tracking handler may change the width
    return r;
}

RECT ItemRect(Header* d, int index)
{
    RECT r{0, 0, 0, kHeight};
    int x = 0;
    // Sums widths in display order up to the wanted column. With widths 50, 30, 20 and order {2,
    // 0, 1}, column 0 starts at 20 and ends at 70. An index not in `order` gives an empty
    // rectangle at 0.
    for (int i : d->order) {
        if (i == index) {
            r.left = x;
            r.right = x + d->columns[static_cast<size_t>(i)].width;
            return r;
        }
        x += d->columns[static_cast<size_t>(i)].width;
    }
    return r;
}

bool SetWidth(HWND h, int index, int width)
{
    Header* d = H(h);
    if (index < 0 || index >= static_cast<int>(d->columns.size()))
        return false;
    HDITEMW it{};
    it.mask = HDI_WIDTH;
    it.cxy = std::max(width, 0);
    // A nonzero answer refuses the change, and the stored width stays as it was.
    if (NotifyHeader(h, HDN_ITEMCHANGINGW, HDN_ITEMCHANGINGA, index, 0, &it))
        return false;
    // The handler may have destroyed the window or deleted columns, so the earlier pointer and
    // range check no longer hold.
    d = H(h);
    if (!d || index >= static_cast<int>(d->columns.size()))
        return false;
    // Takes the width from `it`, which the handler may have altered, and so clamps it again.
    d->columns[static_cast<size_t>(index)].width = std::max(it.cxy, 0);
    NotifyHeader(h, HDN_ITEMCHANGEDW, HDN_ITEMCHANGEDA, index, 0, &it);
    InvalidateRect(h, nullptr, TRUE);
    if (HWND parent = GetParent(h))
        InvalidateRect(parent, nullptr, TRUE);
    return true;
}

// The column whose right divider is under x, else -1; `onItem` the column
// under x otherwise.
int HitDivider(Header* d, int x, int* onItem)
{
    *onItem = -1;
    int right = 0;
    int found = -1;
    for (int i : d->order) {
        int left = right;
        right += d->columns[static_cast<size_t>(i)].width;
        // With widths 100, 0 and 50 the right edges are 100, 100 and 150. At x = 98 columns 0 and
        // 1 both match and 1 is kept, so dragging widens the hidden column.
        if (x >= right - kDividerSlop && x <= right + kDividerSlop)
            found = i;  // the last one wins, so zero-width columns can be opened
        else if (x >= left && x < right && found < 0)
            *onItem = i;
    }
    if (found >= 0)
        *onItem = -1;
    return found;
}

void Paint(HWND h, Header* d)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // The drawing functions are weak symbols and may be absent. BeginPaint and EndPaint run
    // regardless, so that the update region is cleared and WM_PAINT does not keep coming back.
    if (CanDraw(dc)) {
        RECT client;
        GetClientRect(h, &client);
        Fill(dc, client, GetSysColor(COLOR_BTNFACE));
        HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
        SetBkMode(dc, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (size_t i = 0; i < d->columns.size(); ++i) {
            // The loop goes by column index, but ItemRect places the column by display order.
            RECT r = ItemRect(d, static_cast<int>(i));
            RECT line{r.right - 1, r.top + 2, r.right, r.bottom - 2};
            Fill(dc, line, GetSysColor(COLOR_BTNSHADOW));
            // Keeps the text 6 pixels away from both edges; the divider line was placed from the
            // full rectangle before this.
            r.left += 6;
            r.right -= 6;
            const std::u16string& s = d->columns[i].text;
            UINT align = (d->columns[i].fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? 0x2
                         : (d->columns[i].fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? 0x1
                                                                                : 0;
            DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, align | 0x20 | 0x4 | 0x800 | 0x8000);
        }
        if (old)
            SelectObject(dc, old);
    }
    EndPaint(h, &ps);
}

int Insert(HWND h, Header* d, int at, const HDITEMW* in)
{
    if (!in)
        return -1;
    // Fields whose mask bit is not set keep the defaults of Column, so a column inserted without
    // HDI_WIDTH has width 0.
    Column c;
    if (in->mask & HDI_TEXT)
        c.text = CopyIn(in->pszText);
    if (in->mask & HDI_WIDTH)
        c.width = std::max(in->cxy, 0);
    if (in->mask & HDI_FORMAT)
        c.fmt = in->fmt;
    if (in->mask & HDI_LPARAM)
        c.lParam = in->lParam;
    if (in->mask & HDI_IMAGE)
        c.image = in->iImage;
    int n = static_cast<int>(d->columns.size());
    at = std::clamp(at, 0, n);
    d->columns.insert(d->columns.begin() + at, c);
    // Columns from `at` on have moved up by one, so their entries in `order` must follow before
    // the new one is added. Inserting at 1 with order {1, 0} gives {2, 0}, then {2, 0, 1} when no
    // order is asked for.
    for (int& o : d->order)
        if (o >= at)
            ++o;
    int pos = (in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, n) : n;
    d->order.insert(d->order.begin() + pos, at);
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Header* d = H(h);
    // Messages can arrive before the state is attached or after it is detached, and the cases
    // below use `d` unchecked.
    if (!d && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE:
        // Returning FALSE here makes the window creation fail, so no header goes on without its
        // state.
        if (!Attach<Header>(h))
            return FALSE;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_CREATE:
        AskFormat(h, d);
        return 0;
    case WM_NOTIFYFORMAT:
        if (lp == kRequery)
            AskFormat(h, d);
        return d->ansi ? 1 : 2;
    case WM_NCDESTROY:
        Detach(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_ERASEBKGND:
        // Claims the erase as done, because Paint fills the whole client area itself; erasing
        // first would only flicker.
        return TRUE;
    case WM_PAINT:
        Paint(h, d);
        return 0;
    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(lp);
        int on = -1;
        int div = HitDivider(d, x, &on);
        if (div >= 0) {
            HDITEMW it{};
            FillInfo(d->columns[static_cast<size_t>(div)], div, it);
            if (NotifyHeader(h, HDN_BEGINTRACKW, HDN_BEGINTRACKA, div, 0, &it))
                return 0;  // refused
            // The parent has just run its handler, so both the state and the column have to be
            // checked again.
            d = H(h);
            if (!d || div >= static_cast<int>(d->columns.size()))
                return 0;
            d->tracking = div;
            d->trackStartX = x;
            d->trackStartWidth = d->columns[static_cast<size_t>(div)].width;
            // With the capture, moves and the button release reach this window even when the
            // pointer leaves it.
            SetCapture(h);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (d->tracking >= 0) {
            // Measured from the start of the drag, not from the last move, so clamping loses
            // nothing. A start width of 80 at x = 100 gives 50 at x = 70, and 0 at x = 10 or
            // further left.
            int width = std::max(d->trackStartWidth + GET_X_LPARAM(lp) - d->trackStartX, 0);
            HDITEMW it{};
            it.mask = HDI_WIDTH;
            it.cxy = width;
            // The handler may destroy the window or end the drag, hence the new lookup and the
            // second test of `tracking`. Without HDS_FULLDRAG the stored width waits for the
            // button release.
            if (NotifyHeader(h, HDN_TRACKW, HDN_TRACKA, d->tracking, 0, &it) == 0 && (d = H(h)) && d->tracking >= 0 &&
                (Style(h) & HDS_FULLDRAG))
                SetWidth(h, d->tracking, it.cxy);
        }
        return 0;
    case WM_LBUTTONUP:
        if (d->tracking >= 0) {
            // Copied first, because giving up the capture leads to WM_CAPTURECHANGED, which resets
            // `tracking`.
            int col = d->tracking;
            int width = std::max(d->trackStartWidth + GET_X_LPARAM(lp) - d->trackStartX, 0);
            d->tracking = -1;
            if (GetCapture() == h)
                ReleaseCapture();
            HDITEMW it{};
            it.mask = HDI_WIDTH;
            it.cxy = width;
            NotifyHeader(h, HDN_ENDTRACKW, HDN_ENDTRACKA, col, 0, &it);
            // Uses the width as the HDN_ENDTRACK handler left it, and SetWidth still lets the
            // parent refuse it.
            SetWidth(h, col, it.cxy);
            return 0;
        }
        {
            int on = -1;
            int div = HitDivider(d, GET_X_LPARAM(lp), &on);
            // A click is reported only on a column body, not on a divider, and only for headers
            // with HDS_BUTTONS.
            if (div < 0 && on >= 0 && (Style(h) & HDS_BUTTONS))
                NotifyHeader(h, HDN_ITEMCLICKW, HDN_ITEMCLICKA, on, 0, nullptr);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Ends the drag when the capture goes elsewhere, so later moves change nothing; no
        // HDN_ENDTRACK is sent on this path.
        d->tracking = -1;
        return 0;
    case WM_LBUTTONDBLCLK: {
        int on = -1;
        int div = HitDivider(d, GET_X_LPARAM(lp), &on);
        if (div >= 0)
            NotifyHeader(h, HDN_DIVIDERDBLCLICKW, HDN_DIVIDERDBLCLICKA, div, 0, nullptr);
        else if (on >= 0)
            NotifyHeader(h, HDN_ITEMDBLCLICKW, HDN_ITEMDBLCLICKA, on, 0, nullptr);
        return 0;
    }
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(d->columns.size());
    case HDM_INSERTITEMW:
        return Insert(h, d, static_cast<int>(wp), reinterpret_cast<const HDITEMW*>(lp));
    case HDM_DELETEITEM: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= static_cast<int>(d->columns.size()))
            return FALSE;
        d->columns.erase(d->columns.begin() + i);
        // Drops the column from the display order, then closes the gap in the numbering: deleting
        // column 0 from {2, 0, 1} leaves {2, 1}, which becomes {1, 0}.
        d->order.erase(std::remove(d->order.begin(), d->order.end(), i), d->order.end());
        for (int& o : d->order)
            if (o > i)
                --o;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMW: {
        int i = static_cast<int>(wp);
        auto* it = reinterpret_cast<HDITEMW*>(lp);
        if (!it || i < 0 || i >= static_cast<int>(d->columns.size()))
            return FALSE;
        const Column& c = d->columns[static_cast<size_t>(i)];
        if (it->mask & HDI_WIDTH)
            it->cxy = c.width;
        if (it->mask & HDI_TEXT)
            CopyOut(c.text, it->pszText, it->cchTextMax);
        if (it->mask & HDI_FORMAT)
            it->fmt = c.fmt;
        if (it->mask & HDI_LPARAM)
            it->lParam = c.lParam;
        if (it->mask & HDI_IMAGE)
            it->iImage = c.image;
        // Gives the display position, which is where the column's index stands in `order`.
        if (it->mask & HDI_ORDER)
            it->iOrder = static_cast<int>(std::find(d->order.begin(), d->order.end(), i) - d->order.begin());
        return TRUE;
    }
    case HDM_SETITEMW: {
        int i = static_cast<int>(wp);
        auto* in = reinterpret_cast<const HDITEMW*>(lp);
        if (!in || i < 0 || i >= static_cast<int>(d->columns.size()))
            return FALSE;
        Column& c = d->columns[static_cast<size_t>(i)];
        if (in->mask & HDI_TEXT)
            c.text = CopyIn(in->pszText);
        if (in->mask & HDI_FORMAT)
            c.fmt = in->fmt;
        if (in->mask & HDI_LPARAM)
            c.lParam = in->lParam;
        if (in->mask & HDI_IMAGE)
            c.image = in->iImage;
        // The width goes last because SetWidth runs the parent's handlers, which may delete
        // columns and leave `c` dangling. If the width is refused the answer is FALSE, though the
        // other fields are already stored.
        if (in->mask & HDI_WIDTH)
            return SetWidth(h, i, in->cxy);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lp);
        if (!layout || !layout->prc || !layout->pwpos)
            return FALSE;
        RECT* r = layout->prc;
        int height = (Style(h) & HDS_HIDDEN) ? 0 : kHeight;
        layout->pwpos->hwnd = h;
        layout->pwpos->hwndInsertAfter = nullptr;
        layout->pwpos->x = r->left;
        layout->pwpos->y = r->top;
        layout->pwpos->cx = r->right - r->left;
        layout->pwpos->cy = height;
        layout->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // Takes the header's strip off the caller's rectangle: a top of 0 becomes 20, or stays 0
        // with HDS_HIDDEN. The header is not moved here; the caller applies *pwpos.
        r->top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
        if (!info)
            return -1;
        int on = -1;
        int div = HitDivider(d, info->pt.x, &on);
        RECT client;
        GetClientRect(h, &client);
        // HitDivider looks at x alone, so a point above or below the header has to be ruled out
        // first.
        if (info->pt.y < 0 || info->pt.y >= client.bottom) {
            info->flags = HHT_NOWHERE;
            info->iItem = -1;
        } else if (div >= 0) {
            info->flags = HHT_ONDIVIDER;
            info->iItem = div;
        } else if (on >= 0) {
            info->flags = HHT_ONHEADER;
            info->iItem = on;
        } else {
            info->flags = HHT_NOWHERE;
            info->iItem = -1;
        }
        return info->iItem;
    }
    case HDM_GETITEMRECT: {
        int i = static_cast<int>(wp);
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r || i < 0 || i >= static_cast<int>(d->columns.size()))
            return FALSE;
        *r = ItemRect(d, i);
        return TRUE;
    }
    case HDM_ORDERTOINDEX: {
        size_t o = static_cast<size_t>(wp);
        // An out-of-range position comes back unchanged.
        return o < d->order.size() ? d->order[o] : static_cast<LRESULT>(wp);
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace kestrel::user::cc {

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive. The second press then comes as that message in
// place of WM_LBUTTONDOWN, so it does not start a drag.
void RegisterHeader(State& s) { RegisterControl(s, WC_HEADERW, HeaderProc, CS_DBLCLKS); }

}  // namespace kestrel::user::cc
