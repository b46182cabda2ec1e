// The per-browser-window component manager: owns the one bar content of the
// window, knows which host shows it, shows, hides and moves it, forwards the
// browser's events to it and tears everything down at the browser's quit.
#pragma once

#include <afxwin.h>

#include "ComponentInterfaces.h"
#include "Events.h"

class CDialogDetachedContainer;

class CKSTComponentManagerImpl : public IKSTComponentManager2, public CWebBrowserEventsListener {
public:
    explicit CKSTComponentManagerImpl(IWebBrowser2* browser);
    ~CKSTComponentManagerImpl() override;

    STDMETHODIMP IsVisible(bool* visible) override;
    STDMETHODIMP Show() override;
    STDMETHODIMP Hide() override;
    STDMETHODIMP Toggle() override;
    STDMETHODIMP GetUILocation(int* location) override;
    STDMETHODIMP GetSavedUILocation(int* location) override;
    STDMETHODIMP SetUILocation(int location) override;
    STDMETHODIMP AttachHost(int location, IKSTComponentHost* host, IKSTComponentObject** component) override;
    STDMETHODIMP DetachHost(IKSTComponentHost* host) override;
    STDMETHODIMP ViewSource() override;
    STDMETHODIMP QueryExtension() override;
    STDMETHODIMP NotifyFocusChange(BOOL focus) override;

    HRESULT OnBrowserEvent(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // The browser's quit: everything goes, and the manager deletes itself.
    void Disconnect() override;

    CDialogDetachedContainer* GetDetachedWindow() const { return m_pDetached; }
    IKSTComponentHost* GetCurrentHost() const { return m_pHost; }
    // The hidden window that keeps the content while no host holds it.
    HWND GetParkingWindow() const { return m_wndParking.GetSafeHwnd(); }

private:
    // Asks the browser to show or hide the band of a location (2 or 3).
    void ShowBand(int location, BOOL show);
    // Opens the host of a location; the host's attach and show come back
    // into AttachHost and Show.
    void OpenHost(int location);
    CDialogDetachedContainer* EnsureDetachedWindow();
    // Moves the content out of a host that lets it go, so that destroying
    // the host's window leaves the content alive.
    void ParkComponent();
    void SignalVisibilityChange();
    void ClearBrowserProperties();

    int m_nLocation = KST_UILOCATION_NONE;
    IKSTComponentObject* m_pComponent = nullptr;
    bool m_bVisible = false;
    IKSTComponentHost* m_pHost = nullptr;  // not held
    CDialogDetachedContainer* m_pDetached = nullptr;
    bool m_bSwitching = false;
    bool m_bDisconnected = false;
    CWnd m_wndParking;
};

// The component-manager factory the bands and the helper object install.
IKSTComponentManager2* CreateComponentManager(IWebBrowser2* browser);
