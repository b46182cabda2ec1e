// The detached window as the manager opens it: closed by its button it only
// hides the bar, it follows the page title and its content follows its size.
#include "ManagerTesting.h"

#include <kestrel/responder.h>

#include "DetachedContainer.h"

using namespace browsertest;
using namespace managertest;
using Lines = std::vector<std::string>;

namespace {

class DetachedWindow : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        SetSavedLocation(u"1");
    }
    HWND Window() { return Impl()->GetDetachedWindow() ? Impl()->GetDetachedWindow()->GetSafeHwnd() : nullptr; }
};

RECT Client(HWND w)
{
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

bool SameSize(const RECT& a, const RECT& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

}  // namespace

TEST_F(DetachedWindow, CloseButtonHidesTheBarAndToggleShowsTheSameWindow)
{
    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{"CreateComponent 8", "content ShowTabs"}), TakeLog());
    HWND window = Window();
    ASSERT_NE(nullptr, window);
    HWND content = FakeContent::live->GetHwnd();
    EXPECT_EQ(window, GetParent(content));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(Visible());
    EXPECT_EQ(GetDesktopWindow(), GetParent(window) ? GetParent(window) : GetDesktopWindow());
    EXPECT_NE(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_NE(0, SendMessageW(window, WM_GETICON, ICON_SMALL, 0));

    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ((Lines{"content HideTabs"}), TakeLog());
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(kestrel::browser::PumpMessagesUntil([&] { return !IsWindowVisible(window); }, 5000));
    EXPECT_TRUE(IsWindow(window)) << "closing only hides";
    EXPECT_TRUE(TakeLog().empty());

    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{"content ShowTabs"}), TakeLog());
    EXPECT_EQ(window, Window());
    EXPECT_EQ(content, FakeContent::live->GetHwnd());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(Visible());

    // Hidden by any means, the window hides the bar with it.
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ((Lines{"content HideTabs"}), TakeLog());
    EXPECT_FALSE(Visible());

    // The browser's quit destroys it.
    ASSERT_EQ(S_OK, Manager()->Toggle());
    browser->Quit();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(DetachedWindow, TitleFollowsThePage)
{
    Load(WritePage("example.html", "<html><head><title>Example</title></head><body>x</body></html>"));
    ASSERT_EQ(S_OK, Manager()->Toggle());
    ASSERT_NE(nullptr, Window());
    EXPECT_EQ(u"Kestrel - Example", WindowText(Window())) << "made with the location name";

    Load(WritePage("untitled.html", "<html><body>x</body></html>"));
    EXPECT_EQ(u"Kestrel", WindowText(Window()));
    Load(WritePage("other.html", "<title>Other</title>"));
    EXPECT_EQ(u"Kestrel - Other", WindowText(Window()));

    Impl()->GetDetachedWindow()->SetPageTitle(nullptr);
    EXPECT_EQ(u"Kestrel", WindowText(Window()));
}

TEST_F(DetachedWindow, ContentFollowsTheWindowsSize)
{
    ASSERT_EQ(S_OK, Manager()->Toggle());
    HWND window = Window();
    ASSERT_NE(nullptr, window);
    HWND content = FakeContent::live->GetHwnd();
    EXPECT_TRUE(SameSize(Client(window), Client(content))) << "sized when shown";

    MoveWindow(window, 10, 10, 420, 330, TRUE);
    RECT r = Client(window);
    EXPECT_EQ(Client(content).right, r.right);
    EXPECT_EQ(Client(content).bottom, r.bottom);
    EXPECT_LT(r.right, 420);

    // A window that lost the content leaves it alone.
    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_VERTICAL));
    RECT before = Client(content);
    MoveWindow(window, 10, 10, 200, 150, TRUE);
    EXPECT_TRUE(SameSize(before, Client(content)));
}

TEST_F(DetachedWindow, HidesItselfAgainWhenTheContentCannotBeMade)
{
    classes_.clear();
    kestrel::Responder::Instance().Clear();
    kestrel::Responder::Instance().QueueAnswer("messagebox", IDNO);
    ASSERT_EQ(S_OK, Manager()->Toggle());
    ASSERT_NE(nullptr, Window());
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_EQ(nullptr, Impl()->GetDetachedWindow()->GetComponent());
    EXPECT_FALSE(Visible());
    EXPECT_EQ(1u, kestrel::Responder::Instance().Records("messagebox").size());
    kestrel::Responder::Instance().Clear();
}
