// The listener window's update check and the action of its prompt.
#include <cwchar>

#include "ListenerWindowKST.h"

#include <objbase.h>

#include "KestrelAgent_h.h"
#include "Language.h"
#include "SettingsStore.h"
#include "UpdateCheck.h"
#include "Utilities.h"

#define IDS_NEW_VERSION_FOUND 166

const WCHAR kDefaultVersionUrl[] = u"http://kestrel.osprey.example/checkversion2.php";

namespace {

const WCHAR kOptions[] = u"Options";
const WCHAR kFrequencyName[] = u"CheckUpdateFrequency";
const WCHAR kLastCheckName[] = u"LastVersionCheck";

// Seconds between checks for the frequencies 1 to 3; 4 is never.
const LONGLONG kIntervals[] = {86400, 604800, 2592000};

// The longest URL the browser takes, with its terminator.
const DWORD kUrlChars = 2084;

// Puts the thread in an apartment for the scope; one already in an
// apartment stays in its own.
class ComApartment {
public:
    ComApartment() : m_hr(::CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(m_hr))
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT m_hr;
};

}  // namespace

CString GetVersionCheckUrl()
{
    CString url;
    HKEY key = NULL;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KST_INSTALL_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        WCHAR buffer[kUrlChars] = {};
        DWORD type = 0;
        DWORD size = sizeof(buffer) - sizeof(WCHAR);
        if (::RegQueryValueExW(key, KST_VERSION_URL_VALUE, NULL, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ)) {
            buffer[size / sizeof(WCHAR)] = 0;
            url = buffer;
            url.Trim();
        }
        ::RegCloseKey(key);
    }
    if (url.IsEmpty())
        url = kDefaultVersionUrl;
    return url;
}

// The window has no run-time class between it and CWnd.
IMPLEMENT_DYNCREATE(CListenerWindowKST, CWnd)

BEGIN_MESSAGE_MAP(CListenerWindowKST, CListenerWindow)
    ON_MESSAGE(WM_KST_CHECKUPDATE, &CListenerWindowKST::OnCheckUpdate)
END_MESSAGE_MAP()

CListenerWindow* CreateListenerWindowKST() { return new CListenerWindowKST; }

void CListenerWindowKST::OnListenerStart()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    PostMessage(WM_KST_CHECKUPDATE, 0, 0);
}

LRESULT CListenerWindowKST::OnCheckUpdate(WPARAM, LPARAM)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The settings go through KestrelAgent, and the listener thread has no
    // apartment of its own.
    ComApartment apartment;
    CKSTSettingsStore settings(KST_SETTINGS_BASE_KEY);
    int frequency = settings.GetInt(kOptions, kFrequencyName);
    if (frequency < 1 || frequency > 4)
        frequency = 2;
    if (frequency == 4)
        return 0;
    const LONGLONG interval = kIntervals[frequency - 1];

    // Seconds in 64 bits: a 32-bit count turns negative in 2038.
    std::u16string lastText = settings.GetString(kOptions, kLastCheckName);
    LONGLONG last = lastText.empty() ? 0 : _wtoi64(lastText.c_str());
    if (last == -1)
        last = 0;
    const LONGLONG now = GetUnixTimeMs() / 1000;
    if (now - last <= interval)
        return 0;

    CString url = GetVersionCheckUrl();
    url += u"?osversion=";
    url += EscapeUrl(GetOsVersionString());
    CString prompt;
    LoadTranslatedString(prompt, IDS_NEW_VERSION_FOUND);
    StartUpdateCheck(GetModuleVersionString(AfxGetInstanceHandle()), url, prompt, u"Kestrel", NULL,
                     &OpenDownloadPageViaAgent, TRUE);

    WCHAR nowText[32];
    swprintf_s(nowText, _countof(nowText), u"%lld", static_cast<long long>(now));
    settings.SetString(nowText, kOptions, kLastCheckName);
    return 0;
}

void OpenDownloadPageViaAgent()
{
    // Runs on the check's worker thread, which has no apartment of its own.
    ComApartment apartment;
    IKestrelBrokerProcess* broker = NULL;
    if (SUCCEEDED(::CoCreateInstance(CLSID_KestrelBrokerProcess, NULL, CLSCTX_LOCAL_SERVER, IID_IKestrelBrokerProcess,
                                     reinterpret_cast<void**>(&broker)))) {
        BSTR command = ::SysAllocString(u"JSScriptHook");
        BSTR first = NULL;
        BSTR second = NULL;
        if (command)
            broker->action(&command, &first, &second);
        ::SysFreeString(command);
        ::SysFreeString(first);
        ::SysFreeString(second);
        broker->Release();
    }
}
