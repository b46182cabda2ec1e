/*
 * Draws the bar and turns mouse input on it into position percentages for the parent dialog. A
 * button press captures the mouse, each move during the drag asks the parent for its range and
 * reports a percentage back, and release or loss of the capture ends the drag. The drag and hot
 * flags steer both the mouse handling and the colours, so a change of either is followed by a
 * repaint.
 */
#include "Splitter.h"

#include <afxdrawmanager.h>

#include "DialogBase.h"

IMPLEMENT_DYNAMIC(CHorizontalSplitter, CStatic)

BEGIN_MESSAGE_MAP(CHorizontalSplitter, CStatic)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_CAPTURECHANGED()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CHorizontalSplitter::CHorizontalSplitter()
    : m_bDragging(false),
      m_bHot(false),
      m_hCursor(::LoadCursorW(NULL, IDC_SIZENS)),
      m_bBottomLine(false),
      m_nSplitterID(0)
{
}

// Nothing to free: LoadCursorW hands out a shared system cursor, which must not be destroyed.
CHorizontalSplitter::~CHorizontalSplitter() = default;

void CHorizontalSplitter::Redraw()
{
    // Synchronous, so the state colour shows while the parent relays out.
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The capture keeps moves coming after the pointer has left the thin bar; without it a quick drag
// would stop at the edge.
BOOL CHorizontalSplitter::BeginDrag()
{
    SetCapture();
    m_bDragging = true;
    Redraw();
    return TRUE;
}

BOOL CHorizontalSplitter::EndDrag()
{
    // A release of the button gets here twice, directly and through the capture change; the second
    // call finds the flag cleared and stops.
    if (!m_bDragging)
        return FALSE;
    // Cleared first: releasing the capture comes back here via WM_CAPTURECHANGED.
    m_bDragging = false;
    ::ReleaseCapture();
    Redraw();
    return TRUE;
}

BOOL CHorizontalSplitter::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // TRUE ends the handling of WM_SETCURSOR; passing it on would let the default processing put
    // its own cursor back.
    if (pWnd && pWnd->GetSafeHwnd() == m_hWnd && m_hCursor) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CHorizontalSplitter::OnLButtonDown(UINT nFlags, CPoint point)
{
    BeginDrag();
    CStatic::OnLButtonDown(nFlags, point);
}

void CHorizontalSplitter::OnLButtonUp(UINT nFlags, CPoint point)
{
    EndDrag();
    CStatic::OnLButtonUp(nFlags, point);
}

void CHorizontalSplitter::OnCaptureChanged(CWnd* pWnd)
{
    EndDrag();
    CStatic::OnCaptureChanged(pWnd);
}

void CHorizontalSplitter::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        CDialogKST* parent = dynamic_cast<CDialogKST*>(GetParent());
        if (parent) {
            RECT area = {0, 0, 0, 0};
            RECT limits = {0, 0, 0, 0};
            parent->GetSplitterRange(m_nSplitterID, area, limits);
            CPoint pt = point;
            ::MapWindowPoints(m_hWnd, parent->GetSafeHwnd(), &pt, 1);
            int y = pt.y;
            if (y < limits.top)
                y = limits.top;
            else if (y > limits.bottom)
                y = limits.bottom;
            int height = area.bottom - area.top;
            // With an area from 0 to 500 and the pointer at 200 this gives 40; an area without
            // height gives 0 instead of a division by zero.
            int percent = height == 0 ? 0 : (y - area.top) * 100 / height;
            // A position above the area (limits outside it) is the top, not a
            // negative share that would wrap as an unsigned percentage.
            if (percent < 0)
                percent = 0;
            parent->OnSplitterMoved(m_nSplitterID, unsigned(percent));
        }
    } else if (!m_bHot) {
        // Leave tracking is one-shot, so the flag asks for it once per visit and OnMouseLeave
        // clears it for the next.
        m_bHot = true;
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = HOVER_DEFAULT;
        ::TrackMouseEvent(&tme);
        Redraw();
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CHorizontalSplitter::OnMouseHover(UINT nFlags, CPoint point) { CStatic::OnMouseHover(nFlags, point); }

void CHorizontalSplitter::OnMouseLeave()
{
    m_bHot = false;
    Redraw();
    CStatic::OnMouseLeave();
}

void CHorizontalSplitter::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect rc;
    GetClientRect(&rc);
    CDrawingManager dm(*dc);
    // The line takes the last row and the gradient is then shortened and clipped, so it cannot
    // paint over it: at height 4 the line is row 3 and the gradient rows 0 to 2.
    if (m_bBottomLine) {
        dm.DrawLine(rc.left, rc.bottom - 1, rc.right, rc.bottom - 1, RGB(130, 135, 144));
        if (rc.bottom > rc.top)
            --rc.bottom;
        ::IntersectClipRect(dc->GetSafeHdc(), rc.left, rc.top, rc.right, rc.bottom);
    }
    COLORREF start, finish;
    // Dragging is tested first, since the bar is often hot as well.
    if (m_bDragging) {
        start = RGB(255, 189, 105);
        finish = RGB(251, 140, 60);
    } else if (m_bHot) {
        start = RGB(255, 254, 228);
        finish = RGB(255, 215, 103);
    } else {
        start = RGB(224, 237, 255);
        finish = RGB(173, 209, 255);
    }
    dm.FillGradient(rc, start, finish, TRUE, 0, 0);
}
