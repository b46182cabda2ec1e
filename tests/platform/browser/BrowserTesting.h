// Shared pieces of the browser tests: a fresh state root, pages written to a
// folder, a loopback HTTP server, an event recorder and a fixture that runs a
// browser on the test thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>
#include <shobjidl.h>

#include <kestrel/browser.h>

namespace browsertest {

std::string StateRoot();
// Writes `text` to <state root>/pages/<name> and gives its file: URL.
std::string WritePage(const std::string& name, const std::string& text);
std::u16string U(const std::string& s);
std::string N(const std::u16string& s);
std::string N(BSTR b);

// Serves fixed answers on 127.0.0.1 until destroyed.
class HttpServer {
public:
    struct Answer {
        int status = 200;
        std::string type = "text/html";
        std::string body;
    };
    HttpServer();
    ~HttpServer();
    void Set(const std::string& path, Answer answer);
    std::string Url(const std::string& path) const;

private:
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::map<std::string, Answer> answers_;
    std::atomic<bool> stop_{false};
};

// Records the browser's events as lines: "<event> <top|frame> <last part of
// the URL>", or "<event> <argument>" for those without a browser argument.
class EventRecorder final : public IDispatch {
public:
    explicit EventRecorder(IWebBrowser2* top);
    ~EventRecorder();
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* n) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override;

    void Unadvise();
    std::vector<std::string> lines;
    std::vector<DWORD> threads;  // the thread of each event
    // Answers for the cancel flags, by event id.
    std::map<DISPID, bool> cancel;
    std::function<void(DISPID, DISPPARAMS*)> onEvent;

private:
    ULONG refs_ = 1;
    IWebBrowser2* top_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

std::string EventName(DISPID id);

// A browser on the test thread with a recorder advised.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Navigate(const std::string& url);
    // Navigates and pumps until the next DocumentComplete of the top, or any
    // end the navigation can have.
    void Load(const std::string& url);
    bool WaitFor(const std::string& line, DWORD ms = 10000);
    IHTMLDocument2* Doc();  // the current document, held by the fixture
    IHTMLElement* ById(const char* id);

    IWebBrowser2* browser = nullptr;
    EventRecorder* events = nullptr;

private:
    std::vector<IUnknown*> held_;
};

// What the fake bands and helper objects were called with, from any thread.
class CallLog {
public:
    void Add(const std::string& line);
    std::vector<std::string> Take();
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};
CallLog& Calls();

// A band: sited, it makes a hidden child window of the site's window.
class FakeBand final : public IDeskBand, public IObjectWithSite {
public:
    explicit FakeBand(std::string name, HRESULT siteResult = S_OK) : name_(std::move(name)), siteResult_(siteResult) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetWindow(HWND* h) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP ShowDW(BOOL show) override;
    STDMETHODIMP CloseDW(DWORD) override;
    STDMETHODIMP ResizeBorderDW(LPCRECT, IUnknown*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetBandInfo(DWORD id, DWORD mode, DESKBANDINFO* info) override;
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID, void** ppv) override;

    static IUnknown* lastSite;  // not held; valid while sited
    // Runs inside every site call that has a site, after the window is made.
    static std::function<void(const std::string& name, IUnknown* site)> onSite;

private:
    std::atomic<ULONG> refs_{1};
    std::string name_;
    HRESULT siteResult_;
    HWND window_ = nullptr;
    IUnknown* site_ = nullptr;
};

// A browser helper object that writes down its site calls and their thread.
class FakeHelper final : public IObjectWithSite {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID, void** ppv) override;

private:
    std::atomic<ULONG> refs_{1};
    IUnknown* site_ = nullptr;
};

// Registers a class object for this process (revoked when destroyed).
class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, std::function<IUnknown*()> make);
    ~ClassRegistration();

private:
    DWORD cookie_ = 0;
};

}  // namespace browsertest
