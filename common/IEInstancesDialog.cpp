#include "IEInstancesDialog.h"

#include <vector>

#include <exdisp.h>
#include <mshtml.h>
#include <oleidl.h>

#include "Language.h"
#include "Utilities.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr UINT kGetObjectTimeout = 2000;
constexpr int kMinTrackWidth = 395;
constexpr int kMinTrackHeight = 406;
constexpr int kMargin = 10;              // to the right and bottom edges
constexpr int kFindLabelMargin = 17;     // the "Find:" label sits lower than its box
constexpr int kUrlToGo = 4;              // between the URL edit and the Go button
constexpr int kEditorsToFindRow = 3;

const char16_t kDocumentWindowClass[] = u"Internet Explorer_Server";

CString Translated(UINT id)
{
    CString text;
    LoadTranslatedString(text, id);
    return text;
}

bool IsDocumentWindow(HWND window)
{
    WCHAR name[64] = {};
    return ::GetClassNameW(window, name, 64) > 0 && CString(name) == kDocumentWindowClass;
}

CString WindowTitle(HWND window)
{
    CString title;
    int length = ::GetWindowTextLengthW(window);
    if (length > 0) {
        ::GetWindowTextW(window, title.GetBuffer(length + 1), length + 1);
        title.ReleaseBuffer();
    }
    return title;
}

// Two interface pointers of the same COM object.
bool SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return false;
    IUnknown* identityA = nullptr;
    IUnknown* identityB = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityA));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityB));
    bool same = identityA && identityA == identityB;
    if (identityA)
        identityA->Release();
    if (identityB)
        identityB->Release();
    return same;
}

void Hold(IHTMLDocument2*& slot, IHTMLDocument2* document)
{
    if (document)
        document->AddRef();
    if (slot)
        slot->Release();
    slot = document;
}

// The rectangle of a child in its parent's client coordinates.
CRect ChildRect(CWnd& child)
{
    CRect rect;
    child.GetWindowRect(&rect);
    child.GetParent()->ScreenToClient(&rect);
    return rect;
}

void Place(CWnd& child, const CRect& rect)
{
    child.SetWindowPos(NULL, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
    return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialogIEInstances, CDialogKST)
    ON_NOTIFY(TVN_SELCHANGED, IDC_IEI_TREE, &CDialogIEInstances::OnTreeSelChanged)
    ON_NOTIFY(TCN_SELCHANGE, IDC_IEI_TABS, &CDialogIEInstances::OnTabSelChange)
    ON_BN_CLICKED(IDC_IEI_GO, &CDialogIEInstances::OnGo)
    ON_BN_CLICKED(IDC_IEI_REFRESH, &CDialogIEInstances::OnRefresh)
    ON_BN_CLICKED(IDC_IEI_FIND_NEXT, &CDialogIEInstances::OnFindNext)
    ON_BN_CLICKED(IDC_IEI_FIND_PREVIOUS, &CDialogIEInstances::OnFindPrevious)
    ON_EN_CHANGE(IDC_IEI_FIND, &CDialogIEInstances::OnFindChange)
    ON_MESSAGE(WM_EDITUPDOWN_UP, &CDialogIEInstances::OnFindUp)
    ON_MESSAGE(WM_EDITUPDOWN_DOWN, &CDialogIEInstances::OnFindDown)
    ON_WM_CTLCOLOR()
    ON_WM_GETMINMAXINFO()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDialogIEInstances::CDialogIEInstances(CWnd* pParent)
    : CDialogKST(IDD_IE_INSTANCES, pParent),
      m_getObjectMessage(0),
      m_oleacc(NULL),
      m_objectFromLresult(NULL),
      m_notFound(FALSE),
      m_instanceDocument(NULL),
      m_documentToSelect(NULL)
{
}

CDialogIEInstances::~CDialogIEInstances()
{
    Hold(m_instanceDocument, NULL);
    Hold(m_documentToSelect, NULL);
}

void CDialogIEInstances::SetInstanceDocument(IHTMLDocument2* document) { Hold(m_instanceDocument, document); }

void CDialogIEInstances::SetDocumentToSelect(IHTMLDocument2* document) { Hold(m_documentToSelect, document); }

void CDialogIEInstances::DoDataExchange(CDataExchange* pDX)
{
    CDialogKST::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IEI_TREE, m_tree);
    DDX_Control(pDX, IDC_IEI_TABS, m_tabs);
    DDX_Control(pDX, IDC_IEI_GO, m_go);
    DDX_Control(pDX, IDC_IEI_SOURCE_INTERPRETED, m_sourceInterpreted);
    DDX_Control(pDX, IDC_IEI_SOURCE_SERVED, m_sourceServed);
    DDX_Control(pDX, IDC_IEI_FIND, m_find);
    DDX_Control(pDX, IDC_IEI_FIND_NEXT, m_findNext);
    DDX_Control(pDX, IDC_IEI_FIND_PREVIOUS, m_findPrevious);
    DDX_Control(pDX, IDC_IEI_REFRESH, m_refresh);
    DDX_Control(pDX, IDOK, m_close);
    DDX_Text(pDX, IDC_IEI_URL_LABEL, m_urlLabel);
    DDX_Text(pDX, IDC_IEI_URL, m_url);
    DDX_Text(pDX, IDC_IEI_FIND_LABEL, m_findLabel);
}

BOOL CDialogIEInstances::OnInitDialog()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CXPStyleContext context;
    CDialogKST::OnInitDialog();

    HICON smallIcon = (HICON)::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_IEI_SPY), IMAGE_ICON, 16, 16,
                                          LR_SHARED);
    if (smallIcon)
        SetIcon(smallIcon, FALSE);
    if (CreateImageListFromBitmap(m_treeImages, IDB_IEI_TREE, 16, 2, kWhite, ILC_COLOR24))
        m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    CallSetWindowTheme(m_tree.GetSafeHwnd(), u"explorer", NULL);

    m_getObjectMessage = ::RegisterWindowMessageW(u"WM_HTML_GETOBJECT");
    if (!m_getObjectMessage)
        AfxMessageBox(Translated(IDS_IEI_NO_GETOBJECT), MB_OK | MB_ICONWARNING);
    m_oleacc = IsolationAwareLoadLibrary(u"OLEACC.DLL");
    if (m_oleacc)
        m_objectFromLresult = (LPFNOBJECTFROMLRESULT)::GetProcAddress(m_oleacc, "ObjectFromLresult");
    if (!m_oleacc || !m_objectFromLresult)
        AfxMessageBox(Translated(IDS_IEI_NO_OLEACC), MB_OK | MB_ICONWARNING);

    if (m_tooltip.Create(this, TTS_ALWAYSTIP | TTS_BALLOON)) {
        m_tooltip.SetDelayTime(100);
        m_tooltip.AddTool(&m_go, Translated(IDS_IEI_GO_TIP));
        m_tooltip.AddTool(&m_findNext, Translated(IDS_IEI_FIND_NEXT_TIP));
        m_tooltip.AddTool(&m_findPrevious, Translated(IDS_IEI_FIND_PREVIOUS_TIP));
        m_tooltip.Activate(TRUE);
    }
    m_urlLabel = Translated(IDS_IEI_URL_LABEL);
    m_findLabel = Translated(IDS_IEI_FIND_LABEL);
    m_close.SetWindowText(Translated(IDS_IEI_CLOSE));
    m_refresh.SetWindowText(Translated(IDS_IEI_REFRESH));
    SetWindowText(Translated(IDS_IEI_CAPTION));
    UpdateData(FALSE);

    m_tabs.InsertItem(0, Translated(IDS_IEI_TAB_SERVED));
    m_tabs.InsertItem(1, Translated(IDS_IEI_TAB_INTERPRETED));
    m_go.SetIconFromResource(IDI_IEI_GO);
    m_findNext.SetIconFromResource(IDI_IEI_FIND_NEXT);
    m_findPrevious.SetIconFromResource(IDI_IEI_FIND_PREVIOUS);
    m_sourceInterpreted.Initialize(TRUE, FALSE, 1);
    m_sourceServed.Initialize(TRUE, FALSE, 1);
    m_redBrush.CreateSolidBrush(kRed);

    if (m_instanceDocument) {
        BeginWaitCursor();
        ShowInstanceOnly();
        EndWaitCursor();
    } else {
        Refresh();
    }
    return TRUE;
}

BOOL CDialogIEInstances::PreTranslateMessage(MSG* pMsg)
{
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.RelayEvent(pMsg);
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_find.GetSafeHwnd()) {
        Find(FIND_NEXT);
        return TRUE;
    }
    return CDialogKST::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------
// Filling the tree

void CDialogIEInstances::Refresh()
{
    Hold(m_instanceDocument, NULL);
    Hold(m_documentToSelect, NULL);
    BeginWaitCursor();
    DeleteAllItems();
    m_sourceInterpreted.SetContent(u"", EDITOR_LANGUAGE_TEXT, FALSE, TRUE, kWhite);
    SetDlgItemText(IDC_IEI_URL, u"");

    std::vector<HWND> topWindows;
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&topWindows));
    for (HWND top : topWindows) {
        if (!::IsWindow(top))
            continue;
        if (IsDocumentWindow(top))
            AddDocumentWindow(top, WindowTitle(top), AddWindowIcon(top));
        std::vector<HWND> children;
        ::EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children) {
            if (::IsWindow(child) && IsDocumentWindow(child))
                AddDocumentWindow(child, WindowTitle(top), AddWindowIcon(top));
        }
    }
    EndWaitCursor();
}

void CDialogIEInstances::ShowInstanceOnly()
{
    HWND top = GetSiteTopWindow(m_instanceDocument);
    CString title = top ? WindowTitle(top) : CString();
    int image = top ? AddWindowIcon(top) : 0;
    HTREEITEM root = m_tree.InsertItem(title, image, image);
    AddDocument(m_instanceDocument, NULL, root);
}

int CDialogIEInstances::AddWindowIcon(HWND window)
{
    HICON icon = (HICON)::GetClassLongPtrW(window, GCLP_HICONSM);
    if (!icon || !m_treeImages.GetSafeHandle())
        return 0;
    int index = m_treeImages.Add(icon);
    return index < 0 ? 0 : index;
}

void CDialogIEInstances::AddDocumentWindow(HWND documentWindow, LPCTSTR title, int image)
{
    HTREEITEM root = m_tree.InsertItem(title, image, image);
    if (!m_getObjectMessage || !m_objectFromLresult || !::IsWindow(documentWindow))
        return;
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(documentWindow, m_getObjectMessage, 0, 0, SMTO_ABORTIFHUNG, kGetObjectTimeout,
                               &answer))
        return;
    IHTMLDocument2* document = NULL;
    if (SUCCEEDED(m_objectFromLresult((LRESULT)answer, IID_IHTMLDocument2, 0, reinterpret_cast<void**>(&document))) &&
        document) {
        AddDocument(document, NULL, root);
        document->Release();
    }
}

void CDialogIEInstances::AddDocument(IHTMLDocument2* document, IHTMLDocument2* parentDocument, HTREEITEM parentItem)
{
    if (!document)
        return;
    CDataFrameNode* node = new CDataFrameNode(document);
    CString label;
    if (parentDocument) {
        GetFrameLabel(document, parentDocument, label);
    } else {
        label = Translated(IDS_IEI_MAIN_DOCUMENT);
        label += u" ";
        label += node->m_url;
    }
    HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, label, 1, 1, 0, 0,
                                       (LPARAM)node, parentItem, TVI_LAST);
    if (!item) {
        delete node;
        return;
    }
    if (m_instanceDocument)
        m_tree.Expand(parentItem, TVE_EXPAND);
    if (SameObject(document, m_documentToSelect))
        m_tree.SelectItem(item);

    IOleContainer* container = NULL;
    if (FAILED(document->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(&container))) || !container)
        return;
    IEnumUnknown* objects = NULL;
    if (SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &objects)) && objects) {
        IUnknown* object = NULL;
        while (objects->Next(1, &object, NULL) == S_OK) {
            IWebBrowser2* browser = NULL;
            IDispatch* dispatch = NULL;
            IHTMLDocument2* frame = NULL;
            if (SUCCEEDED(object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) && browser &&
                SUCCEEDED(browser->get_Document(&dispatch)) && dispatch &&
                SUCCEEDED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&frame))) && frame)
                AddDocument(frame, document, item);
            if (frame)
                frame->Release();
            if (dispatch)
                dispatch->Release();
            if (browser)
                browser->Release();
            object->Release();
        }
        objects->Release();
    }
    container->Release();
}

void CDialogIEInstances::DeleteNodes(HTREEITEM first)
{
    for (HTREEITEM item = first; item; item = m_tree.GetNextSiblingItem(item)) {
        DeleteNodes(m_tree.GetChildItem(item));
        delete reinterpret_cast<CDataFrameNode*>(m_tree.GetItemData(item));
        m_tree.SetItemData(item, 0);
    }
}

void CDialogIEInstances::DeleteAllItems()
{
    if (!m_tree.GetSafeHwnd())
        return;
    DeleteNodes(m_tree.GetRootItem());
    m_tree.DeleteAllItems();
}

// ---------------------------------------------------------------------------
// Showing the chosen document

void CDialogIEInstances::ClearViews()
{
    m_sourceInterpreted.SetContent(u"", EDITOR_LANGUAGE_TEXT, FALSE, TRUE, kWhite);
    m_sourceServed.SetContent(u"", EDITOR_LANGUAGE_TEXT, FALSE, TRUE, kWhite);
    SetDlgItemText(IDC_IEI_URL, u"");
}

void CDialogIEInstances::ShowSource(CKSTEditor& editor, const CString& source)
{
    if (source.IsEmpty())
        editor.SetContent(Translated(IDS_IEI_NO_SOURCE), EDITOR_LANGUAGE_TEXT, FALSE, TRUE, kWhite);
    else
        editor.SetContent(source, EDITOR_LANGUAGE_HTML, FALSE, TRUE, kWhite);
}

void CDialogIEInstances::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    ClearViews();
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(pNMHDR)->itemNew.hItem;
    CDataFrameNode* node = item ? reinterpret_cast<CDataFrameNode*>(m_tree.GetItemData(item)) : NULL;
    if (!node)
        return;
    ShowSource(m_sourceInterpreted, node->m_sourceInterpreted);
    ShowSource(m_sourceServed, node->m_sourceServed);
    SetDlgItemText(IDC_IEI_URL, node->m_url.IsEmpty() ? Translated(IDS_IEI_NO_URL) : node->m_url);
}

void CDialogIEInstances::OnTabSelChange(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    BOOL interpreted = m_tabs.GetCurSel() == 1;
    m_sourceInterpreted.ShowWindow(interpreted ? SW_SHOW : SW_HIDE);
    m_sourceServed.ShowWindow(interpreted ? SW_HIDE : SW_SHOW);
}

void CDialogIEInstances::OnGo()
{
    if (!UpdateData(TRUE))
        return;
    // The placeholder of a document without a URL is no place to go.
    if (m_url.IsEmpty() || m_url == Translated(IDS_IEI_NO_URL))
        return;
    m_chosenURL = m_url;
    EndDialog(0);
}

void CDialogIEInstances::OnRefresh() { Refresh(); }

// ---------------------------------------------------------------------------
// Find

CKSTEditor& CDialogIEInstances::VisibleEditor()
{
    return m_tabs.GetCurSel() == 1 ? m_sourceInterpreted : m_sourceServed;
}

void CDialogIEInstances::Find(FindMode mode)
{
    CString text;
    m_find.GetWindowText(text);
    if (text.IsEmpty()) {
        if (mode == FIND_TYPING)
            SetNotFound(FALSE);
        return;
    }
    CKSTEditor& editor = VisibleEditor();
    const int length = WideToUtf8(text, -1).GetLength();
    const int end = editor.GetTextLength();
    auto search = [&](int from, int to) {
        editor.SetTargetStart(from);
        editor.SetTargetEnd(to);
        return editor.SearchInTargetW(text.GetLength(), text);
    };

    int found;
    if (mode == FIND_TYPING)
        found = search(editor.GetSelectionStart(), end);
    else if (mode == FIND_NEXT)
        found = search(editor.GetSelectionEnd(), end);
    else
        found = search(editor.GetSelectionStart(), 0);
    if (found < 0) {
        found = mode == FIND_PREVIOUS ? search(end, 0) : search(0, end);
        if (found >= 0)
            ::MessageBeep(MB_ICONWARNING);
    }
    if (found >= 0) {
        editor.SetSel(found, found + length);
        if (mode == FIND_TYPING)
            SetNotFound(FALSE);
    } else if (mode == FIND_TYPING) {
        SetNotFound(TRUE);
        ::MessageBeep(MB_ICONWARNING);
    }
}

void CDialogIEInstances::SetNotFound(BOOL notFound)
{
    if (m_notFound == notFound)
        return;
    m_notFound = notFound;
    m_find.Invalidate();
}

void CDialogIEInstances::OnFindNext() { Find(FIND_NEXT); }

void CDialogIEInstances::OnFindPrevious() { Find(FIND_PREVIOUS); }

void CDialogIEInstances::OnFindChange() { Find(FIND_TYPING); }

LRESULT CDialogIEInstances::OnFindUp(WPARAM, LPARAM)
{
    Find(FIND_PREVIOUS);
    return 0;
}

LRESULT CDialogIEInstances::OnFindDown(WPARAM, LPARAM)
{
    Find(FIND_NEXT);
    return 0;
}

HBRUSH CDialogIEInstances::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (m_notFound && nCtlColor == CTLCOLOR_EDIT && pWnd && pWnd->GetSafeHwnd() == m_find.GetSafeHwnd() &&
        m_redBrush.GetSafeHandle()) {
        pDC->SetTextColor(kWhite);
        pDC->SetBkColor(kRed);
        return (HBRUSH)m_redBrush.GetSafeHandle();
    }
    return CDialogKST::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---------------------------------------------------------------------------
// Size and end

void CDialogIEInstances::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    lpMMI->ptMinTrackSize.x = kMinTrackWidth;
    lpMMI->ptMinTrackSize.y = kMinTrackHeight;
    CDialogKST::OnGetMinMaxInfo(lpMMI);
}

void CDialogIEInstances::OnSize(UINT nType, int cx, int cy)
{
    CDialogKST::OnSize(nType, cx, cy);
    if (!m_tree.GetSafeHwnd() || !m_close.GetSafeHwnd() || nType == SIZE_MINIMIZED)
        return;
    const int right = cx - kMargin;
    auto stretchRight = [&](CWnd& wnd) {
        CRect r = ChildRect(wnd);
        r.right = right;
        Place(wnd, r);
    };
    auto keepAboveBottom = [&](CWnd& wnd, int margin) {
        CRect r = ChildRect(wnd);
        r.MoveToY(cy - margin - r.Height());
        Place(wnd, r);
    };

    stretchRight(m_tree);
    stretchRight(m_tabs);
    CRect go = ChildRect(m_go);
    go.MoveToX(right - go.Width());
    Place(m_go, go);
    if (CWnd* url = GetDlgItem(IDC_IEI_URL)) {
        CRect r = ChildRect(*url);
        r.right = go.left - kUrlToGo;
        Place(*url, r);
    }
    keepAboveBottom(m_refresh, kMargin);
    keepAboveBottom(m_close, kMargin);
    keepAboveBottom(m_find, kMargin);
    keepAboveBottom(m_findNext, kMargin);
    keepAboveBottom(m_findPrevious, kMargin);
    if (CWnd* label = GetDlgItem(IDC_IEI_FIND_LABEL))
        keepAboveBottom(*label, kFindLabelMargin);
    const int findTop = ChildRect(m_find).top;
    for (CKSTEditor* editor : {&m_sourceServed, &m_sourceInterpreted}) {
        CRect r = ChildRect(*editor);
        r.right = right;
        r.bottom = findTop - kEditorsToFindRow;
        Place(*editor, r);
    }
}

void CDialogIEInstances::OnDestroy()
{
    DeleteAllItems();
    if (m_oleacc) {
        ::FreeLibrary(m_oleacc);
        m_oleacc = NULL;
        m_objectFromLresult = NULL;
    }
    CDialogKST::OnDestroy();
}
