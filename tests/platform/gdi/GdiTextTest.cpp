// Fonts and text: measuring agrees with drawing, DrawText's layout flags.
#include <cstring>
#include <string>
#include <vector>

#include "GdiTestSupport.h"

using gdi_test::Canvas;
using gdi_test::Inside;
using gdi_test::Str;

namespace {

// Checks font selection and text output by comparing what GDI measures with the pixels it draws.
// The usual path is to select a font into a Canvas, take an extent or a DT_CALCRECT rectangle,
// draw the string and compare the bounds of its ink with the measure. White is the default Canvas
// fill and so the background for those bounds. Expected text positions come from extents and text
// metrics, so they do not depend on the exact size of a glyph. Created fonts are replaced in the
// DC by the stock SYSTEM_FONT before they are deleted.
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct FontCase {
    const char* name;
    LONG height;
    LONG weight;
    const char16_t* face;
};

// Has both signs of height, so both ways of sizing are measured. Some tests pick entry 0 or 1 by
// index, so a new order would change the fonts they use.
const FontCase kFonts[] = {
    {"dialog", -11, FW_NORMAL, u"MS Shell Dlg"},
    {"bold", -13, FW_BOLD, u"Tahoma"},
    {"cell height", 20, FW_NORMAL, u"Arial"},
    {"fixed", -12, FW_NORMAL, u"Courier New"},
};

// The caller owns the font and deletes it once no DC has it selected.
HFONT Make(const FontCase& f, BYTE italic = 0, BYTE underline = 0)
{
    return CreateFontW(f.height, 0, 0, 0, f.weight, italic, underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.face);
}

SIZE Extent(HDC dc, const std::u16string& s)
{
    // The result depends on the font selected in the DC at the time of the call, so select first
    // and measure after.
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
    return size;
}

TEST(GdiText, ExtentEqualsCalcRectAndInkStaysInside)
{
    const std::u16string texts[] = {u"Hello, World", u"gjpqy|", u"WAVE Tf", u"1234567890"};
    for (const FontCase& fc : kFonts) {
        HFONT font = Make(fc);
        for (const std::u16string& text : texts) {
            // A new canvas for each string, so ink from the one before cannot count.
            Canvas c(300, 60);
            SelectObject(c.dc, font);
            SIZE size = Extent(c.dc, text);
            TEXTMETRICW tm{};
            GetTextMetricsW(c.dc, &tm);
            EXPECT_GT(size.cx, 0);
            EXPECT_EQ(size.cy, tm.tmHeight) << fc.name;

            // An empty box that DT_CALCRECT extends to the right and down from (10, 10). It draws
            // nothing, so the canvas is still white for the real drawing.
            RECT calc{10, 10, 10, 10};
            int h = DrawTextW(c.dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            EXPECT_EQ(calc.right - calc.left, size.cx) << fc.name;
            EXPECT_EQ(calc.bottom - calc.top, size.cy) << fc.name;
            EXPECT_EQ(h, size.cy);

            RECT draw = calc;
            // Without DT_NOCLIP, ink that strays out of the rectangle would be cut off and the
            // check below could not notice it.
            DrawTextW(c.dc, text.c_str(), -1, &draw, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            RECT ink = c.InkBounds(kWhite);
            EXPECT_GT(ink.right, ink.left) << fc.name;
            EXPECT_TRUE(Inside(ink, calc)) << fc.name << " ink " << Str(ink) << " calc " << Str(calc);
            // TextOut draws the same pixels as DrawText.
            Canvas t(300, 60);
            SelectObject(t.dc, font);
            TextOutW(t.dc, 10, 10, text.c_str(), int(text.size()));
            EXPECT_EQ(0, std::memcmp(t.bits, c.bits, sizeof(std::uint32_t) * 300 * 60)) << fc.name;
            SelectObject(t.dc, GetStockObject(SYSTEM_FONT));
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        }
        DeleteObject(font);
    }
}

TEST(GdiText, PartialExtentsAndCharWidthsAddUp)
{
    Canvas c(10, 10);
    HFONT font = Make(kFonts[0]);
    SelectObject(c.dc, font);
    std::u16string s = u"Kestrel";
    SIZE whole = Extent(c.dc, s);
    std::vector<int> dx(s.size());
    int fit = -1;
    SIZE size{};
    // The limit is the width of "Kes", so three characters fit. The widths array and the size
    // still cover the whole string, not just the part that fits.
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, s.c_str(), int(s.size()), Extent(c.dc, u"Kes").cx, &fit, dx.data(), &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx.back(), whole.cx);
    EXPECT_EQ(size.cx, whole.cx);
    int sum = 0;
    for (char16_t ch : s) {
        INT w = 0;
        GetCharWidth32W(c.dc, ch, ch, &w);
        sum += w;
    }
    // Holds only if each character advances by its own width, with no kerning between pairs.
    EXPECT_EQ(sum, whole.cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiText, OpaqueBackgroundCoversTheExtent)
{
    Canvas c(100, 40);
    HFONT font = Make(kFonts[1]);
    SelectObject(c.dc, font);
    SetBkColor(c.dc, RGB(0, 255, 0));
    SetTextColor(c.dc, RGB(0, 0, 255));
    // A new DC has an opaque background mode, so the whole cell behind the text is filled. The
    // bounds are then those of the extent, not of the glyphs.
    TextOutW(c.dc, 5, 7, u"Opaque", 6);
    SIZE size = Extent(c.dc, u"Opaque");
    RECT ink = c.InkBounds(kWhite);
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 7);
    EXPECT_EQ(ink.right, 5 + size.cx);
    EXPECT_EQ(ink.bottom, 7 + size.cy);

    // ETO_OPAQUE fills the rectangle even with no text; ETO_CLIPPED clips.
    Canvas e(40, 20);
    SelectObject(e.dc, font);
    SetBkColor(e.dc, RGB(9, 9, 9));
    RECT r{2, 2, 12, 12};
    ExtTextOutW(e.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    // Right and bottom are exclusive, so the rectangle from 2 to 12 holds 10 * 10 pixels.
    EXPECT_EQ(e.Count(RGB(9, 9, 9)), 100);
    e.Fill(kWhite);
    // Only glyph pixels should count now. The text starts at (0, 0), outside the rectangle, so the
    // clip has something to cut off.
    SetBkMode(e.dc, TRANSPARENT);
    ExtTextOutW(e.dc, 0, 0, ETO_CLIPPED, &r, u"WWWW", 4, nullptr);
    RECT clipped = e.InkBounds(kWhite);
    EXPECT_TRUE(Inside(clipped, r)) << Str(clipped);
    SelectObject(e.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiText, DrawTextPlacesSingleLines)
{
    // 200 wide and 60 high, and away from the origin so that a lost offset shows up.
    const RECT box{20, 10, 220, 70};
    struct Case {
        const char* name;
        UINT format;
        int h, v;  // 0 start, 1 centre, 2 end
    } cases[] = {
        {"left top", DT_SINGLELINE, 0, 0},
        {"centre", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 1, 1},
        {"right bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 2, 2},
        {"centre top", DT_SINGLELINE | DT_CENTER, 1, 0},
        {"right centre", DT_SINGLELINE | DT_RIGHT | DT_VCENTER, 2, 1},
        {"VCENTER needs SINGLELINE", DT_CENTER | DT_VCENTER, 1, 0},
    };
    HFONT font = Make(kFonts[0]);
    for (auto& cs : cases) {
        Canvas c(240, 80);
        SelectObject(c.dc, font);
        SIZE size = Extent(c.dc, u"Centred");
        RECT r = box;
        int ret = DrawTextW(c.dc, u"Centred", -1, &r, cs.format);
        // 200 is the width of the box. Text 41 wide would be centred at 20 + 159 / 2 = 99, as the
        // division drops the half pixel.
        LONG left = cs.h == 0 ? box.left : cs.h == 1 ? box.left + (200 - size.cx) / 2 : box.right - size.cx;
        // Text 13 high would be centred at (10 + 70 - 13) / 2 = 33.
        LONG top = cs.v == 0 ? box.top : cs.v == 1 ? (box.top + box.bottom - size.cy) / 2 : box.bottom - size.cy;
        RECT expected{left, top, left + size.cx, top + size.cy};
        RECT ink = c.InkBounds(kWhite);
        EXPECT_TRUE(Inside(ink, expected)) << cs.name << " ink " << Str(ink) << " expected " << Str(expected);
        // The ink's centre is near the expected box's centre.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, (expected.left + expected.right) / 2.0, 3) << cs.name;
        // The ink is smaller than its cell and need not sit in the middle of it, so the centres
        // may differ by a few pixels.
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (expected.top + expected.bottom) / 2.0, 4) << cs.name;
        // The return value runs from the top of the box to the bottom of the text. For
        // bottom-aligned text that is the full 60, whatever the font height.
        EXPECT_EQ(ret, top - box.top + size.cy) << cs.name;
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
}

TEST(GdiText, DrawTextLinesWrapsAndEllipsis)
{
    Canvas c(400, 200);
    HFONT font = Make(kFonts[0]);
    SelectObject(c.dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);

    const char16_t* text = u"one two three four five six seven eight nine ten";
    // The width of 100 is where the text wraps; the zero height is replaced by the calculated one.
    RECT r{0, 0, 100, 0};
    int h = DrawTextW(c.dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(h, tm.tmHeight);
    // The height is a whole number of lines.
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_EQ(r.bottom, h);
    EXPECT_LE(r.right, 100);

    // Each wrapped line fits; drawing stays in the calculated rectangle.
    RECT draw{0, 0, 100, h};
    DrawTextW(c.dc, text, -1, &draw, DT_WORDBREAK | DT_NOCLIP);
    RECT ink = c.InkBounds(kWhite);
    EXPECT_TRUE(Inside(ink, r)) << Str(ink) << " in " << Str(r);

    // A word longer than the line is not split, unless in edit-control style.
    RECT narrow{0, 0, 10, 0};
    EXPECT_EQ(DrawTextW(c.dc, u"Unbreakable", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
    // With no place to break, the rectangle is widened from 10 to the width of the word.
    EXPECT_EQ(narrow.right, Extent(c.dc, u"Unbreakable").cx);
    // The call above changed the rectangle, so the narrow width has to be set again.
    narrow = RECT{0, 0, 20, 0};
    EXPECT_GT(DrawTextW(c.dc, u"Unbreakable", -1, &narrow, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL),
              tm.tmHeight);

    // Line breaks make lines without DT_WORDBREAK; in single-line mode they do not.
    RECT two{0, 0, 400, 0};
    EXPECT_EQ(DrawTextW(c.dc, u"first\r\nsecond", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    // The widest line sets the width, and the right edge shrinks from 400 to fit it.
    EXPECT_EQ(two.right, Extent(c.dc, u"second").cx);
    EXPECT_EQ(DrawTextW(c.dc, u"first\r\nsecond", -1, &two, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);

    // The end ellipsis keeps the text inside the rectangle.
    c.Fill(kWhite);
    RECT el{0, 0, 60, 20};
    // DT_NOCLIP lets text that is too long show up as ink past the edge, so it is the ellipsis and
    // not the clip that is checked.
    DrawTextW(c.dc, u"A rather long label", -1, &el, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    RECT elInk = c.InkBounds(kWhite);
    EXPECT_TRUE(Inside(elInk, el)) << Str(elInk);
    // The ink must also end less than four dots' width short of the edge at 60, so a label cut
    // much too early fails.
    EXPECT_GT(elInk.right, 60 - Extent(c.dc, u"....").cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiText, PrefixesAndTabs)
{
    Canvas c(200, 40);
    HFONT font = Make(kFonts[1]);
    SelectObject(c.dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    // Measures without drawing. The left edge stays 0, so the right edge is the width.
    auto width = [&](const char16_t* s, UINT flags) {
        RECT r{0, 0, 0, 0};
        DrawTextW(c.dc, s, -1, &r, DT_CALCRECT | DT_SINGLELINE | flags);
        return r.right;
    };
    // A single & is dropped from the width and a double one counts as one, unless DT_NOPREFIX
    // keeps them as they are.
    EXPECT_EQ(width(u"&File", 0), Extent(c.dc, u"File").cx);
    EXPECT_EQ(width(u"&File", DT_NOPREFIX), Extent(c.dc, u"&File").cx);
    EXPECT_EQ(width(u"A&&B", 0), Extent(c.dc, u"A&B").cx);
    // The "a" adds nothing to the sum, because it ends before the first tab stop at eight average
    // characters and "b" starts at that stop.
    EXPECT_EQ(width(u"a\tb", DT_EXPANDTABS), 8 * tm.tmAveCharWidth + Extent(c.dc, u"b").cx);
    // DT_TABSTOP takes the tab size from bits 8-15, so it cannot go with
    // DT_CALCRECT: look where the "b" is drawn instead.
    RECT tabs{0, 0, 200, 40};
    // 4 << 8 puts a tab size of four characters into those bits. With an average width of 6, the
    // "b" must lie between 24 and 24 plus its extent.
    DrawTextW(c.dc, u"\tb", -1, &tabs, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    RECT b = c.InkBounds(kWhite);
    EXPECT_GE(b.left, 4 * tm.tmAveCharWidth);
    EXPECT_LE(b.right, 4 * tm.tmAveCharWidth + Extent(c.dc, u"b").cx);

    // The prefixed letter is underlined: "&File" has ink below the baseline
    // under the F that "File" lacks, and DT_HIDEPREFIX leaves it out.
    auto below = [&](const char16_t* s, UINT flags) {
        // The calls share one canvas, so old ink has to be cleared before counting.
        c.Fill(kWhite);
        RECT r{0, 0, 200, 40};
        DrawTextW(c.dc, s, -1, &r, DT_SINGLELINE | flags);
        int n = 0;
        // Counts in the columns of the F only, from the second row under the baseline to the end
        // of the cell.
        for (int y = tm.tmAscent + 1; y < tm.tmHeight; ++y)
            for (int x = 0; x < Extent(c.dc, u"F").cx; ++x)
                n += c.At(x, y) != kWhite;
        return n;
    };
    EXPECT_EQ(below(u"File", 0), 0);
    EXPECT_GT(below(u"&File", 0), 0);
    EXPECT_EQ(below(u"&File", DT_HIDEPREFIX), 0);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiText, FontsMapFacesSizesAndStyles)
{
    Canvas c(10, 10);
    // Puts the stock font back before returning, so the caller may delete the font. "i" and "W"
    // are equally wide only in a fixed-pitch font, which makes the pair a test of pitch.
    auto widths = [&](HFONT f) {
        SelectObject(c.dc, f);
        std::pair<LONG, LONG> w{Extent(c.dc, u"i").cx, Extent(c.dc, u"W").cx};
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        return w;
    };
    // Fixed-pitch faces by name (any case) or by pitch; others proportional.
    struct Face {
        const char16_t* name;
        BYTE pitch;
        bool fixed;
    } faces[] = {{u"Courier New", 0, true},    {u"CONSOLAS", 0, true}, {u"lucida console", 0, true},
                 {u"Whatever", FIXED_PITCH, true}, {u"Arial", 0, false}, {u"MS Shell Dlg", 0, false}};
    for (auto& f : faces) {
        HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, f.pitch, f.name);
        auto w = widths(font);
        // The label is the first three characters of the name, so each name needs at least three.
        EXPECT_EQ(w.first == w.second, f.fixed) << std::string(f.name, f.name + 3);
        SelectObject(c.dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc, &tm);
        // The flag works the other way round from its name: the bit is set for variable pitch and
        // clear for fixed pitch.
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, f.fixed);
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }

    // Negative heights are character heights, positive ones cell heights.
    for (LONG height : {-20, 20, -8, 33}) {
        HFONT font = CreateFontW(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
        SelectObject(c.dc, font);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc, &tm);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        if (height < 0) {
            // Internal leading is the part of the cell beyond the character height. For -20, a
            // cell of 24 would need a leading of 4.
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);
        } else {
            EXPECT_EQ(tm.tmHeight, height);
        }
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }

    // Bold is heavier and wider.
    HFONT regular = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HFONT bold = CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    SelectObject(c.dc, bold);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    LONG boldWidth = Extent(c.dc, u"Kestrel").cx;
    // This also takes the bold font out of the DC, so once the stock font replaces the regular one
    // both can be deleted.
    SelectObject(c.dc, regular);
    EXPECT_GT(boldWidth, Extent(c.dc, u"Kestrel").cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(regular);
    DeleteObject(bold);
}

TEST(GdiText, UpdateCurrentPositionAdvancesByTheExtent)
{
    Canvas c(200, 30);
    SetTextAlign(c.dc, TA_UPDATECP);
    // With TA_UPDATECP, text starts at the current position and moves it on by its width, here
    // from x = 3.
    MoveToEx(c.dc, 3, 0, nullptr);
    TextOutW(c.dc, 100, 100, u"abc", 3);  // x and y are ignored
    POINT cp{};
    GetCurrentPositionEx(c.dc, &cp);
    EXPECT_EQ(cp.x, 3 + Extent(c.dc, u"abc").cx);
    // Exactly 3, with no gap before the first glyph, because the opaque background is filled from
    // the start position.
    EXPECT_EQ(c.InkBounds(kWhite).left, 3);

    // Baseline alignment puts the ascent above y.
    Canvas b(60, 60);
    TEXTMETRICW tm{};
    GetTextMetricsW(b.dc, &tm);
    SetTextAlign(b.dc, TA_BASELINE);
    // The filled background makes the top of the cell visible; the glyph of a small "x" alone
    // would start lower.
    SetBkMode(b.dc, OPAQUE);
    SetBkColor(b.dc, RGB(0, 0, 255));
    TextOutW(b.dc, 0, 40, u"x", 1);
    // With an ascent of 12 the cell would start at 40 - 12 = 28.
    EXPECT_EQ(b.InkBounds(kWhite).top, 40 - tm.tmAscent);
}

}  // namespace
