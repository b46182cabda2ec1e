// The component manager kept on the browser as a property: the factory
// slots, one manager per browser window on the tabs' own threads, gone at
// the browser's quit, and the bar content made through COM.
#include "BrowserTesting.h"

#include <memory>

#include <exdispid.h>

#include <kestrel/responder.h>

#include "BrowserObjects.h"
#include "Language.h"
#include "Events.h"

using namespace browsertest;
using kestrel::Responder;

namespace {

// Answers nothing; only its address and browser matter.
struct FakeManager : public IKSTComponentManager2 {
    explicit FakeManager(IWebBrowser2* b) : browser(b) {}
    STDMETHODIMP IsVisible(bool*) override { return E_NOTIMPL; }
    STDMETHODIMP Show() override { return E_NOTIMPL; }
    STDMETHODIMP Hide() override { return E_NOTIMPL; }
    STDMETHODIMP Toggle() override { return E_NOTIMPL; }
    STDMETHODIMP GetUILocation(int*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSavedUILocation(int*) override { return E_NOTIMPL; }
    STDMETHODIMP SetUILocation(int) override { return E_NOTIMPL; }
    STDMETHODIMP AttachHost(int, IKSTComponentHost*, IKSTComponentObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DetachHost(IKSTComponentHost*) override { return E_NOTIMPL; }
    STDMETHODIMP ViewSource() override { return E_NOTIMPL; }
    STDMETHODIMP QueryExtension() override { return E_NOINTERFACE; }
    STDMETHODIMP NotifyFocusChange(BOOL) override { return E_NOTIMPL; }
    IWebBrowser2* browser;
};

// Owns itself and ends at the browser's quit, clearing its properties.
std::atomic<int> g_quitManagersAlive{0};
// Counted while alive, so the tests can see when it ends. The counter is atomic because the
// managers are made and destroyed on the threads of their tabs.
class QuitManager final : public FakeManager, public CWebBrowserEventsListener {
public:
    explicit QuitManager(IWebBrowser2* b) : FakeManager(b), CWebBrowserEventsListener(b) { ++g_quitManagersAlive; }
    ~QuitManager() override { --g_quitManagersAlive; }
    HRESULT OnBrowserEvent(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return S_OK;
    }
    // Stops listening first, then empties both properties so that no later lookup finds this
    // address, and gives up the object's own reference last. That release can delete the object,
    // so nothing may use a member after it.
    void Disconnect() override
    {
        CWebBrowserEventsListener::Disconnect();
        VARIANT empty;
        VariantInit(&empty);
        for (LPCWSTR name : {kComponentManagerProperty, kComponentManagerAliasProperty}) {
            BSTR n = SysAllocString(name);
            m_pBrowser->PutProperty(n, empty);
            SysFreeString(n);
        }
        Release();
    }
};

// The variant starts out empty, so a property that is absent or cannot be read comes back as
// VT_EMPTY. The tests read only empty values and integers through it, which need no clearing.
VARIANT Property(IWebBrowser2* b, LPCWSTR name)
{
    BSTR n = SysAllocString(name);
    VARIANT v;
    VariantInit(&v);
    b->GetProperty(n, &v);
    SysFreeString(n);
    return v;
}

// The caller owns the reference and hands it back through Close. EXPECT is used because the ASSERT
// macros cannot stand in a function that returns a value.
IWebBrowser2* NewBrowser()
{
    IWebBrowser2* b = nullptr;
    EXPECT_EQ(S_OK, kestrel::browser::CreateWebBrowser(nullptr, 0, &b));
    return b;
}

// Quits while the reference is still held, so the browser exists while its listeners react.
void Close(IWebBrowser2* b)
{
    b->Quit();
    b->Release();
}

}  // namespace

// The slots are process-wide and keep their first factory, so this runs as
// one sequence.
TEST(BrowserObjects, FactorySlotsAndTheBrowserProperty)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWebBrowser2* one = NewBrowser();
    IWebBrowser2* two = NewBrowser();

    // No site call yet: nothing is made and nothing written.
    EXPECT_EQ(nullptr, GetComponentManager(one));
    EXPECT_EQ(nullptr, GetComponentManagerAlias(one));
    EXPECT_EQ(VT_EMPTY, Property(one, kComponentManagerProperty).vt);

    // Owns the managers to the end of the test. Holding pointers keeps each address fixed when the
    // vector grows, which matters because the browsers' properties store those addresses.
    std::vector<std::unique_ptr<FakeManager>> made;
    ComponentManagerFactory factory = [&](IWebBrowser2* b) {
        made.push_back(std::make_unique<FakeManager>(b));
        return made.back().get();
    };
    // FALSE fills an empty slot only. Installing takes the function out of the variable passed in,
    // hence the check that it is empty afterwards.
    EXPECT_TRUE(InstallComponentManagerFactory(factory, FALSE));
    EXPECT_FALSE(factory);
    ComponentManagerFactory later = [](IWebBrowser2*) -> IKSTComponentManager2* { return nullptr; };
    EXPECT_FALSE(InstallComponentManagerFactory(later, FALSE));
    EXPECT_FALSE(later) << "emptied also when the slot keeps its factory";

    IKSTComponentManager2* first = GetComponentManager(one);
    ASSERT_NE(nullptr, first);
    // The second request must be answered from the property; the number of managers made, checked
    // below, would otherwise be three.
    EXPECT_EQ(first, GetComponentManager(one));
    IKSTComponentManager2* second = GetComponentManager(two);
    EXPECT_NE(first, second);
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(two, made[1]->browser);
    VARIANT v = Property(one, kComponentManagerProperty);
    EXPECT_EQ(VT_I8, v.vt);
    // The property holds the manager's address as a plain 64-bit integer, so COM counts no
    // reference for it.
    EXPECT_EQ(reinterpret_cast<LONGLONG>(first), v.llVal);

    // The alias of each window is that window's manager.
    ComponentManagerFactory alias = [](IWebBrowser2* b) { return GetComponentManager(b); };
    EXPECT_TRUE(InstallComponentAliasFactory(alias, FALSE));
    // The second window is asked first, so an alias that merely followed the first manager made
    // would be noticed.
    EXPECT_EQ(second, GetComponentManagerAlias(two));
    EXPECT_EQ(first, GetComponentManagerAlias(one));
    v = Property(two, kComponentManagerAliasProperty);
    EXPECT_EQ(VT_I8, v.vt);
    EXPECT_EQ(reinterpret_cast<LONGLONG>(second), v.llVal);

    // Another type or 0 counts as absent; a null result is stored as 0 and
    // asked for again.
    IWebBrowser2* three = NewBrowser();
    BSTR name = SysAllocString(kComponentManagerProperty);
    VARIANT other;
    VariantInit(&other);
    other.vt = VT_I4;
    other.lVal = 5;
    three->PutProperty(name, other);
    SysFreeString(name);
    int asked = 0;
    ComponentManagerFactory nothing = [&](IWebBrowser2*) -> IKSTComponentManager2* {
        ++asked;
        return nullptr;
    };
    // TRUE replaces the factory already in the slot, which FALSE refused to do above.
    EXPECT_TRUE(InstallComponentManagerFactory(nothing, TRUE));
    EXPECT_EQ(nullptr, GetComponentManager(three));
    v = Property(three, kComponentManagerProperty);
    // The VT_I4 value 5 put there before was ignored and then overwritten with a VT_I8 of 0.
    EXPECT_EQ(VT_I8, v.vt);
    EXPECT_EQ(0, v.llVal);
    EXPECT_EQ(nullptr, GetComponentManager(three));
    // Two requests, two calls: the stored 0 does not count as an answer.
    EXPECT_EQ(2, asked);
    EXPECT_EQ(first, GetComponentManager(one)) << "a kept property needs no factory";

    Close(three);
    Close(two);
    Close(one);
    CoUninitialize();
}

TEST(BrowserObjects, OneManagerPerBrowserWindowGoneAtQuit)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComponentManagerFactory factory = [](IWebBrowser2* b) -> IKSTComponentManager2* {
        // The cast fixes the path through the bases by which the interface pointer is made; the
        // end of the test goes back along the same path.
        return static_cast<FakeManager*>(new QuitManager(b));
    };
    // TRUE, because the slot is shared by the whole process and may still hold a factory from an
    // earlier test.
    ASSERT_TRUE(InstallComponentManagerFactory(factory, TRUE));
    std::string page = WritePage("objects.html", "<title>Objects</title>");
    auto frame = kestrel::browser::Frame::Create(800, 600);
    ASSERT_TRUE(frame);
    int a = frame->NewTab(U(page));
    int b = frame->NewTab(U(page));
    // Indexed by tab id below, so the two new tabs must have the ids 0 and 1.
    IKSTComponentManager2* managers[2] = {};
    DWORD threads[2] = {};
    for (int t : {a, b})
        ASSERT_TRUE(frame->RunOnTab(t, [&](IWebBrowser2* br) {
            // Runs on the tab's own thread, where the manager is made; the ids saved here prove
            // that the threads differ.
            managers[t] = GetComponentManager(br);
            EXPECT_EQ(managers[t], GetComponentManager(br));
            threads[t] = GetCurrentThreadId();
        }));
    ASSERT_NE(nullptr, managers[0]);
    EXPECT_NE(managers[0], managers[1]);
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_EQ(2, g_quitManagersAlive.load());
    // The count is read straight afterwards, so the tab's browser must have quit and its manager
    // ended by the time CloseTab returns.
    frame->CloseTab(a);
    EXPECT_EQ(1, g_quitManagersAlive.load());
    frame.reset();
    EXPECT_EQ(0, g_quitManagersAlive.load());

    // The same browser object asked after its quit gets a new manager.
    IWebBrowser2* browser = NewBrowser();
    IKSTComponentManager2* before = GetComponentManager(browser);
    ASSERT_NE(nullptr, before);
    browser->Quit();
    EXPECT_EQ(0, g_quitManagersAlive.load());
    // Empty and not 0: the manager's Disconnect cleared what it had been stored under.
    EXPECT_EQ(VT_EMPTY, Property(browser, kComponentManagerProperty).vt);
    EXPECT_EQ(VT_EMPTY, Property(browser, kComponentManagerAliasProperty).vt);
    IKSTComponentManager2* after = GetComponentManager(browser);
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(1, g_quitManagersAlive.load());
    // This browser has already quit, so no further quit event is relied on and the test ends the
    // second manager itself. Casting back through FakeManager adjusts the address properly for a
    // class with several bases.
    static_cast<QuitManager*>(static_cast<FakeManager*>(after))->Disconnect();
    EXPECT_EQ(0, g_quitManagersAlive.load());
    browser->Release();
    CoUninitialize();
}

namespace {

// The vertical bar's class: with or without the component factory.
class FakeBar final : public IDispatch, public IKSTComponentFactory {
public:
    explicit FakeBar(bool factory) : factory_(factory) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // IUnknown is answered through the IDispatch base each time, since COM requires one
        // identity per object. The factory interface is refused when the bar was made without it,
        // which stands for an older bar.
        if (riid == IID_IUnknown || riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_IKSTComponentFactory && factory_)
            *ppv = static_cast<IKSTComponentFactory*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        ULONG n = --refs_;
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    IKSTComponentObject* STDMETHODCALLTYPE CreateComponent(HWND parent, IWebBrowser2** browser, HMODULE library,
                                                           int index, BSTR* title) override
    {
        calls.push_back({parent, browser, library, index, title});
        // The address of the call list serves as a recognisable non-null result; the test compares
        // it and does not use it as an object.
        return reinterpret_cast<IKSTComponentObject*>(&calls);
    }
    struct Call {
        HWND parent;
        IWebBrowser2** browser;
        HMODULE library;
        int index;
        BSTR* title;
    };
    // Static, so the recorded calls can still be read after the bar object has been released.
    static std::vector<Call> calls;

private:
    // Starts at 1 for whoever creates the object, so the first Release without an AddRef deletes
    // it.
    ULONG refs_ = 1;
    bool factory_;
};
std::vector<FakeBar::Call> FakeBar::calls;

std::u16string ResourceText(UINT id)
{
    CString s;
    LoadTranslatedString(s, id);
    return std::u16string(static_cast<LPCWSTR>(s));
}

}  // namespace

// Goes through no bar registered, a bar without the factory interface and a bar with it. The first
// two bring up a question with a different text each, and only a yes opens the page; the third
// passes the call on to the bar and shows nothing.
TEST(BrowserObjects, CreateBarComponentOffersTheDownloadPageWhenTheBarIsMissingOrOld)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWebBrowser2* browser = NewBrowser();
    HWND parent = kestrel::browser::GetBrowserTabWindow(browser);
    // Were the string missing, the comparison below could succeed on two empty texts.
    ASSERT_FALSE(ResourceText(61445).empty());

    struct Case {
        int registered;  // 0 none, 1 without the factory, 2 with it
        long answer;
        UINT text;  // 0: no box
    } cases[] = {{0, IDNO, 61445}, {0, IDYES, 61445}, {1, IDYES, 327}, {2, IDYES, 0}};
    for (auto& c : cases) {
        Responder::Instance().Clear();
        Responder::Instance().QueueAnswer("messagebox", c.answer);
        // The list is static and would otherwise carry calls over from the case before.
        FakeBar::calls.clear();
        std::unique_ptr<ClassRegistration> reg;
        if (c.registered)
            reg = std::make_unique<ClassRegistration>(CLSID_KestrelPaneVerticalBar, [&] {
                // Both interfaces bring their own IUnknown, so a direct cast would be ambiguous.
                // Going through IDispatch picks the one QueryInterface returns.
                return static_cast<IUnknown*>(static_cast<IDispatch*>(new FakeBar(c.registered == 2)));
            });
        BSTR title = nullptr;
        IKSTComponentObject* made = CreateBarComponent(parent, &browser, nullptr, 8, &title);
        auto boxes = Responder::Instance().Records("messagebox");
        auto opens = Responder::Instance().Records("shellopen");
        if (!c.text) {
            // All five arguments must reach the bar unchanged, the browser and the title as the
            // caller's own addresses.
            EXPECT_EQ(reinterpret_cast<IKSTComponentObject*>(&FakeBar::calls), made);
            ASSERT_EQ(1u, FakeBar::calls.size());
            EXPECT_EQ(parent, FakeBar::calls[0].parent);
            EXPECT_EQ(&browser, FakeBar::calls[0].browser);
            EXPECT_EQ(nullptr, FakeBar::calls[0].library);
            EXPECT_EQ(8, FakeBar::calls[0].index);
            EXPECT_EQ(&title, FakeBar::calls[0].title);
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(nullptr, made);
        ASSERT_EQ(1u, boxes.size()) << c.text;
        EXPECT_EQ(ResourceText(c.text), boxes[0].prompt.text);
        EXPECT_EQ(static_cast<long>(MB_ICONWARNING | MB_YESNO), boxes[0].prompt.flags);
        if (c.answer == IDYES) {
            ASSERT_EQ(1u, opens.size());
            EXPECT_EQ(u"open", opens[0].prompt.caption);
            EXPECT_EQ(u"https://kestrel.osprey.example/download/", opens[0].prompt.text);
            EXPECT_EQ(SW_SHOWNORMAL, opens[0].prompt.flags);
        } else {
            EXPECT_TRUE(opens.empty());
        }
    }
    // The case without a box leaves its queued answer unused; clearing keeps it from answering a
    // box in a later test.
    Responder::Instance().Clear();
    Close(browser);
    CoUninitialize();
}
