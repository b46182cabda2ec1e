// The Layout view's box-model drawing: its window class, the nested boxes read
// back from a real window, and the texts it writes for elements of real pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HTMLLayoutCtrl.h"
#include "InspectTesting.h"

using namespace inspecttest;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kFrame = RGB(130, 135, 144);
const COLORREF kOffset = RGB(248, 203, 156);
const COLORREF kMargin = RGB(252, 219, 154);
const COLORREF kBorder = RGB(193, 205, 137);
const COLORREF kPadding = RGB(138, 179, 191);

ULONG Refs(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// A control shown as a popup whose client area is `width` by `height`.
struct Shown {
    Shown(int width, int height)
    {
        created = ctrl.CreateEx(0, u"KST_MFC_HTMLayoutCtrl", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, NULL,
                                NULL);
        if (created)
            ctrl.UpdateWindow();
    }
    ~Shown()
    {
        if (created)
            ctrl.DestroyWindow();
    }
    COLORREF At(int x, int y)
    {
        HDC dc = ::GetDC(ctrl.GetSafeHwnd());
        COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(ctrl.GetSafeHwnd(), dc);
        return c;
    }
    CHTMLLayoutCtrl ctrl;
    BOOL created = FALSE;
};

struct Call {
    bool drawText;
    std::string text;
    CRect rect;  // TextOut: the point as left and top
    UINT format;
};

bool operator==(const Call& a, const Call& b)
{
    return a.drawText == b.drawText && a.text == b.text && EqualRect(&a.rect, &b.rect) && a.format == b.format;
}

std::ostream& operator<<(std::ostream& out, const Call& c)
{
    out << (c.drawText ? "DrawText(\"" : "TextOut(\"") << c.text << "\", " << c.rect.left << "," << c.rect.top;
    if (c.drawText)
        out << "," << c.rect.right << "," << c.rect.bottom << ", 0x" << std::hex << c.format << std::dec;
    return out << ")";
}

Call Out(const char* text, int x, int y) { return {false, text, CRect(x, y, x, y), 0}; }
Call In(const char* text, int l, int t, int r, int b, UINT format) { return {true, text, CRect(l, t, r, b), format}; }

const UINT kTop = DT_CENTER | DT_TOP;
const UINT kLeft = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
const UINT kBottom = DT_CENTER | DT_BOTTOM | DT_SINGLELINE;
const UINT kMiddle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Draws like any memory DC and keeps the texts written on it.
class CRecordingDC : public CDC {
public:
    using CDC::DrawText;
    using CDC::TextOut;
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) override
    {
        calls.push_back(Out(N(std::u16string(lpszString, nCount)).c_str(), x, y));
        return CDC::TextOut(x, y, lpszString, nCount);
    }
    int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) override
    {
        std::u16string s = nCount < 0 ? std::u16string(lpszString) : std::u16string(lpszString, nCount);
        calls.push_back(In(N(s).c_str(), lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, nFormat));
        return CDC::DrawText(lpszString, nCount, lpRect, nFormat);
    }
    std::vector<Call> calls;
};

// The texts a control writes for a 300 by 300 client area.
std::vector<Call> Texts(CHTMLLayoutCtrl& ctrl)
{
    CRecordingDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    CDC screen;
    screen.Attach(::GetDC(NULL));
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 300, 300));
    ::ReleaseDC(NULL, screen.Detach());
    CBitmap* old = dc.SelectObject(&bitmap);
    ctrl.Draw(&dc, CRect(0, 0, 300, 300));
    dc.SelectObject(old);
    return dc.calls;
}

TEST(HTMLLayoutCtrl, FirstControlRegistersTheWindowClass)
{
    CHTMLLayoutCtrl ctrl;
    WNDCLASSW wc = {};
    ASSERT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), u"KST_MFC_HTMLayoutCtrl", &wc));
    EXPECT_EQ(wc.style, UINT(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS));
    EXPECT_EQ(wc.hCursor, ::LoadCursorW(NULL, IDC_ARROW));
    LOGBRUSH background = {};
    ASSERT_EQ(::GetObjectW(wc.hbrBackground, sizeof(background), &background), int(sizeof(background)));
    EXPECT_EQ(background.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(background.lbColor, kWhite);
    // Later controls find it there.
    CHTMLLayoutCtrl second;
    EXPECT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), u"KST_MFC_HTMLayoutCtrl", &wc));
}

// The offset box R0 is 244 wide around the centre and f + 150 high, with f the
// client height less 222 kept within 14 to 94; each ring is 25 pixels wide.
TEST(HTMLLayoutCtrl, NestedBoxesFollowTheClientHeight)
{
    struct Row {
        int width, height;
        int r0Top, r0Bottom;  // 228, 164 and 244 high
    };
    const Row rows[] = {{300, 300, 36, 264}, {300, 200, 18, 182}, {300, 400, 78, 322}, {300, 500, 128, 372}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        Shown shown(row.width, row.height);
        ASSERT_TRUE(shown.created);
        const int cx = 150, cy = row.height / 2, left = cx - 122, right = cx + 122;

        // The frame, and the white background inside it.
        EXPECT_EQ(shown.At(0, 0), kFrame);
        EXPECT_EQ(shown.At(row.width - 1, row.height - 1), kFrame);
        EXPECT_EQ(shown.At(row.width - 1, 0), kFrame);
        EXPECT_EQ(shown.At(1, row.height - 2), kWhite);

        // Just outside R0 is background, just inside it the offset fill.
        EXPECT_EQ(shown.At(cx, row.r0Top - 1), kWhite);
        EXPECT_EQ(shown.At(cx, row.r0Top + 1), kOffset);
        EXPECT_EQ(shown.At(cx, row.r0Bottom - 2), kOffset);
        EXPECT_EQ(shown.At(cx, row.r0Bottom), kWhite);
        EXPECT_EQ(shown.At(left - 1, cy), kWhite);
        EXPECT_EQ(shown.At(left + 1, cy), kOffset);
        EXPECT_EQ(shown.At(right - 2, cy), kOffset);
        EXPECT_EQ(shown.At(right, cy), kWhite);

        // Margin and padding are outlined with the DC's solid black pen.
        EXPECT_EQ(shown.At(cx, row.r0Top + 25), kBlack);
        EXPECT_EQ(shown.At(cx, row.r0Top + 26), kMargin);
        EXPECT_EQ(shown.At(left + 25, cy), kBlack);
        EXPECT_EQ(shown.At(right - 26, cy), kBlack);
        EXPECT_EQ(shown.At(cx, row.r0Bottom - 27), kMargin);
        EXPECT_EQ(shown.At(cx, row.r0Top + 51), kBorder);
        EXPECT_EQ(shown.At(cx, row.r0Bottom - 52), kBorder);
        EXPECT_EQ(shown.At(cx, row.r0Top + 75), kBlack);
        EXPECT_EQ(shown.At(cx, row.r0Top + 76), kPadding);
        EXPECT_EQ(shown.At(right - 77, cy), kPadding);
        EXPECT_EQ(shown.At(right - 76, cy), kBlack);
        // The content box is not filled on its own.
        EXPECT_EQ(shown.At(cx, cy), kPadding);
    }
}

TEST(HTMLLayoutCtrl, DrawingStaysInsideTheFrame)
{
    // Narrower than the offset box: the boxes are cut at the frame.
    Shown shown(200, 300);
    ASSERT_TRUE(shown.created);
    EXPECT_EQ(shown.At(0, 150), kFrame);
    EXPECT_EQ(shown.At(1, 150), kOffset);
    EXPECT_EQ(shown.At(198, 150), kOffset);
    EXPECT_EQ(shown.At(199, 150), kFrame);
}

TEST(HTMLLayoutCtrl, WithoutAnElementOnlyTheLabelsAreWritten)
{
    CHTMLLayoutCtrl ctrl;
    const std::vector<Call> expected = {Out("offset", 6, 13), Out("margin", 31, 38), Out("border", 56, 63),
                                        Out("padding", 81, 88)};
    EXPECT_EQ(Texts(ctrl), expected);

    // The labels are really drawn: dark ink above R0's top-left corner.
    Shown shown(300, 300);
    ASSERT_TRUE(shown.created);
    int ink = 0;
    for (int y = 13; y < 13 + 12; ++y)
        for (int x = 6; x < 6 + 30; ++x) {
            COLORREF c = shown.At(x, y);
            if (GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128)
                ++ink;
        }
    EXPECT_GT(ink, 10);
}

class LayoutOfElements : public ::testing::Test {
protected:
    void SetUp() override
    {
        page_ = Page::Open(9);
        ASSERT_TRUE(page_);
        ASSERT_TRUE(page_->Load(
            "<!DOCTYPE html><html><body>"
            "<div id='box' style='margin:10px 20px 30px -40px; padding:1px 2px 3px 4px; height:120px; "
            "position:relative; z-index:3'>box</div>"
            "<div id='wide' style='width:50px; border-top-width:5px; border-top-style:solid'>w</div>"
            "<div id='sized' style='width:50px; height:120px'>s</div>"
            "<div id='auto'>a</div>"
            "</body></html>"));
    }
    std::unique_ptr<Page> page_;
};

TEST_F(LayoutOfElements, ValuesAreWrittenOnTheirSidesInDrawingOrder)
{
    CComPtr<IHTMLElement> box = page_->Find("#box");
    ASSERT_TRUE(box);
    LONG top = 0, left = 0;
    ASSERT_TRUE(SUCCEEDED(box->get_offsetTop(&top)) && SUCCEEDED(box->get_offsetLeft(&left)));
    ASSERT_LT(left, 0);  // a negative offset is written as 0
    ASSERT_GE(top, 0);

    CHTMLLayoutCtrl ctrl;
    ctrl.SetElement(box);
    const std::vector<Call> expected = {
        Out("offset", 6, 13),
        In(std::to_string(top).c_str(), 1, 13, 299, 299, kTop),
        In("0", 1, 1, 25, 299, kLeft),
        Out("display: block", 6, 266),
        Out("position: relative", 250, 266),
        Out("z-index: 3", 250, 282),
        Out("margin", 31, 38),
        In("10", 1, 38, 299, 299, kTop),
        In("-40", 1, 1, 50, 299, kLeft),
        In("30", 1, 1, 299, 263, kBottom),
        In("20", 1, 1, 271, 299, kLeft),
        // Every border width is "medium": none is written.
        Out("border", 56, 63),
        Out("padding", 81, 88),
        In("1", 1, 88, 299, 299, kTop),
        In("4", 1, 1, 100, 299, kLeft),
        In("3", 1, 1, 299, 213, kBottom),
        In("2", 1, 1, 221, 299, kLeft),
        In(" h = 120", 1, 1, 299, 299, kMiddle),
    };
    EXPECT_EQ(Texts(ctrl), expected);
}

TEST_F(LayoutOfElements, ContentSizeText)
{
    struct Row {
        const char* target;
        const char* text;
    };
    const Row rows[] = {{"#box", " h = 120"}, {"#wide", "w = 50"}, {"#sized", "50 x 120"}, {"#auto", "auto"}};
    for (const Row& row : rows) {
        CComPtr<IHTMLElement> e = page_->Find(row.target);
        ASSERT_TRUE(e) << row.target;
        CHTMLLayoutCtrl ctrl;
        ctrl.SetElement(e);
        std::vector<Call> calls = Texts(ctrl);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), In(row.text, 1, 1, 299, 299, kMiddle)) << row.target;
    }
}

TEST_F(LayoutOfElements, OnlyBorderWidthsOtherThanMediumAreWritten)
{
    CComPtr<IHTMLElement> wide = page_->Find("#wide");
    ASSERT_TRUE(wide);
    CHTMLLayoutCtrl ctrl;
    ctrl.SetElement(wide);
    std::vector<Call> calls = Texts(ctrl);
    auto border = std::find(calls.begin(), calls.end(), Out("border", 56, 63));
    auto padding = std::find(calls.begin(), calls.end(), Out("padding", 81, 88));
    ASSERT_TRUE(border != calls.end() && padding != calls.end());
    std::vector<Call> between(border + 1, padding);
    const std::vector<Call> expected = {In("5", 1, 63, 299, 299, kTop)};
    EXPECT_EQ(between, expected);
}

TEST_F(LayoutOfElements, SetElementHoldsTheElementAndDrawsAgain)
{
    CComPtr<IHTMLElement> box = page_->Find("#box"), wide = page_->Find("#wide");
    ASSERT_TRUE(box && wide);
    // The elements of one page share their document's count.
    ULONG before = Refs(box);
    {
        Shown shown(300, 300);
        ASSERT_TRUE(shown.created);
        RECT dirty;
        EXPECT_FALSE(::GetUpdateRect(shown.ctrl.GetSafeHwnd(), &dirty, FALSE));
        shown.ctrl.SetElement(box);
        EXPECT_EQ(Refs(box), before + 1);
        EXPECT_TRUE(::GetUpdateRect(shown.ctrl.GetSafeHwnd(), &dirty, FALSE));
        EXPECT_TRUE(EqualRect(&dirty, CRect(0, 0, 300, 300)));
        shown.ctrl.UpdateWindow();

        // The same element again, then another: still one reference held.
        shown.ctrl.SetElement(box);
        EXPECT_EQ(Refs(box), before + 1);
        shown.ctrl.SetElement(wide);
        EXPECT_EQ(Refs(box), before + 1);
        EXPECT_EQ(shown.ctrl.GetElement(), wide.p);
    }
    // The destructor gives it back.
    EXPECT_EQ(Refs(box), before);

    CHTMLLayoutCtrl ctrl;
    ctrl.SetElement(box);
    ctrl.SetElement(nullptr);
    EXPECT_EQ(Refs(box), before);
    EXPECT_EQ(ctrl.GetElement(), nullptr);
}

}  // namespace
