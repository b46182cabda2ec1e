/*
 * Draws gradients, lines and framed rectangles on the device context held in m_dc. FillGradient
 * does the gradient work by splitting the rectangle into two flat bands and a ramp between them,
 * while FillGradient2 turns an angle into a direction and a colour order for it.
 */
#include <algorithm>

#include <afxdrawmanager.h>

namespace {

TRIVERTEX Vertex(int x, int y, COLORREF c)
{
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    // Vertex colours have 16 bits a channel, so the 8-bit value moves to the high byte: 0xFF
    // becomes 0xFF00.
    v.Red = (COLOR16)(GetRValue(c) << 8);
    v.Green = (COLOR16)(GetGValue(c) << 8);
    v.Blue = (COLOR16)(GetBValue(c) << 8);
    v.Alpha = 0;
    return v;
}

}  // namespace

void CDrawingManager::FillGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, BOOL bHorz,
                                   int nStartFlatPercentage, int nEndFlatPercentage)
{
    if (rect.IsRectEmpty()) return;
    // With bHorz set the bands lie horizontally, so the colour changes along the height.
    int length = bHorz ? rect.Height() : rect.Width();
    int startFlat = length * std::max(0, std::min(100, nStartFlatPercentage)) / 100;
    // The end share is cut to what the start leaves, so the flat parts can't overlap. For a length
    // of 200 with 70 and 50 percent, the start takes 140 and the end 60, leaving no ramp.
    int endFlat = length * std::max(0, std::min(100 - std::max(0, nStartFlatPercentage), nEndFlatPercentage)) / 100;
    CRect ramp = rect;
    if (bHorz) {
        // From the bottom up: the start colour's flat part, the ramp, the finish's.
        if (startFlat) m_dc.FillSolidRect(rect.left, rect.bottom - startFlat, rect.Width(), startFlat, colorStart);
        if (endFlat) m_dc.FillSolidRect(rect.left, rect.top, rect.Width(), endFlat, colorFinish);
        ramp.top += endFlat;
        ramp.bottom -= startFlat;
    } else {
        if (startFlat) m_dc.FillSolidRect(rect.left, rect.top, startFlat, rect.Height(), colorStart);
        if (endFlat) m_dc.FillSolidRect(rect.right - endFlat, rect.top, endFlat, rect.Height(), colorFinish);
        ramp.left += startFlat;
        ramp.right -= endFlat;
    }
    if (ramp.IsRectEmpty()) return;
    TRIVERTEX v[2];
    if (bHorz) {
        // The first vertex is the top left, and the start colour belongs at the bottom, so the
        // colours are swapped here.
        v[0] = Vertex(ramp.left, ramp.top, colorFinish);
        v[1] = Vertex(ramp.right, ramp.bottom, colorStart);
    } else {
        v[0] = Vertex(ramp.left, ramp.top, colorStart);
        v[1] = Vertex(ramp.right, ramp.bottom, colorFinish);
    }
    GRADIENT_RECT r = {0, 1};
    m_dc.GradientFill(v, 2, &r, 1, bHorz ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void CDrawingManager::FillGradient2(CRect rect, COLORREF colorStart, COLORREF colorFinish, int nAngle)
{
    // Only the axis directions: 90 and 270 run vertically, the rest across.
    int a = ((nAngle % 360) + 360) % 360;
    // The angle is now within 0 to 359, so -90 arrives as 270; 45 falls through to left to right.
    if (a == 90) FillGradient(rect, colorStart, colorFinish, TRUE);
    else if (a == 270) FillGradient(rect, colorFinish, colorStart, TRUE);
    else if (a == 180) FillGradient(rect, colorFinish, colorStart, FALSE);
    else FillGradient(rect, colorStart, colorFinish, FALSE);
}

void CDrawingManager::DrawLine(int x1, int y1, int x2, int y2, COLORREF clrLine)
{
    CPen pen(PS_SOLID, 1, clrLine);
    CPen* old = m_dc.SelectObject(&pen);
    m_dc.MoveTo(x1, y1);
    m_dc.LineTo(x2, y2);
    // The pen must leave the device context before its destructor deletes it.
    m_dc.SelectObject(old);
}

void CDrawingManager::DrawRect(CRect rect, COLORREF clrFill, COLORREF clrLine)
{
    // (COLORREF)-1 skips the fill or the frame; the frame comes second so that the fill doesn't
    // cover it.
    if (clrFill != (COLORREF)-1) m_dc.FillSolidRect(&rect, clrFill);
    if (clrLine != (COLORREF)-1) {
        CBrush brush(clrLine);
        m_dc.FrameRect(&rect, &brush);
    }
}
