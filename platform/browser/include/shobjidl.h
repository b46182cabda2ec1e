// Band objects of the browser frame: docking windows, desk bands and input
// objects with their site.
#pragma once

#include <ocidl.h>
#include <oleidl.h>

#if __has_include(<winuser.h>)
#include <winuser.h>
#endif

// Declares what a toolbar or another band answers to live in a browser frame. The frame shows,
// resizes and closes the band as a docking window, asks IDeskBand for its sizes and title, and
// passes activation and keys through IInputObject. The band reports changes of focus back through
// IInputObjectSite.
struct IDockingWindow : public IOleWindow {
    STDMETHOD(ShowDW)(BOOL fShow) PURE;
    STDMETHOD(CloseDW)(DWORD dwReserved) PURE;
    STDMETHOD(ResizeBorderDW)(LPCRECT prcBorder, IUnknown* punkToolbarSite, BOOL fReserved) PURE;
};
KESTREL_DEFINE_IID(IDockingWindow, "012DD920-7B26-11D0-8CA9-00A0C92DBFE8");

// Bits of dwMask in DESKBANDINFO; each names one field that is asked for.
#define DBIM_MINSIZE 0x0001
#define DBIM_MAXSIZE 0x0002
#define DBIM_INTEGRAL 0x0004
#define DBIM_ACTUAL 0x0008
#define DBIM_TITLE 0x0010
#define DBIM_MODEFLAGS 0x0020
#define DBIM_BKCOLOR 0x0040

// Bits of dwModeFlags, which the band gives back.
#define DBIMF_NORMAL 0x0000
#define DBIMF_FIXED 0x0001
#define DBIMF_FIXEDBMP 0x0004
#define DBIMF_VARIABLEHEIGHT 0x0008
#define DBIMF_UNDELETEABLE 0x0010
#define DBIMF_DEBOSSED 0x0020
#define DBIMF_BKCOLOR 0x0040
#define DBIMF_USECHEVRON 0x0080
#define DBIMF_BREAK 0x0100
#define DBIMF_ADDTOFRONT 0x0200
#define DBIMF_TOPALIGN 0x0400
#define DBIMF_NOGRIPPER 0x0800
#define DBIMF_ALWAYSGRIPPER 0x1000
#define DBIMF_NOMARGINS 0x2000

// Values of the dwViewMode that GetBandInfo receives.
#define DBIF_VIEWMODE_NORMAL 0x0000
#define DBIF_VIEWMODE_VERTICAL 0x0001
#define DBIF_VIEWMODE_FLOATING 0x0002
#define DBIF_VIEWMODE_TRANSPARENT 0x0004

// The caller sets dwMask, and the band fills the fields it names.
typedef struct DESKBANDINFO {
    DWORD dwMask;
    POINTL ptMinSize;
    POINTL ptMaxSize;
    POINTL ptIntegral;
    POINTL ptActual;
    // Room for 255 characters and the closing null.
    WCHAR wszTitle[256];
    DWORD dwModeFlags;
    COLORREF crBkgnd;
} DESKBANDINFO;

struct IDeskBand : public IDockingWindow {
    STDMETHOD(GetBandInfo)(DWORD dwBandID, DWORD dwViewMode, DESKBANDINFO* pdbi) PURE;
};
KESTREL_DEFINE_IID(IDeskBand, "EB0FE172-1A3A-11D0-89B3-00A0C90A90AC");

struct IInputObject : public IUnknown {
    STDMETHOD(UIActivateIO)(BOOL fActivate, MSG* pMsg) PURE;
    STDMETHOD(HasFocusIO)() PURE;
    STDMETHOD(TranslateAcceleratorIO)(MSG* pMsg) PURE;
};
KESTREL_DEFINE_IID(IInputObject, "68284FAA-6A48-11D0-8C78-00C04FD918B4");

struct IInputObjectSite : public IUnknown {
    STDMETHOD(OnFocusChangeIS)(IUnknown* punkObj, BOOL fSetFocus) PURE;
};
KESTREL_DEFINE_IID(IInputObjectSite, "F1DB8392-7331-11D0-8C99-00A0C92DBFE8");
