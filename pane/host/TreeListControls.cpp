#include <algorithm>

#include "TreeListControls.h"

#include <exdisp.h>
#include <oleidl.h>

#include "Language.h"
#include "Utilities.h"

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CKSTTreeCtrl, CTreeCtrl)

int CKSTTreeCtrl::GetSiblingIndex(HTREEITEM item)
{
    HTREEITEM parent = GetParentItem(item);
    HTREEITEM walk = parent ? GetChildItem(parent) : GetRootItem();
    for (int i = 0; walk; ++i, walk = GetNextSiblingItem(walk)) {
        if (walk == item)
            return i;
    }
    return -1;
}

int CKSTTreeCtrl::SelectNthChild(HTREEITEM item, int n)
{
    HTREEITEM child = GetChildItem(item);
    if (!child) {
        SelectItem(item);
        return -1;
    }
    int i = 0;
    while (i != n) {
        HTREEITEM next = GetNextSiblingItem(child);
        if (!next)
            break;
        child = next;
        ++i;
    }
    SelectItem(child);
    return i;
}

HTREEITEM CKSTTreeCtrl::GetTopParent(HTREEITEM item)
{
    for (HTREEITEM parent = GetParentItem(item); parent; parent = GetParentItem(item))
        item = parent;
    return item;
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CKSTTreeCtrlEx, CKSTTreeCtrl)

BEGIN_MESSAGE_MAP(CKSTTreeCtrlEx, CKSTTreeCtrl)
    ON_WM_MOUSELEAVE()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CKSTTreeCtrlEx::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_trackingLeave) {
        m_trackingLeave = TRUE;
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 0;
        ::TrackMouseEvent(&track);
    }
    Default();
    GetParent()->SendMessage(WM_KSTTREE_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
}

void CKSTTreeCtrlEx::OnMouseLeave()
{
    m_trackingLeave = FALSE;
    Default();
    GetParent()->SendMessage(WM_KSTTREE_MOUSELEAVE, 0, 0);
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CListCtrl2Columns, CListCtrl)

BEGIN_MESSAGE_MAP(CListCtrl2Columns, CListCtrl)
    ON_WM_SIZE()
    ON_NOTIFY(HDN_BEGINTRACKW, 0, &CListCtrl2Columns::OnHeaderBeginTrack)
    ON_NOTIFY(HDN_BEGINTRACKA, 0, &CListCtrl2Columns::OnHeaderBeginTrack)
    ON_NOTIFY(HDN_DIVIDERDBLCLICKW, 0, &CListCtrl2Columns::OnHeaderDividerDblClick)
    ON_NOTIFY(HDN_DIVIDERDBLCLICKA, 0, &CListCtrl2Columns::OnHeaderDividerDblClick)
    ON_NOTIFY_REFLECT(LVN_INSERTITEM, &CListCtrl2Columns::OnItemsChanged)
    ON_NOTIFY_REFLECT(LVN_DELETEITEM, &CListCtrl2Columns::OnItemsChanged)
    ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, &CListCtrl2Columns::OnItemsChanged)
    ON_NOTIFY(HDN_ENDTRACKW, 0, &CListCtrl2Columns::OnItemsChanged)
    ON_NOTIFY(HDN_ENDTRACKA, 0, &CListCtrl2Columns::OnItemsChanged)
END_MESSAGE_MAP()

BOOL CListCtrl2Columns::ResizeLastColumn()
{
    if (m_batch)
        return FALSE;
    CHeaderCtrl* header = GetHeaderCtrl();
    if (!header || header->GetItemCount() < 2)
        return FALSE;
    SetRedraw(FALSE);
    int first = GetColumnWidth(0);
    SetColumnWidth(1, LVSCW_AUTOSIZE);
    int contents = GetColumnWidth(1);
    SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    int withHeader = GetColumnWidth(1);
    CRect client;
    GetClientRect(&client);
    int width = std::max(std::max(contents, static_cast<int>(client.Width()) - first), withHeader);
    SetColumnWidth(1, width);
    SetRedraw(TRUE);
    Invalidate(TRUE);
    return TRUE;
}

void CListCtrl2Columns::SetBatchUpdate(BOOL on)
{
    m_batch = on;
    SetRedraw(!on);
    if (!on) {
        ResizeLastColumn();
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CListCtrl2Columns::OnSize(UINT type, int cx, int cy)
{
    CListCtrl::OnSize(type, cx, cy);
    ResizeLastColumn();
}

void CListCtrl2Columns::OnHeaderBeginTrack(NMHDR* header, LRESULT* result)
{
    // Only column 0's divider moves; column 1 follows the width.
    *result = reinterpret_cast<NMHEADERW*>(header)->iItem == 1 ? TRUE : FALSE;
}

void CListCtrl2Columns::OnHeaderDividerDblClick(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void CListCtrl2Columns::OnItemsChanged(NMHDR*, LRESULT* result)
{
    ResizeLastColumn();
    *result = 0;
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CListPageInfo, CListCtrl2Columns)

BEGIN_MESSAGE_MAP(CListPageInfo, CListCtrl2Columns)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CListPageInfo::OnCustomDraw)
END_MESSAGE_MAP()

void CListPageInfo::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *result = GetItemCount() == 0 ? CDRF_SKIPDEFAULT : CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT:
        *result = CDRF_NOTIFYSUBITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (draw->iSubItem == 0) {
            draw->clrText = RGB(0, 0, 0);
            draw->clrTextBk = (draw->nmcd.dwItemSpec & 1) ? RGB(220, 220, 220) : RGB(255, 255, 255);
        }
        *result = CDRF_DODEFAULT;
        break;
    default:
        *result = 0;
        break;
    }
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CComboBoxFrameList, CComboBox)

BEGIN_MESSAGE_MAP(CComboBoxFrameList, CComboBox)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CComboBoxFrameList::ResetFrames(BOOL addDownloading)
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        delete static_cast<CDataFrameNode*>(GetItemDataPtr(i));
        DeleteString(i);
    }
    ResetContent();
    if (addDownloading) {
        CString text;
        LoadTranslatedString(text, 10006);
        SetCurSel(AddString(text));
    }
    return TRUE;
}

BOOL CComboBoxFrameList::FillFrames(IHTMLDocument2* document, IHTMLDocument2* parent, CString indent)
{
    int entry;
    if (parent) {
        CString label;
        GetFrameLabel(document, parent, label);
        entry = AddString(indent + label);
    } else {
        ResetFrames(FALSE);
        CString label;
        LoadTranslatedString(label, 10057);
        BSTR url = nullptr;
        if (SUCCEEDED(document->get_URL(&url)) && url && url[0])
            label += CString(u" url=") + url;
        SysFreeString(url);
        if (m_mainDocumentFirst) {
            entry = AddString(indent + label);
            SetCurSel(entry);
        } else {
            SetCurSel(AddString(m_placeholder));
            entry = AddString(indent + label);
        }
    }
    if (entry >= 0)
        SetItemDataPtr(entry, new CDataFrameNode(document));

    IOleContainer* container = nullptr;
    if (FAILED(document->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container))) || !container)
        return TRUE;
    IEnumUnknown* objects = nullptr;
    if (SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &objects)) && objects) {
        IUnknown* object = nullptr;
        while (objects->Next(1, &object, nullptr) == S_OK) {
            IWebBrowser2* browser = nullptr;
            if (SUCCEEDED(object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) && browser) {
                IDispatch* dispatch = nullptr;
                if (SUCCEEDED(browser->get_Document(&dispatch)) && dispatch) {
                    IHTMLDocument2* frame = nullptr;
                    if (SUCCEEDED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&frame))) &&
                        frame) {
                        FillFrames(frame, document, indent + u"    ");
                        frame->Release();
                    }
                    dispatch->Release();
                }
                browser->Release();
            }
            object->Release();
        }
        objects->Release();
    }
    container->Release();
    return TRUE;
}

void CComboBoxFrameList::OnDestroy()
{
    ResetFrames(FALSE);
    CComboBox::OnDestroy();
}
