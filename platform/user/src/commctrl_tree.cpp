// The tree control "SysTreeView32": items with text, data, images and
// states, expansion, selection with its notifications, hit tests on fixed
// rows, custom draw, and deletion that tells the parent of every item,
// children first, while the parent may delete more items from its handler.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "commctrl_internal.h"

using namespace kestrel::user;
using namespace kestrel::user::cc;

// One node of the tree, linked four ways. A top-level item's parent is Tree::root and not null, so
// a null parent marks the root itself; the upward walks stop on that test and leave the root out.
struct _TREEITEM {
    std::u16string text;
    bool textCallback = false;
    LPARAM lParam = 0;
    int image = 0;
    int selImage = 0;
    int children = 0;  // cChildren as set; I_CHILDRENCALLBACK asks the parent
    // False until TVIF_CHILDREN sets cChildren. From then on that value, and not the child list,
    // decides whether the item counts as having children.
    bool childrenSet = false;
    UINT state = 0;
    _TREEITEM* parent = nullptr;
    _TREEITEM* first = nullptr;
    _TREEITEM* next = nullptr;
    _TREEITEM* prev = nullptr;
    // Set on entry to DeleteItem and kept until the item is freed. Loops over siblings skip such
    // items, because a call further up the stack is already taking them down.
    bool deleting = false;
};

namespace {

using Item = _TREEITEM;

// State of one tree window. An item is owned by live while it is in the tree and by graveyard once
// DeleteItem has unlinked it. It is never in both, since the destructor deletes what live holds
// and graveyard frees its own.
struct Tree {
    Item root;  // its children are the top-level items
    std::unordered_set<Item*> live;
    std::vector<std::unique_ptr<Item>> graveyard;  // freed when the outermost deletion ends
    // Number of DeleteItem calls now on the stack. While it is above zero an outer call may still
    // read an unlinked item, so graveyard must not be cleared.
    int deleteDepth = 0;
    Item* selected = nullptr;
    Item* drop = nullptr;
    Item* top = nullptr;  // first visible row
    HIMAGELIST images[3] = {};
    int indent = 19;
    // Used as a divisor in HitTest and TVM_GETVISIBLECOUNT. TVM_SETITEMHEIGHT keeps it above zero.
    int itemHeight = 16;
    COLORREF bk = CLR_NONE;
    COLORREF text = CLR_NONE;
    HFONT font = nullptr;
    bool redraw = true;
    ~Tree()
    {
        for (Item* i : live)
            delete i;
    }
};

Tree* T(HWND h) { return Data<Tree>(h); }

// Looks the pointer up without reading through it, so a stale handle from the parent can be
// tested. This has to come before any access to the item's fields.
bool Valid(Tree* t, HTREEITEM h) { return h && t->live.count(h) != 0; }

// Walks the whole sibling list, so the cost grows with the number of children. The result is null
// when there are none.
Item* LastChild(Item* p)
{
    Item* c = p->first;
    while (c && c->next)
        c = c->next;
    return c;
}

bool Expanded(const Item* i) { return (i->state & TVIS_EXPANDED) != 0; }

// A nonzero cChildren counts even with no child items yet. That lets Expand send TVN_ITEMEXPANDING
// for an empty branch whose children the parent inserts in its handler.
bool HasChildren(const Item* i) { return i->childrenSet ? i->children != 0 : i->first != nullptr; }

// Rows shown, in order: top-level items and the children of expanded items.
void Visible(const Tree* t, std::vector<Item*>& out)
{
    // Depth-first walk with an explicit stack. Children are pushed last to first so that the first
    // is popped first. With A open over A1 and A2, followed by B, the stack starts as B, A;
    // popping A pushes A2 and A1, and the rows come out as A, A1, A2, B.
    std::vector<Item*> stack;
    for (Item* c = LastChild(const_cast<Item*>(&t->root)); c; c = c->prev)
        stack.push_back(c);
    while (!stack.empty()) {
        Item* i = stack.back();
        stack.pop_back();
        out.push_back(i);
        if (Expanded(i))
            for (Item* c = LastChild(i); c; c = c->prev)
                stack.push_back(c);
    }
}

// Counts the ancestors below the root: 0 for a top-level item, 1 for its child. The root has no
// parent, which ends the loop before it is counted.
int Level(const Item* i)
{
    int n = 0;
    for (const Item* p = i->parent; p && p->parent; p = p->parent)
        ++n;
    return n;
}

void Repaint(HWND h) { RepaintUnlessFrozen<Tree>(h); }

void FillItem(HWND h, Tree* t, Item* i, TVITEMW& out)
{
    out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out.hItem = i;
    out.lParam = i->lParam;
    out.state = i->state;
    out.stateMask = 0xFFFF;
    out.iImage = i->image;
    out.iSelectedImage = i->selImage;
}

// Sends one TVN_* notice with copies of the items' fields and returns the parent's answer. The
// handler may delete items or the whole tree, so callers fetch T(h) again and test their items
// with Valid before using them.
LRESULT NotifyTree(HWND h, UINT code, Item* oldItem, Item* newItem, UINT action)
{
    Tree* t = T(h);
    NMTREEVIEWW nm{};
    nm.action = action;
    if (oldItem)
        FillItem(h, t, oldItem, nm.itemOld);
    if (newItem)
        FillItem(h, t, newItem, nm.itemNew);
    DWORD pos = GetMessagePos();
    // GetMessagePos gives screen coordinates. The notice carries client ones, hence the
    // conversion.
    nm.ptDrag = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    ScreenToClient(h, &nm.ptDrag);
    return Notify(h, code, &nm.hdr);
}

// Moves the selection, or clears it when i is null. It reports true when i is selected already,
// without a notice, and false when the parent refuses or when the tree or i is gone after
// TVN_SELCHANGING.
bool Select(HWND h, Tree* t, Item* i, UINT action)
{
    if (i == t->selected)
        return true;
    Item* old = t->selected;
    if (NotifyTree(h, TVN_SELCHANGINGW, old, i, action))
        return false;
    t = T(h);
    if (!t || (i && !Valid(t, i)))
        return false;
    // The handler may have deleted the old item, so its state is touched only if it is still live.
    if (old && Valid(t, old))
        old->state &= ~TVIS_SELECTED;
    t->selected = i;
    // Ancestors are opened by setting the state bit directly, so no TVN_ITEMEXPANDING goes out for
    // them and the parent cannot refuse.
    if (i) {
        i->state |= TVIS_SELECTED;
        // A selected item is shown: its ancestors open.
        for (Item* p = i->parent; p && p->parent; p = p->parent)
            p->state |= TVIS_EXPANDED;
    }
    NotifyTree(h, TVN_SELCHANGEDW, old && Valid(t, old) ? old : nullptr, i, action);
    Repaint(h);
    return true;
}

// Opens or closes one item. The result is false when nothing was done: the state was already the
// wanted one, there are no children, the parent refused, or the item went away in the handler.
bool Expand(HWND h, Tree* t, Item* i, UINT code)
{
    // TVE_TOGGLE is the TVE_COLLAPSE and TVE_EXPAND bits together, so it serves as the mask that
    // drops the modifier flags. A toggle is then turned into the one action that changes the
    // present state, and the notices carry that action.
    UINT what = code & TVE_TOGGLE;
    if (what == TVE_TOGGLE)
        what = Expanded(i) ? TVE_COLLAPSE : TVE_EXPAND;
    bool open = what == TVE_EXPAND;
    // TVE_COLLAPSERESET goes on even for an item that is closed already, because it still has to
    // clear TVIS_EXPANDEDONCE.
    if (open == Expanded(i) && !(code & TVE_COLLAPSERESET))
        return false;
    if (!HasChildren(i))
        return false;
    if (NotifyTree(h, TVN_ITEMEXPANDINGW, nullptr, i, what))
        return false;
    t = T(h);
    if (!t || !Valid(t, i))
        return false;
    if (open)
        i->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        i->state &= ~TVIS_EXPANDED;
    if (code & TVE_COLLAPSERESET)
        i->state &= ~TVIS_EXPANDEDONCE;
    // A selection inside a collapsed branch moves to the branch.
    if (!open && t->selected)
        for (Item* p = t->selected->parent; p; p = p->parent)
            if (p == i) {
                Select(h, t, i, TVC_UNKNOWN);
                // Select runs the parent's handlers, which may change the chain of ancestors, so
                // the walk ends here.
                break;
            }
    NotifyTree(h, TVN_ITEMEXPANDEDW, nullptr, i, what);
    Repaint(h);
    return true;
}

// Takes the item out of its sibling list but leaves its own parent and first alone. For a first
// child the parent's head pointer moves on to the next sibling.
void Unlink(Item* i)
{
    Item* p = i->parent;
    if (i->prev)
        i->prev->next = i->next;
    else if (p && p->first == i)
        p->first = i->next;
    if (i->next)
        i->next->prev = i->prev;
    i->prev = i->next = nullptr;
}

// Deletes a branch from the bottom up, with a TVN_DELETEITEM for each item. The handler may call
// back into this function. Suppose the notice for child C makes the parent delete C's own parent
// P: the inner call skips C, finishes P at depth 2 and puts it in the graveyard. C's call then
// still finds P to unlink from, and the memory is freed when the depth returns to 0.
BOOL DeleteItem(HWND h, Item* i)
{
    Tree* t = T(h);
    if (!t || !Valid(t, i))
        return FALSE;
    // A second request for an item already on its way out succeeds without a second notice.
    if (i->deleting)
        return TRUE;
    i->deleting = true;
    ++t->deleteDepth;
    // Children first; the handler may have deleted any of them meanwhile.
    for (;;) {
        // The search starts again from the head after each child, because the handler may have
        // removed or added siblings and a saved next pointer could be stale.
        Item* c = i->first;
        while (c && c->deleting)
            c = c->next;
        if (!c)
            break;
        DeleteItem(h, c);
        t = T(h);
        // The window's state went away during the notice, so i must not be touched any more.
        if (!t)
            return TRUE;
    }
    // Sent while the item is still linked and live, so the handler can still query it and release
    // what its lParam refers to.
    NotifyTree(h, TVN_DELETEITEMW, i, nullptr, TVC_UNKNOWN);
    t = T(h);
    if (!t)
        return TRUE;
    // Every pointer the tree keeps to this item is dropped before the item leaves live.
    if (t->selected == i)
        t->selected = nullptr;
    if (t->drop == i)
        t->drop = nullptr;
    if (t->top == i)
        t->top = nullptr;
    Unlink(i);
    // Children still being deleted by an outer call keep a parent to unlink from.
    t->live.erase(i);
    t->graveyard.emplace_back(i);
    if (--t->deleteDepth == 0)
        t->graveyard.clear();
    Repaint(h);
    return TRUE;
}

// Starts over at the first top-level item after each deletion, since handlers may change the list,
// and passes over items that an outer call is deleting. An empty tree gives TRUE as well.
BOOL DeleteAll(HWND h)
{
    for (;;) {
        Tree* t = T(h);
        if (!t)
            return TRUE;
        Item* c = t->root.first;
        while (c && c->deleting)
            c = c->next;
        if (!c)
            return TRUE;
        DeleteItem(h, c);
    }
}

// Copies just the fields named in mask, so the same code serves a new item and TVM_SETITEM.
void SetFromItem(Item* i, const TVITEMW& in)
{
    if (in.mask & TVIF_TEXT) {
        i->textCallback = in.pszText == LPSTR_TEXTCALLBACKW;
        i->text = CopyIn(in.pszText);
    }
    if (in.mask & TVIF_PARAM)
        i->lParam = in.lParam;
    if (in.mask & TVIF_IMAGE)
        i->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        i->selImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN) {
        i->children = in.cChildren;
        i->childrenSet = true;
    }
    if (in.mask & TVIF_STATE) {
        // Selection goes through TVM_SELECTITEM only.
        UINT mask = in.stateMask & ~TVIS_SELECTED;
        // Bits outside the mask keep their old value. With state 0x22, stateMask 0x12 and new
        // state 0x10, the selection bit 0x02 drops out of the mask, which leaves 0x10, and the
        // result is 0x32.
        i->state = (i->state & ~mask) | (in.state & mask);
    }
}

// Gives the stored text, or asks the parent for it when the item was set with LPSTR_TEXTCALLBACK.
// Such a call runs the parent's handler, so measuring, sorting and painting can all send notices.
std::u16string TextOf(HWND h, Item* i)
{
    if (!i->textCallback)
        return i->text;
    NMTVDISPINFOW di{};
    WCHAR buf[260] = {};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = i;
    di.item.lParam = i->lParam;
    di.item.pszText = buf;
    di.item.cchTextMax = 260;
    Notify(h, TVN_GETDISPINFOW, &di.hdr);
    // The parent may fill buf or point pszText at its own string, so the pointer is read back
    // after the notice. The buffer starts zeroed, and an unanswered notice gives empty text.
    return di.item.pszText ? std::u16string(di.item.pszText) : std::u16string();
}

HTREEITEM Insert(HWND h, Tree* t, const TVINSERTSTRUCTW* in)
{
    if (!in)
        return nullptr;
    Item* parent = (in->hParent == TVI_ROOT || !in->hParent) ? &t->root : in->hParent;
    // An item that is being deleted takes no new children, as its own deletion would have to find
    // them too.
    if (parent != &t->root && (!Valid(t, parent) || parent->deleting))
        return nullptr;
    auto fresh = std::make_unique<Item>();
    Item* i = fresh.get();
    SetFromItem(i, in->item);
    i->state &= ~TVIS_SELECTED;
    i->parent = parent;
    HTREEITEM after = in->hInsertAfter;
    Item* prev = nullptr;
    // The TVI_* values are markers and not real items, so they are compared before anything reads
    // through the handle. Valid likewise has to come before after->parent.
    if (after == TVI_FIRST) {
        prev = nullptr;
    } else if (after == TVI_SORT) {
        for (Item* c = parent->first; c; c = c->next) {
            // Stops at the first sibling with greater text, so a new item goes behind those with
            // equal text.
            if (TextOf(h, c) > i->text)
                break;
            prev = c;
        }
    } else if (after == TVI_LAST || !after || !Valid(t, after) || after->parent != parent) {
        // An insert-after handle that is stale or belongs to another parent puts the item at the
        // end.
        prev = LastChild(parent);
    } else {
        prev = after;
    }
    i->prev = prev;
    i->next = prev ? prev->next : parent->first;
    if (i->next)
        i->next->prev = i;
    if (prev)
        prev->next = i;
    else
        parent->first = i;
    // From here live owns the item; until then fresh would free it on an early exit.
    t->live.insert(fresh.release());
    Repaint(h);
    return i;
}

HTREEITEM Next(HWND h, Tree* t, UINT code, Item* i)
{
    // These codes ask about the tree as a whole and ignore the item, so they are answered before i
    // is checked.
    switch (code) {
    case TVGN_ROOT:
        return t->root.first;
    case TVGN_CARET:
        return t->selected;
    case TVGN_DROPHILITE:
        return t->drop;
    case TVGN_FIRSTVISIBLE: {
        std::vector<Item*> rows;
        Visible(t, rows);
        // The stored top item may lie in a branch that has since been closed. It then is not among
        // the rows and the first row stands in.
        if (t->top && std::find(rows.begin(), rows.end(), t->top) != rows.end())
            return t->top;
        return rows.empty() ? nullptr : rows.front();
    }
    case TVGN_LASTVISIBLE: {
        std::vector<Item*> rows;
        Visible(t, rows);
        return rows.empty() ? nullptr : rows.back();
    }
    default:
        break;
    }
    if (!Valid(t, i))
        return nullptr;
    switch (code) {
    case TVGN_NEXT:
        return i->next;
    case TVGN_PREVIOUS:
        return i->prev;
    case TVGN_PARENT:
        // The root is internal, so a top-level item reports no parent.
        return i->parent == &t->root ? nullptr : i->parent;
    case TVGN_CHILD:
        return i->first;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        std::vector<Item*> rows;
        Visible(t, rows);
        auto it = std::find(rows.begin(), rows.end(), i);
        if (it == rows.end())
            return nullptr;
        if (code == TVGN_NEXTVISIBLE)
            return it + 1 == rows.end() ? nullptr : *(it + 1);
        return it == rows.begin() ? nullptr : *(it - 1);
    }
    default:
        return nullptr;
    }
}

// Index of the first row to show, or 0 when no top item is set or it is hidden in a closed branch.
int TopRow(Tree* t, const std::vector<Item*>& rows)
{
    auto it = t->top ? std::find(rows.begin(), rows.end(), t->top) : rows.end();
    return it == rows.end() ? 0 : static_cast<int>(it - rows.begin());
}

// Gives an item's row in client coordinates, or false when it lies in a closed branch. Rows above
// the top one get negative coordinates. The item is looked up by comparing pointers and is not
// read before it is found.
bool ItemRect(HWND h, Tree* t, Item* i, bool textOnly, RECT* r)
{
    std::vector<Item*> rows;
    Visible(t, rows);
    auto it = std::find(rows.begin(), rows.end(), i);
    if (it == rows.end())
        return false;
    int row = static_cast<int>(it - rows.begin()) - TopRow(t, rows);
    RECT client;
    GetClientRect(h, &client);
    r->top = row * t->itemHeight;
    r->bottom = r->top + t->itemHeight;
    r->left = 0;
    r->right = client.right;
    if (textOnly) {
        DWORD style = Style(h);
        int level = Level(i) + ((style & TVS_LINESATROOT) ? 1 : 0);
        // Text starts after the indent, the image column if there is one, and a gap of 2. At level
        // 1 with TVS_LINESATROOT, indent 19 and no images this is 2 * 19 + 0 + 2 = 40; with images
        // it is 58.
        r->left = level * t->indent + (t->images[TVSIL_NORMAL] ? 18 : 0) + 2;
        r->right = r->left + TextWidth(h, t->font, TextOf(h, i)) + 4;
    }
    return true;
}

// Finds the row under a point and the part of the row that was hit. Points outside the client area
// get a direction flag and no item.
Item* HitTest(HWND h, Tree* t, TVHITTESTINFO* info)
{
    info->hItem = nullptr;
    RECT client;
    GetClientRect(h, &client);
    POINT p = info->pt;
    if (p.x < 0) {
        info->flags = TVHT_TOLEFT;
        return nullptr;
    }
    if (p.x >= client.right) {
        info->flags = TVHT_TORIGHT;
        return nullptr;
    }
    if (p.y < 0) {
        info->flags = TVHT_ABOVE;
        return nullptr;
    }
    if (p.y >= client.bottom) {
        info->flags = TVHT_BELOW;
        return nullptr;
    }
    std::vector<Item*> rows;
    Visible(t, rows);
    // With y 40, height 16 and top row 3 this is 2 + 3, so rows[5].
    int row = p.y / t->itemHeight + TopRow(t, rows);
    if (row >= static_cast<int>(rows.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    Item* i = rows[static_cast<size_t>(row)];
    info->hItem = i;
    RECT text;
    ItemRect(h, t, i, true, &text);
    // Undoes the sum in ItemRect to find the columns left of the text. With text at 58, images and
    // indent 19, the icon covers 38 to 57, the button 19 to 37, and anything left of that is
    // indent.
    int imageLeft = text.left - (t->images[TVSIL_NORMAL] ? 18 : 0) - 2;
    int buttonLeft = imageLeft - t->indent;
    if (p.x >= text.right)
        info->flags = TVHT_ONITEMRIGHT;
    else if (p.x >= text.left)
        info->flags = TVHT_ONITEMLABEL;
    else if (p.x >= imageLeft && t->images[TVSIL_NORMAL])
        info->flags = TVHT_ONITEMICON;
    else if (p.x >= buttonLeft && (Style(h) & TVS_HASBUTTONS) && HasChildren(i) &&
             (i->parent != &t->root || (Style(h) & TVS_LINESATROOT)))
        info->flags = TVHT_ONITEMBUTTON;
    else
        info->flags = TVHT_ONITEMINDENT;
    return i;
}

// The rows of a paint; false when the tree went away during a notification.
bool PaintRows(HWND h, NMTVCUSTOMDRAW& cd, HDC dc, const RECT& client, LRESULT want, COLORREF bk)
{
    Tree* t = T(h);
    std::vector<Item*> rows;
    Visible(t, rows);
    for (size_t r = static_cast<size_t>(TopRow(t, rows)); r < rows.size(); ++r) {
        Item* i = rows[r];
        RECT row;
        // ItemRect builds the rows afresh, so an item deleted by an earlier notice is not found
        // and the loop ends before i is read.
        if (!ItemRect(h, t, i, false, &row) || row.top >= client.bottom)
            break;
        bool sel = i == t->selected || (i->state & TVIS_DROPHILITED);
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.rc = row;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(i);
        cd.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | (GetFocus() == h && sel ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = i->lParam;
        cd.iLevel = Level(i);
        // The default colours are put into cd before the notice, so the parent can change them
        // there; the drawing below reads them back from cd.
        cd.clrText =
            sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : (t->text == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t->text);
        cd.clrTextBk = sel ? GetSysColor(COLOR_HIGHLIGHT) : bk;
        LRESULT item = (want & CDRF_NOTIFYITEMDRAW) ? Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr) : CDRF_DODEFAULT;
        t = T(h);
        if (!t)
            break;
        if (!(item & CDRF_SKIPDEFAULT) && Valid(t, i)) {
            RECT text;
            ItemRect(h, t, i, true, &text);
            if (cd.clrTextBk != bk)
                Fill(dc, text, cd.clrTextBk);
            SetTextColor(dc, cd.clrText);
            std::u16string s = TextOf(h, i);
            RECT tr = text;
            tr.left += 2;
            DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &tr, 0x20 | 0x4 | 0x800);
        }
        if (item & CDRF_NOTIFYPOSTPAINT) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            Notify(h, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        }
    }
    return t != nullptr;
}

void Paint(HWND h)
{
    // One cd serves the whole paint, and PaintRows refills its item fields for each row.
    NMTVCUSTOMDRAW cd{};
    PaintCustomDrawn(h, cd, T, [&](HDC dc, const RECT& client, LRESULT want, COLORREF bk) {
        return PaintRows(h, cd, dc, client, want, bk);
    });
}

// The parent hears of the key first and may change or destroy the tree, so the state is fetched
// again before the key acts.
void Key(HWND h, Tree* t, WPARAM vk)
{
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    Notify(h, TVN_KEYDOWN, &kd.hdr);
    t = T(h);
    if (!t)
        return;
    Item* i = t->selected;
    std::vector<Item*> rows;
    Visible(t, rows);
    if (rows.empty())
        return;
    // With no selection among the rows shown, Up and Down both go to the first row. At either end
    // they pick the same item again, which Select treats as done.
    auto it = i ? std::find(rows.begin(), rows.end(), i) : rows.end();
    switch (vk) {
    case VK_DOWN:
        Select(h, t, it == rows.end() ? rows.front() : (it + 1 == rows.end() ? *it : *(it + 1)), TVC_BYKEYBOARD);
        break;
    case VK_UP:
        Select(h, t, it == rows.end() ? rows.front() : (it == rows.begin() ? *it : *(it - 1)), TVC_BYKEYBOARD);
        break;
    case VK_HOME:
        Select(h, t, rows.front(), TVC_BYKEYBOARD);
        break;
    case VK_END:
        Select(h, t, rows.back(), TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        // Right opens a closed item and, on an open one, steps to its first child. Left mirrors
        // this by closing first and then stepping to the parent.
        if (i && HasChildren(i)) {
            if (!Expanded(i))
                Expand(h, t, i, TVE_EXPAND);
            else if (i->first)
                Select(h, t, i->first, TVC_BYKEYBOARD);
        }
        break;
    case VK_LEFT:
        if (i && Expanded(i))
            Expand(h, t, i, TVE_COLLAPSE);
        else if (i && i->parent != &t->root)
            Select(h, t, i->parent, TVC_BYKEYBOARD);
        break;
    case VK_RETURN:
        Notify(h, NM_RETURN, nullptr);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Tree* t = T(h);
    if (!t && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wp, lp);
    LRESULT answer = 0;
    if (t && AnswerViewMessage(h, t, msg, wp, lp, Paint, &answer))
        return answer;
    switch (msg) {
    case WM_NCCREATE:
        if (!Attach<Tree>(h))
            return FALSE;
        return DefWindowProcW(h, msg, wp, lp);
    case WM_DESTROY:
        // The parent is told of every item while the window and its state still exist. The state
        // itself goes later, in WM_NCDESTROY.
        DeleteAll(h);
        return 0;
    case WM_NCDESTROY:
        Detach(h);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_KEYDOWN:
        Key(h, t, wp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        // SetFocus sends messages, whose handlers may destroy the tree.
        t = T(h);
        if (!t)
            return 0;
        TVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        Item* i = HitTest(h, t, &hit);
        if (msg == WM_RBUTTONDOWN) {
            Notify(h, NM_RCLICK, nullptr);
            return 0;
        }
        // A press on the button toggles the branch and leaves the selection where it is. The
        // second press of a double click arrives as WM_LBUTTONDBLCLK and toggles again.
        if (i && (hit.flags & TVHT_ONITEMBUTTON)) {
            Expand(h, t, i, TVE_TOGGLE);
        } else if (i && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))) {
            if (msg == WM_LBUTTONDOWN)
                Select(h, t, i, TVC_BYMOUSE);
            else if (!Notify(h, NM_DBLCLK, nullptr) && (t = T(h)) && Valid(t, i))
                Expand(h, t, i, TVE_TOGGLE);
            if (msg == WM_LBUTTONDBLCLK)
                return 0;
        }
        if (msg == WM_LBUTTONDOWN)
            Notify(h, NM_CLICK, nullptr);
        return 0;
    }
    case TVM_INSERTITEMW:
        return reinterpret_cast<LRESULT>(Insert(h, t, reinterpret_cast<const TVINSERTSTRUCTW*>(lp)));
    case TVM_DELETEITEM: {
        HTREEITEM i = reinterpret_cast<HTREEITEM>(lp);
        if (i == TVI_ROOT || !i)
            return DeleteAll(h);
        return DeleteItem(h, i);
    }
    case TVM_EXPAND: {
        Item* i = reinterpret_cast<HTREEITEM>(lp);
        return Valid(t, i) && Expand(h, t, i, static_cast<UINT>(wp));
    }
    case TVM_GETITEMRECT: {
        RECT* r = reinterpret_cast<RECT*>(lp);
        if (!r)
            return FALSE;
        // On input the start of the RECT holds the item handle. It has to be read before ItemRect
        // writes the result over it.
        Item* i = *reinterpret_cast<HTREEITEM*>(r);
        return Valid(t, i) && ItemRect(h, t, i, wp != 0, r);
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT:
        return t->indent;
    case TVM_SETINDENT:
        t->indent = std::max(static_cast<int>(wp), 4);
        Repaint(h);
        return 0;
    case TVM_GETIMAGELIST:
        return wp < 3 ? reinterpret_cast<LRESULT>(t->images[wp]) : 0;
    case TVM_SETIMAGELIST: {
        if (wp >= 3)
            return 0;
        HIMAGELIST old = t->images[wp];
        t->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
        Repaint(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(h, t, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp)));
    case TVM_SELECTITEM: {
        Item* i = reinterpret_cast<HTREEITEM>(lp);
        if (i && !Valid(t, i))
            return FALSE;
        if (wp == TVGN_CARET)
            return Select(h, t, i, TVC_UNKNOWN);
        if (wp == TVGN_DROPHILITE) {
            if (t->drop && Valid(t, t->drop))
                t->drop->state &= ~TVIS_DROPHILITED;
            t->drop = i;
            if (i)
                i->state |= TVIS_DROPHILITED;
            Repaint(h);
            return TRUE;
        }
        if (wp == TVGN_FIRSTVISIBLE) {
            t->top = i;
            Repaint(h);
            return TRUE;
        }
        return FALSE;
    }
    case TVM_GETVISIBLECOUNT: {
        RECT client;
        GetClientRect(h, &client);
        return client.bottom / t->itemHeight;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
        return info ? reinterpret_cast<LRESULT>(HitTest(h, t, info)) : 0;
    }
    case TVM_SORTCHILDREN: {
        Item* p = (!lp || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT) ? &t->root : reinterpret_cast<HTREEITEM>(lp);
        if (p != &t->root && !Valid(t, p))
            return FALSE;
        std::vector<Item*> kids;
        // The children are gathered first and all links rebuilt afterwards. The sort is stable, so
        // equal texts keep their order. Each comparison may ask the parent for callback text.
        for (Item* c = p->first; c; c = c->next)
            kids.push_back(c);
        std::stable_sort(kids.begin(), kids.end(), [&](Item* a, Item* b) { return TextOf(h, a) < TextOf(h, b); });
        p->first = nullptr;
        Item* prev = nullptr;
        for (Item* c : kids) {
            c->prev = prev;
            c->next = nullptr;
            if (prev)
                prev->next = c;
            else
                p->first = c;
            prev = c;
        }
        Repaint(h);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
        Item* i = reinterpret_cast<HTREEITEM>(lp);
        if (!Valid(t, i))
            return FALSE;
        bool changed = false;
        for (Item* p = i->parent; p && p->parent; p = p->parent)
            if (!Expanded(p)) {
                Expand(h, t, p, TVE_EXPAND);
                changed = true;
            }
        return changed;
    }
    case TVM_SETITEMHEIGHT: {
        int old = t->itemHeight;
        // The height is read as a signed 16-bit value, so -1, like 0, restores the default of 16.
        int v = static_cast<int>(static_cast<short>(wp));
        t->itemHeight = v <= 0 ? 16 : v;
        Repaint(h);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return t->itemHeight;
    case TVM_SETBKCOLOR: {
        COLORREF old = t->bk;
        t->bk = static_cast<COLORREF>(lp);
        Repaint(h);
        return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(static_cast<COLORREF>(t->bk == CLR_NONE ? static_cast<COLORREF>(-1) : t->bk));
    case TVM_SETTEXTCOLOR: {
        COLORREF old = t->text;
        t->text = static_cast<COLORREF>(lp);
        Repaint(h);
        return static_cast<LRESULT>(old);
    }
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(t->text);
    case TVM_GETITEMSTATE: {
        Item* i = reinterpret_cast<HTREEITEM>(wp);
        return Valid(t, i) ? (i->state & static_cast<UINT>(lp)) : 0;
    }
    case TVM_GETITEMW: {
        auto* it = reinterpret_cast<TVITEMW*>(lp);
        if (!it || !Valid(t, it->hItem))
            return FALSE;
        Item* i = it->hItem;
        if (it->mask & TVIF_TEXT)
            CopyOut(TextOf(h, i), it->pszText, it->cchTextMax);
        if (it->mask & TVIF_PARAM)
            it->lParam = i->lParam;
        if (it->mask & TVIF_IMAGE)
            it->iImage = i->image;
        if (it->mask & TVIF_SELECTEDIMAGE)
            it->iSelectedImage = i->selImage;
        if (it->mask & TVIF_STATE)
            it->state = i->state & it->stateMask;
        // Without a set cChildren the answer comes from the real child list as 1 or 0.
        if (it->mask & TVIF_CHILDREN)
            it->cChildren = i->childrenSet ? i->children : (i->first ? 1 : 0);
        return TRUE;
    }
    case TVM_SETITEMW: {
        auto* it = reinterpret_cast<const TVITEMW*>(lp);
        if (!it || !Valid(t, it->hItem))
            return FALSE;
        SetFromItem(it->hItem, *it);
        Repaint(h);
        return TRUE;
    }
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace kestrel::user::cc {

// CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, on which TreeProc relies.
void RegisterTree(State& s) { RegisterControl(s, WC_TREEVIEWW, TreeProc, CS_DBLCLKS); }

}  // namespace kestrel::user::cc
