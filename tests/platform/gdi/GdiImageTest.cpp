// Image files written from bitmaps and read back.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include <kestrel/image_file.h>

#include "GdiTestSupport.h"

using gdi_test::Canvas;

namespace {

// Bitmaps are written to PNG and JPEG files, and the results are checked against the pixels they
// came from. Files go to the directory named by KESTREL_PLATFORM_ROOT, or to /tmp when that is
// unset. PNG is lossless, so sampled pixels must match exactly after ReadPng; JPEG output is
// decoded with libjpeg directly and compared within a tolerance. Quadrants supplies the picture
// for both, and the last test covers refused targets, bad arguments and unreadable input.
std::string TempPath(const char* name)
{
    const char* root = std::getenv("KESTREL_PLATFORM_ROOT");
    return std::string(root ? root : "/tmp") + "/" + name;
}

// A file that cannot be opened yields an empty vector, so callers check the size before they index
// into it.
std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Four quadrants of known colours.
struct Quadrants : Canvas {
    Quadrants() : Canvas(40, 30)
    {
        const COLORREF colors[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(250, 200, 20)};
        for (int i = 0; i < 4; ++i) {
            HBRUSH b = CreateSolidBrush(colors[i]);
            // i % 2 picks the column and i / 2 the row: i = 3 gives (20,15)-(40,30). FillRect
            // leaves out the right and bottom edges, so the quadrants meet at x = 20 and y = 15
            // without overlapping.
            RECT r{(i % 2) * 20, (i / 2) * 15, (i % 2) * 20 + 20, (i / 2) * 15 + 15};
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
    }
};

TEST(GdiImage, PngOfABitmapReadsBackWithItsSizeAndColours)
{
    Quadrants q;
    std::string path = TempPath("quadrants.png");
    ASSERT_EQ(kestrel::WritePng(q.bitmap, path), DWORD(ERROR_SUCCESS));

    // A valid PNG: the signature, then IHDR with the size.
    std::vector<unsigned char> file = ReadAll(path);
    // The 8 byte signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 checksum) make 33
    // bytes. Stopping here on a shorter file keeps the fixed indexes below in range.
    ASSERT_GT(file.size(), 33u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, file.begin()));
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IHDR");
    // PNG stores numbers with the high byte first, so the width 40 is the bytes 0, 0, 0, 40.
    EXPECT_EQ((file[16] << 24) | (file[17] << 16) | (file[18] << 8) | file[19], 40);
    EXPECT_EQ((file[20] << 24) | (file[21] << 16) | (file[22] << 8) | file[23], 30);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Starts out nonzero, so the check for ERROR_SUCCESS shows that ReadPng stores a result on
    // success too.
    DWORD error = 1;
    HBITMAP back = kestrel::ReadPng(path, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(error, DWORD(ERROR_SUCCESS));
    BITMAP bm{};
    GetObjectW(back, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 30);
    auto* bits = static_cast<std::uint32_t*>(bm.bmBits);
    // The four corners, plus (19,14) and (20,15), which sit on either side of the point where the
    // quadrants meet. A flipped or shifted image would fail here. The bitmap read back is expected
    // to be opaque, so the alpha byte is forced to FF on the source side before comparing.
    for (POINT p : {POINT{0, 0}, POINT{39, 0}, POINT{0, 29}, POINT{39, 29}, POINT{19, 14}, POINT{20, 15}})
        EXPECT_EQ(bits[p.y * 40 + p.x], 0xFF000000u | q.bits[p.y * 40 + p.x]) << p.x << "," << p.y;
    DeleteObject(back);

    // A device-dependent bitmap (no bits of its own) writes as well.
    HDC screen = GetDC(nullptr);
    HBITMAP ddb = CreateCompatibleBitmap(screen, 7, 5);
    EXPECT_EQ(kestrel::WritePng(ddb, TempPath("ddb.png")), DWORD(ERROR_SUCCESS));
    HBITMAP ddbBack = kestrel::ReadPng(TempPath("ddb.png"));
    ASSERT_TRUE(ddbBack);
    GetObjectW(ddbBack, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 7);
    DeleteObject(ddbBack);
    DeleteObject(ddb);
    ReleaseDC(nullptr, screen);
}

// The manager must stay the first member: libjpeg passes back a pointer to it, and the error
// handler casts that pointer to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

TEST(GdiImage, JpegIsAValidImageOfTheBitmap)
{
    Quadrants q;
    std::string path = TempPath("quadrants.jpg");
    ASSERT_EQ(kestrel::WriteJpeg(q.bitmap, path, 95), DWORD(ERROR_SUCCESS));

    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // The stock error_exit ends the process, and a replacement must not return to libjpeg. Jumping
    // back to the setjmp below turns a decoding error into a failed test.
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    std::vector<unsigned char> rgb;
    // Volatile because it changes between setjmp and a possible longjmp; a plain local would have
    // an indeterminate value after the jump.
    volatile bool ok = false;
    if (!setjmp(err.jump)) {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        // Must come after jpeg_read_header, which fills in the default output format, and before
        // jpeg_start_decompress, which acts on it.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        rgb.resize(std::size_t(cinfo.output_width) * cinfo.output_height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out again
            // on each pass.
            JSAMPROW row = rgb.data() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        ok = true;
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rgb.size(), 40u * 30 * 3);
    // Lossy, so near the quadrant colours away from the edges.
    auto near = [&](int x, int y, int r, int g, int b) {
        // Three bytes a pixel in rows of 40: (5,5) starts at (5 * 40 + 5) * 3 = 615.
        const unsigned char* p = &rgb[(y * 40 + x) * 3];
        return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
    };
    EXPECT_TRUE(near(5, 5, 255, 0, 0));
    EXPECT_TRUE(near(34, 5, 0, 255, 0));
    EXPECT_TRUE(near(5, 25, 0, 0, 255));
    EXPECT_TRUE(near(34, 25, 250, 200, 20));
}

TEST(GdiImage, FailuresAreReported)
{
    Canvas c(2, 2);
    // A link at the target is refused and what it points to stays untouched.
    std::string victim = TempPath("victim.txt"), link = TempPath("link.png");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // link is tried.
    std::ofstream(victim) << "keep";
    // symlink fails if the name is already taken, so link.png must not exist beforehand.
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_EQ(kestrel::WritePng(c.bitmap, link), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(kestrel::WriteJpeg(c.bitmap, link), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(victim).size(), 4u);

    // A live handle of the wrong kind, here a DC, is reported like an invalid one.
    EXPECT_EQ(kestrel::WritePng(reinterpret_cast<HBITMAP>(c.dc), TempPath("x.png")), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(kestrel::WriteJpeg(c.bitmap, TempPath("x.jpg"), 101), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_NE(kestrel::WritePng(c.bitmap, TempPath("no/such/dir.png")), DWORD(ERROR_SUCCESS));

    DWORD error = 0;
    EXPECT_EQ(kestrel::ReadPng(TempPath("missing.png"), &error), nullptr);
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
    // This file exists but holds plain text, so the error differs from that of a missing file.
    EXPECT_EQ(kestrel::ReadPng(victim, &error), nullptr);
    EXPECT_EQ(error, DWORD(ERROR_BAD_FORMAT));
}

}  // namespace
