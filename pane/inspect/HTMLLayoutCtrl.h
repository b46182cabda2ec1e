// The DOM tab's Layout view: the box model of one element drawn as nested
// offset, margin, border and padding rectangles with the element's values on
// their sides, the content size in the middle and a few layout values below.
#pragma once

#include <afxwin.h>

#include <mshtml.h>

class CHTMLLayoutCtrl : public CWnd {
    DECLARE_DYNAMIC(CHTMLLayoutCtrl)
public:
    // The first control of the process registers the window class
    // "KST_MFC_HTMLayoutCtrl", so a dialog template can hold one.
    CHTMLLayoutCtrl();
    ~CHTMLLayoutCtrl() override;

    // Keeps `pElement` (may be null) and draws again.
    void SetElement(IHTMLElement* pElement);
    IHTMLElement* GetElement() const { return m_pElement; }

    // The drawing of WM_PAINT, into any DC, for a client rectangle at (0, 0).
    void Draw(CDC* pDC, const CRect& rcClient);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    IHTMLElement* m_pElement;
};
