// The handle table, stock objects, pens, brushes and the generic object calls.
#include <algorithm>
#include <cstring>
#include <deque>

#include "gdi_internal.h"
#include "kestrel/errors.h"

namespace kestrel::gdi {

// The lock and the table live as long as the process: a module's own static
// objects may delete their handles while the process ends.
std::recursive_mutex& GdiMutex()
{
    // Recursive because calls nest under the lock: CreatePatternBrush holds it while Insert takes
    // it again, for example.
    static auto* m = new std::recursive_mutex;
    return *m;
}

// A handle is type << 24 | generation << 16 | slot: it fits in 32 bits,
// names its type like the platform's handles do, and a stale handle of a
// reused slot does not resolve to the new object for 255 reuses.
namespace {
// An empty obj marks a slot that holds nothing. The generation outlives the object, which is how
// the next handle made from this slot differs from the last.
struct Slot {
    std::shared_ptr<Object> obj;
    std::uint8_t generation = 0;
};
std::vector<Slot>& Slots()
{
    // Starting with one entry reserves index 0, so Insert never hands it out and Lookup can reject
    // it outright.
    static auto* slots = new std::vector<Slot>(1);  // slot 0 is never used
    return *slots;
}
// A first-in, first-out queue: the slot that has been free longest is reused first, which spreads
// reuse over the free slots and delays the wrap of each generation.
std::deque<std::uint32_t>& FreeSlots()
{
    static auto* free = new std::deque<std::uint32_t>;
    return *free;
}
// The highest index that fits the 16-bit slot field. The table may therefore grow to 65536
// entries, counting the reserved one.
constexpr std::uint32_t kMaxSlots = 0xFFFF;
}  // namespace

// Stores the object and writes the new handle into it. The type must be final before the call
// because it becomes part of the handle: type 2, generation 1 and slot 5 give 0x02010005. Returns
// null with the error set when no slot is left.
HGDIOBJ Insert(std::shared_ptr<Object> obj)
{
    Guard g(GdiMutex());
    auto& slots = Slots();
    auto& free = FreeSlots();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.front();
        free.pop_front();
    } else if (slots.size() <= kMaxSlots) {
        index = std::uint32_t(slots.size());
        slots.emplace_back();
    } else {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The reference is taken after emplace_back, since growing the vector can move its elements.
    Slot& s = slots[index];
    s.obj = std::move(obj);
    std::uint32_t value = (std::uint32_t(s.obj->type) << 24) | (std::uint32_t(s.generation) << 16) | index;
    s.obj->handle = reinterpret_cast<HGDIOBJ>(std::uintptr_t(value));
    return s.obj->handle;
}

// Takes no lock itself, so the caller must hold GdiMutex while the table is read. The returned
// pointer keeps the object alive even if its handle is removed later. A miss returns null and sets
// no error; that is left to the caller.
std::shared_ptr<Object> Lookup(HGDIOBJ h)
{
    auto v = reinterpret_cast<std::uintptr_t>(h);
    // Handles fit in 32 bits, so a larger value is rejected rather than cut down to one that might
    // match a slot.
    if (v == 0 || v > 0xFFFFFFFFu)
        return nullptr;
    std::uint32_t index = v & 0xFFFF;
    std::uint8_t generation = (v >> 16) & 0xFF;
    std::uint8_t type = (v >> 24) & 0xFF;
    auto& slots = Slots();
    if (index == 0 || index >= slots.size())
        return nullptr;
    Slot& s = slots[index];
    if (!s.obj || s.generation != generation || s.obj->type != type)
        return nullptr;
    return s.obj;
}

// The caller must hold the lock. Going through Lookup first means that a stale or repeated handle
// fails here, instead of putting the same slot on the free queue twice.
bool Remove(HGDIOBJ h)
{
    if (!Lookup(h))
        return false;
    std::uint32_t index = reinterpret_cast<std::uintptr_t>(h) & 0xFFFF;
    Slot& s = Slots()[index];
    s.obj.reset();
    // Handles already given out for this slot stop matching from here. The 8-bit counter wraps
    // from 255 to 0.
    ++s.generation;
    FreeSlots().push_back(index);
    return true;
}

void SetError(DWORD code) { kestrel::FailWith(code); }

// ------------------------------------------------------------ stock objects

namespace {
// The stock flag is set before the object gets its handle, and DeleteObject then leaves it in the
// table. The static arrays of the callers hold a second reference.
template <class T>
std::shared_ptr<T> MakeStock(std::shared_ptr<T> obj)
{
    obj->stock = true;
    Insert(obj);
    return obj;
}

std::shared_ptr<Pen> NewPen(UINT style, int width, COLORREF color)
{
    auto pen = std::make_shared<Pen>();
    pen->style = style;
    pen->width = width;
    pen->color = color & 0x00FFFFFF;
    // Width 0 and width 1 both count as not geometric; wider pens are geometric.
    pen->geometric = width > 1;
    pen->brush.lbStyle = BS_SOLID;
    pen->brush.lbColor = pen->color;
    return pen;
}

std::shared_ptr<Brush> NewSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<Brush>();
    brush->style = BS_SOLID;
    brush->color = color & 0x00FFFFFF;
    return brush;
}
}  // namespace

// Created on first use and then shared, so repeated calls give the same handle. The index is
// relative to WHITE_PEN: NULL_PEN gives 2, which selects PS_NULL and width 0. Out of range returns
// null and leaves the error to the caller.
std::shared_ptr<Pen> StockPen(int which)
{
    Guard g(GdiMutex());
    static std::shared_ptr<Pen> pens[3];
    int i = which - WHITE_PEN;
    if (i < 0 || i > 2)
        return nullptr;
    if (!pens[i]) {
        static const COLORREF colors[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)};
        pens[i] = MakeStock(NewPen(i == 2 ? PS_NULL : PS_SOLID, i == 2 ? 0 : 1, colors[i]));
    }
    return pens[i];
}

std::shared_ptr<Brush> StockBrush(int which)
{
    Guard g(GdiMutex());
    static std::shared_ptr<Brush> brushes[6];
    // WHITE_BRUSH is 0, so once this range check has passed, the constant itself serves as the
    // array index.
    if (which < WHITE_BRUSH || which > NULL_BRUSH)
        return nullptr;
    if (!brushes[which]) {
        static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                          RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};
        auto b = NewSolidBrush(colors[which]);
        if (which == NULL_BRUSH)
            b->style = BS_NULL;
        brushes[which] = MakeStock(b);
    }
    return brushes[which];
}

std::shared_ptr<Font> StockFont(int which)
{
    Guard g(GdiMutex());
    static std::shared_ptr<Font> fonts[8];
    int i = which - OEM_FIXED_FONT;
    // DEFAULT_PALETTE lies inside the numeric range of the fonts but is not a font, so it is
    // refused by name.
    if (i < 0 || i > 7 || which == DEFAULT_PALETTE)
        return nullptr;
    if (!fonts[i]) {
        auto f = std::make_shared<Font>();
        LOGFONTW& lf = f->lf;
        lf.lfCharSet = ANSI_CHARSET;
        const char16_t* face = u"System";
        switch (which) {
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            lf.lfHeight = 16;
            lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            face = which == ANSI_FIXED_FONT ? u"Courier" : u"Fixedsys";
            if (which == OEM_FIXED_FONT) {
                face = u"Terminal";
                lf.lfCharSet = OEM_CHARSET;
            }
            lf.lfWeight = FW_NORMAL;
            break;
        case ANSI_VAR_FONT:
            lf.lfHeight = 12;
            lf.lfWeight = FW_NORMAL;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            face = u"MS Sans Serif";
            break;
        case DEFAULT_GUI_FONT:
            // A negative lfHeight asks for a character height, here 11 units. The positive heights
            // in the other cases are cell heights.
            lf.lfHeight = -11;
            lf.lfWeight = FW_NORMAL;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            face = u"MS Shell Dlg";
            break;
        default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
            lf.lfHeight = 16;
            lf.lfWeight = FW_BOLD;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            break;
        }
        // Only the characters are copied, without a terminator, so the end of the name relies on
        // the rest of lfFaceName being zero.
        std::size_t n = std::char_traits<char16_t>::length(face);
        std::copy(face, face + n, lf.lfFaceName);
        fonts[i] = MakeStock(f);
    }
    return fonts[i];
}

// Each brush takes its colour from GetSysColor at the first request for that index and is then
// reused. Index 25 is a gap in the platform's colour numbers.
std::shared_ptr<Brush> SysColorBrush(int index)
{
    Guard g(GdiMutex());
    static std::shared_ptr<Brush> brushes[31];
    if (index < 0 || index > 30 || index == 25)
        return nullptr;
    if (!brushes[index])
        brushes[index] = MakeStock(NewSolidBrush(GetSysColor(index)));
    return brushes[index];
}

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

HGDIOBJ WINAPI GetStockObject(int i)
{
    std::shared_ptr<Object> o;
    if (i >= WHITE_BRUSH && i <= NULL_BRUSH)
        o = StockBrush(i);
    else if (i >= WHITE_PEN && i <= NULL_PEN)
        o = StockPen(i);
    else if (i >= OEM_FIXED_FONT && i <= DEFAULT_GUI_FONT && i != DEFAULT_PALETTE)
        o = StockFont(i);
    // Reached for numbers between or outside the ranges, for DEFAULT_PALETTE, and when a stock
    // function returns null.
    if (!o) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return o->handle;
}

DWORD WINAPI GetObjectType(HGDIOBJ h)
{
    Guard g(GdiMutex());
    auto o = Lookup(h);
    if (!o) {
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return o->type;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    Guard g(GdiMutex());
    // This local pointer is one reference and the table's is another, so a bitmap count above 2
    // means something else still holds it. An extra copy made in this function would upset that
    // test.
    auto o = Lookup(ho);
    if (!o || o->type == kDC || o->type == kMemDC) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object reports success and does nothing, so callers may delete shared
    // handles such as the one CreateBrushIndirect returns for BS_NULL.
    if (o->stock)
        return TRUE;
    // A bitmap selected into a DC (or drawn on by a surface DC) stays.
    if (o->type == kBitmap && o.use_count() > 2)
        return FALSE;
    // Drops the table's reference and ends the handle. An object of another type that is still
    // held elsewhere lives on until its last holder lets go.
    Remove(ho);
    return TRUE;
}

namespace {
// A null buffer asks for the size needed. Otherwise at most c bytes are copied, so a short buffer
// receives the start of the structure and the return value tells how much.
int CopyOut(const void* src, int size, int c, LPVOID pv)
{
    if (!pv)
        return size;
    if (c <= 0)
        return 0;
    int n = std::min(c, size);
    std::memcpy(pv, src, std::size_t(n));
    return n;
}
}  // namespace

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
    Guard g(GdiMutex());
    auto o = Lookup(h);
    if (!o) {
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (o->type) {
    case kPen: {
        auto& pen = static_cast<Pen&>(*o);
        LOGPEN lp{pen.style, POINT{pen.width, 0}, pen.color};
        return CopyOut(&lp, sizeof lp, c, pv);
    }
    case kExtPen: {
        auto& pen = static_cast<Pen&>(*o);
        std::size_t entries = pen.user.size();
        // The structure ends in a variable-length array declared with one entry, so room for one
        // is kept even when the pen has no user style. Three entries take the offset plus 3 *
        // sizeof(DWORD).
        std::size_t size = offsetof(EXTLOGPEN, elpStyleEntry) + std::max<std::size_t>(entries, 1) * sizeof(DWORD);
        std::vector<std::uint8_t> buf(size);
        auto* elp = reinterpret_cast<EXTLOGPEN*>(buf.data());
        elp->elpPenStyle = pen.extStyle;
        elp->elpWidth = DWORD(pen.width);
        elp->elpBrushStyle = pen.brush.lbStyle;
        elp->elpColor = pen.color;
        elp->elpHatch = pen.brush.lbHatch;
        elp->elpNumEntries = DWORD(entries);
        for (std::size_t i = 0; i < entries; ++i)
            elp->elpStyleEntry[i] = pen.user[i];
        return CopyOut(buf.data(), int(size), c, pv);
    }
    case kBrush: {
        auto& brush = static_cast<Brush&>(*o);
        LOGBRUSH lb{brush.style, brush.color, brush.hatch};
        return CopyOut(&lb, sizeof lb, c, pv);
    }
    case kFont: {
        auto& font = static_cast<Font&>(*o);
        return CopyOut(&font.lf, sizeof font.lf, c, pv);
    }
    case kBitmap: {
        auto& bm = static_cast<Bitmap&>(*o);
        // Filled for both kinds of bitmap. dsBm is the first member, so a plain BITMAP can be
        // answered from the same data.
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = bm.width;
        ds.dsBm.bmHeight = bm.height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(bm.bitsPixel);
        if (bm.dib) {
            ds.dsBm.bmWidthBytes = bm.DibStride();
            ds.dsBm.bmBits = bm.bits;
            ds.dsBmih = bm.header;
            std::memcpy(ds.dsBitfields, bm.bitfields, sizeof ds.dsBitfields);
        } else {
            // Device-dependent bitmaps report rows padded to 16 bits.
            ds.dsBm.bmWidthBytes = ((bm.width * bm.bitsPixel + 15) / 16) * 2;
        }
        // The size query is answered before c is checked. A DIB reports the larger DIBSECTION, yet
        // a buffer that holds only a BITMAP is still accepted below and gets just that part.
        if (!pv)
            return bm.dib ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
        if (bm.dib && c >= int(sizeof(DIBSECTION)))
            return CopyOut(&ds, sizeof ds, c, pv);
        if (c < int(sizeof(BITMAP))) {
            SetError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return CopyOut(&ds.dsBm, sizeof(BITMAP), c, pv);
    }
    default:
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

// ------------------------------------------------------------------- pens

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color)
{
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A negative width is treated as 0. With width 3, PS_DASH becomes PS_SOLID, while PS_NULL and
    // PS_INSIDEFRAME are kept.
    int width = std::max(cWidth, 0);
    // Styled lines exist only one pixel wide; a wider styled pen is solid.
    UINT style = UINT(iStyle);
    if (width > 1 && style != PS_NULL && style != PS_INSIDEFRAME)
        style = PS_SOLID;
    auto pen = NewPen(style, width, color);
    return static_cast<HPEN>(Insert(pen));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen)
{
    if (!plpen) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle)
{
    DWORD type = iPenStyle & PS_TYPE_MASK;
    UINT style = iPenStyle & PS_STYLE_MASK;
    bool userStyle = style == PS_USERSTYLE;
    // A cosmetic pen must have width 1, and PS_ALTERNATE is for cosmetic pens only. A user style
    // needs 1 to 16 entries and a pointer to them; any other style must pass neither a count nor a
    // pointer.
    if (!plbrush || (type != PS_COSMETIC && type != PS_GEOMETRIC) || style > PS_ALTERNATE ||
        (type == PS_COSMETIC && cWidth != 1) || (type == PS_GEOMETRIC && style == PS_ALTERNATE) ||
        (userStyle && (cStyle == 0 || cStyle > 16 || !pstyle)) || (!userStyle && (cStyle != 0 || pstyle))) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL) {
        SetError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto pen = std::make_shared<Pen>();
    pen->type = kExtPen;
    // A null brush turns the pen into PS_NULL for drawing, while extStyle keeps the caller's flags
    // for GetObjectW to report.
    pen->style = plbrush->lbStyle == BS_NULL ? PS_NULL : style;
    pen->width = int(std::min<DWORD>(cWidth, 0x7FFF));
    pen->color = plbrush->lbColor & 0x00FFFFFF;
    pen->geometric = type == PS_GEOMETRIC;
    pen->extStyle = iPenStyle;
    pen->brush = *plbrush;
    // The entries are copied, so the caller's array need not outlive the call.
    if (userStyle)
        pen->user.assign(pstyle, pstyle + cStyle);
    return static_cast<HPEN>(Insert(pen));
}

// ----------------------------------------------------------------- brushes

HBRUSH WINAPI CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(Insert(NewSolidBrush(color))); }

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm)
{
    Guard g(GdiMutex());
    auto src = LookupAs<Bitmap>(hbm, kBitmap);
    if (!src) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The brush keeps its own copy: the caller may delete the bitmap.
    auto copy = NewBitmap(src->width, src->height, src->mono);
    if (!copy)
        return nullptr;
    // The copy goes row by row through Row(), so it does not depend on how either bitmap spaces
    // its rows.
    src->BeginAccess();
    for (int y = 0; y < src->height; ++y)
        std::memcpy(copy->Row(y), src->Row(y), std::size_t(src->width) * sizeof(Pixel));
    copy->EndWrite();
    auto brush = std::make_shared<Brush>();
    brush->style = BS_PATTERN;
    // Only the handle's value is kept, for GetObjectW to return as lbHatch. The pattern itself
    // comes from the copy, so this handle may go stale.
    brush->hatch = reinterpret_cast<ULONG_PTR>(hbm);
    brush->pattern = copy;
    return static_cast<HBRUSH>(Insert(brush));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush)
{
    if (!plbrush) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (plbrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(plbrush->lbColor);
    case BS_NULL:
        // Returns the shared stock brush rather than a new object.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN:
    case BS_PATTERN8X8:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    default:
        SetError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
}

HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    auto b = SysColorBrush(nIndex);
    if (!b) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBRUSH>(b->handle);
}
