// GDI: device contexts, bitmaps, pens, brushes, fonts, regions and drawing,
// rendered into 32-bit pixel stores (cairo image surfaces, BGRA in memory).
//
// The last part of this header holds the drawing helpers that live in user32
// on Windows (rectangle arithmetic, FillRect, DrawText, system colours,
// GetDC/ReleaseDC); they are implemented by this area so that painting code
// has one home. The window manager reaches window DCs through the seam in
// <kestrel/gdi_device.h>.
#pragma once

#include "windef.h"
#include "winerror.h"

#ifndef KESTREL_API
#ifdef __cplusplus
// C linkage gives the exported functions plain, unmangled names, which also means they cannot be
// overloaded.
#define KESTREL_API extern "C"
#else
#define KESTREL_API extern
#endif
#endif

// Declares a flat C drawing interface: constants, the structures passed to the calls, then the
// functions. Nearly everything revolves around a device context, which holds the selected pen,
// brush, font, bitmap, clip, origin and modes that later drawing calls pick up. The usual order is
// to obtain a context, select objects while keeping the old ones, draw, select the old ones back,
// and then delete or release. Structures ending in a one-element array are headers for longer
// blocks. Text calls take UTF-16, and the names without a suffix are macros for the W forms.
typedef USHORT COLOR16;

// ---------------------------------------------------------------- constants

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// The cast through LONG_PTR widens -1 to pointer size first, so the error handle has all bits set
// on 64-bit builds and differs from NULL.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Region results and combine modes.
#define ERROR 0
// An empty region is a successful result and is not zero, so testing a result for nonzero
// separates failure from success, not empty from filled.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// Order matters for this mode alone: it keeps the part of the first source that lies outside the
// second.
#define RGN_DIFF 4
#define RGN_COPY 5
// These two bound the valid modes for a range check and must follow if a mode is added.
#define RGN_MIN RGN_AND
#define RGN_MAX RGN_COPY

// Object types (GetObjectType, GetCurrentObject).
#define OBJ_PEN 1
// Types are numbered from 1, which leaves 0 free to report an invalid handle.
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
// A memory context is a separate type from OBJ_DC, and it is the kind a bitmap can be selected
// into.
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13
#define OBJ_COLORSPACE 14

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// Index 9 is unassigned, so a loop over the stock objects has to cope with a gap.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs four fields into one DWORD. PS_GEOMETRIC | PS_JOIN_MITER | PS_ENDCAP_FLAT |
// PS_DASH is 0x00012201, and this mask takes the 1 for PS_DASH back out.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
// Round caps, round joins and cosmetic pens are encoded as 0, so they cannot be found with a bit
// test; mask the field and compare.
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8

// Background modes.
#define TRANSPARENT 1
// Both modes are nonzero, which lets a setter return 0 for failure and the previous mode
// otherwise.
#define OPAQUE 2

// Binary raster operations (SetROP2).
#define R2_BLACK 1
// Each code minus one is a truth table over pen and destination bits, with the pen as 1100 and the
// destination as 1010. R2_MASKPEN is 9, so its table is 8 or 1000, which is pen AND destination;
// R2_XORPEN is 7, so 6 or 0110.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define R2_LAST 16

// Ternary raster operations (BitBlt, StretchBlt, PatBlt).
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 are a truth table with pattern F0, source CC and destination AA. SRCPAINT is CC |
// AA = EE, SRCAND is CC & AA = 88 and PATINVERT is F0 ^ AA = 5A. The operation needs a source when
// the table depends on the CC pattern.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define NOMIRRORBITMAP 0x80000000
// This bit and NOMIRRORBITMAP are flags added on top of an operation, so SRCCOPY | CAPTUREBLT is
// 0x40CC0020. Mask them off before comparing with a named code.
#define CAPTUREBLT 0x40000000

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
// Deletes surplus lines when shrinking, which keeps colours exact; the two modes above combine
// lines bitwise and suit monochrome images, and HALFTONE averages.
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Mapping modes.
#define MM_TEXT 1
// In the metric, English and twips modes y grows upward, the opposite of MM_TEXT.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// The value contains the TA_RIGHT bit, so a plain test for TA_RIGHT also matches centred text.
// Compare (align & TA_CENTER) with the wanted value.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
// Contains the TA_BOTTOM bit in the same way, so check for the baseline before the bottom, or mask
// and compare.
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING)

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// The string then holds glyph indexes of the selected font instead of characters.
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
// The spacing array then holds x and y pairs, so it needs two entries per character instead of
// one.
#define ETO_PDY 0x2000

// GetDeviceCaps indexes and answers.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
// Counted in pixels, whereas HORZSIZE and VERTSIZE are in millimetres.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121

// Answers to TECHNOLOGY. They share the DT_ prefix with the DrawText flags but not their meaning:
// DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// Bits to test in the answer to RASTERCAPS, not indexes to pass in.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// Bits to test in the answer to SHADEBLENDCAPS.
#define SB_NONE 0x00000000
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002
#define SB_PREMULT_ALPHA 0x00000004
#define SB_GRAD_RECT 0x00000010
#define SB_GRAD_TRI 0x00000020

// Font weights, character sets, precisions, qualities, pitch and family.
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT FW_EXTRALIGHT
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR FW_NORMAL
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD FW_SEMIBOLD
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD FW_EXTRABOLD
#define FW_HEAVY 900
#define FW_BLACK FW_HEAVY

#define ANSI_CHARSET 0
// The default is 1, not 0, so a LOGFONT that was merely zeroed asks for ANSI_CHARSET.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define MAC_CHARSET 77
#define BALTIC_CHARSET 186

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define OUT_SCREEN_OUTLINE_PRECIS 9
#define OUT_PS_ONLY_PRECIS 10

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
// The low four bits are one enumerated value; the flags that follow start above them and may be
// combined.
#define CLIP_MASK 0xf
#define CLIP_LH_ANGLES (1 << 4)
#define CLIP_TT_ALWAYS (2 << 4)

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define CLEARTYPE_NATURAL_QUALITY 6

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family occupies the high four bits and the pitch the low two, so FF_MODERN | FIXED_PITCH is
// 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable-pitch font).
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// Device-independent bitmaps.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// The channel masks come after the 40-byte header, where the colour table would otherwise start.
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit palette indexes in place of RGBQUAD entries, which changes
// its size.
#define DIB_PAL_COLORS 1

// Gradients and alpha blending.
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002
#define GRADIENT_FILL_OP_FLAG 0x000000ff
#define AC_SRC_OVER 0x00
// Expects colours already multiplied by alpha: pure red at alpha 128 is stored as red 128, not
// 255. Unmultiplied pixels come out too bright.
#define AC_SRC_ALPHA 0x01

// ------------------------------------------------------------- structures

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // The width is in x; y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagEXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    // Declared with one element but elpNumEntries long, so the size must be computed from the
    // count; sizeof covers a single entry.
    DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Pointer-sized because its meaning follows lbStyle: a hatch index, a bitmap handle or a
    // pointer to a packed DIB.
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGFONTW {
    // A negative value asks for a character height, a positive one for a cell height that includes
    // internal leading, and 0 for a default. A 12-point font at 96 pixels per inch is -(12 * 96 /
    // 72) = -16.
    LONG lfHeight;
    LONG lfWidth;
    // Measured in tenths of a degree, so 900 is vertical text.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminating null counts, which leaves 31 characters for the name.
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;
typedef PLOGFONTW PLOGFONT;
typedef LPLOGFONTW LPLOGFONT;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // Already part of tmHeight, which is tmAscent + tmDescent. tmExternalLeading is not, so line
    // spacing is tmHeight + tmExternalLeading.
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;
typedef PTEXTMETRICW PTEXTMETRIC;
typedef LPTEXTMETRICW LPTEXTMETRIC;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
    // Blue comes first in memory, the reverse of a COLORREF. Pure red is 0x000000FF as a COLORREF
    // but 0x00FF0000 when these four bytes are read as a little-endian DWORD, so the two cannot be
    // cast into each other.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    // Must be set to the header's own size before the call, because it tells the reader which
    // header layout follows.
    DWORD biSize;
    LONG biWidth;
    // The sign gives the row order: positive is bottom-up, negative is top-down. Take the absolute
    // value before computing sizes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // Rows are padded to four bytes, ((width * bits + 31) / 32) * 4. Five pixels at 24 bits are
    // 120 bits, so a row takes 16 bytes, not 15. Zero is allowed for BI_RGB.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // For 8 bits per pixel or fewer, 0 means the full table, so an 8-bit image then carries 256
    // entries.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Placeholder for a table of variable length; a paletted bitmap needs a larger allocation than
    // sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    // Channels are 16 bits wide with the 8-bit value in the high byte, so 0xC0 is written as
    // 0xC000. Passing 0xC0 unshifted gives almost black.
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX, *LPTRIVERTEX;

typedef struct _GRADIENT_RECT {
    // These are indexes into the vertex array passed to GradientFill, not coordinates.
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT, *LPGRADIENT_RECT;

typedef struct _GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE, *LPGRADIENT_TRIANGLE;

typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    // Scales the whole source on top of its per-pixel alpha; 255 leaves the per-pixel alpha in
    // sole control, and 0 draws nothing visible.
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// ------------------------------------------------------ device contexts

KESTREL_API HDC WINAPI CreateCompatibleDC(HDC hdc);
// For contexts made by CreateCompatibleDC. One obtained from GetDC or GetWindowDC goes back
// through ReleaseDC instead.
KESTREL_API BOOL WINAPI DeleteDC(HDC hdc);
KESTREL_API int WINAPI SaveDC(HDC hdc);
// A positive number names a level returned by SaveDC, and a negative one counts back from the
// latest, so -1 undoes the last save. States saved after the restored one are discarded.
KESTREL_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
// Returns the object it displaced. Keep that handle and select it back before deleting the new
// object or the context.
KESTREL_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
KESTREL_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
KESTREL_API HGDIOBJ WINAPI GetStockObject(int i);
KESTREL_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
// c is the buffer size in bytes, and the structure to supply depends on the object type, for
// example BITMAP or LOGFONTW.
KESTREL_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
KESTREL_API DWORD WINAPI GetObjectType(HGDIOBJ h);
KESTREL_API int WINAPI GetDeviceCaps(HDC hdc, int index);

KESTREL_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
KESTREL_API COLORREF WINAPI GetBkColor(HDC hdc);
KESTREL_API int WINAPI SetBkMode(HDC hdc, int mode);
KESTREL_API int WINAPI GetBkMode(HDC hdc);
KESTREL_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
KESTREL_API COLORREF WINAPI GetTextColor(HDC hdc);
KESTREL_API int WINAPI SetROP2(HDC hdc, int rop2);
KESTREL_API int WINAPI GetROP2(HDC hdc);
KESTREL_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
KESTREL_API UINT WINAPI GetTextAlign(HDC hdc);
KESTREL_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
KESTREL_API int WINAPI GetStretchBltMode(HDC hdc);
KESTREL_API int WINAPI SetMapMode(HDC hdc, int mode);
KESTREL_API int WINAPI GetMapMode(HDC hdc);
KESTREL_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
KESTREL_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);

KESTREL_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
KESTREL_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
KESTREL_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
KESTREL_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
KESTREL_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
KESTREL_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// Converts the c points in place. In MM_TEXT a device coordinate is logical - window origin +
// viewport origin: with origins 10 and 100, logical 15 becomes 105, and DPtoLP turns 105 back into
// 15.
KESTREL_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
KESTREL_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);

// ---------------------------------------------------------------- bitmaps

KESTREL_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
KESTREL_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits);
// Hands back a pointer to the pixels through ppvBits. That memory belongs to the bitmap and goes
// away with it when no section handle was supplied.
KESTREL_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                DWORD offset);
// lpbmi is both input and output: with null bits and a zero biBitCount the call fills in the
// header, which can then size the buffer for a second call.
KESTREL_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
KESTREL_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse);
KESTREL_API BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
KESTREL_API BOOL WINAPI SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz);
// Call it before touching DIB section pixels directly, so that pending drawing has reached them.
KESTREL_API BOOL WINAPI GdiFlush(void);

// ---------------------------------------------------------- pens, brushes

KESTREL_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
KESTREL_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
KESTREL_API HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                         const DWORD* pstyle);
KESTREL_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
KESTREL_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
KESTREL_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);

// ------------------------------------------------------------------ fonts

KESTREL_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
KESTREL_API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);
KESTREL_API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
KESTREL_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
// Reports how many characters fit in nMaxExtent and the running widths. Characters 8, 6 and 7 wide
// with a limit of 15 give 8, 14, 21 in lpnDx and 2 in lpnFit.
KESTREL_API BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize);
// iLast is included, so the buffer needs iLast - iFirst + 1 entries: 26 for A to Z.
KESTREL_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);
KESTREL_API int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);

// ---------------------------------------------------------------- drawing

KESTREL_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
KESTREL_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
// Starts at the current position and makes the end point the new one, without drawing the end
// pixel itself; joined segments therefore do not paint a corner twice.
KESTREL_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
KESTREL_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
// The right and bottom edges are exclusive, so 0, 0, 10, 10 covers pixels 0 to 9.
KESTREL_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
KESTREL_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
KESTREL_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
KESTREL_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
// CLR_INVALID reports a point that could not be read; it is not a possible colour, since a
// COLORREF from a pixel has a zero high byte.
KESTREL_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
KESTREL_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
KESTREL_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// Opposite signs of the source and destination sizes mirror the image, and the stretch mode is
// taken from the destination context.
KESTREL_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop);
// nMesh counts rectangles or triangles, not vertices, and ulMode decides which of the two
// structures pMesh points to.
KESTREL_API BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode);
KESTREL_API BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
KESTREL_API BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                           int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
KESTREL_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
KESTREL_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx);

// ---------------------------------------------------------------- regions

KESTREL_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
KESTREL_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
KESTREL_API BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
// hrgnDst must be an existing region, whose old contents are replaced; it may also be one of the
// sources.
KESTREL_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
KESTREL_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
KESTREL_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
KESTREL_API BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
KESTREL_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
KESTREL_API BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
KESTREL_API BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);

// The region is in device coordinates and is copied, so the caller still owns it. NULL removes the
// clip.
KESTREL_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
KESTREL_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
// Returns 1 with a region, 0 when no clip is set and -1 on error, unlike the region result codes.
// hrgn must already exist.
KESTREL_API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
KESTREL_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
KESTREL_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
KESTREL_API int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
KESTREL_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
KESTREL_API BOOL WINAPI PtVisible(HDC hdc, int x, int y);
KESTREL_API BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect);

// These macros replace the bare word wherever it occurs, so a C++ method named GetObject is
// renamed as well in code that includes this header.
#define GetObject GetObjectW
#define CreateFontIndirect CreateFontIndirectW
#define CreateFont CreateFontW
#define GetTextMetrics GetTextMetricsW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentExPoint GetTextExtentExPointW
#define GetCharWidth32 GetCharWidth32W
#define GetTextFace GetTextFaceW
#define TextOut TextOutW
#define ExtTextOut ExtTextOutW

// ============================================================================
// Drawing helpers that user32 provides on Windows. winuser.h may define the
// same constants; each group is guarded so either header can come first.

#include "kestrel/syscolors.h"

#ifndef DT_TOP
// One name stands guard for the whole group, so a header that defines DT_TOP has to define the
// rest too.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring and bottom alignment take effect together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures instead of drawing and writes the needed size into the rectangle.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000
#endif

#ifndef BDR_RAISEDOUTER
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge is an outer line plus an inner line: etched is sunken outside and raised inside, 2 | 4 =
// 6, and bump is the reverse, 1 | 8 = 9.
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Shrinks the caller's rectangle to the area inside the edge, which is why DrawEdge takes it as
// non-const.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
#endif

// Rectangle arithmetic.
KESTREL_API BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
KESTREL_API BOOL WINAPI SetRectEmpty(LPRECT lprc);
KESTREL_API BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
// Moves both sides, so the width changes by twice dx: {10, 10, 20, 20} with -2, -2 becomes {12,
// 12, 18, 18}.
KESTREL_API BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
KESTREL_API BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
KESTREL_API BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// An empty source is ignored, so it does not stretch the result towards its position.
KESTREL_API BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The result must be a rectangle, so something is cut off only where the second covers the first
// fully in one direction. {0, 0, 100, 100} minus {50, 0, 100, 100} is {0, 0, 50, 100}; minus {50,
// 50, 100, 100} it stays whole.
KESTREL_API BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// Left and top are inside, right and bottom are outside, so adjacent rectangles do not both claim
// a shared edge.
KESTREL_API BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
KESTREL_API BOOL WINAPI IsRectEmpty(const RECT* lprc);
KESTREL_API BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);

// System colours: the classic scheme.
KESTREL_API DWORD WINAPI GetSysColor(int nIndex);
// The brush is shared and belongs to the system, so callers do not delete it.
KESTREL_API HBRUSH WINAPI GetSysColorBrush(int nIndex);

// Painting helpers. FillRect and FrameRect also take (HBRUSH)(COLOR_x + 1).
KESTREL_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Adding 1 to the colour index keeps index 0 from looking like a null brush.
KESTREL_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Drawn by inverting, so a second call with the same rectangle removes it.
KESTREL_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
KESTREL_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
// A cchText of -1 means the text is null-terminated. The return value is the height of the text.
KESTREL_API int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
#define DrawText DrawTextW

// Icons, frame controls and drawing states.
#ifndef DFC_BUTTON
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
// The low bits are read according to the DFC_ type, while the states from DFCS_INACTIVE upward
// combine with them.
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000
#endif

#ifndef DST_ICON
#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000
typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);
#endif

#ifndef DI_NORMAL
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
// The union of DI_MASK and DI_IMAGE, the usual choice for a transparent icon.
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
typedef struct _ICONINFO {
    // TRUE for an icon, FALSE for a cursor; the hotspot matters for a cursor.
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // When hbmColor is NULL this holds two stacked masks, so a 32 by 32 icon needs a bitmap 64
    // high.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
#endif


#ifndef LR_DEFAULTCOLOR
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
// A shared image belongs to the system and must not be destroyed by the caller.
#define LR_SHARED 0x00008000
#endif


// Icons keep colours with alpha (or the mask's transparency); DestroyIcon
// ends one. LoadImage reads RT_BITMAP and RT_GROUP_ICON resources, or .bmp
// and .ico files with LR_LOADFROMFILE; cx and cy 0 take an icon at its own
// size (the first image of its group), LR_DEFAULTSIZE at 32 by 32.
KESTREL_API HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
// The two bitmaps placed in the structure are new, and the caller deletes them.
KESTREL_API BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
KESTREL_API BOOL WINAPI DestroyIcon(HICON hIcon);
KESTREL_API HICON WINAPI CopyIcon(HICON hIcon);
KESTREL_API BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                                   HBRUSH hbrFlickerFreeDraw, UINT diFlags);
KESTREL_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
KESTREL_API BOOL WINAPI DrawStateW(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x,
                                   int y, int cx, int cy, UINT uFlags);
KESTREL_API BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);
// type decides what the returned HANDLE is, and with it both the cast and the matching way to free
// it.
KESTREL_API HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
KESTREL_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
KESTREL_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
#define DrawState DrawStateW
#define LoadImage LoadImageW
#define LoadIcon LoadIconW
#define LoadBitmap LoadBitmapW

// Device contexts of the screen (hWnd NULL) and of windows (through the
// window manager's provider, see <kestrel/gdi_device.h>).
KESTREL_API HDC WINAPI GetDC(HWND hWnd);
KESTREL_API HDC WINAPI GetWindowDC(HWND hWnd);
// hWnd should be the window the context was obtained for, because it decides whether the window
// provider gets the call.
KESTREL_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
KESTREL_API HWND WINAPI WindowFromDC(HDC hDC);
