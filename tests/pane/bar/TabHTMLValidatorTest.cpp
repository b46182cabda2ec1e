// The HTML check tab: HTML Tidy's messages for known faults, a clean page, the
// place a chosen message selects in the source, the splitter and validator
// settings, the options menu's states, the outside engine's calls through a
// stand-in engine, and the whole road from a loaded page in the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <atlbase.h>
#include <exdisp.h>
#include <mshtml.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

#include "BarTesting.h"
#include "Harness.h"
#include "InfoBarDialog.h"
#include "SettingsStore.h"
#include "TabHTMLValidator.h"
#include "ValidatorEngine.h"

// Runs the HTML check tab on real windows and compares what its list, its views, the settings and
// the options menu hold afterwards. HTMLCheckTab puts the tab in a bare host window and hands it
// source text directly, while HTMLCheckInBar goes through an info bar and a page loaded in a
// browser. The engine tests swap the global pfnCSE pointers for free functions that share their
// state through g_engine. Those tests plug the engine and save the settings before Make, because
// the tab picks its validator when it is created. Both suites register the Scintilla window
// classes before a tab is made.
extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

using bartest::Pump;

// Comparisons run on UTF-8 std::string, so expectations can be narrow literals and gtest can print
// a mismatch.
std::string Utf8(const CString& text) { return kestrel::ToUtf8((LPCWSTR)text); }
CString Wide(const std::string& text) { return CString(kestrel::ToUtf16(text).c_str()); }

// One row of the message list: column 0, the icon and column 1. The line stays a string because a
// message without a place shows an empty cell, which a number could not express.
struct Row {
    std::string line;
    int image;
    std::string text;
    bool operator==(const Row& o) const { return line == o.line && image == o.image && text == o.text; }
};

// gtest finds this by argument-dependent lookup and prints the rows of a failed comparison with
// it; otherwise it would dump raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.line << ", " << row.image << ", " << row.text << "}";
}

std::vector<Row> Rows(CListCtrl& list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        LVITEM item{};
        // GetItem fills only the fields the mask names. Without LVIF_IMAGE, iImage would stay at
        // the 0 of the initializer and look like a real icon index.
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        list.GetItem(&item);
        rows.push_back({Utf8(list.GetItemText(i, 0)), item.iImage, Utf8(list.GetItemText(i, 1))});
    }
    return rows;
}

// A page with an unknown element after non-ASCII text and an image without
// its text; Tidy adds a note after the summary. The charset lets the browser
// read the source as it is.
const char kFaultyPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>t</title></head>\n"
    "<body><p>\xc3\xa9t\xc3\xa9 <foo>x</foo></p>\n"
    "<img src=\"a.png\">\n"
    "</body></html>";

// Pure ASCII on a single line. The test expects no rows for it, so even the summary that closes a
// faulty page's list has to be absent.
const char kCleanPage[] = "<!DOCTYPE html><html><head><title>t</title></head><body><p>ok</p></body></html>";

// ---------------------------------------------------------------------------
// A stand-in for the outside engine: it records what it is given and answers
// with the messages a test sets.

struct FakeMessage {
    std::string text;
    // The tests fill these by position, in the order of the ids 15000 to 15003 that
    // FakeGetInteger2EZ answers.
    int type, line, position, length;
};

// Lives from PlugEngine to UnplugEngine. The engine's entry points are plain function pointers
// without a context argument, so the fakes can reach this state only through g_engine.
struct FakeEngine {
    std::vector<std::string> lines;
    // Kept in the order of the calls, since the tests check the order as well as the handles.
    std::vector<int> freed;
    std::vector<FakeMessage> messages;
    // What a run answers, and also the handle of its result: 30 turns up in freed after a good
    // run. A test sets -1 for a failed run.
    int runResult = 30;
    // Handles count up from here, so in a first run the configuration gets 10 and the job 11.
    int nextHandle = 10;
    std::vector<int> optionsOpened;
};
// Non-null only while the fakes are plugged in. They use it unchecked, and TearDown tests it to
// decide whether to unplug.
FakeEngine* g_engine = nullptr;

int WINAPI FakeFreeHandle(int handle, int) { g_engine->freed.push_back(handle); return 0; }
// The options handle is a fixed 99 and takes no number from nextHandle, so opening the options
// does not shift the 10 and 11 of a run.
int WINAPI FakeGetNewHandle(int type) { return type == CSE_HANDLE_OPTIONS ? 99 : g_engine->nextHandle++; }
// This and the integer and flag setters below accept anything and record nothing, so the tests say
// nothing about the values the tab passes there.
int WINAPI FakeConfiguration(int, int, int) { return 0; }
int WINAPI FakeSetInteger(int, int, int) { return 0; }
int WINAPI FakeSetFlag(int, int, int, int) { return 0; }
int WINAPI FakeSetString(int, int id, const char* text)
{
    // Strings under id 8002 are the source lines; others are dropped. The text is copied, so the
    // caller's buffer need not outlive the call.
    if (id == 8002)
        g_engine->lines.push_back(text);
    return 0;
}
int WINAPI FakeRunJob(int, int, int, int) { return g_engine->runResult; }
// Id 6003 asks for the number of messages, which bounds the indexes the tab goes on to ask for.
int WINAPI FakeGetIntegerEZ(int, int id) { return id == 6003 ? static_cast<int>(g_engine->messages.size()) : 0; }
const char* WINAPI FakeGetString2(int, int id, int index)
{
    // Indexes count from 1. An index of 0 or one past the end makes at() throw instead of reading
    // foreign memory. The pointer returned is into the stored string and holds until messages is
    // changed.
    return id == 12001 ? g_engine->messages.at(index - 1).text.c_str() : "";
}
int WINAPI FakeGetInteger2EZ(int, int id, int index)
{
    // Also counted from 1, and looked up before the switch, so a wrong index throws even for an id
    // that would only answer 0.
    const FakeMessage& m = g_engine->messages.at(index - 1);
    switch (id) {
    case 15000: return m.type;
    case 15001: return m.line;
    case 15002: return m.position;
    case 15003: return m.length;
    default: return 0;
    }
}
int WINAPI FakeOpenConfiguration(int, int handle, int) { g_engine->optionsOpened.push_back(handle); return 0; }

// ---------------------------------------------------------------------------

class HTMLCheckTab : public testing::Test {
protected:
    // Runs once before the suite's first test. The tab contains Scintilla editors, whose window
    // classes must exist before the dialog is created.
    static void SetUpTestSuite()
    {
        bartest::FreshPageFolder();
        ASSERT_NE(Scintilla_RegisterClasses(GetModuleHandleW(nullptr)), 0);
    }

    // Settings are cleared here as well as in TearDown, so values left by an interrupted run
    // cannot decide the splitter positions or the validator.
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ClearSettings();
    }
    // The tab is closed while the fakes are still plugged in, so an engine call made during
    // closing would still find g_engine. COM is shut down last.
    void TearDown() override
    {
        Close();
        if (g_engine)
            UnplugEngine();
        ClearSettings();
        CoUninitialize();
    }

    // Can be called repeatedly: tab is set to null and the host is checked for a window. The
    // splitter test closes after each case, and TearDown then calls this once more.
    void Close()
    {
        if (tab) {
            // The window goes first, while the whole object still exists to handle its closing
            // messages. The check covers a Make that stopped before Create succeeded.
            if (tab->GetSafeHwnd())
                tab->DestroyWindow();
            delete tab;
            tab = nullptr;
        }
        if (host.GetSafeHwnd())
            host.DestroyWindow();
    }

    // Writes -1 instead of removing the values; the tests read -1 as "absent". The section is Tab0
    // because Make gives the tab index 0.
    static void ClearSettings()
    {
        CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
        for (LPCWSTR name : {u"Splitter1", u"Splitter2", u"Validator"})
            store.SetInt(-1, u"Tab0", name);
    }
    static void Save(LPCWSTR name, int value) { CKSTSettingsStore(KST_SETTINGS_BASE_KEY).SetInt(value, u"Tab0", name); }
    // Reads through a store object of its own, so the value comes from the settings and not from a
    // member of the tab.
    static int Saved(LPCWSTR name) { return CKSTSettingsStore(KST_SETTINGS_BASE_KEY).GetInt(u"Tab0", name); }

    // The tab on its own, without a bar.
    void Make()
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 50, 50, 320, 500,
                                  NULL, NULL));
        tab = new CTabHTMLValidator;
        // The index ties the tab to the Tab0 section that Save writes, so it is set before Create,
        // after which the tests expect the saved values in effect.
        tab->SetIndex(0);
        ASSERT_TRUE(tab->Create(CTabHTMLValidator::IDD, &host));
        tab->MoveWindow(0, 0, 320, 500);
        tab->ShowWindow(SW_SHOW);
        // Lets posted messages run, so the layout is settled before a test looks at it.
        Pump();
    }

    void PlugEngine()
    {
        g_engine = new FakeEngine;
        // The order has to match the members of saved. A pointer added to the engine needs a place
        // in this list, in the struct, in the assignments below and in UnplugEngine.
        saved = {CSEValidatorModule, pfnCSEFreeHandle, pfnCSEGetNewHandle, pfnCSEHTMLConfiguration,
                 pfnCSESetInteger, pfnCSESetFlag, pfnCSESetString, pfnCSERunJob, pfnCSEGetIntegerEZ,
                 pfnCSEGetString2, pfnCSEGetInteger2EZ, pfnCSEOpenConfigurationEditor};
        // Merely a non-null value that marks the engine as present. It is no loaded module and
        // must not be handed to the loader; UnplugEngine puts the real value back.
        CSEValidatorModule = reinterpret_cast<HMODULE>(&saved);
        pfnCSEFreeHandle = FakeFreeHandle;
        pfnCSEGetNewHandle = FakeGetNewHandle;
        pfnCSEHTMLConfiguration = FakeConfiguration;
        pfnCSESetInteger = FakeSetInteger;
        pfnCSESetFlag = FakeSetFlag;
        pfnCSESetString = FakeSetString;
        pfnCSERunJob = FakeRunJob;
        pfnCSEGetIntegerEZ = FakeGetIntegerEZ;
        pfnCSEGetString2 = FakeGetString2;
        pfnCSEGetInteger2EZ = FakeGetInteger2EZ;
        pfnCSEOpenConfigurationEditor = FakeOpenConfiguration;
    }
    // The real pointers return before g_engine is deleted, so no entry point is left leading to a
    // fake without its state.
    void UnplugEngine()
    {
        CSEValidatorModule = saved.module;
        pfnCSEFreeHandle = saved.freeHandle;
        pfnCSEGetNewHandle = saved.getNewHandle;
        pfnCSEHTMLConfiguration = saved.configuration;
        pfnCSESetInteger = saved.setInteger;
        pfnCSESetFlag = saved.setFlag;
        pfnCSESetString = saved.setString;
        pfnCSERunJob = saved.runJob;
        pfnCSEGetIntegerEZ = saved.getIntegerEZ;
        pfnCSEGetString2 = saved.getString2;
        pfnCSEGetInteger2EZ = saved.getInteger2EZ;
        pfnCSEOpenConfigurationEditor = saved.openConfiguration;
        delete g_engine;
        g_engine = nullptr;
    }

    void Select(int row)
    {
        // Given as both state and mask, so both bits are set. The list then notifies the tab of
        // the change as it does for a click.
        tab->GetResultList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Pump();
    }
    std::string MessageText()
    {
        CString text;
        tab->GetMessageView().GetWindowText(text);
        return Utf8(text);
    }
    // The states menu 230 would open with.
    UINT MenuState(UINT command)
    {
        CMenu menu;
        EXPECT_TRUE(menu.LoadMenu(CTabHTMLValidator::IDR_OPTIONS_MENU));
        // The popup belongs to menu and goes with it, so its state is read before this function
        // returns. The result is a set of bits, which callers test with MF_CHECKED or MF_GRAYED.
        CMenu* popup = menu.GetSubMenu(0);
        tab->SetOptionsMenuStates(popup);
        return popup->GetMenuState(command, MF_BYCOMMAND);
    }

    CWnd host;
    // Owned by the fixture: Make creates it and Close deletes it.
    CTabHTMLValidator* tab = nullptr;
    // The engine pointers found when PlugEngine ran, kept for UnplugEngine.
    struct {
        HMODULE module;
        PFN_CSEFreeHandle freeHandle;
        PFN_CSEGetNewHandle getNewHandle;
        PFN_CSEHTMLConfiguration configuration;
        PFN_CSESetInteger setInteger;
        PFN_CSESetFlag setFlag;
        PFN_CSESetString setString;
        PFN_CSERunJob runJob;
        PFN_CSEGetIntegerEZ getIntegerEZ;
        PFN_CSEGetString2 getString2;
        PFN_CSEGetInteger2EZ getInteger2EZ;
        PFN_CSEOpenConfigurationEditor openConfiguration;
    } saved{};
};

// Rows up to the report's first empty line: the note after it is not listed.
TEST_F(HTMLCheckTab, TidyListsTheMessagesOfAFaultyPage)
{
    Make();
    tab->ShowAndValidate(Wide(kFaultyPage));
    // Icon 0 marks the error, 1 a warning and 3 a line without a place. One row with 0 and three
    // with 1 agree with the "3 warnings and 1 error" of the last row.
    const std::vector<Row> expected = {
        {"3", 0, "<foo> is not recognized!"},
        {"3", 1, "discarding unexpected <foo>"},
        {"3", 1, "discarding unexpected </foo>"},
        {"4", 1, "<img> lacks \"alt\" attribute"},
        {"", 3, "Info: Document content looks like XHTML5"},
        {"", 3, "Tidy found 3 warnings and 1 error!"},
    };
    EXPECT_EQ(expected, Rows(tab->GetResultList()));
    EXPECT_EQ(Utf8(Wide(kFaultyPage)), Utf8(tab->GetSourceView().GetTextW(4096)));
}

TEST_F(HTMLCheckTab, TidyListsNothingForACleanPage)
{
    Make();
    // The faulty page goes first so that there are rows to lose: an empty list after the clean
    // page then shows that a new check drops the old results.
    tab->ShowAndValidate(Wide(kFaultyPage));
    ASSERT_GT(tab->GetResultList().GetItemCount(), 0);
    tab->ShowAndValidate(Wide(kCleanPage));
    EXPECT_EQ(0, tab->GetResultList().GetItemCount());
    EXPECT_EQ(kCleanPage, Utf8(tab->GetSourceView().GetTextW(4096)));
}

// Tidy's line 3, column 14 is the "<" of <foo>: 13 characters, 15 bytes,
// into the view's third line.
TEST_F(HTMLCheckTab, ChoosingAMessageSelectsItsPlaceInTheSource)
{
    Make();
    tab->ShowAndValidate(Wide(kFaultyPage));
    Select(0);
    EXPECT_EQ("<foo> is not recognized!", MessageText());
    CKSTEditor& source = tab->GetSourceView();
    const int foo = source.PositionFromLine(2) + 15;
    EXPECT_EQ(foo, source.GetSelectionStart());
    // The selection covers one character, the "<", which is a single byte.
    EXPECT_EQ(foo + 1, source.GetSelectionEnd());

    Select(3);
    EXPECT_EQ(source.PositionFromLine(3), source.GetSelectionStart());
}

TEST_F(HTMLCheckTab, AMessageWithoutALineLeavesTheSelection)
{
    Make();
    tab->ShowAndValidate(Wide(kFaultyPage));
    // A selection unlike any the tab would make by itself, so a change would show. Row 5 is the
    // summary, whose line cell is empty.
    tab->GetSourceView().SetSel(3, 7);
    Select(5);
    EXPECT_EQ("Tidy found 3 warnings and 1 error!", MessageText());
    EXPECT_EQ(3, tab->GetSourceView().GetSelectionStart());
    EXPECT_EQ(7, tab->GetSourceView().GetSelectionEnd());
}

TEST_F(HTMLCheckTab, ClearingEmptiesTheListAndBothViews)
{
    Make();
    tab->ShowAndValidate(Wide(kFaultyPage));
    // Choosing a message fills the message view, which gives ClearResults something to empty
    // there.
    Select(0);
    tab->ClearResults();
    EXPECT_EQ(0, tab->GetResultList().GetItemCount());
    EXPECT_EQ(0, tab->GetSourceView().GetTextLength());
    EXPECT_EQ("", MessageText());
}

TEST_F(HTMLCheckTab, SplitterPositionsFromTheSettings)
{
    struct Case {
        int splitter1, splitter2;  // -1: absent
        unsigned int upper, lower;
    };
    // Defaults are 35 and 80. A value over 100 counts as absent: 101, 70 gives 35, 70. A lower
    // splitter placed above the upper one falls back to 80, as 40, 30 does. Where 80 is itself
    // above the upper one, a place below is used: 90, 50 gives 95, and 100, -1 gives 100. Equal
    // positions stand, as 20, 20 shows.
    const Case cases[] = {
        {-1, -1, 35, 80}, {90, 50, 90, 95}, {40, 30, 40, 80}, {101, 70, 35, 70},
        {50, 101, 50, 80}, {100, -1, 100, 100}, {20, 20, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.splitter1 << ", " << c.splitter2);
        Save(u"Splitter1", c.splitter1);
        Save(u"Splitter2", c.splitter2);
        Make();
        EXPECT_EQ(c.upper, tab->GetSplitter1());
        EXPECT_EQ(c.lower, tab->GetSplitter2());
        // Positions are read when a tab is created, so each case needs a new one, and Make expects
        // the previous tab and host to be gone.
        Close();
    }
}

TEST_F(HTMLCheckTab, SplittersNeverPassEachOther)
{
    Make();
    // A refused move still returns true. The position stays at 35, and the setting remains -1
    // because nothing is written.
    EXPECT_TRUE(tab->OnSplitterMoved(1, 90));  // below the lower one
    EXPECT_EQ(35u, tab->GetSplitter1());
    EXPECT_EQ(-1, Saved(u"Splitter1"));
    EXPECT_TRUE(tab->OnSplitterMoved(2, 30));  // above the upper one
    EXPECT_EQ(80u, tab->GetSplitter2());
    // Equal positions are allowed: the upper one goes to 60, then the lower one comes up to meet
    // it.
    EXPECT_TRUE(tab->OnSplitterMoved(1, 60));
    EXPECT_TRUE(tab->OnSplitterMoved(2, 60));
    EXPECT_EQ(60, Saved(u"Splitter1"));
    EXPECT_EQ(60, Saved(u"Splitter2"));
    // Outside the 0 to 100 range the answer is false, and the last good position stays.
    EXPECT_FALSE(tab->OnSplitterMoved(2, 101));
    EXPECT_EQ(60u, tab->GetSplitter2());

    // The views sit between the splitters.
    CRect source, upper, results, lower, message;
    tab->GetSourceView().GetWindowRect(&source);
    tab->GetUpperSplitter().GetWindowRect(&upper);
    tab->GetResultList().GetWindowRect(&results);
    tab->GetLowerSplitter().GetWindowRect(&lower);
    tab->GetMessageView().GetWindowRect(&message);
    EXPECT_EQ(source.bottom, upper.top);
    // Each splitter bar is 4 pixels high, and the next view starts directly beneath it. All five
    // rectangles are in screen coordinates, so their edges compare directly.
    EXPECT_EQ(upper.top + 4, results.top);
    EXPECT_EQ(results.bottom, lower.top);
    EXPECT_EQ(lower.top + 4, message.top);
}

TEST_F(HTMLCheckTab, SplitterRangeNeedsAnOwner)
{
    Make();
    RECT area, limits;
    // Make puts the tab in a plain host window with no bar as its owner. Only the refusal is
    // checked, so area and limits are left unset and unread.
    EXPECT_FALSE(tab->GetSplitterRange(1, area, limits));
}

TEST_F(HTMLCheckTab, EngineChoiceWithoutTheEngineUsesTidy)
{
    // A precondition: where a real engine is loaded, the test stops here, since the fallback could
    // not be seen.
    ASSERT_EQ(nullptr, CSEValidatorModule);
    Save(u"Validator", 1);
    Make();
    EXPECT_EQ(CTabHTMLValidator::VALIDATOR_TIDY, tab->GetValidator());
    EXPECT_TRUE(MenuState(CTabHTMLValidator::ID_USE_TIDY) & MF_CHECKED);
    EXPECT_FALSE(MenuState(CTabHTMLValidator::ID_USE_CSE) & MF_CHECKED);
    EXPECT_TRUE(MenuState(CTabHTMLValidator::ID_CSE_CONFIGURATION) & MF_GRAYED);
    EXPECT_TRUE(MenuState(CTabHTMLValidator::ID_CSE_OPTIONS) & MF_GRAYED);
    // Nothing chosen in the frame list.
    EXPECT_TRUE(MenuState(CTabHTMLValidator::ID_VALIDATE_AGAIN) & MF_GRAYED);
    tab->ShowAndValidate(Wide(kFaultyPage));
    // The same six rows as in the Tidy test, so the fallback really checks the page and does not
    // just tick a menu item.
    EXPECT_EQ(6, tab->GetResultList().GetItemCount());
}

TEST_F(HTMLCheckTab, ChoosingTidyIsSaved)
{
    PlugEngine();
    Save(u"Validator", 1);
    Make();
    EXPECT_EQ(CTabHTMLValidator::VALIDATOR_CSE, tab->GetValidator());
    EXPECT_TRUE(MenuState(CTabHTMLValidator::ID_USE_CSE) & MF_CHECKED);
    EXPECT_FALSE(MenuState(CTabHTMLValidator::ID_CSE_OPTIONS) & MF_GRAYED);
    tab->OnOptionsCommand(CTabHTMLValidator::ID_USE_TIDY);
    EXPECT_EQ(CTabHTMLValidator::VALIDATOR_TIDY, tab->GetValidator());
    // The choice takes effect at once and is also stored: 0 for Tidy, 1 for the engine.
    EXPECT_EQ(0, Saved(u"Validator"));
    tab->OnOptionsCommand(CTabHTMLValidator::ID_USE_CSE);
    EXPECT_EQ(1, Saved(u"Validator"));
    tab->OnOptionsCommand(CTabHTMLValidator::ID_CSE_CONFIGURATION);
    // 99 is the handle FakeGetNewHandle gives for options, so the editor was opened on that handle
    // and not on a run's configuration.
    EXPECT_EQ(std::vector<int>{99}, g_engine->optionsOpened);
}

TEST_F(HTMLCheckTab, EngineGetsEachLineAndItsMessagesAreListed)
{
    PlugEngine();
    Save(u"Validator", 1);
    Make();
    g_engine->messages = {{"Bad tag", 2, 3, 4, 5}, {"Summary", 3, 7, 0, 0}, {"No place", 1, -1, 0, 0}};
    // Mixes both line endings. The engine must get the lines without them, and the unterminated
    // last line must arrive too.
    tab->ShowAndValidate(u"<p>a\r\n<b>\nlast");
    EXPECT_EQ((std::vector<std::string>{"<p>a", "<b>", "last"}), g_engine->lines);
    // The icon is one less than the message type: 2, 3 and 1 give 1, 2 and 0. The type 3 message
    // shows no line although it carries 7, and a line of -1 also gives an empty cell.
    const std::vector<Row> expected = {{"3", 1, "Bad tag"}, {"", 2, "Summary"}, {"", 0, "No place"}};
    EXPECT_EQ(expected, Rows(tab->GetResultList()));
    // Configuration 10, job 11, the result 30.
    EXPECT_EQ((std::vector<int>{11, 30, 10}), g_engine->freed);

    // An empty last line is not sent.
    g_engine->lines.clear();
    tab->ShowAndValidate(u"one\ntwo\n");
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), g_engine->lines);
}

// The engine's positions are taken as they come: line 1 from 0, column 2.
TEST_F(HTMLCheckTab, EngineMessageSelectsLineAndColumnAsGiven)
{
    PlugEngine();
    Save(u"Validator", 1);
    Make();
    g_engine->messages = {{"Here", 2, 1, 2, 3}};
    tab->ShowAndValidate(u"first\nsecond\n");
    Select(0);
    CKSTEditor& source = tab->GetSourceView();
    EXPECT_EQ(source.PositionFromLine(1) + 2, source.GetSelectionStart());
    // Column 2 with length 3 covers "con" in "second", bytes 2 up to 5 of that line.
    EXPECT_EQ(source.PositionFromLine(1) + 5, source.GetSelectionEnd());
}

TEST_F(HTMLCheckTab, AFailedEngineRunListsNothingAndFreesItsHandles)
{
    PlugEngine();
    Save(u"Validator", 1);
    Make();
    g_engine->runResult = -1;
    g_engine->messages = {{"Never", 2, 1, 0, 0}};
    // Called directly because ShowAndValidate's callers here do not look at a result. The message
    // is set to prove that a failed run lists nothing even when the engine has something to give.
    EXPECT_FALSE(tab->ValidateWithCSE(u"<p>"));
    EXPECT_EQ(0, tab->GetResultList().GetItemCount());
    // A run that answers -1 leaves no result handle, so only the job and then the configuration
    // are freed.
    EXPECT_EQ((std::vector<int>{11, 10}), g_engine->freed);
}

// ---------------------------------------------------------------------------
// In the bar over a loaded page.

class CHTMLCheckBar : public CInfoBarDialog {
public:
    // Entry 4 of the tab table is the HTML check. It has to be enabled before Create, which builds
    // the tabs from the table.
    CHTMLCheckBar() { m_tabTable[4].enabled = 1; }
    // Searches by class, since a tab's position in the bar need not equal its table entry. Returns
    // null when the bar has no such tab.
    CTabHTMLValidator* Check()
    {
        for (int i = 0; i < MAX_TABS; ++i)
            if (GetTab(i) && GetTab(i)->IsKindOf(RUNTIME_CLASS(CTabHTMLValidator)))
                return static_cast<CTabHTMLValidator*>(GetTab(i));
        return nullptr;
    }
};

class HTMLCheckInBar : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bartest::FreshPageFolder();
        // When both suites run in one process this is a second registration, and it too must
        // answer non-zero.
        ASSERT_NE(Scintilla_RegisterClasses(GetModuleHandleW(nullptr)), 0);
    }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    // The bar goes first because it uses the browser. The browser is released by hand before
    // CoUninitialize: the smart pointer's own destructor would run only after COM is shut down.
    void TearDown() override
    {
        if (bar)
            bar->Destroy();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        if (browser) {
            browser->Quit();
            browser.Release();
        }
        if (browserParent)
            DestroyWindow(browserParent);
        CoUninitialize();
    }

    CComPtr<IWebBrowser2> browser;
    HWND browserParent = nullptr;
    CWnd host;
    CHTMLCheckBar* bar = nullptr;
};

TEST_F(HTMLCheckInBar, ChoosingThePageValidatesItsSource)
{
    const std::string url = bartest::WritePage("faulty.html", kFaultyPage);
    browserParent = CreateWindowExW(0, u"Static", u"browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 600, 500,
                                    nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(browserParent);
    ASSERT_EQ(S_OK, kestrel::browser::CreateWebBrowser(browserParent, 0, &browser));
    CComBSTR address(kestrel::ToUtf16(url).c_str());
    ASSERT_EQ(S_OK, browser->Navigate(address, nullptr, nullptr, nullptr, nullptr));
    // Navigate returns before the page is there, and loading needs this thread's messages, so the
    // wait pumps them for up to 10 seconds.
    ASSERT_TRUE(kestrel::browser::PumpMessagesUntil(
        [&] {
            READYSTATE state = READYSTATE_UNINITIALIZED;
            browser->get_ReadyState(&state);
            return state == READYSTATE_COMPLETE;
        },
        10000));

    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Host", WS_POPUP | WS_VISIBLE, 720, 50, 320, 500, NULL,
                              NULL));
    bar = new CHTMLCheckBar;
    // The bar gets its browser before Create, so its tabs have one from the start.
    bar->SetBrowser(browser);
    ASSERT_TRUE(bar->Create(CInfoBarDialog::IDD, &host));
    bar->MoveWindow(0, 0, 320, 500);
    CTabHTMLValidator* check = bar->Check();
    ASSERT_TRUE(check);
    ASSERT_TRUE(check->OnBarShow());
    Pump();

    // The placeholder, then the page.
    CComboBoxFrameList& frames = check->GetFrameList();
    ASSERT_EQ(2, frames.GetCount());
    CString placeholder;
    frames.GetLBText(0, placeholder);
    EXPECT_EQ("Select a frame to validate...", Utf8(placeholder));
    EXPECT_TRUE(frames.IsWindowEnabled());

    // SetCurSel sends no CBN_SELCHANGE, so the notification is sent by hand in the form the combo
    // box uses for its parent.
    frames.SetCurSel(1);
    check->SendMessage(WM_COMMAND, MAKEWPARAM(CTabHTMLValidator::IDC_FRAME_LIST, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(frames.GetSafeHwnd()));
    EXPECT_EQ(Utf8(Wide(kFaultyPage)), Utf8(check->GetSourceView().GetTextW(4096)));
    std::vector<Row> rows = Rows(check->GetResultList());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ((Row{"3", 0, "<foo> is not recognized!"}), rows[0]);

    // A new load empties and disables the list until the page is there.
    check->OnDocumentLoading(browser, u"", u"");
    EXPECT_FALSE(frames.IsWindowEnabled());
    EXPECT_EQ(0, check->GetResultList().GetItemCount());
    // Only the placeholder is left while loading; the page's entry returns with OnDocumentLoaded.
    EXPECT_EQ(1, frames.GetCount());
    check->OnDocumentLoaded(browser, u"");
    EXPECT_TRUE(frames.IsWindowEnabled());
    EXPECT_EQ(2, frames.GetCount());
}

}  // namespace
