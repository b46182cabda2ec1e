#include "InspectElementMenu.h"

#include <mshtml.h>
#include <exdisp.h>
#include <oleidl.h>
#include <servprov.h>
#include <shlguid.h>

#include "BarTabs.h"
#include "ListenerWindowKST.h"
#include "ModuleServices.h"

namespace {

// Gannet's frame shows the bar when its window gets this (wParam 1).
constexpr UINT kGannetShowBar = 2003;

// The vertical band's class identifier as the browser names its bar.
const WCHAR kVerticalBar[] = u"{947E34E9-1D85-43CB-9CBF-5C492118FDD5}";

const WCHAR kOpenOnGannetFirst[] =
    u"Kestrel must be already opened on Gannet in order to use \"Inspect Element\". This limitation will be fixed "
    u"in a future version.";

// The band the browser keeps under the bar's name counts as shown only when
// its window is visible; a closed bar leaves the band sited but hidden.
bool IsBarShown(IWebBrowser2* browser)
{
    CComBSTR name(kVerticalBar);
    CComVariant band;
    if (FAILED(browser->GetProperty(name, &band)) || band.vt != VT_UNKNOWN || !band.punkVal)
        return false;
    CComQIPtr<IOleWindow> window(band.punkVal);
    HWND hwnd = nullptr;
    if (!window || FAILED(window->GetWindow(&hwnd)) || !hwnd)
        return false;
    return ::IsWindowVisible(hwnd) != FALSE;
}

HRESULT ShowBar(IWebBrowser2* browser)
{
    CComVariant name(kVerticalBar);
    CComVariant show;
    show.vt = VT_BOOL;
    show.boolVal = VARIANT_TRUE;
    return SUCCEEDED(browser->ShowBrowserBar(&name, &show, nullptr)) ? S_OK : E_FAIL;
}

// Gannet shows the bar itself when its frame, the parent of the shell
// browser's window, is asked to.
HRESULT AskGannetToShowBar(IWebBrowser2* browser)
{
    CComQIPtr<IServiceProvider> services(browser);
    CComPtr<IOleWindow> shell;
    if (!services ||
        FAILED(services->QueryService(SID_SShellBrowser, IID_IOleWindow, reinterpret_cast<void**>(&shell))) ||
        !shell)
        return E_FAIL;
    HWND window = nullptr;
    if (FAILED(shell->GetWindow(&window)) || !window)
        return E_FAIL;
    HWND frame = ::GetParent(window);
    if (!frame)
        return E_FAIL;
    ::SendMessageW(frame, kGannetShowBar, 1, 0);
    return S_OK;
}

}  // namespace

HRESULT CInspectElementMenu::FinalConstruct()
{
    LockModuleServices(FALSE, CreateListenerWindowKST, !HostedInGannet);
    return S_OK;
}

void CInspectElementMenu::FinalRelease() { LockModuleServices(TRUE, CreateListenerWindowKST, !HostedInGannet); }

STDMETHODIMP CInspectElementMenu::inspectElement(VARIANT* pvSrcElement, VARIANT* pvWindowTop)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!pvSrcElement || !pvWindowTop)
        return E_POINTER;
    if (pvSrcElement->vt != VT_DISPATCH || pvWindowTop->vt != VT_DISPATCH)
        return E_INVALIDARG;

    CComQIPtr<IHTMLElement> element(pvSrcElement->pdispVal);
    CComQIPtr<IHTMLWindow2> window(pvWindowTop->pdispVal);
    CComQIPtr<IServiceProvider> services(window);
    CComPtr<IWebBrowser2> browser;
    if (!element || !services ||
        FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) ||
        !browser)
        return E_UNEXPECTED;

    if (!HostedInGannet) {
        // The bar's content, and with it this thread's DOM tab, is made
        // before ShowBrowserBar returns.
        if (!IsBarShown(browser) && FAILED(ShowBar(browser)))
            return E_FAIL;
    } else if (FAILED(AskGannetToShowBar(browser))) {
        return E_FAIL;
    }

    // The tab belongs to this thread; it is used after the map's lock is left.
    CTabDOM* tab = DomTabsByThread::Find(::GetCurrentThreadId());
    if (!tab) {
        if (!HostedInGannet)
            return E_FAIL;
        AfxMessageBox(kOpenOnGannetFirst, MB_OK);
        return S_OK;
    }
    // An element not in the tree yet is simply not selected.
    tab->SelectElementInTree(TVI_ROOT, element);
    tab->ActivateSelf();
    return S_OK;
}
