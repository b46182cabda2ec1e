/*
 * Shows the browser's page as a tree of elements, with further lists of its links, images,
 * scripts, forms and style sheets, above a pane for details. Load events end in RebuildTree, which
 * walks the document through AddChildNodes and AddElement and goes into frames through AddFrame.
 * An item's data is null or a node the item owns, and OnTreeDeleteItem frees that node whenever
 * the item goes. An element and its entry in a list are linked both ways, through a slot in the
 * element's node and through m_entries, so deleting one keeps the other right. Dotted frame paths
 * such as "1.2." tie items and entries to their frame, so that a reloading frame can be emptied by
 * itself.
 */
#include "TabDOM.h"

#include <algorithm>

#include <afxtoolbar.h>

#include "InfoBarDialog.h"
#include "Language.h"
#include "SettingsStore.h"
#include "Utilities.h"

#include <oleidl.h>
#include <wininet.h>

// ---------------------------------------------------------------------------
// DomTabsByThread

namespace {

// Maps a thread id to the tab made on that thread. The pointers are not owned; each access to the
// map takes the lock through DomTabsLock.
struct DomTabMap {
    DomTabMap() { ::InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::map<DWORD, CTabDOM*> tabs;
};

// Never destroyed: a tab may go after the process's static destructors ran.
DomTabMap& DomTabs()
{
    static DomTabMap* map = new DomTabMap;
    return *map;
}

// Holds the map's lock for a scope. It cannot be copied, because the copy's destructor would leave
// the critical section a second time.
class DomTabsLock {
public:
    DomTabsLock() { ::EnterCriticalSection(&DomTabs().lock); }
    ~DomTabsLock() { ::LeaveCriticalSection(&DomTabs().lock); }
    DomTabsLock(const DomTabsLock&) = delete;
    DomTabsLock& operator=(const DomTabsLock&) = delete;
};

}  // namespace

// A second tab on the same thread replaces the first in the map.
void DomTabsByThread::Add(DWORD threadId, CTabDOM* tab)
{
    DomTabsLock hold;
    DomTabs().tabs[threadId] = tab;
}

void DomTabsByThread::Remove(DWORD threadId, CTabDOM* tab)
{
    DomTabsLock hold;
    auto found = DomTabs().tabs.find(threadId);
    // The pointer is compared as well as the thread: when tab B has replaced tab A on one thread,
    // A's late removal leaves B listed. OnDestroy and the destructor both call this, and the
    // second call finds nothing to erase.
    if (found != DomTabs().tabs.end() && found->second == tab)
        DomTabs().tabs.erase(found);
}

// The lock covers the lookup alone; the pointer returned is borrowed and carries no hold on the
// tab.
CTabDOM* DomTabsByThread::Find(DWORD threadId)
{
    DomTabsLock hold;
    auto found = DomTabs().tabs.find(threadId);
    return found != DomTabs().tabs.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// Reading the page

namespace {

// Bounds the siblings walked in one call of AddChildNodes; children past it are left out of the
// tree.
const int kMaxChildNodes = 100001;
const int kCommentLabelLength = 30;
const int kSplitterHeight = 4;
const int kViewToolbarHeight = 25;
const int kEditorToolbarHeight = 26;
const int kMinTreeGap = 8;
const unsigned int kDefaultSplitterPercent = 40;
const COLORREF kTextNodeColour = RGB(63, 53, 247);
const COLORREF kCommentColour = RGB(172, 168, 153);
const WCHAR kSplitterValue[] = u"Splitter";

// Takes over the string and frees it, null included, so it fits the out parameters of COM getters.
// A BSTR that a CComVariant still owns must not be passed, or it would be freed twice.
CString BstrText(BSTR text)
{
    CString result = text ? CString(text) : CString();
    ::SysFreeString(text);
    return result;
}

// A failed read gives an empty tag, which matches none of AddElement's special cases and is
// labelled like an ordinary element.
CString TagOf(IHTMLElement* element)
{
    BSTR tag = nullptr;
    if (FAILED(element->get_tagName(&tag)))
        return CString();
    return BstrText(tag);
}

// FALSE when the read fails; `value` is then empty.
BOOL ReadAttribute(IHTMLElement* element, LPCWSTR name, CComVariant& value)
{
    // getAttribute overwrites the variant without freeing what it held, so an earlier value has to
    // go first.
    value.Clear();
    CComBSTR attribute(name);
    return SUCCEEDED(element->getAttribute(attribute, 0, &value));
}

// TRUE means the attribute is a string, which may be empty. On FALSE the text keeps its former
// value, so callers use it only after TRUE.
BOOL ReadString(IHTMLElement* element, LPCWSTR name, CString& text)
{
    CComVariant value;
    if (!ReadAttribute(element, name, value) || value.vt != VT_BSTR)
        return FALSE;
    text = value.bstrVal ? CString(value.bstrVal) : CString();
    return TRUE;
}

BOOL ReadNonEmptyString(IHTMLElement* element, LPCWSTR name, CString& text)
{
    return ReadString(element, name, text) && !text.IsEmpty();
}

void AppendIfNonEmpty(CString& label, IHTMLElement* element, LPCWSTR prefix, LPCWSTR name)
{
    CString value;
    if (ReadNonEmptyString(element, name, value))
        label += prefix + value;
}

// Screens a value before ChangeType, which would also convert strings and other types to a number.
BOOL IsInteger(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT:
        return TRUE;
    default:
        return FALSE;
    }
}

// COM promises a stable pointer only for IUnknown; two interface pointers to one object may
// differ, so both sides are queried for it before they are compared.
BOOL SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return FALSE;
    CComPtr<IUnknown> ua, ub;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    return ua && ua == ub;
}

BOOL IsZoomWrapper(IHTMLElement* element)
{
    BSTR id = nullptr;
    if (FAILED(element->get_id(&id)) || !id) {
        ::SysFreeString(id);
        return FALSE;
    }
    // lstrcmpW compares in the user's locale, case included.
    BOOL same = ::lstrcmpW(id, kZoomWrapperId) == 0;
    ::SysFreeString(id);
    return same;
}

// Empty when the document lacks IHTMLDocument3 or has no root yet; callers test for it.
CComPtr<IHTMLElement> RootElementOf(IHTMLDocument2* document)
{
    CComPtr<IHTMLElement> root;
    CComQIPtr<IHTMLDocument3> document3(document);
    if (document3)
        document3->get_documentElement(&root);
    return root;
}

// The image of an IMG entry from what the image says of its loading.
int ImageStateImage(IHTMLElement* image)
{
    CComVariant complete;
    if (!ReadAttribute(image, u"complete", complete) || complete.vt != VT_BOOL)
        return CTabDOM::IMAGE_IMAGE_UNKNOWN;
    return complete.boolVal ? CTabDOM::IMAGE_IMAGE_COMPLETE : CTabDOM::IMAGE_IMAGE_INCOMPLETE;
}

// The sheet's address against its base; the base alone when they do not combine.
CString CombinedBase(const CString& base, const CString& href)
{
    WCHAR buffer[2084];
    DWORD length = static_cast<DWORD>(std::size(buffer));
    // An address longer than the buffer fails here too and falls back to the base. On success the
    // length is the count of characters without the terminator. A base in folder css with the
    // address more/x.css gives css/more/x.css, against which the imports of x.css then resolve.
    if (!::InternetCombineUrlW(base, href, buffer, &length, ICU_NO_ENCODE))
        return base;
    return CString(buffer, static_cast<int>(length));
}

// The node members in which AddEntry records an element's entry. OnTreeDeleteItem goes through
// this table to clear or follow them, so a new kind of entry needs its slot here, or a handle to a
// deleted item would stay behind.
HTREEITEM CDataDOMNode::* const kEntrySlots[] = {
    &CDataDOMNode::m_hFormsItem,
    &CDataDOMNode::m_hImagesItem,
    &CDataDOMNode::m_hLinksItem,
    &CDataDOMNode::m_hScriptsItem,
};

}  // namespace

// ---------------------------------------------------------------------------
// The tab

IMPLEMENT_DYNCREATE(CTabDOM, CInfoBarTab)

BEGIN_MESSAGE_MAP(CTabDOM, CInfoBarTab)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_KSTTREE_MOUSEMOVE, &CTabDOM::OnTreeMouseMove)
    ON_MESSAGE(WM_KSTTREE_MOUSELEAVE, &CTabDOM::OnTreeMouseLeave)
    ON_NOTIFY(NM_KILLFOCUS, IDC_DOM_TREE, &CTabDOM::OnTreeKillFocus)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_DOM_TREE, &CTabDOM::OnTreeCustomDraw)
    ON_NOTIFY(TVN_DELETEITEMW, IDC_DOM_TREE, &CTabDOM::OnTreeDeleteItem)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SOURCE, &CTabDOM::OnUpdateViewButton)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STYLE, &CTabDOM::OnUpdateViewButton)
    ON_UPDATE_COMMAND_UI(ID_VIEW_COMPSTYLE, &CTabDOM::OnUpdateViewButton)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LAYOUT, &CTabDOM::OnUpdateViewButton)
END_MESSAGE_MAP()

CTabDOM::CTabDOM()
    : m_bRefillSource(TRUE),
      m_bRefillStyle(TRUE),
      m_bRefillCompStyle(TRUE),
      m_nCurrentView(ID_VIEW_SOURCE),
      m_hTopItems{},
      m_pFrameBrowser(nullptr),
      m_nSplitterPercent(kDefaultSplitterPercent),
      m_dwThreadId(::GetCurrentThreadId())
{
    m_nToolbarResID = 236;
    m_nToolbarBitmapID = 235;
    m_nToolbarCtrlID = 109;
}

// The thread id was stored at construction, so the removal uses the key Add used, whichever thread
// deletes the tab. The browser released here is the one OnFrameRefreshing kept.
CTabDOM::~CTabDOM()
{
    // A window destroyed from the class library's destructor no longer
    // reaches OnDestroy; the map must not keep a deleted tab.
    DomTabsByThread::Remove(m_dwThreadId, this);
    if (m_pFrameBrowser)
        m_pFrameBrowser->Release();
}

// Attaches the control members to their windows. Before this runs m_wndTree has no handle, a state
// several methods test for.
void CTabDOM::DoDataExchange(CDataExchange* pDX)
{
    CInfoBarTab::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DOM_TREE, m_wndTree);
    DDX_Control(pDX, IDC_DOM_SPLITTER, m_wndSplitter);
    DDX_Control(pDX, IDC_DOM_LAYOUT, m_wndLayout);
}

BOOL CTabDOM::OnInitDialog()
{
    // The base call comes first because it runs the data exchange that attaches the tree and the
    // splitter used below.
    CInfoBarTab::OnInitDialog();
    LoadSplitterPercent();
    m_wndSplitter.SetSplitterID(IDC_DOM_SPLITTER);

    CBitmap images;
    // White in the bitmap becomes transparent. The tree only refers to the list and does not own
    // it, so the list is a member that lives as long as the tree.
    if (m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1) && images.LoadBitmap(IDB_DOM_TREE_IMAGES))
        m_imageList.Add(&images, RGB(255, 255, 255));
    m_wndTree.SetImageList(&m_imageList, TVSIL_NORMAL);
    CallSetWindowTheme(m_wndTree.GetSafeHwnd(), u"explorer", nullptr);

    if (m_wndViewToolbar.CreateToolbar(this, IDR_DOM_VIEW_TOOLBAR, 0, KST_TAB_TOOLBAR_STYLE,
                                       IDC_DOM_VIEW_TOOLBAR)) {
        // Relies on the view command ids being consecutive from Source to Layout. A button that is
        // missing or has no translated text is skipped and keeps its look from the resource.
        for (UINT id = ID_VIEW_SOURCE; id <= ID_VIEW_LAYOUT; ++id) {
            int index = m_wndViewToolbar.CommandToIndex(id);
            CMFCToolBarButton* button = index >= 0 ? m_wndViewToolbar.GetButton(index) : nullptr;
            CString text;
            if (!button || !LoadTranslatedString(text, id))
                continue;
            button->m_strText = text;
            button->m_bText = TRUE;
            button->m_bImage = FALSE;
        }
        m_wndViewToolbar.AdjustLayout();
        UpdateViewButtons();
    }
    if (m_wndEditorToolbar.CreateToolbar(this, IDR_DOM_EDITOR_TOOLBAR, IDB_DOM_EDITOR_TOOLBAR,
                                         KST_TAB_TOOLBAR_STYLE, IDC_DOM_EDITOR_TOOLBAR))
        m_wndEditorToolbar.UpdateButtons();

    // The tab is listed only after its tree and toolbars are set up, so a lookup from then on
    // finds it ready.
    DomTabsByThread::Add(m_dwThreadId, this);
    CRect client;
    GetClientRect(&client);
    RecalcLayout(&client);
    return TRUE;
}

void CTabDOM::OnDestroy()
{
    DomTabsByThread::Remove(m_dwThreadId, this);
    // The nodes go with their items while the tree can still tell us.
    ClearTree();
    CInfoBarTab::OnDestroy();
}

void CTabDOM::LoadSplitterPercent()
{
    int stored = CKSTSettingsStore(KST_SETTINGS_BASE_KEY).GetInt(GetSettingsSection(), kSplitterValue);
    // Anything outside 0 to 100 counts as no setting: -1 or 101 gives 40, while a stored 0 is
    // kept.
    m_nSplitterPercent = stored < 0 || stored > 100 ? kDefaultSplitterPercent : static_cast<unsigned int>(stored);
}

CString CTabDOM::Translated(UINT id) const
{
    CString text;
    LoadTranslatedString(text, id);
    return text;
}

// ---------------------------------------------------------------------------
// Layout and keyboard

int CTabDOM::RecalcLayout(RECT* rect)
{
    CInfoBarTab::RecalcLayout(rect);
    // A layout may be asked for before the tree exists; then only the base class has work to do.
    if (!m_wndTree.GetSafeHwnd())
        return rect->top;
    const int top = rect->top, bottom = rect->bottom;
    // At top 0, bottom 500 and 40 percent the tree ends at 200, the view toolbar starts at 204 and
    // the editor toolbar at 229, and the details pane gets 255 to 500.
    int split = top + (bottom - top) * static_cast<int>(m_nSplitterPercent) / 100;
    // Holds the splitter at least 8 pixels above the bottom so that it can still be grabbed: 100
    // percent of 500 gives 492. The outer bound wins in an area lower than that gap, so the tree's
    // height never turns negative.
    split = std::max(std::min(split, bottom - kMinTreeGap), top);

    m_wndTree.MoveWindow(rect->left, top, rect->right - rect->left, split - top);
    m_wndSplitter.MoveWindow(rect->left, split, rect->right - rect->left, kSplitterHeight);
    int viewTop = split + kSplitterHeight;
    if (m_wndViewToolbar.GetSafeHwnd())
        m_wndViewToolbar.MoveWindow(rect->left, viewTop, rect->right - rect->left, kViewToolbarHeight);
    viewTop += kViewToolbarHeight;
    if (m_wndEditorToolbar.GetSafeHwnd()) {
        // Only the Source and Comp. Style views have the editor toolbar; in the others it is
        // hidden and its height goes to the details pane.
        if (m_nCurrentView == ID_VIEW_SOURCE || m_nCurrentView == ID_VIEW_COMPSTYLE) {
            m_wndEditorToolbar.MoveWindow(rect->left, viewTop, rect->right - rect->left, kEditorToolbarHeight);
            m_wndEditorToolbar.ShowWindow(SW_SHOW);
            viewTop += kEditorToolbarHeight;
        } else {
            m_wndEditorToolbar.ShowWindow(SW_HIDE);
        }
    }
    // The toolbars can reach past the bottom when the splitter is low, which would make the height
    // negative.
    m_wndLayout.MoveWindow(rect->left, viewTop, rect->right - rect->left, std::max(bottom - viewTop, 0));
    return rect->top;
}

// The limits equal the whole client area, so the bar itself clamps only to its edges; RecalcLayout
// keeps the gap at the bottom. The id is ignored because the tab has a single splitter.
BOOL CTabDOM::GetSplitterRange(int, RECT& rcArea, RECT& rcLimits)
{
    GetClientRect(&rcArea);
    rcLimits = rcArea;
    return TRUE;
}

BOOL CTabDOM::OnSplitterMoved(int, unsigned int nPercent)
{
    if (nPercent > 100)
        return FALSE;
    // Runs for each mouse move of a drag, and each position is saved at once. The share is kept
    // rather than pixels, so a later resize keeps the proportion.
    m_nSplitterPercent = nPercent;
    CKSTSettingsStore(KST_SETTINGS_BASE_KEY).SetInt(static_cast<int>(nPercent), GetSettingsSection(), kSplitterValue);
    CRect client;
    GetClientRect(&client);
    RecalcLayout(&client);
    return TRUE;
}

CWnd* CTabDOM::CurrentEditor()
{
    // The Source, Style and Comp. Style editors come with the views; until
    // then every view is without one, as Layout is.
    return nullptr;
}

HRESULT CTabDOM::HasFocusIO()
{
    HWND focus = ::GetFocus();
    CWnd* editor = CurrentEditor();
    // The null test matters: without a focus window and before the tree exists, both handles would
    // be null and compare equal.
    if (focus && (focus == m_wndTree.GetSafeHwnd() || (editor && focus == editor->GetSafeHwnd())))
        return S_OK;
    return S_FALSE;
}

// S_OK means the key was used here, S_FALSE gives it back to the caller. Tab goes from the tree to
// the editor and back again; Shift+Tab goes from the editor to the tree and from the tree out of
// the tab. Without an editor, Tab leaves at once. All other keys are dispatched here and reported
// as used.
HRESULT CTabDOM::TranslateAcceleratorIO(MSG* msg)
{
    if (!msg)
        return S_FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        HWND focus = ::GetFocus();
        HWND tree = m_wndTree.GetSafeHwnd();
        CWnd* editor = CurrentEditor();
        HWND editorWnd = editor ? editor->GetSafeHwnd() : nullptr;
        BOOL shift = ::GetKeyState(VK_SHIFT) < 0;
        if (!shift) {
            if (!editorWnd)
                return S_FALSE;
            if (focus == tree || focus == editorWnd) {
                // With TRUE as the last argument, WM_NEXTDLGCTL takes a window handle, and the
                // dialog manager moves the focus with its own bookkeeping.
                SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus == tree ? editorWnd : tree), TRUE);
                return S_OK;
            }
        } else {
            if (editorWnd && focus == editorWnd) {
                SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tree), TRUE);
                return S_OK;
            }
            if (focus == tree)
                return S_FALSE;
        }
    }
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
    return S_OK;
}

HRESULT CTabDOM::UIActivateIO(BOOL activate, MSG*)
{
    if (activate) {
        // Shift held down means the focus came in backwards, so it lands on the last stop, the
        // editor, when there is one.
        CWnd* editor = CurrentEditor();
        if (editor && ::GetKeyState(VK_SHIFT) < 0)
            editor->SetFocus();
        else
            m_wndTree.SetFocus();
        NotifyFocusChange(TRUE);
    }
    return S_OK;
}

void CTabDOM::UpdateViewButtons()
{
    if (m_wndViewToolbar.GetSafeHwnd())
        m_wndViewToolbar.UpdateButtons();
}

void CTabDOM::OnUpdateViewButton(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(pCmdUI->m_nID == m_nCurrentView);
}

// ---------------------------------------------------------------------------
// The bar and the browser's load events

BOOL CTabDOM::OnBarShow()
{
    RebuildTree();
    return TRUE;
}

BOOL CTabDOM::OnBarClose()
{
    // Emptying the tree frees the nodes and with them their references to page elements, so a
    // closed bar does not hold on to the page through them.
    ClearTree();
    return TRUE;
}

void CTabDOM::OnDocumentLoading(IDispatch*, LPCWSTR, LPCWSTR) { ShowLoadingItem(); }

void CTabDOM::OnDocumentRefreshing(IDispatch*, LPCWSTR, LPCWSTR) { ShowLoadingItem(); }

void CTabDOM::OnDocumentLoaded(IDispatch*, LPCWSTR)
{
    // Painting is off while the items go in one by one. SetRedraw(TRUE) does not repaint what was
    // missed, hence the Invalidate. A rebuild that fails returns here as well, so painting always
    // comes back on.
    m_wndTree.SetRedraw(FALSE);
    RebuildTree();
    m_wndTree.SetRedraw(TRUE);
    m_wndTree.Invalidate();
}

void CTabDOM::OnFrameLoading(IDispatch* frameBrowser, LPCWSTR, LPCWSTR framePath)
{
    // The query only checks that the object is a browser; the frame is found by its path.
    CComQIPtr<IWebBrowser2> browser(frameBrowser);
    if (browser)
        OnFrameLoadingPath(framePath ? CString(framePath) : CString());
}

// A finished frame rebuilds the whole tree, not just the branch below the frame.
void CTabDOM::OnFrameLoaded(IDispatch*, LPCWSTR) { RebuildTree(); }

void CTabDOM::OnDocumentRefreshed() { RebuildTree(); }

void CTabDOM::OnFrameRefreshing(IDispatch* frameBrowser, LPCWSTR url, LPCWSTR framePath)
{
    // The new reference is taken before the old one is dropped, so refreshing the same frame twice
    // cannot destroy its browser in between. An object that is no browser leaves null, and
    // OnFrameRefreshed then does nothing.
    IWebBrowser2* held = nullptr;
    if (frameBrowser)
        frameBrowser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&held));
    if (m_pFrameBrowser)
        m_pFrameBrowser->Release();
    m_pFrameBrowser = held;
    OnFrameLoading(frameBrowser, url, framePath);
}

void CTabDOM::OnFrameRefreshed()
{
    // This event brings no arguments, so the browser kept when the refresh began stands in for
    // them.
    if (m_pFrameBrowser)
        OnFrameLoaded(m_pFrameBrowser, u"");
}

void CTabDOM::ShowLoadingItem()
{
    // Clearing also resets the headings, and the loading item is not recorded as one. A frame
    // event that arrives before the next rebuild therefore finds nothing to change.
    ClearTree();
    InsertItem(Translated(10025), IMAGE_LOADING, TVI_ROOT, nullptr);
    m_bRefillSource = m_bRefillStyle = m_bRefillCompStyle = TRUE;
}

void CTabDOM::OnFrameLoadingPath(const CString& framePath)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CXPStyleContext context;
    if (m_hTopItems[TopDocument]) {
        HTREEITEM frame = FindFrameItem(m_wndTree.GetChildItem(m_hTopItems[TopDocument]), framePath);
        if (frame) {
            // The frame's item stays and only its contents go; deleting them takes the list
            // entries of those elements along through OnTreeDeleteItem.
            DeleteItems(frame, FALSE);
            m_wndTree.SetItemText(frame, Translated(10054));
            m_wndTree.SetItemImage(frame, IMAGE_LOADING, IMAGE_LOADING);
        }
    }
    for (int list = TopLinks; list < TopItemCount; ++list) {
        if (!m_hTopItems[list])
            continue;
        HTREEITEM entry = m_wndTree.GetChildItem(m_hTopItems[list]);
        while (entry) {
            // Read before the deletion, after which the entry's handle is no longer valid.
            HTREEITEM next = m_wndTree.GetNextSiblingItem(entry);
            CDataDOMNode* node = GetNode(entry);
            // A prefix match takes nested frames too: "1.2." covers "1.2." and "1.2.1.", while the
            // closing dot keeps "1.20." out.
            if (node && node->m_strFramePath.Left(framePath.GetLength()) == framePath)
                m_wndTree.DeleteItem(entry);
            entry = next;
        }
    }
}

HTREEITEM CTabDOM::FindFrameItem(HTREEITEM start, const CString& framePath) const
{
    for (HTREEITEM item = start; item; item = m_wndTree.GetNextSiblingItem(item)) {
        CDataDOMNode* node = GetNode(item);
        // The path alone is not enough, because the items inside a frame carry the same path as
        // the frame's own item; the frame mark tells them apart.
        if (node && node->m_nFrame && node->m_strFramePath == framePath)
            return item;
        if (HTREEITEM found = FindFrameItem(m_wndTree.GetChildItem(item), framePath))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The tree

CDataDOMNode* CTabDOM::GetNode(HTREEITEM item) const
{
    // Null for a null item and for items without data, such as the headings, so callers can pass a
    // hit test or selection result straight in.
    return item ? reinterpret_cast<CDataDOMNode*>(m_wndTree.GetItemData(item)) : nullptr;
}

IHTMLElement* CTabDOM::GetSelectedElement() const
{
    if (!m_wndTree.GetSafeHwnd())
        return nullptr;
    CDataDOMNode* node = GetNode(m_wndTree.GetSelectedItem());
    // The pointer is borrowed without a reference and is good only as long as the selected item's
    // node lives.
    return node ? node->m_pElement.p : nullptr;
}

// Takes ownership of the node in either case: the item frees it when deleted, and a failed
// insertion frees it here. A caller must not touch the node after a null return.
HTREEITEM CTabDOM::InsertItem(LPCWSTR text, int image, HTREEITEM parent, CDataDOMNode* node)
{
    HTREEITEM item = m_wndTree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, image,
                                          image, 0, 0, reinterpret_cast<LPARAM>(node), parent, TVI_LAST);
    if (!item)
        delete node;
    return item;
}

HTREEITEM CTabDOM::AddEntry(CDataDOMNode* node, LPCWSTR text, int image, HTREEITEM parent,
                            HTREEITEM CDataDOMNode::*slot)
{
    if (!parent)
        return nullptr;
    // The entry gets a clone, so the element's item and its entry each free a node of their own.
    CDataDOMNode* clone = node->Clone();
    if (!clone)
        return nullptr;
    HTREEITEM entry = InsertItem(text, image, parent, clone);
    if (entry) {
        // Links both ways: the slot leads from element to entry, the map from entry to the
        // element's original node, not the clone. OnTreeDeleteItem needs both to undo the link
        // from either end.
        node->*slot = entry;
        m_entries[entry] = node;
    }
    return entry;
}

void CTabDOM::ClearTree()
{
    // The tree reports each deleted item to OnTreeDeleteItem, which frees the nodes. The headings
    // are reset afterwards even if the window has gone.
    if (m_wndTree.GetSafeHwnd())
        m_wndTree.DeleteAllItems();
    std::fill(std::begin(m_hTopItems), std::end(m_hTopItems), nullptr);
}

void CTabDOM::DeleteItems(HTREEITEM item, BOOL withItem)
{
    if (!item || !m_wndTree.GetRootItem())
        return;
    if (withItem) {
        m_wndTree.DeleteItem(item);
        return;
    }
    // The first child is read afresh each time, since the previous one no longer exists. Stopping
    // at a refused deletion prevents an endless loop.
    while (HTREEITEM child = m_wndTree.GetChildItem(item))
        if (!m_wndTree.DeleteItem(child))
            break;
}

// A null start or TVI_ROOT searches the whole tree; any other start searches only what lies below
// it, not the item itself.
BOOL CTabDOM::SelectElementInTree(HTREEITEM start, IHTMLElement* element)
{
    if (!element || !m_wndTree.GetSafeHwnd())
        return FALSE;
    HTREEITEM first = !start || start == TVI_ROOT ? m_wndTree.GetRootItem() : m_wndTree.GetChildItem(start);
    // Depth first without recursion: deep pages must not exhaust the stack.
    HTREEITEM item = first;
    while (item) {
        CDataDOMNode* node = GetNode(item);
        if (node && SameObject(node->m_pElement, element)) {
            m_wndTree.EnsureVisible(item);
            m_wndTree.SelectItem(item);
            return TRUE;
        }
        HTREEITEM next = m_wndTree.GetChildItem(item);
        // With no child to enter, climbs until some level has a next sibling. For A with child B
        // and sibling C the order is A, B, C. Reaching the start or running out of parents ends
        // the search, so it never strays outside the subtree.
        while (!next) {
            next = m_wndTree.GetNextSiblingItem(item);
            if (next)
                break;
            item = m_wndTree.GetParentItem(item);
            if (!item || item == start)
                return FALSE;
        }
        item = next;
    }
    return FALSE;
}

BOOL CTabDOM::RebuildTree()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CXPStyleContext context;
    if (!m_wndTree.GetSafeHwnd())
        return FALSE;
    BeginWaitCursor();
    ClearTree();

    CComPtr<IDispatch> documentDispatch;
    IWebBrowser2* browser = m_pOwner ? m_pOwner->GetBrowser() : nullptr;
    if (browser)
        browser->get_Document(&documentDispatch);
    CComQIPtr<IHTMLDocument2> document(documentDispatch);
    CComQIPtr<IHTMLDocument3> document3(documentDispatch);
    // Without a browser or with a page that is not HTML, the tree stays empty. The wait cursor has
    // to be ended on this way out as well.
    if (!document || !document3) {
        EndWaitCursor();
        return FALSE;
    }

    // The row number is the index into m_hTopItems, so the rows must keep the order of that index.
    // The image numbers do not follow it: the fifth row has image 5 and the last image 4.
    static const struct {
        UINT text;
        int image;
    } tops[TopItemCount] = {{10008, 0}, {10009, 1}, {10010, 2}, {10011, 3}, {10047, 5}, {10012, 4}};
    for (int i = 0; i < TopItemCount; ++i)
        m_hTopItems[i] = InsertItem(Translated(tops[i].text), tops[i].image, TVI_ROOT, nullptr);

    // Frame numbers are appended to this, so the first frame of the page is "1.1.".
    const CString topPath = u"1.";
    AddDocumentStyleSheets(document, topPath);
    CComPtr<IHTMLElement> root = RootElementOf(document);
    if (root && m_hTopItems[TopDocument]) {
        HTREEITEM item = InsertItem(TagOf(root), IMAGE_ELEMENT, m_hTopItems[TopDocument], nullptr);
        if (item) {
            m_wndTree.SetItemData(item, reinterpret_cast<DWORD_PTR>(
                                            new CDataDOMNode(DOMNodeElement, root, 0, topPath, 0, CString(), item)));
            int frameCounter = 0;
            AddChildNodes(item, root, nullptr, topPath, frameCounter, CString());
        }
    }
    if (m_pOwner)
        m_pOwner->UpdateWindow();
    EndWaitCursor();
    return TRUE;
}

// The form entry and the base address are copies: what one child changes holds for its later
// siblings and their contents, but not for the levels above. The frame counter is shared, so the
// numbering runs on through the whole document.
void CTabDOM::AddChildNodes(HTREEITEM parent, IHTMLElement* element, HTREEITEM formEntry, const CString& framePath,
                            int& frameCounter, CString baseUrl)
{
    CComQIPtr<IHTMLDOMNode> parentNode(element);
    CComPtr<IHTMLDOMNode> child;
    if (!parentNode || FAILED(parentNode->get_firstChild(&child)))
        return;
    for (int visited = 0; child && visited < kMaxChildNodes; ++visited) {
        CComQIPtr<IHTMLElement> childElement(child);
        if (childElement) {
            // The wrapper gets no item of its own; its children are hung on its parent, so the
            // tree shows the page as if it were not there. Nodes that are not elements, such as
            // text, are passed over.
            if (IsZoomWrapper(childElement))
                AddChildNodes(parent, childElement, formEntry, framePath, frameCounter, baseUrl);
            else
                AddElement(parent, childElement, formEntry, framePath, frameCounter, baseUrl);
        }
        // A fresh pointer for each round, because CComPtr's address operator expects an empty one.
        CComPtr<IHTMLDOMNode> next;
        if (FAILED(child->get_nextSibling(&next)))
            break;
        child = next;
    }
}

// Adds one element with everything below it. The item goes in first, because the node records the
// item's handle; then the tag decides the label and the list entry, and frames and children
// follow. A FORM or BASE changes the caller's form entry or base address, so later siblings see
// it.
void CTabDOM::AddElement(HTREEITEM parent, IHTMLElement* element, HTREEITEM& formEntry, const CString& framePath,
                         int& frameCounter, CString& baseUrl)
{
    const CString tag = TagOf(element);
    // Only the first four letters are compared, as the label of HEAD may go on with an id, name or
    // class.
    if (tag == u"BODY" && !baseUrl.IsEmpty() && m_wndTree.GetItemText(parent).Left(4) == u"HEAD") {
        // A BASE in the head makes the browser nest BODY inside HEAD.
        if (HTREEITEM above = m_wndTree.GetParentItem(parent))
            parent = above;
    }
    HTREEITEM item = InsertItem(tag, IMAGE_ELEMENT, parent, nullptr);
    if (!item)
        return;
    auto* node = new CDataDOMNode(DOMNodeElement, element, 0, framePath, frameCounter, baseUrl, item);
    m_wndTree.SetItemData(item, reinterpret_cast<DWORD_PTR>(node));

    CString label = tag;
    CString value;
    if (tag == u"A") {
        CComVariant href;
        // A link with an address shows it; one whose address is empty or unreadable shows its name
        // instead. An address of another type leaves the bare tag.
        BOOL read = ReadAttribute(element, u"href", href);
        if (read && href.vt == VT_BSTR && ::SysStringLen(href.bstrVal) > 0)
            label += u" href=" + CString(href.bstrVal);
        else if (!read || href.vt == VT_BSTR)
            AppendIfNonEmpty(label, element, u" name=", u"name");
        AddEntry(node, label, IMAGE_ELEMENT, m_hTopItems[TopLinks], &CDataDOMNode::m_hLinksItem);
    } else if (tag == u"IMG") {
        if (ReadString(element, u"src", value))
            label += u" src=" + value;
        AddEntry(node, label, ImageStateImage(element), m_hTopItems[TopImages], &CDataDOMNode::m_hImagesItem);
    } else if (tag == u"TD") {
        CComVariant span;
        // Only a span above 1 is worth showing: 3 gives "TD colspan=3", 1 leaves "TD".
        if (ReadAttribute(element, u"colspan", span) && IsInteger(span) &&
            SUCCEEDED(span.ChangeType(VT_I4)) && span.lVal > 1) {
            value.Format(u" colspan=%d", span.lVal);
            label += value;
        }
    } else if (tag == u"FORM") {
        AppendIfNonEmpty(label, element, u" name=", u"name");
        AppendIfNonEmpty(label, element, u" action=", u"action");
        // Fields that come later go below this entry. If it could not be added, the form entry in
        // force before stays.
        if (HTREEITEM entry = AddEntry(node, label, 3, m_hTopItems[TopForms], &CDataDOMNode::m_hFormsItem))
            formEntry = entry;
    } else if (tag == u"SCRIPT") {
        AddScriptEntry(node, element, baseUrl);
    } else if ((tag == u"INPUT" || tag == u"SELECT" || tag == u"TEXTAREA") && formEntry) {
        // Fields inside a form become entries below it. A field without a form skips this branch
        // and is labelled with id, name and class like other elements.
        if (tag.CompareNoCase(u"INPUT") == 0 && ReadString(element, u"type", value))
            label += u" type=" + value;
        if (ReadString(element, u"name", value))
            label += u" name=" + value;
        AddEntry(node, label, IMAGE_FIELD, formEntry, &CDataDOMNode::m_hFormsItem);
    } else if (tag == u"FRAME" || tag == u"IFRAME") {
        // The frame's own document goes below its item.
    } else if (tag == u"BASE") {
        // Read into a separate string so that a BASE without an address keeps the earlier base.
        if (ReadNonEmptyString(element, u"href", value))
            baseUrl = value;
        label += u" href=" + baseUrl;
    } else if (tag == u"!") {
        BSTR text = nullptr;
        label = SUCCEEDED(element->get_outerHTML(&text)) ? BstrText(text) : CString();
        // A comment of 30 characters is shown whole; one of 31 is cut to 30 with dots after it.
        if (label.GetLength() > kCommentLabelLength)
            label = label.Left(kCommentLabelLength) + u"...";
        node->m_nComment = 1;
    } else {
        AppendIfNonEmpty(label, element, u" id=", u"id");
        AppendIfNonEmpty(label, element, u" name=", u"name");
        AppendIfNonEmpty(label, element, u" class=", u"className");
    }
    if (tag != u"SCRIPT")
        m_wndTree.SetItemText(item, label);

    if (tag == u"FRAME" || tag == u"IFRAME")
        AddFrame(item, element, node, formEntry, framePath, frameCounter);
    // The children of a BASE are placed beside it rather than below, since the browser may nest
    // what follows the tag inside it.
    AddChildNodes(tag == u"BASE" ? parent : item, element, formEntry, framePath, frameCounter, baseUrl);
}

void CTabDOM::AddFrame(HTREEITEM item, IHTMLElement* frame, CDataDOMNode* node, HTREEITEM formEntry,
                       const CString& framePath, int& frameCounter)
{
    // Counted before the document is asked for, so a frame that cannot be read still uses up its
    // number and later frames keep theirs. The third frame of "1." becomes "1.3.", and the first
    // one inside it "1.3.1.".
    ++frameCounter;
    CString path;
    path.Format(u"%s%d.", static_cast<LPCWSTR>(framePath), frameCounter);
    // Set before the early returns, so FindFrameItem finds the frame even when its document could
    // not be read.
    node->m_nFrame = 1;
    node->m_strFramePath = path;

    IHTMLDocument2* raw = nullptr;
    if (!CInfoBarTab::GetFrameDocument(frame, &raw))
        return;
    CComPtr<IHTMLDocument2> document;
    // Takes over the reference that came with the pointer; an assignment would add another and
    // leak the document.
    document.Attach(raw);
    CComPtr<IHTMLElement> root = RootElementOf(document);
    if (!root)
        return;
    HTREEITEM rootItem = InsertItem(TagOf(root), IMAGE_ELEMENT, item, nullptr);
    if (!rootItem)
        return;
    m_wndTree.SetItemData(rootItem, reinterpret_cast<DWORD_PTR>(
                                        new CDataDOMNode(DOMNodeElement, root, 0, path, 0, CString(), rootItem)));
    AddDocumentStyleSheets(document, path);
    // Numbering starts again inside the frame and no base address is passed on, since the frame's
    // document resolves its own.
    int innerCounter = 0;
    AddChildNodes(rootItem, root, formEntry, path, innerCounter, CString());
}

void CTabDOM::AddScriptEntry(CDataDOMNode* node, IHTMLElement* script, const CString& baseUrl)
{
    CComVariant src;
    CString text = TagOf(script);
    CString address;
    // A script with an address is listed by it and one without gets a fixed text; a value of any
    // other type leaves the tag as the label.
    if (ReadAttribute(script, u"src", src)) {
        if (src.vt == VT_BSTR && ::SysStringLen(src.bstrVal) > 0) {
            address = src.bstrVal;
            text = address;
        } else if (src.vt == VT_BSTR || src.vt == VT_NULL || src.vt == VT_EMPTY) {
            text = Translated(10048);
        }
    }
    HTREEITEM entry = AddEntry(node, text, IMAGE_SCRIPT, m_hTopItems[TopScripts], &CDataDOMNode::m_hScriptsItem);
    // Only a script with an address gets a source item below its entry.
    if (!entry || address.IsEmpty())
        return;

    // The base comes from the first that has one: a BASE met on the walk, the script's own
    // document, then the browser's current address.
    CString base = baseUrl;
    if (base.IsEmpty()) {
        CComPtr<IDispatch> documentDispatch;
        script->get_document(&documentDispatch);
        CComQIPtr<IHTMLDocument2> document(documentDispatch);
        if (!document || !GetDocumentBaseHref(document, base) || base.IsEmpty()) {
            BSTR location = nullptr;
            IWebBrowser2* browser = m_pOwner ? m_pOwner->GetBrowser() : nullptr;
            base = browser && SUCCEEDED(browser->get_LocationURL(&location)) ? BstrText(location) : CString();
        }
    }
    auto* source = new CDataDOMNode(DOMNodeScriptSource, node->m_strFramePath);
    // A failed fetch leaves the source empty.
    GetUrlText(base, address, source->m_strText, FALSE);
    InsertItem(Translated(10049), IMAGE_SCRIPT_SOURCE, entry, source);
}

void CTabDOM::AddDocumentStyleSheets(IHTMLDocument2* document, const CString& framePath)
{
    CComPtr<IHTMLStyleSheetsCollection> sheets;
    if (!m_hTopItems[TopStyleSheets] || FAILED(document->get_styleSheets(&sheets)) || !sheets)
        return;
    // Without a BASE the sheets resolve against the document itself, as the
    // browser resolved them; an empty base would leave relative ones unfetched.
    CString base;
    if (!GetDocumentBaseHref(document, base) || base.IsEmpty()) {
        BSTR url = nullptr;
        base = SUCCEEDED(document->get_URL(&url)) ? BstrText(url) : CString();
    }
    AddStyleSheets(m_hTopItems[TopStyleSheets], sheets, base, framePath);
}

// Adds each sheet with its source, its imports and its rules, and calls itself for the imports,
// which hang below the sheet that pulls them in. Sheets that cannot be read are skipped one by
// one, so the rest still show.
void CTabDOM::AddStyleSheets(HTREEITEM parent, IHTMLStyleSheetsCollection* sheets, const CString& baseUrl,
                             const CString& framePath)
{
    LONG count = 0;
    if (FAILED(sheets->get_length(&count)))
        return;
    for (LONG i = 0; i < count; ++i) {
        CComVariant index(i);
        CComVariant result;
        if (FAILED(sheets->item(&index, &result)) || result.vt != VT_DISPATCH)
            continue;
        CComQIPtr<IHTMLStyleSheet> sheet(result.pdispVal);
        if (!sheet)
            continue;
        BSTR hrefText = nullptr;
        CString href = SUCCEEDED(sheet->get_href(&hrefText)) ? BstrText(hrefText) : CString();

        auto* node = new CDataDOMNode(href.IsEmpty() ? DOMNodeInlineStyleSheet : DOMNodeLinkedStyleSheet, framePath);
        CComPtr<IHTMLElement> owner;
        BSTR text = nullptr;
        // The text is the HTML of the tag that brought the sheet in; a sheet without such an
        // element gives its CSS text.
        if (SUCCEEDED(sheet->get_owningElement(&owner)) && owner) {
            if (SUCCEEDED(owner->get_outerHTML(&text)))
                node->m_strText = BstrText(text);
        } else if (SUCCEEDED(sheet->get_cssText(&text))) {
            node->m_strText = BstrText(text);
        }
        HTREEITEM item =
            InsertItem(href.IsEmpty() ? Translated(10013) : href, IMAGE_STYLE_SHEET, parent, node);
        // The failed insertion has already deleted the node, so only the next sheet is left to do.
        if (!item)
            continue;

        if (!href.IsEmpty()) {
            CString source;
            // Unlike a script's source item, this one appears only when the fetch succeeded.
            if (GetUrlText(baseUrl, href, source, FALSE)) {
                auto* sourceNode = new CDataDOMNode(DOMNodeStyleSheetSource, framePath);
                sourceNode->m_strText = source;
                InsertItem(Translated(10050), IMAGE_CSS_SOURCE, item, sourceNode);
            }
        }

        CComPtr<IHTMLStyleSheetsCollection> imports;
        // Addresses in an import are relative to the importing sheet, so the base moves on to that
        // sheet's own address.
        if (SUCCEEDED(sheet->get_imports(&imports)) && imports)
            AddStyleSheets(item, imports, CombinedBase(baseUrl, href), framePath);

        CComPtr<IHTMLStyleSheetRulesCollection> rules;
        LONG ruleCount = 0;
        // A sheet whose rules cannot be read keeps its item and whatever was added below it so
        // far.
        if (FAILED(sheet->get_rules(&rules)) || !rules || FAILED(rules->get_length(&ruleCount)))
            continue;
        for (LONG r = 0; r < ruleCount; ++r) {
            CComPtr<IHTMLStyleSheetRule> rule;
            BSTR selector = nullptr;
            if (FAILED(rules->item(r, &rule)) || !rule || FAILED(rule->get_selectorText(&selector))) {
                ::SysFreeString(selector);
                continue;
            }
            CString selectorText = BstrText(selector);
            auto* ruleNode = new CDataDOMNode(DOMNodeStyleRule, framePath);
            CComPtr<IHTMLRuleStyle> style;
            BSTR declarations = nullptr;
            if (SUCCEEDED(rule->get_style(&style)) && style && SUCCEEDED(style->get_cssText(&declarations)))
                ruleNode->m_strText = BstrText(declarations);
            InsertItem(selectorText, IMAGE_STYLE_RULE, item, ruleNode);
        }
    }
}

// Walks a document and the browsers embedded in it for style sheets alone, extending the path at
// each level in the same form as AddFrame.
void CTabDOM::AddFrameStyleSheets(IHTMLDocument2* document, const CString& framePath)
{
    if (!document)
        return;
    AddDocumentStyleSheets(document, framePath);
    CComQIPtr<IOleContainer> container(document);
    CComPtr<IEnumUnknown> embeddings;
    if (!container || FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, &embeddings)) || !embeddings)
        return;
    int frame = 0;
    for (;;) {
        CComPtr<IUnknown> object;
        ULONG fetched = 0;
        // S_OK is returned only when the one object asked for was delivered, so S_FALSE at the end
        // stops the loop.
        if (embeddings->Next(1, &object, &fetched) != S_OK || !object)
            break;
        CComQIPtr<IWebBrowser2> browser(object);
        if (!browser)
            continue;
        // Only embedded browsers are numbered, not other objects, and one without an HTML document
        // still takes a number.
        ++frame;
        CComPtr<IDispatch> frameDocument;
        browser->get_Document(&frameDocument);
        CComQIPtr<IHTMLDocument2> html(frameDocument);
        if (!html)
            continue;
        CString path;
        path.Format(u"%s%d.", static_cast<LPCWSTR>(framePath), frame);
        AddFrameStyleSheets(html, path);
    }
}

// ---------------------------------------------------------------------------
// Tree notifications

void CTabDOM::OnTreeDeleteItem(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* view = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = view->itemOld.hItem;
    auto* node = reinterpret_cast<CDataDOMNode*>(view->itemOld.lParam);
    // A heading that goes must not leave its handle behind, as later insertions use it as a
    // parent.
    for (HTREEITEM& top : m_hTopItems)
        if (top == item)
            top = nullptr;

    // An entry going on its own (its form's entry went, or its frame is
    // reloading) is no longer its element's to delete.
    auto entry = m_entries.find(item);
    if (entry != m_entries.end()) {
        for (HTREEITEM CDataDOMNode::*slot : kEntrySlots)
            if (entry->second->*slot == item)
                entry->second->*slot = nullptr;
        m_entries.erase(entry);
    }
    if (!node)
        return;
    // True only for an element's own item, whose node records this handle. Its entry in the lists
    // goes with it, while the node that m_entries points to is still alive.
    if (node->m_hItem == item) {
        for (HTREEITEM CDataDOMNode::*slot : kEntrySlots) {
            // Copied because deleting the entry runs this handler again for it, which clears the
            // slot and erases the map record.
            HTREEITEM own = node->*slot;
            if (!own)
                continue;
            if (m_entries.count(own))
                m_wndTree.DeleteItem(own);
            m_entries.erase(own);
            // AddElement gives an element at most one entry, so the first slot in use is the only
            // one.
            break;
        }
    }
    // Comes last, since the steps above still read the node, some of them from the nested call.
    delete node;
}

LRESULT CTabDOM::OnTreeMouseMove(WPARAM, LPARAM lParam)
{
    // The halves are read as signed, because a coordinate can be negative and would otherwise turn
    // into a large positive one.
    CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    CDataDOMNode* node = GetNode(m_wndTree.HitTest(point));
    IHTMLElement* element = nullptr;
    // Over empty space, a heading or a style item the element stays null, which is passed on like
    // the null sent when the mouse leaves.
    if (node && (node->m_nKind == DOMNodeElement || node->m_nKind == DOMNodeText))
        element = node->m_pElement;
    if (m_pOwner)
        m_pOwner->HighlightElement(element);
    return 0;
}

LRESULT CTabDOM::OnTreeMouseLeave(WPARAM, LPARAM)
{
    if (m_pOwner)
        m_pOwner->HighlightElement(nullptr);
    return 0;
}

void CTabDOM::OnTreeKillFocus(NMHDR*, LRESULT* result)
{
    if (m_pOwner)
        m_pOwner->HighlightElement(nullptr);
    *result = 0;
}

void CTabDOM::OnTreeCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // The tree sends the stage for single items only if this first stage asks for it; without that
    // answer no item would be coloured.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        auto* node = reinterpret_cast<CDataDOMNode*>(draw->nmcd.lItemlParam);
        // Headings have no node and keep the default colour, hence the null tests.
        if (node && node->m_nKind == DOMNodeText)
            draw->clrText = kTextNodeColour;
        else if (node && node->m_nComment)
            draw->clrText = kCommentColour;
    }
}
