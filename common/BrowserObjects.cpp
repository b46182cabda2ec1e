/*
 * Gives each browser object its component managers and creates the bar component. Factories are
 * installed once per process in two slots. A getter first looks for a manager pointer stored as a
 * property on the browser, and only if there is none does it run the slot's factory and store the
 * result. The slots are shared between threads and are accessed under one lock.
 */
#include <mutex>
#include <utility>

#include "BrowserObjects.h"

#include <shellapi.h>

#include "Language.h"

const WCHAR kComponentManagerProperty[] = u"3455D989-81AF-4942-8D70-5AF74B63B37F";
const WCHAR kComponentManagerAliasProperty[] = u"0B365FB1-A5E1-4EFB-8CB6-057256DAD3C8";

namespace {

const WCHAR kDownloadPageUrl[] = u"https://kestrel.osprey.example/download/";

enum : UINT {
    IDS_KESTREL_NOT_FOUND = 61445,
    IDS_KESTREL_TOO_OLD = 327,
};

// Site calls on several tab threads may install at once.
std::mutex g_slotsLock;
ComponentManagerFactory g_managerFactory;
ComponentManagerFactory g_aliasFactory;

// The first factory stays unless force is set. The caller's factory is emptied either way, so only
// the return value tells whether it was taken.
BOOL Install(ComponentManagerFactory& slot, ComponentManagerFactory& factory, BOOL force)
{
    BOOL taken = FALSE;
    {
        std::lock_guard<std::mutex> guard(g_slotsLock);
        if (!slot || force) {
            slot = std::move(factory);
            taken = TRUE;
        }
    }
    factory = nullptr;
    return taken;
}

// Works on a copy so that the lock is not held while the factory runs.
ComponentManagerFactory Copy(const ComponentManagerFactory& slot)
{
    std::lock_guard<std::mutex> guard(g_slotsLock);
    return slot;
}

// The pointer is stored as a plain 64-bit integer, so neither reading nor clearing the variant
// touches a reference count. A missing property, another type or 0 gives null.
IKSTComponentManager2* ReadProperty(IWebBrowser2* browser, LPCWSTR name)
{
    BSTR n = SysAllocString(name);
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = browser->GetProperty(n, &v);
    SysFreeString(n);
    IKSTComponentManager2* manager = nullptr;
    if (SUCCEEDED(hr) && v.vt == VT_I8 && v.llVal != 0)
        manager = reinterpret_cast<IKSTComponentManager2*>(static_cast<LONG_PTR>(v.llVal));
    VariantClear(&v);
    return manager;
}

void WriteProperty(IWebBrowser2* browser, LPCWSTR name, IKSTComponentManager2* manager)
{
    BSTR n = SysAllocString(name);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I8;
    v.llVal = static_cast<LONGLONG>(reinterpret_cast<LONG_PTR>(manager));
    browser->PutProperty(n, v);
    SysFreeString(n);
}

IKSTComponentManager2* GetOrMake(IWebBrowser2* browser, LPCWSTR property, const ComponentManagerFactory& slot)
{
    if (!browser)
        return nullptr;
    if (IKSTComponentManager2* manager = ReadProperty(browser, property))
        return manager;
    ComponentManagerFactory factory = Copy(slot);
    if (!factory)
        return nullptr;
    IKSTComponentManager2* manager = factory(browser);
    // A null manager is stored as 0, which ReadProperty treats as absent, so the next call tries
    // the factory again.
    WriteProperty(browser, property, manager);
    return manager;
}

void OfferDownloadPage(UINT textId)
{
    CString text;
    LoadTranslatedString(text, textId);
    if (MessageBox(nullptr, text, u"Kestrel", MB_ICONWARNING | MB_YESNO) == IDYES)
        ShellExecute(nullptr, u"open", kDownloadPageUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

BOOL InstallComponentManagerFactory(ComponentManagerFactory& factory, BOOL force)
{
    return Install(g_managerFactory, factory, force);
}

BOOL InstallComponentAliasFactory(ComponentManagerFactory& factory, BOOL force)
{
    return Install(g_aliasFactory, factory, force);
}

IKSTComponentManager2* GetComponentManager(IWebBrowser2* browser)
{
    return GetOrMake(browser, kComponentManagerProperty, g_managerFactory);
}

IKSTComponentManager2* GetComponentManagerAlias(IWebBrowser2* browser)
{
    if (!browser)
        return nullptr;
    // Called for its effect: the main manager's factory gets its turn before the alias factory
    // runs.
    GetComponentManager(browser);
    return GetOrMake(browser, kComponentManagerAliasProperty, g_aliasFactory);
}

// Returns null after offering the download page if the bar's class cannot be created or lacks the
// factory interface; the latter counts as a version that is too old. A null from CreateComponent
// is passed on without a prompt.
IKSTComponentObject* CreateBarComponent(HWND parent, IWebBrowser2** browser, HMODULE urlMonikerLibrary,
                                        int versionIndex, BSTR* title)
{
    IDispatch* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_KestrelPaneVerticalBar, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object))) ||
        !object) {
        OfferDownloadPage(IDS_KESTREL_NOT_FOUND);
        return nullptr;
    }
    IKSTComponentFactory* factory = nullptr;
    if (FAILED(object->QueryInterface(IID_IKSTComponentFactory, reinterpret_cast<void**>(&factory))) || !factory) {
        object->Release();
        OfferDownloadPage(IDS_KESTREL_TOO_OLD);
        return nullptr;
    }
    IKSTComponentObject* component = factory->CreateComponent(parent, browser, urlMonikerLibrary, versionIndex, title);
    // Both helper references end here; the caller gets only the component.
    factory->Release();
    object->Release();
    return component;
}
