#include "BandTesting.h"

#include <memory>
#include <mutex>
#include <vector>

#include "BrowserObjects.h"
#include "ExplorerBar.h"

HRESULT FakeManager::IsVisible(bool* visible)
{
    *visible = shows > hides;
    return S_OK;
}

HRESULT FakeManager::Show()
{
    ++shows;
    return S_OK;
}

HRESULT FakeManager::Hide()
{
    ++hides;
    return S_OK;
}

HRESULT FakeManager::GetUILocation(int* where)
{
    *where = location;
    return S_OK;
}

HRESULT FakeManager::AttachHost(int where, IKSTComponentHost* newHost, IKSTComponentObject** component)
{
    ++attaches;
    if (FAILED(attachResult))
        return attachResult;
    location = where;
    host = newHost;
    HWND parent = newHost->GetHostWindow();
    if (!content.window)
        content.window = ::CreateWindowExW(0, u"STATIC", u"content", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, parent,
                                           nullptr, nullptr, nullptr);
    else
        ::SetParent(content.window, parent);
    *component = &content;
    return S_OK;
}

HRESULT FakeManager::DetachHost(IKSTComponentHost* oldHost)
{
    ++detaches;
    if (host == oldHost)
        host = nullptr;
    return S_OK;
}

FakeManager* ManagerOf(IWebBrowser2* browser) { return static_cast<FakeManager*>(GetComponentManager(browser)); }

// One manager per browser, kept for the process (a browser property holds
// only its address). The content window goes with the band's container.
IKSTComponentManager2* MakeFakeManager(IWebBrowser2*)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<FakeManager>> made;
    std::lock_guard<std::mutex> hold(lock);
    made.push_back(std::make_unique<FakeManager>());
    return made.back().get();
}

// The bar content is the component manager's business here.
IKSTComponentObject* CreateBarComponentObject(HWND, IWebBrowser2**, HMODULE, int, BSTR*) { return nullptr; }
