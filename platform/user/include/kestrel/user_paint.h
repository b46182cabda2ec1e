// The seam between the window manager and the drawing layer. The window
// manager keeps update regions and sends WM_PAINT/WM_ERASEBKGND; the drawing
// layer owns device contexts and pixels. It installs these hooks once (e.g.
// from a static initialiser); until then BeginPaint hands out a null HDC and
// DefWindowProc's WM_ERASEBKGND erases nothing.
#pragma once

#include "windef.h"

namespace kestrel {

struct PaintDeviceHooks {
    // A DC for the client area of `hwnd`, clipped to `paint` (client
    // coordinates). Called on the window's own thread by BeginPaint.
    HDC (*beginPaint)(HWND hwnd, const RECT* paint) = nullptr;
    // Gives back the DC from beginPaint (EndPaint).
    void (*endPaint)(HWND hwnd, HDC hdc) = nullptr;
    // DefWindowProc(WM_ERASEBKGND): fill `rect` of the DC with the class
    // brush (a real brush or COLOR_x + 1). TRUE when something was erased.
    BOOL (*fillBackground)(HWND hwnd, HDC hdc, const RECT* rect, HBRUSH brush) = nullptr;
    // After a window's size or place changed, and after it was destroyed
    // (its handle is no longer a window then), so backing surfaces can follow.
    void (*windowMoved)(HWND hwnd) = nullptr;
    void (*windowDestroyed)(HWND hwnd) = nullptr;
};

// Installs the hooks (copied); nullptr removes them.
void SetPaintDeviceHooks(const PaintDeviceHooks* hooks);
// The hooks installed now (all null when none are).
PaintDeviceHooks GetPaintDeviceHooks();

}  // namespace kestrel
