/*
 * Keeps image lists in process memory: the HIMAGELIST inside a CImageList is really a pointer to
 * an ImageStore, so a handle made elsewhere must not be passed in. Create allocates the store, the
 * Add overloads cut bitmaps into separate images of cx by cy or record an icon, and Draw copies
 * one image to a DC. Without a list, the methods answer FALSE, 0, -1 or CLR_NONE. The store owns
 * its bitmaps, while icons stay with the caller.
 */
#include <unordered_map>
#include <vector>

#include <afxcmn.h>

IMPLEMENT_DYNCREATE(CImageList, CObject)

// The list's store: one 32-bit bitmap per image, with the colour that is
// transparent when drawn (or none), or an icon.
namespace {

// A plain value without a destructor: copying or erasing an entry does not touch its bitmap.
struct Image {
    HBITMAP bitmap = nullptr;
    bool masked = false;
    COLORREF mask = 0;
    HICON icon = nullptr;
};

// Create lets only positive cx and cy in, which Add relies on when it divides by cx. A copied
// store would delete the same bitmaps twice, so stores are passed by pointer.
struct ImageStore {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 0;
    COLORREF bk = CLR_NONE;
    std::vector<Image> images;
    ~ImageStore()
    {
        for (Image& i : images)
            if (i.bitmap) ::DeleteObject(i.bitmap);
    }
};

ImageStore* Store(HIMAGELIST h) { return reinterpret_cast<ImageStore*>(h); }

HBITMAP MakeBitmap(int cx, int cy)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cx;
    // A negative height stores the rows top down, so row 0 is the top line.
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // No DC is needed because 32-bit pixels use no palette. The pixel pointer is not kept, as the
    // images are filled and read through GDI calls.
    return ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

thread_local std::unordered_map<HIMAGELIST, CImageList*> t_temps;

}  // namespace

CImageList::CImageList() : m_hImageList(nullptr) {}

CImageList::~CImageList() { DeleteImageList(); }

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST hImageList)
{
    if (!hImageList) return nullptr;
    auto it = t_temps.find(hImageList);
    if (it != t_temps.end()) return it->second;
    // Temporary wrappers are kept for the thread's life: they own nothing.
    CImageList* list = new CImageList;
    list->m_hImageList = hImageList;
    t_temps.emplace(hImageList, list);
    return list;
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    // A list already held is not replaced; call Detach or DeleteImageList first.
    if (!hImageList || m_hImageList) return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    if (m_hImageList || cx <= 0 || cy <= 0) return FALSE;
    auto* store = new ImageStore;
    store->cx = cx;
    store->cy = cy;
    store->flags = nFlags;
    store->grow = nGrow;
    // Only reserves room: the image count stays 0 until images are added.
    if (nInitial > 0) store->images.reserve((size_t)nInitial);
    m_hImageList = reinterpret_cast<HIMAGELIST>(store);
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    CBitmap bmp;
    if (!bmp.LoadBitmap(lpszBitmapID)) return FALSE;
    BITMAP bm{};
    if (!bmp.GetBitmap(&bm)) return FALSE;
    // The image height comes from the bitmap. ILC_MASK is set only when a mask colour is given,
    // and Add checks that flag before it marks an image as masked.
    if (!Create(cx, bm.bmHeight, crMask == CLR_NONE ? ILC_COLOR32 : (ILC_COLOR32 | ILC_MASK), 0, nGrow)) return FALSE;
    // A strip too narrow for one image still succeeds with an empty list: with width 10 and cx 16,
    // Add returns -1, but 10 < 16 gives TRUE.
    return Add(&bmp, crMask) >= 0 || bm.bmWidth < cx;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList) return FALSE;
    delete Store(Detach());
    return TRUE;
}

int CImageList::GetImageCount() const
{
    ImageStore* s = Store(m_hImageList);
    return s ? (int)s->images.size() : 0;
}

// Shrinks or grows at the end, so images below the new count keep their indexes.
BOOL CImageList::SetImageCount(UINT uNewCount)
{
    ImageStore* s = Store(m_hImageList);
    if (!s) return FALSE;
    while (s->images.size() > uNewCount) {
        if (s->images.back().bitmap) ::DeleteObject(s->images.back().bitmap);
        s->images.pop_back();
    }
    while (s->images.size() < uNewCount) {
        Image img;
        img.bitmap = MakeBitmap(s->cx, s->cy);
        s->images.push_back(img);
    }
    return TRUE;
}

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
{
    ImageStore* s = Store(m_hImageList);
    if (!s || !pImageInfo || nImage < 0 || nImage >= (int)s->images.size()) return FALSE;
    // This is the list's own bitmap, which the caller must not delete; it is null for an icon
    // entry. As each image has its own bitmap, rcImage starts at 0, 0.
    pImageInfo->hbmImage = s->images[(size_t)nImage].bitmap;
    pImageInfo->hbmMask = nullptr;
    pImageInfo->rcImage = {0, 0, s->cx, s->cy};
    return TRUE;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const
{
    ImageStore* s = Store(m_hImageList);
    if (!s) return FALSE;
    if (cx) *cx = s->cx;
    if (cy) *cy = s->cy;
    return TRUE;
}

// CLR_NONE means no background, and Draw then leaves the target visible behind masked pixels.
COLORREF CImageList::SetBkColor(COLORREF cr)
{
    ImageStore* s = Store(m_hImageList);
    if (!s) return CLR_NONE;
    COLORREF old = s->bk;
    s->bk = cr;
    return old;
}

COLORREF CImageList::GetBkColor() const
{
    ImageStore* s = Store(m_hImageList);
    return s ? s->bk : CLR_NONE;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    // A mask bitmap is not kept; the images are drawn whole.
    return Add(pbmImage, (COLORREF)CLR_NONE);
}

// Cuts a strip from left to right and returns the index of the first new image. With cx 16, a
// strip 70 pixels wide gives 70 / 16 = 4 images and the last 6 pixels are dropped. The mask colour
// is kept per image, so one list can mix several.
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    ImageStore* s = Store(m_hImageList);
    HBITMAP source = (HBITMAP)pbmImage->GetSafeHandle();
    if (!s || !source) return -1;
    BITMAP bm{};
    if (!::GetObjectW(source, sizeof bm, &bm) || bm.bmWidth < s->cx) return -1;
    int count = bm.bmWidth / s->cx;
    int first = (int)s->images.size();
    HDC from = ::CreateCompatibleDC(nullptr);
    HDC to = ::CreateCompatibleDC(nullptr);
    if (!from || !to) {
        if (from) ::DeleteDC(from);
        if (to) ::DeleteDC(to);
        return -1;
    }
    // GDI allows a bitmap in one DC at a time, so pbmImage must not be selected elsewhere during
    // this call.
    HGDIOBJ oldFrom = ::SelectObject(from, source);
    for (int i = 0; i < count; ++i) {
        Image img;
        img.bitmap = MakeBitmap(s->cx, s->cy);
        if (!img.bitmap) break;
        // The bitmap is selected out again after the copy, because Draw has to select it into a DC
        // of its own.
        HGDIOBJ oldTo = ::SelectObject(to, img.bitmap);
        ::BitBlt(to, 0, 0, s->cx, s->cy, from, i * s->cx, 0, SRCCOPY);
        ::SelectObject(to, oldTo);
        img.masked = crMask != CLR_NONE && (s->flags & ILC_MASK);
        img.mask = crMask;
        s->images.push_back(img);
    }
    ::SelectObject(from, oldFrom);
    ::DeleteDC(from);
    ::DeleteDC(to);
    // If a bitmap could not be made part way, the images added before it stay and the call still
    // counts as a success.
    return (int)s->images.size() > first ? first : -1;
}

int CImageList::Add(HICON hIcon)
{
    ImageStore* s = Store(m_hImageList);
    if (!s || !hIcon) return -1;
    Image img;
    // Only the handle is stored, so the icon must stay valid for as long as this list may draw it.
    img.icon = hIcon;
    s->images.push_back(img);
    return (int)s->images.size() - 1;
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    ImageStore* s = Store(m_hImageList);
    if (!s || nImage < 0 || nImage >= (int)s->images.size()) return FALSE;
    // The new image is built at the end and then moved. Replacing index 1 of 3 adds it at 3,
    // copies that entry to fresh, cuts the list back to 3 and stores fresh at 1. The old bitmap is
    // deleted only after Add succeeds, so a failed Add leaves the list as it was.
    int at = Add(pbmImage, pbmMask);
    if (at < 0) return FALSE;
    Image fresh = s->images[(size_t)at];
    s->images.erase(s->images.begin() + at, s->images.end());
    if (s->images[(size_t)nImage].bitmap) ::DeleteObject(s->images[(size_t)nImage].bitmap);
    s->images[(size_t)nImage] = fresh;
    return TRUE;
}

BOOL CImageList::Remove(int nImage)
{
    ImageStore* s = Store(m_hImageList);
    if (!s) return FALSE;
    // Index -1 empties the list but keeps the store, so size, flags and background remain for
    // later images.
    if (nImage == -1) {
        for (Image& i : s->images)
            if (i.bitmap) ::DeleteObject(i.bitmap);
        s->images.clear();
        return TRUE;
    }
    if (nImage < 0 || nImage >= (int)s->images.size()) return FALSE;
    if (s->images[(size_t)nImage].bitmap) ::DeleteObject(s->images[(size_t)nImage].bitmap);
    // Images after this one move down by one index.
    s->images.erase(s->images.begin() + nImage);
    return TRUE;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    ImageStore* s = Store(m_hImageList);
    if (!s || !pDC || nImage < 0 || nImage >= (int)s->images.size()) return FALSE;
    const Image& img = s->images[(size_t)nImage];
    HDC target = pDC->GetSafeHdc();
    // Icons carry their own transparency, so nStyle, mask colour and background play no part for
    // them.
    if (img.icon)
        return ::DrawIconEx(target, pt.x, pt.y, img.icon, s->cx, s->cy, 0, (HBRUSH) nullptr, DI_NORMAL);
    HDC mem = ::CreateCompatibleDC(target);
    if (!mem) return FALSE;
    HGDIOBJ old = ::SelectObject(mem, img.bitmap);
    BOOL ok;
    // A masked image without a background is drawn with its mask colour left out. With a
    // background, the cell is filled first and the image laid over it. An unmasked image, or
    // ILD_MASK without a background, is copied whole.
    if (img.masked && !(nStyle & ILD_MASK) && s->bk == CLR_NONE) {
        ok = ::TransparentBlt(target, pt.x, pt.y, s->cx, s->cy, mem, 0, 0, s->cx, s->cy, img.mask);
    } else {
        if (img.masked && s->bk != CLR_NONE) {
            RECT r = {pt.x, pt.y, pt.x + s->cx, pt.y + s->cy};
            HBRUSH b = ::CreateSolidBrush(s->bk);
            ::FillRect(target, &r, b);
            ::DeleteObject(b);
            ok = ::TransparentBlt(target, pt.x, pt.y, s->cx, s->cy, mem, 0, 0, s->cx, s->cy, img.mask);
        } else {
            ok = ::BitBlt(target, pt.x, pt.y, s->cx, s->cy, mem, 0, 0, SRCCOPY);
        }
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    return ok;
}
