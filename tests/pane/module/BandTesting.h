// The bands' surroundings in the test process: a component manager that
// records the calls and shows a plain child window as the bar content.
#pragma once

#include <windows.h>

#include "ComponentInterfaces.h"

class FakeComponent : public IKSTComponentObject {
public:
    STDMETHOD(HasFocusIO)() override { return hasFocus; }
    STDMETHOD(TranslateAcceleratorIO)(tagMSG*) override { return S_OK; }
    STDMETHOD(UIActivateIO)(BOOL, tagMSG*) override
    {
        ++activations;
        return S_OK;
    }
    STDMETHOD(ViewSource)() override { return S_OK; }
    HWND STDMETHODCALLTYPE GetHwnd() override { return window; }
    CKSTEventManager* STDMETHODCALLTYPE GetEventManager() override { return nullptr; }
    CWnd* STDMETHODCALLTYPE GetWnd() override { return nullptr; }
    void STDMETHODCALLTYPE Destroy() override {}
    BOOL STDMETHODCALLTYPE ShowTabs() override { return TRUE; }
    void STDMETHODCALLTYPE HideTabs() override {}

    HWND window = nullptr;
    HRESULT hasFocus = S_OK;
    int activations = 0;
};

class FakeManager : public IKSTComponentManager2 {
public:
    STDMETHOD(IsVisible)(bool* visible) override;
    STDMETHOD(Show)() override;
    STDMETHOD(Hide)() override;
    STDMETHOD(Toggle)() override { return S_OK; }
    STDMETHOD(GetUILocation)(int* location) override;
    STDMETHOD(GetSavedUILocation)(int* location) override { return GetUILocation(location); }
    STDMETHOD(SetUILocation)(int) override { return S_OK; }
    // The content moves into the host's window.
    STDMETHOD(AttachHost)(int location, IKSTComponentHost* host, IKSTComponentObject** component) override;
    STDMETHOD(DetachHost)(IKSTComponentHost* host) override;
    STDMETHOD(ViewSource)() override { return S_OK; }
    STDMETHOD(QueryExtension)() override { return S_OK; }
    STDMETHOD(NotifyFocusChange)(BOOL) override { return S_OK; }

    FakeComponent content;
    IKSTComponentHost* host = nullptr;
    int location = 0;
    int attaches = 0;
    int detaches = 0;
    int shows = 0;
    int hides = 0;
    HRESULT attachResult = S_OK;
};

// The factory the tests install in place of the bands' own.
IKSTComponentManager2* MakeFakeManager(IWebBrowser2* browser);
// The manager made for the browser.
FakeManager* ManagerOf(IWebBrowser2* browser);
