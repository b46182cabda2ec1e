// The splitter bar dragged with the pointer: the percentages its parent gets
// for each position, and the drag's start and end.
#include <gtest/gtest.h>

#include <vector>

#include "DialogBase.h"
#include "Splitter.h"

namespace {

const int kSplitterCtrl = 1001;
const int kSplitterID = 7;
// The parent's screen origin; a popup's client area starts there.
const int kLeft = 40, kTop = 30;

struct Moved {
    int id;
    unsigned percent;
};

class CSplitParent : public CDialogKST {
public:
    RECT area = {0, 0, 0, 0};
    RECT limits = {0, 0, 0, 0};
    std::vector<int> asked;
    std::vector<Moved> moved;

    BOOL GetSplitterRange(int id, RECT& rcArea, RECT& rcLimits) override
    {
        asked.push_back(id);
        rcArea = area;
        rcLimits = limits;
        return TRUE;
    }
    BOOL OnSplitterMoved(int id, unsigned percent) override
    {
        moved.push_back({id, percent});
        return TRUE;
    }
};

void Pump()
{
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
}

void Button(DWORD flags)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    ASSERT_EQ(::SendInput(1, &in, sizeof(in)), 1u);
    Pump();
}

// The pointer to a point in the parent's client coordinates.
void MoveTo(int x, int y)
{
    ::SetCursorPos(kLeft + x, kTop + y);
    Pump();
}

class Splitter : public testing::Test {
protected:
    CSplitParent parent;
    CHorizontalSplitter splitter;

    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Tab", WS_POPUP | WS_VISIBLE, kLeft, kTop, 300, 500,
                                    NULL, NULL));
        HWND hwnd = ::CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_OWNERDRAW, 0, 150,
                                      300, 6, parent.GetSafeHwnd(), (HMENU)(INT_PTR)kSplitterCtrl, NULL, NULL);
        ASSERT_TRUE(hwnd);
        ASSERT_TRUE(splitter.SubclassDlgItem(kSplitterCtrl, &parent));
        splitter.SetSplitterID(kSplitterID);
        MoveTo(150, 400);  // away from the splitter
    }
    void TearDown() override
    {
        if (::GetCapture())
            ::ReleaseCapture();
        parent.DestroyWindow();
        Pump();
    }

    // A different x for each press, so two quick presses are no double click.
    void PressOnSplitter(int x = 100)
    {
        MoveTo(x, 152);
        Button(MOUSEEVENTF_LEFTDOWN);
    }
};

TEST_F(Splitter, DragReportsThePercentageOfTheAreaWithinTheLimits)
{
    struct Case {
        RECT area, limits;
        int y;
        unsigned want;
    } cases[] = {
        {{0, 100, 300, 300}, {0, 120, 300, 280}, 50, 10},   // above the limits: their top
        {{0, 100, 300, 300}, {0, 120, 300, 280}, 200, 50},
        {{0, 100, 300, 300}, {0, 120, 300, 280}, 290, 90},  // below the limits: their bottom
        {{0, 100, 300, 300}, {0, 120, 300, 280}, 121, 10},  // truncated toward zero
        {{0, 200, 300, 200}, {0, 0, 300, 400}, 250, 0},     // empty area
        {{0, 0, 300, 400}, {0, 200, 300, 100}, 150, 50},    // crossed limits: the top wins first
        {{0, 0, 300, 400}, {0, 200, 300, 100}, 250, 25},
        {{0, 100, 300, 300}, {0, 0, 300, 400}, 50, 0},      // above the area: never negative
        {{0, 100, 300, 300}, {0, 0, 300, 400}, 99, 0},
        {{0, 100, 300, 300}, {0, 0, 300, 400}, 400, 150},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 300, 0},               // a parent that does not answer
    };
    int x = 10;
    for (const Case& c : cases) {
        x += 20;
        SCOPED_TRACE(testing::Message() << "area " << c.area.top << ".." << c.area.bottom << " limits "
                                        << c.limits.top << ".." << c.limits.bottom << " y " << c.y);
        parent.area = c.area;
        parent.limits = c.limits;
        PressOnSplitter(x);
        ASSERT_TRUE(splitter.IsDragging());
        parent.moved.clear();
        parent.asked.clear();
        MoveTo(100, c.y);
        ASSERT_EQ(parent.moved.size(), 1u);
        EXPECT_EQ(parent.moved[0].id, kSplitterID);
        EXPECT_EQ(parent.moved[0].percent, c.want);
        ASSERT_EQ(parent.asked.size(), 1u);
        EXPECT_EQ(parent.asked[0], kSplitterID);
        Button(MOUSEEVENTF_LEFTUP);
        EXPECT_FALSE(splitter.IsDragging());
    }
}

TEST_F(Splitter, OnlyADragReportsAndButtonUpAnywhereEndsIt)
{
    parent.area = {0, 0, 300, 500};
    parent.limits = {0, 0, 300, 500};

    // Over the splitter without the button: hot, nothing reported.
    MoveTo(100, 151);
    MoveTo(120, 153);
    EXPECT_TRUE(splitter.IsHot());
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_TRUE(parent.moved.empty());
    EXPECT_TRUE(parent.asked.empty());

    PressOnSplitter();
    EXPECT_EQ(::GetCapture(), splitter.GetSafeHwnd());
    // The capture brings moves and the button-up far outside the bar.
    MoveTo(100, 400);
    ASSERT_FALSE(parent.moved.empty());
    EXPECT_EQ(parent.moved.back().percent, 80u);
    Button(MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_EQ(::GetCapture(), nullptr);

    // After the drag the parent hears nothing more.
    parent.moved.clear();
    MoveTo(100, 152);
    MoveTo(100, 300);
    EXPECT_TRUE(parent.moved.empty());
    // Leaving the bar clears the hot state.
    EXPECT_FALSE(splitter.IsHot());
}

TEST_F(Splitter, LosingTheCaptureEndsTheDrag)
{
    PressOnSplitter();
    ASSERT_TRUE(splitter.IsDragging());
    ::SetCapture(parent.GetSafeHwnd());
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_FALSE(splitter.EndDrag());  // a second end does nothing
    ::ReleaseCapture();
    Button(MOUSEEVENTF_LEFTUP);
}

TEST_F(Splitter, TheCursorIsTheSizeCursorOnlyOverTheBar)
{
    HCURSOR sizeNS = ::LoadCursorW(NULL, IDC_SIZENS);
    MoveTo(100, 152);
    EXPECT_EQ(::GetCursor(), sizeNS);
    EXPECT_TRUE(::SendMessageW(splitter.GetSafeHwnd(), WM_SETCURSOR, (WPARAM)splitter.GetSafeHwnd(),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    HCURSOR arrow = ::LoadCursorW(NULL, IDC_ARROW);
    ::SetCursor(arrow);
    ::SendMessageW(splitter.GetSafeHwnd(), WM_SETCURSOR, (WPARAM)parent.GetSafeHwnd(),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::GetCursor(), sizeNS);
}

// The state colours, read back from the bar's pixels (gradient end rows).
TEST_F(Splitter, PaintsItsStateAndTheBottomLine)
{
    auto pixel = [&](int x, int y) {
        splitter.UpdateWindow();
        HDC dc = ::GetDC(splitter.GetSafeHwnd());
        COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(splitter.GetSafeHwnd(), dc);
        return c;
    };
    splitter.SetBottomLine(TRUE);
    splitter.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(pixel(10, 5), RGB(130, 135, 144));
    COLORREF normal = pixel(10, 2);
    PressOnSplitter();
    COLORREF dragging = pixel(10, 2);
    EXPECT_NE(normal, dragging);
    EXPECT_EQ(pixel(10, 5), RGB(130, 135, 144));
    Button(MOUSEEVENTF_LEFTUP);
}

}  // namespace
