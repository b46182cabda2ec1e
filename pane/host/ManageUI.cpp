#include "ManageUI.h"

#include <mshtml.h>
#include <servprov.h>

#include "BrowserObjects.h"
#include "ComponentManager.h"
#include "DialogBase.h"
#include "IEInstancesDialog.h"
#include "ListenerWindowKST.h"
#include "ModuleServices.h"
#include "ProtocolHooks.h"
#include "SettingsStore.h"
#include "ThreadTabs.h"

volatile LONG ManageUIInstanceCount = 0;
CMap<DWORD, DWORD, CKSTManageUI*, CKSTManageUI*> KeyboardHookOwners(10);
CMap<DWORD, DWORD, HHOOK, HHOOK> KeyboardHooks(10);

namespace {

// Guards both maps and the hot keys: every tab thread changes the maps, and
// each thread's hook procedure reads them.
CComAutoCriticalSection KeyboardHooksLock;

// In the order the hook procedure tests them.
enum { kToggleBarKey, kViewSourceKey, kSearchKey, kHotKeyCount };
KSTHotKey HotKeys[kHotKeyCount];

const WCHAR kStripWindowProperty[] = u"KESTRELSTRIP_HWND";

// Exactly two characters set the key: "C" first means Ctrl, anything else
// Alt; the second is the virtual key. Any other length leaves it as it is.
void ReadHotKey(LPCWSTR name, KSTHotKey& key)
{
    std::u16string value = CKSTSettingsStore(KST_SETTINGS_BASE_KEY).GetString(u"Options", name);
    if (value.size() != 2)
        return;
    key.enabled = 1;
    key.alt = value[0] != u'C';
    key.key = static_cast<WORD>(value[1]);
}

void ReadHotKeys()
{
    KSTHotKey keys[kHotKeyCount];
    {
        CComCritSecLock<CComAutoCriticalSection> lock(KeyboardHooksLock);
        memcpy(keys, HotKeys, sizeof keys);
    }
    ReadHotKey(u"HotKeyPlover", keys[kToggleBarKey]);
    ReadHotKey(u"HotKeySourceCode", keys[kViewSourceKey]);
    ReadHotKey(u"HotKeySearch", keys[kSearchKey]);
    CComCritSecLock<CComAutoCriticalSection> lock(KeyboardHooksLock);
    memcpy(HotKeys, keys, sizeof keys);
}

const LPARAM kContextCode = LPARAM(1) << 29;  // Alt is down
const LPARAM kPreviousState = LPARAM(1) << 30;
const LPARAM kTransitionState = LPARAM(1) << 31;

}  // namespace

CKSTManageUI::CKSTManageUI() : m_pSite(nullptr), m_pBrowser(nullptr), m_bSourceViewerOpen(0), m_bSiteUse(FALSE)
{
    HRESULT hr = m_lock.Init();
    if (FAILED(hr))
        AtlThrow(hr);
    if (InterlockedIncrement(&ManageUIInstanceCount) == 1) {
        InstallProtocolHooks(nullptr);
        ReadHotKeys();
    }
}

CKSTManageUI::~CKSTManageUI()
{
    RemoveKeyboardHook();
    if (InterlockedDecrement(&ManageUIInstanceCount) == 0)
        RemoveProtocolHooks();
    m_lock.Term();
    if (m_pBrowser)
        m_pBrowser->Release();
    if (m_pSite)
        m_pSite->Release();
}

void CKSTManageUI::FinalRelease()
{
    if (m_pSite || m_bSiteUse)
        SetSite(nullptr);
}

STDMETHODIMP CKSTManageUI::SetSite(IUnknown* pUnkSite)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // One use per object: a second site call without an unsite between takes
    // nothing more, and an unsite of an object that holds none gives nothing
    // back.
    if (pUnkSite && !m_bSiteUse) {
        m_bSiteUse = TRUE;
        IncrementActiveSiteCount();
        LockModuleServices(FALSE, CreateListenerWindowKST, TRUE);
    }
    BOOL giveBack = !pUnkSite && m_bSiteUse;
    if (giveBack)
        LockModuleServices(TRUE, CreateListenerWindowKST, TRUE);

    if (m_pSite) {
        {
            CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
            BrowserThreadHttpTabs.RemoveKey(::GetCurrentThreadId());
        }
        RemoveKeyboardHook();
        m_pSite->Release();
        m_pSite = nullptr;
        if (m_pBrowser) {
            m_pBrowser->Release();
            m_pBrowser = nullptr;
        }
    }

    if (pUnkSite) {
        m_pSite = pUnkSite;
        m_pSite->AddRef();
        CComQIPtr<IServiceProvider> services(pUnkSite);
        if (services &&
            FAILED(services->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowser))))
            m_pBrowser = nullptr;
        if (m_pBrowser) {
            InstallKeyboardHook();
            ComponentManagerFactory factory = CreateComponentManager;
            InstallComponentManagerFactory(factory, FALSE);
            GetComponentManager(m_pBrowser);
            CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
            DWORD thread = ::GetCurrentThreadId();
            if (!BrowserThreadHttpTabs.PLookup(thread))
                BrowserThreadHttpTabs.SetAt(thread, nullptr);
        }
    } else if (giveBack) {
        m_bSiteUse = FALSE;
        DecrementActiveSiteCount();
    }
    return S_OK;
}

STDMETHODIMP CKSTManageUI::GetSite(REFIID riid, void** ppvSite)
{
    if (!ppvSite)
        return E_POINTER;
    *ppvSite = nullptr;
    if (!m_pSite)
        return E_FAIL;
    return m_pSite->QueryInterface(riid, ppvSite);
}

void CKSTManageUI::InstallKeyboardHook()
{
    if (!m_pBrowser)
        return;
    CComCritSecLock<CComAutoCriticalSection> lock(KeyboardHooksLock);
    DWORD thread = ::GetCurrentThreadId();
    KeyboardHookOwners.SetAt(thread, this);
    HHOOK hook = nullptr;
    if (!KeyboardHooks.Lookup(thread, hook)) {
        hook = ::SetWindowsHookExW(WH_KEYBOARD, KeyboardHookProc, nullptr, thread);
        if (hook)
            KeyboardHooks.SetAt(thread, hook);
    }
}

void CKSTManageUI::RemoveKeyboardHook()
{
    if (!m_pBrowser)
        return;
    CComCritSecLock<CComAutoCriticalSection> lock(KeyboardHooksLock);
    DWORD thread = ::GetCurrentThreadId();
    KeyboardHookOwners.RemoveKey(thread);
    HHOOK hook = nullptr;
    if (KeyboardHooks.Lookup(thread, hook)) {
        ::UnhookWindowsHookEx(hook);
        KeyboardHooks.RemoveKey(thread);
    }
}

LRESULT CALLBACK CKSTManageUI::KeyboardHookProc(int code, WPARAM virtualKey, LPARAM keyData)
{
    DWORD thread = ::GetCurrentThreadId();
    HHOOK hook = nullptr;
    KSTHotKey keys[kHotKeyCount];
    {
        CComCritSecLock<CComAutoCriticalSection> lock(KeyboardHooksLock);
        KeyboardHooks.Lookup(thread, hook);
        memcpy(keys, HotKeys, sizeof keys);
    }
    // The first key-down only: never a release, never an auto-repeat.
    if (code >= 0 && !(keyData & kTransitionState) && !(keyData & kPreviousState)) {
        for (int i = 0; i < kHotKeyCount; ++i) {
            const KSTHotKey& key = keys[i];
            bool modifier = key.alt ? (keyData & kContextCode) != 0 : ::GetKeyState(VK_CONTROL) < 0;
            if (!key.enabled || !modifier || virtualKey != key.key)
                continue;
            // The owner is held for the call: the source viewer pumps
            // messages, and the tab may close meanwhile.
            CKSTManageUI* owner = nullptr;
            {
                CComCritSecLock<CComAutoCriticalSection> lock(KeyboardHooksLock);
                if (KeyboardHookOwners.Lookup(thread, owner) && owner)
                    owner->GetUnknown()->AddRef();
            }
            if (!owner)
                break;
            if (i == kToggleBarKey)
                owner->ToggleBar();
            else if (i == kViewSourceKey)
                owner->ViewSource();
            else
                owner->FocusToolbarSearch();
            owner->GetUnknown()->Release();
            return 1;
        }
    }
    return ::CallNextHookEx(hook, code, virtualKey, keyData);
}

void CKSTManageUI::ToggleBar()
{
    if (!m_pBrowser)
        return;
    if (IKSTComponentManager2* manager = GetComponentManager(m_pBrowser))
        manager->Toggle();
}

void CKSTManageUI::ViewSource()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!m_pBrowser)
        return;
    CComPtr<IDispatch> dispatch;
    if (FAILED(m_pBrowser->get_Document(&dispatch)) || !dispatch)
        return;
    CComQIPtr<IHTMLDocument2> document(dispatch);
    if (!document)
        return;
    {
        CComCritSecLock<CComCriticalSection> lock(m_lock);
        if (m_bSourceViewerOpen)
            return;
        m_bSourceViewerOpen = 1;
    }
    CString chosen;
    {
        CXPStyleContext style;
        CDialogIEInstances dialog;
        dialog.SetInstanceDocument(document);
        dialog.SetDocumentToSelect(document);
        dialog.DoModal();
        chosen = dialog.GetChosenURL();
    }
    {
        CComCritSecLock<CComCriticalSection> lock(m_lock);
        m_bSourceViewerOpen = 0;
    }
    if (m_pBrowser && !chosen.IsEmpty()) {
        CComBSTR url(chosen);
        m_pBrowser->Navigate(url, nullptr, nullptr, nullptr, nullptr);
    }
}

void CKSTManageUI::FocusToolbarSearch()
{
    if (!m_pBrowser)
        return;
    CComBSTR name(kStripWindowProperty);
    CComVariant window;
    if (FAILED(m_pBrowser->GetProperty(name, &window)) || window.vt != VT_I4 || window.lVal == 0)
        return;
    // Window handles fit in 32 bits.
    HWND toolbar = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(static_cast<ULONG>(window.lVal)));
    ::SendMessageW(toolbar, WM_KST_FOCUSSEARCH, 0, 0);
}
