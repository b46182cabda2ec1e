// KestrelPane's listener window: once it exists on the listener thread it runs
// the periodic update check.
#pragma once

#include "ListenerThread.h"

#define WM_KST_CHECKUPDATE 0x4403

class CListenerWindowKST : public CListenerWindow {
    DECLARE_DYNCREATE(CListenerWindowKST)
public:
    // Posts WM_KST_CHECKUPDATE, so the check runs from the window's loop.
    void OnListenerStart() override;

protected:
    afx_msg LRESULT OnCheckUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The factory handed to StartListenerThread.
CListenerWindow* CreateListenerWindowKST();

// The action of the update prompt: KestrelAgent opens the download page,
// since the browser process may not be allowed to.
void OpenDownloadPageViaAgent();

// The version server's address, an installation setting: HKEY_LOCAL_MACHINE
// Software\Osprey\Kestrel value "UpdateCheckURL", else kDefaultVersionUrl.
#define KST_INSTALL_KEY u"Software\\Osprey\\Kestrel"
#define KST_VERSION_URL_VALUE u"UpdateCheckURL"
extern const WCHAR kDefaultVersionUrl[];
CString GetVersionCheckUrl();
