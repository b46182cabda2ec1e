// Icons and bitmaps from resources and files, DrawIconEx, DrawState and
// DrawFrameControl.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GdiTestSupport.h"

using gdi_test::Canvas;

namespace {

// Icons and bitmaps are built from pixels in memory, from the resources of the running executable
// and from an .ico file put together byte by byte, then drawn on a Canvas and checked by reading
// single pixels. This paper colour is neither black, white nor a primary, so a pixel that was left
// alone can be told from one that was painted. The Pixels helper makes the colour bitmaps that
// CreateIconIndirect joins with a mask. The resource test needs an icon with id 1 and a bitmap
// with id 5 in the executable, and nothing under id 99.
constexpr COLORREF kPaper = RGB(10, 20, 30);

// A 32-bit top-down bitmap with the given 0xAARRGGBB pixels.
HBITMAP Pixels(int w, int h, const std::vector<std::uint32_t>& px)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A negative height makes the rows run top-down, so the first value in px is the top left
    // pixel.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels have no padding, so one flat copy fills the bitmap. It must not hold
    // more than w * h values, or the copy runs past the section.
    std::copy(px.begin(), px.end(), static_cast<std::uint32_t*>(bits));
    return bm;
}

TEST(GdiIcons, AlphaAndMaskIconsDrawOverWhatIsThere)
{
    // With alpha: opaque red, transparent, half white, opaque blue.
    HBITMAP color = Pixels(2, 2, {0xFFFF0000u, 0x00000000u, 0x80FFFFFFu, 0xFF0000FFu});
    // The mask gets no bits here; what this icon shows is expected to come from the alpha channel
    // alone.
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON alpha = CreateIconIndirect(&info);
    ASSERT_TRUE(alpha);
    // Without alpha: the mask decides (white bits let the background show).
    HBITMAP opaque = Pixels(2, 1, {0x00FF0000u, 0x0000FF00u});
    // Bits count from the left: 0x40 is 01 followed by zeros, so pixel 0 is drawn and pixel 1 is
    // masked. The second byte only pads the row to the 16 bits that CreateBitmap expects.
    const BYTE maskBits[] = {0x40, 0x00};  // left pixel kept, right one masked
    HBITMAP maskBm = CreateBitmap(2, 1, 1, 1, maskBits);
    ICONINFO info2{TRUE, 0, 0, maskBm, opaque};
    HICON masked = CreateIconIndirect(&info2);
    ASSERT_TRUE(masked);

    Canvas c(10, 10, kPaper);
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, so the 2x2 image covers
    // (1,1) to (2,2).
    ASSERT_TRUE(DrawIconEx(c.dc, 1, 1, alpha, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(2, 1), kPaper);
    // Alpha 0x80 is 128 of 255. For red that gives (255 * 128 + 10 * 127) / 255, about 133; green
    // and blue start from 20 and 30 and reach 138 and 143.
    EXPECT_EQ(c.At(1, 2), RGB(133, 138, 143));  // half white over the paper
    EXPECT_EQ(c.At(2, 2), RGB(0, 0, 255));
    ASSERT_TRUE(DrawIconEx(c.dc, 5, 5, masked, 4, 2, 0, nullptr, DI_NORMAL));  // stretched
    // Stretching 2x1 to 4x2 turns a source pixel into a 2x2 block. The red one covers x 5 to 6,
    // and the masked green one covers x 7 to 8 and must leave the paper as it was.
    EXPECT_EQ(c.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(6, 6), RGB(255, 0, 0));
    EXPECT_EQ(c.At(7, 5), kPaper);

    ICONINFO back{};
    // GetIconInfo hands out new bitmaps that belong to the caller, which is why both are deleted
    // below while the icon itself stays usable.
    ASSERT_TRUE(GetIconInfo(alpha, &back));
    BITMAP bm{};
    GetObjectW(back.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 2);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);

    // A destroyed icon is gone for every call.
    EXPECT_TRUE(DestroyIcon(alpha));
    // Clearing the last error first proves that the code read below was set by the second
    // DestroyIcon.
    SetLastError(0);
    EXPECT_FALSE(DestroyIcon(alpha));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_CURSOR_HANDLE));
    EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, alpha, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(GetIconInfo(alpha, &back));
    DestroyIcon(masked);
    for (HBITMAP b : {color, mask, opaque, maskBm})
        DeleteObject(b);
}

TEST(GdiIcons, DrawStateEmbossesDisabledImages)
{
    // Three black pixels and a transparent one at the lower right, which leaves a hole where the
    // shifted highlight can be seen.
    HBITMAP color = Pixels(2, 2, {0xFF000000u, 0xFF000000u, 0xFF000000u, 0x00000000u});
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_TRUE(icon);

    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
    Canvas c(8, 8, kPaper);
    ASSERT_TRUE(DrawStateW(c.dc, nullptr, nullptr, LPARAM(icon), 0, 2, 2, 0, 0, DST_ICON | DSS_DISABLED));
    EXPECT_EQ(c.At(2, 2), shadow);   // ink in the shadow colour
    // Drawn at (2,2), the ink covers (2,2), (3,2) and (2,3). The highlight is the same shape moved
    // by (1,1), so it reaches (3,3), where the icon is transparent. The hole itself moves to
    // (4,4), which therefore stays paper.
    EXPECT_EQ(c.At(3, 3), light);    // the highlight shows right and down where no ink is
    EXPECT_EQ(c.At(4, 4), kPaper);
    EXPECT_EQ(c.At(1, 1), kPaper);

    Canvas normal(8, 8, kPaper);
    ASSERT_TRUE(DrawStateW(normal.dc, nullptr, nullptr, LPARAM(icon), 0, 2, 2, 0, 0, DST_ICON));
    EXPECT_EQ(normal.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(normal.At(3, 3), kPaper);

    // Text: disabled text is embossed too.
    Canvas text(80, 20, RGB(255, 255, 255));
    ASSERT_TRUE(DrawStateW(text.dc, nullptr, nullptr, LPARAM(u"Go"), 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
    // The highlight colour is white like this canvas, so only the shadow half of the embossing can
    // be counted. No black may appear, as that would be the DC's ordinary text colour.
    EXPECT_GT(text.Count(shadow), 0);
    EXPECT_EQ(text.Count(RGB(0, 0, 0)), 0);
    DestroyIcon(icon);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST(GdiIcons, PushButtonFrameControlStates)
{
    struct Look {
        COLORREF topLeft, face;
    };
    // Draws the button over the whole canvas and samples two pixels: the corner, which belongs to
    // the raised or sunken edge, and the middle, which belongs to the face.
    auto draw = [](UINT state) {
        Canvas c(20, 12, kPaper);
        RECT r{0, 0, 20, 12};
        EXPECT_TRUE(DrawFrameControl(c.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | state));
        return Look{c.At(0, 0), c.At(10, 6)};
    };
    Look normal = draw(0), pushed = draw(DFCS_PUSHED), hot = draw(DFCS_HOT);
    EXPECT_EQ(normal.face, COLORREF(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(normal.topLeft, COLORREF(GetSysColor(COLOR_3DHILIGHT)));
    EXPECT_NE(pushed.topLeft, normal.topLeft);  // sunken
    EXPECT_NE(hot.face, normal.face);
    EXPECT_EQ(hot.topLeft, normal.topLeft);

    Canvas c(20, 12, kPaper);
    RECT r{0, 0, 20, 12};
    ASSERT_TRUE(DrawFrameControl(c.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
    // DFCS_ADJUSTRECT shrinks the caller's rectangle to the area inside the two pixel edge, so
    // 20x12 becomes 16x8.
    EXPECT_EQ(gdi_test::Str(r), "(2,2)-(18,10)");
}

TEST(GdiIcons, LoadedFromResourcesAndFiles)
{
    HINSTANCE self = GetModuleHandleW(nullptr);
    HICON icon = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, 0));
    ASSERT_TRUE(icon) << GetLastError();
    Canvas c(4, 4, kPaper);
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.At(1, 0), RGB(133, 138, 143));
    EXPECT_EQ(c.At(0, 1), RGB(0, 0, 255));
    EXPECT_EQ(c.At(1, 1), kPaper);
    // The icon is two pixels wide, so paper at x = 2 shows that it was not scaled up.
    EXPECT_EQ(c.At(2, 0), kPaper);  // at its own size
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    HICON big = LoadIconW(self, MAKEINTRESOURCEW(1));  // the default size
    ASSERT_TRUE(big);
    Canvas c32(40, 40, kPaper);
    DrawIconEx(c32.dc, 0, 0, big, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    // At 32x32 a source pixel becomes a 16x16 block, so (15,15) is the last pixel of the red one.
    // (31,31) lies in the transparent block.
    EXPECT_EQ(c32.At(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(c32.At(31, 31), kPaper);
    DestroyIcon(big);

    HBITMAP bitmap = LoadBitmapW(self, MAKEINTRESOURCEW(5));
    ASSERT_TRUE(bitmap);
    GetObjectW(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 2);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, bitmap);
    EXPECT_EQ(GetPixel(src, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(src, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(src, 0, 1), RGB(0, 255, 0));
    // The bitmap has to leave the DC before it is deleted, because a selected bitmap cannot be
    // deleted.
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bitmap);

    SetLastError(0);
    EXPECT_EQ(LoadImageW(self, MAKEINTRESOURCEW(99), IMAGE_ICON, 0, 0, 0), nullptr);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(LoadBitmapW(self, MAKEINTRESOURCEW(99)), nullptr);

    // An .ico file with a 16 and a 32 pixel image: the size asked for decides.
    auto dib = [](int side, std::uint32_t argb) {
        // A 40 byte header, the 32-bit pixels, then a 1-bit mask whose rows are padded to 4 bytes.
        // Side 16 gives 40 + 1024 + 64 = 1128 bytes, side 32 gives 40 + 4096 + 128 = 4264. The
        // mask stays zero, so it hides nothing.
        std::vector<std::uint8_t> d(40 + side * side * 4 + side * ((side + 31) / 32) * 4, 0);
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                d[at + i] = std::uint8_t(v >> (8 * i));
        };
        put32(0, 40);
        put32(4, std::uint32_t(side));
        // An icon's DIB header counts the colour rows and the mask rows together, hence twice the
        // side.
        put32(8, std::uint32_t(side * 2));
        d[12] = 1;
        d[14] = 32;
        // One colour throughout, so the bottom-up row order of the DIB makes no difference.
        for (int i = 0; i < side * side; ++i)
            put32(40 + 4 * std::size_t(i), argb);
        return d;
    };
    std::vector<std::uint8_t> small = dib(16, 0xFF00FF00u), large = dib(32, 0xFF0000FFu);
    // Little-endian 16-bit words: reserved 0, type 1 for icons, and an image count of 2 that must
    // match the entries added below.
    std::vector<std::uint8_t> file = {0, 0, 1, 0, 2, 0};
    auto entry = [&](int side, std::size_t size, std::size_t offset) {
        std::uint8_t e[16] = {std::uint8_t(side), std::uint8_t(side), 0, 0, 1, 0, 32, 0};
        for (int i = 0; i < 4; ++i) {
            e[8 + i] = std::uint8_t(size >> (8 * i));
            e[12 + i] = std::uint8_t(offset >> (8 * i));
        }
        file.insert(file.end(), e, e + 16);
    };
    // Offsets count from the start of the file. The 6 byte header and two 16 byte entries put the
    // first image at 38 and the second at 38 + 1128 = 1166, so the images must be appended in this
    // same order.
    entry(16, small.size(), 6 + 32);
    entry(32, large.size(), 6 + 32 + small.size());
    file.insert(file.end(), small.begin(), small.end());
    file.insert(file.end(), large.begin(), large.end());
    std::string path = std::filesystem::temp_directory_path() / "kestrel-gdi-test.ico";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    std::u16string wide(path.begin(), path.end());
    for (auto [cx, colour, side] : {std::tuple{0, RGB(0, 255, 0), 16}, std::tuple{32, RGB(0, 0, 255), 32}}) {
        HICON fromFile = static_cast<HICON>(LoadImageW(nullptr, wide.c_str(), IMAGE_ICON, cx, cx, LR_LOADFROMFILE));
        ASSERT_TRUE(fromFile);
        Canvas out(40, 40, kPaper);
        DrawIconEx(out.dc, 0, 0, fromFile, 0, 0, 0, nullptr, DI_NORMAL);
        // The pixel at side - 1 is painted and the one at side is not, which pins the size
        // exactly. With a requested size of 0 the 16 pixel image is expected, green up to (15,15).
        EXPECT_EQ(out.At(side - 1, side - 1), colour);
        EXPECT_EQ(out.At(side, side), kPaper);
        DestroyIcon(fromFile);
    }
    // A truncated file is refused, not read past its end.
    f = std::fopen(path.c_str(), "wb");
    // 60 bytes keep the whole directory, which ends at 38, but cut the first image off 22 bytes
    // into its header. The entries then point past the end of the file.
    std::fwrite(file.data(), 1, 60, f);
    std::fclose(f);
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, wide.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    std::filesystem::remove(path);
}

}  // namespace
