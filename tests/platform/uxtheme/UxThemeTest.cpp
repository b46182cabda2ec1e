// The theme library stand-in, loaded by name as the program loads it.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <windows.h>

#include <uxtheme.h>
#include <vssym32.h>

#include "../gdi/GdiTestSupport.h"

using gdi_test::Canvas;

namespace {

struct Library {
    HMODULE module = LoadLibraryW(u"UXTHEME.DLL");
    ~Library()
    {
        if (module)
            FreeLibrary(module);
    }
    template <class F>
    F Get(const char* name) const
    {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
};

TEST(UxTheme, LoadsByNameWithTheFunctionsTheProgramBinds)
{
    Library lib;
    ASSERT_NE(lib.module, nullptr);
    for (const char* name : {"CloseThemeData", "DrawThemeBackground", "DrawThemeText", "GetThemeBackgroundContentRect",
                             "IsAppThemed", "IsThemeActive", "OpenThemeData", "SetWindowTheme"}) {
        EXPECT_NE(GetProcAddress(lib.module, name), nullptr) << name;
    }
    EXPECT_TRUE(lib.Get<PFNISTHEMEACTIVE>("IsThemeActive")());
    EXPECT_TRUE(lib.Get<PFNISAPPTHEMED>("IsAppThemed")());

    auto open = lib.Get<PFNOPENTHEMEDATA>("OpenThemeData");
    auto close = lib.Get<PFNCLOSETHEMEDATA>("CloseThemeData");
    HTHEME button = open(nullptr, u"Button");
    EXPECT_NE(button, nullptr);
    HTHEME listed = open(nullptr, u"NoSuchClass;button");
    EXPECT_NE(listed, nullptr);
    EXPECT_NE(listed, button);
    EXPECT_EQ(open(nullptr, u"NoSuchClass"), nullptr);
    EXPECT_EQ(open(nullptr, nullptr), nullptr);
    EXPECT_EQ(close(button), S_OK);
    EXPECT_EQ(close(button), E_HANDLE);
    EXPECT_EQ(close(listed), S_OK);
}

TEST(UxTheme, PushButtonStatesDrawApartAndStayInTheirClip)
{
    Library lib;
    ASSERT_NE(lib.module, nullptr);
    auto open = lib.Get<PFNOPENTHEMEDATA>("OpenThemeData");
    auto draw = lib.Get<PFNDRAWTHEMEBACKGROUND>("DrawThemeBackground");
    auto content = lib.Get<PFNGETTHEMEBACKGROUNDCONTENTRECT>("GetThemeBackgroundContentRect");
    HTHEME theme = open(nullptr, u"Button");
    ASSERT_NE(theme, nullptr);

    constexpr COLORREF kPaper = RGB(1, 2, 3);
    COLORREF borders[6] = {}, centres[6] = {};
    for (int state : {PBS_NORMAL, PBS_HOT, PBS_PRESSED, PBS_DISABLED, PBS_DEFAULTED}) {
        Canvas c(60, 30, kPaper);
        RECT r{5, 5, 55, 25};
        ASSERT_EQ(draw(theme, c.dc, BP_PUSHBUTTON, state, &r, nullptr), S_OK);
        EXPECT_EQ(gdi_test::Str(c.InkBounds(kPaper)), "(5,5)-(55,25)");
        borders[state] = c.At(5, 15);
        centres[state] = c.At(30, 15);
    }
    // Every state has a look of its own in border or face.
    for (int a = PBS_NORMAL; a <= PBS_DEFAULTED; ++a)
        for (int b = a + 1; b <= PBS_DEFAULTED; ++b)
            EXPECT_TRUE(borders[a] != borders[b] || centres[a] != centres[b]) << a << " " << b;
    EXPECT_NE(centres[PBS_HOT], centres[PBS_NORMAL]);
    EXPECT_NE(centres[PBS_PRESSED], centres[PBS_HOT]);

    Canvas clipped(60, 30, kPaper);
    RECT r{0, 0, 60, 30}, clip{0, 0, 20, 30};
    ASSERT_EQ(draw(theme, clipped.dc, BP_PUSHBUTTON, PBS_NORMAL, &r, &clip), S_OK);
    EXPECT_EQ(gdi_test::Str(clipped.InkBounds(kPaper)), "(0,0)-(20,30)");
    // The DC's own clip is back afterwards.
    RECT box{};
    GetClipBox(clipped.dc, &box);
    EXPECT_EQ(gdi_test::Str(box), "(0,0)-(60,30)");

    RECT inside{};
    ASSERT_EQ(content(theme, clipped.dc, BP_PUSHBUTTON, PBS_NORMAL, &r, &inside), S_OK);
    EXPECT_EQ(gdi_test::Str(inside), "(3,3)-(57,27)");
    EXPECT_EQ(draw(nullptr, clipped.dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_HANDLE);
    EXPECT_EQ(draw(theme, clipped.dc, BP_PUSHBUTTON, PBS_NORMAL, nullptr, nullptr), E_POINTER);
    lib.Get<PFNCLOSETHEMEDATA>("CloseThemeData")(theme);
}

TEST(UxTheme, TextIsDrawnInTheRectangleGreyWhenDisabled)
{
    Library lib;
    auto open = lib.Get<PFNOPENTHEMEDATA>("OpenThemeData");
    auto text = lib.Get<PFNDRAWTHEMETEXT>("DrawThemeText");
    HTHEME theme = open(nullptr, u"Button");
    ASSERT_NE(theme, nullptr);
    for (int state : {PBS_NORMAL, PBS_DISABLED}) {
        Canvas c(120, 30);
        RECT r{10, 5, 110, 25};
        SetBkMode(c.dc, OPAQUE);
        ASSERT_EQ(text(theme, c.dc, BP_PUSHBUTTON, state, u"Find next", -1, DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0,
                       &r),
                  S_OK);
        RECT ink = c.InkBounds(RGB(255, 255, 255));
        EXPECT_TRUE(gdi_test::Inside(ink, r)) << gdi_test::Str(ink);
        EXPECT_FALSE(IsRectEmpty(&ink));
        EXPECT_GT(c.Count(state == PBS_DISABLED ? RGB(131, 131, 131) : RGB(0, 0, 0)), 0);
        EXPECT_EQ(GetBkMode(c.dc), OPAQUE);  // the DC's state is restored
    }
}

// A window that counts WM_THEMECHANGED.
int g_themeChanges = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_THEMECHANGED)
        ++g_themeChanges;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(UxTheme, SetWindowThemeRecordsTheNameAndTellsTheWindow)
{
    Library lib;
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"UxThemeTestTree";
    ASSERT_TRUE(RegisterClassW(&wc));
    HWND tree = CreateWindowExW(0, u"UxThemeTestTree", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tree);
    auto set = lib.Get<PFNSETWINDOWTHEME>("SetWindowTheme");
    auto query = lib.Get<PFNKESTRELWINDOWTHEME>("kestrel_uxtheme_WindowTheme");
    ASSERT_TRUE(set && query);
    char16_t name[32] = {};
    EXPECT_EQ(query(tree, name, 32), -1);
    EXPECT_EQ(set(tree, u"explorer", nullptr), S_OK);
    EXPECT_EQ(query(tree, name, 32), 8);
    EXPECT_EQ(std::u16string(name), u"explorer");
    EXPECT_EQ(g_themeChanges, 1);
    DestroyWindow(tree);
    EXPECT_EQ(set(tree, u"explorer", nullptr), E_HANDLE);
}

TEST(UxTheme, ThemesOffAndTheLibraryMissing)
{
    {
        setenv("KESTREL_THEMES", "off", 1);
        Library lib;
        EXPECT_FALSE(lib.Get<PFNISTHEMEACTIVE>("IsThemeActive")());
        EXPECT_FALSE(lib.Get<PFNISAPPTHEMED>("IsAppThemed")());
        EXPECT_EQ(lib.Get<PFNOPENTHEMEDATA>("OpenThemeData")(nullptr, u"Button"), nullptr);
        unsetenv("KESTREL_THEMES");
    }
    // Without the module in the module folder the load fails as on Windows.
    std::string empty = std::filesystem::temp_directory_path() / "kestrel-uxtheme-empty-XXXXXX";
    ASSERT_TRUE(mkdtemp(empty.data()));
    const char* old = getenv("KESTREL_MODULE_PATH");
    std::string saved = old ? old : "";
    setenv("KESTREL_MODULE_PATH", empty.c_str(), 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"uxtheme.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    if (old)
        setenv("KESTREL_MODULE_PATH", saved.c_str(), 1);
    else
        unsetenv("KESTREL_MODULE_PATH");
    std::filesystem::remove(empty);
}

}  // namespace
