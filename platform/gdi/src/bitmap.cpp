// Bitmaps: device-dependent and DIB sections, and the DIB transfer calls.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi_internal.h"
#include "kestrel/gdi_device.h"

namespace kestrel::gdi {

namespace {
// Bigger surfaces than cairo can hold, or than a desktop could use.
constexpr int kMaxSide = 32767;
// 2^28 pixels is 1 GiB at 4 bytes each. Both limits are needed: 20000 x 20000 passes the side
// limit, but its 400,000,000 pixels exceed 268,435,456.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

void FillPixels(Bitmap& bm, Pixel value)
{
    for (int y = 0; y < bm.height; ++y)
        std::fill(bm.Row(y), bm.Row(y) + bm.width, value);
}
}  // namespace

// The pixel memory belongs to the cairo surface, so data, and bits when it aliases data, become
// invalid here. The surface is still null if construction stopped before one was attached.
Bitmap::~Bitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// Returns a bitmap that has no handle yet; callers finish setting it up and then pass it to
// Insert. On failure the error is already set and the result is null. Cairo starts the pixels at
// zero, which is transparent black, so callers wanting opaque black fill it themselves.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, bool mono)
{
    if (width <= 0 || height <= 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width > kMaxSide || height > kMaxSide || std::int64_t(width) * height > kMaxPixels) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface rather than a null pointer, so the status has
    // to be checked.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bm = std::make_shared<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->mono = mono;
    bm->bitsPixel = mono ? 1 : 32;
    bm->surface = s;
    bm->data = reinterpret_cast<Pixel*>(cairo_image_surface_get_data(s));
    // Cairo gives the stride in bytes; it is kept here in 4-byte pixels.
    bm->stride = cairo_image_surface_get_stride(s) / 4;
    return bm;
}

// Bytes per DIB row, rounded up to a multiple of 4. A 24-bit row of 5 pixels has 120 bits: (120 +
// 31) / 32 = 4 words, or 16 bytes. It reads header, so that must be filled in first.
int Bitmap::DibStride() const { return ((width * header.biBitCount + 31) / 32) * 4; }

// Brings the surface up to date before its pixels are read or partly changed. For a shadowed
// section this copies in whatever the application wrote through its bits pointer; a writer must
// finish with EndWrite to copy the result back.
void Bitmap::BeginAccess()
{
    cairo_surface_flush(surface);
    if (!shadowed)
        return;
    int dibStride = DibStride();
    // A positive biHeight means the last image row is stored first: with height 10, surface row 0
    // comes from buffer row 9.
    bool bottomUp = header.biHeight > 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = shadow.data() + std::size_t(bottomUp ? height - 1 - y : y) * dibStride;
        Pixel* dst = Row(y);
        if (header.biBitCount == 32) {
            std::memcpy(dst, src, std::size_t(width) * 4);
        } else {
            // DIB bytes run blue, green, red, and alpha is forced to opaque. Bytes 10 20 30 (hex)
            // become 0xFF302010.
            for (int x = 0; x < width; ++x, src += 3)
                dst[x] = 0xFF000000u | Pixel(src[0]) | (Pixel(src[1]) << 8) | (Pixel(src[2]) << 16);
        }
    }
    // The pixels were changed without cairo's knowledge, so it must be told to drop anything it
    // has cached about them.
    cairo_surface_mark_dirty(surface);
}

// Completes direct writes to the surface: monochrome bitmaps are reduced to black and white, cairo
// is notified, and a shadowed section gets the whole image copied back to the application's
// buffer.
void Bitmap::EndWrite()
{
    if (mono) {
        for (int y = 0; y < height; ++y) {
            Pixel* row = Row(y);
            for (int x = 0; x < width; ++x) {
                Pixel p = row[x];
                // Plain sum of the three channels, 0 to 765. Grey 128 gives 384 and turns white;
                // grey 127 gives 381 and turns black.
                int lum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                row[x] = lum >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    if (!shadowed)
        return;
    int dibStride = DibStride();
    bool bottomUp = header.biHeight > 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = shadow.data() + std::size_t(bottomUp ? height - 1 - y : y) * dibStride;
        const Pixel* src = Row(y);
        if (header.biBitCount == 32) {
            std::memcpy(dst, src, std::size_t(width) * 4);
        } else {
            for (int x = 0; x < width; ++x, dst += 3) {
                dst[0] = src[x] & 0xFF;
                dst[1] = (src[x] >> 8) & 0xFF;
                dst[2] = (src[x] >> 16) & 0xFF;
            }
        }
    }
}

// The shared 1x1 monochrome bitmap, built on first use and kept alive by the static pointer.
// Callers such as SetDIBits already hold GdiMutex, so the lock must allow the same thread to enter
// again.
std::shared_ptr<Bitmap> DefaultBitmap()
{
    Guard g(GdiMutex());
    static std::shared_ptr<Bitmap> bm;
    if (!bm) {
        bm = NewBitmap(1, 1, true);
        FillPixels(*bm, 0xFF000000u);
        bm->stock = true;
        Insert(bm);
    }
    return bm;
}

// Created once, at the screen size found on the first call; later calls return the same bitmap
// without asking for the size again.
std::shared_ptr<Bitmap> Screen()
{
    Guard g(GdiMutex());
    static std::shared_ptr<Bitmap> bm;
    if (!bm) {
        SIZE size = kestrel::ScreenSize();
        bm = NewBitmap(size.cx, size.cy, false);
        FillPixels(*bm, PixelFromColor(GetSysColor(COLOR_DESKTOP)));
        bm->stock = true;
        Insert(bm);
    }
    return bm;
}

namespace {
// A null bitmap passes through as a null handle, leaving the error set by NewBitmap in place.
HBITMAP InsertBitmap(const std::shared_ptr<Bitmap>& bm) { return bm ? static_cast<HBITMAP>(Insert(bm)) : nullptr; }

// Checks a BITMAPINFO for the formats the DIB calls handle: 24 or 32 bits,
// uncompressed (or 32-bit bit fields in the usual order).
bool SupportedDib(const BITMAPINFOHEADER& h, bool forOutput, DWORD* error)
{
    // Larger header versions are accepted through biSize. Negative heights pass, since they mark
    // top-down images, and height has no upper limit here: creation relies on NewBitmap for that,
    // and transfers clamp to the bitmap's height.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biPlanes != 1) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32) {
        *error = ERROR_NOT_SUPPORTED;
        return false;
    }
    // For input, the three masks are read from just past the header, biSize bytes in. For output
    // they are not consulted.
    if (h.biCompression == BI_BITFIELDS && h.biBitCount == 32 && !forOutput) {
        const DWORD* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(&h) + h.biSize);
        if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF) {
            *error = ERROR_NOT_SUPPORTED;
            return false;
        }
        return true;
    }
    if (h.biCompression != BI_RGB && !(forOutput && h.biCompression == BI_BITFIELDS && h.biBitCount == 32)) {
        *error = ERROR_NOT_SUPPORTED;
        return false;
    }
    return true;
}
}  // namespace

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits)
{
    if (nWidth < 0 || nHeight < 0 || nPlanes > 32 || nBitCount > 32) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Zero-sized requests share the stock bitmap instead of getting a new one. This comes before
    // the format check, so an empty bitmap with 8 bits per pixel still succeeds.
    if (nWidth == 0 || nHeight == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 24 && nBitCount != 32)) {
        SetError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    Guard g(GdiMutex());
    auto bm = NewBitmap(nWidth, nHeight, nBitCount == 1);
    if (!bm)
        return nullptr;
    // Records the requested depth, which GetDIBits reports later; a 24-bit bitmap is still stored
    // as 32-bit pixels.
    bm->bitsPixel = int(nBitCount);
    FillPixels(*bm, 0xFF000000u);
    if (lpBits) {
        // Rows are padded to 16 bits; monochrome bits are most significant first, 1 = white.
        int rowBytes = ((nWidth * int(nBitCount) + 15) / 16) * 2;
        // For example, 9 monochrome pixels take 2 bytes per row, and 3 pixels at 24 bits take (72
        // + 15) / 16 * 2 = 10 bytes.
        auto* src = static_cast<const std::uint8_t*>(lpBits);
        for (int y = 0; y < nHeight; ++y, src += rowBytes) {
            Pixel* row = bm->Row(y);
            for (int x = 0; x < nWidth; ++x) {
                // Pixel 10 is tested in byte 1 with mask 0x80 >> 2 = 0x20.
                if (nBitCount == 1)
                    row[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
                else if (nBitCount == 24)
                    row[x] = 0xFF000000u | Pixel(src[x * 3]) | (Pixel(src[x * 3 + 1]) << 8) |
                             (Pixel(src[x * 3 + 2]) << 16);
                else
                    std::memcpy(&row[x], src + x * 4, 4);
            }
        }
    }
    bm->EndWrite();
    return InsertBitmap(bm);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return nullptr;
    if (cx < 0 || cy < 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (cx == 0 || cy == 0)
        return static_cast<HBITMAP>(DefaultBitmap()->handle);
    // Compatible with a memory DC means compatible with its bitmap, so a
    // fresh memory DC (1x1 monochrome) gives a monochrome bitmap.
    bool mono = dc->memory && dc->bitmap && dc->bitmap->mono;
    auto bm = NewBitmap(cx, cy, mono);
    if (!bm)
        return nullptr;
    FillPixels(*bm, 0xFF000000u);
    return InsertBitmap(bm);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                DWORD offset)
{
    // Cleared first so that every failure below leaves the caller with a null pointer.
    if (ppvBits)
        *ppvBits = nullptr;
    if (!pbmi || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (hSection) {
        SetError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    DWORD error = 0;
    // The most negative LONG has no positive counterpart, so std::abs below could not handle it.
    // SupportedDib lets it through with error still 0, hence the fallback code.
    if (!SupportedDib(h, false, &error) || h.biHeight == LONG(0x80000000)) {
        SetError(error ? error : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Guard g(GdiMutex());
    int width = int(h.biWidth), height = int(std::abs(h.biHeight));
    auto bm = NewBitmap(width, height, false);
    if (!bm)
        return nullptr;
    bm->dib = true;
    bm->bitsPixel = h.biBitCount;
    // The header must be copied before DibStride is called, as the stride depends on its bit
    // count. biSize is then reset because only the basic header was kept.
    bm->header = h;
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->header.biSizeImage = DWORD(bm->DibStride()) * DWORD(height);
    // Constants are enough, since SupportedDib has already refused any other masks.
    if (h.biCompression == BI_BITFIELDS) {
        bm->bitfields[0] = 0x00FF0000;
        bm->bitfields[1] = 0x0000FF00;
        bm->bitfields[2] = 0x000000FF;
    }
    // A top-down 32-bit DIB is the surface itself; any other layout is a
    // separate buffer kept in step around each GDI access.
    if (h.biBitCount == 32 && h.biHeight < 0) {
        bm->bits = bm->data;
    } else {
        bm->shadowed = true;
        // The application keeps a pointer into this buffer, so it must not be resized or
        // reallocated while the bitmap lives.
        bm->shadow.assign(bm->header.biSizeImage, 0);
        bm->bits = bm->shadow.data();
    }
    if (ppvBits)
        *ppvBits = bm->bits;
    return InsertBitmap(bm);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage)
{
    Guard g(GdiMutex());
    auto bm = LookupAs<Bitmap>(hbm, kBitmap);
    if (!bm || !GetDCObject(hdc)) {
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    // Without a buffer this is a query: no pixels are copied, and the bitmap's height is returned.
    if (!lpvBits) {
        // Describe the bitmap (biBitCount 0) or size the requested format.
        if (h.biBitCount == 0) {
            h.biWidth = bm->width;
            h.biHeight = bm->height;
            h.biPlanes = 1;
            h.biBitCount = WORD(bm->bitsPixel);
            h.biCompression = BI_RGB;
            h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
            h.biClrUsed = h.biClrImportant = 0;
        }
        // The header has not been validated on this path, so the arithmetic is done in 64 bits and
        // the size is capped at what a DWORD holds.
        LONGLONG stride = ((LONGLONG(h.biWidth) * h.biBitCount + 31) / 32) * 4;
        h.biSizeImage = DWORD(std::min<LONGLONG>(stride * std::abs(LONGLONG(h.biHeight)), 0xFFFFFFFF));
        return bm->height;
    }
    DWORD error = 0;
    if (!SupportedDib(h, true, &error)) {
        SetError(error);
        return 0;
    }
    int dibHeight = int(std::min<LONGLONG>(std::abs(LONGLONG(h.biHeight)), bm->height));
    int stride = ((int(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    int cols = std::min(int(h.biWidth), bm->width);
    // Needed to see what the application last wrote into a shadowed section. Nothing is modified
    // afterwards, so no EndWrite follows.
    bm->BeginAccess();
    int copied = 0;
    auto* out = static_cast<std::uint8_t*>(lpvBits);
    // start + i is widened to 64 bits so a huge start cannot wrap round to a valid row; it simply
    // copies nothing.
    for (UINT i = 0; i < cLines && LONGLONG(start) + i < dibHeight; ++i) {
        // With 10 rows and start 2, a bottom-up DIB begins at surface row 7 and a top-down one at
        // row 2. The buffer itself always begins with scan line start.
        int y = h.biHeight > 0 ? dibHeight - 1 - int(start + i) : int(start + i);
        const Pixel* src = bm->Row(y);
        std::uint8_t* dst = out + std::size_t(i) * stride;
        for (int x = 0; x < cols; ++x) {
            if (h.biBitCount == 32) {
                std::memcpy(dst + x * 4, &src[x], 4);
            } else {
                dst[x * 3] = src[x] & 0xFF;
                dst[x * 3 + 1] = (src[x] >> 8) & 0xFF;
                dst[x * 3 + 2] = (src[x] >> 16) & 0xFF;
            }
        }
        ++copied;
    }
    return copied;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse)
{
    Guard g(GdiMutex());
    auto bm = LookupAs<Bitmap>(hbm, kBitmap);
    // The default bitmap is shared by every zero-sized request, so its pixel must not be changed.
    if (!bm || bm == DefaultBitmap()) {
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!lpBits || !lpbmi) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    DWORD error = 0;
    if (!SupportedDib(h, false, &error)) {
        SetError(error);
        return 0;
    }
    int dibHeight = int(std::min<LONGLONG>(std::abs(LONGLONG(h.biHeight)), bm->height));
    int stride = ((int(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    int cols = std::min(int(h.biWidth), bm->width);
    // Required even though this call writes: EndWrite copies the entire surface back, so rows and
    // columns not covered here would otherwise overwrite the application's newer pixels with old
    // ones.
    bm->BeginAccess();
    int copied = 0;
    auto* in = static_cast<const std::uint8_t*>(lpBits);
    for (UINT i = 0; i < cLines && LONGLONG(start) + i < dibHeight; ++i) {
        int y = h.biHeight > 0 ? dibHeight - 1 - int(start + i) : int(start + i);
        Pixel* dst = bm->Row(y);
        const std::uint8_t* src = in + std::size_t(i) * stride;
        for (int x = 0; x < cols; ++x) {
            if (h.biBitCount == 32)
                std::memcpy(&dst[x], src + x * 4, 4);
            else
                dst[x] = 0xFF000000u | Pixel(src[x * 3]) | (Pixel(src[x * 3 + 1]) << 8) |
                         (Pixel(src[x * 3 + 2]) << 16);
        }
        ++copied;
    }
    bm->EndWrite();
    return copied;
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize)
{
    Guard g(GdiMutex());
    auto bm = LookupAs<Bitmap>(hbit, kBitmap);
    if (!bm || !lpsize) {
        SetError(bm ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpsize = bm->dimension;
    return TRUE;
}

BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz)
{
    Guard g(GdiMutex());
    auto bm = LookupAs<Bitmap>(hbm, kBitmap);
    if (!bm) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The old value is handed back before it is replaced. The dimension is only stored; it does
    // not affect the pixel width or height.
    if (lpsz)
        *lpsz = bm->dimension;
    bm->dimension = SIZE{w, h};
    return TRUE;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }
