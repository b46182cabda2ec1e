// Handles, stock objects, selection, object descriptions, DC state, regions
// and rectangle helpers.
#include <cstdint>
#include <set>
#include <vector>

#include "GdiTestSupport.h"

using gdi_test::Canvas;

namespace {

// GDI handles are created, selected, described and deleted, and the return values, last-error
// codes and resulting state are compared with the documented Win32 behaviour. Much of it turns on
// selection: SelectObject returns what was there before, and that value is needed to free a bitmap
// for deletion. Later tests cover the saved DC states, a table of failing calls, region algebra
// and plain rectangle arithmetic. Tests create their own objects and release them in an order that
// respects selection; the screen size is the one thing they take from the process environment.
TEST(GdiObjects, NewMemoryDCHasDefaultsAndSelectReturnsPrevious)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    // A DC has one slot for each kind of object, so a pen displaces only the pen. That is why the
    // brush is still current after NULL_PEN goes in.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);

    // The brush is still selected at this point; deleting the DC first lets go of it before its
    // own deletion.
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, HandlesFitIn32BitsAndNameTheirType)
{
    std::vector<HGDIOBJ> made;
    std::set<std::uintptr_t> seen;
    // 600 objects are alive at once, brushes at even positions and regions at odd ones. RGB keeps
    // only the low byte, so i = 256 repeats the colour of i = 0, yet the two brushes must still
    // have different handles.
    for (int i = 0; i < 300; ++i) {
        made.push_back(CreateSolidBrush(RGB(i, 0, 0)));
        made.push_back(CreateRectRgn(0, 0, i, i));
    }
    for (HGDIOBJ h : made) {
        auto v = reinterpret_cast<std::uintptr_t>(h);
        EXPECT_NE(v, 0u);
        EXPECT_LE(v, 0xFFFFFFFFu);
        // insert reports false for a value already in the set, so a handle given out twice fails
        // here.
        EXPECT_TRUE(seen.insert(v).second);
    }
    EXPECT_EQ(GetObjectType(made[0]), DWORD(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(made[1]), DWORD(OBJ_REGION));
    for (HGDIOBJ h : made)
        DeleteObject(h);
    // A deleted handle stays dead even when its slot is reused.
    HBRUSH again = CreateSolidBrush(RGB(1, 1, 1));
    SetLastError(0);
    EXPECT_EQ(GetObjectType(made[0]), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The new brush must not get the old handle value, or a stale copy of that handle would
    // suddenly name a live object.
    EXPECT_NE(again, made[0]);
    DeleteObject(again);
}

TEST(GdiObjects, GetObjectDescribesEachKind)
{
    HPEN pen = CreatePen(PS_DOT, 1, RGB(10, 20, 30));
    LOGPEN lp{};
    // On success GetObjectW returns the number of bytes it stored, which is the full structure
    // here.
    EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DOT));
    EXPECT_EQ(lp.lopnWidth.x, 1);
    EXPECT_EQ(lp.lopnColor, RGB(10, 20, 30));
    // Styled pens exist only one pixel wide.
    HPEN wide = CreatePen(PS_DOT, 3, 0);
    GetObjectW(wide, sizeof lp, &lp);
    // The dotted style gives way to a solid one because the requested width of 3 is more than one
    // pixel.
    EXPECT_EQ(lp.lopnStyle, UINT(PS_SOLID));

    HBRUSH brush = CreateSolidBrush(RGB(7, 8, 9));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(7, 8, 9));

    HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    LOGFONTW lf{};
    // Without a buffer the call only reports how many bytes the description needs.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), int(sizeof(LOGFONTW)));
    EXPECT_EQ(GetObjectW(font, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");

    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 33, 17);
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(ddb, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 17);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // 33 pixels of 4 bytes make 132 bytes a row.
    EXPECT_EQ(bm.bmWidthBytes, 33 * 4);
    EXPECT_EQ(bm.bmBits, nullptr);
    ReleaseDC(nullptr, screen);

    Canvas canvas(5, 4);
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectW(canvas.bitmap, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, canvas.bits);
    // A DIB section keeps the sign of its height, and the minus marks rows stored top-down.
    EXPECT_EQ(ds.dsBmih.biHeight, -4);
    // The size passed in selects the description: the same bitmap also answers with the shorter
    // BITMAP, which still carries the pointer to its pixels.
    EXPECT_EQ(GetObjectW(canvas.bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBits, canvas.bits);

    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(wide), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(ddb)})
        EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiObjects, DeletionRules)
{
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    // DeleteObject reports success for stock objects without deleting them, so the handle has to
    // be looked up again. Brushes from GetSysColorBrush are held to the same rule.
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_TRUE(DeleteObject(face));
    EXPECT_EQ(GetObjectType(face), DWORD(OBJ_BRUSH));

    // A bitmap selected into a DC cannot be deleted, nor selected elsewhere.
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(a, bm);
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    // Putting the old bitmap back releases this one from its DC, and only then does the deletion
    // succeed.
    SelectObject(a, old);
    EXPECT_TRUE(DeleteObject(bm));

    // A selected pen's handle dies at once; the DC keeps drawing with it.
    Canvas canvas(8, 2);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(canvas.dc, red);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(GetObjectType(red), 0u);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    // LineTo leaves out its end point, so a line to x = 8 covers the full width, 0 to 7.
    LineTo(canvas.dc, 8, 0);
    EXPECT_EQ(canvas.At(3, 0), RGB(255, 0, 0));
    // Selecting the old pen returns the handle value of the deleted one, although that value no
    // longer names an object.
    EXPECT_EQ(SelectObject(canvas.dc, oldPen), red);

    EXPECT_FALSE(DeleteObject(a));  // DCs go through DeleteDC
    DeleteDC(a);
    DeleteDC(b);
}

TEST(GdiObjects, CompatibleBitmapOfAFreshMemoryDCIsMonochrome)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // A new memory DC starts with a 1x1 monochrome bitmap selected, and a compatible bitmap copies
    // that format. Colour therefore has to be asked for through the screen DC.
    HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
    HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
    BITMAP bm{};
    GetObjectW(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Eight 1-bit pixels fill one byte, and rows are rounded up to 16 bits, hence 2.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    GetObjectW(color, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(mono);
    DeleteObject(color);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST(GdiObjects, SaveAndRestoreDC)
{
    Canvas canvas(20, 20);
    HDC dc = canvas.dc;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    // SaveDC returns the new depth of the stack, which is also the number RestoreDC accepts.
    EXPECT_EQ(SaveDC(dc), 1);
    SelectObject(dc, pen);
    SetTextColor(dc, RGB(200, 0, 0));
    SetViewportOrgEx(dc, 5, 5, nullptr);
    // Clip coordinates are logical. With the origin moved to (5,5) this keeps only the device
    // pixels from (5,5) up to, but not including, (7,7).
    IntersectClipRect(dc, 0, 0, 2, 2);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(0, 200, 0));
    EXPECT_EQ(SaveDC(dc), 3);

    EXPECT_TRUE(RestoreDC(dc, 2));  // to level 2, dropping level 3
    EXPECT_EQ(GetTextColor(dc), RGB(200, 0, 0));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    SetLastError(0);
    // Restoring to level 2 used that level up as well, leaving only level 1, so the same number is
    // now invalid.
    EXPECT_FALSE(RestoreDC(dc, 2));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // A negative number counts back from the newest saved state, which is now level 1 with the
    // defaults.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    POINT org{};
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org.x, 0);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The clip box spans the whole 20 pixel canvas again, so the clip was undone together with the
    // origin, pen and text colour.
    EXPECT_EQ(box.right, 20);
    EXPECT_FALSE(RestoreDC(dc, -1));
    // The restore took this pen out of the DC, so nothing is using it when it is deleted.
    DeleteObject(pen);
}

TEST(GdiObjects, BadInputGivesTheErrorCode)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HDC dead = CreateCompatibleDC(nullptr);
    DeleteDC(dead);
    BITMAPINFO eight{};
    // A 4x4 bitmap with 8 bits a pixel; the one below has 32 bits but a height of 0. Apart from
    // that one bad value the headers are well formed, so the failure can be tied to it.
    eight.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    BITMAPINFO flat{};
    flat.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 0, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    RECT r{0, 0, 1, 1};
    // The lambda returns true when its call fails in the expected way, since the failure value
    // differs between functions: null, 0 or ERROR. The huge bitmap would need 40000 * 40000 * 4 =
    // 6.4 billion bytes, more than 32 bits can count, so its size must not be worked out in 32-bit
    // arithmetic.
    struct Case {
        const char* what;
        std::function<bool()> failed;
        DWORD error;
    } cases[] = {
        {"SelectObject of NULL", [&] { return !SelectObject(dc, nullptr); }, ERROR_INVALID_HANDLE},
        {"drawing on a deleted DC", [&] { return !FillRect(dead, &r, HBRUSH(GetStockObject(BLACK_BRUSH))); },
         ERROR_INVALID_HANDLE},
        {"FillRect with a bogus brush", [&] { return !FillRect(dc, &r, HBRUSH(dc)); }, ERROR_INVALID_HANDLE},
        {"unknown pen style", [] { return !CreatePen(42, 1, 0); }, ERROR_INVALID_PARAMETER},
        {"negative bitmap size", [] { return !CreateBitmap(-1, 4, 1, 32, nullptr); }, ERROR_INVALID_PARAMETER},
        {"huge bitmap", [] { return !CreateBitmap(40000, 40000, 1, 32, nullptr); }, ERROR_NOT_ENOUGH_MEMORY},
        {"8-bit DIB section", [&] { return !CreateDIBSection(dc, &eight, DIB_RGB_COLORS, &bits, nullptr, 0); },
         ERROR_NOT_SUPPORTED},
        {"zero-height DIB section",
         [&] { return !CreateDIBSection(dc, &flat, DIB_RGB_COLORS, &bits, nullptr, 0); }, ERROR_INVALID_PARAMETER},
        {"background mode 3", [&] { return SetBkMode(dc, 3) == 0; }, ERROR_INVALID_PARAMETER},
        {"scaled mapping mode", [&] { return SetMapMode(dc, MM_LOMETRIC) == 0; }, ERROR_NOT_SUPPORTED},
        {"Polyline of one point", [&] { return !Polyline(dc, reinterpret_cast<POINT*>(&r), 1); },
         ERROR_INVALID_PARAMETER},
        {"CombineRgn mode 9", [&] { return CombineRgn(nullptr, nullptr, nullptr, 9) == ERROR; },
         ERROR_INVALID_PARAMETER},
        {"unknown stock object", [] { return !GetStockObject(99); }, ERROR_INVALID_PARAMETER},
        {"DrawText without a rectangle", [&] { return DrawTextW(dc, u"x", 1, nullptr, 0) == 0; },
         ERROR_INVALID_PARAMETER},
        {"text extent of -2 characters",
         [&] {
             SIZE s;
             return !GetTextExtentPoint32W(dc, u"x", -2, &s);
         },
         ERROR_INVALID_PARAMETER},
        {"GetDC of a window with no window manager", [] { return !GetDC(reinterpret_cast<HWND>(0x1234)); },
         ERROR_INVALID_WINDOW_HANDLE},
    };
    for (auto& c : cases) {
        // Reset for each case, or a code left by the previous one could satisfy the check.
        SetLastError(0);
        EXPECT_TRUE(c.failed()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // GetPixel has no zero failure value, because 0 is black; it reports failure as CLR_INVALID.
    EXPECT_EQ(GetPixel(dead, 0, 0), CLR_INVALID);
    DeleteDC(dc);
}

TEST(GdiObjects, DeviceCaps)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    // This and VERTRES depend on the variable being set before the screen size is first read.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);  // KESTREL_SCREEN_SIZE of this test process
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
    EXPECT_TRUE(GetDeviceCaps(dc, SHADEBLENDCAPS) & SB_PIXEL_ALPHA);
    DeleteDC(dc);
}

// ------------------------------------------------------------------ regions

TEST(GdiRegions, CombineModes)
{
    // Two overlapping squares: A = (0,0)-(10,10), B = (5,5)-(15,15).
    struct Case {
        // The points in and out probe the shape itself, which the box cannot show. For RGN_OR the
        // box is (0,0)-(15,15), yet (14,0) lies in neither square. For RGN_XOR (7,7) is in both
        // squares and so drops out. Right and bottom edges are outside, which is why (10,10) is
        // not in the RGN_AND result.
        int mode;
        int result;
        RECT box;
        POINT in[2], out[2];
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}}, {{14, 0}, {0, 14}}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}}, {{7, 7}, {14, 0}}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{0, 0}, {9, 4}}, {{7, 7}, {12, 12}}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{0, 0}, {9, 9}}, {{10, 0}, {12, 12}}},
    };
    // CombineRgn needs an existing destination region and replaces its contents, so one empty
    // region serves the whole table.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), dst = CreateRectRgn(0, 0, 0, 0);
    for (auto& c : cases) {
        EXPECT_EQ(CombineRgn(dst, a, b, c.mode), c.result) << c.mode;
        RECT box{};
        GetRgnBox(dst, &box);
        EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode << " " << gdi_test::Str(box);
        for (POINT p : c.in)
            EXPECT_TRUE(PtInRegion(dst, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
        for (POINT p : c.out)
            EXPECT_FALSE(PtInRegion(dst, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
    }
    // Disjoint AND is empty; the same area built two ways is equal.
    HRGN far = CreateRectRgn(20, 20, 30, 30);
    EXPECT_EQ(CombineRgn(dst, a, far, RGN_AND), NULLREGION);
    HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
    // The halves share the edge x = 5 and must merge into a single rectangle. Kept as two, they
    // would come back as COMPLEXREGION.
    EXPECT_EQ(CombineRgn(dst, left, right, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(dst, a));
    // The first rectangle shares just the pixel (9,9) with the square; the second starts at
    // (10,10), already outside it.
    RECT probe{9, 9, 20, 20}, miss{10, 10, 20, 20};
    EXPECT_TRUE(RectInRegion(a, &probe));
    EXPECT_FALSE(RectInRegion(a, &miss));
    // This moves the square to (100,0)-(110,10), so checks that need its first position have to
    // come earlier.
    EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, 100, 0));
    EXPECT_TRUE(SetRectRgn(a, 10, 10, 0, 0));  // corners in any order
    EXPECT_TRUE(PtInRegion(a, 0, 0));
    for (HRGN h : {a, b, dst, far, left, right})
        DeleteObject(h);
}

// ------------------------------------------------------- rectangle helpers

TEST(GdiRects, Arithmetic)
{
    // The empty rectangle has a height of 5 but no width, and one missing dimension is enough.
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, far{20, 20, 30, 30}, empty{3, 3, 3, 8}, out{};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.right, 10);
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    // A failed intersection still writes its output, clearing it to an empty rectangle.
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &empty));
    // An empty rectangle adds nothing to a union, even though its coordinates are not zero.
    EXPECT_TRUE(EqualRect(&out, &a));
    // The union is the bounding box, so it also takes in the gap between the two.
    EXPECT_TRUE(UnionRect(&out, &a, &far));
    EXPECT_EQ(out.right, 30);
    // Right and bottom edges are outside.
    EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_TRUE(IsRectEmpty(&empty));
    RECT top{0, 0, 10, 4};
    // The strip spans the full width, so what remains is still a rectangle, (0,4)-(10,10). Cutting
    // a corner off, as in the next call, would leave an L shape.
    EXPECT_TRUE(SubtractRect(&out, &a, &top));
    EXPECT_EQ(out.top, 4);
    EXPECT_TRUE(SubtractRect(&out, &a, &b));  // not a rectangle: unchanged
    EXPECT_TRUE(EqualRect(&out, &a));
    RECT c = a;
    // Inflating by (2, -1) widens and flattens (0,0)-(10,10) to (-2,1)-(12,9), and the offset
    // moves that to (-1,2)-(13,10).
    InflateRect(&c, 2, -1);
    OffsetRect(&c, 1, 1);
    EXPECT_EQ(c.left, -1);
    EXPECT_EQ(c.top, 2);
    EXPECT_EQ(c.right, 13);
    EXPECT_EQ(c.bottom, 10);
    // A null rectangle makes the helpers return false.
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(GdiRects, SystemColoursAreTheClassicScheme)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(64, 64, 64));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    LOGBRUSH lb{};
    // The system owns this brush, so the test does not delete it.
    GetObjectW(GetSysColorBrush(COLOR_GRAYTEXT), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_GRAYTEXT));
    // An index outside the colour table yields no brush.
    EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

}  // namespace
