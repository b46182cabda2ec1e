// The element highlight: a translucent, mouse-transparent popup laid over the
// browser's view that paints an element's margin, border, padding and
// content boxes, and a small tooltip beside it with the element's name, size
// and position.
#pragma once

#include <afxwin.h>
#include <afxdialogex.h>
#include <exdisp.h>
#include <mshtml.h>

#include "KSTEditor.h"

class CDialogHighlightTooltip : public CDialogEx {
public:
    enum { IDD = 246, IDC_TOOLTIP_EDITOR = 272 };

    CDialogHighlightTooltip();

    CKSTEditor m_editor;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CHightLightElementWnd : public CWnd {
    DECLARE_DYNAMIC(CHightLightElementWnd)
public:
    CHightLightElementWnd();
    ~CHightLightElementWnd() override;

    BOOL CreateOverlay(HWND owner);
    // A null element hides the overlay. The element and the browser are held
    // until the next call; the same element again changes nothing.
    BOOL ShowElement(IHTMLElement* element, IWebBrowser2* browser, int zoomPercent);

    IHTMLElement* GetElement() const { return m_pElement; }
    // Screen coordinates of the document window at the last placement.
    const CRect& GetViewRect() const { return m_rcView; }
    // Each member holds the width of that side of the ring, zoom applied.
    const CRect& GetMarginWidths() const { return m_rcMarginWidths; }
    const CRect& GetBorderWidths() const { return m_rcBorderWidths; }
    const CRect& GetPaddingWidths() const { return m_rcPaddingWidths; }
    CDialogHighlightTooltip& GetTooltip() { return m_tooltip; }

protected:
    void AddFrameOffsets(RECT& rect, IHTMLDocument2* document);
    void ComputeBoxes(RECT& rect, int zoomPercent);
    void BuildTooltipText(const RECT& rect, POINT scroll, int zoomPercent, int& tipWidth, int& tipHeight);
    BOOL PlaceOverlay(RECT& rect, int tipWidth, int tipHeight);
    void SetMarginWidths(int top, int left, int bottom, int right, int zoomPercent);
    void SetBorderWidths(int top, int left, int bottom, int right, int zoomPercent);
    void SetPaddingWidths(int top, int left, int bottom, int right, int zoomPercent);

    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void HideAll();

    IHTMLElement* m_pElement;
    IWebBrowser2* m_pBrowser;
    CRect m_rcView;
    int m_nBorderMetric;
    CRect m_rcMarginWidths;
    CRect m_rcBorderWidths;
    CRect m_rcPaddingWidths;
    CDialogHighlightTooltip m_tooltip;
};
