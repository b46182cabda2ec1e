// Icons, bitmaps and icons from resources or files, and the drawing helpers
// that user32 provides on Windows for them: DrawIconEx, DrawState and
// DrawFrameControl.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "kestrel/paths.h"
#include "winbase.h"

namespace kestrel::gdi {

namespace {

// ------------------------------------------------------------------ icons

// An icon keeps straight (not premultiplied) colours with their alpha; an
// icon made from a colour bitmap without alpha takes it from the mask.
struct Icon {
    // Size of the colour image. For a monochrome icon this is half the height of the mask bitmap
    // it came from, because CreateIconIndirect splits the two halves first.
    int width = 0, height = 0;
    bool isIcon = true;
    // Kept as given by the creator, but GetIconInfo reports these only when isIcon is false; for
    // an icon it reports the centre instead.
    DWORD hotX = 0, hotY = 0;
    // Row by row from the top with no padding, so pixel (x, y) is at y * width + x. maskOn uses
    // the same indexing and has the same length.
    std::vector<Pixel> argb;       // width * height
    std::vector<bool> maskOn;      // the AND mask: true where the screen shows through
    bool hasColor = true;          // false: a monochrome icon (mask of double height)
};

// Maps handle values to icons. Entries are shared pointers, so a caller that has looked an icon up
// can go on using it after another thread destroys the handle. The mutex guards both the map and
// the counter.
struct IconTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<Icon>> icons;
    std::uintptr_t next = 0x4C000004;
};

IconTable& Icons()
{
    // Allocated once and never freed, so the table is still valid if an icon is used or destroyed
    // while static objects are being torn down at exit.
    static IconTable* t = new IconTable;
    return *t;
}

// Registers the icon under a fresh handle. The entry stays in the table until DestroyIcon removes
// it, so each successful load, creation or copy needs its own DestroyIcon.
HICON AddIcon(std::shared_ptr<Icon> icon)
{
    IconTable& t = Icons();
    std::lock_guard<std::mutex> lock(t.mutex);
    // After the counter has wrapped, older icons may still hold the low values. Stepping over keys
    // in use keeps a new icon from replacing a live one.
    while (t.icons.count(t.next))
        t.next += 4;
    std::uintptr_t key = t.next;
    // Handles advance in steps of 4 and start again from the first value near the top of the
    // range, so they stay inside this table's own span of numbers.
    t.next = t.next >= 0x4FFFFFF0 ? 0x4C000004 : t.next + 4;
    t.icons[key] = std::move(icon);
    return reinterpret_cast<HICON>(key);
}

// Returns null for an unknown handle and sets no error; the callers choose the error. The lock
// covers only the lookup, and the returned pointer keeps the icon alive afterwards.
std::shared_ptr<Icon> FindIcon(HICON h)
{
    IconTable& t = Icons();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.icons.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.icons.end() ? nullptr : it->second;
}

// Pixels of a bitmap handle, copied out (0xAARRGGBB as stored).
bool ReadBitmap(HBITMAP h, int* w, int* hgt, std::vector<Pixel>* out, bool* mono)
{
    // The lock lasts until the copy is complete. Callers then work on their own pixels without
    // holding the GDI lock.
    Guard g(GdiMutex());
    auto bm = LookupAs<Bitmap>(h, kBitmap);
    if (!bm)
        return false;
    bm->BeginAccess();
    *w = bm->width;
    *hgt = bm->height;
    *mono = bm->mono;
    // The output is packed at exactly width pixels per row, so callers index it by y * w + x,
    // whatever the layout of the bitmap's own rows.
    out->resize(std::size_t(bm->width) * bm->height);
    for (int y = 0; y < bm->height; ++y)
        std::memcpy(out->data() + std::size_t(y) * bm->width, bm->Row(y), std::size_t(bm->width) * 4);
    return true;
}

// Builds a GDI bitmap from packed top-down pixels, the reverse of ReadBitmap. px must hold at
// least w * h entries, since the rows are copied without a check. The caller owns the returned
// handle and releases it with DeleteObject.
HBITMAP NewBitmapFrom(int w, int h, const std::vector<Pixel>& px, bool mono)
{
    Guard g(GdiMutex());
    auto bm = NewBitmap(w, h, mono);
    if (!bm)
        return nullptr;
    for (int y = 0; y < h; ++y)
        std::memcpy(bm->Row(y), px.data() + std::size_t(y) * w, std::size_t(w) * 4);
    bm->EndWrite();
    return static_cast<HBITMAP>(Insert(bm));
}

bool AnyAlpha(const std::vector<Pixel>& px)
{
    return std::any_of(px.begin(), px.end(), [](Pixel p) { return (p >> 24) != 0; });
}

// ------------------------------------------------------------------- DIBs

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned before the shift, because shifting a value of 0x80 or more
// left by 24 would not fit a signed int.
std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (std::uint32_t(p[3]) << 24); }

// Common result of the DIB and PNG decoders, which IconFromDecoded or BitmapFromDib then turns
// into a handle.
struct Decoded {
    int width = 0, height = 0;
    std::vector<Pixel> argb;   // top-down; alpha 0 unless the DIB has 32-bit alpha
    bool alpha = false;        // 32 bits with some alpha
    std::vector<bool> mask;    // icons: the AND mask, top-down
};

// A packed DIB (header, colour table, bits). For an icon image the height
// counts the colour rows and the AND mask rows.
bool DecodeDib(const std::uint8_t* data, std::size_t size, bool icon, Decoded* out)
{
    if (size < 40)
        return false;
    std::uint32_t headerSize = U32(data);
    // The header states its own length, and everything after it is located from that. Checking it
    // against size first keeps the later offsets inside the data.
    if (headerSize < 40 || headerSize > size)
        return false;
    std::int32_t w = std::int32_t(U32(data + 4)), h = std::int32_t(U32(data + 8));
    int bpp = U16(data + 14);
    std::uint32_t compression = U32(data + 16);
    std::uint32_t used = U32(data + 32);
    bool topDown = h < 0;
    if (h < 0)
        h = -h;
    // An icon image of 32 by 32 says 64 in its header: 32 colour rows followed by 32 mask rows.
    // From here on h is the height of the picture alone.
    if (icon)
        h /= 2;
    // The limit of 4096 per side also bounds the buffers sized from w and h below, at most
    // 16,777,216 pixels.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return false;
    // Run-length and embedded formats are refused. Bit fields make sense only for 16 and 32 bits,
    // where a pixel is one word to be split by masks.
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    std::size_t offset = headerSize;
    std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Without explicit masks a 16-bit pixel is 5-5-5: red in bits 10 to 14, green in 5 to 9, blue
    // in 0 to 4.
    if (bpp == 16)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (compression == BI_BITFIELDS) {
        const std::uint8_t* m = headerSize >= 52 ? data + 40 : data + offset;
        // A header of 52 bytes or more holds the three masks itself at byte 40. A shorter one has
        // them as 12 extra bytes after the header, which must be stepped over to reach the pixels.
        if (headerSize < 52) {
            if (offset + 12 > size)
                return false;
            offset += 12;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = U32(m + 4 * i);
    }
    std::vector<Pixel> palette;
    if (bpp <= 8) {
        // A colour count of 0 means the full table, for example 16 entries at 4 bits. A shorter
        // table is allowed; pixels that point past its end become 0 below.
        std::size_t n = used ? used : (std::size_t(1) << bpp);
        if (n > 256 || offset + n * 4 > size)
            return false;
        // Table entries are stored as blue, green, red and a spare byte. The spare byte is
        // dropped, so palette colours have alpha 0.
        for (std::size_t i = 0; i < n; ++i)
            palette.push_back((Pixel(data[offset + 4 * i + 2]) << 16) | (Pixel(data[offset + 4 * i + 1]) << 8) |
                              data[offset + 4 * i]);
        offset += n * 4;
    }
    // Rows are padded to 32-bit units. At 4 bits and width 17 a row has 68 bits, (68 + 31) / 32 =
    // 3 units, so 12 bytes. The mask row of the same icon needs 17 bits, one unit, 4 bytes.
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    std::size_t maskStride = ((std::size_t(w) + 31) / 32) * 4;
    // This one check covers every colour row, which lets the pixel loop read without testing
    // bounds. The AND mask is checked on its own further down.
    if (offset + stride * h > size)
        return false;
    // Extracts one colour field and stretches it to 0..255 with rounding. For mask 0x7C00 the
    // shift is 10 and the maximum 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132, and 31
    // gives 255.
    auto channel = [](std::uint32_t v, std::uint32_t m) -> Pixel {
        // An empty mask has no lowest set bit, so the search below would never end and the
        // division would be by zero.
        if (!m)
            return 0;
        int shift = 0;
        while (!((m >> shift) & 1))
            ++shift;
        std::uint32_t max = m >> shift;
        return Pixel((((v & m) >> shift) * 255 + max / 2) / max);
    };
    out->width = w;
    out->height = h;
    out->argb.assign(std::size_t(w) * h, 0);
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* src = data + offset + stride * std::size_t(row);
        // Rows are normally stored bottom first: with h = 16, stored row 0 becomes y = 15. A
        // negative height in the header marks top-down storage, and the order is then kept.
        int y = topDown ? row : h - 1 - row;
        Pixel* dst = out->argb.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            Pixel p = 0;
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                int bit = x * bpp;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits and x = 3, bit
                // is 12, so byte 1 is shifted by 8 - 4 - 4 = 0 and the low half is taken; x = 2
                // shifts by 4 and takes the high half.
                int index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                p = std::size_t(index) < palette.size() ? palette[std::size_t(index)] : 0;
                break;
            }
            case 16: {
                std::uint32_t v = U16(src + 2 * x);
                p = (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
                break;
            }
            case 24:
                p = (Pixel(src[3 * x + 2]) << 16) | (Pixel(src[3 * x + 1]) << 8) | src[3 * x];
                break;
            case 32: {
                std::uint32_t v = U32(src + 4 * x);
                // Both branches keep the top byte as alpha. Whether it really carries transparency
                // is decided after the loop, from the whole image.
                if (compression == BI_BITFIELDS)
                    p = (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]) |
                        (v & 0xFF000000u);
                else
                    p = v;
                break;
            }
            }
            dst[x] = p;
        }
    }
    // Many 32-bit images leave the top byte at 0 throughout. Those count as having no alpha, so
    // the mask decides what is visible; otherwise the whole icon would vanish.
    out->alpha = bpp == 32 && AnyAlpha(out->argb);
    if (icon) {
        std::size_t maskOffset = offset + stride * h;
        out->mask.assign(std::size_t(w) * h, false);
        // The mask rows follow the colour rows directly and use the same row order. If the data
        // ends too early, an image with real alpha is still accepted with an all-false mask, since
        // its alpha already says what to draw.
        if (maskOffset + maskStride * h <= size) {
            for (int row = 0; row < h; ++row) {
                const std::uint8_t* src = data + maskOffset + maskStride * std::size_t(row);
                int y = topDown ? row : h - 1 - row;
                for (int x = 0; x < w; ++x)
                    out->mask[std::size_t(y) * w + x] = (src[x / 8] >> (7 - x % 8)) & 1;
            }
        } else if (!out->alpha) {
            return false;  // neither alpha nor a mask
        }
    }
    return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Decoded* out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified API wants a zeroed structure with its version set before the first call;
    // otherwise it refuses to read.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    // Set after the header is read, because that call fills in the file's own format, and before
    // the pixels are read, so that libpng converts to it. The bytes B, G, R, A form 0xAARRGGBB on
    // a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
        png_image_free(&image);
        return false;
    }
    out->width = int(image.width);
    out->height = int(image.height);
    out->argb.assign(std::size_t(image.width) * image.height, 0);
    // A row stride of 0 means tightly packed rows, which matches the size of argb.
    if (!png_image_finish_read(&image, nullptr, out->argb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Set even for a PNG without transparency: libpng then supplies alpha 255 for every pixel, so
    // nothing needs to be taken from a mask.
    out->alpha = true;
    out->mask.assign(out->argb.size(), false);
    return true;
}

// Picks the decoder by content, since directory entries do not say which of the two formats an
// image uses. Data without the PNG signature is read as an icon DIB with doubled height.
bool DecodeIconImage(const std::uint8_t* data, std::size_t size, Decoded* out)
{
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return DecodePng(data, size, out);
    return DecodeDib(data, size, true, out);
}

// Settles the alpha once, so that drawing can rely on argb alone. Without alpha in the source, a
// set mask bit gives alpha 0 and a clear one 255; with alpha, the decoded values are kept and the
// mask is only carried along.
std::shared_ptr<Icon> IconFromDecoded(const Decoded& d)
{
    auto icon = std::make_shared<Icon>();
    icon->width = d.width;
    icon->height = d.height;
    icon->argb = d.argb;
    icon->maskOn = d.mask;
    if (!d.alpha) {
        // Opaque where the mask keeps the colour.
        for (std::size_t i = 0; i < icon->argb.size(); ++i)
            icon->argb[i] = (icon->argb[i] & 0xFFFFFF) | (d.mask.empty() || !d.mask[i] ? 0xFF000000u : 0);
    } else if (icon->maskOn.empty()) {
        icon->maskOn.assign(icon->argb.size(), false);
    }
    return icon;
}

// ------------------------------------------------------------- resources

bool ResourceBytes(HINSTANCE inst, LPCWSTR name, LPCWSTR type, const std::uint8_t** data, std::size_t* size)
{
    // On success the caller gets a pointer into the loaded module, not a copy. It must not be
    // freed, and it is good only while the module stays loaded.
    HRSRC res = FindResourceW(inst, name, type);
    if (!res)
        return false;
    HGLOBAL g = LoadResource(inst, res);
    const void* p = g ? LockResource(g) : nullptr;
    if (!p)
        return false;
    *data = static_cast<const std::uint8_t*>(p);
    *size = SizeofResource(inst, res);
    return true;
}

bool ReadFile(LPCWSTR name, std::vector<std::uint8_t>* out)
{
    std::ifstream in(PathFromWide(name), std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Which of a directory's images to take: the first, or the one nearest to
// the asked size (an exact size first, then the larger depth).
int ChooseImage(const std::vector<std::pair<int, int>>& sizes, const std::vector<int>& depths, int cx, int cy)
{
    if (sizes.empty())
        return -1;
    // With no wanted size the directory's first entry is taken, whatever its dimensions.
    if (cx == 0 && cy == 0)
        return 0;
    int best = 0;
    long bestScore = -1;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        long score = std::labs(long(sizes[i].first) - cx) + std::labs(long(sizes[i].second) - cy);
        score = score * 64 - depths[i];
        if (bestScore < 0 || score < bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    return best;
}

// Loads an icon in two steps: the group resource lists the available images, and the chosen entry
// names a second resource with the pixels. cx and cy only steer the choice; the icon keeps the
// size of its image, and DrawIconEx does the scaling.
HICON IconFromGroup(HINSTANCE inst, LPCWSTR name, int cx, int cy)
{
    const std::uint8_t* dir = nullptr;
    std::size_t size = 0;
    if (!ResourceBytes(inst, name, MAKEINTRESOURCEW(14), &dir, &size))
        return nullptr;
    if (size < 6 || U16(dir + 2) != 1) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int count = U16(dir + 4);
    // Checks that all entries are present before the loop reads them. A group entry takes 14
    // bytes, so three images need 6 + 42 = 48.
    if (size < 6 + std::size_t(count) * 14) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> depths;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = dir + 6 + 14 * i;
        // Width and height are single bytes, so 256 cannot be stored and is written as 0.
        sizes.emplace_back(e[0] ? e[0] : 256, e[1] ? e[1] : 256);
        depths.push_back(U16(e + 6));
    }
    int pick = ChooseImage(sizes, depths, cx, cy);
    if (pick < 0) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The last two bytes of a group entry are the id of the image resource. A file's entry has a
    // 32-bit length and offset at its end instead, which makes it 16 bytes long.
    WORD id = U16(dir + 6 + 14 * pick + 12);
    const std::uint8_t* image = nullptr;
    std::size_t imageSize = 0;
    if (!ResourceBytes(inst, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3), &image, &imageSize))
        return nullptr;
    Decoded d;
    if (!DecodeIconImage(image, imageSize, &d)) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return AddIcon(IconFromDecoded(d));
}

// The counterpart of IconFromGroup for an icon file. The directory is alike, but the pixels lie in
// the same buffer, at an offset given by the entry.
HICON IconFromFile(LPCWSTR file, int cx, int cy)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(file, &bytes)) {
        SetError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (bytes.size() < 6 || U16(bytes.data() + 2) != 1) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int count = U16(bytes.data() + 4);
    if (bytes.size() < 6 + std::size_t(count) * 16) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> depths;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + 6 + 16 * i;
        sizes.emplace_back(e[0] ? e[0] : 256, e[1] ? e[1] : 256);
        depths.push_back(U16(e + 6));
    }
    int pick = ChooseImage(sizes, depths, cx, cy);
    const std::uint8_t* e = bytes.data() + 6 + 16 * std::max(pick, 0);
    std::size_t length = U32(e + 8), offset = U32(e + 12);
    Decoded d;
    // The offset is tested first, so the subtraction cannot wrap below zero. Adding offset and
    // length instead could overflow where size_t has 32 bits.
    if (pick < 0 || offset > bytes.size() || length > bytes.size() - offset ||
        !DecodeIconImage(bytes.data() + offset, length, &d)) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return AddIcon(IconFromDecoded(d));
}

HBITMAP BitmapFromDib(const std::uint8_t* data, std::size_t size)
{
    Decoded d;
    if (!DecodeDib(data, size, false, &d)) {
        SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // A device bitmap: the colours, opaque.
    for (Pixel& p : d.argb)
        p |= 0xFF000000u;
    return NewBitmapFrom(d.width, d.height, d.argb, false);
}

// Scales an icon's pixels to cx by cy, nearest pixel.
std::vector<Pixel> Scaled(const Icon& icon, int cx, int cy, std::vector<bool>* mask)
{
    // Callers pass cx and cy above 0, as both are divisors here.
    std::vector<Pixel> out(std::size_t(cx) * cy);
    if (mask)
        mask->assign(out.size(), false);
    for (int y = 0; y < cy; ++y) {
        // Rounds down, so the result stays below the icon's height. Going from 16 to 32 rows, y =
        // 31 reads row 15; going from 32 to 16, y = 15 reads row 30. The 64-bit product rules out
        // overflow.
        int sy = int(std::int64_t(y) * icon.height / cy);
        for (int x = 0; x < cx; ++x) {
            int sx = int(std::int64_t(x) * icon.width / cx);
            std::size_t s = std::size_t(sy) * icon.width + sx;
            out[std::size_t(y) * cx + x] = icon.argb[s];
            if (mask && s < icon.maskOn.size())
                (*mask)[std::size_t(y) * cx + x] = icon.maskOn[s];
        }
    }
    return out;
}

// Blends a straight-alpha pixel over the destination. The result is opaque, except that a fully
// transparent source returns the destination untouched.
inline Pixel Over(Pixel src, Pixel dst)
{
    unsigned a = src >> 24;
    if (a == 255)
        return src | 0xFF000000u;
    if (a == 0)
        return dst;
    Pixel out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        // Rounded to the nearest value: source 255 over 0 with alpha 128 gives (255 * 128 + 127) /
        // 255 = 128.
        out |= Pixel((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Paints a cx by cy image at logical (x, y): `ink` tells, per pixel, what to
// draw (nothing when it returns false).
template <class F>
void PaintPixels(DC& dc, int x, int y, int cx, int cy, F ink)
{
    Paint p(dc);
    // Moves the logical origin to the bitmap's coordinates, in which the clip rectangles are also
    // compared. Subtracting ox and oy again gives ink positions counted from the image's own
    // corner.
    int ox = x + dc.DX(), oy = y + dc.DY();
    for (const RECT& c : p.clip) {
        int x0 = std::max<LONG>(c.left, ox), x1 = std::min<LONG>(c.right, ox + cx);
        int y0 = std::max<LONG>(c.top, oy), y1 = std::min<LONG>(c.bottom, oy + cy);
        for (int by = y0; by < y1; ++by) {
            Pixel* row = p.bm.Row(by);
            // ink receives the current pixel and its result is always stored, so a pixel to be
            // left alone must be returned unchanged.
            for (int bx = x0; bx < x1; ++bx)
                row[bx] = ink(bx - ox, by - oy, row[bx]);
        }
    }
}

}  // namespace

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

// ------------------------------------------------------------------ icons

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo)
{
    // The mask is required in both forms. hbmColor may be null, and then the mask bitmap supplies
    // the whole picture.
    if (!piconinfo || !piconinfo->hbmMask) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int mw, mh;
    bool mono;
    std::vector<Pixel> mask;
    if (!ReadBitmap(piconinfo->hbmMask, &mw, &mh, &mask, &mono)) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto icon = std::make_shared<Icon>();
    icon->isIcon = piconinfo->fIcon != FALSE;
    icon->hotX = piconinfo->xHotspot;
    icon->hotY = piconinfo->yHotspot;
    auto masked = [](Pixel p) { return (p & 0xFFFFFF) != 0; };  // white (1) bits let the screen show
    if (piconinfo->hbmColor) {
        int cw, ch;
        bool cmono;
        std::vector<Pixel> color;
        if (!ReadBitmap(piconinfo->hbmColor, &cw, &ch, &color, &cmono)) {
            SetError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        icon->width = cw;
        icon->height = ch;
        icon->argb = color;
        // Pixels outside a mask smaller than the colour bitmap stay false and so count as opaque.
        icon->maskOn.assign(color.size(), false);
        for (int y = 0; y < std::min(ch, mh); ++y)
            for (int x = 0; x < std::min(cw, mw); ++x)
                icon->maskOn[std::size_t(y) * cw + x] = masked(mask[std::size_t(y) * mw + x]);
        // A bitmap without alpha (or an opaque one) takes its alpha from the mask.
        bool partial = std::any_of(color.begin(), color.end(), [](Pixel p) { return (p >> 24) != 0xFF; });
        if (!partial || !AnyAlpha(color))
            for (std::size_t i = 0; i < color.size(); ++i)
                icon->argb[i] = (color[i] & 0xFFFFFF) | (icon->maskOn[i] ? 0 : 0xFF000000u);
    } else {
        // Monochrome: AND mask above, XOR mask below.
        icon->hasColor = false;
        icon->width = mw;
        // A 32 by 64 mask describes a 32 by 32 icon. A mask only one row high gives height 0 and
        // is refused by the check at the end.
        icon->height = mh / 2;
        icon->argb.assign(std::size_t(mw) * icon->height, 0);
        icon->maskOn.assign(icon->argb.size(), false);
        for (int y = 0; y < icon->height; ++y)
            for (int x = 0; x < mw; ++x) {
                bool andBit = masked(mask[std::size_t(y) * mw + x]);
                bool xorBit = masked(mask[std::size_t(y + icon->height) * mw + x]);
                icon->maskOn[std::size_t(y) * mw + x] = andBit;
                icon->argb[std::size_t(y) * mw + x] = andBit ? 0 : (xorBit ? 0xFFFFFFFFu : 0xFF000000u);
            }
    }
    if (icon->width <= 0 || icon->height <= 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddIcon(icon);
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    auto icon = FindIcon(hIcon);
    if (!icon || !piconinfo) {
        SetError(icon ? ERROR_INVALID_PARAMETER : ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // The mask is rebuilt as white for true and black for false, the same convention
    // CreateIconIndirect reads.
    std::vector<Pixel> mask(icon->argb.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = icon->maskOn[i] ? 0xFFFFFFFFu : 0xFF000000u;
    piconinfo->fIcon = icon->isIcon;
    piconinfo->xHotspot = icon->isIcon ? DWORD(icon->width / 2) : icon->hotX;
    piconinfo->yHotspot = icon->isIcon ? DWORD(icon->height / 2) : icon->hotY;
    // Both bitmaps are new copies that belong to the caller, who must delete them. Changing them
    // does not affect the icon.
    piconinfo->hbmMask = NewBitmapFrom(icon->width, icon->height, mask, true);
    piconinfo->hbmColor = NewBitmapFrom(icon->width, icon->height, icon->argb, false);
    if (!piconinfo->hbmMask || !piconinfo->hbmColor) {
        DeleteObject(piconinfo->hbmMask);
        DeleteObject(piconinfo->hbmColor);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DestroyIcon(HICON hIcon)
{
    IconTable& t = Icons();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Only the table's reference is dropped. A draw that has already looked the icon up finishes
    // with its own reference.
    if (!t.icons.erase(reinterpret_cast<std::uintptr_t>(hIcon))) {
        SetError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HICON WINAPI CopyIcon(HICON hIcon)
{
    auto icon = FindIcon(hIcon);
    if (!icon) {
        SetError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    // Duplicates the icon itself, not just the reference, so the copy and the original have
    // separate handles and lifetimes.
    return AddIcon(std::make_shared<Icon>(*icon));
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbrFlickerFreeDraw,
                       UINT diFlags)
{
    auto icon = FindIcon(hIcon);
    if (!icon) {
        SetError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // A width of 0 means 32 with DI_DEFAULTSIZE and the icon's own width without it. The height is
    // settled separately, so one can be given and the other left at 0.
    int cx = cxWidth ? cxWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : icon->width);
    int cy = cyWidth ? cyWidth : ((diFlags & DI_DEFAULTSIZE) ? 32 : icon->height);
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The brush paints the whole target rectangle first, and the icon is then blended over that
    // background.
    if (hbrFlickerFreeDraw) {
        RECT r{xLeft, yTop, xLeft + cx, yTop + cy};
        if (!FillRect(hdc, &r, hbrFlickerFreeDraw))
            return FALSE;
    }
    std::vector<bool> mask;
    // Scaling runs on the looked-up icon before the GDI lock is taken, so the lock covers only the
    // painting.
    std::vector<Pixel> px = Scaled(*icon, cx, cy, &mask);
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // DI_NORMAL is DI_MASK and DI_IMAGE together. Flags with neither bit are treated as DI_NORMAL,
    // so such a call still draws.
    UINT what = diFlags & DI_NORMAL;
    if (!what)
        what = DI_NORMAL;
    PaintPixels(*dc, xLeft, yTop, cx, cy, [&](int x, int y, Pixel dst) {
        std::size_t i = std::size_t(y) * cx + x;
        if (what == DI_MASK)
            return mask[i] ? Pixel(0xFFFFFFFFu) : Pixel(0xFF000000u);
        // The image alone is drawn opaque, so the colours stored under transparent pixels show up
        // too.
        if (what == DI_IMAGE)
            return px[i] | 0xFF000000u;
        if (!icon->hasColor)
            return mask[i] ? (px[i] ? (dst ^ 0x00FFFFFFu) : dst) : px[i];
        return Over(px[i], dst);
    });
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // Zero sizes with DI_DEFAULTSIZE make this 32 by 32, whatever the size of the icon.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// ---------------------------------------------------------- DrawState

// The image of a DrawState call rendered alone: its colours and where it
// has ink.
namespace {
// The members stay at their defaults when there is nothing to draw. DrawStateW takes a size of 0
// as success without painting.
struct Rendered {
    int cx = 0, cy = 0;
    std::vector<Pixel> px;
    std::vector<bool> ink;
};

bool RenderState(HDC hdc, DRAWSTATEPROC proc, LPARAM lData, WPARAM wData, int cx, int cy, UINT type, Rendered* out)
{
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    std::u16string text;
    if (type == DST_ICON) {
        icon = reinterpret_cast<HICON>(lData);
        auto i = FindIcon(icon);
        if (!i) {
            SetError(ERROR_INVALID_CURSOR_HANDLE);
            return false;
        }
        cx = cx ? cx : i->width;
        cy = cy ? cy : i->height;
    } else if (type == DST_BITMAP) {
        bitmap = reinterpret_cast<HBITMAP>(lData);
        BITMAP info{};
        if (!GetObjectW(bitmap, sizeof info, &info)) {
            SetError(ERROR_INVALID_HANDLE);
            return false;
        }
        cx = cx ? cx : int(info.bmWidth);
        cy = cy ? cy : int(info.bmHeight);
    } else if (type == DST_TEXT || type == DST_PREFIXTEXT) {
        auto* s = reinterpret_cast<LPCWSTR>(lData);
        if (!s) {
            SetError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // wData is the length in characters; 0 means the string ends at its terminator.
        int n = wData ? int(wData) : int(std::char_traits<char16_t>::length(s));
        text.assign(s, std::size_t(n));
        if (!cx || !cy) {
            SIZE sz{};
            // The text is measured in a scratch DC with the caller's font, which leaves the
            // caller's DC as it was. Only a dimension given as 0 is replaced by the measured one.
            HDC m = CreateCompatibleDC(hdc);
            SelectObject(m, GetCurrentObject(hdc, OBJ_FONT));
            RECT calc{0, 0, 0, 0};
            DrawTextW(m, text.c_str(), int(text.size()), &calc,
                      DT_CALCRECT | DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0));
            DeleteDC(m);
            sz.cx = calc.right;
            sz.cy = calc.bottom;
            cx = cx ? cx : int(sz.cx);
            cy = cy ? cy : int(sz.cy);
        }
    } else if (type != DST_COMPLEX || !proc) {
        SetError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // An empty image, such as an empty string, is a success with nothing to paint, while a
    // negative or too large size fails.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return cx == 0 || cy == 0;
    // Drawn twice over a white and a black background: what differs, or what
    // is not the background, is ink.
    Rendered both[2];
    // An application callback therefore runs twice for one DrawState call and has to draw the same
    // thing each time, or the comparison after the loop would take the differences for partial
    // cover.
    for (int pass = 0; pass < 2; ++pass) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = cx;
        // The negative height makes the surface top-down, so its first row is the top of the
        // image, as the ink lookup in DrawStateW expects.
        bmi.bmiHeader.biHeight = -cy;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP surface = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC m = CreateCompatibleDC(hdc);
        if (!surface || !m) {
            DeleteObject(surface);
            DeleteDC(m);
            return false;
        }
        HGDIOBJ old = SelectObject(m, surface);
        RECT all{0, 0, cx, cy};
        FillRect(m, &all, HBRUSH(GetStockObject(pass ? BLACK_BRUSH : WHITE_BRUSH)));
        // Font and text colour are copied from the caller's DC, so text looks here as it would if
        // drawn there directly.
        SelectObject(m, GetCurrentObject(hdc, OBJ_FONT));
        SetTextColor(m, GetTextColor(hdc));
        // An opaque background mode would fill the box behind the text, and all of that box would
        // then count as ink.
        SetBkMode(m, TRANSPARENT);
        if (icon)
            DrawIconEx(m, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
        else if (bitmap) {
            HDC src = CreateCompatibleDC(hdc);
            HGDIOBJ o = SelectObject(src, bitmap);
            BitBlt(m, 0, 0, cx, cy, src, 0, 0, SRCCOPY);
            SelectObject(src, o);
            DeleteDC(src);
        } else if (!text.empty())
            DrawTextW(m, text.c_str(), int(text.size()), &all, DT_SINGLELINE | (type == DST_TEXT ? DT_NOPREFIX : 0));
        else if (proc)
            proc(m, lData, wData, cx, cy);
        // GDI may hold drawing back in a batch. It has to be finished before the surface's memory
        // is read directly.
        GdiFlush();
        auto* p = static_cast<Pixel*>(bits);
        // At 32 bits a row needs no padding, so the surface can be copied as one block.
        both[pass].px.assign(p, p + std::size_t(cx) * cy);
        // The surface has to be out of the DC before it is deleted, since a bitmap that is still
        // selected cannot be deleted.
        SelectObject(m, old);
        DeleteDC(m);
        DeleteObject(surface);
    }
    out->cx = cx;
    out->cy = cy;
    out->px = both[0].px;
    out->ink.assign(out->px.size(), false);
    for (std::size_t i = 0; i < out->px.size(); ++i) {
        // Alpha is masked off so that only colours are compared. Opaque black reads 000000 in both
        // passes and opaque white FFFFFF in both, so each counts as ink; only the pair FFFFFF and
        // 000000 marks bare background.
        Pixel w = both[0].px[i] & 0xFFFFFF, b = both[1].px[i] & 0xFFFFFF;
        // Untouched background is white in the first pass and black in the second.
        out->ink[i] = w == b || w != 0xFFFFFF || b != 0;
        if (w != b)
            out->px[i] = b;  // partly covered: the colour drawn over black
    }
    return true;
}
}  // namespace

BOOL WINAPI DrawStateW(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x, int y,
                       int cx, int cy, UINT uFlags)
{
    Rendered r;
    if (!RenderState(hdc, qfnCallBack, lData, wData, cx, cy, uFlags & 0x000F, &r))
        return FALSE;
    if (r.cx == 0 || r.cy == 0)
        return TRUE;
    // Taken only after the image is rendered, so an application callback does not run under this
    // lock.
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // Positions outside the image count as empty. The embossed case depends on this, as it asks
    // for column and row -1 and also one past the end.
    auto at = [&](int px, int py) { return px >= 0 && py >= 0 && px < r.cx && py < r.cy && r.ink[std::size_t(py) * r.cx + px]; };
    if (uFlags & DSS_DISABLED) {
        // Embossed: the highlight one pixel right and down, the shadow on top.
        Pixel light = PixelFromColor(GetSysColor(COLOR_3DHILIGHT)), shadow = PixelFromColor(GetSysColor(COLOR_3DSHADOW));
        // The area is one pixel larger each way to make room for the shifted highlight. With ink
        // only at (0, 0), that pixel gets the shadow and (1, 1) the light; where both fall on one
        // pixel, the shadow wins because it is tested first.
        PaintPixels(*dc, x, y, r.cx + 1, r.cy + 1, [&](int px, int py, Pixel dst) {
            if (at(px, py))
                return shadow;
            if (at(px - 1, py - 1))
                return light;
            return dst;
        });
        return TRUE;
    }
    Pixel mono = 0;
    if (uFlags & DSS_MONO) {
        // If hbrFore is not a brush handle, the DC's text colour is used.
        auto brush = LookupAs<Brush>(hbrFore, kBrush);
        mono = PixelFromColor(brush ? brush->color : GetTextColor(hdc));
    }
    Pixel grey = PixelFromColor(GetSysColor(COLOR_3DSHADOW));
    PaintPixels(*dc, x, y, r.cx, r.cy, [&](int px, int py, Pixel dst) {
        if (!at(px, py))
            return dst;
        // A checkerboard: ink pixels where px + py is odd turn grey and the others keep the
        // destination, which gives a dithered look. This is tested before DSS_MONO and wins when
        // both are set.
        if (uFlags & DSS_UNION)
            return ((px + py) & 1) ? grey : dst;
        if (uFlags & DSS_MONO)
            return mono;
        return r.px[std::size_t(py) * r.cx + px] | 0xFF000000u;
    });
    return TRUE;
}

// ------------------------------------------------------ DrawFrameControl

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState)
{
    if (!lprc) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Drawing works on a copy; the caller's rectangle changes only when DFCS_ADJUSTRECT asks for
    // it.
    RECT r = *lprc;
    if (uType != DFC_BUTTON) {
        // Captions, menus and scroll arrows: a raised square.
        FillRect(hdc, &r, HBRUSH(COLOR_BTNFACE + 1));
        return DrawEdge(hdc, &r, (uState & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    UINT kind = uState & 0x001F;
    if (kind == DFCS_BUTTONPUSH) {
        // A checked push button is drawn sunken, just like one that is held down.
        bool pushed = (uState & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
        UINT edge = pushed ? EDGE_SUNKEN : EDGE_RAISED;
        UINT flags = BF_RECT | BF_SOFT | ((uState & DFCS_FLAT) ? BF_FLAT : 0) | ((uState & DFCS_MONO) ? BF_MONO : 0);
        // BF_ADJUST shrinks r to the area inside the edge. The fill below then leaves the edge
        // intact, and DFCS_ADJUSTRECT hands the same inner area back.
        if (!DrawEdge(hdc, &r, edge, flags | BF_ADJUST))
            return FALSE;
        // A hot button shows a lighter face.
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        if (uState & DFCS_HOT) {
            COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
            // Each channel is the average of face and highlight: 240 and 255 give 247.
            face = RGB((GetRValue(face) + GetRValue(light)) / 2, (GetGValue(face) + GetGValue(light)) / 2,
                       (GetBValue(face) + GetBValue(light)) / 2);
        }
        HBRUSH b = CreateSolidBrush(face);
        FillRect(hdc, &r, b);
        DeleteObject(b);
        if (uState & DFCS_ADJUSTRECT)
            *lprc = r;
        return TRUE;
    }
    // Check boxes and radio buttons: a sunken white box, with its mark.
    int side = std::min(r.right - r.left, r.bottom - r.top);
    // The box is the largest square that fits, at the left and centred vertically. A rectangle 100
    // wide and 20 high gives side 20 at the left end; one 13 wide and 20 high gives side 13 from
    // row 3 to 16.
    RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
    bool inactive = (uState & DFCS_INACTIVE) != 0;
    // FillRect accepts a system colour index plus one in place of a brush handle. The plus one
    // keeps index 0 distinct from a null brush.
    FillRect(hdc, &box, HBRUSH(INT_PTR(inactive || (uState & DFCS_PUSHED) ? COLOR_BTNFACE : COLOR_WINDOW) + 1));
    RECT edgeBox = box;
    DrawEdge(hdc, &edgeBox, EDGE_SUNKEN, BF_RECT | ((uState & DFCS_FLAT) ? BF_FLAT : 0));
    if (uState & DFCS_CHECKED) {
        RECT mark = box;
        // The mark is inset by a quarter of the side but at least 3 pixels, to stay clear of the
        // edge: side 13 leaves 7 pixels, side 24 leaves 12.
        InflateRect(&mark, -std::max(3, side / 4), -std::max(3, side / 4));
        FillRect(hdc, &mark, HBRUSH(INT_PTR(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT) + 1));
    }
    if (uState & DFCS_ADJUSTRECT)
        *lprc = box;
    return TRUE;
}

// --------------------------------------------------------------- loading

HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON)) {
        SetError(type == IMAGE_CURSOR ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only a dimension left at 0 gets the default. Without the flag, zeros reach ChooseImage,
    // which then takes the first image.
    if (type == IMAGE_ICON && (fuLoad & LR_DEFAULTSIZE)) {
        cx = cx ? cx : 32;
        cy = cy ? cy : 32;
    }
    if (fuLoad & LR_LOADFROMFILE) {
        if (type == IMAGE_ICON)
            return IconFromFile(name, cx, cy);
        std::vector<std::uint8_t> bytes;
        if (!ReadFile(name, &bytes)) {
            SetError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        // A bitmap file is a 14-byte file header followed by a packed DIB. A bitmap resource lacks
        // that header, so once it is skipped both routes end in BitmapFromDib.
        if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') {
            SetError(ERROR_INVALID_DATA);
            return nullptr;
        }
        return BitmapFromDib(bytes.data() + 14, bytes.size() - 14);
    }
    if (type == IMAGE_ICON)
        return IconFromGroup(hInst, name, cx, cy);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!ResourceBytes(hInst, name, MAKEINTRESOURCEW(2), &data, &size))
        return nullptr;
    return BitmapFromDib(data, size);
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    if (!hInstance) {
        // The system's icons are not carried; programs load their own.
        SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Decodes anew on each call and returns a separate handle, so loading the same name twice
    // gives two icons.
    return static_cast<HICON>(LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName)
{
    return static_cast<HBITMAP>(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}
