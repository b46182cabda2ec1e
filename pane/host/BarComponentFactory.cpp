// IKSTComponentFactory::CreateComponent: the bar content, for the component
// manager and for outside hosts.
#include "ExplorerBar.h"

#include "DialogBase.h"
#include "InfoBarDialog.h"
#include "ListenerWindowKST.h"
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
        // Counted per version: the first bar of a version is where the HTTP
        // capture hooks are to be asked for on the host's library.
        InterlockedIncrement(&g_barsPerVersion[versionIndex]);
    }

    if (title) {
        CString text = CKestrelPaneBand::BarTitle(FALSE);
        *title = ::SysAllocString(text);
    }
    return static_cast<IKSTComponentObject*>(dialog);
}
