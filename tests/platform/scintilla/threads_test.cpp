// Editors made and used on several threads at once, each engine on its own
// thread, after the one warm-up the module start does.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "editor_support.h"

using editor_test::Ptr;
using editor_test::SetText;
using editor_test::Styles;
using editor_test::Text;
using kestrel::ScintillaEngine;

namespace {

const char kPage[] =
    "<html><body class=x>\n<p>\xc3\x89t\xc3\xa9 \xe2\x82\xac 12</p>\n"
    "<script>var total = 0; for (var i = 0; i < 9; i++) total += i;</script>\n</body></html>\n";

struct Outcome {
    std::string styles;
    std::string upper;
    sptr_t found = 0;
    sptr_t wrapped = 0;
};

// Styling, case mapping, a case-folded search and an idle wrap: the parts of
// the engine and lexers that keep tables of their own.
Outcome UseOneEditor() {
    Outcome out;
    ScintillaEngine e;
    e.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    e.SetPosition(0, 0, 200, 200);
    e.Send(SCI_SETKEYWORDS, 0, Ptr("html body p script class"));
    e.Send(SCI_SETKEYWORDS, 1, Ptr("var for"));
    e.Send(SCI_SETLEXER, SCLEX_HTML);
    SetText(e, kPage);
    e.Send(SCI_COLOURISE, 0, -1);
    out.styles = Styles(e);

    e.Send(SCI_SETTARGETSTART, 0);
    e.Send(SCI_SETTARGETEND, static_cast<uptr_t>(e.Send(SCI_GETLENGTH)));
    e.Send(SCI_SETSEARCHFLAGS, 0);
    const char needle[] = "\xc3\xa9T\xc3\x89";
    out.found = e.Send(SCI_SEARCHINTARGET, sizeof(needle) - 1, Ptr(needle));

    e.Send(SCI_SETWRAPMODE, SC_WRAP_WORD);
    while (e.Tick()) {
    }
    out.wrapped = e.Send(SCI_WRAPCOUNT, 2);

    e.Send(SCI_SELECTALL);
    e.Send(SCI_UPPERCASE);
    out.upper = Text(e);
    return out;
}

TEST(Threads, EightThreadsOfEditorsAtOnce) {
    kestrel::ScintillaWarmUp();
    const Outcome expected = UseOneEditor();
    ASSERT_GT(expected.found, 0);
    ASSERT_GT(expected.wrapped, 1);
    ASSERT_NE(expected.upper.find("\xc3\x89T\xc3\x89"), std::string::npos);

    constexpr int kThreads = 8;
    constexpr int kEditorsEach = 25;
    std::atomic<int> wrong{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&] {
            // Start together so the engines really overlap.
            ready++;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kEditorsEach; i++) {
                const Outcome got = UseOneEditor();
                if (got.styles != expected.styles || got.upper != expected.upper ||
                    got.found != expected.found || got.wrapped != expected.wrapped)
                    wrong++;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
