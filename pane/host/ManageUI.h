// The browser helper object: made by the browser for every browser window,
// it installs the HTTP capture hooks with the first instance of the process,
// gives its window a component manager, registers the window's thread as a
// browser thread and serves the three hot keys on that thread.
#pragma once

#include <afxwin.h>
#include <afxtempl.h>
#include <atlbase.h>
#include <atlcom.h>

#include <exdisp.h>
#include <ocidl.h>

#include "ExplorerBar.h"
#include "KestrelPane_h.h"

// Sent to KestrelStrip's toolbar window: put the focus into the search box.
#define WM_KST_FOCUSSEARCH 0x3400

#define IDR_KSTMANAGEUI_SCRIPT 108

struct KSTHotKey {
    BYTE enabled;
    BYTE alt;  // else Ctrl
    WORD key;  // virtual-key code
};

class CKSTManageUI;

// Live helper objects; interlocked.
extern volatile LONG ManageUIInstanceCount;
// Per thread, under the keyboard-hook lock: the object that serves the hot
// keys and the hook installed for them.
extern CMap<DWORD, DWORD, CKSTManageUI*, CKSTManageUI*> KeyboardHookOwners;
extern CMap<DWORD, DWORD, HHOOK, HHOOK> KeyboardHooks;

class ATL_NO_VTABLE CKSTManageUI : public CComObjectRootEx<CComSingleThreadModel>,
                                   public CComCoClass<CKSTManageUI, &CLSID_KSTManageUI>,
                                   public IObjectWithSite,
                                   public IDispatchImpl<IKSTManageUI, &IID_IKSTManageUI, &LIBID_KESTRELPANELib, 1, 0> {
public:
    CKSTManageUI();
    ~CKSTManageUI();

    DECLARE_REGISTRY_RESOURCEID(IDR_KSTMANAGEUI_SCRIPT)
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CKSTManageUI)
        COM_INTERFACE_ENTRY(IKSTManageUI)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IObjectWithSite)
    END_COM_MAP()

    BEGIN_CATEGORY_MAP(CKSTManageUI)
        IMPLEMENTED_CATEGORY(CATID_AppContainerCompatible)
    END_CATEGORY_MAP()

    HRESULT FinalConstruct() { return S_OK; }
    // A helper object dropped while sited gives back what its site took.
    void FinalRelease();

    // IObjectWithSite
    STDMETHOD(SetSite)(IUnknown* pUnkSite) override;
    STDMETHOD(GetSite)(REFIID riid, void** ppvSite) override;

    void InstallKeyboardHook();
    void RemoveKeyboardHook();
    static LRESULT CALLBACK KeyboardHookProc(int code, WPARAM virtualKey, LPARAM keyData);

    void ToggleBar();
    void ViewSource();
    void FocusToolbarSearch();

private:
    IUnknown* m_pSite;
    IWebBrowser2* m_pBrowser;
    CComCriticalSection m_lock;  // guards the source-viewer flag
    BYTE m_bSourceViewerOpen;
    // One module-services use and site count taken by a site call and not
    // yet given back.
    BOOL m_bSiteUse;
};
