// Solid brushes that the page-inspection windows paint with: made when the
// module loads, shared by the whole process and deleted when it unloads.
#pragma once

#include <windows.h>

enum InspectBrush {
    INSPECT_BRUSH_CONTENT,  // RGB(111,168,220)
    INSPECT_BRUSH_PADDING,  // RGB(147,196,125)
    INSPECT_BRUSH_BORDER,   // RGB(255,229,153)
    INSPECT_BRUSH_MARGIN,   // RGB(246,178,107)
    INSPECT_BRUSH_WHITE,
    INSPECT_BRUSH_COUNT
};

// Never null once the module is loaded; the caller does not delete it.
HBRUSH GetInspectBrush(InspectBrush which);
