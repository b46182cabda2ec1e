// The list control "SysListView32", in report view: rows of sub-item texts
// with data, images, states and stable item ids, columns kept by its own
// header child, widths fitted from text metrics, selection and check boxes
// with their notifications, hit tests, and custom draw by item and by
// sub-item. Header notifications reach the list's parent through the list.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commctrl_internal.h"

using namespace kestrel::user;
using namespace kestrel::user::cc;

namespace {

// Rows share one fixed height, so painting multiplies by it and hit testing divides by it. A
// variable height would have to change ItemRect, HitTest and both page counts together.
constexpr int kRowHeight = 17;
constexpr int kImageWidth = 16;
// The 12 is the total for both sides: AutoWidth adds it once, and PaintRows insets the text by 6
// on the left and 6 on the right. Changing one use alone would clip text in auto-sized columns.
constexpr int kTextPad = 12;    // room either side of a cell's text
constexpr int kHeaderPad = 12;  // room either side of a header's text

// The two vectors grow together in SetCell and keep the same length. They may be shorter than the
// number of columns; CellText reads a cell beyond the end as an empty string.
struct Row {
    std::vector<std::u16string> texts;  // by sub-item
    // A set flag means the text is requested from the parent whenever it is needed, and the stored
    // text is ignored.
    std::vector<bool> callback;
    LPARAM lParam = 0;
    int image = 0;
    // Holds the LVIS_ bits, with the state image index from bit 12 up. With check boxes, 0x1000
    // (image 1) is unchecked and 0x2000 (image 2) is checked.
    UINT state = 0;
    // Counted in steps of kImageWidth, so an indent of 2 adds 32 pixels when column 0 is measured.
    int indent = 0;
    UINT id = 0;
};

// Column widths, captions and display order are not stored here. They live in the header window
// and are read back by message when needed.
struct List {
    std::vector<Row> rows;
    // Indexed by the header's item index, so each insert or delete must happen at the same
    // position in both. From {0,1,2}, deleting column 1 leaves {0,2}: the new column 1 shows
    // sub-item 2, and the row texts need no change.
    std::vector<int> columnSub;  // sub-item shown by each column
    HWND header = nullptr;
    // Indexed by the LVSIL_ constants; the image list messages reject an index of 3 or more before
    // touching the array.
    HIMAGELIST images[3] = {};
    DWORD exStyle = 0;
    COLORREF bk = CLR_NONE;
    // CLR_NONE means no colour was chosen: PaintRows then uses the system window text colour, and
    // for textBk the background colour of the current paint.
    COLORREF text = CLR_NONE;
    COLORREF textBk = CLR_NONE;
    HFONT font = nullptr;
    // Ids are handed out in order of insertion and a deleted row's id is not given out again until
    // the counter wraps. An id therefore still finds its row after sorting or inserting.
    UINT nextId = 0;
    // Index of the first row shown. Row positions are measured from it, so rows above it get a
    // negative offset from the header's bottom edge.
    int top = 0;
    // Selection mark, or -1 for none. Insert and DeleteRow shift it so that it stays on the same
    // row.
    int mark = -1;
    bool redraw = true;
};

// A notification runs the parent's code, which may delete rows or destroy the list. Code that goes
// on after one should call this again, test for null and check its row index anew, rather than
// keep an old List pointer or Row reference.
List* L(HWND h) { return Data<List>(h); }

int Count(const List* l) { return static_cast<int>(l->rows.size()); }
bool ValidRow(const List* l, int i) { return i >= 0 && i < Count(l); }

void Repaint(HWND h) { RepaintUnlessFrozen<List>(h); }

int Columns(const List* l) { return static_cast<int>(l->columnSub.size()); }

int HeaderHeight(HWND h, const List* l)
{
    // The style is tested as well as the window, because the header child exists even when the
    // list shows no column headers.
    if (!l->header || (Style(h) & LVS_NOCOLUMNHEADER))
        return 0;
    RECT r;
    GetWindowRect(l->header, &r);
    return r.bottom - r.top;
}

int ColumnWidth(const List* l, int col)
{
    HDITEMW it{};
    it.mask = HDI_WIDTH;
    // A missing header or a failed query counts as width 0, so TotalWidth can add up columns
    // without a separate check.
    if (!l->header || !SendMessageW(l->header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&it)))
        return 0;
    return it.cxy;
}

// The rectangle is in the header's coordinates. Layout keeps the header at x = 0 of the list, so
// left and right serve as list coordinates unchanged. Without a header the result is an empty
// rectangle.
RECT ColumnRect(const List* l, int col)
{
    RECT r{};
    if (l->header)
        SendMessageW(l->header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r));
    return r;
}

int TotalWidth(const List* l)
{
    int w = 0;
    for (int c = 0; c < Columns(l); ++c)
        w += ColumnWidth(l, c);
    return w;
}

// Call this after a change in column count, column width or client size. The header is made at
// least as wide as the client area, and wider when the columns need more: a client of 300 with
// columns totalling 420 gives 420.
void Layout(HWND h, List* l)
{
    if (!l->header)
        return;
    RECT client;
    GetClientRect(h, &client);
    int height = (Style(h) & LVS_NOCOLUMNHEADER) ? 0 : 20;
    SetWindowPos(l->header, nullptr, 0, 0, std::max(client.right, TotalWidth(l)), height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (height ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Gives the text of one cell as a copy, from the row or from the parent. For a callback cell this
// sends a notification, so even a read such as measuring or searching can run the parent's code.
// The row must be valid on entry.
std::u16string CellText(HWND h, List* l, int row, int sub)
{
    Row& r = l->rows[static_cast<size_t>(row)];
    if (sub < static_cast<int>(r.callback.size()) && r.callback[static_cast<size_t>(sub)]) {
        NMLVDISPINFOW di{};
        WCHAR buf[260] = {};
        di.item.mask = LVIF_TEXT;
        di.item.iItem = row;
        di.item.iSubItem = sub;
        di.item.lParam = r.lParam;
        // The handler may fill this buffer or point pszText at a string of its own. Both work
        // because pszText is read back after the call and copied before buf goes out of scope. A
        // null pointer gives an empty string.
        di.item.pszText = buf;
        di.item.cchTextMax = 260;
        Notify(h, LVN_GETDISPINFOW, &di.hdr);
        return di.item.pszText ? std::u16string(di.item.pszText) : std::u16string();
    }
    return sub < static_cast<int>(r.texts.size()) ? r.texts[static_cast<size_t>(sub)] : std::u16string();
}

// Left part of column 0 that the state image and the small image take.
int ImagesWidth(const List* l)
{
    int w = 0;
    if (l->images[LVSIL_STATE] || (l->exStyle & LVS_EX_CHECKBOXES))
        w += kImageWidth;
    if (l->images[LVSIL_SMALL])
        w += kImageWidth;
    return w;
}

// Writing past the end fills the gap with empty cells: setting sub-item 3 on a row with one text
// makes four cells, with 1 and 2 empty. A negative sub-item is ignored.
void SetCell(Row& r, int sub, LPCWSTR text)
{
    if (sub < 0)
        return;
    if (static_cast<int>(r.texts.size()) <= sub) {
        r.texts.resize(static_cast<size_t>(sub) + 1);
        r.callback.resize(static_cast<size_t>(sub) + 1, false);
    }
    // The flag is assigned on every write, so storing an ordinary text in a callback cell makes it
    // an ordinary cell again.
    r.callback[static_cast<size_t>(sub)] = text == LPSTR_TEXTCALLBACKW;
    r.texts[static_cast<size_t>(sub)] = CopyIn(text);
}

// The return value is the parent's answer, which matters for LVN_ITEMCHANGING (nonzero refuses the
// change) and LVN_DELETEALLITEMS (nonzero skips the per-row messages).
LRESULT NotifyList(HWND h, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, LPARAM lParam)
{
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = lParam;
    return Notify(h, code, &nm.hdr);
}

// Changes the state bits of one row, asking the parent first.
bool SetState(HWND h, int row, UINT state, UINT mask)
{
    List* l = L(h);
    if (!l || !ValidRow(l, row))
        return false;
    Row& r = l->rows[static_cast<size_t>(row)];
    // Bits in mask are taken from state and the others are kept. With a row state of 0x1001, state
    // 0x2 and mask 0x3, the result is 0x1002: selected, no longer focused, check box untouched.
    UINT next = (r.state & ~mask) | (state & mask);
    // No real change counts as success, and neither notification is sent.
    if (next == r.state)
        return true;
    UINT old = r.state;
    if (NotifyList(h, LVN_ITEMCHANGING, row, 0, next, old, LVIF_STATE, r.lParam))
        return false;
    // The parent has just run its LVN_ITEMCHANGING handler, so the list and the row index are
    // checked again before use.
    l = L(h);
    if (!l || !ValidRow(l, row))
        return false;
    // Only one row has the focus; a single-selection list keeps one selected.
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
        for (int i = 0; i < Count(l); ++i)
            if (i != row && (l->rows[static_cast<size_t>(i)].state & LVIS_FOCUSED))
                SetState(h, i, 0, LVIS_FOCUSED);
    // Other rows are cleared through SetState itself, so the parent is asked and told about each
    // of them. The recursion stops at one level because clearing a bit does not meet either of
    // these conditions.
    if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL))
        for (int i = 0; i < Count(l); ++i)
            if (i != row && (l->rows[static_cast<size_t>(i)].state & LVIS_SELECTED))
                SetState(h, i, 0, LVIS_SELECTED);
    l = L(h);
    if (!l || !ValidRow(l, row))
        return false;
    Row& now = l->rows[static_cast<size_t>(row)];
    // The new state is worked out again from the current bits instead of storing next. Handlers
    // may have changed bits outside the mask in the meantime, and storing next would undo that.
    now.state = (now.state & ~mask) | (state & mask);
    NotifyList(h, LVN_ITEMCHANGED, row, 0, now.state, old, LVIF_STATE, now.lParam);
    Repaint(h);
    return true;
}

// Returns the index the row ended up at, which may differ from iItem, or -1. An item is created
// through sub-item 0; other cells are filled afterwards with the set messages.
int Insert(HWND h, List* l, const LVITEMW* in)
{
    if (!in || in->iSubItem != 0)
        return -1;
    Row r;
    r.id = l->nextId++;
    if (in->mask & LVIF_TEXT)
        SetCell(r, 0, in->pszText);
    if (in->mask & LVIF_PARAM)
        r.lParam = in->lParam;
    if (in->mask & LVIF_IMAGE)
        r.image = in->iImage;
    if (in->mask & LVIF_INDENT)
        r.indent = in->iIndent;
    // The first state is stored directly, without LVN_ITEMCHANGING or LVN_ITEMCHANGED; the parent
    // hears of the new row through LVN_INSERTITEM.
    if (in->mask & LVIF_STATE)
        r.state = in->state & in->stateMask;
    // With check boxes on, a row with no state image starts as unchecked. A state image supplied
    // by the caller is kept.
    if ((l->exStyle & LVS_EX_CHECKBOXES) && !(r.state & LVIS_STATEIMAGEMASK))
        r.state |= INDEXTOSTATEIMAGEMASK(1);
    // An index past the end appends and a negative one inserts at the front: with 4 rows, 1000
    // becomes 4. A sort style below replaces this position.
    int at = std::clamp(in->iItem, 0, Count(l));
    DWORD style = Style(h);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        // The conditional expression yields a temporary string whose life this reference extends.
        // The key is thus a copy and does not alias the row that is moved further down.
        const std::u16string& key = r.texts.empty() ? std::u16string() : r.texts[0];
        at = 0;
        while (at < Count(l)) {
            std::u16string other = CellText(h, l, at, 0);
            // The comparison is strict, so a new row goes after rows with an equal key: ascending,
            // "b" into a, b, c lands at 2. Order is by UTF-16 code unit, which puts "Z" before
            // "a".
            if ((style & LVS_SORTASCENDING) ? other > key : other < key)
                break;
            ++at;
        }
    }
    l->rows.insert(l->rows.begin() + at, std::move(r));
    // A mark at or after the insertion point moves down with its row.
    if (l->mark >= at)
        ++l->mark;
    NotifyList(h, LVN_INSERTITEM, at, 0, 0, 0, 0, 0);
    Repaint(h);
    return at;
}

BOOL DeleteRow(HWND h, int row)
{
    List* l = L(h);
    if (!l || !ValidRow(l, row))
        return FALSE;
    // Sent while the row still exists, so the parent can read it and free whatever its lParam
    // refers to. The index is checked again afterwards because the handler may have removed rows
    // itself.
    NotifyList(h, LVN_DELETEITEM, row, 0, 0, 0, 0, l->rows[static_cast<size_t>(row)].lParam);
    l = L(h);
    if (!l || !ValidRow(l, row))
        return FALSE;
    l->rows.erase(l->rows.begin() + row);
    if (l->mark == row)
        l->mark = -1;
    else if (l->mark > row)
        --l->mark;
    Repaint(h);
    return TRUE;
}

BOOL DeleteAll(HWND h)
{
    List* l = L(h);
    if (!l || l->rows.empty())
        return TRUE;
    // TRUE from the parent spares it one LVN_DELETEITEM per row.
    bool quiet = NotifyList(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
    l = L(h);
    if (!l)
        return TRUE;
    if (!quiet) {
        // Taking row 0 each time and fetching the list again keeps the loop correct when a handler
        // deletes further rows or destroys the list.
        while ((l = L(h)) && !l->rows.empty())
            DeleteRow(h, 0);
    } else {
        l->rows.clear();
        l->mark = -1;
        Repaint(h);
    }
    return TRUE;
}

// Finds the width that fits the widest cell, and with useHeader the caption too. It measures each
// row's text, so the cost grows with the row count, and callback cells cause one notification per
// row.
int AutoWidth(HWND h, List* l, int col, bool useHeader)
{
    int sub = l->columnSub[static_cast<size_t>(col)];
    int width = 0;
    for (int r = 0; r < Count(l); ++r) {
        int w = TextWidth(h, l->font, CellText(h, l, r, sub)) + kTextPad;
        // Column 0 also has to hold the images and the indent. A text 50 wide with check boxes and
        // an indent of 1 needs 50 + 12 + 16 + 16 = 94.
        if (col == 0)
            w += ImagesWidth(l) + l->rows[static_cast<size_t>(r)].indent * kImageWidth;
        width = std::max(width, w);
    }
    if (useHeader) {
        WCHAR buf[260] = {};
        HDITEMW it{};
        it.mask = HDI_TEXT;
        it.pszText = buf;
        it.cchTextMax = 260;
        SendMessageW(l->header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&it));
        width = std::max(width, TextWidth(h, l->font, buf) + kHeaderPad);
        // The last column fills what is left of the client width.
        if (col == Columns(l) - 1) {
            RECT client;
            GetClientRect(h, &client);
            int others = 0;
            for (int c = 0; c < col; ++c)
                others += ColumnWidth(l, c);
            // With a client width of 400 and other columns totalling 250, the last column gets at
            // least 150. If the others already exceed the client width, the measured width stands.
            width = std::max(width, static_cast<int>(client.right) - others);
        }
    }
    return width;
}

BOOL SetColumnWidth(HWND h, List* l, int col, int width)
{
    if (col < 0 || col >= Columns(l))
        return FALSE;
    // Both special widths are negative constants, so they must be replaced by measured values
    // before the clamp to 0 below, which would otherwise hide the column.
    if (width == LVSCW_AUTOSIZE)
        width = AutoWidth(h, l, col, false);
    else if (width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(h, l, col, true);
    HDITEMW it{};
    it.mask = HDI_WIDTH;
    it.cxy = std::max(width, 0);
    BOOL ok = static_cast<BOOL>(
        SendMessageW(l->header, HDM_SETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&it)));
    Layout(h, l);
    Repaint(h);
    return ok;
}

// Works out the rectangle of a row or of one cell, in list coordinates. On failure out is left
// untouched, and it is written only at the end, so a caller may pass the same RECT that carried
// its request. Rows scrolled out of view still get a rectangle.
bool ItemRect(HWND h, List* l, int row, int sub, int code, RECT* out)
{
    if (!ValidRow(l, row))
        return false;
    RECT client;
    GetClientRect(h, &client);
    // With a header of 20, top at 5 and row 7, the row starts at 20 + 2 * 17 = 54.
    int top = HeaderHeight(h, l) + (row - l->top) * kRowHeight;
    RECT r{0, top, std::max(TotalWidth(l), 0), top + kRowHeight};
    // Bounds of sub-item 0 mean the whole row across the columns. Other requests are narrowed to
    // the column that shows the sub-item.
    if (sub > 0 || code != LVIR_BOUNDS) {
        // A sub-item that no column shows falls back to column index 0, which is why
        // LVM_GETSUBITEMRECT checks for that case first.
        int col = 0;
        for (int c = 0; c < Columns(l); ++c)
            if (l->columnSub[static_cast<size_t>(c)] == sub)
                col = c;
        RECT cr = ColumnRect(l, col);
        r.left = cr.left;
        r.right = cr.right;
        if (sub == 0) {
            int images = ImagesWidth(l);
            // The icon part and the label part split the cell at the same x, and both are limited
            // to the cell's right edge, so a column narrower than its images gives an empty label
            // instead of an inverted one.
            if (code == LVIR_ICON)
                r.right = std::min<LONG>(r.left + images, r.right);
            else if (code == LVIR_LABEL)
                r.left = std::min<LONG>(r.left + images, r.right);
        }
    }
    *out = r;
    return true;
}

// Fills info and returns the row, or -1 for a miss. Points outside the row area are settled first,
// and their flags can combine, for example above and to the left.
int HitTest(HWND h, List* l, LVHITTESTINFO* info, bool subItems)
{
    info->iItem = -1;
    info->iSubItem = 0;
    RECT client;
    GetClientRect(h, &client);
    POINT p = info->pt;
    int head = HeaderHeight(h, l);
    info->flags = 0;
    if (p.x < 0)
        info->flags |= LVHT_TOLEFT;
    if (p.x >= client.right)
        info->flags |= LVHT_TORIGHT;
    // The header strip counts as above the rows, so y = 10 under a header of 20 reports
    // LVHT_ABOVE.
    if (p.y < head)
        info->flags |= LVHT_ABOVE;
    if (p.y >= client.bottom)
        info->flags |= LVHT_BELOW;
    if (info->flags)
        return -1;
    // With a header of 20, y = 60 and top at 5, the result is 40 / 17 + 5 = 7. The y test above
    // has ruled out negative offsets, which integer division would round towards row 0.
    int row = (p.y - head) / kRowHeight + l->top;
    int total = TotalWidth(l);
    if (!ValidRow(l, row) || p.x >= total) {
        info->flags = LVHT_NOWHERE;
        return -1;
    }
    int col = 0;
    for (int c = 0; c < Columns(l); ++c) {
        // Columns are searched by rectangle because the user can drag them: display order need not
        // follow column index.
        RECT cr = ColumnRect(l, c);
        if (p.x >= cr.left && p.x < cr.right)
            col = c;
    }
    int sub = Columns(l) ? l->columnSub[static_cast<size_t>(col)] : 0;
    info->iItem = row;
    // LVM_HITTEST reports sub-item 0 wherever the point lies in the row; only LVM_SUBITEMHITTEST
    // and clicks name the real one.
    info->iSubItem = subItems ? sub : 0;
    info->flags = LVHT_ONITEMLABEL;
    if (sub == 0) {
        RECT c0 = ColumnRect(l, col);
        int x = p.x - c0.left;
        bool state = l->images[LVSIL_STATE] || (l->exStyle & LVS_EX_CHECKBOXES);
        // The state image comes first, then the small image. With both present, x from 0 to 15 is
        // the state image, 16 to 31 the icon, and the label starts at 32.
        if (state && x < kImageWidth)
            info->flags = LVHT_ONITEMSTATEICON;
        else if (l->images[LVSIL_SMALL] && x < ImagesWidth(l))
            info->flags = LVHT_ONITEMICON;
    }
    return row;
}

// The rows of a paint; false when the list went away during a notification.
bool PaintRows(HWND h, NMLVCUSTOMDRAW& cd, HDC dc, const RECT& client, LRESULT want, COLORREF bk)
{
    List* l = L(h);
    bool focused = GetFocus() == h;
    for (int row = l->top; ValidRow(l, row); ++row) {
        RECT bounds;
        ItemRect(h, l, row, 0, LVIR_BOUNDS, &bounds);
        if (bounds.top >= client.bottom)
            break;
        const Row& r = l->rows[static_cast<size_t>(row)];
        // A selected row is highlighted while the list has the focus, or at any time with
        // LVS_SHOWSELALWAYS. The state passed to the parent below still says CDIS_SELECTED when
        // the highlight is off.
        bool sel = (r.state & LVIS_SELECTED) && (focused || (Style(h) & LVS_SHOWSELALWAYS));
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.rc = bounds;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        cd.nmcd.uItemState =
            ((r.state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((r.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = r.lParam;
        cd.iSubItem = 0;
        // Colours are set afresh for each row before the parent is asked, so what a handler
        // changes for one row does not carry over to the next.
        cd.clrText =
            sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : (l->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : l->text);
        cd.clrTextBk = sel ? GetSysColor(COLOR_HIGHLIGHT) : (l->textBk == CLR_NONE ? bk : l->textBk);
        // The parent hears about single rows only if it asked for that in its answer for the whole
        // paint. Likewise, sub-item stages are sent only if its answer for the row asks for them.
        LRESULT item = (want & CDRF_NOTIFYITEMDRAW) ? Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr) : CDRF_DODEFAULT;
        l = L(h);
        if (!l || !ValidRow(l, row))
            break;
        if (!(item & CDRF_SKIPDEFAULT)) {
            // The colours a handler sets for one sub-item stay for the next.
            for (int c = 0; c < Columns(l); ++c) {
                int sub = l->columnSub[static_cast<size_t>(c)];
                RECT cell;
                // Sub-item 0 is drawn in its label part, leaving room for the images; its
                // LVIR_BOUNDS would cover the entire row.
                ItemRect(h, l, row, sub, sub == 0 ? LVIR_LABEL : LVIR_BOUNDS, &cell);
                cd.iSubItem = sub;
                LRESULT subResult = CDRF_DODEFAULT;
                if (item & CDRF_NOTIFYSUBITEMDRAW) {
                    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
                    cd.nmcd.rc = cell;
                    subResult = Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
                    l = L(h);
                    if (!l || !ValidRow(l, row))
                        break;
                }
                if (!(subResult & CDRF_SKIPDEFAULT)) {
                    // CLR_NONE and CLR_DEFAULT mean that the cell gets no fill of its own and the
                    // text goes over what is already there.
                    if (cd.clrTextBk != CLR_NONE && cd.clrTextBk != CLR_DEFAULT)
                        Fill(dc, cell, cd.clrTextBk);
                    SetTextColor(dc, cd.clrText);
                    std::u16string s = CellText(h, l, row, sub);
                    RECT tr = cell;
                    tr.left += kTextPad / 2;
                    tr.right -= kTextPad / 2;
                    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &tr, 0x20 | 0x4 | 0x800 | 0x8000);
                }
                if (subResult & CDRF_NOTIFYPOSTPAINT) {
                    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
                    Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
                    l = L(h);
                    if (!l)
                        break;
                }
            }
            if (!l || !ValidRow(l, row))
                break;
        }
        if (item & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            cd.nmcd.rc = bounds;
            cd.iSubItem = 0;
            Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
            l = L(h);
            if (!l)
                break;
        }
    }
    return l != nullptr;
}

void Paint(HWND h)
{
    NMLVCUSTOMDRAW cd{};
    // The structure is captured by reference, so PaintRows works on the same cd that was handed to
    // PaintCustomDrawn. The bool result reports whether the list still exists.
    PaintCustomDrawn(h, cd, L, [&](HDC dc, const RECT& client, LRESULT want, COLORREF bk) {
        return PaintRows(h, cd, dc, client, want, bk);
    });
}

void Activate(HWND h, UINT code, const LVHITTESTINFO& hit)
{
    NMITEMACTIVATE nm{};
    nm.iItem = hit.iItem;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = hit.pt;
    nm.uKeyFlags = (GetKeyState(VK_CONTROL) < 0 ? LVKF_CONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? LVKF_SHIFT : 0);
    Notify(h, code, &nm.hdr);
}

// Handles the three mouse messages: selection or check box first, then the click notification, so
// the parent's NM_CLICK handler already sees the new state.
void Click(HWND h, List* l, UINT msg, LPARAM lp)
{
    if (GetFocus() != h)
        SetFocus(h);
    // Taking the focus runs other window procedures and possibly parent code, so the list is
    // fetched again.
    l = L(h);
    if (!l)
        return;
    LVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    HitTest(h, l, &hit, true);
    if (msg == WM_RBUTTONDOWN) {
        Activate(h, NM_RCLICK, hit);
        return;
    }
    int row = hit.iItem;
    if (msg == WM_LBUTTONDOWN) {
        // The row test is needed as well as the flag, because LVHT_ABOVE and LVHT_ONITEMSTATEICON
        // have the same value in the Windows headers. A click on the box leaves selection and
        // focus alone.
        if (row >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && (l->exStyle & LVS_EX_CHECKBOXES)) {
            UINT image = (l->rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12;
            // Image 2 turns into 1 and anything else into 2: a state of 0x1000 gives image 1 and
            // becomes 0x2000, checked.
            SetState(h, row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        } else if (row >= 0) {
            // Control adds to or removes from the selection, but a single-selection list treats it
            // as a plain click.
            bool ctrl = GetKeyState(VK_CONTROL) < 0 && !(Style(h) & LVS_SINGLESEL);
            if (!ctrl)
                for (int i = 0; (l = L(h)) && i < Count(l); ++i)
                    if (i != row)
                        SetState(h, i, 0, LVIS_SELECTED);
            l = L(h);
            if (l && ValidRow(l, row)) {
                bool was = (l->rows[static_cast<size_t>(row)].state & LVIS_SELECTED) != 0;
                // Control on a selected row takes the selection away, yet the row still receives
                // the focus. In the other cases it ends up selected and focused, unless the parent
                // refuses.
                SetState(h, row, LVIS_FOCUSED | ((ctrl && was) ? 0 : LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED);
                if ((l = L(h)))
                    l->mark = row;
            }
        } else {
            // A click on no row clears the selection and leaves the focused row as it is.
            for (int i = 0; (l = L(h)) && i < Count(l); ++i)
                SetState(h, i, 0, LVIS_SELECTED);
        }
        Activate(h, NM_CLICK, hit);
        return;
    }
    Activate(h, NM_DBLCLK, hit);
    if (row >= 0)
        Activate(h, LVN_ITEMACTIVATE, hit);
}

void Key(HWND h, List* l, WPARAM vk)
{
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent is told of the key before the list acts, and also when the list is empty or does
    // not use the key.
    Notify(h, LVN_KEYDOWN, &kd.hdr);
    l = L(h);
    if (!l || l->rows.empty())
        return;
    int focus = -1;
    for (int i = 0; i < Count(l); ++i)
        if (l->rows[static_cast<size_t>(i)].state & LVIS_FOCUSED)
            focus = i;
    int to = focus;
    switch (vk) {
    case VK_DOWN:
        // With no focused row, focus is -1, so Down gives 0 and Up also gives 0 through its clamp.
        // At either end the row stays where it is.
        to = std::min(focus + 1, Count(l) - 1);
        break;
    case VK_UP:
        to = std::max(focus - 1, 0);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = Count(l) - 1;
        break;
    case VK_RETURN:
        Notify(h, NM_RETURN, nullptr);
        return;
    default:
        return;
    }
    // The other rows are deselected before the target is selected. SetState then moves the focus
    // by clearing it on the old row.
    for (int i = 0; (l = L(h)) && i < Count(l); ++i)
        if (i != to)
            SetState(h, i, 0, LVIS_SELECTED);
    SetState(h, to, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    if ((l = L(h)))
        l->mark = to;
}

LRESULT GetItem(HWND h, List* l, LVITEMW* it)
{
    if (!it || !ValidRow(l, it->iItem))
        return FALSE;
    Row& r = l->rows[static_cast<size_t>(it->iItem)];
    if (it->mask & LVIF_TEXT)
        CopyOut(CellText(h, l, it->iItem, it->iSubItem), it->pszText, it->cchTextMax);
    // lParam, image, state and indent belong to the whole row, so they are returned only when
    // sub-item 0 is asked for; text works for other sub-items too.
    if (it->iSubItem == 0) {
        if (it->mask & LVIF_PARAM)
            it->lParam = r.lParam;
        if (it->mask & LVIF_IMAGE)
            it->iImage = r.image;
        if (it->mask & LVIF_STATE)
            it->state = r.state & it->stateMask;
        if (it->mask & LVIF_INDENT)
            it->iIndent = r.indent;
    }
    return TRUE;
}

LRESULT SetItem(HWND h, List* l, const LVITEMW* it)
{
    if (!it || !ValidRow(l, it->iItem))
        return FALSE;
    int row = it->iItem;
    if (it->mask & LVIF_TEXT)
        SetCell(l->rows[static_cast<size_t>(row)], it->iSubItem, it->pszText);
    if (it->iSubItem == 0) {
        Row& r = l->rows[static_cast<size_t>(row)];
        if (it->mask & LVIF_PARAM)
            r.lParam = it->lParam;
        if (it->mask & LVIF_IMAGE)
            r.image = it->iImage;
        if (it->mask & LVIF_INDENT)
            r.indent = it->iIndent;
        // State goes last and through SetState, so the parent can refuse it. The return value is
        // then that of the state change, while the other members are already stored.
        if (it->mask & LVIF_STATE)
            return SetState(h, row, it->state, it->stateMask);
    }
    Repaint(h);
    return TRUE;
}

// The header gets the column first, and the index it returns decides the place in columnSub. If
// the header refuses, columnSub stays unchanged and the two remain in step.
LRESULT InsertColumn(HWND h, List* l, int at, const LVCOLUMNW* in)
{
    if (!in || !l->header)
        return -1;
    HDITEMW it{};
    it.mask = HDI_FORMAT;
    it.fmt = HDF_STRING | ((in->mask & LVCF_FMT) ? (in->fmt & HDF_JUSTIFYMASK) : HDF_LEFT);
    if (in->mask & LVCF_TEXT) {
        it.mask |= HDI_TEXT;
        it.pszText = in->pszText;
    }
    if (in->mask & LVCF_WIDTH) {
        it.mask |= HDI_WIDTH;
        it.cxy = in->cx;
    }
    if (in->mask & LVCF_ORDER) {
        it.mask |= HDI_ORDER;
        it.iOrder = in->iOrder;
    }
    int col = static_cast<int>(SendMessageW(l->header, HDM_INSERTITEMW, static_cast<WPARAM>(std::max(at, 0)),
                                            reinterpret_cast<LPARAM>(&it)));
    if (col < 0)
        return -1;
    // Without an explicit sub-item the column shows the one that equals its index: a column
    // inserted at 2 shows sub-item 2.
    int sub = (in->mask & LVCF_SUBITEM) ? in->iSubItem : col;
    l->columnSub.insert(l->columnSub.begin() + col, sub);
    Layout(h, l);
    Repaint(h);
    return col;
}

// The List is attached in WM_NCCREATE and detached in WM_NCDESTROY. Messages outside that span go
// to DefWindowProcW, so the cases after WM_NCCREATE may use l without a null test.
LRESULT CALLBACK ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    List* l = L(h);
    if (!l && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    // The header takes the list's font.
    if (l && msg == WM_SETFONT && l->header)
        SendMessageW(l->header, WM_SETFONT, wp, lp);
    LRESULT answer = 0;
    // Runs before the switch, so a message answered here does not reach the cases below.
    if (l && AnswerViewMessage(h, l, msg, wp, lp, Paint, &answer))
        return answer;
    switch (msg) {
    case WM_NCCREATE:
        if (!Attach<List>(h))
            return FALSE;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_CREATE: {
        HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(h, GWLP_HINSTANCE));
        l->header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | HDS_HORZ | HDS_BUTTONS | HDS_FULLDRAG, 0, 0, 0, 0, h,
                                    nullptr, inst, nullptr);
        // Returning -1 makes window creation fail, so a list that was created successfully has a
        // header.
        if (!l->header)
            return -1;
        Layout(h, l);
        return 0;
    }
    case WM_NOTIFYFORMAT: {
        // The header asks in the form the list's parent wants.
        HWND parent = GetParent(h);
        // A query from the header is passed on with the list as the asking window. A query whose
        // sender is the parent itself is not sent back to it, which would loop.
        if (lp == NF_QUERY && parent && reinterpret_cast<HWND>(wp) != parent)
            return SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(h), NF_QUERY);
        if (lp == NF_REQUERY && l->header)
            SendMessageW(l->header, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(h), NF_REQUERY);
        return 2;
    }
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        if (!nm || nm->hwndFrom != l->header)
            return 0;
        HWND parent = GetParent(h);
        // The parent sees the header's notification before the list acts, and its answer is
        // returned to the header. A parent that refuses a header change through its return value
        // therefore has effect.
        LRESULT r = parent ? SendMessageW(parent, WM_NOTIFY, wp, lp) : 0;
        l = L(h);
        if (!l)
            return r;
        UINT code = nm->code;
        // Both the W and A codes are handled, because the header sends whichever form the parent
        // chose in WM_NOTIFYFORMAT. For other codes lp may not point at an NMHEADER, so iItem is
        // not read.
        int item = (code == HDN_DIVIDERDBLCLICKW || code == HDN_ITEMCLICKW) ? reinterpret_cast<NMHEADERW*>(lp)->iItem
                   : (code == HDN_DIVIDERDBLCLICKA || code == HDN_ITEMCLICKA) ? reinterpret_cast<NMHEADERA*>(lp)->iItem
                                                                              : -1;
        if (code == HDN_DIVIDERDBLCLICKW || code == HDN_DIVIDERDBLCLICKA)
            SetColumnWidth(h, l, item, LVSCW_AUTOSIZE);
        else if (code == HDN_ITEMCLICKW || code == HDN_ITEMCLICKA)
            NotifyList(h, LVN_COLUMNCLICK, -1,
                       item >= 0 && item < Columns(l) ? l->columnSub[static_cast<size_t>(item)] : 0, 0, 0, 0, 0);
        else if (code == HDN_ITEMCHANGEDW || code == HDN_ITEMCHANGEDA)
            Repaint(h);
        return r;
    }
    case WM_NCDESTROY:
        Detach(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_DESTROY:
        // Rows go while the List is still attached, so the parent can receive its delete
        // notifications and free per-row data. In WM_NCDESTROY it would be too late.
        DeleteAll(h);
        return 0;
    case WM_SIZE:
        Layout(h, l);
        return 0;
    case WM_KEYDOWN:
        Key(h, l, wp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        Click(h, l, msg, lp);
        return 0;
    case LVM_GETITEMCOUNT:
        return Count(l);
    case LVM_SETITEMCOUNT:
        // Reserves storage only; the item count does not change and no rows are created.
        l->rows.reserve(static_cast<size_t>(wp));
        return TRUE;
    case LVM_INSERTITEMW:
        return Insert(h, l, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_DELETEITEM:
        return DeleteRow(h, static_cast<int>(wp));
    case LVM_DELETEALLITEMS:
        return DeleteAll(h);
    case LVM_GETITEMW:
        return GetItem(h, l, reinterpret_cast<LVITEMW*>(lp));
    case LVM_SETITEMW:
        return SetItem(h, l, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_GETITEMTEXTW: {
        auto* it = reinterpret_cast<LVITEMW*>(lp);
        int row = static_cast<int>(wp);
        if (!it || !ValidRow(l, row))
            return 0;
        std::u16string s = CellText(h, l, row, it->iSubItem);
        CopyOut(s, it->pszText, it->cchTextMax);
        // Returns the number of characters that fit, without the terminator: a text of 300 with a
        // buffer of 260 gives 259. A buffer size of 0 or less gives 0.
        return it->cchTextMax > 0 ? static_cast<LRESULT>(std::min<size_t>(s.size(), it->cchTextMax - 1)) : 0;
    }
    case LVM_SETITEMTEXTW: {
        auto* it = reinterpret_cast<const LVITEMW*>(lp);
        int row = static_cast<int>(wp);
        if (!it || !ValidRow(l, row))
            return FALSE;
        SetCell(l->rows[static_cast<size_t>(row)], it->iSubItem, it->pszText);
        Repaint(h);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* it = reinterpret_cast<const LVITEMW*>(lp);
        if (!it)
            return FALSE;
        int row = static_cast<int>(wp);
        // Row -1 applies the change to each row in turn. The answer is TRUE even if the parent
        // refuses some of them.
        if (row == -1) {
            for (int i = 0; (l = L(h)) && i < Count(l); ++i)
                SetState(h, i, it->state, it->stateMask);
            return TRUE;
        }
        return SetState(h, row, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE: {
        int row = static_cast<int>(wp);
        return ValidRow(l, row) ? (l->rows[static_cast<size_t>(row)].state & static_cast<UINT>(lp)) : 0;
    }
    case LVM_GETNEXTITEM: {
        int start = static_cast<int>(wp);
        UINT flags = static_cast<UINT>(lp);
        UINT need = flags & (LVNI_SELECTED | LVNI_FOCUSED);
        bool up = (flags & LVNI_ABOVE) != 0;
        // The start row itself is skipped, so -1 begins at row 0. LVNI_SELECTED and LVNI_FOCUSED
        // have the same values as the LVIS_ bits and compare directly with the state. With neither
        // given, the next row matches whatever its state.
        for (int i = up ? start - 1 : start + 1; i >= 0 && i < Count(l); i += up ? -1 : 1)
            if ((l->rows[static_cast<size_t>(i)].state & need) == need)
                return i;
        return -1;
    }
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (const Row& r : l->rows)
            if (r.state & LVIS_SELECTED)
                ++n;
        return n;
    }
    case LVM_GETSELECTIONMARK:
        return l->mark;
    case LVM_SETSELECTIONMARK: {
        int old = l->mark;
        l->mark = ValidRow(l, static_cast<int>(lp)) ? static_cast<int>(lp) : -1;
        return old;
    }
    case LVM_INSERTCOLUMNW:
        return InsertColumn(h, l, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNW*>(lp));
    case LVM_DELETECOLUMN: {
        int col = static_cast<int>(wp);
        // The range check comes before the header call, and columnSub is changed only once the
        // header has deleted its item. Texts of the hidden sub-item stay in the rows.
        if (col < 0 || col >= Columns(l) ||
            !SendMessageW(l->header, HDM_DELETEITEM, static_cast<WPARAM>(col), 0))
            return FALSE;
        l->columnSub.erase(l->columnSub.begin() + col);
        Layout(h, l);
        Repaint(h);
        return TRUE;
    }
    case LVM_GETCOLUMNW: {
        auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
        int col = static_cast<int>(wp);
        if (!c || col < 0 || col >= Columns(l))
            return FALSE;
        HDITEMW it{};
        it.mask = HDI_WIDTH | HDI_FORMAT | HDI_ORDER | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        it.pszText = c->pszText;
        it.cchTextMax = c->cchTextMax;
        SendMessageW(l->header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&it));
        if (c->mask & LVCF_WIDTH)
            c->cx = it.cxy;
        if (c->mask & LVCF_FMT)
            c->fmt = it.fmt & HDF_JUSTIFYMASK;
        if (c->mask & LVCF_SUBITEM)
            c->iSubItem = l->columnSub[static_cast<size_t>(col)];
        if (c->mask & LVCF_ORDER)
            c->iOrder = it.iOrder;
        return TRUE;
    }
    case LVM_SETCOLUMNW: {
        auto* c = reinterpret_cast<const LVCOLUMNW*>(lp);
        int col = static_cast<int>(wp);
        if (!c || col < 0 || col >= Columns(l))
            return FALSE;
        HDITEMW it{};
        if (c->mask & LVCF_TEXT) {
            it.mask |= HDI_TEXT;
            it.pszText = c->pszText;
        }
        if (c->mask & LVCF_FMT) {
            it.mask |= HDI_FORMAT;
            it.fmt = HDF_STRING | (c->fmt & HDF_JUSTIFYMASK);
        }
        if (c->mask & LVCF_WIDTH) {
            it.mask |= HDI_WIDTH;
            it.cxy = c->cx;
        }
        if (c->mask & LVCF_SUBITEM)
            l->columnSub[static_cast<size_t>(col)] = c->iSubItem;
        LRESULT r = SendMessageW(l->header, HDM_SETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&it));
        Layout(h, l);
        Repaint(h);
        return r;
    }
    case LVM_GETCOLUMNWIDTH: {
        int col = static_cast<int>(wp);
        return col >= 0 && col < Columns(l) ? ColumnWidth(l, col) : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        // The width is the low word read as a signed 16-bit value, so that 0xFFFF arrives as -1,
        // which is LVSCW_AUTOSIZE, and not as 65535.
        return SetColumnWidth(h, l, static_cast<int>(wp), static_cast<int>(static_cast<short>(LOWORD(lp))));
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(l->header);
    case LVM_GETIMAGELIST:
        return wp < 3 ? reinterpret_cast<LRESULT>(l->images[wp]) : 0;
    case LVM_SETIMAGELIST: {
        if (wp >= 3)
            return 0;
        HIMAGELIST old = l->images[wp];
        l->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
        Repaint(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(l->exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = l->exStyle;
        // A mask of 0 means that all bits are replaced. Otherwise only the masked bits change:
        // mask and value both LVS_EX_CHECKBOXES switch check boxes on and keep the other styles.
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        l->exStyle = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
        // Check boxes give every row an unchecked box.
        if ((l->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
            for (Row& r : l->rows)
                if (!(r.state & LVIS_STATEIMAGEMASK))
                    r.state |= INDEXTOSTATEIMAGEMASK(1);
        Repaint(h);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        // On entry left carries the LVIR_ code. It is passed by value, so ItemRect can then write
        // the result into the same RECT.
        return r && ItemRect(h, l, static_cast<int>(wp), 0, r->left, r);
    }
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r)
            return FALSE;
        // On entry top carries the sub-item and left the LVIR_ code; both are read before the RECT
        // is overwritten.
        int sub = r->top;
        int code = r->left;
        if (sub < 0 || (sub > 0 && std::find(l->columnSub.begin(), l->columnSub.end(), sub) == l->columnSub.end()))
            return FALSE;
        return ItemRect(h, l, static_cast<int>(wp), sub, code, r);
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        return info ? HitTest(h, l, info, false) : -1;
    }
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        return info ? HitTest(h, l, info, true) : -1;
    }
    case LVM_ENSUREVISIBLE: {
        int row = static_cast<int>(wp);
        if (!ValidRow(l, row))
            return FALSE;
        RECT client;
        GetClientRect(h, &client);
        // At least one row counts as a page, so even a very small window brings the requested row
        // to the top instead of scrolling past it.
        int page = std::max(1, (static_cast<int>(client.bottom) - HeaderHeight(h, l)) / kRowHeight);
        if (row < l->top)
            l->top = row;
        else if (row >= l->top + page)
            l->top = row - page + 1;
        Repaint(h);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return l->top;
    case LVM_GETCOUNTPERPAGE: {
        RECT client;
        GetClientRect(h, &client);
        // Counts whole rows only and may be 0: a client height of 100 under a header of 20 gives
        // 80 / 17 = 4.
        return std::max(0, (static_cast<int>(client.bottom) - HeaderHeight(h, l)) / kRowHeight);
    }
    case LVM_SETBKCOLOR:
        l->bk = static_cast<COLORREF>(lp);
        Repaint(h);
        return TRUE;
    case LVM_SETTEXTCOLOR:
        l->text = static_cast<COLORREF>(lp);
        Repaint(h);
        return TRUE;
    case LVM_SETTEXTBKCOLOR:
        l->textBk = static_cast<COLORREF>(lp);
        Repaint(h);
        return TRUE;
    case LVM_MAPINDEXTOID: {
        int row = static_cast<int>(wp);
        return ValidRow(l, row) ? static_cast<LRESULT>(l->rows[static_cast<size_t>(row)].id) : -1;
    }
    case LVM_MAPIDTOINDEX:
        for (int i = 0; i < Count(l); ++i)
            if (l->rows[static_cast<size_t>(i)].id == static_cast<UINT>(wp))
                return i;
        return -1;
    case LVM_FINDITEMW: {
        auto* f = reinterpret_cast<const LVFINDINFOW*>(lp);
        if (!f)
            return -1;
        int start = static_cast<int>(wp);
        // The search begins after the start row, so -1 searches from row 0 and passing the last
        // hit continues from there. It does not wrap round to the beginning.
        for (int i = std::max(start + 1, 0); i < Count(l); ++i) {
            // A search by lParam takes precedence; the string flags are then not looked at.
            if (f->flags & LVFI_PARAM) {
                if (l->rows[static_cast<size_t>(i)].lParam == f->lParam)
                    return i;
            } else if ((f->flags & (LVFI_STRING | LVFI_PARTIAL)) && f->psz) {
                std::u16string want(f->psz), have = CellText(h, l, i, 0);
                // Only A to Z are folded to lower case; other letters must match exactly.
                auto fold = [](std::u16string s) {
                    for (auto& c : s)
                        if (c >= u'A' && c <= u'Z')
                            c = static_cast<char16_t>(c + 32);
                    return s;
                };
                want = fold(want);
                have = fold(have);
                // Partial means a match at the beginning: "rep" finds "Report" but not "My
                // report". Without that flag the whole text must be equal.
                if ((f->flags & LVFI_PARTIAL) ? have.compare(0, want.size(), want) == 0 : have == want)
                    return i;
            }
        }
        return -1;
    }
    case LVM_SORTITEMS: {
        auto cmp = reinterpret_cast<PFNLVCOMPARE>(lp);
        if (!cmp)
            return FALSE;
        LPARAM data = static_cast<LPARAM>(wp);
        // The comparer sees the lParam values of two rows, not their indexes, and must order them
        // consistently. Rows it calls equal keep their order. State, texts and ids travel with the
        // row, so selection and check marks stay on the same item.
        std::stable_sort(l->rows.begin(), l->rows.end(),
                         [&](const Row& a, const Row& b) { return cmp(a.lParam, b.lParam, data) < 0; });
        Repaint(h);
        return TRUE;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace kestrel::user::cc {

// CS_DBLCLKS is needed for the window to receive WM_LBUTTONDBLCLK, which Click turns into
// NM_DBLCLK and LVN_ITEMACTIVATE.
void RegisterList(State& s) { RegisterControl(s, WC_LISTVIEWW, ListProc, CS_DBLCLKS); }

}  // namespace kestrel::user::cc
