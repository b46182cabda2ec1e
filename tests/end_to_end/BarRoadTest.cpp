// The bar as a person meets it: KestrelAgent and KestrelPane registered as a
// setup does, the browser host opening the sample site, and the bar shown,
// moved and hidden by the host's commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

namespace {

class BarRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        harness::Result agent = harness::Run("KestrelAgent", {"/RegServer"});
        ASSERT_EQ(agent.exitCode, 0) << agent.output;
        harness::Result pane = harness::Run("regsvr", {harness::BinDir() + "/KestrelPane.x64.dll"});
        ASSERT_EQ(pane.exitCode, 0) << pane.output;
    }

    // Runs the host on the sample site with the commands; its output.
    static std::string Host(const std::string& scriptPath)
    {
        harness::Result r = harness::Run("iexplore", {"--serve-sample", "--script", scriptPath});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }
    static std::string Script(const std::vector<std::string>& lines)
    {
        static int count = 0;
        std::string path = harness::StateRoot() + "/bar-script" + std::to_string(++count) + ".txt";
        std::ofstream out(path);
        for (const auto& l : lines)
            out << l << "\n";
        return path;
    }
};

// The printed window trees, each as its lines.
std::vector<std::vector<std::string>> Trees(const std::string& output)
{
    std::vector<std::vector<std::string>> trees;
    std::istringstream in(output);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("KestrelBrowserFrame ", 0) == 0 || line.rfind("#32770 ", 0) == 0) {
            if (!inside)
                trees.emplace_back();
            inside = true;
        }
        if (line == "end of tree")
            inside = false;
        else if (inside)
            trees.back().push_back(line);
    }
    return trees;
}

// The lines below `parent` (its own indent plus two), up to the next line at
// its level or above.
std::vector<std::string> Below(const std::vector<std::string>& tree, size_t parent)
{
    auto indent = [](const std::string& l) { return l.find_first_not_of(' '); };
    std::vector<std::string> lines;
    for (size_t i = parent + 1; i < tree.size() && indent(tree[i]) > indent(tree[parent]); ++i)
        lines.push_back(tree[i]);
    return lines;
}

size_t Find(const std::vector<std::string>& tree, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < tree.size(); ++i)
        if (tree[i].find(text) != std::string::npos)
            return i;
    return std::string::npos;
}

// The titles of the bar's tab pages in the order they stand, the shown ones
// marked with a star.
std::vector<std::string> TabPages(const std::vector<std::string>& lines)
{
    std::vector<std::string> pages;
    for (const auto& l : lines) {
        size_t at = l.find("#32770 id=0 \"");
        if (at == std::string::npos)
            continue;
        std::string rest = l.substr(at + 13);
        std::string title = rest.substr(0, rest.find('"'));
        if (!title.empty())
            pages.push_back(title + (rest.find("\" visible") != std::string::npos ? "*" : ""));
    }
    return pages;
}

const std::vector<std::string> kFourTabs = {"DOM*", "HTTP(S)", "Script", "Info"};
const std::vector<std::string> kFourHiddenTabs = {"DOM", "HTTP(S)", "Script", "Info"};

TEST_F(BarRoad, TheMainJobShowsTheBarWithItsFourTabsAndMovesItToTheBottom)
{
    std::string output = Host(KESTREL_SOURCE_DIR "/platform/tools/iexplore/demo.commands");
    auto trees = Trees(output);
    ASSERT_EQ(trees.size(), 2u) << output;

    size_t vertical = Find(trees[0], "KestrelBrowserBar id=1 \"Kestrel v7.3\" visible");
    ASSERT_NE(vertical, std::string::npos) << output;
    EXPECT_EQ(TabPages(Below(trees[0], vertical)), kFourTabs);

    // The frames page with the bar in the bottom band: the same content,
    // the vertical band hidden.
    EXPECT_NE(Find(trees[1], "KestrelBrowserBar id=1 \"Kestrel v7.3\" hidden"), std::string::npos) << output;
    size_t bottom = Find(trees[1], "KestrelBrowserBar id=2 \"Kestrel v7.3\" visible");
    ASSERT_NE(bottom, std::string::npos) << output;
    EXPECT_EQ(TabPages(Below(trees[1], bottom)), kFourTabs);
}

TEST_F(BarRoad, TheBarGoesToTheDetachedWindowAndBackAndTogglesThroughItsHost)
{
    std::string output = Host(Script({"toggle", "location 1", "tree", "location 2", "toggle", "tree", "toggle",
                                      "tree"}));
    EXPECT_NE(output.find("location 1 (through the component manager)"), std::string::npos) << output;
    EXPECT_NE(output.find("bar hidden (through the component manager)"), std::string::npos) << output;
    EXPECT_NE(output.find("bar shown (through the component manager)"), std::string::npos) << output;

    // Detached: a window of its own, titled with the page, holds the bar.
    auto trees = Trees(output);
    ASSERT_EQ(trees.size(), 3u) << output;
    size_t detached = Find(trees[0], "#32770 id=0 \"Kestrel - Kestrel sample site\" visible");
    ASSERT_NE(detached, std::string::npos) << output;
    EXPECT_EQ(TabPages(Below(trees[0], detached)), kFourTabs);
    EXPECT_NE(Find(trees[0], "KestrelBrowserBar id=1 \"Kestrel v7.3\" hidden"), std::string::npos) << output;

    // Back in the vertical band, then hidden and shown again there.
    size_t hidden = Find(trees[1], "KestrelBrowserBar id=1 \"Kestrel v7.3\" hidden");
    EXPECT_NE(hidden, std::string::npos) << output;
    size_t shown = Find(trees[2], "KestrelBrowserBar id=1 \"Kestrel v7.3\" visible");
    ASSERT_NE(shown, std::string::npos) << output;
    EXPECT_EQ(TabPages(Below(trees[2], shown)), kFourTabs);
}

TEST_F(BarRoad, TwoBrowserTabsOnTheirOwnThreadsEachHaveTheirOwnBar)
{
    std::string output = Host(Script({"toggle", "newtab frames.html", "toggle", "navigate index.html", "tree"}));
    auto trees = Trees(output);
    ASSERT_EQ(trees.size(), 1u) << output;
    // The first tab is behind the second, so all of it is hidden.
    size_t first = Find(trees[0], "KestrelBrowserBar id=1 \"Kestrel v7.3\" hidden");
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(TabPages(Below(trees[0], first)), kFourHiddenTabs);
    size_t second = Find(trees[0], "KestrelBrowserBar id=1 \"Kestrel v7.3\" visible", first);
    ASSERT_NE(second, std::string::npos) << output;
    EXPECT_EQ(TabPages(Below(trees[0], second)), kFourTabs);
}

}  // namespace
