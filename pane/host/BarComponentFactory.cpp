// IKSTComponentFactory::CreateComponent: the bar content, for the component
// manager and for outside hosts.
#include "ExplorerBar.h"

#include "DialogBase.h"
#include "InfoBarDialog.h"
#include "ListenerWindowKST.h"
#include "ProtocolHooks.h"
#include "Utilities.h"

namespace {

// Bars made by outside hosts, per emulated browser version 4.0 to 10.0.
const int kVersionCount = 8;
LONG g_barsPerVersion[kVersionCount] = {};

}  // namespace

IKSTComponentObject* CreateBarComponentObject(HWND parent, IWebBrowser2** browser, HMODULE urlMonikerLibrary,
                                              int versionIndex, BSTR* title)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // An outside host names the browser version it emulates; one outside the
    // table is refused before anything is made.
    if (urlMonikerLibrary && (versionIndex < 0 || versionIndex >= kVersionCount))
        return nullptr;
    // Never given back: once a bar was shown the module stays loaded.
    StartListenerThread(CreateListenerWindowKST, FALSE);
    CXPStyleContext styleContext;

    CWnd* parentWnd = CWnd::FromHandle(parent);
    CInfoBarDialog* dialog = new CInfoBarDialog(parentWnd);
    dialog->SetBrowser(browser ? *browser : nullptr);
    if (!dialog->Create(CInfoBarDialog::IDD, parentWnd)) {
        delete dialog;
        return nullptr;
    }
    CRect client;
    ::GetClientRect(parent, &client);
    dialog->MoveWindow(&client);

    if (urlMonikerLibrary) {
        SetEmulatedIEVersion(versionIndex);
        // The first bar of a version asks for the HTTP capture hooks on the
        // host's library; they are installed once per process at most.
        if (InterlockedIncrement(&g_barsPerVersion[versionIndex]) == 1)
            InstallProtocolHooks(urlMonikerLibrary);
    }

    if (title) {
        CString text = CKestrelPaneBand::BarTitle(FALSE);
        *title = ::SysAllocString(text);
    }
    return static_cast<IKSTComponentObject*>(dialog);
}
