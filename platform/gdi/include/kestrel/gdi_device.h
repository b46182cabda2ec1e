// The seam between GDI and the window manager.
//
// GDI owns the pixels: every drawing surface is an HBITMAP (32 bits per
// pixel). The screen is one such bitmap; GetDC(NULL) draws on it. Windows are
// the window manager's business: it decides where a window's pixels live (a
// backing bitmap per window, or straight on the screen bitmap) and hands out
// DCs for them with CreateSurfaceDC. GDI's GetDC/GetWindowDC/ReleaseDC pass
// every non-NULL window to the registered WindowDCProvider.
//
// "What the screen shows" is produced lazily: before anybody reads the screen
// (BitBlt or GetPixel from a screen DC), GDI runs the screen composer, which
// paints the visible windows onto the screen bitmap where they are. Every
// surface DC can carry such a before-read hook of its own. Hooks run outside
// GDI's lock and may call GDI; a hook is never re-entered on one thread.
#pragma once

#include <functional>

#include "wingdi.h"

namespace kestrel {

class WindowDCProvider {
public:
    // A DC for the client area (GetDC) or the whole window (GetWindowDC), or
    // NULL after SetLastError (e.g. ERROR_INVALID_WINDOW_HANDLE).
    virtual HDC GetDC(HWND hwnd) = 0;
    virtual HDC GetWindowDC(HWND hwnd) = 0;
    // ReleaseDC for a DC the provider handed out: 1 when released, else 0.
    virtual int ReleaseDC(HWND hwnd, HDC hdc) = 0;

protected:
    ~WindowDCProvider() = default;
};

// Registers the window manager (nullptr unregisters) and returns the one
// registered before. Without a provider, GetDC(hwnd) fails with
// ERROR_INVALID_WINDOW_HANDLE. When the window manager is part of the
// runtime, GDI registers its own window surfaces at load (see below).
WindowDCProvider* SetWindowDCProvider(WindowDCProvider* provider);

// A DC drawing on `target` with device point (0,0) at `origin` in the bitmap.
// Drawing is limited to `visible` (a region in bitmap coordinates, copied;
// NULL means the whole bitmap) and to whatever clip the caller selects on top.
// The DC is of type OBJ_DC: no bitmap can be selected into it, and the target
// bitmap cannot be deleted while the DC lives. WindowFromDC returns `window`.
// `beforeRead` runs before the DC's pixels are read as a source.
HDC CreateSurfaceDC(HBITMAP target, POINT origin, HRGN visible, HWND window,
                    std::function<void()> beforeRead = {});
// Moves a surface DC's origin and visible region (a window was moved or
// uncovered); clip regions the caller selected stay as they are.
BOOL SetSurfaceDCOrigin(HDC hdc, POINT origin, HRGN visible);

// The screen bitmap (never deleted; DeleteObject on it is a no-op) and its
// size: KESTREL_SCREEN_SIZE=WxH, default 1280x1024, read once.
HBITMAP ScreenBitmap();
SIZE ScreenSize();

// The composer that paints the visible windows onto the screen bitmap; it
// runs before every read of a screen DC. An empty function removes it. The
// composer registered before is returned.
std::function<void()> SetScreenComposer(std::function<void()> composer);

// Window surfaces, GDI's own provider and composer: each top-level window
// that is drawn has a backing bitmap of its window rectangle, and its
// children draw into it where they sit, clipped to their client area within
// their ancestors; children and siblings above are cut out as WS_CLIPCHILDREN
// and WS_CLIPSIBLINGS ask, and always from a BeginPaint DC. Reading a window DC gives what the window shows, children and classic
// frame included; a hidden top-level window keeps its pixels, a hidden child
// draws nowhere. The screen shows the desktop colour and every visible
// top-level window where it is, bottom of the z-order first.

}  // namespace kestrel
