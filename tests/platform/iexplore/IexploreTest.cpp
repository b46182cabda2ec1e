// The browser host run as a program: a script of commands, the window tree it
// prints, navigation over the sample site it serves, and the bar bands.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "Harness.h"
#include "SiteServer.h"

namespace {

// Runs the iexplore program as a separate process with a command script and checks its exit code
// and printed text; the last test calls the site server's own functions directly instead. Script
// writes the commands to a file, harness::Run returns the output, and Lines, Tree and Has cut that
// text down to what a test compares. The fixture asks for a fresh state root before each of its
// tests, so scripts and band registrations belong in the test body, ahead of the Run that uses
// them.
std::string Script(const std::vector<std::string>& lines)
{
    // The counter lasts as long as the test process, so a second script does not overwrite the
    // first: the names run script1.txt, script2.txt and so on.
    static int count = 0;
    std::string path = harness::StateRoot() + "/script" + std::to_string(++count) + ".txt";
    std::ofstream out(path);
    for (const auto& l : lines)
        out << l << "\n";
    // Leaving the function closes the stream, so the file is complete before the caller passes its
    // path to the program.
    return path;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        lines.push_back(l);
    return lines;
}

// The lines of the n-th printed tree (0 first).
std::vector<std::string> Tree(const std::string& output, int n)
{
    std::vector<std::string> tree;
    // Starting at -1 lets the first header line raise it to 0, the number of the first tree. For n
    // = 1 the first header leaves in false and the second sets it.
    int seen = -1;
    bool in = false;
    for (const auto& l : Lines(output)) {
        // With position 0, rfind can match only at the start of the line, so this is a prefix
        // test. The header line itself is kept and becomes element 0 of the tree.
        if (l.rfind("KestrelBrowserFrame ", 0) == 0) {
            in = ++seen == n;
            if (in)
                tree.clear();
        }
        if (!in)
            continue;
        if (l == "end of tree")
            break;
        tree.push_back(l);
    }
    // The result is empty when fewer than n + 1 trees were printed, so check for that before
    // indexing into it.
    return tree;
}

// Compares whole lines, leading spaces included, so a match also fixes how deep in the window tree
// the line stands.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A null name writes the key's default value. A failed ASSERT leaves only this function, and the
// caller carries on with its next key.
void SetString(HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value)
{
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    // The size is in bytes and counts the terminating zero: a value of three characters is written
    // as (3 + 1) * 2 = 8 bytes.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            DWORD((value.size() + 1) * sizeof(char16_t))));
    RegCloseKey(k);
}

// The first two ids are spelled out again in the band module, which compares the requested class
// with them, so a change here needs the same change there. The third is the one the toggle test
// expects in its "bar shown" line.
constexpr char16_t kVertical[] = u"{3C51D0A2-7E44-4B19-9F0B-6A1D2E7C4B01}";
constexpr char16_t kBottom[] = u"{3C51D0A2-7E44-4B19-9F0B-6A1D2E7C4B02}";
constexpr char16_t kBarVertical[] = u"{947E34E9-1D85-43CB-9CBF-5C492118FDD5}";

void RegisterTestBands()
{
    std::string module = harness::BinDir() + "/IexploreTestBand.dll";
    // Widens each byte to one UTF-16 unit, which holds for an ASCII path.
    std::u16string path(module.begin(), module.end());
    for (auto [clsid, category] : {std::pair{kVertical, u"{00021493-0000-0000-C000-000000000046}"},
                                   std::pair{kBottom, u"{00021494-0000-0000-C000-000000000046}"},
                                   std::pair{kBarVertical, u"{00021493-0000-0000-C000-000000000046}"}}) {
        // Each class gets its module path and one category key. The category sorts it as a
        // vertical or a horizontal bar, so kBottom has a different one from the other two.
        std::u16string key = std::u16string(u"CLSID\\") + clsid;
        SetString(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", nullptr, path);
        SetString(HKEY_CLASSES_ROOT, key + u"\\Implemented Categories\\" + category, nullptr, u"");
    }
}

class Iexplore : public ::testing::Test {
protected:
    void SetUp() override { harness::FreshStateRoot(); }
};

TEST_F(Iexplore, ServesTheSampleSiteAndNavigatesItsPages)
{
    auto r = harness::Run("iexplore", {"--script", Script({"tree", "navigate frames.html", "tree", "back", "reload",
                                                           "navigate /missing.html", "navigate inline.html", "quit"})});
    ASSERT_EQ(0, r.exitCode) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("serving (http://127\\.0\\.0\\.1:[0-9]+/)\n"))) << r.output;
    // The port is read from the output rather than assumed, and the expected lines are built from
    // the address found here.
    std::string site = m[1];
    auto lines = Lines(r.output);
    EXPECT_EQ("version 8.0", lines.at(0));
    std::vector<std::string> pages;
    for (const auto& l : lines)
        if (l.rfind("page ", 0) == 0 || l.rfind("error", 0) == 0)
            pages.push_back(l);
    // The start page and five navigating commands give seven lines, because the missing page
    // prints an error and then a page line of its own.
    std::vector<std::string> expected = {
        "page 0 " + site + " \"Kestrel sample site\"",
        "page 0 " + site + "frames.html \"Frames\"",
        "page 0 " + site + " \"Kestrel sample site\"",  // back
        "page 0 " + site + " \"Kestrel sample site\"",  // reload
        "error: navigation failed",
        "page 0 " + site + "missing.html \"Not found\"",
        "page 0 " + site + "inline.html \"Inline frame\"",
    };
    EXPECT_EQ(expected, pages) << r.output;

    // The frameset's two frames are views inside the top document's view.
    auto first = Tree(r.output, 0), frames = Tree(r.output, 1);
    ASSERT_FALSE(first.empty()) << r.output;
    EXPECT_EQ("KestrelBrowserFrame id=0 \"Web Browser\" visible", first[0]);
    EXPECT_EQ("  KestrelBrowserTab id=0 \"\" visible", first[1]);
    EXPECT_EQ("    Internet Explorer_Server id=0 \"\" visible", first[2]);
    // Two more spaces mean one level deeper, so this says that a plain page has no view nested in
    // its view. The frameset below must have exactly two.
    EXPECT_FALSE(Has(first, "      Internet Explorer_Server id=0 \"\" visible"));
    EXPECT_TRUE(Has(first, "    KestrelBrowserBar id=1 \"\" hidden"));
    EXPECT_EQ(2, std::count(frames.begin(), frames.end(), "      Internet Explorer_Server id=0 \"\" visible"))
        << r.output;
}

TEST_F(Iexplore, ToggleShowsTheBarBandThenGoesThroughTheComponentManager)
{
    RegisterTestBands();
    auto r = harness::Run("iexplore", {"--script", Script({"location 3", "toggle", "tree", "toggle", "location 3",
                                                           "toggle", "location 1", "location 4", "quit"})});
    ASSERT_EQ(0, r.exitCode) << r.output;
    std::vector<std::string> said;
    for (const auto& l : Lines(r.output))
        if (l.rfind("bar ", 0) == 0 || l.rfind("location ", 0) == 0 || l.rfind("error", 0) == 0)
            said.push_back(l);
    // The code 0x80004005 is E_FAIL, which the test band's manager returns for location 1. The
    // tree and quit commands add nothing to this list, as their lines have none of the three
    // prefixes.
    std::vector<std::string> expected = {
        // Before the window has a bar there is no manager to move it.
        "location 3 not set: this window has no bar yet (toggle shows it)",
        "bar shown {947E34E9-1D85-43CB-9CBF-5C492118FDD5} (through ShowBrowserBar)",
        // The band that was shown keeps a manager on the browser.
        "bar hidden (through the component manager)",
        "location 3 (through the component manager)",
        "bar shown (through the component manager)",
        "error: the component manager could not move the bar to location 1 (0x80004005)",
        "error: location is 1, 2 or 3",
    };
    EXPECT_EQ(expected, said) << r.output;
    // The id 700 and the title are set by the band module, so this line shows that the module was
    // loaded and given a site. The tree command stands between the first two toggles, while the
    // bar is shown.
    EXPECT_TRUE(Has(Tree(r.output, 0), "      Static id=700 \"Test bar band\" visible")) << r.output;
}

TEST_F(Iexplore, NewTabsResizeAnswersAndBadCommands)
{
    auto r = harness::Run("iexplore", {"--size", "800x600", "--script",
                                       Script({"newtab about.html", "tree", "resize 640x480", "resize big",
                                               "answer yes", "frobnicate", "navigate"})});
    // The script ends without quit and standard input is empty: the host ends.
    ASSERT_EQ(0, r.exitCode) << r.output;
    auto lines = Lines(r.output);
    // The prefix stops before the port and the rest is searched for separately, so the test does
    // not depend on the port number.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("page 1 http://127.0.0.1:", 0) == 0 && l.find("/about.html \"About\"") != std::string::npos;
    })) << r.output;
    EXPECT_TRUE(Has(lines, "tab 1 of 2"));
    auto tree = Tree(r.output, 0);
    // Opening the second tab hides the first instead of removing it, so there must be exactly one
    // tab window in each state.
    EXPECT_EQ(1, std::count(tree.begin(), tree.end(), "  KestrelBrowserTab id=0 \"\" hidden")) << r.output;
    EXPECT_EQ(1, std::count(tree.begin(), tree.end(), "  KestrelBrowserTab id=0 \"\" visible")) << r.output;
    EXPECT_TRUE(Has(lines, "size 640x480"));
    EXPECT_TRUE(Has(lines, "error: resize WxH"));
    EXPECT_TRUE(Has(lines, "answer queued \"yes\""));
    EXPECT_TRUE(Has(lines, "error: navigate URL"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("error: unknown command frobnicate", 0) == 0; }));
    EXPECT_EQ("bye", lines.back());
}

TEST_F(Iexplore, ReportsTheVersionItIsAskedFor)
{
    for (auto [asked, shown] : {std::pair{"7.0", "version 7.0"}, std::pair{"5.5", "version 5.5"},
                                std::pair{"8.0", "version 8.0"}}) {
        auto r = harness::Run("iexplore", {"--version", asked, "--script", Script({"quit"})});
        ASSERT_EQ(0, r.exitCode) << r.output;
        EXPECT_EQ(shown, Lines(r.output).at(0)) << asked;
    }
    // A malformed version ends the program with exit code 2, apart from the 0 of a normal end.
    EXPECT_EQ(2, harness::Run("iexplore", {"--version", "x.y"}).exitCode);
}

TEST(SiteServer, ServesPlainNamesBelowItsFolderOnly)
{
    // The site is a subfolder of the state root, so secret.txt can lie beside it: outside the
    // served folder, yet one ".." step or one link away.
    std::string root = harness::FreshStateRoot() + "/site";
    mkdir(root.c_str(), 0700);
    mkdir((root + "/sub").c_str(), 0700);
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before any path is resolved.
    std::ofstream(root + "/index.html") << "i";
    std::ofstream(root + "/sub/a.css") << "a";
    std::ofstream(harness::StateRoot() + "/secret.txt") << "s";
    symlink((harness::StateRoot() + "/secret.txt").c_str(), (root + "/link.txt").c_str());
    // An empty file means the path must resolve to nothing. That includes /sub/../index.html,
    // which would end up inside the folder again, a directory such as /sub, and a name without its
    // leading slash.
    struct Case {
        const char* path;
        std::string file;
    } cases[] = {
        {"/", root + "/index.html"},         {"/index.html?x=1", root + "/index.html"},
        {"/sub/a.css", root + "/sub/a.css"}, {"/../secret.txt", ""},
        {"/sub/../index.html", ""},          {"/%2e%2e/secret.txt", ""},
        {"/link.txt", ""},                   {"/sub", ""},
        {"index.html", ""},                  {"//etc/passwd", ""},
        {"/.hidden", ""},                    {"/missing.html", ""},
    };
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(root.c_str(), real));
    for (auto& c : cases) {
        // The function is expected to return the real path, so the root part is swapped for its
        // resolved form. With a root of /tmp/s/site, the file /tmp/s/site/sub/a.css keeps
        // /sub/a.css behind the resolved root.
        std::string expected = c.file.empty() ? "" : std::string(real) + c.file.substr(root.size());
        EXPECT_EQ(expected, iexplore::ResolveSitePath(root, c.path)) << c.path;
    }
    EXPECT_EQ("text/css", iexplore::SiteContentType("a.css"));
    EXPECT_EQ("image/png", iexplore::SiteContentType("kestrel.png"));
}

}  // namespace
