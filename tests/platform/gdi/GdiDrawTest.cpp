// Pixels drawn by fills, lines, shapes, blits, gradients, alpha blending and
// clipping.
#include <climits>
#include <cstdlib>
#include <vector>

#include "GdiTestSupport.h"

using gdi_test::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// COLORREF keeps red in its low byte, while the 32-bit DIB pixels used further down keep blue
// there. Red is therefore 0x0000FF here but 0xFF0000 in raw bits.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Right and bottom are left out, as in a RECT: {0, 5, 20, 6} is the single row y = 5. Each match
// adds 1 through the bool.
int CountIn(const Canvas& c, RECT r, COLORREF color)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += c.At(x, y) == color;
    return n;
}

TEST(GdiDraw, FillRectCoversLeftTopButNotRightBottom)
{
    Canvas c(12, 12);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{2, 3, 7, 9};
    EXPECT_EQ(FillRect(c.dc, &r, red), 1);
    // Width 7 - 2 and height 9 - 3. The total also rules out stray pixels that the single points
    // below would miss.
    EXPECT_EQ(c.Count(kRed), 5 * 6);
    EXPECT_EQ(c.At(2, 3), kRed);
    EXPECT_EQ(c.At(6, 8), kRed);
    EXPECT_EQ(c.At(7, 8), kWhite);
    EXPECT_EQ(c.At(6, 9), kWhite);
    // A system colour index + 1 works as a brush.
    RECT face{0, 0, 1, 1};
    // Without the + 1, colour index 0 would be the same as a null handle. Such a value is no
    // created object and is not deleted.
    FillRect(c.dc, &face, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNFACE));
    DeleteObject(red);
}

TEST(GdiDraw, PatternBrushesTileFromTheBrushOrigin)
{
    // A 2x1 pattern, red then blue; the brush keeps its own copy.
    Canvas pat(2, 1, kRed);
    SetPixel(pat.dc, 1, 0, kBlue);
    HBRUSH brush = CreatePatternBrush(pat.bitmap);
    Canvas c(6, 2);
    RECT r{1, 0, 6, 2};
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.At(1, 0), kBlue);  // x = 1 is column 1 of the pattern
    EXPECT_EQ(c.At(2, 1), kRed);
    EXPECT_EQ(c.At(0, 0), kWhite);
    // With the origin at 1, x = 1 becomes column (1 - 1) % 2 = 0 of the pattern, which is red;
    // before the move it was column 1.
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.At(1, 0), kRed);

    // Monochrome patterns take the DC's text (0 bits) and background (1 bits) colours.
    const BYTE bits[] = {0x40, 0x00};
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
    HBRUSH monoBrush = CreatePatternBrush(mono);
    // Deleted before the brush is first used, so the fill below works only if the brush holds its
    // own copy of the pattern.
    DeleteObject(mono);
    SetTextColor(c.dc, RGB(0, 128, 0));
    SetBkColor(c.dc, RGB(1, 2, 3));
    // Back at origin 0, x = 2 falls on column 0, a 0 bit, and x = 3 on column 1, a 1 bit.
    SetBrushOrgEx(c.dc, 0, 0, nullptr);
    FillRect(c.dc, &r, monoBrush);
    EXPECT_EQ(c.At(2, 0), RGB(0, 128, 0));
    EXPECT_EQ(c.At(3, 0), RGB(1, 2, 3));
    DeleteObject(brush);
    DeleteObject(monoBrush);
}

TEST(GdiDraw, FrameRectAndFocusRect)
{
    Canvas c(10, 10);
    RECT r{1, 1, 9, 9};
    FrameRect(c.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // Four sides of 8 pixels count each of the 4 corners twice: 32 - 4 = 28.
    EXPECT_EQ(c.Count(kBlack), 8 * 4 - 4);
    EXPECT_EQ(c.At(8, 8), kBlack);
    EXPECT_EQ(c.At(2, 2), kWhite);

    // A focus rectangle inverts every other outline pixel; twice restores.
    Canvas f(10, 10);
    DrawFocusRect(f.dc, &r);
    // Half of the 28 outline pixels, black because they are inverted white.
    EXPECT_EQ(f.Count(kBlack), 14);
    // Compares neighbours only, so the test does not fix which of the two the pattern starts with.
    EXPECT_NE(f.At(1, 1), f.At(2, 1));
    DrawFocusRect(f.dc, &r);
    EXPECT_EQ(f.Count(kWhite), 100);
}

TEST(GdiDraw, LinesLeaveOutTheirLastPoint)
{
    Canvas c(20, 20);
    POINT prev{};
    MoveToEx(c.dc, 0, 5, nullptr);
    LineTo(c.dc, 10, 5);
    // x = 0 to 9; the end point x = 10 is not drawn.
    EXPECT_EQ(CountIn(c, RECT{0, 5, 20, 6}, kBlack), 10);
    EXPECT_EQ(c.At(10, 5), kWhite);
    MoveToEx(c.dc, 0, 0, &prev);
    EXPECT_EQ(prev.x, 10);  // LineTo moved the current position
    LineTo(c.dc, 4, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.At(i, i), kBlack) << i;
    EXPECT_EQ(c.At(4, 4), kWhite);

    // Polyline joins its points without gaps.
    POINT pts[] = {{15, 0}, {15, 10}, {19, 10}};
    Polyline(c.dc, pts, 3);
    // The first segment sets y = 0 to 9 and leaves out (15, 10), which the second segment draws as
    // its start: 10 + 1 = 11.
    EXPECT_EQ(CountIn(c, RECT{15, 0, 16, 11}, kBlack), 11);
    // x = 15 to 18. The last point of the whole polyline, (19, 10), stays undrawn.
    EXPECT_EQ(CountIn(c, RECT{15, 10, 20, 11}, kBlack), 4);
}

TEST(GdiDraw, DottedPenIsOneOnOneOff)
{
    // Red differs from both the pen and the background colour, so opaque gaps (blue) and
    // transparent gaps (red) can be told apart.
    Canvas c(40, 20, kRed);
    HPEN dot = CreatePen(PS_DOT, 1, kBlack);
    SelectObject(c.dc, dot);
    SetBkColor(c.dc, kBlue);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 20, 0);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.At(x, 0), x % 2 ? kBlue : kBlack) << x;  // opaque gaps take the background colour
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 2, nullptr);
    LineTo(c.dc, 20, 2);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.At(x, 2), x % 2 ? kRed : kBlack) << x;

    // Around a rectangle the pattern runs on from one side to the next.
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 20, 5, 30, 15);
    int dots = CountIn(c, RECT{20, 5, 30, 15}, kBlack);
    // The 10x10 outline has 4 * 9 = 36 pixels, half of them black: 18. Starting the pattern afresh
    // with black on each side of 9 would give 5 per side, 20 in all.
    EXPECT_EQ(dots, (4 * 9) / 2);
    // A cosmetic PS_ALTERNATE pen sets every other pixel too.
    LOGBRUSH lb{BS_SOLID, kBlue, 0};
    HPEN alternate = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    ASSERT_TRUE(alternate);
    SelectObject(c.dc, alternate);
    MoveToEx(c.dc, 0, 18, nullptr);
    LineTo(c.dc, 0, 10);
    // The line runs upwards, so the pattern counts from y = 18: that pixel is blue, y = 17 is a
    // gap, and the end point y = 10 is left out.
    for (int y = 11; y <= 18; ++y)
        EXPECT_EQ(c.At(0, y), (18 - y) % 2 ? kRed : kBlue) << y;
    // GDI does not delete a pen that is still selected, so a stock pen takes its place first.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
    DeleteObject(alternate);
}

TEST(GdiDraw, RectanglePenBrushAndWidePens)
{
    Canvas c(30, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    Rectangle(c.dc, 2, 2, 8, 8);
    EXPECT_EQ(CountIn(c, RECT{2, 2, 8, 8}, kBlack), 20);  // 6x6 outline
    // The 6x6 box less a one-pixel outline leaves 4x4 pixels for the brush.
    EXPECT_EQ(CountIn(c, RECT{3, 3, 7, 7}, kRed), 16);
    EXPECT_EQ(c.At(8, 8), kWhite);

    // Without a pen the filled area is one pixel smaller each way.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 10, 2, 16, 8);
    // A 6x6 box filled as 5x5, since the null pen leaves out the last row and column.
    EXPECT_EQ(CountIn(c, RECT{10, 2, 16, 8}, kRed), 25);

    HPEN wide = CreatePen(PS_SOLID, 3, kBlue);
    SelectObject(c.dc, wide);
    MoveToEx(c.dc, 5, 20, nullptr);
    LineTo(c.dc, 25, 20);
    // Three pixels centred on y = 20 cover 19 to 21. The column x = 15 lies well inside the line,
    // so the shape of its ends does not matter.
    for (int y = 17; y <= 23; ++y)
        EXPECT_EQ(c.At(15, y), y >= 19 && y <= 21 ? kBlue : kWhite) << y;
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(wide);
    DeleteObject(red);
}

TEST(GdiDraw, EllipseStaysInItsBox)
{
    Canvas c(30, 30);
    HBRUSH red = CreateSolidBrush(kRed);
    SelectObject(c.dc, red);
    Ellipse(c.dc, 5, 5, 25, 21);
    RECT ink = c.InkBounds(kWhite);
    EXPECT_TRUE(gdi_test::Inside(ink, RECT{5, 5, 25, 21})) << gdi_test::Str(ink);
    // The box is 20 wide. Asking for 18 leaves some room for how the curve is rounded, but still
    // catches an ellipse drawn too small.
    EXPECT_GE(ink.right - ink.left, 18);
    EXPECT_EQ(c.At(15, 13), kRed);
    EXPECT_EQ(c.At(5, 5), kWhite);  // the corner is outside the curve

    c.Fill(kWhite);
    RoundRect(c.dc, 2, 2, 28, 20, 10, 10);
    ink = c.InkBounds(kWhite);
    // Left and top have to match exactly, while right and bottom are only kept from passing the
    // box.
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 2);
    EXPECT_LE(ink.right, 28);
    EXPECT_LE(ink.bottom, 20);
    EXPECT_EQ(c.At(2, 2), kWhite);   // rounded off
    EXPECT_EQ(c.At(15, 2), kBlack);  // straight edge
    EXPECT_EQ(c.At(15, 10), kRed);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

// Runs both axes with both vertex orders. Swapping the vertices leaves each colour at its own
// corner, so one set of expectations holds for all four cases.
TEST(GdiDraw, GradientsRunFromTheFirstVertexInBothDirections)
{
    struct Case {
        ULONG mode;
        bool reversed;  // vertices given lower-right first
    } cases[] = {{GRADIENT_FILL_RECT_H, false}, {GRADIENT_FILL_RECT_H, true},
                 {GRADIENT_FILL_RECT_V, false}, {GRADIENT_FILL_RECT_V, true}};
    for (auto& cs : cases) {
        Canvas c(70, 70);
        // Start (red 0xFF, blue 0x00) at (0,0); finish (red 0x00, blue 0xFF) at (64,64).
        TRIVERTEX v[2] = {{0, 0, 0xFF00, 0x4000, 0x0000, 0}, {64, 64, 0x0000, 0x4000, 0xFF00, 0}};
        if (cs.reversed)
            std::swap(v[0], v[1]);
        GRADIENT_RECT gr{0, 1};
        ASSERT_TRUE(GradientFill(c.dc, v, 2, &gr, 1, cs.mode));
        bool h = cs.mode == GRADIENT_FILL_RECT_H;
        // Reads pixel k along the gradient, with the other coordinate held at 10.
        auto at = [&](int k) { return h ? c.At(k, 10) : c.At(10, k); };
        // Vertex channels have 16 bits and the high byte becomes the colour: 0xFF00 gives 255 and
        // 0x4000 gives 64.
        EXPECT_EQ(at(0), RGB(255, 64, 0)) << cs.mode << cs.reversed;
        // Pixel 63 is one step short of the finish at 64, and one step is 255 / 64, just under 4.
        // That is where the tolerance comes from.
        EXPECT_LE(std::abs(GetRValue(at(63)) - 0), 4);
        EXPECT_LE(std::abs(GetBValue(at(63)) - 255), 4);
        EXPECT_EQ(at(64), kWhite);  // the far edge is outside
        // Red may only fall or stay and blue only rise or stay from one pixel to the next, which
        // catches a jump that the end points would not show.
        for (int k = 1; k < 64; ++k) {
            EXPECT_LE(GetRValue(at(k)), GetRValue(at(k - 1)));
            EXPECT_GE(GetBValue(at(k)), GetBValue(at(k - 1)));
        }
        // Across the gradient the colour is constant.
        EXPECT_EQ(h ? c.At(32, 0) : c.At(0, 32), h ? c.At(32, 63) : c.At(63, 32));
    }
    Canvas c(4, 4);
    TRIVERTEX v[2] = {};
    // Vertex index 5 lies beyond the two vertices given, and the call has to fail with an error.
    GRADIENT_RECT bad{0, 5};
    // Cleared first, so that the code read afterwards can only come from the call under test.
    SetLastError(0);
    EXPECT_FALSE(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(GdiDraw, AlphaBlendConstantAndPerPixel)
{
    Canvas dst(4, 1, kBlue);
    Canvas src(4, 1, kRed);
    // Per-pixel alpha: premultiplied red at half, and a transparent pixel.
    src.bits[2] = 0x80800000u;
    src.bits[3] = 0x00000000u;
    // Source alpha is not used here: the constant 128 out of 255 weighs the whole source.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, constant));
    COLORREF half = dst.At(0, 0);
    // Red is 255 * 128 / 255 = 128 and the blue left over is 255 * 127 / 255 = 127. The tolerance
    // of 1 leaves the rounding open.
    EXPECT_NEAR(GetRValue(half), 128, 1);
    EXPECT_NEAR(GetBValue(half), 127, 1);
    EXPECT_EQ(GetGValue(half), 0);

    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 2, 0, 2, 1, src.dc, 2, 0, 2, 1, perPixel));
    // Premultiplied red is added as it is, 128, and the blue below keeps 255 - 128 = 127 parts.
    // Multiplying red by its alpha a second time would give about 64.
    EXPECT_NEAR(GetRValue(dst.At(2, 0)), 128, 1);
    EXPECT_NEAR(GetBValue(dst.At(2, 0)), 127, 1);
    // Alpha 0 and colour 0 add nothing and keep the whole destination.
    EXPECT_EQ(dst.At(3, 0), kBlue);

    // Both at once: the constant scales the source alpha too.
    Canvas both(1, 1, kBlue);
    src.bits[0] = 0xFFFF0000u;
    // Opaque red scaled by 64 acts as alpha 64: red becomes 64 and blue keeps 255 - 64 = 191.
    BLENDFUNCTION mixed{AC_SRC_OVER, 0, 64, AC_SRC_ALPHA};
    AlphaBlend(both.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, mixed);
    EXPECT_NEAR(GetRValue(both.At(0, 0)), 64, 1);
    EXPECT_NEAR(GetBValue(both.At(0, 0)), 191, 1);

    // Column 1 plus width 4 ends at 5 in a source 4 pixels wide. The call fails instead of
    // blending the part that exists.
    SetLastError(0);
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 4, 1, src.dc, 1, 0, 4, 1, constant));  // past the source's edge
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(GdiDraw, BitBltRasterOperations)
{
    // Mixed bit patterns, chosen so that the twelve operations below give twelve different
    // results. In the red channel SRCAND gives 0xF0 & 0xAA = 0xA0 and SRCINVERT 0xF0 ^ 0xAA =
    // 0x5A.
    const COLORREF S = RGB(0xF0, 0x0F, 0xCC), D = RGB(0xAA, 0x55, 0x0F), P = RGB(0x12, 0x34, 0x56);
    // Inverting also sets the top byte, which is 0 in the colours read back, so it is masked off.
    auto op = [](COLORREF v) { return v & 0xFFFFFF; };
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, S},
        {"SRCAND", SRCAND, op(S & D)},
        {"SRCPAINT", SRCPAINT, op(S | D)},
        {"SRCINVERT", SRCINVERT, op(S ^ D)},
        {"DSTINVERT", DSTINVERT, op(~D)},
        {"NOTSRCCOPY", NOTSRCCOPY, op(~S)},
        {"SRCERASE", SRCERASE, op(S & ~D)},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
        {"PATCOPY", PATCOPY, P},
        {"PATINVERT", PATINVERT, op(P ^ D)},
        {"MERGECOPY", MERGECOPY, op(P & S)},
    };
    Canvas src(3, 3, S);
    HBRUSH pattern = CreateSolidBrush(P);
    for (auto& cs : cases) {
        Canvas dst(3, 3, D);
        SelectObject(dst.dc, pattern);
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 1, 1, src.dc, 0, 0, cs.rop)) << cs.name;
        EXPECT_EQ(dst.At(1, 1), cs.expected) << cs.name;
        // Only the centre pixel is blitted; a neighbour has to keep D.
        EXPECT_EQ(dst.At(0, 0), D) << cs.name;
        // The brush serves all cases, so it is taken out of this DC before the canvas goes away.
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    }
    // PatBlt takes the operations that need no source.
    Canvas dst(2, 1, D);
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 1, 1, DSTINVERT));
    EXPECT_EQ(dst.At(0, 0), op(~D));
    SetLastError(0);
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DeleteObject(pattern);
}

TEST(GdiDraw, BitBltWithinOneBitmapCopiesTheOriginal)
{
    Canvas c(8, 1);
    for (int x = 0; x < 8; ++x)
        SetPixel(c.dc, x, 0, RGB(x * 10, 0, 0));
    // Source columns 0 to 6 overlap target columns 1 to 7. Copying from left to right in place
    // would carry pixel 0 along the row, and x = 2 would read 0 instead of 10.
    BitBlt(c.dc, 1, 0, 7, 1, c.dc, 0, 0, SRCCOPY);  // scroll right by one
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 0)) << x;
}

TEST(GdiDraw, StretchBltScalesAndMirrors)
{
    Canvas src(2, 1);
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 1, 0, kBlue);
    Canvas dst(4, 2);
    // Each source pixel grows to 2x2: columns 0 and 1 are red, 2 and 3 blue, in both rows.
    StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 1), kRed);
    EXPECT_EQ(dst.At(1, 0), kRed);
    EXPECT_EQ(dst.At(2, 1), kBlue);
    EXPECT_EQ(dst.At(3, 0), kBlue);
    // Starting at x = 3 and running left over 4 columns, source column 0 (red) lands on the right
    // and blue on the left.
    StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);  // negative width mirrors
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(3, 0), kRed);
}

TEST(GdiDraw, MonochromeConversionsMakeMasks)
{
    // Colour to monochrome: the source background colour becomes white.
    Canvas color(2, 1, kRed);
    SetPixel(color.dc, 1, 0, kBlue);
    HDC monoDC = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(monoDC, mono);
    // The colour comes from the DC that is read, not from the monochrome DC that is written.
    SetBkColor(color.dc, kRed);
    BitBlt(monoDC, 0, 0, 2, 1, color.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(monoDC, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(monoDC, 1, 0), kBlack);

    // Monochrome to colour: black takes the text colour, white the background.
    Canvas out(2, 1);
    SetTextColor(out.dc, RGB(0, 128, 0));
    SetBkColor(out.dc, RGB(1, 2, 3));
    // Reuses the mask made above: column 0 is white and column 1 black.
    BitBlt(out.dc, 0, 0, 2, 1, monoDC, 0, 0, SRCCOPY);
    EXPECT_EQ(out.At(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(out.At(1, 0), RGB(0, 128, 0));

    // Bits given to CreateBitmap: rows padded to 16 bits, 1 is white.
    const BYTE rows[] = {0x80, 0x00, 0x40, 0x00};
    HBITMAP given = CreateBitmap(2, 2, 1, 1, rows);
    // Also takes mono out of the DC, which frees it for deletion.
    SelectObject(monoDC, given);
    // Row 0 has its first pixel set and row 1 its second. Reading (1, 1) as white shows that the
    // second row starts after the padding.
    EXPECT_EQ(GetPixel(monoDC, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(monoDC, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(monoDC, 1, 1), kWhite);
    // The DC's first bitmap goes back in, so that given is no longer selected when it is deleted.
    SelectObject(monoDC, old);
    DeleteObject(mono);
    DeleteObject(given);
    DeleteDC(monoDC);
}

TEST(GdiDraw, TransparentBltSkipsTheKeyColour)
{
    Canvas src(2, 1, RGB(255, 0, 255));
    SetPixel(src.dc, 1, 0, kRed);
    Canvas dst(2, 1, kBlue);
    // The key is compared with source pixels: column 0 matches and leaves the blue below it,
    // column 1 is copied.
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.At(0, 0), kBlue);
    EXPECT_EQ(dst.At(1, 0), kRed);
}

TEST(GdiDraw, ClippingLimitsEveryDrawingCall)
{
    // painted is the number of pixels of a 10x10 fill that pass the clip. in and out are points on
    // either side of it, with x = -1 where a case has no such point, and type is the result
    // expected from GetClipBox.
    struct Case {
        const char* name;
        std::function<void(HDC)> clip;
        int painted;
        POINT in, out;
        int type;
    } cases[] = {
        {"intersect", [](HDC dc) { IntersectClipRect(dc, 2, 2, 6, 6); }, 16, {2, 2}, {6, 6}, SIMPLEREGION},
        {"exclude", [](HDC dc) { ExcludeClipRect(dc, 2, 2, 6, 6); }, 100 - 16, {0, 0}, {3, 3}, COMPLEXREGION},
        {"region",
         [](HDC dc) {
             HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(8, 8, 10, 10);
             // Two separate 2x2 squares give 4 + 4 = 8 pixels, and more than one rectangle makes
             // the region complex.
             CombineRgn(a, a, b, RGN_OR);
             SelectClipRgn(dc, a);
             DeleteObject(a);  // the DC keeps its own copy
             DeleteObject(b);
         },
         8,
         {9, 9},
         {5, 5},
         COMPLEXREGION},
        {"reset",
         [](HDC dc) {
             IntersectClipRect(dc, 0, 0, 1, 1);
             // A null region removes the clip set just before, so all 100 pixels are painted
             // again.
             SelectClipRgn(dc, nullptr);
         },
         100,
         {9, 9},
         {-1, -1},
         SIMPLEREGION},
        {"nothing left",
         [](HDC dc) {
             IntersectClipRect(dc, 0, 0, 5, 5);
             // The first rectangle ends before column and row 5, where the second begins, so they
             // share no pixel.
             IntersectClipRect(dc, 5, 5, 10, 10);
         },
         0,
         {-1, -1},
         {0, 0},
         NULLREGION},
    };
    for (auto& cs : cases) {
        Canvas c(10, 10);
        cs.clip(c.dc);
        RECT box{};
        EXPECT_EQ(GetClipBox(c.dc, &box), cs.type) << cs.name;
        RECT all{0, 0, 10, 10};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(c.dc, &all, red);
        EXPECT_EQ(c.Count(kRed), cs.painted) << cs.name;
        if (cs.in.x >= 0) {
            EXPECT_EQ(c.At(cs.in.x, cs.in.y), kRed) << cs.name;
            EXPECT_EQ(GetPixel(c.dc, cs.in.x, cs.in.y), kRed) << cs.name;
        }
        if (cs.out.x >= 0) {
            // At still reads the bitmap where GetPixel refuses, so the two checks are separate:
            // nothing was painted there, and the DC reports the point as clipped.
            EXPECT_EQ(c.At(cs.out.x, cs.out.y), kWhite) << cs.name;
            EXPECT_EQ(GetPixel(c.dc, cs.out.x, cs.out.y), CLR_INVALID) << cs.name;  // outside the clip
            // Besides the result, the pixel must not turn blue; the check for white after the line
            // and the text covers that.
            EXPECT_EQ(SetPixel(c.dc, cs.out.x, cs.out.y, kBlue), CLR_INVALID) << cs.name;
        }
        // Lines and text are clipped as well.
        MoveToEx(c.dc, 0, 0, nullptr);
        // The out points in the table lie on this diagonal, so a line that ignored the clip would
        // turn them black.
        LineTo(c.dc, 10, 10);
        TextOutW(c.dc, 0, 0, u"WWW", 3);
        if (cs.out.x >= 0) {
            EXPECT_EQ(c.At(cs.out.x, cs.out.y), kWhite) << cs.name;
        }
        DeleteObject(red);
    }
}

TEST(GdiDraw, OriginsMoveDrawingAndClipBoxIsLogical)
{
    Canvas c(40, 40);
    HBRUSH red = CreateSolidBrush(kRed);
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    OffsetViewportOrgEx(c.dc, 5, 0, nullptr);  // a child painted at (15, 10)
    SetWindowOrgEx(c.dc, 2, 0, nullptr);
    // Device x is logical x - window origin + viewport origin: 2 - 2 + 15 = 15, and y is 0 + 10 =
    // 10. The 2x2 rectangle covers device (15, 10) to (16, 11).
    RECT r{2, 0, 4, 2};
    FillRect(c.dc, &r, red);
    EXPECT_EQ(c.At(15, 10), kRed);
    EXPECT_EQ(c.At(16, 11), kRed);
    EXPECT_EQ(c.Count(kRed), 4);

    IntersectClipRect(c.dc, 2, 0, 12, 10);  // logical: device (15,10)-(25,20)
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // The box comes back in logical units, so it equals the rectangle passed in and not its device
    // position.
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 12);
    // The clip is held in device units. Resetting the origins does not move it, and filling the
    // whole canvas still paints only its 10x10 pixels, which include the 4 painted before.
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    RECT all{0, 0, 40, 40};
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.Count(kRed), 100);  // the clip stayed where it was set
    EXPECT_EQ(GetPixel(c.dc, 15, 10), kRed);
    POINT p{1, 1};
    SetViewportOrgEx(c.dc, 3, 4, nullptr);
    // With the window origin at 0 the viewport is simply added: 1 + 3 = 4 and 1 + 4 = 5.
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
    DeleteObject(red);
}

TEST(GdiDraw, PixelsOutsideTheBitmap)
{
    Canvas c(4, 4);
    EXPECT_EQ(SetPixel(c.dc, 1, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(1, 2, 3));
    // One point just past each side of the 4x4 bitmap, where coordinates 0 to 3 are valid.
    for (POINT p : {POINT{-1, 0}, POINT{4, 0}, POINT{0, 4}, POINT{0, -1}}) {
        EXPECT_EQ(GetPixel(c.dc, p.x, p.y), CLR_INVALID);
        EXPECT_EQ(SetPixel(c.dc, p.x, p.y, 0), CLR_INVALID);
    }
    // Lines far outside are clipped without walking them.
    MoveToEx(c.dc, -2000000000, 1, nullptr);
    // The line is 4,000,000,000 pixels long, more than a 32-bit int can hold, so even its length
    // needs a wider type.
    LineTo(c.dc, 2000000000, 1);
    EXPECT_EQ(c.At(0, 1), kBlack);
    EXPECT_EQ(c.At(3, 1), kBlack);
}

TEST(GdiDraw, ExtremeCoordinatesAreClampedNotOverflowed)
{
    constexpr int kMin = INT_MIN, kMax = INT_MAX;
    Canvas c(8, 8);
    Canvas src(4, 4, kRed);
    HBRUSH red = CreateSolidBrush(kRed);
    // The width kMax - kMin is 2^32 - 1, which does not fit an int. The fill still has to cover
    // exactly the 64 pixels of the canvas.
    RECT huge{kMin, kMin, kMax, kMax};
    EXPECT_EQ(FillRect(c.dc, &huge, red), 1);
    EXPECT_EQ(c.Count(kRed), 64);
    c.Fill(kWhite);

    // Every call survives coordinates at the ends of the int range; the
    // sanitizer build turns any overflow into a failure.
    SetViewportOrgEx(c.dc, kMax, kMin, nullptr);
    OffsetViewportOrgEx(c.dc, kMax, kMax, nullptr);
    SetWindowOrgEx(c.dc, kMin, kMax, nullptr);
    POINT pts[] = {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
    TRIVERTEX v[2] = {{kMin, kMin, 0, 0, 0, 0}, {kMax, kMax, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT gr{0, 1};
    SIZE size{};
    // The first pass runs with the extreme origins set above, the second with the zero origins set
    // at the end of the loop. Return values are not checked inside; getting through without an
    // overflow is the test.
    for (int pass = 0; pass < 2; ++pass) {
        FillRect(c.dc, &huge, red);
        FrameRect(c.dc, &huge, red);
        DrawFocusRect(c.dc, &huge);
        MoveToEx(c.dc, kMin, kMax, nullptr);
        LineTo(c.dc, kMax, kMin);
        Polyline(c.dc, pts, 3);
        Rectangle(c.dc, kMin, kMin, kMax, kMax);
        Ellipse(c.dc, kMin, kMin, kMax, kMax);
        RoundRect(c.dc, kMin, kMin, kMax, kMax, kMax, kMin);
        SetPixel(c.dc, kMax, kMin, kRed);
        GetPixel(c.dc, kMin, kMax);
        PatBlt(c.dc, kMin, kMin, kMax, kMax, PATCOPY);
        BitBlt(c.dc, kMin, kMax, kMax, kMin, src.dc, kMax, kMin, SRCCOPY);
        StretchBlt(c.dc, kMax, kMax, kMin, kMin, src.dc, kMin, kMin, kMax, kMax, SRCCOPY);
        AlphaBlend(c.dc, kMin, kMin, kMax, kMax, src.dc, 0, 0, 4, 4, bf);
        GradientFill(c.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
        IntersectClipRect(c.dc, kMin, kMin, kMax, kMax);
        ExcludeClipRect(c.dc, kMax - 1, kMax - 1, kMax, kMax);
        OffsetClipRgn(c.dc, kMax, kMax);
        TextOutW(c.dc, kMax, kMin, u"overflow", 8);
        INT dx[3] = {kMax, kMax, kMax};
        ExtTextOutW(c.dc, kMin, kMin, ETO_OPAQUE | ETO_CLIPPED, &huge, u"abc", 3, dx);
        // Text and edge calls can write to their rectangle, so each gets a fresh copy of huge.
        RECT r = huge;
        DrawTextW(c.dc, u"centre me", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        r = huge;
        DrawTextW(c.dc, u"wrap me please", -1, &r, DT_WORDBREAK | DT_CALCRECT);
        r = huge;
        DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        GetTextExtentPoint32W(c.dc, u"x", 1, &size);
        SetViewportOrgEx(c.dc, 0, 0, nullptr);
        SetWindowOrgEx(c.dc, 0, 0, nullptr);
        // Clip calls add up, so the clip is dropped here or the next pass would start with what is
        // left of this one.
        SelectClipRgn(c.dc, nullptr);
    }
    HRGN rgn = CreateRectRgn(kMin, kMin, kMax, kMax);
    // The right edge would become kMax + kMax. The move is refused with ERROR instead of wrapping
    // round.
    EXPECT_EQ(OffsetRgn(rgn, kMax, 0), ERROR);
    DeleteObject(rgn);
    DeleteObject(red);
}

TEST(GdiDraw, DibSectionBitsInBothRowOrders)
{
    // A negative height asks for top-down rows, a positive one for bottom-up rows.
    for (int height : {-3, 3}) {
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_TRUE(bm && p);
        auto* bits = static_cast<std::uint32_t*>(p);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        // The first row in memory is the top one only for a negative height.
        bits[0] = 0x00FF0000u;
        // The y at which the first row in memory appears: 0 for top-down, 2 for bottom-up with 3
        // rows.
        int firstRowY = height < 0 ? 0 : 2;
        EXPECT_EQ(GetPixel(dc, 0, firstRowY), kRed) << height;
        SetPixel(dc, 1, 0, kBlue);
        int topRow = height < 0 ? 0 : 2;
        // Rows are 2 pixels wide without padding at 32 bits, so pixel (1, 0) is element 1 for
        // top-down and 2 * 2 + 1 = 5 for bottom-up. The mask drops the top byte, which is not part
        // of the colour.
        EXPECT_EQ(bits[topRow * 2 + 1] & 0xFFFFFF, 0x0000FFu) << height;

        // GetDIBits reads the same rows in the order the caller asks for.
        BITMAPINFO want{};
        want.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::uint32_t out[6] = {};
        EXPECT_EQ(GetDIBits(dc, bm, 0, 3, out, &want, DIB_RGB_COLORS), 3);
        // The request is top-down for both sections, so (1, 0) is element 1 whichever way the
        // section stores its rows.
        EXPECT_EQ(out[1] & 0xFFFFFF, 0x0000FFu) << height;
        EXPECT_EQ(out[firstRowY * 2] & 0xFFFFFF, 0xFF0000u) << height;
        std::uint32_t in[6] = {0x00123456u, 0, 0, 0, 0, 0};
        want.bmiHeader.biHeight = 3;  // bottom-up: the first row is the bottom one
        EXPECT_EQ(SetDIBits(dc, bm, 0, 3, in, &want, DIB_RGB_COLORS), 3);
        // Element 0 is the left pixel of the bottom row, y = 2. Its DIB value 0x123456 has red on
        // top and reads back as RGB(0x12, 0x34, 0x56).
        EXPECT_EQ(GetPixel(dc, 0, 2), RGB(0x12, 0x34, 0x56)) << height;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
}

TEST(GdiDraw, DrawEdgeClassicColours)
{
    Canvas c(10, 10);
    RECT r{0, 0, 10, 10};
    // Draws two rings of one pixel: the outer one runs through (0, 0) and (9, 9), the inner one
    // through (1, 1) and (8, 8). Dark colours on the upper left and light ones on the lower right
    // give the sunken look, and BF_MIDDLE fills the rest.
    EXPECT_TRUE(DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(c.At(9, 9), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.At(8, 8), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_3DFACE));
    // BF_ADJUST shrinks r by both rings: 0 + 2 = 2 on the left and 10 - 2 = 8 on the right.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 8);
}

}  // namespace
