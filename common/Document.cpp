// The page's windows and rectangle, the base of its URLs and the labels of
// its frames.
#include <functional>

#include "Utilities.h"

#include <exdisp.h>
#include <mshtml.h>
#include <oleidl.h>
#include <servprov.h>
#include <shlguid.h>

namespace {

// Releases what it holds when the call ends.
template <class T>
class Held {
public:
    Held() = default;
    ~Held()
    {
        if (p_)
            p_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T** operator&() { return &p_; }
    void** Out() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The browser's document as an HTML document.
bool BrowserDocument(IWebBrowser2* browser, Held<IHTMLDocument2>& document)
{
    if (!browser)
        return false;
    Held<IDispatch> dispatch;
    if (FAILED(browser->get_Document(&dispatch)) || !dispatch)
        return false;
    return SUCCEEDED(dispatch->QueryInterface(IID_IHTMLDocument2, document.Out())) && document;
}

CString Text(BSTR b)
{
    CString s(b ? b : u"");
    SysFreeString(b);
    return s;
}

const int kMaxParents = 102;

}  // namespace

BOOL GetDocumentScreenRect(RECT& rect, IWebBrowser2* browser)
{
    Held<IHTMLDocument2> document;
    if (!BrowserDocument(browser, document))
        return FALSE;
    Held<IHTMLWindow2> window;
    Held<IHTMLWindow3> window3;
    if (FAILED(document->get_parentWindow(&window)) || !window ||
        FAILED(window->QueryInterface(IID_IHTMLWindow3, window3.Out())) || !window3)
        return FALSE;
    Held<IHTMLDocument3> document3;
    Held<IHTMLElement> root;
    if (FAILED(document->QueryInterface(IID_IHTMLDocument3, document3.Out())) || !document3 ||
        FAILED(document3->get_documentElement(&root)) || !root)
        return FALSE;
    LONG left = 0, top = 0, width = 0, height = 0;
    if (FAILED(window3->get_screenLeft(&left)) || FAILED(window3->get_screenTop(&top)) ||
        FAILED(root->get_offsetWidth(&width)) || FAILED(root->get_offsetHeight(&height)))
        return FALSE;
    rect.left = left;
    rect.top = top;
    rect.right = left + width;
    rect.bottom = top + height;
    return TRUE;
}

BOOL GetDocumentWindowHandle(IWebBrowser2* browser, HWND& window)
{
    window = nullptr;
    Held<IHTMLDocument2> document;
    if (!BrowserDocument(browser, document))
        return FALSE;
    Held<IOleWindow> oleWindow;
    if (FAILED(document->QueryInterface(IID_IOleWindow, oleWindow.Out())) || !oleWindow)
        return FALSE;
    HWND hwnd = nullptr;
    if (FAILED(oleWindow->GetWindow(&hwnd)) || !hwnd)
        return FALSE;
    window = hwnd;
    return TRUE;
}

BOOL GetComputedStyleDeclaration(IHTMLElement* element, IHTMLCSSStyleDeclaration** style)
{
    if (!style)
        return FALSE;
    *style = nullptr;
    Held<IHTMLDOMNode> node;
    Held<IDispatch> dispatch;
    Held<IHTMLDocument7> document;
    Held<IHTMLWindow2> window;
    Held<IHTMLWindow7> window7;
    if (!element || FAILED(element->QueryInterface(IID_IHTMLDOMNode, node.Out())) || !node ||
        FAILED(element->get_document(&dispatch)) || !dispatch ||
        FAILED(dispatch->QueryInterface(IID_IHTMLDocument7, document.Out())) || !document ||
        FAILED(document->get_defaultView(&window)) || !window ||
        FAILED(window->QueryInterface(IID_IHTMLWindow7, window7.Out())) || !window7)
        return FALSE;
    return SUCCEEDED(window7->getComputedStyle(node.get(), nullptr, style)) && *style;
}

BOOL GetDocumentWindowDC(IWebBrowser2* browser, HWND& window, HDC& dc)
{
    dc = nullptr;
    if (!GetDocumentWindowHandle(browser, window))
        return FALSE;
    dc = GetWindowDC(window);
    return dc != nullptr;
}

HWND GetBrowserTopWindow(IWebBrowser2* browser)
{
    HWND window = nullptr;
    if (!GetDocumentWindowHandle(browser, window))
        return nullptr;
    for (int i = 0; i < kMaxParents; ++i) {
        HWND parent = GetParent(window);
        if (!parent)
            break;
        window = parent;
    }
    return window;
}

HWND GetSiteTopWindow(IHTMLDocument2* document)
{
    if (!document)
        return nullptr;
    Held<IHTMLWindow2> window;
    Held<IServiceProvider> services;
    Held<IWebBrowser2> browser;
    if (FAILED(document->get_parentWindow(&window)) || !window ||
        FAILED(window->QueryInterface(IID_IServiceProvider, services.Out())) || !services ||
        FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.Out())) || !browser)
        return nullptr;
    return GetBrowserTopWindow(browser.get());
}

BOOL GetDocumentBaseHref(IHTMLDocument2* document, CString& href)
{
    href.Empty();
    if (!document)
        return FALSE;
    Held<IHTMLDocument3> document3;
    Held<IHTMLElementCollection> bases;
    BSTR tag = SysAllocString(u"BASE");
    bool listed = SUCCEEDED(document->QueryInterface(IID_IHTMLDocument3, document3.Out())) && document3 &&
                  SUCCEEDED(document3->getElementsByTagName(tag, &bases)) && bases;
    SysFreeString(tag);
    if (listed) {
        VARIANT name, index;
        VariantInit(&name);
        VariantInit(&index);
        name.vt = VT_I4;
        name.lVal = 0;
        index.vt = VT_I4;
        index.lVal = 0;
        Held<IDispatch> first;
        Held<IHTMLBaseElement> base;
        BSTR value = nullptr;
        if (SUCCEEDED(bases->item(name, index, &first)) && first &&
            SUCCEEDED(first->QueryInterface(IID_IHTMLBaseElement, base.Out())) && base &&
            SUCCEEDED(base->get_href(&value)))
            href = Text(value);
        else
            SysFreeString(value);
    }
    if (href.IsEmpty()) {
        BSTR url = nullptr;
        if (SUCCEEDED(document->get_URL(&url)))
            href = Text(url);
        else
            SysFreeString(url);
    }
    return !href.IsEmpty();
}

void GetFrameLabel(IHTMLDocument2* frameDocument, IHTMLDocument2* parentDocument, CString& label)
{
    Held<IHTMLElement> body;
    BSTR tag = nullptr;
    if (!parentDocument || FAILED(parentDocument->get_body(&body)) || !body || FAILED(body->get_tagName(&tag))) {
        SysFreeString(tag);
        label = u"<?frame?/?iframe?>";
        return;
    }
    label = Text(tag).CompareNoCase(u"BODY") == 0 ? u"<IFRAME>" : u"<FRAME>";
    if (!frameDocument)
        return;
    Held<IHTMLWindow2> window;
    BSTR name = nullptr;
    if (SUCCEEDED(frameDocument->get_parentWindow(&window)) && window && SUCCEEDED(window->get_name(&name))) {
        CString text = Text(name);
        if (!text.IsEmpty())
            label += u" name=" + text;
    } else {
        SysFreeString(name);
    }
    BSTR url = nullptr;
    if (SUCCEEDED(frameDocument->get_URL(&url))) {
        CString text = Text(url);
        if (!text.IsEmpty())
            label += u" src=" + text;
    } else {
        SysFreeString(url);
    }
}
