// Menus with translated command texts.
#include <afxwin.h>

#include "Language.h"

BOOL TranslateMenu(CMenu* menu)
{
    if (!menu)
        return FALSE;
    int count = int(menu->GetMenuItemCount());
    for (int pos = 0; pos < count; ++pos) {
        UINT id = menu->GetMenuItemID(pos);
        if (id == UINT(-1)) {
            // A submenu. Asked first: a submenu's state holds its item count
            // in the high byte, which can look like the separator flag.
            CMenu* sub = menu->GetSubMenu(pos);
            if (sub && !TranslateMenu(sub))
                return FALSE;
            continue;
        }
        UINT state = menu->GetMenuState(UINT(pos), MF_BYPOSITION);
        if (state == UINT(-1) || (state & MF_SEPARATOR))
            continue;
        CString text;
        if (!LoadTranslatedString(text, id))
            continue;
        // Keep what the resource said about the item; only the text changes.
        UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK);
        menu->ModifyMenu(UINT(pos), MF_BYPOSITION | MF_STRING | keep, id, text);
    }
    return TRUE;
}

BOOL LoadTranslatedMenu(CMenu* menu, UINT menuId)
{
    if (!menu || !menu->LoadMenu(menuId))
        return FALSE;
    return TranslateMenu(menu);
}
