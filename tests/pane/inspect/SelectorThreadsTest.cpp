// Browser threads of one process matching against the one selector cache at
// once, each on its own browser; the cache is emptied at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CSSSelector.h"
#include "InspectTesting.h"

using namespace inspecttest;

namespace {

// Runs one list of selectors against one page on sixteen threads and expects the same table of
// answers from each. A thread opens its own browser, waits until the others have arrived, then
// matches selectors by elements into a flat vector and stores it in its own slot. The main thread
// reads the slots only after joining. Last, each selector is looked up in the shared cache, which
// is then emptied and asked again.
const char kPage[] =
    "<!DOCTYPE html><html><head><title>t</title></head><body>"
    "<div id='nav' class='nav menu'><ul class='menu'><li class='item first'><a href='page-1'>a</a></li>"
    "<li class='item active'><a href='page-2' lang='en-us'>b</a></li><li class='item last'><a>c</a></li></ul></div>"
    "<div class='box'><p class='title'>x<span>y</span></p><p id='p2'>z</p><p title='some word'>w</p></div>"
    "</body></html>";

std::vector<std::u16string> Selectors()
{
    const char* const base[] = {
        "div", "#nav", ".item", "li.item.active", "ul > li", "li + li", "li ~ li", "div ul li a",
        "div.nav > ul.menu > li:first-child > a:hover", "a[href]", "a[href^=page]", "[lang|=en]",
        "[title~=word]", ".box p", ".box > p + p", "p:first-child span", "body > div ~ div p",
        "*", "html body div", ".menu li.last a", "div  >  ul", "p:UNKNOWN", "span:first-child",
    };
    // 23 base selectors with four variants each give 92 texts.
    std::vector<std::u16string> out;
    // Variants make texts that share their parts with others.
    for (const char* b : base) {
        out.push_back(U(b));
        out.push_back(U(std::string("body ") + b));
        out.push_back(U(std::string("html > body ") + b));
        out.push_back(U(std::string(b) + ":hover"));
    }
    return out;
}

TEST(SelectorThreads, SixteenBrowserThreadsShareTheCache)
{
    const int kThreads = 16;
    const std::vector<std::u16string> selectors = Selectors();
    std::vector<std::vector<int>> answers(kThreads);
    // Kept as int because vector<bool> packs neighbours into shared bytes, and threads writing
    // their own slots would then race.
    std::vector<int> loaded(kThreads, 0);

    std::mutex lock;
    std::condition_variable ready;
    int arrived = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable is copied since it moves on while the thread runs; the rest may be
        // references because the threads are joined before those locals go.
        threads.emplace_back([&, t] {
            std::unique_ptr<Page> page = Page::Open(8);
            bool ok = page && page->Load(kPage);
            std::vector<CComPtr<IHTMLElement>> elements;
            if (ok)
                elements = page->Elements();
            loaded[t] = ok && !elements.empty();
            {
                // Everyone starts matching together, on an empty cache.
                std::unique_lock<std::mutex> hold(lock);
                // A thread whose page failed to load still counts itself here and leaves only
                // afterwards; otherwise the others would wait forever.
                ++arrived;
                ready.notify_all();
                ready.wait(hold, [&] { return arrived == kThreads; });
            }
            if (!loaded[t])
                return;
            std::vector<size_t> order(selectors.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            // The seed is the thread number, so each thread has its own order, repeatable from run
            // to run.
            std::mt19937 rng(static_cast<unsigned>(t));
            std::vector<int> mine(selectors.size() * elements.size());
            for (int round = 0; round < 3; ++round) {
                std::shuffle(order.begin(), order.end(), rng);
                // The place depends on selector and element, not on the shuffled order: with 10
                // elements, selector 2 and element 3 land at 23. That keeps the vectors of all
                // threads comparable.
                for (size_t i : order)
                    for (size_t e = 0; e < elements.size(); ++e)
                        mine[i * elements.size() + e] = MatchesCSSSelector(selectors[i].c_str(), elements[e]);
            }
            answers[t] = mine;
        });
    }
    for (auto& th : threads)
        th.join();

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(loaded[t]) << "thread " << t;
        EXPECT_EQ(answers[0], answers[t]) << "thread " << t;
    }
    // Equal answers would prove little if they were all alike, so both matches and misses must
    // occur.
    EXPECT_NE(std::count(answers[0].begin(), answers[0].end(), 1), 0);
    EXPECT_NE(std::count(answers[0].begin(), answers[0].end(), 0), 0);
    // Cache keys have runs of spaces cut to one, so "div  >  ul" is looked up as "div > ul". One
    // pass turns four spaces into two, hence the loop.
    auto normalised = [](const std::u16string& s) {
        CString text(s.c_str());
        while (text.Replace(u"  ", u" ") > 0) {
        }
        return text;
    };
    for (auto& s : selectors)
        EXPECT_NE(nullptr, LookupSelectorCache(normalised(s))) << N(s);
    FreeSelectorCache();
    for (auto& s : selectors)
        EXPECT_EQ(nullptr, LookupSelectorCache(normalised(s))) << N(s);
}

}  // namespace
