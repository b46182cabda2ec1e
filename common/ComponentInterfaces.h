// The interfaces between the bar content, its hosts and the per-browser
// component manager. Both DLLs call them by slot, so the order of the
// operations is fixed and none has a virtual destructor.
#pragma once

#include <windows.h>
#include <exdisp.h>

class CWnd;
class CKSTEventManager;
struct tagMSG;

// UI locations of the bar.
enum {
    KST_UILOCATION_NONE = 0,
    KST_UILOCATION_DETACHED = 1,
    KST_UILOCATION_VERTICAL = 2,
    KST_UILOCATION_BOTTOM = 3,
};

struct IKSTComponentObject {
    STDMETHOD(HasFocusIO)() PURE;
    STDMETHOD(TranslateAcceleratorIO)(tagMSG* msg) PURE;
    STDMETHOD(UIActivateIO)(BOOL activate, tagMSG* msg) PURE;
    STDMETHOD(ViewSource)() PURE;
    virtual HWND STDMETHODCALLTYPE GetHwnd() PURE;
    virtual CKSTEventManager* STDMETHODCALLTYPE GetEventManager() PURE;
    virtual CWnd* STDMETHODCALLTYPE GetWnd() PURE;
    virtual void STDMETHODCALLTYPE Destroy() PURE;
    virtual BOOL STDMETHODCALLTYPE ShowTabs() PURE;
    virtual void STDMETHODCALLTYPE HideTabs() PURE;
};

struct IKSTComponentHost {
    virtual void STDMETHODCALLTYPE OnFocusChange(BOOL focus) PURE;
    virtual HWND STDMETHODCALLTYPE GetHostWindow() PURE;
    virtual void STDMETHODCALLTYPE ReleaseComponent() PURE;
    virtual void STDMETHODCALLTYPE HideHost() PURE;
    virtual void STDMETHODCALLTYPE ShowHost() PURE;
};

struct IKSTComponentManager {};

struct IKSTComponentManager2 : public IKSTComponentManager {
    STDMETHOD(IsVisible)(bool* visible) PURE;
    STDMETHOD(Show)() PURE;
    STDMETHOD(Hide)() PURE;
    STDMETHOD(Toggle)() PURE;
    STDMETHOD(GetUILocation)(int* location) PURE;
    STDMETHOD(GetSavedUILocation)(int* location) PURE;
    STDMETHOD(SetUILocation)(int location) PURE;
    STDMETHOD(AttachHost)(int location, IKSTComponentHost* host, IKSTComponentObject** component) PURE;
    STDMETHOD(DetachHost)(IKSTComponentHost* host) PURE;
    STDMETHOD(ViewSource)() PURE;
    STDMETHOD(QueryExtension)() PURE;
    STDMETHOD(NotifyFocusChange)(BOOL focus) PURE;
};

struct IKSTComponentFactory : public IUnknown {
    virtual IKSTComponentObject* STDMETHODCALLTYPE CreateComponent(HWND parent, IWebBrowser2** browser,
                                                                   HMODULE urlMonikerLibrary, int versionIndex,
                                                                   BSTR* title) PURE;
};
KESTREL_DEFINE_IID(IKSTComponentFactory, "0B365FB1-A5E1-4EFB-8CB6-057256DAD3C8");

// The vertical and the bottom explorer bar.
inline constexpr CLSID CLSID_KestrelPaneVerticalBar = ::kestrel::GuidFromLiteral("947E34E9-1D85-43CB-9CBF-5C492118FDD5");
inline constexpr CLSID CLSID_KestrelPaneBottomBar = ::kestrel::GuidFromLiteral("5CFFF54A-8903-4A07-B599-20E3FB58D460");
