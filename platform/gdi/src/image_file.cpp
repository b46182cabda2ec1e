// Bitmaps to PNG and JPEG files and PNG files to bitmaps.
#include "kestrel/image_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "gdi_internal.h"
#include "kestrel/errors.h"

namespace kestrel {

namespace {

using gdi::Bitmap;
using gdi::Guard;
using gdi::GdiMutex;

// The bitmap's colours as packed 8-bit rows, B G R or R G B.
DWORD ReadColours(HBITMAP bitmap, bool rgbOrder, std::vector<std::uint8_t>* out, int* width, int* height)
{
    // The lock is held until return, so no other thread that takes it can change or delete the
    // bitmap during the copy. The encoders then work from the copy alone.
    Guard g(GdiMutex());
    auto bm = gdi::LookupAs<Bitmap>(bitmap, gdi::kBitmap);
    if (!bm)
        return ERROR_INVALID_HANDLE;
    bm->BeginAccess();
    *width = bm->width;
    *height = bm->height;
    // Rows are packed with no padding, width * 3 bytes apart, and both encoders count on that
    // stride. The cast comes first so that the product is computed in size_t rather than int.
    out->resize(std::size_t(bm->width) * bm->height * 3);
    std::uint8_t* dst = out->data();
    for (int y = 0; y < bm->height; ++y) {
        const gdi::Pixel* row = bm->Row(y);
        for (int x = 0; x < bm->width; ++x, dst += 3) {
            // A pixel of 0x00112233 gives r 0x11, gr 0x22 and b 0x33, stored as 33 22 11 for PNG
            // and as 11 22 33 for JPEG. The top byte is dropped.
            std::uint8_t r = (row[x] >> 16) & 0xFF, gr = (row[x] >> 8) & 0xFF, b = row[x] & 0xFF;
            dst[0] = rgbOrder ? r : b;
            dst[1] = gr;
            dst[2] = rgbOrder ? b : r;
        }
    }
    return ERROR_SUCCESS;
}

// Creates or truncates the file without following a link at its name.
FILE* OpenForWriting(const std::string& path, DWORD* error)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno == ELOOP ? DWORD(ERROR_ACCESS_DENIED) : Win32ErrorFromErrno(errno);
        return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        *error = Win32ErrorFromErrno(errno);
        // When fdopen fails, the descriptor still belongs to this function. errno is read before
        // the close, which could overwrite it.
        close(fd);
    }
    return f;
}

// mgr must stay the first member: libjpeg hands back a pointer to it, and JpegFail casts that
// pointer to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process. An error_exit handler must not
// return to libjpeg, hence the jump back into EncodeJpeg.
void JpegFail(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Only plain data lives in this frame, so the long jump out of libjpeg's
// error handler skips no destructor.
bool EncodeJpeg(FILE* file, const std::uint8_t* rgb, int width, int height, int quality)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    // jpeg_std_error fills in all the handlers, so the override has to come after it. Both come
    // before jpeg_create_compress, which may already report an error.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set earlier. They also install a quality
    // of their own, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // packed row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Closes the file whether or not encoding worked. Buffered bytes may reach the disk only in fflush
// or fclose, so a full disk can show up here after an encoder has reported success.
DWORD Finish(FILE* file, bool ok)
{
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    bool closed = std::fclose(file) == 0;
    return ok && flushed && closed ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_WRITE_FAULT);
}

}  // namespace

DWORD WritePng(HBITMAP bitmap, const std::string& path)
{
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    // The pixels are read before the file is opened, so a bad handle does not truncate an existing
    // file.
    if (DWORD e = ReadColours(bitmap, false, &pixels, &width, &height))
        return e;
    DWORD error = 0;
    FILE* file = OpenForWriting(path, &error);
    if (!file)
        return error;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGR;
    bool ok = png_image_write_to_stdio(&image, file, 0, pixels.data(), width * 3, nullptr) != 0;
    png_image_free(&image);
    return Finish(file, ok);
}

DWORD WriteJpeg(HBITMAP bitmap, const std::string& path, int quality)
{
    // Checked first, so a bad quality leaves the file untouched.
    if (quality < 0 || quality > 100)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    if (DWORD e = ReadColours(bitmap, true, &pixels, &width, &height))
        return e;
    DWORD error = 0;
    FILE* file = OpenForWriting(path, &error);
    if (!file)
        return error;
    bool ok = EncodeJpeg(file, pixels.data(), width, height, quality);
    return Finish(file, ok);
}

HBITMAP ReadPng(const std::string& path, DWORD* error)
{
    DWORD dummy;
    if (!error)
        error = &dummy;
    *error = ERROR_SUCCESS;
    // libpng reports failure only as zero. This check lets a missing or unreadable file return its
    // errno-based code instead of ERROR_BAD_FORMAT.
    if (access(path.c_str(), R_OK) != 0) {
        *error = Win32ErrorFromErrno(errno);
        return nullptr;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = ERROR_BAD_FORMAT;
        return nullptr;
    }
    // The upper limit also keeps the buffer size within 32 bits: 32767 * 32767 * 4 is 4294705156,
    // just below 2^32.
    if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767) {
        png_image_free(&image);
        *error = ERROR_BAD_FORMAT;
        return nullptr;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        *error = ERROR_BAD_FORMAT;
        return nullptr;
    }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = LONG(image.width);
    // A negative height makes the DIB top-down, so its first row in memory is the top one, as in
    // the PNG data.
    bmi.bmiHeader.biHeight = -LONG(image.height);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    Guard g(GdiMutex());
    auto* dst = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* src = pixels.data();
    // Rows of 32-bit pixels need no padding, so the image is copied as one run. Colours are
    // multiplied by alpha with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    for (std::size_t i = 0, n = std::size_t(image.width) * image.height; i < n; ++i, src += 4, dst += 4) {
        unsigned a = src[3];
        for (int c = 0; c < 3; ++c)
            dst[c] = std::uint8_t((src[c] * a + 127) / 255);
        dst[3] = std::uint8_t(a);
    }
    return bitmap;
}

}  // namespace kestrel
