// Menus: handles, items and their states, menu templates (MENU and MENUEX
// layouts), window menus, and popup menus answered by the responder.
//
// TrackPopupMenu asks the responder (kind "popupmenu"): the prompt's text
// lists the menu, one line per item ("<id>\t<text>" for a command, ">\t<text>"
// for a submenu, "-" for a separator, two spaces of indent per level, and
// "\tchecked", "\tgrayed", "\tdefault" after an item in those states); the
// answer's value is the command picked, 0 for none (the default). A command
// that is not an enabled command of the menu counts as none.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrel/responder.h"
#include "kestrel/utf.h"
#include "user_internal.h"

using namespace kestrel::user;

namespace {

// The flag bits an item keeps in Item::type; the state bits below go to Item::state. The two masks
// share no bit, so GetMenuState can join both fields with a plain OR. MF_POPUP is in neither: an
// item is a submenu when its sub handle is set.
constexpr UINT kTypeBits = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK |
                           MFT_RADIOCHECK | MF_RIGHTJUSTIFY | MFT_RIGHTORDER;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// One menu entry. The text is an owned copy, while the bitmap handles and data are values the
// caller supplied, which are stored and handed back without being opened or freed here.
struct Item {
    UINT type = 0;
    UINT state = 0;
    // The command id. For a submenu item made from flags or a standard template it is the
    // submenu's handle cut to 32 bits.
    UINT id = 0;
    // Non-null marks a submenu item. It is a handle and not a pointer, so it may outlive its menu;
    // readers look it up again through Get.
    HMENU sub = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
    // The check-mark pair is set and read through MIIM_CHECKMARKS.
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
};

struct Menu {
    std::vector<Item> items;
    bool popup = false;
};

// Guards the menu table, the system menu table and the handle counter. It is not recursive, so a
// function that takes it must not call another exported menu function, or send a message, while
// holding it. It is allocated once and not freed, which keeps it usable while other statics are
// destroyed at exit.
std::mutex& MenuMutex()
{
    static auto* m = new std::mutex();
    return *m;
}

// Every live menu, keyed by handle value. Being listed here is what makes a handle valid.
std::unordered_map<std::uintptr_t, Menu>& Menus()
{
    static auto* m = new std::unordered_map<std::uintptr_t, Menu>();
    return *m;
}

// The system menu built for a window, added on the first GetSystemMenu call and dropped on revert
// or when the window's menus are forgotten.
std::unordered_map<HWND, HMENU>& SystemMenus()
{
    static auto* m = new std::unordered_map<HWND, HMENU>();
    return *m;
}

std::uintptr_t g_nextMenu = 0x7E000004;

// Callers hold MenuMutex().
Menu* Get(HMENU h)
{
    auto it = Menus().find(reinterpret_cast<std::uintptr_t>(h));
    if (it == Menus().end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Callers hold MenuMutex(). Handles run 0x7E000004, 0x7E000008 and so on; the counter is not
// turned back when a menu is destroyed, so a stale handle does not come to name a newer menu.
HMENU NewMenuLocked(bool popup)
{
    std::uintptr_t h = g_nextMenu;
    g_nextMenu += 4;
    Menus()[h].popup = popup;
    return reinterpret_cast<HMENU>(h);
}

// The item `value` names: by position in `menu`, or by command anywhere in
// it (depth first, submenus included). `owner` is the menu that holds it.
Item* FindItem(HMENU menu, UINT value, UINT flags, Menu** owner = nullptr, size_t* index = nullptr, int depth = 0)
{
    Menu* m = Get(menu);
    // A menu can be inserted beneath itself, because insertion checks just that the submenu
    // exists. The depth limit ends the recursion in that case.
    if (!m || depth > 32)
        return nullptr;
    // A position counts in the given menu alone; submenus are not entered.
    if (flags & MF_BYPOSITION) {
        if (value >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = value;
        return &m->items[value];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        // The submenu's contents are searched before the submenu item itself, so a command inside
        // wins over a match on the item. The item is matched by its submenu handle and not by its
        // id field.
        if (it.sub) {
            Item* inner = FindItem(it.sub, value, flags, owner, index, depth + 1);
            if (inner)
                return inner;
            if (reinterpret_cast<std::uintptr_t>(it.sub) == value) {
                if (owner)
                    *owner = m;
                if (index)
                    *index = i;
                return &it;
            }
        } else if (it.id == value && !(it.type & MF_SEPARATOR)) {
            if (owner)
                *owner = m;
            if (index)
                *index = i;
            return &it;
        }
    }
    return nullptr;
}

// Destroys a menu and the submenus below it. Callers hold MenuMutex(). An unknown handle is
// ignored, so a submenu that was already destroyed separately does no harm.
void DestroyLocked(HMENU h, int depth = 0)
{
    auto it = Menus().find(reinterpret_cast<std::uintptr_t>(h));
    if (it == Menus().end() || depth > 32)
        return;
    // The submenu handles are copied out because erasing the menu frees its items. Erasing before
    // recursing also means that a menu reachable from itself is found gone the second time.
    std::vector<HMENU> subs;
    for (auto& item : it->second.items)
        if (item.sub)
            subs.push_back(item.sub);
    Menus().erase(it);
    for (HMENU s : subs)
        DestroyLocked(s, depth + 1);
}

// An item from the flags of AppendMenu, InsertMenu and ModifyMenu.
bool ItemFromFlags(UINT flags, UINT_PTR id, LPCWSTR content, Item* out)
{
    Item it;
    it.type = flags & kTypeBits;
    it.state = flags & kStateBits;
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument carries a submenu handle, which must name a live menu.
        it.sub = reinterpret_cast<HMENU>(id);
        if (!Get(it.sub))
            return false;
        it.id = static_cast<UINT>(id);
    } else {
        it.id = static_cast<UINT>(id);
    }
    // What `content` means depends on the flags: a bitmap handle, the owner's own data, or a
    // string. It is dereferenced only in the last case, and not when it is a small integer in
    // place of a pointer.
    if (flags & MF_BITMAP)
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(content));
    else if (flags & MF_OWNERDRAW)
        it.data = reinterpret_cast<ULONG_PTR>(content);
    else if (!(flags & MF_SEPARATOR) && content && !IS_INTRESOURCE(content))
        it.text = content;
    *out = std::move(it);
    return true;
}

// --- templates ---

struct Cursor {
    const BYTE* p;
    const BYTE* end;  // null: not known
    bool ok = true;
    WORD Word()
    {
        if (end && p + 2 > end) {
            ok = false;
            return 0;
        }
        WORD v;
        std::memcpy(&v, p, 2);
        p += 2;
        return v;
    }
    DWORD Dword()
    {
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    std::u16string Sz()
    {
        std::u16string s;
        // Testing `ok` as well as the terminator ends the loop when the template stops in the
        // middle of a string.
        for (WORD c; ok && (c = Word()) != 0;)
            s += static_cast<char16_t>(c);
        return s;
    }
    // Rounds the position up to a multiple of 4 counted from the template's start, not from the
    // memory address: offset 5 becomes (5 + 3) / 4 * 4 = 8, and 8 stays 8.
    void Align4(const BYTE* base)
    {
        size_t off = static_cast<size_t>(p - base);
        p = base + (off + 3) / 4 * 4;
    }
};

// Reads one level of a MENU template into `menu`, calling itself for each submenu, until an item
// carries MF_END. Callers hold MenuMutex().
bool ParseStandard(Cursor& c, HMENU menu, int depth)
{
    if (depth > 32)
        return false;
    for (;;) {
        WORD flags = c.Word();
        // A failed read returns 0, which has no MF_END bit, so the loop relies on this test to
        // stop at the end of the data.
        if (!c.ok)
            return false;
        Item it;
        // A submenu entry has no id word: its text comes straight after the flags, followed by the
        // nested items. Reading an id here would shift all that follows.
        if (flags & MF_POPUP) {
            it.text = c.Sz();
            it.sub = NewMenuLocked(true);
            it.id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(it.sub));
            it.type = flags & kTypeBits & ~MF_POPUP;
            // MF_END has the same bit value as MF_HILITE, so the last item of a level would
            // otherwise be stored as highlighted. The command branch avoids this by naming the
            // states it keeps.
            it.state = flags & kStateBits & ~MF_END;
            if (!ParseStandard(c, it.sub, depth + 1))
                return false;
        } else {
            it.id = c.Word();
            it.text = c.Sz();
            it.type = flags & kTypeBits;
            it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
            // A separator is an item with neither an id nor a text.
            if (it.id == 0 && it.text.empty() && !(flags & (MF_BITMAP | MF_OWNERDRAW)))
                it.type |= MF_SEPARATOR;
        }
        if (!c.ok)
            return false;
        Get(menu)->items.push_back(std::move(it));
        if (flags & MF_END)
            return true;
    }
}

// Reads one level of a MENUEX template. Type, state and id are full dwords here, and separators
// are marked by their type, so the empty-item rule of the standard layout does not apply.
bool ParseExtended(Cursor& c, const BYTE* base, HMENU menu, int depth)
{
    if (depth > 32)
        return false;
    for (;;) {
        Item it;
        it.type = c.Dword();
        it.state = c.Dword();
        it.id = c.Dword();
        WORD flags = c.Word();
        it.text = c.Sz();
        // The text has variable length, and what follows it, a help id or the next item, starts on
        // a 4-byte boundary.
        c.Align4(base);
        if (!c.ok)
            return false;
        // Bit 0x01 announces a nested level and bit 0x80 the last item of this one; both may be
        // set, so the end test waits until the submenu has been read and attached.
        if (flags & 0x01) {
            // The value is not kept, but its four bytes must be consumed to reach the first nested
            // item.
            c.Dword();  // help id
            it.sub = NewMenuLocked(true);
            if (!ParseExtended(c, base, it.sub, depth + 1))
                return false;
        }
        it.type &= kTypeBits;
        it.state &= kStateBits;
        Get(menu)->items.push_back(std::move(it));
        if (flags & 0x80)
            return true;
    }
}

// Builds a menu from a template in memory. A size of 0 means the length is unknown; parsing then
// depends on the template's own end marks.
HMENU LoadTemplate(const void* data, size_t size)
{
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* base = static_cast<const BYTE*>(data);
    Cursor c{base, size ? base + size : nullptr};
    WORD version = c.Word();
    WORD offset = c.Word();
    // Held for the whole parse, since the parsers create menus and look them up without locking.
    std::lock_guard<std::mutex> lock(MenuMutex());
    HMENU menu = NewMenuLocked(false);
    bool ok;
    if (version == 0) {
        // The offset counts from the end of the 4-byte header: with an offset of 4 the items start
        // at byte 8. If the size is known and the start lies at or past it, the menu is left empty
        // and the load succeeds.
        c.p = base + 4 + offset;
        ok = (size && 4u + offset >= size) ? true : ParseStandard(c, menu, 0);  // an empty menu is fine
    } else if (version == 1) {
        c.p = base + 4 + offset;
        ok = (size && 4u + offset >= size) ? true : ParseExtended(c, base, menu, 0);
    } else {
        ok = false;
    }
    if (!ok) {
        // Takes down the partly built menu together with the submenus already attached to it.
        DestroyLocked(menu);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return menu;
}

// Writes the menu as the responder's prompt text. Callers hold MenuMutex(). A submenu's line is
// followed at once by its items, two spaces deeper: a File menu holding command 7, Open, gives
// ">\tFile\n  7\tOpen\n".
void Describe(HMENU h, int depth, std::u16string* out)
{
    Menu* m = Get(h);
    if (!m || depth > 32)
        return;
    for (const Item& it : m->items) {
        out->append(static_cast<size_t>(depth) * 2, u' ');
        if (it.type & MF_SEPARATOR) {
            *out += u"-\n";
            continue;
        }
        if (it.sub)
            *out += u">";
        else
            *out += kestrel::ToUtf16(std::to_string(it.id));
        *out += u"\t";
        *out += it.text;
        if (it.state & MF_CHECKED)
            *out += u"\tchecked";
        // Disabled and grayed items look the same to the responder; TrackPopupMenuEx refuses both.
        if (it.state & (MF_GRAYED | MF_DISABLED))
            *out += u"\tgrayed";
        if (it.state & MF_DEFAULT)
            *out += u"\tdefault";
        *out += u"\n";
        if (it.sub)
            Describe(it.sub, depth + 1, out);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

extern "C" HMENU WINAPI CreateMenu(void)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    return NewMenuLocked(false);
}

extern "C" HMENU WINAPI CreatePopupMenu(void)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    return NewMenuLocked(true);
}

extern "C" BOOL WINAPI DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    if (!Get(menu))
        return FALSE;
    // Submenus go too. A submenu that should survive has to be detached first with RemoveMenu.
    DestroyLocked(menu);
    return TRUE;
}

extern "C" BOOL WINAPI IsMenu(HMENU menu)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    // Asks the table directly rather than through Get, so testing a handle does not change the
    // last error.
    return Menus().count(reinterpret_cast<std::uintptr_t>(menu)) ? TRUE : FALSE;
}

extern "C" HMENU WINAPI LoadMenuIndirectW(const void* tmpl) { return LoadTemplate(tmpl, 0); }

extern "C" HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name)
{
    HRSRC res = FindResourceW(instance, name, RT_MENU);
    if (!res) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HGLOBAL g = LoadResource(instance, res);
    const void* data = g ? LockResource(g) : nullptr;
    // Passing the resource size turns on the bounds checks. If the resource could not be loaded,
    // data is null and LoadTemplate reports an invalid parameter.
    return LoadTemplate(data, SizeofResource(instance, res));
}

// ---------------------------------------------------------------------------
// Items

extern "C" int WINAPI GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* m = Get(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

extern "C" HMENU WINAPI GetSubMenu(HMENU menu, int pos)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* m = Get(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return nullptr;
    return m->items[static_cast<size_t>(pos)].sub;
}

extern "C" UINT WINAPI GetMenuItemID(HMENU menu, int pos)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* m = Get(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size())
        return static_cast<UINT>(-1);
    const Item& it = m->items[static_cast<size_t>(pos)];
    // A submenu item has no command of its own, so it answers -1, the same as a bad position.
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

extern "C" UINT WINAPI GetMenuState(HMENU menu, UINT id, UINT flags)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item* it = FindItem(menu, id, flags);
    if (!it)
        return static_cast<UINT>(-1);
    // A submenu item packs its item count above the low byte of its flags: three items under a
    // grayed entry give 3 << 8 | MF_POPUP | MF_GRAYED = 0x311. Flags above the low byte are
    // dropped to make room for the count.
    if (it->sub) {
        Menu* sub = Get(it->sub);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        return (count << 8) | ((it->type | it->state | MF_POPUP) & 0xFF);
    }
    return it->type | it->state;
}

extern "C" int WINAPI GetMenuStringW(HMENU menu, UINT id, LPWSTR buffer, int max, UINT flags)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item* it = FindItem(menu, id, flags);
    if (!it)
        return 0;
    // Without a buffer the result is the full length, not counting the terminator, so a caller can
    // size its buffer first.
    if (!buffer || max <= 0)
        return static_cast<int>(it->text.size());
    // One place is kept for the terminator: with max 4, "abcdef" is stored as "abc" and 3 is
    // returned.
    size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(max) - 1);
    std::copy(it->text.begin(), it->text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

extern "C" DWORD WINAPI CheckMenuItem(HMENU menu, UINT id, UINT check)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    // The `check` argument does two jobs: it says how `id` is to be read, by command or position,
    // and carries the new check state.
    Item* it = FindItem(menu, id, check);
    if (!it)
        return static_cast<DWORD>(-1);
    DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

extern "C" BOOL WINAPI EnableMenuItem(HMENU menu, UINT id, UINT enable)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item* it = FindItem(menu, id, enable);
    // The answer is -1 and not FALSE, because 0 is a valid previous state: the item was enabled.
    if (!it)
        return -1;
    UINT old = it->state & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is zero, so enabling an item comes down to clearing both bits.
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

extern "C" BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* owner = nullptr;
    size_t at = 0;
    if (!FindItem(menu, check, flags, &owner, &at))
        return FALSE;
    // The range is taken in the menu that holds the checked item.
    bool found = false;
    for (size_t i = 0; i < owner->items.size(); ++i) {
        Item& it = owner->items[i];
        // Both ends of the range are included. With first 10, last 12 and check 11 by command, 10
        // and 12 lose their mark and 11 gains it.
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
        if (key < first || key > last || it.sub)
            continue;
        // Compared by index and not by id, so if two items share the id, just the one FindItem
        // chose ends up checked.
        if (i == at) {
            it.state |= MF_CHECKED;
            it.type |= MFT_RADIOCHECK;
            found = true;
        } else {
            it.state &= ~MF_CHECKED;
        }
    }
    return found ? TRUE : FALSE;
}

extern "C" BOOL WINAPI SetMenuDefaultItem(HMENU menu, UINT item, UINT byPos)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* m = Get(menu);
    if (!m)
        return FALSE;
    // The old default is cleared before the search, which keeps at most one default per menu. It
    // also means that a failed search leaves the menu with none.
    for (auto& it : m->items)
        it.state &= ~MF_DEFAULT;
    if (item == static_cast<UINT>(-1))
        return TRUE;
    for (size_t i = 0; i < m->items.size(); ++i) {
        // By command, direct items alone are considered and submenu items are skipped; by position
        // a submenu may become the default.
        if (byPos ? i == item : (m->items[i].id == item && !m->items[i].sub)) {
            m->items[i].state |= MF_DEFAULT;
            return TRUE;
        }
    }
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
}

extern "C" UINT WINAPI GetMenuDefaultItem(HMENU menu, UINT byPos, UINT)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* m = Get(menu);
    if (!m)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].state & MF_DEFAULT)
            return byPos ? static_cast<UINT>(i) : m->items[i].id;
    return static_cast<UINT>(-1);
}

extern "C" BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR content)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item it;
    // The new item is built before the place is looked up, so an invalid submenu handle fails with
    // the menu unchanged.
    if (!Get(menu) || !ItemFromFlags(flags, id, content, &it))
        return FALSE;
    Menu* owner = Get(menu);
    size_t at = owner->items.size();
    if (flags & MF_BYPOSITION) {
        // A position past the last item appends. AppendMenuW relies on this by passing the largest
        // UINT.
        if (position < at)
            at = position;
    } else if (position != static_cast<UINT>(-1)) {
        // By command the match may lie in a nested submenu; owner and at then point there, and the
        // new item goes in front of the match in that submenu.
        if (!FindItem(menu, position, flags, &owner, &at)) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    return TRUE;
}

extern "C" BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR content)
{
    return InsertMenuW(menu, static_cast<UINT>(-1), (flags & ~MF_BYCOMMAND) | MF_BYPOSITION, id, content);
}

extern "C" BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR content)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item* it = FindItem(menu, position, flags);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    Item fresh;
    // Built aside first, so the old item and its submenu stay intact if the new submenu handle is
    // bad.
    if (!ItemFromFlags(flags, id, content, &fresh))
        return FALSE;
    // A submenu that is replaced is destroyed with the old item.
    if (it->sub && it->sub != fresh.sub)
        DestroyLocked(it->sub);
    *it = std::move(fresh);
    return TRUE;
}

namespace {

// Shared by RemoveMenu and DeleteMenu, which differ in `destroy`. Without it a detached submenu
// stays valid under its own handle, and the caller must reuse or destroy it.
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* owner = nullptr;
    size_t at = 0;
    if (!FindItem(menu, position, flags, &owner, &at)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Read before the erase, after which the index names the next item or none.
    HMENU sub = owner->items[at].sub;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(at));
    if (destroy && sub)
        DestroyLocked(sub);
    return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

extern "C" BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

extern "C" BOOL WINAPI InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    // The smaller size accepted here is that of the structure without its last field, hbmpItem, as
    // older callers pass it.
    if (!info || info->cbSize < sizeof(MENUITEMINFOW) - sizeof(HBITMAP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(MenuMutex());
    Menu* owner = Get(menu);
    if (!owner)
        return FALSE;
    size_t at = owner->items.size();
    if (byPosition) {
        if (item < at)
            at = item;
    } else if (!FindItem(menu, item, MF_BYCOMMAND, &owner, &at)) {
        // An unknown command appends, as Windows does.
        owner = Get(menu);
        at = owner->items.size();
    }
    Item it;
    UINT mask = info->fMask;
    // MIIM_TYPE sets type and text together. The separate MIIM_FTYPE and MIIM_STRING masks come
    // after it and win if a caller gives both.
    if (mask & MIIM_TYPE) {
        it.type = info->fType & kTypeBits;
        if (!(info->fType & (MF_BITMAP | MF_SEPARATOR | MF_OWNERDRAW)) && info->dwTypeData)
            it.text = info->dwTypeData;
    }
    if (mask & MIIM_FTYPE)
        it.type = info->fType & kTypeBits;
    if ((mask & MIIM_STRING) && info->dwTypeData)
        it.text = info->dwTypeData;
    if (mask & MIIM_STATE)
        it.state = info->fState & kStateBits;
    if (mask & MIIM_ID)
        it.id = info->wID;
    if (mask & MIIM_SUBMENU) {
        // Checked before the insert, so a bad submenu handle adds nothing.
        if (info->hSubMenu && !Get(info->hSubMenu))
            return FALSE;
        it.sub = info->hSubMenu;
    }
    if (mask & MIIM_DATA)
        it.data = info->dwItemData;
    if (mask & MIIM_BITMAP)
        it.bitmap = info->hbmpItem;
    if (mask & MIIM_CHECKMARKS) {
        it.checked = info->hbmpChecked;
        it.unchecked = info->hbmpUnchecked;
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
    return TRUE;
}

extern "C" BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info)
{
    if (!info || info->cbSize < sizeof(MENUITEMINFOW) - sizeof(HBITMAP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    UINT mask = info->fMask;
    // Fields whose mask bit is not set are left as the caller filled them.
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = it->type;
    if (mask & MIIM_STATE)
        info->fState = it->state;
    if (mask & MIIM_ID)
        info->wID = it->id;
    if (mask & MIIM_SUBMENU)
        info->hSubMenu = it->sub;
    if (mask & MIIM_DATA)
        info->dwItemData = it->data;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it->checked;
        info->hbmpUnchecked = it->unchecked;
    }
    if (mask & MIIM_BITMAP)
        info->hbmpItem = it->bitmap;
    if (mask & (MIIM_STRING | MIIM_TYPE)) {
        // cch is unsigned, so the zero test also keeps cch - 1 from wrapping round to a huge
        // count.
        if (info->dwTypeData && info->cch) {
            size_t n = std::min<size_t>(it->text.size(), info->cch - 1);
            std::copy(it->text.begin(), it->text.begin() + static_cast<std::ptrdiff_t>(n), info->dwTypeData);
            info->dwTypeData[n] = 0;
        }
        // On return cch holds the full text length, even when the copy was cut: "Open" with cch 3
        // stores "Op" and sets cch to 4. A call with a null dwTypeData thus asks for the length,
        // and the buffer then needs one character more.
        info->cch = static_cast<UINT>(it->text.size());
    }
    return TRUE;
}

extern "C" BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info)
{
    if (!info || info->cbSize < sizeof(MENUITEMINFOW) - sizeof(HBITMAP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(MenuMutex());
    Item* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    UINT mask = info->fMask;
    if (mask & MIIM_TYPE) {
        it->type = info->fType & kTypeBits;
        // Setting the type this way also replaces the text: it becomes empty for a bitmap,
        // separator or owner-drawn item, or when no string is given.
        it->text = !(info->fType & (MF_BITMAP | MF_SEPARATOR | MF_OWNERDRAW)) && info->dwTypeData
                       ? std::u16string(info->dwTypeData)
                       : std::u16string();
    }
    if (mask & MIIM_FTYPE)
        it->type = info->fType & kTypeBits;
    if (mask & MIIM_STRING)
        it->text = info->dwTypeData ? std::u16string(info->dwTypeData) : std::u16string();
    if (mask & MIIM_STATE)
        it->state = info->fState & kStateBits;
    if (mask & MIIM_ID)
        it->id = info->wID;
    if (mask & MIIM_SUBMENU) {
        if (info->hSubMenu && !Get(info->hSubMenu))
            return FALSE;
        // Unlike ModifyMenuW, this leaves the previous submenu alive under its own handle.
        it->sub = info->hSubMenu;
    }
    if (mask & MIIM_DATA)
        it->data = info->dwItemData;
    if (mask & MIIM_BITMAP)
        it->bitmap = info->hbmpItem;
    if (mask & MIIM_CHECKMARKS) {
        it->checked = info->hbmpChecked;
        it->unchecked = info->hbmpUnchecked;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Window menus

extern "C" HMENU WINAPI GetMenu(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return nullptr;
    // The window's fields are guarded by Mutex(), a different lock from the one on the menu table.
    std::lock_guard<std::mutex> lock(Mutex());
    // Child windows have no menu bar; on Windows the menu argument given when a child is created
    // is its identifier.
    return (w->style & WS_CHILD) ? nullptr : w->menu;
}

extern "C" BOOL WINAPI SetMenu(HWND hwnd, HMENU menu)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    // A null menu is allowed and removes the menu bar. IsMenu takes and releases MenuMutex()
    // before Mutex() is taken, so the two are not held together here.
    if (menu && !IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The previous menu is not destroyed; it remains the caller's to reuse or destroy.
        w->menu = menu;
    }
    // The client area follows the menu bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

extern "C" BOOL WINAPI DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

extern "C" HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return nullptr;
    std::lock_guard<std::mutex> lock(MenuMutex());
    auto& sys = SystemMenus();
    auto it = sys.find(hwnd);
    // Reverting discards the window's copy with any changes made to it; the next plain call builds
    // the standard menu again.
    if (revert) {
        if (it != sys.end()) {
            DestroyLocked(it->second);
            sys.erase(it);
        }
        return nullptr;
    }
    // The stored handle is tested because the program may have destroyed the menu itself. In that
    // case a new one is built and takes over the entry.
    if (it != sys.end() && Get(it->second))
        return it->second;
    HMENU m = NewMenuLocked(true);
    static const struct {
        UINT id;
        const char16_t* text;
    } kItems[] = {{SC_RESTORE, u"&Restore"},   {SC_MOVE, u"&Move"},         {SC_SIZE, u"&Size"},
                  {SC_MINIMIZE, u"Mi&nimize"}, {SC_MAXIMIZE, u"Ma&ximize"}, {0, nullptr},
                  {SC_CLOSE, u"&Close\tAlt+F4"}};
    for (auto& k : kItems) {
        Item item;
        // The entry with a null text stands for the separator above Close.
        if (!k.text) {
            item.type = MF_SEPARATOR;
        } else {
            item.id = k.id;
            item.text = k.text;
        }
        Get(m)->items.push_back(item);
    }
    sys[hwnd] = m;
    return m;
}

// ---------------------------------------------------------------------------
// Popup menus

extern "C" BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS)
{
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        // Sent without holding MenuMutex(), since the window commonly fills or updates its menu
        // while handling WM_INITMENUPOPUP. The menu is described afterwards, so those changes
        // reach the prompt.
        SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    }
    kestrel::Prompt prompt;
    prompt.kind = "popupmenu";
    {
        std::lock_guard<std::mutex> lock(MenuMutex());
        Describe(menu, 0, &prompt.text);
    }
    prompt.extra = kestrel::ToUtf16(std::to_string(x) + "," + std::to_string(y));
    prompt.flags = static_cast<long>(flags);
    prompt.owner = ToHandle(hwnd);
    kestrel::Answer answer =
        kestrel::Responder::Instance().Ask(prompt, [] { return kestrel::Answer{0, {}}; });
    UINT chosen = 0;
    if (answer.value > 0) {
        std::lock_guard<std::mutex> lock(MenuMutex());
        // The menu is searched again because it may have changed or been destroyed since it was
        // described. An answer naming a grayed item, a submenu or an unknown command leaves
        // `chosen` at 0.
        Item* it = FindItem(menu, static_cast<UINT>(answer.value), MF_BYCOMMAND);
        if (it && !it->sub && !(it->type & MF_SEPARATOR) && !(it->state & (MF_GRAYED | MF_DISABLED)))
            chosen = it->id;
    }
    // The closing messages mirror the opening ones in reverse order, and are sent whether or not a
    // command was picked.
    if (notify) {
        SendMessageW(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
    // The command goes back as the result instead of being posted, so here 0 means nothing was
    // picked.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the window handles the command from its message queue, after the
    // menu messages above. Without TPM_RETURNCMD the result is TRUE even if nothing was chosen.
    if (chosen)
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

extern "C" BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

// No state of an open menu is kept in these functions, so there is nothing to end and the call
// just succeeds.
extern "C" BOOL WINAPI EndMenu(void) { return TRUE; }

namespace kestrel::user {

// Drops the menus tied to a window: its system menu, if one was built, and its menu bar with all
// submenus. It takes MenuMutex() itself, so the caller must not hold that lock.
void ForgetMenusLocked(Handle h, HMENU windowMenu)
{
    std::lock_guard<std::mutex> lock(MenuMutex());
    HWND hwnd = ToHwnd(h);
    auto it = SystemMenus().find(hwnd);
    if (it != SystemMenus().end()) {
        DestroyLocked(it->second);
        SystemMenus().erase(it);
    }
    // A window takes its menu bar with it, as on Windows.
    if (windowMenu)
        DestroyLocked(windowMenu);
}

}  // namespace kestrel::user
