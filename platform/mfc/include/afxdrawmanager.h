// Drawing helpers of the library's bars: lines, frames and gradient fills on
// a device context.
#pragma once

#include "afxwin.h"

class CDrawingManager : public CObject {
public:
    explicit CDrawingManager(CDC& dc) : m_dc(dc) {}

    // With bHorz the colour changes from the bottom (colorStart) to the top
    // (colorFinish) in horizontal bands; without it from the left
    // (colorStart) to the right (colorFinish). The flat percentages keep that
    // share of the rectangle at the start and the finish colour.
    void FillGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, BOOL bHorz = TRUE,
                      int nStartFlatPercentage = 0, int nEndFlatPercentage = 0);
    void FillGradient2(CRect rect, COLORREF colorStart, COLORREF colorFinish, int nAngle = 0);
    void DrawLine(int x1, int y1, int x2, int y2, COLORREF clrLine);
    void DrawRect(CRect rect, COLORREF clrFill, COLORREF clrLine);

protected:
    CDC& m_dc;
};
