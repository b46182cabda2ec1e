// Device-context and drawing-object wrappers, image lists and the visual
// managers' state.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxcontrolbars.h>
#include <afxdialogex.h>

namespace {

// Makes a 32-bit bitmap and hands its handle to the caller, who owns it. The callers attach it to
// a CBitmap, which deletes it.
HBITMAP MakeDib(int w, int h)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height puts row 0 at the top.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    return ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// A memory DC with a bitmap of its own selected.
struct Surface {
    CDC dc;
    CBitmap bitmap;
    HGDIOBJ old = nullptr;  // a handle: temporary wrappers end at idle time
    Surface(int w, int h)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.Attach(MakeDib(w, h)));
        // The cast picks the overload that takes and returns plain handles.
        old = dc.SelectObject((HGDIOBJ)bitmap);
        // The tests start from a white ground, so untouched pixels can be told from drawn ones.
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    // The former bitmap goes back first, because GDI does not delete a bitmap that is still
    // selected into a DC. The members are destroyed after that, bitmap before dc.
    ~Surface() { dc.SelectObject(old); }
};

TEST(DrawingWrappers, FillsLinesAndSelections)
{
    Surface s(40, 30);
    // Right and bottom are exclusive, so this fills the pixels 5 to 14 in both directions.
    s.dc.FillSolidRect(CRect(5, 5, 15, 15), RGB(200, 10, 20));
    EXPECT_EQ(s.dc.GetPixel(10, 10), RGB(200, 10, 20));
    EXPECT_EQ(s.dc.GetPixel(20, 10), RGB(255, 255, 255));

    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* oldPen = s.dc.SelectObject(&pen);
    ASSERT_NE(oldPen, nullptr);
    s.dc.MoveTo(0, 25);
    s.dc.LineTo(40, 25);
    EXPECT_EQ(s.dc.GetPixel(30, 25), RGB(0, 0, 255));
    // Selecting the old pen returns the one it replaces, which is compared by handle. It also
    // frees pen from the DC before it is destroyed.
    EXPECT_EQ(s.dc.SelectObject(oldPen)->GetSafeHandle(), pen.GetSafeHandle());

    CBrush brush(RGB(0, 128, 0));
    s.dc.FillRect(CRect(20, 0, 30, 5), &brush);
    EXPECT_EQ(s.dc.GetPixel(25, 2), RGB(0, 128, 0));

    // The first colour draws the top and left edges, the second the bottom and right ones. In a
    // width of 40 they show at x = 0 and x = 39.
    s.dc.Draw3dRect(CRect(0, 0, 40, 30), RGB(1, 1, 1), RGB(2, 2, 2));
    EXPECT_EQ(s.dc.GetPixel(0, 10), RGB(1, 1, 1));
    EXPECT_EQ(s.dc.GetPixel(39, 10), RGB(2, 2, 2));
    EXPECT_FALSE(s.dc.IsPrinting());

    // A wrapper of a handle it did not make leaves the handle alone.
    HDC raw = s.dc.GetSafeHdc();
    CDC* temp = CDC::FromHandle(raw);
    EXPECT_EQ(temp->GetSafeHdc(), raw);
    // Unlocking with TRUE deletes the temporary wrappers, so temp must not be used after this. The
    // pixel check shows that the DC itself is still usable.
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    EXPECT_EQ(s.dc.GetPixel(10, 10), RGB(200, 10, 20));
}

TEST(DrawingWrappers, PointFontHeightFromTenthsOfAPoint)
{
    CFont font;
    // 90 tenths are 9 points, and 9 * 96 / 72 gives 12 pixels. The minus sign stands for character
    // height, not cell height.
    ASSERT_TRUE(font.CreatePointFont(90, u"Courier New"));
    LOGFONT lf{};
    ASSERT_GT(font.GetLogFont(&lf), 0);
    EXPECT_EQ(lf.lfHeight, -12);  // 9 points at 96 pixels per inch
    EXPECT_EQ(CString(lf.lfFaceName), u"Courier New");
    // Saved because DeleteObject clears the member. GetObjectType answers 0 for a handle that no
    // longer names an object.
    HGDIOBJ h = font.m_hObject;
    EXPECT_TRUE(font.DeleteObject());
    EXPECT_EQ(font.m_hObject, nullptr);
    EXPECT_EQ(::GetObjectType(h), 0u);
}

TEST(DrawingManager, GradientDirectionsAndLines)
{
    Surface s(20, 20);
    CDrawingManager dm(s.dc);
    // Horizontal bands: the finish colour on top, the start colour below.
    dm.FillGradient(CRect(0, 0, 20, 20), RGB(0, 0, 0), RGB(200, 200, 200), TRUE);
    // The limits leave room for rounding at the ends of the gradient. The colours are greys, so
    // the red part is enough.
    EXPECT_GT(GetRValue(s.dc.GetPixel(10, 0)), 180);
    EXPECT_LT(GetRValue(s.dc.GetPixel(10, 19)), 20);
    EXPECT_EQ(s.dc.GetPixel(0, 5), s.dc.GetPixel(19, 5));
    // Across: the start colour at the left.
    dm.FillGradient(CRect(0, 0, 20, 20), RGB(0, 0, 0), RGB(200, 200, 200), FALSE);
    EXPECT_LT(GetRValue(s.dc.GetPixel(0, 10)), 20);
    EXPECT_GT(GetRValue(s.dc.GetPixel(19, 10)), 180);
    // Flat parts keep their colours whole.
    dm.FillGradient(CRect(0, 0, 20, 20), RGB(255, 0, 0), RGB(0, 0, 255), TRUE, 25, 25);
    // 25 percent of 20 rows keeps five whole rows at each end, so the outermost ones must match
    // the given colours exactly.
    EXPECT_EQ(s.dc.GetPixel(3, 19), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(3, 0), RGB(0, 0, 255));
    dm.DrawLine(0, 19, 20, 19, RGB(130, 135, 144));
    // A COLORREF holds blue, green and red from high to low: 144, 135 and 130 are 90, 87 and 82 in
    // hexadecimal.
    EXPECT_EQ(s.dc.GetPixel(10, 19), (COLORREF)0x908782);
}

TEST(ImageList, StripBitmapIsCutIntoMaskedImages)
{
    // Three 4x4 images: red, a white one (the mask colour) and blue.
    CDC src;
    ASSERT_TRUE(src.CreateCompatibleDC(nullptr));
    CBitmap strip;
    ASSERT_TRUE(strip.Attach(MakeDib(12, 4)));
    CBitmap* old = src.SelectObject(&strip);
    src.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 0));
    src.FillSolidRect(4, 0, 4, 4, RGB(255, 255, 255));
    src.FillSolidRect(8, 0, 4, 4, RGB(0, 0, 255));
    // The strip is taken out of the DC before the image list reads it, since a bitmap selected
    // into one DC cannot be selected into another.
    src.SelectObject(old);

    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1));
    EXPECT_FALSE(list.Create(4, 4, ILC_COLOR24, 0, 1));  // already made
    // The result is the index of the first new image. A strip 12 wide holds three images of width
    // 4, so the second Add starts at 3, and removing one of the six leaves five.
    EXPECT_EQ(list.Add(&strip, RGB(255, 255, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 3);
    EXPECT_EQ(list.Add(&strip, RGB(255, 255, 255)), 3);
    EXPECT_TRUE(list.Remove(3));
    EXPECT_EQ(list.GetImageCount(), 5);

    Surface s(12, 4);
    // Green is neither the mask colour nor the colour of an image, so it shows through only where
    // nothing was drawn.
    s.dc.FillSolidRect(0, 0, 12, 4, RGB(0, 200, 0));
    EXPECT_TRUE(list.Draw(&s.dc, 0, CPoint(0, 0), ILD_NORMAL));
    EXPECT_TRUE(list.Draw(&s.dc, 1, CPoint(4, 0), ILD_NORMAL));
    EXPECT_TRUE(list.Draw(&s.dc, 2, CPoint(8, 0), ILD_NORMAL));
    EXPECT_EQ(s.dc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(5, 1), RGB(0, 200, 0));  // the mask colour shows the ground
    EXPECT_EQ(s.dc.GetPixel(9, 1), RGB(0, 0, 255));
    EXPECT_FALSE(list.Draw(&s.dc, 9, CPoint(0, 0), ILD_NORMAL));
    int cx = 0, cy = 0;
    EXPECT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST(VisualManager, DefaultManagerAndStyleAreKept)
{
    // Manager and style are state of the whole process. This expects that no default was set
    // before, and the end of the test clears it again.
    EXPECT_EQ(CMFCVisualManager::GetDefaultManager(), nullptr);
    EXPECT_TRUE(CMFCVisualManagerOffice2007::SetStyle(CMFCVisualManagerOffice2007::Office2007_LunaBlue));
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerOffice2007));
    EXPECT_EQ(CMFCVisualManager::GetDefaultManager(), RUNTIME_CLASS(CMFCVisualManagerOffice2007));
    ASSERT_TRUE(CMFCVisualManager::HasInstance());
    // The kind asked for is the 2003 class, so this also checks that the 2007 manager derives from
    // it.
    EXPECT_TRUE(CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManagerOffice2003)));
    EXPECT_EQ(CMFCVisualManagerOffice2007::GetStyle(), CMFCVisualManagerOffice2007::Office2007_LunaBlue);
    EXPECT_TRUE(CMFCVisualManagerOffice2007::SetStyle(CMFCVisualManagerOffice2007::Office2007_Silver));
    EXPECT_EQ(CMFCVisualManagerOffice2007::GetStyle(), CMFCVisualManagerOffice2007::Office2007_Silver);

    // Only the instance goes. The default class stays set, so the next GetInstance can make
    // another.
    CMFCVisualManager::DestroyInstance();
    EXPECT_FALSE(CMFCVisualManager::HasInstance());
    // Asked again, the default class makes a new one.
    EXPECT_TRUE(CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManagerOffice2007)));
    CMFCVisualManager::DestroyInstance(TRUE);
    EXPECT_FALSE(CMFCVisualManager::HasInstance());
    CMFCVisualManager::SetDefaultManager(nullptr);
    CMFCVisualManager::DestroyInstance();
}

TEST(DialogEx, BackgroundColourFillsTheClientArea)
{
    // The using declaration makes the handler public, so the test can call it without a paint
    // message.
    class CPlain : public CDialogEx {
    public:
        using CDialogEx::OnEraseBkgnd;
    };
    CPlain dlg;
    ASSERT_TRUE(dlg.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr));
    dlg.SetBackgroundColor(RGB(10, 20, 30), FALSE);
    // As large as the dialog, so the pixel at (19, 9) shows that the fill reaches the far corner.
    Surface s(20, 10);
    EXPECT_TRUE(dlg.OnEraseBkgnd(&s.dc));
    EXPECT_EQ(s.dc.GetPixel(19, 9), RGB(10, 20, 30));
    dlg.DestroyWindow();
}

}  // namespace
