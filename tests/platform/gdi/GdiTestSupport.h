// A memory DC over a top-down 32-bit DIB section, so tests can read pixels
// straight from the bits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>

namespace gdi_test {

// Gives the tests a drawing surface whose pixels can be checked without asking GDI. Canvas selects
// a 32-bit bitmap into a memory DC: drawing goes through the DC, checking reads the same memory
// through a pointer. Stored pixels keep red in bits 16-23 while a COLORREF keeps it in the low
// byte, so they are converted before they are compared. The rectangle helpers test and print the
// bounds that Canvas finds.
inline COLORREF Rgb(std::uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    std::uint32_t* bits = nullptr;
    int width, height;

    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : width(w), height(h)
    {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        // A negative height puts the top row first in memory, which At relies on when it computes
        // y * width + x.
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        oldBitmap = SelectObject(dc, bitmap);
        Fill(fill);
    }
    ~Canvas()
    {
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A copy would free the same handles a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    COLORREF At(int x, int y) const { return Rgb(bits[y * width + x]); }
    int Count(COLORREF c) const
    {
        int n = 0;
        for (int i = 0; i < width * height; ++i)
            n += Rgb(bits[i]) == c;
        return n;
    }
    // Bounding box of the pixels that differ from `background`; empty when none.
    RECT InkBounds(COLORREF background) const
    {
        // Starts inside out, so the first differing pixel sets all four edges: a lone one at (3,
        // 4) gives (3,4)-(4,5).
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        // Any pixel found makes right at least 1, so 0 means there was none.
        if (r.right == 0)
            r = RECT{0, 0, 0, 0};
        return r;
    }
};

inline bool Inside(const RECT& inner, const RECT& outer)
{
    // Shared edges count as inside. An empty result at (0, 0) is not inside a box that starts at
    // (10, 10).
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline std::string Str(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

}  // namespace gdi_test
