/*
 * Forwards menu operations to the Win32 menu calls through the handle in m_hMenu. Attach refuses
 * null, so the create and load methods return FALSE when the system gives no menu. The destructor
 * destroys the menu it holds, so a menu handed over to a window or a parent menu needs Detach
 * first. FromHandle and GetSubMenu return wrappers from a per-thread map that do not own their
 * menus.
 */
#include <unordered_map>

#include <afxwin.h>

IMPLEMENT_DYNCREATE(CMenu, CObject)

// Menus live in the window manager; a missing call fails cleanly.
namespace {

struct MenuTemps {
    std::unordered_map<HMENU, CMenu*> map;
    void Clear()
    {
        auto m = std::move(map);
        map.clear();
        for (auto& [h, menu] : m) {
            // With the handle left in place, ~CMenu would destroy a menu that is still in use.
            menu->m_hMenu = nullptr;
            delete menu;
        }
    }
    ~MenuTemps() { Clear(); }
};
thread_local MenuTemps t_menus;

}  // namespace

// Pointers that FromHandle and GetSubMenu gave out on this thread are invalid after this call.
void AfxDeleteMenuTempMap() { t_menus.Clear(); }

CMenu::~CMenu() { DestroyMenu(); }

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu) return nullptr;
    auto it = t_menus.map.find(hMenu);
    if (it != t_menus.map.end()) return it->second;
    CMenu* menu = new CMenu;
    menu->m_hMenu = hMenu;
    t_menus.map.emplace(hMenu, menu);
    return menu;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (!hMenu) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return Attach(::LoadMenuW(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::LoadMenuIndirect(const void*)
{
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    // The system destroys the submenus along with the menu, so their handles are dead afterwards
    // too.
    return ::DestroyMenu(Detach());
}

// A failed call returns -1, which the cast turns into the largest UINT, not into zero.
UINT CMenu::GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

// Asks for the length first and then reads the text. For an item named Open the first call gives
// 4, the buffer takes 5 with the terminator, and ReleaseBuffer(4) drops the spare place. An item
// without text gives an empty string and 0.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    int n = ::GetMenuStringW(m_hMenu, nIDItem, (LPWSTR) nullptr, 0, nFlags);
    if (n <= 0) {
        rString.Empty();
        return 0;
    }
    LPWSTR buf = rString.GetBuffer(n + 1);
    n = ::GetMenuStringW(m_hMenu, nIDItem, buf, n + 1, nFlags);
    // A negative length would make ReleaseBuffer search for a terminator, so a failure is passed
    // on as 0.
    rString.ReleaseBuffer(n < 0 ? 0 : n);
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

// Unlike DeleteMenu, this leaves the item's submenu alive, and whoever holds its handle must
// destroy it.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return (UINT)::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return (UINT)::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos)
{
    return ::SetMenuDefaultItem(m_hMenu, uItem, (UINT)fByPos);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    // With TPM_RETURNCMD in nFlags the result is the chosen command ID, not a plain success flag.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}
