// Delivery of request records to the HTTP(S) tab of their browser thread, and
// the page entries a tab groups them under.
#include <gtest/gtest.h>

#include "FakeHttpTab.h"
#include "PageEntry.h"
#include "RequestRecord.h"
#include "ThreadTabs.h"

namespace {

std::shared_ptr<CHTTPRequest> Record(LPCTSTR url = u"http://a/")
{
    return std::make_shared<CHTTPRequest>(HttpRequestKindRequest, url);
}

// Two browser windows on threads 101 and 102 with their tabs shown, and a
// sited thread 103 whose bar is hidden.
class Delivery : public ::testing::Test {
protected:
    CTabHTTP first, second;
    BrowserThreadEntry one{101, &first}, two{102, &second}, hidden{103, nullptr};
};

TEST_F(Delivery, EachTabGetsOnlyItsOwnThreadsRecords)
{
    auto a = Record(u"http://a/"), b = Record(u"http://b/");
    EXPECT_TRUE(PostCapturedRequest(101, a, false));
    EXPECT_TRUE(PostCapturedRequest(102, b, true));
    auto got = first.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], a);
    got = second.Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], b);
}

TEST_F(Delivery, RecordsWithoutAShownTabAreNotDelivered)
{
    auto r = Record();
    EXPECT_FALSE(PostCapturedRequest(103, r, true));   // sited, bar hidden
    EXPECT_FALSE(PostCapturedRequest(104, r, true));   // not a browser thread
    EXPECT_FALSE(PostCapturedRequest(0, r, false));    // thread unknown
    EXPECT_FALSE(PostCapturedRequest(101, nullptr, true));
    EXPECT_TRUE(first.Received().empty());
    EXPECT_TRUE(second.Received().empty());
    EXPECT_EQ(r.use_count(), 1);
}

TEST_F(Delivery, AnUnknownThreadsRecordGoesToEveryShownTabWithAllTabs)
{
    auto r = Record();
    EXPECT_TRUE(PostCapturedRequest(0, r, true));
    EXPECT_EQ(first.Received(), std::vector<std::shared_ptr<CHTTPRequest>>{r});
    EXPECT_EQ(second.Received(), std::vector<std::shared_ptr<CHTTPRequest>>{r});
    // The tabs hold their copies; the holders are gone.
    EXPECT_EQ(r.use_count(), 3);
}

TEST(DeliveryToAGoneWindow, FailsAndFreesItsHolder)
{
    auto tab = std::make_unique<CTabHTTP>();
    HWND window = tab->Window();
    // The tab's pointer stays registered while its window is destroyed.
    tab.reset();
    ASSERT_FALSE(::IsWindow(window));
    CTabHTTP* dangling = reinterpret_cast<CTabHTTP*>(&window);
    SetHttpTabWindowLookup([](CTabHTTP* t) { return *reinterpret_cast<HWND*>(t); });
    BrowserThreadEntry entry(105, dangling);
    auto r = Record();
    EXPECT_FALSE(PostCapturedRequest(105, r, false));
    EXPECT_FALSE(PostCapturedRequest(0, r, true));
    EXPECT_EQ(r.use_count(), 1);
}

std::shared_ptr<CHTTPRequest> Stamped(LONGLONG created, LONGLONG finished)
{
    auto r = Record();
    r->created = created;
    r->finished = finished;
    return r;
}

TEST(PageEntry, TheRangeFollowsItsRequests)
{
    auto page = std::make_shared<CPageEntry>(u"http://page/");
    EXPECT_EQ(page->url, u"http://page/");
    EXPECT_EQ(page->lastEnd, 0);
    EXPECT_FALSE(page->collapsed || page->removed);
    const LONGLONG made = page->firstStart;
    ASSERT_GT(made, 0);

    // Later requests leave the start; one made before the page moves it back.
    page->AddRequest(Stamped(made + 50, made + 400));
    EXPECT_EQ(page->firstStart, made);
    EXPECT_EQ(page->lastEnd, made + 400);
    page->AddRequest(Stamped(made - 100, 0));  // no stamps after created
    EXPECT_EQ(page->firstStart, made - 100);
    EXPECT_EQ(page->lastEnd, made + 400);
    page->AddRequest(Stamped(0, made + 300));  // no creation time, an earlier end
    EXPECT_EQ(page->firstStart, made - 100);
    EXPECT_EQ(page->lastEnd, made + 400);
    ASSERT_EQ(page->size(), 3u);

    auto kept = (*page)[0];
    page->RemoveAll();
    EXPECT_TRUE(page->empty());
    EXPECT_EQ(kept.use_count(), 1);
}

}  // namespace
