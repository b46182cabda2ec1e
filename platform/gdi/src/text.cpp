// Fonts over the DejaVu faces, text metrics, TextOut/ExtTextOut and DrawText.
//
// One measuring rule serves every call: a character advances by its cairo
// glyph advance rounded to whole pixels (widened where the glyph's ink
// overhangs), and glyphs are drawn at exactly the pen positions those
// advances give, so what GetTextExtentPoint32 reports is what TextOut and
// DrawText cover.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gdi_internal.h"

namespace kestrel::gdi {

namespace {

// ------------------------------------------------------------------ faces

const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Tries the Debian path first and then fontconfig. The result is empty when neither yields a file,
// and FaceFor takes that as the signal to fall back to a generic family.
std::string FindFontFile(bool mono, bool bold, bool italic)
{
    static const char* const names[2][4] = {
        {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"},
        {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
         "DejaVuSansMono-BoldOblique.ttf"},
    };
    // Bold adds 1 and italic adds 2, so a bold italic monospaced request reads names[1][3]. The
    // order of the table columns depends on this sum.
    std::string path = std::string(kFontDir) + names[mono][(bold ? 1 : 0) + (italic ? 2 : 0)];
    if (access(path.c_str(), R_OK) == 0)
        return path;
    // Elsewhere than Debian puts it: ask fontconfig for the same face.
    std::string result;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(mono ? "DejaVu Sans Mono" : "DejaVu Sans"));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a pattern with the
    // configuration rules and defaults already filled in.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &res)) {
        FcChar8* file = nullptr;
        // The string belongs to the match pattern, so it is copied into result before that pattern
        // is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

// Faces are created on first use and kept in a static table for the life of the process. Callers
// borrow the pointer and must not destroy it. The table has no lock of its own; the API functions
// below reach it while holding GdiMutex.
cairo_font_face_t* FaceFor(bool mono, bool bold, bool italic)
{
    static cairo_font_face_t* faces[8] = {};
    // One bit per style gives eight distinct slots, for example 4 | 2 = 6 for monospaced bold.
    // This bit order differs from the column order in FindFontFile.
    int key = (mono ? 4 : 0) | (bold ? 2 : 0) | (italic ? 1 : 0);
    if (!faces[key]) {
        std::string file = FindFontFile(mono, bold, italic);
        cairo_font_face_t* face = nullptr;
        if (!file.empty()) {
            FcPattern* pat = FcPatternCreate();
            FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
            FcPatternAddInteger(pat, FC_INDEX, 0);
            face = cairo_ft_font_face_create_for_pattern(pat);
            FcPatternDestroy(pat);
        }
        // Cairo reports failure through an error object rather than a null pointer, so the status
        // has to be checked as well. The failed face is released before it is replaced.
        if (!face || cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            if (face)
                cairo_font_face_destroy(face);
            // A toy face is not of the FreeType type, so Realize skips the font tables for it and
            // works with its built-in default metrics.
            face = cairo_toy_font_face_create(mono ? "monospace" : "sans-serif",
                                              italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                                              bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        }
        faces[key] = face;
    }
    return faces[key];
}

// Takes the name by value because it lowercases it in place. Only A to Z are folded and the whole
// name must match, so "Courier New" counts as monospaced and "Courier New Bold" does not.
bool IsMonospaceName(std::u16string name)
{
    for (char16_t& c : name)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    static const char16_t* const names[] = {u"courier new", u"courier",    u"consolas",  u"lucida console",
                                            u"dejavu sans mono", u"fixedsys", u"terminal", u"monospace"};
    for (const char16_t* n : names)
        if (name == n)
            return true;
    return false;
}

// Cached measurements of one code point, in whole pixels. The defaults describe a character that
// takes no room and draws nothing, which is what control characters and failed lookups keep.
struct Glyph {
    unsigned long index = 0;
    int advance = 0;
    int offset = 0;  // from the pen position to the glyph origin
    bool draw = false;
};

}  // namespace

// A LOGFONTW turned into a scaled cairo font plus pixel metrics. Realize fills it once and the
// owning Font deletes it. After that only the glyph cache grows.
struct FontInstance {
    cairo_scaled_font_t* font = nullptr;
    int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
    int aveWidth = 0, maxWidth = 0, weight = FW_NORMAL;
    // Underline offsets count down from the baseline and strike-out offsets count up from it, so
    // callers of DrawBar negate strikeOffset.
    int underlineOffset = 1, underlineThickness = 1, strikeOffset = 0, strikeThickness = 1;
    int pitch = 0;  // the one advance of a fixed-pitch font, once known
    bool fixedPitch = false, italic = false, underline = false, strikeOut = false;
    BYTE charSet = ANSI_CHARSET;
    // Get hands out references into this map. They stay valid when later lookups add entries,
    // because unordered_map does not move its elements on a rehash.
    std::unordered_map<char32_t, Glyph> glyphs;

    ~FontInstance()
    {
        if (font)
            cairo_scaled_font_destroy(font);
    }

    // Measures a character on first request and caches the outcome, including failures and control
    // characters. Every measuring and drawing routine goes through here, which is what keeps their
    // widths equal.
    const Glyph& Get(char32_t c)
    {
        auto it = glyphs.find(c);
        if (it != glyphs.end())
            return it->second;
        Glyph g;
        if (c >= 0x20 && c != 0x7F) {
            // Room for the longest UTF-8 sequence of four bytes. For example U+20AC takes the
            // three-byte branch and becomes E2 82 AC.
            char utf8[5] = {};
            int n = 0;
            if (c < 0x80) {
                utf8[n++] = char(c);
            } else if (c < 0x800) {
                utf8[n++] = char(0xC0 | (c >> 6));
                utf8[n++] = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                utf8[n++] = char(0xE0 | (c >> 12));
                utf8[n++] = char(0x80 | ((c >> 6) & 0x3F));
                utf8[n++] = char(0x80 | (c & 0x3F));
            } else {
                utf8[n++] = char(0xF0 | (c >> 18));
                utf8[n++] = char(0x80 | ((c >> 12) & 0x3F));
                utf8[n++] = char(0x80 | ((c >> 6) & 0x3F));
                utf8[n++] = char(0x80 | (c & 0x3F));
            }
            // A null list makes cairo allocate the glyph array, which is why it is released with
            // cairo_glyph_free below.
            cairo_glyph_t* list = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8, n, &list, &count, nullptr, nullptr, nullptr) ==
                    CAIRO_STATUS_SUCCESS &&
                count > 0) {
                cairo_text_extents_t ext;
                cairo_scaled_font_glyph_extents(font, list, 1, &ext);
                g.index = list[0].index;
                g.advance = int(std::lround(ext.x_advance));
                // Glyphs without ink, such as the space, keep their rounded advance. With an
                // advance of 5, a bearing of -0.6 and an ink width of 6.2, the offset becomes 1
                // and the advance max(5 + 1, 1 + 6) = 7.
                if (ext.width > 0) {
                    // Widen the cell of a glyph whose ink reaches past its
                    // advance (or left of its origin), so that no ink falls
                    // outside the extent measuring reports.
                    g.offset = std::max(0, int(std::ceil(-ext.x_bearing)));
                    g.advance = std::max(g.advance + g.offset,
                                         g.offset + int(std::ceil(ext.x_bearing + ext.width)));
                }
                g.draw = true;
                // While Realize is still looking for the pitch this is 0 and natural widths come
                // back. Glyphs first measured later take the common pitch at once.
                if (pitch > 0)
                    g.advance = pitch;
            }
            cairo_glyph_free(list);
        }
        return glyphs.emplace(c, g).first->second;
    }
};

// Defined here because deleting the instance needs the complete FontInstance type. A font that was
// never used has a null instance, which delete accepts.
Font::~Font() { delete instance; }

namespace {

FontInstance& Realize(Font& f)
{
    if (f.instance)
        return *f.instance;
    const LOGFONTW& lf = f.lf;
    auto* fi = new FontInstance;
    f.instance = fi;
    // The search is bounded by LF_FACESIZE, so a name that fills the array without a terminator is
    // still read within its limits.
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    // The low two bits hold the pitch request. Apart from the recognised monospaced names, the
    // requested face name does not influence which face is chosen.
    fi->fixedPitch = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || IsMonospaceName(face);
    // The requested weight is kept for GetTextMetricsW, although only two weights of face exist. A
    // request for 650 draws with the bold face and still reports 650.
    fi->weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : int(std::clamp<LONG>(lf.lfWeight, 1, 1000));
    fi->italic = lf.lfItalic != 0;
    fi->underline = lf.lfUnderline != 0;
    fi->strikeOut = lf.lfStrikeOut != 0;
    fi->charSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    bool bold = fi->weight >= FW_SEMIBOLD;
    cairo_font_face_t* cface = FaceFor(fi->fixedPitch, bold, fi->italic);

    // Vertical metrics of the face, in font units (the Windows ascent and
    // descent of the OS/2 table when there is one).
    double upm = 2048, winAscent = 1901, winDescent = 483, avgWidth = 0, maxAdvance = 0;
    // Positions are relative to the baseline with up as positive, so the underline is negative and
    // the strike-out positive. These defaults stay in force when the face is not a FreeType one.
    double ulPos = -130, ulThick = 90, strikePos = 530, strikeSize = 100;
    {
        // The probe serves only to reach the FreeType face. Its scale of 100 does not matter,
        // since the values read below are in font units.
        cairo_matrix_t unit, identity;
        cairo_matrix_init_scale(&unit, 100, 100);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_scaled_font_t* probe = cairo_scaled_font_create(cface, &unit, &identity, opts);
        cairo_font_options_destroy(opts);
        if (cairo_font_face_get_type(cface) == CAIRO_FONT_TYPE_FT) {
            // The FreeType face may be used only between lock and unlock, so all values are copied
            // into locals here.
            if (FT_Face ft = cairo_ft_scaled_font_lock_face(probe)) {
                upm = ft->units_per_EM ? ft->units_per_EM : upm;
                winAscent = ft->ascender;
                // FreeType gives the descender as a negative number below the baseline, while the
                // code here wants a positive depth.
                winDescent = -ft->descender;
                maxAdvance = ft->max_advance_width;
                ulPos = ft->underline_position;
                ulThick = ft->underline_thickness;
                if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
                    // An OS/2 table with both values at zero would make the cell height zero and
                    // break the division below, so the ascender and descender are kept in that
                    // case.
                    if (os2->usWinAscent + os2->usWinDescent > 0) {
                        winAscent = os2->usWinAscent;
                        winDescent = os2->usWinDescent;
                    }
                    avgWidth = os2->xAvgCharWidth;
                    strikePos = os2->yStrikeoutPosition;
                    strikeSize = os2->yStrikeoutSize;
                }
                cairo_ft_scaled_font_unlock_face(probe);
            }
        }
        cairo_scaled_font_destroy(probe);
    }

    // Positive heights are cell heights, negative ones character heights.
    LONG h = std::clamp<LONG>(lf.lfHeight, -4096, 4096);
    double cell = winAscent + winDescent;
    double em;
    if (h > 0) {
        // The cell height covers ascent plus descent, so the em comes out smaller. With the
        // default metrics and h = 24, em is 24 * 2048 / 2384, about 20.6, the ascent rounds to 19
        // and the internal leading is 24 - 21 = 3.
        em = h * upm / cell;
        fi->ascent = int(std::lround(h * winAscent / cell));
        // Taken as the remainder instead of being rounded on its own, so that ascent and descent
        // add up to exactly the requested height.
        fi->descent = int(h) - fi->ascent;
    } else {
        // Here the em itself is given, and a height of 0 selects 12. With the default metrics, h =
        // -16 gives an ascent of 15 and a descent of 4, so the cell is 19 pixels high.
        em = h < 0 ? -h : 12;
        fi->ascent = int(std::lround(winAscent * em / upm));
        fi->descent = int(std::lround(winDescent * em / upm));
    }
    fi->height = fi->ascent + fi->descent;
    fi->internalLeading = std::max(0, fi->height - int(std::lround(em)));
    // The sign flips from font units, where up is positive, to a distance below the baseline. The
    // minimum of 1 keeps the bar off the baseline at small sizes.
    fi->underlineOffset = std::max(1, int(std::lround(-ulPos * em / upm)));
    fi->underlineThickness = std::max(1, int(std::lround(ulThick * em / upm)));
    fi->strikeOffset = int(std::lround(strikePos * em / upm));
    fi->strikeThickness = std::max(1, int(std::lround(strikeSize * em / upm)));

    // With an identity device matrix and the em as scale, the extents cairo reports are directly
    // in pixels.
    cairo_matrix_t matrix, identity;
    cairo_matrix_init_scale(&matrix, em, em);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, lf.lfQuality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE
                                                                                    : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    fi->font = cairo_scaled_font_create(cface, &matrix, &identity, opts);
    cairo_font_options_destroy(opts);

    // The order matters: pitch must stay 0 during the loop so that Get returns natural widths, and
    // it is set only when the maximum is known.
    if (fi->fixedPitch) {
        // Keep the pitch fixed: every cell as wide as the widest printable one.
        int pitch = 1;
        for (char32_t c = 0x21; c < 0x7F; ++c)
            pitch = std::max(pitch, fi->Get(c).advance);
        fi->pitch = pitch;
        // The loop above has already cached these glyphs with their natural widths, and Get would
        // keep returning them. Entries that draw nothing keep an advance of 0.
        for (auto& entry : fi->glyphs)
            if (entry.second.draw)
                entry.second.advance = pitch;
    }
    // Read after the pitch is settled, so for a fixed-pitch font this is the common cell width.
    int x = fi->Get(U'x').advance;
    fi->aveWidth = avgWidth > 0 && !fi->fixedPitch ? int(std::lround(avgWidth * em / upm)) : x;
    fi->maxWidth = maxAdvance > 0 ? int(std::lround(maxAdvance * em / upm)) : fi->aveWidth;
    return *fi;
}

// Needs a font selected in the DC. The reference lives as long as that Font object does.
FontInstance& FontOf(DC& dc) { return Realize(*dc.s.font); }

// Code point starting at unit i; `units` is 2 for a surrogate pair.
char32_t CodePointAt(std::u16string_view s, std::size_t i, int* units)
{
    // The index must be inside s. At least one unit is reported in every case, so loops that step
    // by units always move on.
    char16_t c = s[i];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        *units = 2;
        // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    }
    // A surrogate without its partner is measured and drawn as the replacement character.
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

// Pen position of every unit relative to the line start, and the width.
// Tabs jump to the next multiple of tabWidth when it is positive.
int LayoutLine(FontInstance& f, std::u16string_view s, int tabWidth, std::vector<int>* xs)
{
    // Sized to one entry per UTF-16 unit, so callers can index it with the same i they use for the
    // string.
    if (xs)
        xs->assign(s.size(), 0);
    LONGLONG pen = 0;
    for (std::size_t i = 0; i < s.size();) {
        int units;
        char32_t c = CodePointAt(s, i, &units);
        // Both halves of a surrogate pair receive the position of the character they form.
        for (int k = 0; k < units && xs; ++k)
            (*xs)[i + k] = int(pen);
        // With a tab width of 48, a pen at 50 moves to 96, and a pen exactly on 48 also moves on
        // to 96. Without a tab width the tab goes through Get as a control character and adds
        // nothing.
        if (c == u'\t' && tabWidth > 0)
            pen = (pen / tabWidth + 1) * tabWidth;
        else
            pen += f.Get(c).advance;
        // Capping on every step keeps the pen within int for the casts, however long the string
        // is.
        pen = std::min<LONGLONG>(pen, kCoordLimit);
        i += std::size_t(units);
    }
    return int(pen);
}

// Gives the width of the underline beneath a prefix character. The index must be inside s, and a
// tab yields 0 because Get knows nothing of tab stops.
int AdvanceOfUnit(FontInstance& f, std::u16string_view s, std::size_t i)
{
    int units;
    char32_t c = CodePointAt(s, i, &units);
    return f.Get(c).advance;
}

// Draws the glyphs of s with unit i at x + xs[i] on the baseline (logical
// coordinates), in the DC's text colour.
void DrawGlyphs(Paint& p, FontInstance& f, std::u16string_view s, const std::vector<int>& xs, int x, int baseline)
{
    // xs must hold an entry for every unit of s, as LayoutLine leaves it. The offset puts the
    // origin far enough right that ink to the left of it stays inside the cell.
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        int units;
        char32_t c = CodePointAt(s, i, &units);
        const Glyph& g = f.Get(c);
        if (g.draw && c != u' ')
            glyphs.push_back(cairo_glyph_t{g.index, double(x + xs[i] + g.offset), double(baseline)});
        i += std::size_t(units);
    }
    // Text made only of spaces or control characters ends here, before a cairo context is
    // requested.
    if (glyphs.empty())
        return;
    COLORREF color = p.dc.s.textColor;
    cairo_t* cr = p.Cairo(true);
    cairo_set_scaled_font(cr, f.font);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    p.EndCairo(cr);
}

// An underline or strike-out bar from x0 to x1 (logical), `offset` below the baseline.
void DrawBar(Paint& p, int x0, int x1, int baseline, int offset, int thickness)
{
    // Text without width, such as a string of control characters, gets no bar.
    if (x1 <= x0)
        return;
    int top = baseline + offset;
    RECT r{x0 + p.dc.DX(), top + p.dc.DY(), x1 + p.dc.DX(), top + thickness + p.dc.DY()};
    SolidFill(p, r, PixelFromColor(p.dc.s.textColor));
}

// Takes logical edges and adds the DC offset itself, so callers must not add it beforehand.
void FillBackground(Paint& p, int l, int t, int r, int b)
{
    SolidFill(p, RECT{l + p.dc.DX(), t + p.dc.DY(), r + p.dc.DX(), b + p.dc.DY()}, PixelFromColor(p.dc.s.bkColor));
}

}  // namespace

// ---------------------------------------------------------------- DrawText

namespace {

// The prefixes are indexes into text, so code that cuts the text has to shift or drop them along
// with it.
struct TextLine {
    std::u16string text;
    std::vector<std::size_t> prefixes;  // units to underline
    // Stays 0 until DrawTextImpl measures the line after wrapping.
    int width = 0;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Fills lines greedily, word by word. The paragraph must not contain line breaks any more. At
// least one line comes back, even for empty text, so that blank lines keep their height.
std::vector<TextLine> BreakParagraph(FontInstance& f, const TextLine& para, int maxWidth, int tabWidth,
                                     bool breakWords)
{
    std::vector<TextLine> out;
    std::u16string_view s(para.text);
    // Blanks at the end do not count against the width. The range is measured afresh from its
    // start each time, since the width of a tab depends on where the pen stands.
    auto widthOf = [&](std::size_t from, std::size_t to) {
        std::size_t end = to;
        while (end > from && IsBlank(s[end - 1]))
            --end;
        return LayoutLine(f, s.substr(from, end - from), tabWidth, nullptr);
    };
    // Prefix positions are rebased to the new line: index 7 in a line that starts at 6 becomes 1.
    // Those on trimmed blanks are dropped.
    auto emit = [&](std::size_t from, std::size_t to) {
        TextLine line;
        std::size_t end = to;
        while (end > from && IsBlank(s[end - 1]))
            --end;
        line.text = std::u16string(s.substr(from, end - from));
        for (std::size_t k : para.prefixes)
            if (k >= from && k < end)
                line.prefixes.push_back(k - from);
        out.push_back(std::move(line));
    };
    // The range from lineStart to lineEnd holds the words accepted so far, and pos is where the
    // scan goes on. hasWord tells whether that range contains a word yet.
    std::size_t lineStart = 0, lineEnd = 0, pos = 0;
    bool hasWord = false;
    for (;;) {
        // The next word [wordStart, wordEnd) after the blanks at pos.
        std::size_t wordStart = pos;
        while (wordStart < s.size() && IsBlank(s[wordStart]))
            ++wordStart;
        if (wordStart == s.size())
            break;
        std::size_t wordEnd = wordStart;
        while (wordEnd < s.size() && !IsBlank(s[wordEnd]))
            ++wordEnd;
        // With characters 10 wide and a limit of 60, "aaa bbb" measures 70, so "aaa" is emitted
        // and "bbb" opens the next line. The first word of a line never triggers this, which
        // avoids empty lines.
        if (hasWord && widthOf(lineStart, wordEnd) > maxWidth) {
            emit(lineStart, lineEnd);
            lineStart = wordStart;  // blanks at a break are dropped
            hasWord = false;
        }
        // A word just moved to a new line is tested here in the same pass, since it may be too
        // wide even on its own.
        if (!hasWord && breakWords && widthOf(lineStart, wordEnd) > maxWidth) {
            // A word wider than the line is split between characters.
            std::size_t cut = wordStart + 1;
            while (cut < wordEnd && widthOf(lineStart, cut + 1) <= maxWidth)
                ++cut;
            // The cut fell between the halves of a surrogate pair, so it moves past the second
            // half.
            if (cut < wordEnd && s[cut - 1] >= 0xD800 && s[cut - 1] <= 0xDBFF)
                ++cut;
            // When nothing of the word is left after the cut, it is a single character that cannot
            // be split, and it is accepted as an ordinary word.
            if (cut < wordEnd) {
                emit(lineStart, cut);
                lineStart = pos = cut;
                continue;
            }
        }
        hasWord = true;
        lineEnd = pos = wordEnd;
    }
    if (hasWord || out.empty())
        emit(lineStart, hasWord ? lineEnd : lineStart);
    return out;
}

// Expects a line already found too wide. With characters and dots 10 wide and a limit of 70,
// "abcdefgh" becomes "abcd...". If not even the dots fit, they are still what remains.
void AddEllipsis(FontInstance& f, TextLine& line, int maxWidth, int tabWidth)
{
    int dots = 3 * f.Get(U'.').advance;
    std::size_t keep = line.text.size();
    while (keep > 0 && LayoutLine(f, std::u16string_view(line.text).substr(0, keep), tabWidth, nullptr) + dots > maxWidth)
        --keep;
    if (keep > 0 && line.text[keep - 1] >= 0xD800 && line.text[keep - 1] <= 0xDBFF)
        --keep;  // never split a surrogate pair
    line.text = line.text.substr(0, keep) + u"...";
    // Prefixes in the removed part would otherwise underline the dots or point past the end of the
    // text.
    line.prefixes.erase(std::remove_if(line.prefixes.begin(), line.prefixes.end(),
                                       [&](std::size_t k) { return k >= keep; }),
                        line.prefixes.end());
}

}  // namespace

// Works in stages: strip prefixes, split into lines, measure, then either report the rectangle or
// draw. It takes no lock, so the caller must hold one as DrawTextW does. A result of 0 stands for
// both invalid arguments and empty text.
int DrawTextImpl(DC& dc, const char16_t* text, int count, RECT* out, UINT format)
{
    RECT* rect = out;
    if (count == -1)
        count = text ? int(std::char_traits<char16_t>::length(text)) : 0;
    if (count < 0 || (count > 0 && !text) || !rect) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The work is done on a copy limited by Coord. The caller's rectangle is written only for
    // DT_CALCRECT.
    RECT box{Coord(rect->left), Coord(rect->top), Coord(rect->right), Coord(rect->bottom)};
    rect = &box;
    int tabChars = 8;
    // With this flag bits 8 to 15 hold the tab size in characters. They are cleared afterwards
    // because the same bits are flags otherwise: a tab size of 4 would read as DT_CALCRECT.
    if (format & DT_TABSTOP) {
        tabChars = int((format >> 8) & 0xFF);
        format &= ~UINT(0xFF00);
    }
    FontInstance& f = FontOf(dc);
    if (count == 0) {
        if (format & DT_CALCRECT)
            *out = RECT{rect->left, rect->top, rect->left, rect->top};
        return 0;
    }
    // An average width of 7 and the default of 8 characters give stops every 56 pixels. Zero tells
    // LayoutLine not to expand tabs.
    int tabWidth = (format & DT_EXPANDTABS) ? std::max(1, tabChars) * std::max(1, f.aveWidth) : 0;
    int maxWidth = rect->right - rect->left;

    // Prefix characters: "&x" underlines x, "&&" is one ampersand.
    TextLine all;
    std::u16string_view src(text, std::size_t(count));
    // "Sa&ve" becomes "Save" with a prefix at index 2. An ampersand at the very end of the text is
    // dropped.
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (!(format & DT_NOPREFIX) && src[i] == u'&') {
            if (i + 1 >= src.size())
                break;
            ++i;
            if (src[i] != u'&')
                all.prefixes.push_back(all.text.size());
        }
        all.text.push_back(src[i]);
    }
    // Only the underlines go; the ampersands have already been taken out of the text.
    if (format & DT_HIDEPREFIX)
        all.prefixes.clear();

    // Lines: one, or split at line breaks and, with DT_WORDBREAK, wrapped.
    std::vector<TextLine> lines;
    // Line breaks stay in the text here as control characters without width, and DT_WORDBREAK has
    // no effect.
    if (format & DT_SINGLELINE) {
        lines.push_back(all);
    } else {
        std::size_t start = 0;
        // Running one step past the last unit closes the final paragraph. Text that ends in a line
        // break therefore gets an empty last line: "a" followed by a newline is two lines high.
        for (std::size_t i = 0; i <= all.text.size(); ++i) {
            bool end = i == all.text.size();
            if (!end && all.text[i] != u'\r' && all.text[i] != u'\n')
                continue;
            TextLine para;
            para.text = all.text.substr(start, i - start);
            for (std::size_t k : all.prefixes)
                if (k >= start && k < i)
                    para.prefixes.push_back(k - start);
            if (format & DT_WORDBREAK) {
                for (auto& l : BreakParagraph(f, para, maxWidth, tabWidth, format & DT_EDITCONTROL))
                    lines.push_back(std::move(l));
            } else {
                lines.push_back(std::move(para));
            }
            if (end)
                break;
            // A CR LF pair counts as one break, while a lone CR or LF counts as a break by itself.
            if (all.text[i] == u'\r' && i + 1 < all.text.size() && all.text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    int widest = 0;
    for (TextLine& line : lines) {
        line.width = LayoutLine(f, line.text, tabWidth, nullptr);
        // Applied to each line after wrapping. The shortened line is measured again because
        // alignment and the background depend on its width.
        if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && line.width > maxWidth) {
            AddEllipsis(f, line, maxWidth, tabWidth);
            line.width = LayoutLine(f, line.text, tabWidth, nullptr);
        }
        widest = std::max(widest, line.width);
    }

    int lineHeight = f.height + ((format & DT_EXTERNALLEADING) ? f.externalLeading : 0);
    // Multiplied in 64 bits and capped, so that a great many lines cannot overflow the int.
    int total = int(std::min<LONGLONG>(LONGLONG(lineHeight) * LONGLONG(lines.size()), kCoordLimit));
    int top = rect->top;
    // Vertical alignment applies to single-line text only. A line taller than the rectangle sticks
    // out at both ends when centred: a height of 20 in 0 to 10 starts at -5.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = (rect->top + rect->bottom - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    // Returns before a Paint exists, so measuring draws nothing. The width is that of the widest
    // line, which can exceed the width passed in.
    if (format & DT_CALCRECT) {
        *out = RECT{rect->left, rect->top, rect->left + widest, rect->top + total};
        return total;
    }

    Paint p(dc);
    // The clip rectangle needs the DC offset added here, unlike the coordinates handed to the
    // drawing helpers.
    if (!(format & DT_NOCLIP))
        p.Narrow(RECT{rect->left + dc.DX(), rect->top + dc.DY(), rect->right + dc.DX(), rect->bottom + dc.DY()});
    int y = top;
    std::vector<int> xs;
    for (TextLine& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (maxWidth - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        // Uses the same tab width as the measuring pass, so the positions agree with line.width.
        LayoutLine(f, line.text, tabWidth, &xs);
        int baseline = y + f.ascent;
        // The background has to go down before the glyphs, or it would cover them. DT_PREFIXONLY
        // leaves just the prefix underlines to draw.
        if (dc.s.bkMode == OPAQUE && !(format & DT_PREFIXONLY))
            FillBackground(p, x, y, x + line.width, y + lineHeight);
        if (!(format & DT_PREFIXONLY))
            DrawGlyphs(p, f, line.text, xs, x, baseline);
        for (std::size_t k : line.prefixes)
            DrawBar(p, x + xs[k], x + xs[k] + AdvanceOfUnit(f, line.text, k), baseline, f.underlineOffset,
                    f.underlineThickness);
        if (f.underline && !(format & DT_PREFIXONLY))
            DrawBar(p, x, x + line.width, baseline, f.underlineOffset, f.underlineThickness);
        if (f.strikeOut && !(format & DT_PREFIXONLY))
            DrawBar(p, x, x + line.width, baseline, -f.strikeOffset, f.strikeThickness);
        y += lineHeight;
    }
    return y - rect->top;
}

}  // namespace kestrel::gdi

using namespace kestrel::gdi;

// ------------------------------------------------------------------- fonts

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the description is stored. The face is opened and measured by Realize when the font is
    // first used.
    auto font = std::make_shared<Font>();
    font->lf = *lplf;
    // Forces a terminator, so the stored name never exceeds LF_FACESIZE - 1 units.
    font->lf.lfFaceName[LF_FACESIZE - 1] = u'\0';
    return static_cast<HFONT>(Insert(font));
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName)
{
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = BYTE(bItalic);
    lf.lfUnderline = BYTE(bUnderline);
    lf.lfStrikeOut = BYTE(bStrikeOut);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    // Without a name the zeroed array stays empty, and the pitch bits alone decide between the
    // monospaced and the proportional face.
    if (pszFaceName) {
        // Longer names are cut to leave the last unit as the terminator from the zeroed structure.
        std::size_t n = std::min<std::size_t>(std::char_traits<char16_t>::length(pszFaceName), LF_FACESIZE - 1);
        std::copy(pszFaceName, pszFaceName + n, lf.lfFaceName);
    }
    return CreateFontIndirectW(&lf);
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm)
{
    // Held to the end of the call because FontOf may realize the font and add glyphs to its cache.
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if (!lptm) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontInstance& f = FontOf(*dc);
    TEXTMETRICW tm{};
    tm.tmHeight = f.height;
    tm.tmAscent = f.ascent;
    tm.tmDescent = f.descent;
    tm.tmInternalLeading = f.internalLeading;
    tm.tmExternalLeading = f.externalLeading;
    tm.tmAveCharWidth = f.aveWidth;
    tm.tmMaxCharWidth = f.maxWidth;
    tm.tmWeight = f.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = f.italic ? 255 : 0;
    tm.tmUnderlined = f.underline ? 255 : 0;
    tm.tmStruckOut = f.strikeOut ? 255 : 0;
    // TMPF_FIXED_PITCH set means variable pitch.
    tm.tmPitchAndFamily = BYTE((f.fixedPitch ? FF_MODERN : FF_SWISS | TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
    tm.tmCharSet = f.charSet;
    *lptm = tm;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // A null string is accepted when the count is 0. The extent then has no width but still the
    // full font height.
    if (c < 0 || (c > 0 && !lpString) || !psizl) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontInstance& f = FontOf(*dc);
    psizl->cx = c ? LayoutLine(f, std::u16string_view(lpString, std::size_t(c)), 0, nullptr) : 0;
    psizl->cy = f.height;
    return TRUE;
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if (cchString < 0 || (cchString > 0 && !lpszString) || !lpSize) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontInstance& f = FontOf(*dc);
    std::u16string_view s(lpszString ? lpszString : u"", std::size_t(cchString));
    std::vector<int> xs;
    // Tabs are not expanded here, so they add nothing to the extents.
    int width = LayoutLine(f, s, 0, &xs);
    int fit = 0;
    // Each entry is the extent up to and including that unit. Advances of 7, 7 and 10 give 7, 14
    // and 24, and a limit of 15 yields a fit of 2. lpnDx is filled for the whole string, not just
    // the part that fits.
    for (std::size_t i = 0; i < s.size(); ++i) {
        int extent = i + 1 < s.size() ? xs[i + 1] : width;
        if (lpnDx)
            lpnDx[i] = extent;
        // Comparing fit with i makes the count a run from the start: once a unit fails, later ones
        // cannot raise it.
        if (extent <= nMaxExtent && fit == int(i))
            fit = int(i) + 1;
    }
    if (lpnFit)
        *lpnFit = fit;
    lpSize->cx = width;
    lpSize->cy = f.height;
    return TRUE;
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    // The upper bound also keeps the inclusive loop below from wrapping around. The buffer must
    // hold iLast - iFirst + 1 values.
    if (!lpBuffer || iLast < iFirst || iLast > 0x10FFFF) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontInstance& f = FontOf(*dc);
    for (UINT c = iFirst; c <= iLast; ++c)
        lpBuffer[c - iFirst] = f.Get(char32_t(c)).advance;
    return TRUE;
}

// Reports the name the font was created with, not the face that is drawn. Both the returned length
// and the size c include the terminator.
int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return 0;
    const LOGFONTW& lf = dc->s.font->lf;
    int len = int(std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0') - lf.lfFaceName);
    // A null buffer asks for the size needed, and c is ignored.
    if (!lpName)
        return len + 1;
    if (c <= 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For "Arial" and c = 5, four units are copied, the buffer holds "Aria" and the result is 5.
    int n = std::min(len, c - 1);
    std::copy(lf.lfFaceName, lf.lfFaceName + n, lpName);
    lpName[n] = u'\0';
    return n + 1;
}

// -------------------------------------------------------------------- text

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx)
{
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return FALSE;
    if ((c > 0 && !lpString) || c > 0x7FFFFFF) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Refused before anything is drawn or the current position moves.
    if (options & (ETO_GLYPH_INDEX | ETO_PDY)) {
        SetError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    FontInstance& f = FontOf(*dc);
    std::u16string_view s(lpString ? lpString : u"", c);
    std::vector<int> xs;
    int width;
    x = Coord(x);
    y = Coord(y);
    // Caller-supplied spacing replaces the font's advances. Values of 10, 12 and 8 place the units
    // at 0, 10 and 22 with a width of 30. Entries may be negative, so the pen is limited on both
    // sides.
    if (lpDx) {
        xs.resize(s.size());
        LONGLONG pen = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            xs[i] = int(pen);
            pen = std::clamp<LONGLONG>(pen + lpDx[i], -kCoordLimit, kCoordLimit);
        }
        width = int(pen);
    } else {
        width = LayoutLine(f, s, 0, &xs);
    }

    UINT align = dc->s.textAlign;
    // In this mode the x and y arguments are ignored in favour of the DC's current position.
    if (align & TA_UPDATECP) {
        x = dc->s.current.x;
        y = dc->s.current.y;
    }
    int left = x;
    // TA_CENTER includes the TA_RIGHT bit, so it must be tested first and as a full mask. For x =
    // 100 and a width of 40, centred text starts at 80 and right-aligned text at 60.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int baseline = y + f.ascent;
    // TA_BASELINE likewise includes the TA_BOTTOM bit, hence the full comparison before the
    // single-bit test.
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - f.descent;
    // The position moves to the far end of the text: right for left-aligned text, left for
    // right-aligned text. Centred text leaves it where it was.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER)
            ;
        else if (align & TA_RIGHT)
            dc->s.current.x = Coord(LONGLONG(x) - width);
        else
            dc->s.current.x = Coord(LONGLONG(x) + width);
    }

    Paint p(*dc);
    RECT box{};
    if (lprect)
        box = RECT{Coord(lprect->left), Coord(lprect->top), Coord(lprect->right), Coord(lprect->bottom)};
    if (lprect && (options & ETO_OPAQUE))
        FillBackground(p, box.left, box.top, box.right, box.bottom);
    if (lprect && (options & ETO_CLIPPED))
        p.Narrow(RECT{box.left + dc->DX(), box.top + dc->DY(), box.right + dc->DX(), box.bottom + dc->DY()});
    // Placed after the rectangle fill, so a call with an empty string and ETO_OPAQUE still works
    // as a plain fill.
    if (s.empty())
        return TRUE;
    // Covers the measured width over the full cell height, and must precede the glyphs so as not
    // to hide them.
    if (dc->s.bkMode == OPAQUE)
        FillBackground(p, left, baseline - f.ascent, left + width, baseline + f.descent);
    DrawGlyphs(p, f, s, xs, left, baseline);
    if (f.underline)
        DrawBar(p, left, left + width, baseline, f.underlineOffset, f.underlineThickness);
    if (f.strikeOut)
        DrawBar(p, left, left + width, baseline, -f.strikeOffset, f.strikeThickness);
    return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    // Checked before the conversion to UINT, which would turn a negative count into a huge one. No
    // lock is taken here because ExtTextOutW takes it.
    if (c < 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    // DrawTextImpl relies on this lock for the DC and for the font's glyph cache.
    Guard g(GdiMutex());
    auto dc = GetDCObject(hdc);
    if (!dc)
        return 0;
    return DrawTextImpl(*dc, lpchText, cchText, lprc, format);
}
