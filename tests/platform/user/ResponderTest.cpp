// The responder: defaults, queued answers, records and the log, seen through
// message boxes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "kestrel/responder.h"
#include "UserTestSupport.h"

using namespace usertest;
using kestrel::Responder;

namespace {

// The responder is one instance for the whole process, so queued answers and records are cleared
// on both sides of each test. TearDown also resets the answerer that one test installs, so that it
// cannot answer the boxes of later tests.
class ResponderTest : public ::testing::Test {
protected:
    void SetUp() override { Responder::Instance().Clear(); }
    void TearDown() override
    {
        Responder::Instance().Clear();
        Responder::Instance().SetAnswerer(nullptr);
    }
};

}  // namespace

TEST_F(ResponderTest, MessageBoxDefaultsToTheDefaultButton)
{
    // Nothing is queued, so each box returns its default button. MB_YESNOCANCEL with MB_DEFBUTTON3
    // picks the third of Yes, No, Cancel and gives IDCANCEL. MB_YESNO has only two buttons, so
    // MB_DEFBUTTON3 falls back to the first and gives IDYES.
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},         // past the last button
        {MB_OK | MB_HELP | MB_DEFBUTTON2, IDOK},  // Help does not close the box
    };
    for (auto& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << std::hex << c.type;
    // The button sets end at MB_CANCELTRYCONTINUE, which is 6, so 7 names none. Zero is no
    // button's identifier and therefore marks failure.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", 7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7654321)), u"t", u"c", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Only the shown ones were recorded.
    EXPECT_EQ(Responder::Instance().Records("messagebox").size(), std::size(cases));
}

TEST_F(ResponderTest, QueuedAnswersByKindThenAnyKindInOrder)
{
    Responder& r = Responder::Instance();
    // An answer queued for the box's own kind goes before an any-kind one, even an older one. Box
    // 1 takes IDNO, box 2 passes over the waiting IDCANCEL and takes IDRETRY, and box 3 gets
    // IDCANCEL. Queued values are returned as they are: neither IDRETRY nor IDCANCEL is a button
    // of an MB_YESNO box.
    r.QueueAnswer("messagebox", IDNO);
    r.QueueAnswer("", IDCANCEL);
    r.QueueAnswer("messagebox", IDRETRY);
    r.QueueAnswer("shellopen", 31);
    EXPECT_EQ(MessageBoxW(nullptr, u"1", u"c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"2", u"c", MB_YESNO), IDRETRY);
    EXPECT_EQ(MessageBoxW(nullptr, u"3", u"c", MB_YESNO), IDCANCEL);  // the any-kind answer
    EXPECT_EQ(MessageBoxW(nullptr, u"4", u"c", MB_YESNO), IDYES);     // nothing left: the default
    auto records = r.Records("messagebox");
    ASSERT_EQ(records.size(), 4u);
    // scripted tells a queued answer from a default one: index 2 is the box that took the any-kind
    // answer, index 3 the one that found the queue empty.
    EXPECT_TRUE(records[2].scripted);
    EXPECT_FALSE(records[3].scripted);
    // The shell answer is still waiting for its kind.
    kestrel::Prompt open;
    open.kind = "shellopen";
    // The lambda supplies the default. The first call returns the queued 31 instead, which uses it
    // up, so the second returns the default 42.
    EXPECT_EQ(r.Ask(open, [] { return kestrel::Answer{42, {}}; }).value, 31);
    EXPECT_EQ(r.Ask(open, [] { return kestrel::Answer{42, {}}; }).value, 42);

    // The queue is empty by now, so these boxes show the answerer alone. Returning nullopt
    // declines the prompt, which then gets its default.
    r.SetAnswerer([](const kestrel::Prompt& p) -> std::optional<kestrel::Answer> {
        if (p.text == u"ask me")
            return kestrel::Answer{IDNO, {}};
        return std::nullopt;
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"ask me", u"c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"not me", u"c", MB_YESNO), IDYES);
}

TEST_F(ResponderTest, RecordsWhatWasShown)
{
    HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MessageBoxW(owner, u"Save changes?", nullptr, MB_YESNOCANCEL | MB_ICONWARNING);
    MessageBeep(MB_ICONASTERISK);
    // Without a kind, Records returns the entries of different kinds together, in the order they
    // were shown.
    auto records = Responder::Instance().Records();
    ASSERT_EQ(records.size(), 2u);
    const auto& box = records[0];
    EXPECT_EQ(box.prompt.kind, "messagebox");
    EXPECT_EQ(box.prompt.text, u"Save changes?");
    EXPECT_EQ(box.prompt.caption, u"Error");  // the caption of a box without one
    // For a message box, extra lists the button labels from first to last, separated by commas.
    EXPECT_EQ(box.prompt.extra, u"Yes,No,Cancel");
    EXPECT_EQ(box.prompt.flags, static_cast<long>(MB_YESNOCANCEL | MB_ICONWARNING));
    EXPECT_EQ(box.prompt.owner, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)));
    EXPECT_EQ(box.answer.value, IDYES);
    EXPECT_EQ(box.pid, static_cast<int>(getpid()));
    EXPECT_EQ(records[1].prompt.kind, "beep");
    EXPECT_EQ(records[1].prompt.flags, static_cast<long>(MB_ICONASTERISK));
    DestroyWindow(owner);
}

TEST_F(ResponderTest, LogLinesRoundTrip)
{
    kestrel::ResponderRecord record;
    record.prompt.kind = "messagebox";
    // Fields are separated by tabs and each record takes one line, so a tab, a newline and the
    // backslash itself must be escaped to survive. The caption holds an equals sign because that
    // also separates a field's name from its value.
    record.prompt.text = u"tab\there\nline\\end \u00e9\u4e2d";
    record.prompt.caption = u"a=b";
    record.prompt.flags = 0x24;
    record.prompt.owner = 0x20003;
    record.answer = {IDNO, u"\r"};
    record.scripted = true;
    record.pid = 42;
    std::string line = kestrel::FormatResponderLine(record);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    kestrel::ResponderRecord back;
    ASSERT_TRUE(kestrel::ParseResponderLine(line, &back));
    EXPECT_EQ(back.prompt.kind, record.prompt.kind);
    EXPECT_EQ(back.prompt.text, record.prompt.text);
    EXPECT_EQ(back.prompt.caption, record.prompt.caption);
    EXPECT_EQ(back.prompt.flags, record.prompt.flags);
    EXPECT_EQ(back.prompt.owner, record.prompt.owner);
    EXPECT_EQ(back.answer.value, IDNO);
    EXPECT_EQ(back.answer.text, u"\r");
    EXPECT_TRUE(back.scripted);
    EXPECT_EQ(back.pid, 42);
    // In order: an empty line, an empty kind, a field without an equals sign, an answer that is
    // not a number, and an unknown escape. Each makes the parser return false.
    for (const char* bad : {"", "kind=", "no equals sign", "kind=x\tanswer=seven", "kind=x\ttext=bad\\q"})
        EXPECT_FALSE(kestrel::ParseResponderLine(bad, &back)) << bad;
}

TEST_F(ResponderTest, AnotherProcessShowsIntoTheSharedLog)
{
    // The log may already hold entries from earlier boxes, so the old count serves as the index of
    // the first new one.
    size_t before = kestrel::ReadResponderLog(ResponderLog()).size();
    Helper helper({"messagebox"});
    int helperPid = helper.pid();
    // The helper prints the answer it got as a decimal number. Waiting for it before showing a box
    // here fixes the order in the log: the helper's entry at before, this process's at before + 1.
    EXPECT_EQ(helper.ReadLine(), std::to_string(IDYES));
    EXPECT_EQ(helper.Finish(), 0);
    MessageBoxW(nullptr, u"From the test", u"Test", MB_OK);
    auto log = kestrel::ReadResponderLog(ResponderLog());
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before].pid, helperPid);
    EXPECT_EQ(log[before].prompt.text, u"From the helper");
    EXPECT_EQ(log[before].prompt.caption, u"Helper");
    EXPECT_EQ(log[before].answer.value, IDYES);
    EXPECT_EQ(log[before + 1].pid, static_cast<int>(getpid()));
    EXPECT_EQ(log[before + 1].prompt.text, u"From the test");
}
