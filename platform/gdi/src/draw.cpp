// Fills, lines, shapes, pixels, blits, gradients and alpha blending.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gdi_internal.h"

namespace kestrel::gdi {

// ----------------------------------------------------------------- Paint

Paint::Paint(DC& d) : dc(d), bm(*d.bitmap), clip(d.EffectiveClip()) { bm.BeginAccess(); }

// Ends the access begun in the constructor. Direct pixel writes must happen while the Paint object
// lives.
Paint::~Paint() { bm.EndWrite(); }

// Takes a rectangle in bitmap coordinates with right and bottom exclusive. The clip can only
// shrink, possibly to nothing, and then the fill loops have no rectangles to visit.
void Paint::Narrow(const RECT& r) { clip = CombineRects(clip, OneRect(r.left, r.top, r.right, r.bottom), RGN_AND); }

// Returns a context limited to the clip in which callers draw in logical coordinates. Pair each
// call with EndCairo, and do not write pixels through Row in between.
cairo_t* Paint::Cairo(bool antialias)
{
    // Pixels may have been written directly through Row, so cairo must be told to drop anything it
    // has cached about the surface.
    cairo_surface_mark_dirty(bm.surface);
    cairo_t* cr = cairo_create(bm.surface);
    // The clip is in bitmap coordinates, so it must be set before the translation below. An empty
    // clip adds no rectangles, and clipping to an empty path blocks all drawing.
    for (const RECT& r : clip)
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    cairo_translate(cr, dc.DX(), dc.DY());
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    return cr;
}

// The flush puts cairo's pending drawing into the pixel memory before later code reads or writes
// it directly.
void Paint::EndCairo(cairo_t* cr)
{
    cairo_destroy(cr);
    cairo_surface_flush(bm.surface);
}

// --------------------------------------------------------------- brushes

BrushSampler::BrushSampler(const DC& dc, const Brush* brush)
{
    // The sampler stays null, which FillWithBrush and FillAndStroke take to mean that there is
    // nothing to fill.
    if (!brush || brush->style == BS_NULL)
        return;
    null = false;
    solid = PixelFromColor(brush->color);
    // The pattern is kept as a plain pointer, so the brush must outlive the sampler. Text and
    // background colours are taken now and used for monochrome patterns only.
    if (brush->style == BS_PATTERN && brush->pattern) {
        pattern = brush->pattern.get();
        fg = PixelFromColor(dc.s.textColor);
        bg = PixelFromColor(dc.s.bkColor);
        // The DC's origin is added because At is called with bitmap coordinates.
        ox = dc.s.brushOrg.x + dc.origin.x;
        oy = dc.s.brushOrg.y + dc.origin.y;
    }
}

// Takes bitmap coordinates and repeats the pattern in all directions from (ox, oy).
Pixel BrushSampler::At(int x, int y) const
{
    if (!pattern)
        return solid;
    // The % operator keeps the sign of a negative left side, so the width is added and the
    // remainder taken again. For x - ox = -3 and width 8 this gives 5. Without it, pixels left of
    // the brush origin would index before the row.
    int px = ((x - ox) % pattern->width + pattern->width) % pattern->width;
    int py = ((y - oy) % pattern->height + pattern->height) % pattern->height;
    Pixel p = pattern->Row(py)[px];
    // Black pattern pixels take the text colour and all others the background colour.
    if (pattern->mono)
        return (p & 0xFFFFFF) ? bg : fg;
    return p | 0xFF000000u;
}

// ------------------------------------------------------ raster operations

Pixel ApplyRop2(int rop2, Pixel pen, Pixel dst)
{
    // The operation number less one is a four-bit truth table, indexed by the pen bit times two
    // plus the destination bit. R2_COPYPEN is 13, so the code is 12 and the last two terms combine
    // to the pen. R2_XORPEN is 7, so the code is 6 and the middle two give pen XOR destination.
    unsigned code = unsigned(rop2 - 1) & 0xF;
    Pixel r = 0;
    if (code & 1)
        r |= ~pen & ~dst;
    if (code & 2)
        r |= ~pen & dst;
    if (code & 4)
        r |= pen & ~dst;
    if (code & 8)
        r |= pen & dst;
    // The inverted terms also disturb the alpha byte, so it is set to opaque here.
    return 0xFF000000u | (r & 0xFFFFFF);
}

// Bit i of the operation code is the result for pattern, source and
// destination bits (i >> 2, i >> 1, i) & 1.
Pixel ApplyRop3(DWORD rop, Pixel pat, Pixel src, Pixel dst)
{
    // The third byte of the code holds the truth table: SRCCOPY gives 0xCC and PATCOPY 0xF0. The
    // shortcuts below serve common codes without the loop. Plain source copy keeps the source's
    // alpha byte, whereas the other results are opaque.
    unsigned code = (rop >> 16) & 0xFF;
    switch (code) {
    case 0xCC:
        return src;
    case 0xF0:
        return pat | 0xFF000000u;
    case 0x00:
        return 0xFF000000u;
    case 0xFF:
        return 0xFFFFFFFFu;
    default:
        break;
    }
    Pixel r = 0;
    // Each set bit adds one combination of the three inputs. PATINVERT has code 0x5A, with bits 1,
    // 3, 4 and 6 set. Bits 1 and 3 select destination without pattern, 4 and 6 pattern without
    // destination, so the result is their XOR whatever the source is.
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
    return 0xFF000000u | (r & 0xFFFFFF);
}

// Compares the table entries where the source bit is 1 with those where it is 0. If they match,
// the source cannot affect the result. For 0xCC these are 0x33 and 0x00, so the source is used.
// For 0xF0 both are 0x30, so it is not.
bool RopUsesSource(DWORD rop)
{
    unsigned code = (rop >> 16) & 0xFF;
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The same test for the pattern bit, which divides the table into its upper and lower halves. 0xF0
// compares 0xF with 0x0 and uses the pattern, while 0xCC compares equal halves and does not.
bool RopUsesPattern(DWORD rop)
{
    unsigned code = (rop >> 16) & 0xFF;
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// ------------------------------------------------------------------ fills

void FillWithBrush(Paint& p, RECT r, const BrushSampler& brush, bool useRop2)
{
    if (brush.null)
        return;
    int rop2 = p.dc.s.rop2;
    // The rectangle is in bitmap coordinates and is cut against each clip rectangle in turn, so
    // parts outside the bitmap are never indexed. With useRop2 the clip rectangles must not
    // overlap, or an XOR would hit a pixel twice.
    for (const RECT& c : p.clip) {
        LONG l = std::max(c.left, r.left), t = std::max(c.top, r.top);
        LONG rr = std::min(c.right, r.right), b = std::min(c.bottom, r.bottom);
        for (LONG y = t; y < b; ++y) {
            Pixel* row = p.bm.Row(y);
            for (LONG x = l; x < rr; ++x) {
                Pixel v = brush.At(x, y);
                row[x] = useRop2 ? ApplyRop2(rop2, v, row[x]) : v;
            }
        }
    }
}

// Writes the colour as it is, ignoring the DC's raster operation and brush. DrawEdge uses it for
// system colours.
void SolidFill(Paint& p, RECT r, Pixel color)
{
    for (const RECT& c : p.clip) {
        LONG l = std::max(c.left, r.left), t = std::max(c.top, r.top);
        LONG rr = std::min(c.right, r.right), b = std::min(c.bottom, r.bottom);
        // The l < rr test is needed because std::fill, unlike a counting loop, must not be given a
        // reversed range.
        for (LONG y = t; y < b; ++y)
            if (l < rr)
                std::fill(p.bm.Row(y) + l, p.bm.Row(y) + rr, color);
    }
}

namespace {

// Converts logical corners to bitmap coordinates. Each is limited by Coord before the offset is
// added, so do not pass values that are already shifted. The corners are not put in order.
RECT ToBitmap(const DC& dc, LONG l, LONG t, LONG r, LONG b)
{
    return RECT{Coord(l) + dc.DX(), Coord(t) + dc.DY(), Coord(r) + dc.DX(), Coord(b) + dc.DY()};
}

std::shared_ptr<Brush> ResolveBrush(HBRUSH hbr)
{
    // Small values are colour numbers rather than handles: 6 means system colour 5, COLOR_WINDOW.
    // Zero is not in this range and goes to the ordinary lookup.
    auto v = reinterpret_cast<std::uintptr_t>(hbr);
    if (v >= 1 && v <= 31)  // (HBRUSH)(COLOR_x + 1)
        return SysColorBrush(int(v) - 1);
    return LookupAs<Brush>(hbr, kBrush);
}

// ------------------------------------------------------------------ lines

// Dash lengths of the styled one-pixel pens, on and off alternately.
std::vector<int> DashesOf(const Pen& pen)
{
    switch (pen.style) {
    case PS_DOT:
    case PS_ALTERNATE:
        return {1, 1};
    case PS_DASH:
        return {18, 6};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    case PS_USERSTYLE: {
        std::vector<int> d;
        // Raising zero lengths to 1 keeps the period positive, and the upper limit keeps each
        // length well within an int.
        for (DWORD v : pen.user)
            d.push_back(int(std::clamp<DWORD>(v, 1, 0xFFFF)));
        if (d.size() % 2)
            d.insert(d.end(), d.begin(), d.end());
        return d;
    }
    default:
        // An empty list means a solid line.
        return {};
    }
}

// Carries the dash position from one segment to the next, so the pattern runs on around corners
// instead of starting afresh. A period of 0 stands for a solid pen.
struct Styler {
    std::vector<int> dashes;
    int period = 0;
    long long pos = 0;  // pixels drawn so far in this figure
    explicit Styler(const Pen& pen) : dashes(DashesOf(pen))
    {
        for (int d : dashes)
            period += d;
    }
    // Finds the position within one period and walks the lengths; even entries are drawn and odd
    // ones are gaps. With {18, 6}, step 20 leaves 2 after the first dash and falls in the gap, and
    // step 24 wraps to 0 and is drawn.
    bool OnAt(long long at) const
    {
        if (!period)
            return true;
        int phase = int(at % period);
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            if (phase < dashes[i])
                return i % 2 == 0;
            phase -= dashes[i];
        }
        return true;
    }
};

// A one-pixel line from a to b (bitmap coordinates), without its last
// point. The minor coordinate at step t is rounded from the exact line, so
// any step can be computed directly and only the clipped part is walked.
void CosmeticLine(Paint& p, POINT a, POINT b, Pixel color, Styler& style)
{
    // The differences are taken in 64 bits, because two far-apart 32-bit coordinates can overflow
    // an int.
    long long dx = LONGLONG(b.x) - a.x, dy = LONGLONG(b.y) - a.y;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    long long n = xMajor ? std::llabs(dx) : std::llabs(dy);
    // As the last point is left out, a line from a point to itself has no pixels.
    if (n == 0)
        return;
    long long dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    int sMajor = dMajor > 0 ? 1 : -1;
    long long major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;

    RECT bounds = BoundsOf(p.clip);
    long long lo = xMajor ? bounds.left : bounds.top, hi = (xMajor ? bounds.right : bounds.bottom) - 1;
    // Steps t in [0, n) whose major coordinate lies within [lo, hi].
    long long t0, t1;
    // Solves for the steps inside the clip's bounds instead of walking the whole line. For a line
    // from x = 0 to 100 with bounds 40 to 60, t runs from 40 to 59. For a line running backwards
    // the major coordinate falls as t grows, so lo and hi change places.
    if (sMajor > 0) {
        t0 = std::max<long long>(0, lo - major0);
        t1 = std::min<long long>(n - 1, hi - major0);
    } else {
        t0 = std::max<long long>(0, major0 - hi);
        t1 = std::min<long long>(n - 1, major0 - lo);
    }
    // In OPAQUE mode the gaps of a styled pen are painted in the background colour. A solid pen
    // has no gaps, so its period of 0 switches this off.
    bool opaque = p.dc.s.bkMode == OPAQUE && style.period;
    Pixel bk = PixelFromColor(p.dc.s.bkColor);
    int rop2 = p.dc.s.rop2;
    long long adMajor = std::llabs(dMajor);
    for (long long t = t0; t <= t1; ++t) {
        long long major = major0 + sMajor * t;
        // Round half away from zero along the minor axis.
        long long num = 2 * t * std::llabs(dMinor) + adMajor;
        // For dx = 4 and dy = 2, steps 0 to 3 give num 4, 8, 12 and 16 and, divided by 8, minor
        // offsets 0, 1, 1 and 2. The sign is applied after the division so that lines going either
        // way round alike.
        long long minor = minor0 + (dMinor >= 0 ? 1 : -1) * (num / (2 * adMajor));
        long long x = xMajor ? major : minor, y = xMajor ? minor : major;
        // The style is looked up by the true step number, so dashes do not shift when the start of
        // the line is clipped away.
        bool on = style.OnAt(style.pos + t);
        if ((on || opaque) && RectsContain(p.clip, int(x), int(y))) {
            Pixel* px = p.bm.Row(int(y)) + x;
            *px = ApplyRop2(rop2, on ? color : bk, *px);
        }
    }
    // The full length is added even when part or all of the line was clipped, so the next
    // segment's dashes start in the right place.
    style.pos += n;
}

// Sets colour, width, caps and joins for cairo strokes. The width is at least 1, since a pen may
// have width 0.
void SetPenSource(cairo_t* cr, const Pen& pen)
{
    cairo_set_source_rgb(cr, GetRValue(pen.color) / 255.0, GetGValue(pen.color) / 255.0,
                         GetBValue(pen.color) / 255.0);
    cairo_set_line_width(cr, std::max(pen.width, 1));
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    // Ordinary pens keep round caps and joins. Geometric extended pens can choose others, and
    // style values not named here fall back to round.
    if (pen.type == kExtPen && pen.geometric) {
        DWORD c = pen.extStyle & PS_ENDCAP_MASK, j = pen.extStyle & PS_JOIN_MASK;
        cap = c == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT : c == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE : cap;
        join = j == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL : j == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER : join;
    }
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
}

// Widths 0 and 1 count as one-pixel pens.
bool IsWide(const Pen& pen) { return pen.width > 1; }

// A polyline in logical coordinates with the DC's pen.
void StrokePolyline(Paint& p, const POINT* pts, int n, bool closed)
{
    const Pen& pen = *p.dc.s.pen;
    if (pen.style == PS_NULL || n < 2)
        return;
    if (IsWide(pen)) {
        cairo_t* cr = p.Cairo();
        SetPenSource(cr, pen);
        // Adding 0.5 puts the path through pixel centres, so a stroke is centred on the pixel a
        // coordinate names. The points stay logical because Paint::Cairo has already applied the
        // translation.
        cairo_move_to(cr, Coord(pts[0].x) + 0.5, Coord(pts[0].y) + 0.5);
        for (int i = 1; i < n; ++i)
            cairo_line_to(cr, Coord(pts[i].x) + 0.5, Coord(pts[i].y) + 0.5);
        if (closed)
            cairo_close_path(cr);
        cairo_stroke(cr);
        p.EndCairo(cr);
        return;
    }
    // One Styler serves all segments, so dashes continue through the corners.
    Styler style(pen);
    Pixel color = PixelFromColor(pen.color);
    int dx = p.dc.DX(), dy = p.dc.DY();
    auto at = [&](int i) { return POINT{Coord(pts[i].x) + dx, Coord(pts[i].y) + dy}; };
    // Each segment leaves out its last point, which the next one draws as its first. Joints are
    // thus drawn once, which matters for XOR pens, and the very last point of the polyline stays
    // unpainted.
    for (int i = 0; i + 1 < n; ++i)
        CosmeticLine(p, at(i), at(i + 1), color, style);
}

// Sets the brush as cairo's source. For patterns it also hands back a temporary surface, which the
// caller destroys after filling. For solid brushes temp is null.
void SetBrushSource(cairo_t* cr, const BrushSampler& brush, cairo_surface_t** temp)
{
    *temp = nullptr;
    if (!brush.pattern) {
        Pixel c = brush.solid;
        cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
        return;
    }
    // Patterns are drawn from an opaque copy aligned to the brush origin.
    int w = brush.pattern->width, h = brush.pattern->height;
    *temp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* data = reinterpret_cast<Pixel*>(cairo_image_surface_get_data(*temp));
    // Cairo's stride is in bytes and the data is indexed by four-byte pixels.
    int stride = cairo_image_surface_get_stride(*temp) / 4;
    // Sampling from the brush origin makes tile pixel (0, 0) the pattern's own first pixel, with
    // monochrome colours already resolved by At.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data[y * stride + x] = brush.At(brush.ox + x, brush.oy + y);
    cairo_surface_mark_dirty(*temp);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(*temp);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    double ux = 0, uy = 0;
    // The tile is aligned in bitmap coordinates while cairo draws in logical ones, so the
    // translation is read back from the context. With ux = 10 and ox = 12, logical x = 2 is bitmap
    // x = 12 and maps to tile column 0.
    cairo_user_to_device(cr, &ux, &uy);
    cairo_matrix_init_translate(&m, -(brush.ox - ux), -(brush.oy - uy));
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    // The context holds its own reference to the pattern, so this one can be dropped.
    cairo_pattern_destroy(pat);
}

// Fills and strokes the current cairo path as a closed figure.
void FillAndStroke(Paint& p, cairo_t* cr)
{
    // The fill comes first so that the outline lies on top. The fill preserves the path for the
    // stroke, and the path is cleared at the end because a null pen would leave it behind.
    BrushSampler brush(p.dc, p.dc.s.brush.get());
    const Pen& pen = *p.dc.s.pen;
    if (!brush.null) {
        cairo_surface_t* temp;
        SetBrushSource(cr, brush, &temp);
        cairo_fill_preserve(cr);
        if (temp)
            cairo_surface_destroy(temp);
    }
    if (pen.style != PS_NULL) {
        SetPenSource(cr, pen);
        if (!IsWide(pen))
            cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

// Clamps a figure's corners and puts them in order.
void Order(int& a, int& b)
{
    a = Coord(a);
    b = Coord(b);
    if (a > b)
        std::swap(a, b);
}

}  // namespace

// ----------------------------------------------------------------- blits

namespace {

// Chooses how a source and a destination pixel combine in Blit. Rop is the only mode that can work
// without a source.
enum class BlitMode { Rop, Transparent, Alpha };

// Just the fields of the chosen mode are read: rop for Rop, transparent for Transparent and blend
// for Alpha.
struct BlitArgs {
    BlitMode mode = BlitMode::Rop;
    DWORD rop = SRCCOPY;
    COLORREF transparent = 0;
    BLENDFUNCTION blend{};
};

// Gives a * b / 255 rounded to nearest, without a division, for inputs from 0 to 255. For 255 and
// 128, t is 32768 and the result is 128, so multiplying by 255 leaves a value unchanged.
inline int Mul255(int a, int b)
{
    int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Blends all four bytes, alpha included, so the destination's alpha changes as well.
Pixel BlendPixel(Pixel s, Pixel d, const BLENDFUNCTION& bf)
{
    int sca = bf.SourceConstantAlpha;
    Pixel out = 0;
    if (!(bf.AlphaFormat & AC_SRC_ALPHA)) {
        for (int shift = 0; shift < 32; shift += 8) {
            int sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            // No limit is needed here. The two products are at most sca and 255 - sca, so their
            // sum fits in a byte.
            out |= Pixel(Mul255(sc, sca) + Mul255(dc, 255 - sca)) << shift;
        }
        return out;
    }
    // The source colours are taken as already multiplied by their alpha. Source 0x80800000 over
    // opaque white at constant alpha 255 gives sa = 128, so red is 128 + 127 = 255 and green is 0
    // + 127 = 127.
    int sa = Mul255(int(s >> 24), sca);
    for (int shift = 0; shift < 32; shift += 8) {
        int sc = Mul255(int((s >> shift) & 0xFF), sca), dc = (d >> shift) & 0xFF;
        // A source colour larger than its alpha could push the sum above 255 and into the next
        // channel, hence the limit.
        out |= Pixel(std::min(255, sc + Mul255(dc, 255 - sa))) << shift;
    }
    return out;
}

// The shared body of BitBlt, StretchBlt, PatBlt, TransparentBlt and
// AlphaBlend: nearest-pixel stretching, negative extents mirror.
BOOL Blit(HDC hdcDst, int x, int y, int w, int h, HDC hdcSrc, int sx, int sy, int sw, int sh, const BlitArgs& args)
{
    // The hook has to run before GdiMutex is taken. PatBlt passes no source DC, and operations
    // that ignore the source never look at hdcSrc, so null is accepted for them.
    bool needSource = args.mode != BlitMode::Rop || RopUsesSource(args.rop);
    if (needSource && hdcSrc)
        PrepareSource(hdcSrc);
    Guard g(GdiMutex());
    auto dst = GetDCObject(hdcDst);
    if (!dst)
        return FALSE;
    std::shared_ptr<DC> src;
    if (needSource) {
        src = GetDCObject(hdcSrc);
        if (!src)
            return FALSE;
    }
    x = Coord(x), y = Coord(y), w = Coord(w), h = Coord(h);
    sx = Coord(sx), sy = Coord(sy), sw = Coord(sw), sh = Coord(sh);
    // An empty source or destination is a success with nothing drawn. It also keeps zero out of
    // the divisions further down.
    if (w == 0 || h == 0 || (needSource && (sw == 0 || sh == 0)))
        return TRUE;
    // A negative extent runs back from its origin pixel: x + w + 1 .. x.
    bool mirrorX = false, mirrorY = false;
    // Origin 10 with extent -3 becomes origin 8 with extent 3, covering pixels 8, 9 and 10. The
    // flag is toggled rather than set, so negative extents on both source and destination cancel
    // out.
    auto normalize = [](int& origin, int& extent, bool& mirror) {
        if (extent < 0) {
            origin += extent + 1;
            extent = -extent;
            mirror = !mirror;
        }
    };
    normalize(x, w, mirrorX);
    normalize(y, h, mirrorY);
    if (needSource) {
        normalize(sx, sw, mirrorX);
        normalize(sy, sh, mirrorY);
    } else {
        // Without a source the scale becomes one to one, which keeps the mapping below valid
        // though its result is not used.
        sw = w;
        sh = h;
    }

    Paint p(*dst);
    // The unclipped target is kept because the scaling is measured from its corner, not from the
    // clipped part.
    RECT target = ToBitmap(*dst, x, y, x + w, y + h);
    p.Narrow(target);
    if (p.clip.empty())
        return TRUE;
    RECT bounds = BoundsOf(p.clip);

    // Copy the part of the source inside its bitmap first: source and
    // destination may be one bitmap.
    std::vector<Pixel> pixels;
    int copyX = 0, copyY = 0, copyW = 0, copyH = 0;  // in source-rectangle coordinates
    if (needSource) {
        Bitmap& sb = *src->bitmap;
        if (&sb != &p.bm)
            sb.BeginAccess();
        // The source is limited by its bitmap alone; the source DC's own clip is not applied.
        int srcX0 = sx + src->DX(), srcY0 = sy + src->DY();
        // With srcX0 = -5, sw = 20 and a bitmap 10 wide, copyX is 5 and copyW is min(20, 15) - 5 =
        // 10. The copy thus holds the bitmap's ten columns, which are columns 5 to 14 of the
        // source rectangle.
        copyX = std::max(0, -srcX0);
        copyY = std::max(0, -srcY0);
        copyW = std::max(0, std::min(sw, sb.width - srcX0) - copyX);
        copyH = std::max(0, std::min(sh, sb.height - srcY0) - copyY);
        pixels.resize(std::size_t(copyW) * copyH);
        // A monochrome source on a colour bitmap takes its colours from the destination DC: black
        // becomes the text colour, anything else the background colour.
        Pixel fg = PixelFromColor(dst->s.textColor), bg = PixelFromColor(dst->s.bkColor);
        COLORREF srcBk = src->s.bkColor;
        // Pixels are converted only when exactly one of the bitmaps is monochrome. Going to
        // monochrome, pixels equal to the source DC's background colour become white and the
        // others black.
        bool toMono = p.bm.mono && !sb.mono, fromMono = sb.mono && !p.bm.mono;
        for (int j = 0; j < copyH; ++j) {
            const Pixel* row = sb.Row(srcY0 + copyY + j) + srcX0 + copyX;
            Pixel* out = &pixels[std::size_t(j) * copyW];
            for (int i = 0; i < copyW; ++i) {
                Pixel v = row[i];
                if (fromMono)
                    v = (v & 0xFFFFFF) ? bg : fg;
                else if (toMono)
                    v = ColorFromPixel(v) == srcBk ? 0xFFFFFFFFu : 0xFF000000u;
                out[i] = v;
            }
        }
    }

    BrushSampler brush(*dst, dst->s.brush.get());
    bool usesPattern = args.mode == BlitMode::Rop && RopUsesPattern(args.rop);
    // This sampler has no pattern, so At returns the solid colour set here.
    if (usesPattern && brush.null)
        brush.solid = 0xFF000000u;  // a null brush patterns as black
    // The alpha byte is masked off so that the comparison below depends on colour alone.
    Pixel transparent = PixelFromColor(args.transparent) & 0xFFFFFF;

    // Source column and row (nearest pixel) of each destination column and
    // row within the clip's bounds.
    std::vector<int> colMap(std::size_t(bounds.right - bounds.left)), rowMap(std::size_t(bounds.bottom - bounds.top));
    for (LONG bx = bounds.left; bx < bounds.right; ++bx) {
        LONGLONG i = bx - target.left;
        // Samples at the centre of each destination pixel. Two source columns stretched to four
        // give 0, 0, 1, 1, and four shrunk to two give 1 and 3. The product is made in 64 bits to
        // avoid overflow.
        int c = int((i * 2 + 1) * sw / (LONGLONG(w) * 2));
        // Mirroring is done over the full source width, and only then is the index made relative
        // to the copied part. It may fall outside that part, which the pixel loop checks.
        colMap[std::size_t(bx - bounds.left)] = (mirrorX ? sw - 1 - c : c) - copyX;
    }
    for (LONG by = bounds.top; by < bounds.bottom; ++by) {
        LONGLONG j = by - target.top;
        int r = int((j * 2 + 1) * sh / (LONGLONG(h) * 2));
        rowMap[std::size_t(by - bounds.top)] = (mirrorY ? sh - 1 - r : r) - copyY;
    }

    for (const RECT& c : p.clip) {
        for (LONG by = c.top; by < c.bottom; ++by) {
            Pixel* row = p.bm.Row(by);
            int j = rowMap[std::size_t(by - bounds.top)];
            // Destination pixels whose source lies outside the source bitmap are left untouched,
            // in each of the modes.
            if (needSource && (j < 0 || j >= copyH))
                continue;
            for (LONG bx = c.left; bx < c.right; ++bx) {
                Pixel s = 0;
                if (needSource) {
                    int i = colMap[std::size_t(bx - bounds.left)];
                    if (i < 0 || i >= copyW)
                        continue;
                    s = pixels[std::size_t(j) * copyW + i];
                }
                Pixel& d = row[bx];
                switch (args.mode) {
                case BlitMode::Rop:
                    // The brush is sampled in bitmap coordinates, so neighbouring blits show one
                    // continuous pattern. When the operation ignores the pattern, 0 is passed,
                    // since its value cannot change the result.
                    d = ApplyRop3(args.rop, usesPattern ? brush.At(bx, by) : 0, s, d);
                    break;
                case BlitMode::Transparent:
                    // Matching pixels are skipped and the rest are written opaque. The comparison
                    // uses pixels after any conversion between monochrome and colour.
                    if ((s & 0xFFFFFF) != transparent)
                        d = s | 0xFF000000u;
                    break;
                case BlitMode::Alpha:
                    d = BlendPixel(s, d, args.blend);
                    break;
                }
            }
        }
    }
    return TRUE;
}

}  // namespace

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

// ---------------------------------------------------------------- pixels

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return CLR_INVALID;
    Paint p(*dc);
    int bx = Coord(x) + dc->DX(), by = Coord(y) + dc->DY();
    // A point outside the clip is reported by the return value alone, with no error code set here.
    if (!RectsContain(p.clip, bx, by))
        return CLR_INVALID;
    Pixel v = PixelFromColor(color);
    // A monochrome bitmap takes white when the channels sum to 384 or more, an average of 128.
    // Grey (128, 128, 128) becomes white, and pure red, with sum 255, black. The return value is
    // the colour actually stored.
    if (p.bm.mono)
        v = (int(GetRValue(color)) + GetGValue(color) + GetBValue(color)) >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
    p.bm.Row(by)[bx] = v;
    return ColorFromPixel(v);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    // Brings the pixels up to date and must come before the lock.
    PrepareSource(hdc);
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return CLR_INVALID;
    int bx = Coord(x) + dc->DX(), by = Coord(y) + dc->DY();
    if (!RectsContain(dc->EffectiveClip(), bx, by))
        return CLR_INVALID;
    // No Paint is made, because its destructor would end a write and this call only reads.
    dc->bitmap->BeginAccess();
    return ColorFromPixel(dc->bitmap->Row(by)[bx]);
}

// ------------------------------------------------------------ lines, shapes

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // The old position is handed out before it is replaced. It is kept in logical coordinates as
    // part of the saved state, so RestoreDC brings it back.
    if (lppt)
        *lppt = dc->s.current;
    dc->s.current = POINT{Coord(x), Coord(y)};
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if (!lppt) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lppt = dc->s.current;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // The end point is not drawn, but it becomes the current position, so a following LineTo draws
    // it as its first pixel. Dashes start again with each call.
    POINT pts[2] = {dc->s.current, POINT{Coord(x), Coord(y)}};
    {
        Paint p(*dc);
        StrokePolyline(p, pts, 2, false);
    }
    dc->s.current = pts[1];
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // Needs at least two points. The DC's current position is neither used nor moved.
    if (!apt || cpt < 2) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Paint p(*dc);
    StrokePolyline(p, apt, cpt, false);
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // After ordering, right and bottom are exclusive: from 0 to 10 the outline runs along columns
    // 0 and 9 and the one-pixel pen's fill covers 1 to 8.
    Order(left, right);
    Order(top, bottom);
    Paint p(*dc);
    const Pen& pen = *dc->s.pen;
    BrushSampler brush(*dc, dc->s.brush.get());
    if (pen.style == PS_NULL) {
        // Without a pen the figure is one pixel smaller each way.
        FillWithBrush(p, ToBitmap(*dc, left, top, right - 1, bottom - 1), brush, true);
        return TRUE;
    }
    if (IsWide(pen)) {
        // A stroke is centred on its path, so an inside-frame pen moves the path in by half its
        // width. With width 4 and left 0 the path runs at 2.5 and the stroke starts at 0.5.
        int inset = pen.style == PS_INSIDEFRAME ? pen.width / 2 : 0;
        // The interior is filled first, and the stroke then covers its edge.
        FillWithBrush(p, ToBitmap(*dc, left + 1, top + 1, right - 1, bottom - 1), brush, true);
        cairo_t* cr = p.Cairo();
        SetPenSource(cr, pen);
        cairo_rectangle(cr, left + 0.5 + inset, top + 0.5 + inset, right - left - 1 - 2 * inset,
                        bottom - top - 1 - 2 * inset);
        cairo_stroke(cr);
        p.EndCairo(cr);
        return TRUE;
    }
    FillWithBrush(p, ToBitmap(*dc, left + 1, top + 1, right - 1, bottom - 1), brush, true);
    // The path returns to its first corner. The last point, which is not drawn, was painted at the
    // start, so each outline pixel is painted once.
    POINT pts[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    // The five-point path would go out and back over the same pixels, and an XOR pen would erase
    // itself. The line ends one pixel further because its last point is not drawn: a column from 0
    // to 5 is drawn from (0, 0) to (0, 5) and paints rows 0 to 4.
    if (right - left == 1 || bottom - top == 1) {
        // A one-pixel-thin figure: the outline is a single line.
        POINT line[2] = {{left, top}, {right - 1 + (bottom - top == 1), bottom - 1 + (right - left == 1)}};
        StrokePolyline(p, line, 2, false);
        return TRUE;
    }
    StrokePolyline(p, pts, 5, false);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    Order(left, right);
    Order(top, bottom);
    // Figures less than two pixels across have no usable radius. They succeed without drawing.
    if (right - left < 2 || bottom - top < 2)
        return TRUE;
    Paint p(*dc);
    cairo_t* cr = p.Cairo();
    // The curve touches the centres of the outermost pixels. From 0 to 11 the radius is 5 and the
    // centre 5.5, so it reaches from 0.5 to 10.5.
    double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
    // The scale turns a unit circle into the ellipse. It is undone before stroking, while the path
    // remains, so the pen keeps an even width all round.
    cairo_save(cr);
    cairo_translate(cr, left + 0.5 + rx, top + 0.5 + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    FillAndStroke(p, cr);
    p.EndCairo(cr);
    return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    Order(left, right);
    Order(top, bottom);
    if (right - left < 2 || bottom - top < 2)
        return TRUE;
    Paint p(*dc);
    cairo_t* cr = p.Cairo();
    double x0 = left + 0.5, y0 = top + 0.5, x1 = right - 0.5, y1 = bottom - 0.5;
    // The given width and height are those of the whole corner ellipse, so they are halved. The
    // limit stops opposite corners from overlapping, and an oversized value turns the figure into
    // an ellipse.
    double rx = std::min(std::abs(double(width)) / 2.0, (x1 - x0) / 2);
    double ry = std::min(std::abs(double(height)) / 2.0, (y1 - y0) / 2);
    auto corner = [&](double cx, double cy, double a0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // A scale of zero would make cairo's matrix impossible to invert and put the context in an
        // error state, so square corners use a tiny radius.
        cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    // The corners go clockwise from the top right. Each arc is joined to the previous one by a
    // straight line that cairo adds, which forms the sides.
    corner(x1 - rx, y0 + ry, -M_PI / 2);
    corner(x1 - rx, y1 - ry, 0);
    corner(x0 + rx, y1 - ry, M_PI / 2);
    corner(x0 + rx, y0 + ry, M_PI);
    cairo_close_path(cr);
    FillAndStroke(p, cr);
    p.EndCairo(cr);
    return TRUE;
}

// -------------------------------------------------------------- rectangles

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hDC);
    if (!dc)
        return 0;
    auto brush = ResolveBrush(hbr);
    if (!brush || !lprc) {
        // When both arguments are bad, the brush error is the one reported.
        SetError(brush ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    Paint p(*dc);
    // The brush is written directly, without the DC's raster operation. Right and bottom are
    // exclusive.
    FillWithBrush(p, ToBitmap(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom), BrushSampler(*dc, brush.get()),
                  false);
    return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hDC);
    if (!dc)
        return 0;
    auto brush = ResolveBrush(hbr);
    if (!brush || !lprc) {
        SetError(brush ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    RECT r = ToBitmap(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    // An empty or reversed rectangle draws nothing and still counts as success.
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    Paint p(*dc);
    BrushSampler s(*dc, brush.get());
    // The top and bottom strips take the full width and the sides fill only the rows between them.
    // For a rectangle one pixel high both strips are the same row and the sides are empty.
    FillWithBrush(p, RECT{r.left, r.top, r.right, r.top + 1}, s, false);
    FillWithBrush(p, RECT{r.left, r.bottom - 1, r.right, r.bottom}, s, false);
    FillWithBrush(p, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, s, false);
    FillWithBrush(p, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, s, false);
    return 1;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    auto rgn = LookupAs<Region>(hrgn, kRegion);
    auto brush = ResolveBrush(hbr);
    if (!rgn || !brush) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Paint p(*dc);
    BrushSampler s(*dc, brush.get());
    // Region rectangles are in logical coordinates and are shifted one by one. The pattern stays
    // continuous across them because one sampler serves all.
    for (const RECT& r : rgn->rects)
        FillWithBrush(p, ToBitmap(*dc, r.left, r.top, r.right, r.bottom), s, false);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hDC);
    if (!dc)
        return FALSE;
    if (!lprc) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = ToBitmap(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    // Every other pixel of the outline, inverted: drawing it twice erases it.
    Paint p(*dc);
    // The chosen pixels depend on bitmap coordinates, not on the rectangle's corner, so drawing
    // the same rectangle again hits the same pixels. The XOR leaves the alpha byte alone.
    auto invert = [&](LONG x, LONG y) {
        if (((x + y) & 1) == 0 && RectsContain(p.clip, x, y))
            p.bm.Row(y)[x] ^= 0x00FFFFFFu;
    };
    RECT b = BoundsOf(p.clip);
    // The loops are limited to the clip's bounds, so a huge rectangle costs no more than its
    // visible part.
    for (LONG x = std::max(r.left, b.left); x < std::min(r.right, b.right); ++x) {
        invert(x, r.top);
        // In a rectangle one pixel high the top and bottom rows coincide, and a second inversion
        // would undo the first. The side loop has the same test for one-pixel widths.
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    // Starts below the top row and stops above the bottom row, so the corners are not inverted
    // twice.
    for (LONG y = std::max(r.top + 1, b.top); y < std::min(r.bottom - 1, b.bottom); ++y) {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
    return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if (!qrc) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (grfFlags & BF_DIAGONAL) {
        SetError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    bool soft = grfFlags & BF_SOFT, flat = grfFlags & BF_FLAT, mono = grfFlags & BF_MONO;
    // Holds system colour numbers, with -1 meaning that the ring is not drawn.
    struct Ring {
        int topLeft, bottomRight;
    };
    // The outer ring, then the inner ring: top-left and bottom-right colours.
    Ring rings[2] = {{-1, -1}, {-1, -1}};
    // When both raised and sunken bits are given for a ring, raised wins.
    if (edge & BDR_RAISEDOUTER)
        rings[0] = {soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    else if (edge & BDR_SUNKENOUTER)
        rings[0] = {soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT};
    if (edge & BDR_RAISEDINNER)
        rings[1] = {soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW};
    else if (edge & BDR_SUNKENINNER)
        rings[1] = {soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    // Mono takes precedence over flat. Only rings already requested are recoloured, so these flags
    // never add a ring.
    if (mono || flat) {
        int outer = mono ? COLOR_WINDOWFRAME : COLOR_3DSHADOW, inner = mono ? COLOR_WINDOW : COLOR_3DFACE;
        if (rings[0].topLeft >= 0)
            rings[0] = {outer, outer};
        if (rings[1].topLeft >= 0)
            rings[1] = {inner, inner};
    }
    RECT r = ToBitmap(*dc, qrc->left, qrc->top, qrc->right, qrc->bottom);
    Paint p(*dc);
    for (const Ring& ring : rings) {
        // A ring that was not asked for is skipped before the rectangle shrinks, so a lone inner
        // ring sits at the outer edge.
        if (ring.topLeft < 0 || r.right <= r.left || r.bottom <= r.top)
            continue;
        // The top and left strips stop one pixel short. The corners at the top right and bottom
        // left thus go to the bottom-right colour when those sides are drawn.
        Pixel tl = PixelFromColor(GetSysColor(ring.topLeft)), br = PixelFromColor(GetSysColor(ring.bottomRight));
        if (grfFlags & BF_TOP)
            SolidFill(p, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
        if (grfFlags & BF_LEFT)
            SolidFill(p, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
        if (grfFlags & BF_BOTTOM)
            SolidFill(p, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
        if (grfFlags & BF_RIGHT)
            SolidFill(p, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
        // The rectangle shrinks only on the sides that were requested, and the next ring or the
        // middle is drawn in what remains.
        if (grfFlags & BF_LEFT)
            ++r.left;
        if (grfFlags & BF_TOP)
            ++r.top;
        if (grfFlags & BF_RIGHT)
            --r.right;
        if (grfFlags & BF_BOTTOM)
            --r.bottom;
    }
    if (grfFlags & BF_MIDDLE)
        SolidFill(p, r, PixelFromColor(GetSysColor(mono ? COLOR_WINDOW : COLOR_3DFACE)));
    // Hands the remaining interior back in logical coordinates. With all four sides and both
    // rings, (0, 0, 20, 20) becomes (2, 2, 18, 18).
    if (grfFlags & BF_ADJUST)
        *qrc = RECT{r.left - dc->DX(), r.top - dc->DY(), r.right - dc->DX(), r.bottom - dc->DY()};
    return TRUE;
}

// ------------------------------------------------------------------ blits

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    // There is no source DC, so an operation whose result depends on one is refused before Blit is
    // reached.
    if (RopUsesSource(rop)) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BlitArgs args;
    args.rop = rop;
    return Blit(hdc, x, y, w, h, nullptr, 0, 0, w, h, args);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    BlitArgs args;
    args.rop = rop;
    // The same extents go to source and destination, so the scale is one to one. Negative extents
    // move both rectangles and the two mirror flags cancel, so nothing is flipped.
    return Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, args);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop)
{
    BlitArgs args;
    args.rop = rop;
    // The image is mirrored along an axis when the two extents differ in sign.
    return Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, args);
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                           int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent)
{
    // Blit would treat negative extents as mirroring, so they are refused here. Zero extents pass
    // and draw nothing.
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BlitArgs args;
    args.mode = BlitMode::Transparent;
    args.transparent = crTransparent;
    return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, args);
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn)
{
    // Source-over is the only blend operation, with no flags and no format bit other than
    // AC_SRC_ALPHA. Negative extents are refused rather than mirrored.
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 ||
        (ftn.AlphaFormat & ~AC_SRC_ALPHA)) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        // The source rectangle must lie within the source bitmap.
        Guard g(GdiMutex());
        // The lock ends with this block, since Blit must run the source's hook without it. Blit
        // then looks the source up again.
        auto src = GetDCObject(hdcSrc);
        if (!src)
            return FALSE;
        // The sums are made in 64 bits, so a large origin cannot wrap round and pass the test.
        LONGLONG l = LONGLONG(xoriginSrc) + src->DX(), t = LONGLONG(yoriginSrc) + src->DY();
        if (l < 0 || t < 0 || l + wSrc > src->bitmap->width || t + hSrc > src->bitmap->height) {
            SetError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    BlitArgs args;
    args.mode = BlitMode::Alpha;
    args.blend = ftn;
    return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, args);
}

// --------------------------------------------------------------- gradients

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
        SetError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!pVertex || !pMesh || (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V)) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    // All entries are checked before any drawing, so one bad vertex index leaves the bitmap
    // untouched.
    for (ULONG i = 0; i < nMesh; ++i)
        if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex) {
            SetError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
    Paint p(*dc);
    // Rectangles are painted in mesh order, so where they overlap the later one shows.
    for (ULONG i = 0; i < nMesh; ++i) {
        const TRIVERTEX* a = &pVertex[rects[i].UpperLeft];
        const TRIVERTEX* b = &pVertex[rects[i].LowerRight];
        RECT r = ToBitmap(*dc, std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x),
                          std::max(a->y, b->y));
        // The colour runs from the vertex at the smaller coordinate.
        if ((horizontal ? a->x : a->y) > (horizontal ? b->x : b->y))
            std::swap(a, b);
        LONG span = horizontal ? r.right - r.left : r.bottom - r.top;
        // This also keeps the division by span in channel away from zero.
        if (span <= 0 || (horizontal ? r.bottom <= r.top : r.right <= r.left))
            continue;
        // Colours have 16 bits, interpolated in 64-bit arithmetic, and the upper byte is kept.
        // From 0 to 0xFF00 over a span of 4, step 1 gives 16320, or 63 after the shift. The last
        // step is span - 1, so the end colour itself is not reached.
        auto channel = [&](COLOR16 from, COLOR16 to, LONG k) {
            return Pixel((from + (LONGLONG(to) - from) * k / span) >> 8) & 0xFF;
        };
        for (const RECT& c : p.clip) {
            RECT part{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
                      std::min(c.bottom, r.bottom)};
            for (LONG y = part.top; y < part.bottom; ++y) {
                Pixel* row = p.bm.Row(y);
                for (LONG x = part.left; x < part.right; ++x) {
                    // The step is measured from the whole rectangle rather than the clipped part,
                    // so repainting a piece gives the same colours.
                    LONG k = horizontal ? x - r.left : y - r.top;
                    // Alpha is interpolated from the vertices like the colours and is not forced
                    // to opaque. The DC's raster operation is not applied.
                    row[x] = (channel(a->Alpha, b->Alpha, k) << 24) | (channel(a->Red, b->Red, k) << 16) |
                             (channel(a->Green, b->Green, k) << 8) | channel(a->Blue, b->Blue, k);
                }
            }
        }
    }
    return TRUE;
}
