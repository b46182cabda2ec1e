#include "HighlightElementWnd.h"

IMPLEMENT_DYNAMIC(CHightLightElementWnd, CWnd)

BEGIN_MESSAGE_MAP(CHightLightElementWnd, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CHightLightElementWnd::CHightLightElementWnd() : m_pElement(nullptr), m_pBrowser(nullptr), m_nZoom(100) {}

CHightLightElementWnd::~CHightLightElementWnd() { Forget(); }

void CHightLightElementWnd::Forget()
{
    if (m_pElement)
        m_pElement->Release();
    if (m_pBrowser)
        m_pBrowser->Release();
    m_pElement = nullptr;
    m_pBrowser = nullptr;
    m_rcElement.SetRectEmpty();
}

BOOL CHightLightElementWnd::CreateOverlay(HWND owner)
{
    // Translucent and transparent to the mouse, so the picker keeps seeing
    // the page beneath.
    return CreateEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS),
                    nullptr, WS_POPUP, 0, 0, 0, 0, owner, nullptr);
}

BOOL CHightLightElementWnd::ShowElement(IHTMLElement* element, IWebBrowser2* browser, int zoomPercent)
{
    if (element == m_pElement)
        return TRUE;
    Forget();
    m_nZoom = zoomPercent;
    if (!element) {
        if (m_hWnd)
            ShowWindow(SW_HIDE);
        return TRUE;
    }
    m_pElement = element;
    m_pElement->AddRef();
    m_pBrowser = browser;
    if (m_pBrowser)
        m_pBrowser->AddRef();
    IHTMLElement2* element2 = nullptr;
    IHTMLRect* rect = nullptr;
    if (SUCCEEDED(element->QueryInterface(IID_IHTMLElement2, reinterpret_cast<void**>(&element2))) && element2 &&
        SUCCEEDED(element2->getBoundingClientRect(&rect)) && rect) {
        LONG l = 0, t = 0, r = 0, b = 0;
        rect->get_left(&l);
        rect->get_top(&t);
        rect->get_right(&r);
        rect->get_bottom(&b);
        m_rcElement.SetRect(MulDiv(l, zoomPercent, 100), MulDiv(t, zoomPercent, 100), MulDiv(r, zoomPercent, 100),
                            MulDiv(b, zoomPercent, 100));
    }
    if (rect)
        rect->Release();
    if (element2)
        element2->Release();
    return TRUE;
}

void CHightLightElementWnd::OnDestroy()
{
    Forget();
    CWnd::OnDestroy();
}
