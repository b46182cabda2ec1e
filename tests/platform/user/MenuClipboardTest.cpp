// Menus from the templates of UserTest.rc, popup menus answered through the
// responder, and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestrel/responder.h"
#include "UserTestIds.h"
#include "UserTestSupport.h"

using namespace usertest;
using kestrel::Responder;

namespace {

// The buffer starts zeroed, so a lookup that writes nothing gives an empty string. Text is cut at
// 63 characters plus the terminator. The flags decide whether the id is a command or, with
// MF_BYPOSITION, an index.
std::u16string MenuText(HMENU m, UINT id, UINT flags = MF_BYCOMMAND)
{
    WCHAR buf[64] = {};
    GetMenuStringW(m, id, buf, 64, flags);
    return buf;
}

}  // namespace

TEST(Menus, TemplatesGiveItemsStatesAndNesting)
{
    HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_CONTEXT));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    // Expected items in menu order. A separator has id 0, and an item that opens a popup answers
    // -1 as its id. The state of a popup carries its item count in bits 8 to 15, so the two zoom
    // entries give 2 << 8 = 0x200 on top of MF_POPUP.
    struct Item {
        UINT id;
        UINT state;
    } items[] = {
        {ID_OPEN, MF_ENABLED}, {ID_SAVE, MF_GRAYED}, {0, MF_SEPARATOR}, {ID_WRAP, MF_CHECKED},
        {static_cast<UINT>(-1), MF_POPUP | (2u << 8)},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetMenuItemID(file, i), items[i].id) << i;
        // Read by position, because neither the separator nor the popup has a command id of its
        // own to look up.
        EXPECT_EQ(GetMenuState(file, static_cast<UINT>(i), MF_BYPOSITION), items[i].state) << i;
    }
    EXPECT_EQ(MenuText(file, ID_OPEN), u"&Open");
    EXPECT_EQ(MenuText(bar, 0, MF_BYPOSITION), u"File");
    // By command, nested popups are searched too.
    EXPECT_EQ(MenuText(bar, ID_ZOOM_OUT), u"Out");
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));

    // Checking and enabling answer the state before.
    EXPECT_EQ(CheckMenuItem(bar, ID_WRAP, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    // The call above already cleared the check, so the same call now reports unchecked.
    EXPECT_EQ(CheckMenuItem(bar, ID_WRAP, MF_UNCHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(EnableMenuItem(file, ID_SAVE, MF_ENABLED), MF_GRAYED);
    // Position 2 is the separator, which was enabled until this call.
    EXPECT_EQ(EnableMenuItem(file, 2, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(file, 999, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(file, 999, MF_CHECKED), static_cast<DWORD>(-1));
    // The zoom items sit in the nested popup, yet the call names the outer menu: by command, the
    // search goes down to the menu that holds them. The third id is the one to mark within the
    // range of the first two.
    EXPECT_TRUE(CheckMenuRadioItem(file, ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_OUT, MF_BYCOMMAND));
    HMENU zoom = GetSubMenu(file, 4);
    EXPECT_EQ(GetMenuState(zoom, ID_ZOOM_OUT, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));

    // Changing items.
    EXPECT_TRUE(ModifyMenuW(file, ID_OPEN, MF_BYCOMMAND | MF_STRING, ID_OPEN, u"Open &again"));
    EXPECT_EQ(MenuText(file, ID_OPEN), u"Open &again");
    // The new item goes in front of ID_SAVE, so it takes index 1 and pushes the later items down
    // by one. The zoom popup moves from 4 to 5, the index deleted below.
    EXPECT_TRUE(InsertMenuW(file, ID_SAVE, MF_BYCOMMAND | MF_STRING, 305, u"Before save"));
    EXPECT_EQ(GetMenuItemID(file, 1), 305u);
    EXPECT_TRUE(AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
    // Five from the template, one inserted and one appended make seven.
    EXPECT_EQ(GetMenuItemCount(file), 7);
    EXPECT_TRUE(DeleteMenu(file, 5, MF_BYPOSITION));  // the zoom popup, destroyed with it
    EXPECT_FALSE(IsMenu(zoom));
    EXPECT_FALSE(RemoveMenu(file, 999, MF_BYCOMMAND));
    // Destroying the bar takes its submenus along, which is why the file handle is dead
    // afterwards.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(GetMenuItemCount(file), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));

    // The extended layout: types, states and the default item.
    HMENU ex = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_CONTEXTEX));
    ASSERT_NE(ex, nullptr);
    HMENU edit = GetSubMenu(ex, 0);
    ASSERT_EQ(GetMenuItemCount(edit), 3);
    // FALSE asks for the command id of the default item and not for its position.
    EXPECT_EQ(GetMenuDefaultItem(edit, FALSE, 0), static_cast<UINT>(ID_OPEN));
    EXPECT_EQ(GetMenuState(edit, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // For an ordinary item the type bits and the state bits come back together in one value.
    EXPECT_EQ(GetMenuState(edit, ID_WRAP, MF_BYCOMMAND), static_cast<UINT>(MFT_RADIOCHECK | MFS_CHECKED | MFS_GRAYED));
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING;
    WCHAR buf[16];
    info.dwTypeData = buf;
    // On input cch is the room in the buffer in characters, terminator included. It has to be set
    // before the call.
    info.cch = 16;
    // TRUE makes the 0 a position; with FALSE it would be looked up as a command id.
    ASSERT_TRUE(GetMenuItemInfoW(edit, 0, TRUE, &info));
    EXPECT_EQ(info.wID, static_cast<UINT>(ID_OPEN));
    EXPECT_EQ(info.fState, static_cast<UINT>(MFS_DEFAULT));
    EXPECT_EQ(std::u16string(buf), u"Open");
    DestroyMenu(ex);
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
}

TEST(Menus, PopupMenusAreAnsweredByTheResponder)
{
    Responder& r = Responder::Instance();
    // The responder is one shared instance, so answers and records are dropped here and again at
    // the end, to keep tests apart.
    r.Clear();
    HWND w = CreateWindowExW(0, RecordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    HMENU bar = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDM_CONTEXT));
    HMENU file = GetSubMenu(bar, 0);

    // The answer stands for the user's choice and must be waiting before the menu opens, since
    // TrackPopupMenu returns only with a result.
    r.QueueAnswer("popupmenu", ID_ZOOM_IN);
    ClearLog();
    // With TPM_RETURNCMD the result is the chosen command id and not a success flag.
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_RIGHTBUTTON, 30, 40, 0, w, nullptr), ID_ZOOM_IN);
    auto names = Names(w);
    EXPECT_NE(std::find(names.begin(), names.end(), "WM_INITMENUPOPUP"), names.end());
    auto rec = r.Records("popupmenu");
    ASSERT_EQ(rec.size(), 1u);
    // The menu is recorded as one line per item: id, text and any state, split by tabs. A
    // separator is "-", a popup starts with ">", and its items follow indented by two spaces.
    EXPECT_EQ(rec[0].prompt.text, u"300\t&Open\n301\t&Save\tgrayed\n-\n302\t&Wrap\tchecked\n>\t&Zoom\n"
                                  u"  310\tIn\n  311\tOut\n");
    EXPECT_EQ(rec[0].prompt.extra, u"30,40");
    EXPECT_EQ(rec[0].prompt.owner, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w)));

    // A grayed command, a submenu or a stranger is no choice; nothing queued
    // is no choice either.
    for (long bad : {static_cast<long>(ID_SAVE), 999L}) {
        r.QueueAnswer("popupmenu", bad);
        EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 0) << bad;
    }
    EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 0);

    // Without TPM_RETURNCMD the command is posted to the window.
    r.QueueAnswer("popupmenu", ID_OPEN);
    ClearLog();
    EXPECT_TRUE(TrackPopupMenu(file, TPM_LEFTALIGN, 0, 0, 0, w, nullptr));
    MSG m;
    // The filter lets through just WM_COMMAND, so other messages waiting for the window do not
    // matter. Peeking is enough because the command is posted before TrackPopupMenu returns.
    ASSERT_TRUE(PeekMessageW(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(ID_OPEN));

    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x4444)), 0, 0, 0, 0, w, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    DestroyMenu(bar);
    DestroyWindow(w);
    r.Clear();
}

TEST(Clipboard, KeepsUnicodeTextAndBitmapsForWhoeverOpensIt)
{
    HWND w = CreateWindowExW(0, RecordingClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));

    ASSERT_TRUE(OpenClipboard(w));
    // Open here: another thread has to wait.
    bool otherOpened = true;
    // The thread is joined at once, so otherOpened is written before it is read below.
    std::thread([&] { otherOpened = OpenClipboard(nullptr) != FALSE; }).join();
    EXPECT_FALSE(otherOpened);
    // Emptying is what makes w, the window that opened the clipboard, its owner; the owner check
    // after closing depends on it.
    ASSERT_TRUE(EmptyClipboard());
    const char16_t text[] = u"h\u00e9llo \u4e16";
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    std::memcpy(GlobalLock(mem), text, sizeof(text));
    GlobalUnlock(mem);
    // From here the memory belongs to the clipboard, so the test does not free it.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    // A made-up handle value: it is only stored, handed back and compared.
    HBITMAP bmp = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x5151));
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bmp), bmp);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), w);

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // made from the Unicode text
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    // Two formats were set, and CF_TEXT derived from the Unicode text is the third.
    EXPECT_EQ(CountClipboardFormats(), 3);

    std::thread([&] {
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The handle still belongs to the clipboard, so the reader locks and unlocks it but does
        // not free it.
        HANDLE got = GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(got))), std::u16string(text));
        GlobalUnlock(got);
        HANDLE narrow = GetClipboardData(CF_TEXT);
        ASSERT_NE(narrow, nullptr);
        // The accented letter fits in one byte, 0xE9; U+4E16 has no narrow form and becomes a
        // question mark.
        EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "h\xe9llo ?");
        GlobalUnlock(narrow);
        EXPECT_EQ(GetClipboardData(CF_BITMAP), bmp);
        std::vector<UINT> formats;
        for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
            formats.push_back(f);
        // The formats come in rising number, 1, 2 and 13, and not in the order they were set.
        EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, CF_BITMAP, CF_UNICODETEXT}));
        EXPECT_TRUE(CloseClipboard());
    }).join();

    // Emptying tells the last owner and drops everything.
    ClearLog();
    DWORD sequence = GetClipboardSequenceNumber();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The window w still owns the contents although another caller has opened the clipboard, so it
    // gets WM_DESTROYCLIPBOARD.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    auto names = Names(w);
    EXPECT_NE(std::find(names.begin(), names.end(), "WM_DESTROYCLIPBOARD"), names.end());
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_GT(GetClipboardSequenceNumber(), sequence);
    EXPECT_EQ(GlobalSize(mem), 0u);  // the clipboard freed what it was given
    // It was closed above, so there is nothing left for this thread to close.
    EXPECT_FALSE(CloseClipboard());
    DestroyWindow(w);
}
