// GDI's object model, shared by the area's sources. Not a public header.
//
// Every object lives in one handle table behind one process-wide lock; DCs
// hold shared references to what is selected into them, so DeleteObject of a
// selected pen or brush takes the handle away at once and frees the object
// when it is deselected, as the platform does.
//
// Pixels are 32-bit words 0xAARRGGBB (B, G, R, A in memory, the layout of a
// 32-bit DIB), stored in cairo ARGB32 image surfaces. Drawing writes opaque
// pixels; only SRCCOPY blits, AlphaBlend, GradientFill and the DIB calls carry
// an alpha byte through.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "wingdi.h"

namespace kestrel::gdi {

using Pixel = std::uint32_t;
using Rects = std::vector<RECT>;

inline Pixel PixelFromColor(COLORREF c)
{
    return 0xFF000000u | (Pixel(GetRValue(c)) << 16) | (Pixel(GetGValue(c)) << 8) | Pixel(GetBValue(c));
}
inline COLORREF ColorFromPixel(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Coordinates are kept within 27 bits, as the platform's are, so that sums of
// a few of them (origins, extents) cannot overflow.
constexpr LONG kCoordLimit = (1 << 27) - 1;
inline int Coord(LONGLONG v) { return int(std::clamp<LONGLONG>(v, -kCoordLimit, kCoordLimit)); }

// The one lock around all GDI state. Recursive so that helpers can call
// public entry points.
std::recursive_mutex& GdiMutex();
using Guard = std::lock_guard<std::recursive_mutex>;

void SetError(DWORD code);

enum Type : std::uint8_t {
    kPen = OBJ_PEN,
    kBrush = OBJ_BRUSH,
    kDC = OBJ_DC,
    kFont = OBJ_FONT,
    kBitmap = OBJ_BITMAP,
    kRegion = OBJ_REGION,
    kMemDC = OBJ_MEMDC,
    kExtPen = OBJ_EXTPEN,
};

struct Object {
    explicit Object(Type t) : type(t) {}
    virtual ~Object() = default;
    Type type;
    bool stock = false;       // stock and system objects ignore DeleteObject
    HGDIOBJ handle = nullptr;  // its handle, kept after deletion for SelectObject's answer
};

// ------------------------------------------------------------------ handles

HGDIOBJ Insert(std::shared_ptr<Object> obj);  // NULL when the table is full
std::shared_ptr<Object> Lookup(HGDIOBJ h);
bool Remove(HGDIOBJ h);
template <class T>
std::shared_ptr<T> LookupAs(HGDIOBJ h, Type t1, Type t2 = Type(0))
{
    auto o = Lookup(h);
    if (!o || (o->type != t1 && (t2 == 0 || o->type != t2)))
        return nullptr;
    return std::static_pointer_cast<T>(o);
}

// ------------------------------------------------------------------ regions

// Banded rectangle lists: rectangles sorted by top then left, none
// overlapping, bands of equal top/bottom, touching rectangles in a band merged.
Rects CombineRects(const Rects& a, const Rects& b, int mode);
Rects Normalize(const Rects& in);
RECT BoundsOf(const Rects& r);
int ComplexityOf(const Rects& r);
Rects OffsetRects(Rects r, int dx, int dy);
bool RectsContain(const Rects& r, int x, int y);
inline Rects OneRect(LONG l, LONG t, LONG r, LONG b)
{
    if (l >= r || t >= b)
        return {};
    return {RECT{l, t, r, b}};
}

struct Region : Object {
    Region() : Object(kRegion) {}
    Rects rects;
};

// ------------------------------------------------------------------ bitmaps

struct DC;

struct Bitmap : Object {
    Bitmap() : Object(kBitmap) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;
    int bitsPixel = 32;  // as reported: 1 for monochrome, 24 or 32
    bool mono = false;   // monochrome: pixels are only black or white
    cairo_surface_t* surface = nullptr;
    Pixel* data = nullptr;
    int stride = 0;  // in pixels
    // DIB sections: the caller sees `bits`. With a top-down 32-bit DIB the
    // bits are the surface itself; otherwise (bottom-up or 24-bit) they are a
    // separate buffer synced around every GDI access.
    bool dib = false;
    bool shadowed = false;
    BITMAPINFOHEADER header{};
    DWORD bitfields[3] = {0, 0, 0};
    void* bits = nullptr;
    std::vector<std::uint8_t> shadow;
    SIZE dimension{0, 0};
    DC* selectedIn = nullptr;

    Pixel* Row(int y) { return data + std::size_t(y) * stride; }
    // Around direct pixel access: brings the caller's DIB bits in, and after
    // a change pushes pixels back out (and keeps monochrome pixels binary).
    void BeginAccess();
    void EndWrite();
    int DibStride() const;
};

// A new bitmap of the given size; NULL (and the error set) if too large.
std::shared_ptr<Bitmap> NewBitmap(int width, int height, bool mono);
std::shared_ptr<Bitmap> DefaultBitmap();  // the 1x1 monochrome bitmap of a new memory DC
std::shared_ptr<Bitmap> Screen();

// ---------------------------------------------------------- pens, brushes

struct Pen : Object {
    Pen() : Object(kPen) {}
    UINT style = PS_SOLID;  // PS_STYLE_MASK part
    int width = 1;
    COLORREF color = 0;
    bool geometric = false;  // wide pens and PS_GEOMETRIC
    DWORD extStyle = 0;      // the full ExtCreatePen style
    LOGBRUSH brush{};
    std::vector<DWORD> user;  // PS_USERSTYLE dash lengths
};

struct Brush : Object {
    Brush() : Object(kBrush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    ULONG_PTR hatch = 0;
    std::shared_ptr<Bitmap> pattern;  // a private copy
};

std::shared_ptr<Brush> SysColorBrush(int index);  // NULL for an unknown index

// -------------------------------------------------------------------- fonts

struct FontInstance;
struct Font : Object {
    Font() : Object(kFont) {}
    ~Font() override;
    LOGFONTW lf{};
    FontInstance* instance = nullptr;  // realized at first use
};

// ---------------------------------------------------------- device contexts

struct DCState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    POINT brushOrg{0, 0};
    POINT current{0, 0};
    bool hasClip = false;
    Rects clip;  // device coordinates
};

struct DC : Object {
    explicit DC(bool memoryDC) : Object(memoryDC ? kMemDC : kDC), memory(memoryDC) {}
    ~DC() override;
    bool memory;
    std::shared_ptr<Bitmap> bitmap;
    POINT origin{0, 0};  // device (0,0) in bitmap coordinates
    bool hasVisible = false;
    Rects visible;  // bitmap coordinates
    HWND window = nullptr;
    bool fromGetDC = false;
    bool screen = false;
    std::function<void()> beforeRead;
    DCState s;
    std::vector<DCState> saved;

    // Logical to bitmap coordinates (the mapping mode is always MM_TEXT).
    int DX() const { return s.viewportOrg.x - s.windowOrg.x + origin.x; }
    int DY() const { return s.viewportOrg.y - s.windowOrg.y + origin.y; }
    Rects EffectiveClip() const;  // bitmap coordinates
    Rects DeviceBounds() const;   // what the DC can show, device coordinates
};

std::shared_ptr<DC> GetDCObject(HDC hdc);  // sets ERROR_INVALID_HANDLE when NULL
std::shared_ptr<Pen> StockPen(int which);
std::shared_ptr<Brush> StockBrush(int which);
std::shared_ptr<Font> StockFont(int which);

// Runs a DC's before-read hook, outside the lock; call before taking it.
void PrepareSource(HDC hdc);

// ------------------------------------------------------------------ drawing

// A DC's bitmap ready for writing, with the effective clip; the destructor
// finishes the write.
class Paint {
public:
    explicit Paint(DC& dc);
    ~Paint();
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;
    DC& dc;
    Bitmap& bm;
    Rects clip;
    void Narrow(const RECT& r);  // intersect the clip with a rectangle (bitmap coordinates)
    // A cairo context on the bitmap, clipped, translated to logical coordinates.
    cairo_t* Cairo(bool antialias = false);
    void EndCairo(cairo_t* cr);
};

// Colour sampling of a brush at bitmap coordinates.
struct BrushSampler {
    BrushSampler(const DC& dc, const Brush* brush);
    bool null = true;
    Pixel solid = 0;
    Bitmap* pattern = nullptr;
    Pixel fg = 0, bg = 0;  // for monochrome patterns: 0 bits -> text colour, 1 bits -> background
    int ox = 0, oy = 0;
    Pixel At(int x, int y) const;
};

Pixel ApplyRop2(int rop2, Pixel pen, Pixel dst);
Pixel ApplyRop3(DWORD rop, Pixel pat, Pixel src, Pixel dst);
bool RopUsesSource(DWORD rop);
bool RopUsesPattern(DWORD rop);

// Fills a rectangle in bitmap coordinates (clipped) with a brush, either with
// PATCOPY semantics or through the DC's ROP2.
void FillWithBrush(Paint& p, RECT r, const BrushSampler& brush, bool useRop2);
void SolidFill(Paint& p, RECT r, Pixel color);

// ----------------------------------------------------------------- text

int DrawTextImpl(DC& dc, const char16_t* text, int count, RECT* rect, UINT format);

}  // namespace kestrel::gdi
