#include "InspectBrushes.h"

namespace {

const COLORREF kColours[INSPECT_BRUSH_COUNT] = {0xDCA86F, 0x7DC493, 0x99E5FF, 0x6BB2F6, RGB(255, 255, 255)};

struct Brushes {
    Brushes()
    {
        for (int i = 0; i < INSPECT_BRUSH_COUNT; ++i)
            brush[i] = CreateSolidBrush(kColours[i]);
    }
    ~Brushes()
    {
        for (HBRUSH b : brush)
            if (b)
                DeleteObject(b);
    }
    HBRUSH brush[INSPECT_BRUSH_COUNT];
};

// A namespace-scope object, so the brushes exist from load to unload.
Brushes g_brushes;

}  // namespace

HBRUSH GetInspectBrush(InspectBrush which)
{
    return which >= 0 && which < INSPECT_BRUSH_COUNT ? g_brushes.brush[which] : nullptr;
}
