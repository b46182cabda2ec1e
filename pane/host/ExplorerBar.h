// The explorer-bar bands: the frame the browser sites, which hosts the one bar
// content of its browser window in a child window and makes that content
// through IKSTComponentFactory.
#pragma once

#include <afxwin.h>
#include <atlbase.h>
#include <atlcom.h>

#include <docobj.h>
#include <exdisp.h>
#include <ocidl.h>
#include <servprov.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "ComponentInterfaces.h"
#include "KestrelPane_h.h"

inline constexpr GUID CATID_AppContainerCompatible = ::kestrel::GuidFromLiteral("59FB2056-D625-48D0-A944-1A85B5AB2640");
// Asked for by older Gannet builds; never answered.
inline constexpr IID IID_IOldGannetFactory = ::kestrel::GuidFromLiteral("3293C04C-F14F-46E5-89DE-917BC0F610F3");

#define IDC_KST_COMPONENT_CONTAINER 118
#define IDS_OLD_GANNET_VERSION 195

// The child window a band shows the bar content in.
class CKSTComponentObjectContainer : public CWnd {
    DECLARE_DYNAMIC(CKSTComponentObjectContainer)
public:
    CKSTComponentObjectContainer() = default;

    // Sizes the content's window to the client rectangle.
    void ResizeComponent();

    IKSTComponentObject* m_pComponent = nullptr;  // not held

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// The body of IKSTComponentFactory::CreateComponent, shared by both bands.
IKSTComponentObject* CreateBarComponentObject(HWND parent, IWebBrowser2** browser, HMODULE urlMonikerLibrary,
                                              int versionIndex, BSTR* title);

// What the bands do apart from COM, in one place for both instances.
class CKestrelPaneBand : public IKSTComponentHost {
public:
    CKestrelPaneBand(REFCLSID clsid, int uiLocation);
    virtual ~CKestrelPaneBand();

    HRESULT GetWindow(HWND* phwnd);
    HRESULT ContextSensitiveHelp(BOOL fEnterMode);
    HRESULT ShowDW(BOOL fShow);
    HRESULT CloseDW(DWORD dwReserved);
    HRESULT GetBandInfo(DWORD dwBandID, DWORD dwViewMode, DESKBANDINFO* pdbi);
    HRESULT SetSite(IUnknown* pUnkSite);
    HRESULT GetSite(REFIID riid, void** ppvSite);
    HRESULT UIActivateIO(BOOL fActivate, MSG* pMsg);
    HRESULT HasFocusIO();
    HRESULT TranslateAcceleratorIO(MSG* pMsg);
    // The band object's own IUnknown, for the site's focus notices.
    virtual IUnknown* BandUnknown() = 0;
    // Gives back what an unbalanced life took: a band released while sited.
    void ReleaseSiteUse();

    // IKSTComponentHost
    void STDMETHODCALLTYPE OnFocusChange(BOOL focus) override;
    HWND STDMETHODCALLTYPE GetHostWindow() override;
    void STDMETHODCALLTYPE ReleaseComponent() override;
    void STDMETHODCALLTYPE HideHost() override;
    void STDMETHODCALLTYPE ShowHost() override;

    BOOL ShowOwnBar(BOOL show);
    BOOL AttachToManager();
    void DetachFromManager();

    // The title: "Kestrel v" and the module version, with the bar's hot key
    // when withHotKey.
    static CString BarTitle(BOOL withHotKey);
    // The old-Gannet notice; the interface is never given.
    static HRESULT WINAPI OldGannetQuery(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR dw);

    const CLSID m_clsid;
    const int m_nUILocation;
    DWORD m_dwThreadId;
    DWORD m_dwBandID;
    DWORD m_dwViewMode;
    BOOL m_bShow;
    BOOL m_bEnterHelpMode;
    HWND m_hWndParent;
    IInputObjectSite* m_pSite;
    CKSTComponentObjectContainer* m_pContainer;
    IWebBrowser2* m_pBrowser;
    // One module-services use and site count taken by a site call and not
    // yet given back.
    BOOL m_bSiteUse;
};

template <const CLSID* pclsid, UINT registryId, const GUID* pcategory>
class ATL_NO_VTABLE CATLKestrelPaneGeneric
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CATLKestrelPaneGeneric<pclsid, registryId, pcategory>, pclsid>,
      public IDispatchImpl<IATLKestrelPane, &IID_IATLKestrelPane, &LIBID_KESTRELPANELib, 1, 0>,
      public IDeskBand,
      public IObjectWithSite,
      public IInputObject,
      public IPersistStream,
      public IKSTComponentFactory,
      public CKestrelPaneBand {
public:
    typedef CATLKestrelPaneGeneric<pclsid, registryId, pcategory> _ThisClass;

    static bool IsBottom() { return InlineIsEqualGUID(*pcategory, CATID_CommBand); }
    static const CLSID& BandClsid() { return IsBottom() ? CLSID_KestrelPaneBottomBar : CLSID_KestrelPaneVerticalBar; }

    CATLKestrelPaneGeneric()
        : CKestrelPaneBand(BandClsid(), IsBottom() ? KST_UILOCATION_BOTTOM : KST_UILOCATION_VERTICAL)
    {
    }

    DECLARE_REGISTRY_RESOURCEID(registryId)
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(_ThisClass)
        COM_INTERFACE_ENTRY(IATLKestrelPane)
        COM_INTERFACE_ENTRY(IOleWindow)
        COM_INTERFACE_ENTRY(IDockingWindow)
        COM_INTERFACE_ENTRY(IObjectWithSite)
        COM_INTERFACE_ENTRY(IDeskBand)
        COM_INTERFACE_ENTRY(IPersist)
        COM_INTERFACE_ENTRY(IInputObject)
        COM_INTERFACE_ENTRY(IPersistStream)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(IKSTComponentFactory)
        COM_INTERFACE_ENTRY_FUNC(IID_IOldGannetFactory, 0, CKestrelPaneBand::OldGannetQuery)
    END_COM_MAP()

    BEGIN_CATEGORY_MAP(_ThisClass)
        IMPLEMENTED_CATEGORY(*pcategory)
        IMPLEMENTED_CATEGORY(CATID_AppContainerCompatible)
    END_CATEGORY_MAP()

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() { ReleaseSiteUse(); }

    IUnknown* BandUnknown() override { return this->GetUnknown(); }

    // IOleWindow
    STDMETHOD(GetWindow)(HWND* phwnd) override { return CKestrelPaneBand::GetWindow(phwnd); }
    STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override
    {
        return CKestrelPaneBand::ContextSensitiveHelp(fEnterMode);
    }
    // IDockingWindow
    STDMETHOD(ShowDW)(BOOL fShow) override { return CKestrelPaneBand::ShowDW(fShow); }
    STDMETHOD(CloseDW)(DWORD dwReserved) override { return CKestrelPaneBand::CloseDW(dwReserved); }
    STDMETHOD(ResizeBorderDW)(LPCRECT, IUnknown*, BOOL) override { return E_NOTIMPL; }
    // IDeskBand
    STDMETHOD(GetBandInfo)(DWORD dwBandID, DWORD dwViewMode, DESKBANDINFO* pdbi) override
    {
        return CKestrelPaneBand::GetBandInfo(dwBandID, dwViewMode, pdbi);
    }
    // IObjectWithSite
    STDMETHOD(SetSite)(IUnknown* pUnkSite) override { return CKestrelPaneBand::SetSite(pUnkSite); }
    STDMETHOD(GetSite)(REFIID riid, void** ppvSite) override { return CKestrelPaneBand::GetSite(riid, ppvSite); }
    // IInputObject
    STDMETHOD(UIActivateIO)(BOOL fActivate, MSG* pMsg) override
    {
        return CKestrelPaneBand::UIActivateIO(fActivate, pMsg);
    }
    STDMETHOD(HasFocusIO)() override { return CKestrelPaneBand::HasFocusIO(); }
    STDMETHOD(TranslateAcceleratorIO)(MSG* pMsg) override { return CKestrelPaneBand::TranslateAcceleratorIO(pMsg); }
    // IPersist
    STDMETHOD(GetClassID)(CLSID* pClassID) override
    {
        if (!pClassID)
            return E_POINTER;
        *pClassID = m_clsid;
        return S_OK;
    }
    // IPersistStream
    STDMETHOD(IsDirty)() override { return S_FALSE; }
    STDMETHOD(Load)(IStream*) override { return S_OK; }
    STDMETHOD(Save)(IStream*, BOOL) override { return S_OK; }
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // IKSTComponentFactory
    IKSTComponentObject* STDMETHODCALLTYPE CreateComponent(HWND parent, IWebBrowser2** browser,
                                                           HMODULE urlMonikerLibrary, int versionIndex,
                                                           BSTR* title) override
    {
        return CreateBarComponentObject(parent, browser, urlMonikerLibrary, versionIndex, title);
    }
};

typedef CATLKestrelPaneGeneric<&CLSID_KestrelPaneVerticalBar, 102, &CATID_InfoBand> CATLKestrelPane;
typedef CATLKestrelPaneGeneric<&CLSID_KestrelPaneBottomBar, 118, &CATID_CommBand> CATLKestrelPaneBottom;
