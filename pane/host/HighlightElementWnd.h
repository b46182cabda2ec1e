// The overlay that shows the page where an element lies. This is its smallest
// form: a hidden popup owned by the browser's document window that keeps the
// element it was asked to show and that element's rectangle, without drawing.
#pragma once

#include <afxwin.h>
#include <exdisp.h>
#include <mshtml.h>

class CHightLightElementWnd : public CWnd {
    DECLARE_DYNAMIC(CHightLightElementWnd)
public:
    CHightLightElementWnd();
    ~CHightLightElementWnd() override;

    BOOL CreateOverlay(HWND owner);
    // A null element hides the overlay. The element and the browser are held
    // while shown.
    BOOL ShowElement(IHTMLElement* element, IWebBrowser2* browser, int zoomPercent);

    IHTMLElement* GetElement() const { return m_pElement; }
    // The element's bounding client rectangle scaled by the zoom; empty when
    // nothing is shown.
    const CRect& GetElementRect() const { return m_rcElement; }
    int GetZoomPercent() const { return m_nZoom; }

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Forget();

    IHTMLElement* m_pElement;
    IWebBrowser2* m_pBrowser;
    CRect m_rcElement;
    int m_nZoom;
};
