// The component manager on the browser stand-in: showing the bar in the saved
// location, moving it between hosts without the tabs noticing, hosts that let
// the content go, events and the quit teardown.
#include "ManagerTesting.h"

#include <algorithm>

#include <kestrel/responder.h>

#include "BrowserObjects.h"
#include "DetachedContainer.h"

using namespace browsertest;
using namespace managertest;
using Lines = std::vector<std::string>;

namespace {

HWND ContentWindow()
{
    return FakeContent::live ? FakeContent::live->GetHwnd() : nullptr;
}

bool Has(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int CountTabCalls(const Lines& lines)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l == "content ShowTabs" || l == "content HideTabs";
    }));
}

VARIANT Property(IWebBrowser2* b, LPCWSTR name)
{
    BSTR n = SysAllocString(name);
    VARIANT v;
    VariantInit(&v);
    b->GetProperty(n, &v);
    SysFreeString(n);
    return v;
}

}  // namespace

struct SavedLocationCase {
    const char* name;
    LPCWSTR saved;
    int location;
};
void PrintTo(const SavedLocationCase& c, std::ostream* os) { *os << c.name; }

class SavedLocation : public ManagerTest, public ::testing::WithParamInterface<SavedLocationCase> {};

TEST_P(SavedLocation, ToggleWithoutHostShowsTheBandOfTheSavedLocation)
{
    SetSavedLocation(GetParam().saved);
    bool bottom = GetParam().location == KST_UILOCATION_BOTTOM;
    std::string band = bottom ? "b" : "v";

    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{band + " SetSite site", "CreateComponent 8", band + " ShowDW 1", "content ShowTabs"}), TakeLog());
    FakePaneBand* host = bottom ? FakePaneBand::bottom : FakePaneBand::vertical;
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(static_cast<IKSTComponentHost*>(host), Impl()->GetCurrentHost());
    EXPECT_EQ(host->GetHostWindow(), GetParent(ContentWindow()));
    EXPECT_TRUE(IsWindowVisible(ContentWindow()));
    EXPECT_TRUE(Visible());
    EXPECT_EQ(GetParam().location, Location());
    EXPECT_EQ(1, TakeSignals());
    EXPECT_EQ(Manager(), GetComponentManagerAlias(browser));
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedLocation,
                         ::testing::Values(SavedLocationCase{"Unset", u"", KST_UILOCATION_VERTICAL},
                                           SavedLocationCase{"Bottom", u"3", KST_UILOCATION_BOTTOM},
                                           SavedLocationCase{"Unknown", u"7", KST_UILOCATION_VERTICAL}),
                         [](const ::testing::TestParamInfo<SavedLocationCase>& info) { return info.param.name; });

TEST_F(ManagerTest, ToggleHidesAndShowsAgainThroughTheCurrentHost)
{
    ASSERT_EQ(S_OK, Manager()->Toggle());
    TakeLog();
    TakeSignals();

    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{"v HideHost", "v ShowDW 0", "content HideTabs"}), TakeLog());
    EXPECT_FALSE(Visible());
    EXPECT_FALSE(IsWindowVisible(ContentWindow()));
    EXPECT_EQ(static_cast<IKSTComponentHost*>(FakePaneBand::vertical), Impl()->GetCurrentHost());
    EXPECT_EQ(1, TakeSignals());

    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{"v ShowHost", "v ShowDW 1", "content ShowTabs"}), TakeLog());
    EXPECT_TRUE(Visible());
    EXPECT_EQ(1, TakeSignals());
}

TEST_F(ManagerTest, MovingAShownBarBetweenHostsLeavesTheTabsAlone)
{
    int madeBefore = FakeContent::made;
    ASSERT_EQ(S_OK, Manager()->Toggle());
    TakeLog();
    HWND content = ContentWindow();

    // Vertical band to the detached window.
    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_DETACHED));
    Lines lines = TakeLog();
    EXPECT_EQ(0, CountTabCalls(lines));
    EXPECT_TRUE(Has(lines, "v HideHost"));
    EXPECT_TRUE(Has(lines, "v ReleaseComponent"));
    ASSERT_NE(nullptr, Impl()->GetDetachedWindow());
    HWND detached = Impl()->GetDetachedWindow()->GetSafeHwnd();
    EXPECT_EQ(detached, GetParent(content));
    EXPECT_TRUE(IsWindowVisible(detached));
    EXPECT_TRUE(IsWindowVisible(content));
    EXPECT_TRUE(Visible());
    EXPECT_EQ(u"1", SavedLocation());
    EXPECT_EQ(KST_UILOCATION_DETACHED, Location());

    // On to the bottom band, then back to the vertical one, which is still sited.
    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_BOTTOM));
    lines = TakeLog();
    EXPECT_EQ(0, CountTabCalls(lines));
    EXPECT_FALSE(IsWindowVisible(detached));
    ASSERT_NE(nullptr, FakePaneBand::bottom);
    EXPECT_EQ(FakePaneBand::bottom->GetHostWindow(), GetParent(content));
    EXPECT_EQ(u"3", SavedLocation());

    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_VERTICAL));
    lines = TakeLog();
    EXPECT_EQ(0, CountTabCalls(lines));
    EXPECT_TRUE(Has(lines, "b HideHost"));
    EXPECT_EQ(FakePaneBand::vertical->GetHostWindow(), GetParent(content));
    EXPECT_TRUE(IsWindowVisible(content));
    EXPECT_TRUE(Visible());
    EXPECT_EQ(u"2", SavedLocation());
    EXPECT_EQ(content, ContentWindow());
    EXPECT_EQ(madeBefore + 1, FakeContent::made);
}

TEST_F(ManagerTest, SetUILocationWithTheCurrentLocationWritesNothing)
{
    ASSERT_EQ(S_OK, Manager()->Toggle());
    SetSavedLocation(u"3");
    TakeLog();
    EXPECT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_VERTICAL));
    EXPECT_EQ(u"3", SavedLocation());
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(KST_UILOCATION_VERTICAL, Location());
}

// A location chosen while the bar is hidden is the one the next show opens,
// whether a host still held the bar or not.
TEST_F(ManagerTest, LocationChosenWhileHiddenIsOpenedByTheNextShow)
{
    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_BOTTOM));
    EXPECT_EQ(u"3", SavedLocation());
    EXPECT_EQ(KST_UILOCATION_BOTTOM, Location());
    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_VERTICAL));
    ASSERT_EQ(S_OK, Manager()->Toggle());
    ASSERT_EQ(S_OK, Manager()->Toggle());
    ASSERT_NE(nullptr, FakePaneBand::vertical);
    TakeLog();

    // The hidden band lets the content go; it waits in the manager's window.
    ASSERT_EQ(S_OK, Manager()->SetUILocation(KST_UILOCATION_BOTTOM));
    EXPECT_EQ((Lines{"v ReleaseComponent"}), TakeLog());
    EXPECT_EQ(nullptr, Impl()->GetCurrentHost());
    EXPECT_EQ(Impl()->GetParkingWindow(), GetParent(ContentWindow()));
    EXPECT_EQ(KST_UILOCATION_BOTTOM, Location());

    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{"b SetSite site", "b ShowDW 1", "content ShowTabs"}), TakeLog());
    EXPECT_EQ(FakePaneBand::bottom->GetHostWindow(), GetParent(ContentWindow()));
    EXPECT_TRUE(Visible());
}

TEST_F(ManagerTest, AttachHostHidesOnlyTheHostThatHoldsTheBar)
{
    FakeHost a("a", Manager()), b("b", Manager()), c("c", Manager());
    IKSTComponentObject* out = nullptr;
    ASSERT_EQ(S_OK, Manager()->AttachHost(KST_UILOCATION_VERTICAL, &a, &out));
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(S_OK, Manager()->Show());
    TakeLog();

    IKSTComponentObject* again = nullptr;
    ASSERT_EQ(S_OK, Manager()->AttachHost(KST_UILOCATION_BOTTOM, &b, &again));
    EXPECT_EQ(out, again);
    EXPECT_EQ((Lines{"a HideHost", "content HideTabs", "a ReleaseComponent"}), TakeLog());
    EXPECT_EQ(b.GetHostWindow(), GetParent(out->GetHwnd()));
    EXPECT_EQ(nullptr, FakePaneBand::vertical) << "no band is asked for";
    EXPECT_EQ(nullptr, FakePaneBand::bottom);

    // With no host holding the bar, the location left behind hides nothing.
    ASSERT_EQ(S_OK, Manager()->DetachHost(&b));
    ASSERT_EQ(S_OK, Manager()->AttachHost(KST_UILOCATION_DETACHED, &c, &again));
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(c.GetHostWindow(), GetParent(out->GetHwnd()));
    EXPECT_EQ(KST_UILOCATION_DETACHED, Location());

    // The same host attaching again changes nothing.
    ASSERT_EQ(S_OK, Manager()->AttachHost(KST_UILOCATION_DETACHED, &c, &again));
    EXPECT_TRUE(TakeLog().empty());

    EXPECT_EQ(S_OK, Manager()->NotifyFocusChange(TRUE));
    EXPECT_EQ(S_FALSE, Manager()->ViewSource());
    EXPECT_EQ((Lines{"c OnFocusChange 1", "content ViewSource"}), TakeLog());
    Manager()->DetachHost(&c);  // hosts let go before they end
}

TEST_F(ManagerTest, HostThatLetsGoWhileShowingLeavesALiveHiddenBar)
{
    auto a = std::make_unique<FakeHost>("a", Manager());
    IKSTComponentObject* out = nullptr;
    ASSERT_EQ(S_OK, Manager()->AttachHost(KST_UILOCATION_VERTICAL, a.get(), &out));
    ASSERT_EQ(S_OK, Manager()->Show());
    TakeLog();
    TakeSignals();
    HWND content = out->GetHwnd();

    ASSERT_EQ(S_OK, Manager()->DetachHost(a.get()));
    EXPECT_EQ((Lines{"content HideTabs"}), TakeLog());
    EXPECT_FALSE(Visible());
    EXPECT_EQ(1, TakeSignals());
    EXPECT_EQ(nullptr, Impl()->GetCurrentHost());
    EXPECT_EQ(Impl()->GetParkingWindow(), GetParent(content));
    a.reset();
    EXPECT_TRUE(IsWindow(content));

    ASSERT_EQ(S_OK, Manager()->Toggle());
    EXPECT_EQ((Lines{"v SetSite site", "v ShowDW 1", "content ShowTabs"}), TakeLog());
    EXPECT_EQ(FakePaneBand::vertical->GetHostWindow(), GetParent(content));
    EXPECT_TRUE(IsWindowVisible(content));
    EXPECT_TRUE(Visible());
}

TEST_F(ManagerTest, CallsThatNeedContentOrAHostFailWithout)
{
    EXPECT_EQ(S_OK, Manager()->Hide()) << "a hidden bar hides without content";
    EXPECT_EQ(E_POINTER, Manager()->ViewSource());
    EXPECT_EQ(E_FAIL, Manager()->NotifyFocusChange(TRUE));
    EXPECT_EQ(E_NOINTERFACE, Manager()->QueryExtension());
    EXPECT_EQ(E_POINTER, Manager()->AttachHost(KST_UILOCATION_VERTICAL, nullptr, nullptr));
    EXPECT_EQ(0, TakeSignals());

    // Without the bar class the content cannot be made.
    classes_.clear();
    kestrel::Responder::Instance().Clear();
    kestrel::Responder::Instance().QueueAnswer("messagebox", IDNO);
    FakeHost a("a");
    IKSTComponentObject* out = nullptr;
    EXPECT_EQ(E_FAIL, Manager()->AttachHost(KST_UILOCATION_VERTICAL, &a, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(nullptr, Impl()->GetCurrentHost());
    EXPECT_EQ(1u, kestrel::Responder::Instance().Records("messagebox").size());
    kestrel::Responder::Instance().Clear();
}

TEST_F(ManagerTest, BrowserEventsReachTheContentsEventManager)
{
    ASSERT_EQ(S_OK, Manager()->Toggle());
    TakeLog();
    Load(WritePage("events.html", "<title>Events</title><p>x</p>"));
    Lines lines = TakeLog();
    EXPECT_TRUE(Has(lines, "content OnDocumentLoading events.html 1.")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "content OnDocumentLoaded events.html"));
}

TEST_F(ManagerTest, QuitTearsEverythingDownAndALaterRequestMakesANewManager)
{
    ASSERT_EQ(S_OK, Manager()->Toggle());
    ASSERT_NE(nullptr, GetComponentManagerAlias(browser));
    TakeLog();
    TakeSignals();

    browser->Quit();
    Lines lines = TakeLog();
    EXPECT_EQ((Lines{"content HideTabs", "v ReleaseComponent", "content Destroy"}),
              Lines(lines.begin(), lines.begin() + std::min<size_t>(3, lines.size())));
    EXPECT_EQ(nullptr, FakeContent::live);
    EXPECT_EQ(2, TakeSignals()) << "the hide and the teardown";
    EXPECT_EQ(VT_EMPTY, Property(browser, kComponentManagerProperty).vt);
    EXPECT_EQ(VT_EMPTY, Property(browser, kComponentManagerAliasProperty).vt);

    IKSTComponentManager2* fresh = GetComponentManager(browser);
    ASSERT_NE(nullptr, fresh);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(nullptr, Impl()->GetCurrentHost());
    // A quit browser tells no one again; the new manager goes by hand.
    Impl()->Disconnect();
    EXPECT_EQ(VT_EMPTY, Property(browser, kComponentManagerProperty).vt);
}
