// The frame window with tabs: each tab's browser lives on a thread of its
// own, events arrive there, and closing a tab quits its browser.
#include "BrowserTesting.h"

#include <exdispid.h>

using namespace browsertest;

namespace {

constexpr CLSID kTabHelper = kestrel::GuidFromLiteral("{6F1A2C10-0D3B-4E55-9A61-2B7C11E0A006}");

std::u16string Text(REFGUID g)
{
    char16_t t[40];
    StringFromGUID2(g, t, 40);
    return t;
}

bool WaitComplete(kestrel::browser::Frame& frame, int tab)
{
    for (int i = 0; i < 500; ++i) {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        frame.RunOnTab(tab, [&](IWebBrowser2* b) { b->get_ReadyState(&state); });
        if (state == READYSTATE_COMPLETE)
            return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

TEST(Frame, TabsRunOnTheirOwnThreadsWithTheirOwnHelpers)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ClassRegistration helper(kTabHelper, [] { return static_cast<IObjectWithSite*>(new FakeHelper); });
    std::u16string key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\" + Text(kTabHelper);
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
    Calls().Take();

    std::string one = WritePage("one.html", "<title>One</title><p>1</p>");
    std::string two = WritePage("two.html", "<title>Two</title><p>2</p>");
    auto frame = kestrel::browser::Frame::Create(800, 600);
    ASSERT_TRUE(frame);
    int a = frame->NewTab(U(one));
    int b = frame->NewTab(U(two));
    ASSERT_EQ(0, a);
    ASSERT_EQ(1, b);
    DWORD ta = frame->TabThreadId(a), tb = frame->TabThreadId(b);
    EXPECT_NE(ta, tb);
    EXPECT_NE(GetCurrentThreadId(), ta);
    ASSERT_TRUE(WaitComplete(*frame, a));
    ASSERT_TRUE(WaitComplete(*frame, b));

    std::string where[2];
    DWORD ranOn[2] = {};
    for (int t : {a, b})
        frame->RunOnTab(t, [&](IWebBrowser2* br) {
            ranOn[t] = GetCurrentThreadId();
            BSTR u = nullptr;
            br->get_LocationURL(&u);
            where[t] = N(u);
            SysFreeString(u);
        });
    EXPECT_EQ(one, where[0]);
    EXPECT_EQ(two, where[1]);
    EXPECT_EQ(ta, ranOn[0]);
    EXPECT_EQ(tb, ranOn[1]);

    auto calls = Calls().Lines();
    EXPECT_EQ(2, std::count_if(calls.begin(), calls.end(), [](const std::string& l) {
                  return l.rfind("helper SetSite browser", 0) == 0;
              }));

    // Tab windows are children of the frame; only the selected one shows.
    HWND tabA = nullptr, tabB = nullptr;
    frame->RunOnTab(a, [&](IWebBrowser2* br) { tabA = kestrel::browser::GetBrowserTabWindow(br); });
    frame->RunOnTab(b, [&](IWebBrowser2* br) { tabB = kestrel::browser::GetBrowserTabWindow(br); });
    EXPECT_EQ(frame->Window(), GetParent(tabA));
    EXPECT_EQ(b, frame->SelectedTab());
    EXPECT_FALSE(IsWindowVisible(tabA));
    EXPECT_TRUE(IsWindowVisible(tabB));
    frame->SelectTab(a);
    EXPECT_TRUE(IsWindowVisible(tabA));
    EXPECT_FALSE(IsWindowVisible(tabB));

    // A page asking for a new tab gets one, on a thread of its own.
    frame->RunOnTab(a, [&](IWebBrowser2* br) {
        BSTR u = SysAllocString(U(two).c_str());
        VARIANT flags;
        VariantInit(&flags);
        flags.vt = VT_I4;
        flags.lVal = navOpenInNewTab;
        EXPECT_EQ(S_OK, br->Navigate(u, &flags, nullptr, nullptr, nullptr));
        SysFreeString(u);
    });
    ASSERT_EQ(3, frame->TabCount());
    EXPECT_EQ(2, frame->SelectedTab());
    EXPECT_NE(ta, frame->TabThreadId(2));
    ASSERT_TRUE(WaitComplete(*frame, 2));

    // Events of a tab arrive on its thread; closing the tab quits its browser.
    EventRecorder* rec = nullptr;
    frame->RunOnTab(b, [&](IWebBrowser2* br) { rec = new EventRecorder(br); });
    frame->CloseTab(b);
    EXPECT_FALSE(frame->RunOnTab(b, [](IWebBrowser2*) {}));
    ASSERT_FALSE(rec->lines.empty());
    EXPECT_EQ("OnQuit", rec->lines.back());
    EXPECT_EQ(tb, rec->threads.back());
    rec->Release();
    calls = Calls().Lines();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "helper SetSite null thread " + std::to_string(tb)));

    frame.reset();
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects", 0,
                  KEY_ALL_ACCESS, &k);
    RegDeleteKeyW(k, Text(kTabHelper).c_str());
    RegCloseKey(k);
    CoUninitialize();
}
