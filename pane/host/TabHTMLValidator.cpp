/*
 * Checks the HTML source of a chosen frame and lists the messages in a bar tab, using either HTML
 * Tidy, linked in, or the CSE engine, called through function pointers while its module is loaded.
 * Load events empty and refill the frame list; choosing a frame puts its served source in the view
 * and runs the current validator over the same text, which adds one row per message. Each row owns
 * a message node, and selecting the row turns the node's line, column and length into a selection
 * in the source. Two splitter percentages and the validator choice are kept in the settings store.
 */
#include "TabHTMLValidator.h"

#include <algorithm>
#include <vector>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include "InfoBarDialog.h"
#include "Language.h"
#include "SettingsStore.h"
#include "Utilities.h"
#include "ValidatorEngine.h"

namespace {

enum : UINT {
    IDS_OPTIONS_TIP = 159,
    IDS_VENDOR_SITE = 161,
    IDS_SELECT_FRAME = 10058,
    IDS_COLUMN_LINE = 10059,
    IDS_COLUMN_MESSAGE = 10060,
};

// The engine's ids, as its interface fixes them.
enum : int {
    CSE_SETTING_5001 = 5001,
    CSE_SETTING_5003 = 5003,
    CSE_FLAG_2000 = 2000,
    CSE_SOURCE_LINE = 8002,
    CSE_MESSAGE_COUNT = 6003,
    CSE_MESSAGE_TEXT = 12001,
    CSE_MESSAGE_TYPE = 15000,
    CSE_MESSAGE_LINE = 15001,
    CSE_MESSAGE_POSITION = 15002,
    CSE_MESSAGE_LENGTH = 15003,
};

const int kOptionsWidth = 14;
const int kSplitterHeight = 4;
// Pixels kept free between the top of the upper splitter and the bottom of the area. It equals two
// splitter heights (4 + 4), so both bars still fit when the upper one is pushed right down.
const int kMinSourceGap = 8;
// Both defaults are percentages of the area below the frame list, measured from its top, not of
// the pane each splitter closes.
const unsigned int kDefaultSplitter1 = 35;
const unsigned int kDefaultSplitter2 = 80;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kMessageColour = RGB(0, 0, 255);
const WCHAR kSplitter1Value[] = u"Splitter1";
const WCHAR kSplitter2Value[] = u"Splitter2";
const WCHAR kValidatorValue[] = u"Validator";

// Lines at line feeds without their carriage returns; a last line is kept
// only when it is not empty.
template <class String>
std::vector<String> SplitLines(const String& text)
{
    // Empty lines inside the text are kept, so an index in the result still matches a line number:
    // "a\r\n\r\nb" gives "a", "" and "b", while "a\n" gives just "a". A carriage return without a
    // line feed is dropped and does not split.
    std::vector<String> lines;
    String line;
    for (int i = 0; i < text.GetLength(); ++i) {
        auto c = text[i];
        if (c == '\n') {
            lines.push_back(line);
            line.Empty();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.IsEmpty())
        lines.push_back(line);
    return lines;
}

CStringA ToCodePage(const CString& text, UINT codePage)
{
    CStringA result;
    // The length is passed explicitly, so the size counts no terminator and ReleaseBuffer takes it
    // unchanged. Empty text gives size 0 and comes back as an empty string. Characters the code
    // page lacks are replaced by its default character.
    int size = ::WideCharToMultiByte(codePage, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return result;
    char* buffer = result.GetBuffer(size);
    ::WideCharToMultiByte(codePage, 0, text, text.GetLength(), buffer, size, nullptr, nullptr);
    result.ReleaseBuffer(size);
    return result;
}

CString FromCodePage(const char* text, UINT codePage)
{
    CString result;
    if (!text || !*text)
        return result;
    // With -1 as the length the size includes the terminator, unlike in ToCodePage: "abc" gives 4,
    // and the string is released with length 3. A size of 1 is a lone terminator and 0 a failure;
    // both return an empty string.
    int size = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (size <= 1)
        return result;
    WCHAR* buffer = result.GetBuffer(size);
    ::MultiByteToWideChar(codePage, 0, text, -1, buffer, size);
    result.ReleaseBuffer(size - 1);
    return result;
}

CString FormatLine(int line)
{
    CString text;
    text.Format(u"%d", line);
    return text;
}

CString Translated(UINT id)
{
    CString text;
    LoadTranslatedString(text, id);
    return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CTabHTMLValidator, CInfoBarTab)

BEGIN_MESSAGE_MAP(CTabHTMLValidator, CInfoBarTab)
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
    ON_CBN_SELCHANGE(CTabHTMLValidator::IDC_FRAME_LIST, &CTabHTMLValidator::OnFrameSelChange)
    ON_NOTIFY(LVN_ITEMCHANGED, CTabHTMLValidator::IDC_RESULTS, &CTabHTMLValidator::OnResultChanged)
    ON_MESSAGE(WM_XBUTTONXP_DROPDOWN, &CTabHTMLValidator::OnOptionsButton)
    ON_CONTROL(CBN_SETFOCUS, CTabHTMLValidator::IDC_FRAME_LIST, &CTabHTMLValidator::OnControlSetFocus)
    ON_EN_SETFOCUS(CTabHTMLValidator::IDC_MESSAGE, &CTabHTMLValidator::OnControlSetFocus)
    ON_BN_SETFOCUS(CTabHTMLValidator::IDC_OPTIONS, &CTabHTMLValidator::OnControlSetFocus)
    ON_NOTIFY(NM_SETFOCUS, CTabHTMLValidator::IDC_RESULTS, &CTabHTMLValidator::OnResultsSetFocus)
END_MESSAGE_MAP()

CTabHTMLValidator::CTabHTMLValidator()
    : m_nSplitter1(kDefaultSplitter1),
      m_nSplitter2(kDefaultSplitter2),
      m_nValidator(VALIDATOR_TIDY),
      m_bResultsFromTidy(TRUE)
{
    m_nToolbarResID = 244;
    m_nToolbarBitmapID = 246;
    m_nToolbarCtrlID = 113;
}

CTabHTMLValidator::~CTabHTMLValidator() = default;

void CTabHTMLValidator::DoDataExchange(CDataExchange* pDX)
{
    CInfoBarTab::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FRAME_LIST, m_wndFrameList);
    DDX_Control(pDX, IDC_OPTIONS, m_wndOptions);
    DDX_Control(pDX, IDC_SOURCE, m_wndSource);
    DDX_Control(pDX, IDC_UPPER_SPLITTER, m_wndUpperSplitter);
    DDX_Control(pDX, IDC_RESULTS, m_wndResults);
    DDX_Control(pDX, IDC_LOWER_SPLITTER, m_wndLowerSplitter);
    DDX_Control(pDX, IDC_MESSAGE, m_wndMessage);
}

void CTabHTMLValidator::LoadSettings()
{
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    const CString section = GetSettingsSection();
    int upper = store.GetInt(section, kSplitter1Value);
    // A stored value outside 0 to 100 is replaced by the default. The upper value has to be
    // settled first, because the lower one is checked against it next.
    m_nSplitter1 = upper < 0 || upper > 100 ? kDefaultSplitter1 : static_cast<unsigned int>(upper);
    int lower = store.GetInt(section, kSplitter2Value);
    // The lower splitter may equal the upper one but not lie above it. With the upper at 90 and a
    // bad lower value, the result is 90 + 10 / 2 = 95; with the upper at 35 it is the default 80.
    if (lower < static_cast<int>(m_nSplitter1) || lower > 100) {
        // Halfway to the bottom when the upper one is already below the default.
        m_nSplitter2 = m_nSplitter1 < kDefaultSplitter2
                           ? kDefaultSplitter2
                           : std::min(m_nSplitter1 + (100 - m_nSplitter1) / 2, 100u);
    } else {
        m_nSplitter2 = static_cast<unsigned int>(lower);
    }
    // A stored choice of CSE counts only while the engine's module is loaded. The stored value
    // itself is not rewritten here, so the choice returns in a session that has the engine.
    m_nValidator = store.GetInt(section, kValidatorValue) == VALIDATOR_CSE && CSEValidatorModule ? VALIDATOR_CSE
                                                                                               : VALIDATOR_TIDY;
}

BOOL CTabHTMLValidator::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the control members to their windows;
    // everything below needs those windows.
    CInfoBarTab::OnInitDialog();
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Has to come before the RecalcLayout call at the end, which places the panes by the two
    // percentages read here.
    LoadSettings();

    m_wndOptions.SetIconFromResource(IDI_OPTIONS);
    if (m_wndToolTip.GetSafeHwnd()) {
        m_wndToolTip.AddTool(&m_wndOptions, Translated(IDS_OPTIONS_TIP));
        m_wndToolTip.Activate(TRUE);
    }
    m_brushWhite.CreateSolidBrush(kWhite);
    if (m_pOwner)
        m_wndMessage.SetFont(m_pOwner->GetFont());

    m_wndResults.InsertColumn(0, Translated(IDS_COLUMN_LINE), LVCFMT_RIGHT, 50);
    m_wndResults.InsertColumn(1, Translated(IDS_COLUMN_MESSAGE), LVCFMT_LEFT, 150);
    m_wndResults.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT);
    CallSetWindowTheme(m_wndResults.GetSafeHwnd(), u"explorer", nullptr);
    // Rows use the message type as an index into this list: Tidy types directly, CSE types less
    // one. The order of the images in the bitmap therefore has to follow the message types.
    if (m_images.Create(IDB_MESSAGE_IMAGES, 16, 0, kWhite))
        m_wndResults.SetImageList(&m_images, LVSIL_SMALL);

    m_wndFrameList.m_placeholder = Translated(IDS_SELECT_FRAME);
    // The numbers 1 and 2 are what GetSplitterRange and OnSplitterMoved receive to tell the upper
    // splitter from the lower one; change them together.
    m_wndUpperSplitter.SetSplitterID(1);
    m_wndLowerSplitter.SetSplitterID(2);
    m_wndSource.Initialize(FALSE, FALSE, 1);

    CRect client;
    GetClientRect(&client);
    RecalcLayout(&client);
    return TRUE;
}

void CTabHTMLValidator::OnDestroy()
{
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the lists can still
    // be read here. The message nodes have to be deleted now, since a list view does not free the
    // item data of its rows.
    m_wndFrameList.ResetFrames(FALSE);
    ClearResults();
    CInfoBarTab::OnDestroy();
}

CTabHTMLValidator::Validator CTabHTMLValidator::GetValidator() const
{
    // The module is tested on each call as well as when the settings are loaded, so a choice of
    // CSE falls back to Tidy whenever the engine's module is not there.
    return m_nValidator == VALIDATOR_CSE && CSEValidatorModule ? VALIDATOR_CSE : VALIDATOR_TIDY;
}

// ---------------------------------------------------------------------------
// Layout and keyboard

int CTabHTMLValidator::FrameListHeight()
{
    if (!m_wndFrameList.GetSafeHwnd())
        return 0;
    CRect frame;
    m_wndFrameList.GetWindowRect(&frame);
    return frame.Height();
}

int CTabHTMLValidator::RecalcLayout(RECT* rect)
{
    CInfoBarTab::RecalcLayout(rect);
    // A layout can be asked for before the controls are attached; nothing is moved then.
    if (!m_wndFrameList.GetSafeHwnd())
        return rect->top;
    const int width = rect->right - rect->left;
    const int listHeight = FrameListHeight();
    const int listWidth = std::max(width - kOptionsWidth, 0);
    m_wndFrameList.MoveWindow(rect->left, rect->top, listWidth, listHeight);
    m_wndOptions.MoveWindow(rect->left + listWidth, rect->top, kOptionsWidth, listHeight);

    const int top = rect->top + listHeight, bottom = rect->bottom;
    // Both percentages apply to the area under the frame list. With top 20 and bottom 420, 35 and
    // 80 percent give upper = 20 + 140 = 160 and lower = 20 + 320 = 340: source 20 to 160, results
    // 164 to 340, message 344 to 420.
    int upper = top + (bottom - top) * static_cast<int>(m_nSplitter1) / 100;
    // The outer max wins when the area is lower than the gap, so the source pane gets height 0
    // instead of a negative one.
    upper = std::max(std::min(upper, bottom - kMinSourceGap), top);
    int lower = top + (bottom - top) * static_cast<int>(m_nSplitter2) / 100;
    // Equal or nearly equal percentages would make the bars overlap, so the lower one is pushed to
    // just beneath the upper. Otherwise it is held far enough up to stay inside the area.
    if (lower < upper + kSplitterHeight)
        lower = upper + kSplitterHeight;
    else
        lower = std::min(lower, bottom - kSplitterHeight);

    m_wndSource.MoveWindow(rect->left, top, width, upper - top);
    m_wndUpperSplitter.MoveWindow(rect->left, upper, width, kSplitterHeight);
    const int resultsTop = upper + kSplitterHeight;
    m_wndResults.MoveWindow(rect->left, resultsTop, width, std::max(lower - resultsTop, 0));
    m_wndLowerSplitter.MoveWindow(rect->left, lower, width, kSplitterHeight);
    const int messageTop = lower + kSplitterHeight;
    m_wndMessage.MoveWindow(rect->left, messageTop, width, std::max(bottom - messageTop, 0));
    return rect->top;
}

BOOL CTabHTMLValidator::GetSplitterRange(int nSplitterID, RECT& rcArea, RECT& rcLimits)
{
    if (!m_pOwner)
        return FALSE;
    // The area is the same span below the frame list that RecalcLayout divides, so a percentage
    // taken from it means the same in both places. The limits are narrower: each splitter may move
    // just as far as the near edge of the other.
    GetClientRect(&rcArea);
    rcArea.top += FrameListHeight();
    rcArea.bottom = std::max(rcArea.bottom, rcArea.top);
    rcLimits = rcArea;
    CRect splitter;
    if (nSplitterID == 1 && m_wndLowerSplitter.GetSafeHwnd()) {
        m_wndLowerSplitter.GetWindowRect(&splitter);
        // GetWindowRect gives screen coordinates, while the area and limits are in client
        // coordinates of this dialog.
        ScreenToClient(&splitter);
        rcLimits.bottom = splitter.top;
    } else if (nSplitterID == 2 && m_wndUpperSplitter.GetSafeHwnd()) {
        m_wndUpperSplitter.GetWindowRect(&splitter);
        ScreenToClient(&splitter);
        rcLimits.top = splitter.bottom;
    }
    return TRUE;
}

BOOL CTabHTMLValidator::OnSplitterMoved(int nSplitterID, unsigned int nPercent)
{
    if (nPercent > 100)
        return FALSE;
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    // Neither splitter may pass the other.
    if (nSplitterID == 1 && nPercent <= m_nSplitter2) {
        m_nSplitter1 = nPercent;
        store.SetInt(static_cast<int>(nPercent), GetSettingsSection(), kSplitter1Value);
    } else if (nSplitterID == 2 && nPercent >= m_nSplitter1) {
        m_nSplitter2 = nPercent;
        store.SetInt(static_cast<int>(nPercent), GetSettingsSection(), kSplitter2Value);
    }
    // The layout is redone even when the new percentage was refused for passing the other
    // splitter; the unchanged members then put the dragged bar back in its place. Accepted values
    // are stored at once.
    CRect client;
    GetClientRect(&client);
    RecalcLayout(&client);
    return TRUE;
}

HRESULT CTabHTMLValidator::HasFocusIO()
{
    HWND focus = ::GetFocus();
    if (focus && (focus == m_wndFrameList.GetSafeHwnd() || focus == m_wndResults.GetSafeHwnd() ||
                  focus == m_wndSource.GetSafeHwnd() || focus == m_wndMessage.GetSafeHwnd()))
        return S_OK;
    return S_FALSE;
}

HRESULT CTabHTMLValidator::TranslateAcceleratorIO(MSG* msg)
{
    if (!msg)
        return S_FALSE;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        // This array is the Tab order of the tab, with Shift+Tab running through it backwards. A
        // focused window that is not in it leaves `at` equal to `count`, and the key is dispatched
        // like any other.
        const HWND order[] = {m_wndFrameList.GetSafeHwnd(), m_wndOptions.GetSafeHwnd(), m_wndSource.GetSafeHwnd(),
                              m_wndResults.GetSafeHwnd(), m_wndMessage.GetSafeHwnd()};
        const int count = static_cast<int>(sizeof(order) / sizeof(order[0]));
        HWND focus = ::GetFocus();
        int at = 0;
        while (at < count && (!focus || order[at] != focus))
            ++at;
        if (at < count) {
            int next = ::GetKeyState(VK_SHIFT) < 0 ? at - 1 : at + 1;
            // Past either end the focus leaves the bar.
            if (next < 0 || next >= count)
                return S_FALSE;
            // TRUE as the last argument tells the dialog that the first one is the window to
            // focus, not a direction. This way the dialog manager also keeps its default button
            // state right.
            SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(order[next]), TRUE);
            return S_OK;
        }
    }
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
    // S_OK reports the message as used, so it has to be translated and dispatched here; without
    // that, typed characters and arrow keys would not reach the focused control.
    return S_OK;
}

HRESULT CTabHTMLValidator::UIActivateIO(BOOL activate, MSG*)
{
    if (activate) {
        CWnd* target = &m_wndFrameList;
        // Shift held down means the focus comes in backwards, so it starts towards the end of the
        // Tab order instead of at the frame list.
        if (::GetKeyState(VK_SHIFT) < 0)
            target = CSEValidatorModule ? static_cast<CWnd*>(&m_wndMessage) : static_cast<CWnd*>(&m_wndSource);
        if (target->GetSafeHwnd())
            target->SetFocus();
        NotifyFocusChange(TRUE);
    }
    return S_OK;
}

void CTabHTMLValidator::OnControlSetFocus() { NotifyFocusChange(TRUE); }

void CTabHTMLValidator::OnResultsSetFocus(NMHDR*, LRESULT* result)
{
    *result = 0;
    NotifyFocusChange(TRUE);
}

// ---------------------------------------------------------------------------
// The frame list and the browser's load events

void CTabHTMLValidator::ResetFrameList()
{
    // Load events may come before the dialog's window exists, so this and FillFrameList do nothing
    // until then.
    if (!m_wndFrameList.GetSafeHwnd())
        return;
    m_wndFrameList.ResetFrames(TRUE);
    // The list stays disabled until FillFrameList runs, and OnFrameSelChange ignores selections
    // meanwhile. The results go too, since they belong to a page that is being replaced.
    m_wndFrameList.EnableWindow(FALSE);
    ClearResults();
}

void CTabHTMLValidator::FillFrameList()
{
    if (!m_wndFrameList.GetSafeHwnd())
        return;
    IWebBrowser2* browser = m_pOwner ? m_pOwner->GetBrowser() : nullptr;
    CComPtr<IDispatch> dispatch;
    if (browser && SUCCEEDED(browser->get_Document(&dispatch)) && dispatch) {
        CComQIPtr<IHTMLDocument2> document(dispatch);
        if (document)
            m_wndFrameList.FillFrames(document, nullptr, CString());
    }
    // Enabled even when the browser or its document could not be reached, so a failed fill does
    // not leave the list locked.
    m_wndFrameList.EnableWindow(TRUE);
}

BOOL CTabHTMLValidator::OnBarShow()
{
    FillFrameList();
    return TRUE;
}

void CTabHTMLValidator::OnDocumentLoading(IDispatch*, LPCWSTR, LPCWSTR) { ResetFrameList(); }
void CTabHTMLValidator::OnFrameLoading(IDispatch*, LPCWSTR, LPCWSTR) { ResetFrameList(); }
void CTabHTMLValidator::OnDocumentRefreshing(IDispatch*, LPCWSTR, LPCWSTR) { ResetFrameList(); }
void CTabHTMLValidator::OnFrameRefreshing(IDispatch*, LPCWSTR, LPCWSTR) { ResetFrameList(); }
void CTabHTMLValidator::OnDocumentLoaded(IDispatch*, LPCWSTR) { FillFrameList(); }
void CTabHTMLValidator::OnFrameLoaded(IDispatch*, LPCWSTR) { FillFrameList(); }
void CTabHTMLValidator::OnDocumentRefreshed() { FillFrameList(); }
void CTabHTMLValidator::OnFrameRefreshed() { FillFrameList(); }

CDataFrameNode* CTabHTMLValidator::SelectedFrame()
{
    int entry = m_wndFrameList.GetCurSel();
    if (entry == CB_ERR)
        return nullptr;
    void* data = m_wndFrameList.GetItemDataPtr(entry);
    // The placeholder and the downloading entry carry no node.
    if (!data || data == reinterpret_cast<void*>(-1))
        return nullptr;
    CDataFrameNode* node = static_cast<CDataFrameNode*>(data);
    // A node without a document counts as no selection, so callers test one pointer. The node is
    // not handed over; it still belongs to the list, and a reset ends its use.
    return node->m_document ? node : nullptr;
}

void CTabHTMLValidator::OnFrameSelChange()
{
    if (!m_wndFrameList.IsWindowEnabled())
        return;
    // Cleared before the selection is looked at, so picking an entry without a frame leaves empty
    // panes and not the messages of the previous frame.
    ClearResults();
    if (CDataFrameNode* node = SelectedFrame())
        ShowAndValidate(node->m_sourceServed);
}

// ---------------------------------------------------------------------------
// Validation

void CTabHTMLValidator::ClearResults()
{
    if (m_wndResults.GetSafeHwnd()) {
        m_wndResults.SetBatchUpdate(TRUE);
        // Each row holds the single owning pointer to its node, put there by AddResultRow. Zeroing
        // it first also matters to OnResultChanged, which skips rows without a node if a
        // notification arrives during the clean-up.
        for (int i = 0; i < m_wndResults.GetItemCount(); ++i) {
            auto* node = reinterpret_cast<CDataValidatorMessageNode*>(m_wndResults.GetItemData(i));
            // The row forgets its node before the node goes.
            m_wndResults.SetItemData(i, 0);
            delete node;
        }
        m_wndResults.DeleteAllItems();
        m_wndResults.SetBatchUpdate(FALSE);
    }
    if (m_wndSource.GetSafeHwnd())
        m_wndSource.SetContent(u"", EDITOR_LANGUAGE_TEXT, FALSE, TRUE, kWhite);
    if (m_wndMessage.GetSafeHwnd())
        m_wndMessage.SetWindowText(u"");
}

void CTabHTMLValidator::ShowAndValidate(const CString& source)
{
    // Rows are appended by both validators, so the old ones have to go first. This deletes message
    // nodes but no frame nodes, so `source`, which refers to a string inside a frame node, stays
    // valid.
    ClearResults();
    // The view gets exactly the text that is validated; ShowMessage relies on that when it turns
    // message lines and columns into positions.
    m_wndSource.SetContent(source, EDITOR_LANGUAGE_HTML, FALSE, TRUE, kWhite);
    if (GetValidator() == VALIDATOR_CSE)
        ValidateWithCSE(source);
    else
        ValidateWithTidy(source);
}

void CTabHTMLValidator::AddResultRow(const CString& lineText, int image, CDataValidatorMessageNode* node)
{
    int row = m_wndResults.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_wndResults.GetItemCount(), lineText, 0,
                                      0, image, reinterpret_cast<LPARAM>(node));
    // The node passes to the row on success. When the insertion fails no row would ever delete it,
    // so it is deleted here and the caller must not touch it after this call in either case.
    if (row < 0) {
        delete node;
        return;
    }
    m_wndResults.SetItemText(row, 1, node->m_strText);
}

BOOL CTabHTMLValidator::ValidateWithTidy(const CString& source)
{
    // Records which engine made the rows now listed. GetValidator cannot answer that later,
    // because the options menu can change the choice while the old rows stay on show.
    m_bResultsFromTidy = TRUE;
    TidyDoc document = nullptr;
    TidyBuffer errors;
    // Done ahead of the try block, so the buffer can be freed at the end whichever step fails,
    // even if no document was created.
    tidyBufInit(&errors);
    BOOL listed = FALSE;
    try {
        document = tidyCreate();
        // Tidy reads UTF-8 unless told otherwise; that keeps every character
        // of the page, where an ANSI code page would lose some.
        CStringA text = ToCodePage(source, CP_UTF8);
        if (document && tidyOptSetBool(document, TidyXhtmlOut, yes) && tidySetErrorBuffer(document, &errors) >= 0) {
            // Tidy returns a negative status for a severe failure, 0 for no complaints, 1 for
            // warnings and 2 for errors. Each step runs unless the one before was negative. A page
            // without complaints ends at 0, so nothing is listed and the result is FALSE. The
            // repaired markup is never fetched; just the messages are used.
            int status = tidyParseString(document, text);
            if (status >= 0)
                status = tidyCleanAndRepair(document);
            if (status >= 0)
                status = tidyRunDiagnostics(document);
            if (status > 0 && errors.bp) {
                CString report = FromCodePage(reinterpret_cast<const char*>(errors.bp), CP_UTF8);
                m_wndResults.SetBatchUpdate(TRUE);
                // The messages end at the first empty line; the summary follows.
                for (const CString& line : SplitLines(report)) {
                    if (line.IsEmpty())
                        break;
                    auto* node = new CDataValidatorMessageNode(line);
                    // The node takes its type and line from the message text. Types 0 and 1 show a
                    // line number; for other types the column stays blank, though the message is
                    // still listed.
                    CString lineText = node->m_nType == 0 || node->m_nType == 1 ? FormatLine(node->m_nLine) : CString();
                    AddResultRow(lineText, node->m_nType, node);
                }
                m_wndResults.SetBatchUpdate(FALSE);
                listed = TRUE;
            }
        }
    } catch (...) {
        // A failure leaves what was listed so far.
    }
    tidyBufFree(&errors);
    if (document)
        tidyRelease(document);
    return listed;
}

BOOL CTabHTMLValidator::ValidateWithCSE(const CString& source)
{
    if (!CSEValidatorModule)
        return FALSE;
    m_bResultsFromTidy = FALSE;
    // -1 marks a handle not yet obtained. The clean-up below frees just those that are 0 or more,
    // so a failure at any step releases what was made up to then.
    int configuration = -1, job = -1, results = -1;
    BOOL ok = FALSE;
    try {
        configuration = pfnCSEGetNewHandle(CSE_HANDLE_CONFIGURATION);
        pfnCSEHTMLConfiguration(0, configuration, 1);
        job = pfnCSEGetNewHandle(CSE_HANDLE_JOB);
        pfnCSESetInteger(job, CSE_SETTING_5001, 6);
        pfnCSESetInteger(job, CSE_SETTING_5003, 0);
        pfnCSESetFlag(job, CSE_FLAG_2000, 8, 0);
        // The engine receives the source one line at a time, empty lines included, so that its
        // line numbers agree with those of the view.
        for (const CString& line : SplitLines(source))
            pfnCSESetString(job, CSE_SOURCE_LINE, ToCodePage(line, CP_THREAD_ACP));
        results = pfnCSERunJob(0, configuration, job, 0);
        if (results >= 0) {
            int count = pfnCSEGetIntegerEZ(results, CSE_MESSAGE_COUNT);
            m_wndResults.SetBatchUpdate(TRUE);
            // The engine's messages are counted from 1, so the loop runs to `count` inclusive.
            for (int j = 1; j <= count; ++j) {
                CString text = FromCodePage(pfnCSEGetString2(results, CSE_MESSAGE_TEXT, j), CP_THREAD_ACP);
                int type = pfnCSEGetInteger2EZ(results, CSE_MESSAGE_TYPE, j);
                int line = pfnCSEGetInteger2EZ(results, CSE_MESSAGE_LINE, j);
                int position = pfnCSEGetInteger2EZ(results, CSE_MESSAGE_POSITION, j);
                int length = pfnCSEGetInteger2EZ(results, CSE_MESSAGE_LENGTH, j);
                // Type 3 and line -1 both leave the line column blank. The image index is the type
                // less one, as these types start one higher than Tidy's; the node keeps the type
                // as the engine gave it.
                CString lineText = type == 3 || line == -1 ? CString() : FormatLine(line);
                AddResultRow(lineText, type - 1, new CDataValidatorMessageNode(text, type, line, position, length));
            }
            m_wndResults.SetBatchUpdate(FALSE);
            ok = TRUE;
        }
    } catch (...) {
        ok = FALSE;
    }
    // Every handle that was made is given back, whatever happened after it.
    try {
        if (job >= 0)
            pfnCSEFreeHandle(job, 0);
        if (results >= 0)
            pfnCSEFreeHandle(results, 0);
        if (configuration >= 0)
            pfnCSEFreeHandle(configuration, 0);
    } catch (...) {
        ok = FALSE;
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Showing a message

void CTabHTMLValidator::OnResultChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // The list also notifies about focus changes, deselection and changed item data. Just the step
    // from unselected to selected passes, so a message is shown once per selection.
    if (change->iItem < 0 || !(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED) ||
        (change->uOldState & LVIS_SELECTED))
        return;
    if (auto* node = reinterpret_cast<CDataValidatorMessageNode*>(m_wndResults.GetItemData(change->iItem)))
        ShowMessage(*node);
}

void CTabHTMLValidator::ShowMessage(const CDataValidatorMessageNode& node)
{
    m_wndMessage.SetWindowText(node.m_strText);
    // The message text is shown in any case; without a line there is nothing to mark, and the
    // selection in the source stays as it was.
    if (node.m_nLine < 0)
        return;
    const int base = m_bResultsFromTidy ? 1 : 0;
    const int line = std::max(node.m_nLine - base, 0);
    const int column = node.m_nColumn - base;
    int start = m_wndSource.PositionFromLine(line);
    if (start < 0)
        return;
    // Columns count characters; the view's positions count UTF-8 bytes. A
    // column past the end of the text (0 back) keeps the line's start.
    if (column > 0) {
        int moved = static_cast<int>(m_wndSource.SendMessage(SCI_POSITIONRELATIVE, start, column));
        if (moved > start)
            start = moved;
    }
    // Messages without a length mark one character. The end is again moved by characters, so a
    // two-byte character starting at position 10 is selected from 10 to 12 and not cut in half.
    const int length = node.m_nLength > 0 ? node.m_nLength : 1;
    int end = static_cast<int>(m_wndSource.SendMessage(SCI_POSITIONRELATIVE, start, length));
    // Past the end of the text the selection stops there.
    if (end <= start)
        end = m_wndSource.GetTextLength();
    m_wndSource.SetSel(start, end);
}

// ---------------------------------------------------------------------------
// The options button and its menu

void CTabHTMLValidator::SetOptionsMenuStates(CMenu* menu)
{
    const BOOL engine = CSEValidatorModule != NULL;
    // Uses the same test as the command itself, so the item is enabled just when there is a frame
    // to validate. The item that picks CSE stays enabled without the engine, because choosing it
    // then opens a notice.
    menu->EnableMenuItem(ID_VALIDATE_AGAIN, MF_BYCOMMAND | (SelectedFrame() ? MF_ENABLED : MF_GRAYED));
    menu->CheckMenuRadioItem(ID_USE_TIDY, ID_USE_CSE, GetValidator() == VALIDATOR_CSE ? ID_USE_CSE : ID_USE_TIDY,
                             MF_BYCOMMAND);
    menu->EnableMenuItem(ID_CSE_CONFIGURATION, MF_BYCOMMAND | (engine ? MF_ENABLED : MF_GRAYED));
    menu->EnableMenuItem(ID_CSE_OPTIONS, MF_BYCOMMAND | (engine ? MF_ENABLED : MF_GRAYED));
}

LRESULT CTabHTMLValidator::OnOptionsButton(WPARAM, LPARAM)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CMenu menu;
    if (!LoadTranslatedMenu(&menu, IDR_OPTIONS_MENU))
        return 0;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return 0;
    // Keeps the button drawn as pressed while the menu is open and its command runs; the matching
    // call at the end releases it.
    m_wndOptions.SendMessage(BM_SETSTATE, TRUE, 0);
    SetOptionsMenuStates(popup);
    CRect button;
    m_wndOptions.GetWindowRect(&button);
    // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending WM_COMMAND; 0
    // means the menu was closed without a choice.
    UINT command = popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, button.left, button.bottom,
                                         this);
    if (command)
        OnOptionsCommand(command);
    m_wndOptions.SendMessage(BM_SETSTATE, FALSE, 0);
    return 0;
}

void CTabHTMLValidator::OnOptionsCommand(UINT command)
{
    CKSTSettingsStore store(KST_SETTINGS_BASE_KEY);
    switch (command) {
    case ID_VALIDATE_AGAIN:
        // The selection is looked up again here, and the validator chosen last is the one that
        // runs.
        if (CDataFrameNode* node = SelectedFrame())
            ShowAndValidate(node->m_sourceServed);
        break;
    case ID_USE_TIDY:
        // Changing the validator does not validate again; the listed rows stay until another frame
        // is chosen or the user asks for a new run.
        m_nValidator = VALIDATOR_TIDY;
        store.SetInt(VALIDATOR_TIDY, GetSettingsSection(), kValidatorValue);
        break;
    case ID_USE_CSE:
        if (CSEValidatorModule) {
            m_nValidator = VALIDATOR_CSE;
            store.SetInt(VALIDATOR_CSE, GetSettingsSection(), kValidatorValue);
        } else {
            CDialogCSEInfo notice(this);
            notice.DoModal();
            if (notice.m_bVisit && m_pOwner)
                m_pOwner->Navigate(Translated(IDS_VENDOR_SITE));
        }
        break;
    case ID_CSE_CONFIGURATION:
    case ID_CSE_OPTIONS:
        if (!CSEValidatorModule)
            break;
        try {
            int options = pfnCSEGetNewHandle(CSE_HANDLE_OPTIONS);
            if (options >= 0) {
                if (command == ID_CSE_CONFIGURATION)
                    pfnCSEOpenConfigurationEditor(0, options, 0);
                else
                    pfnCSEOpenValidatorOptions(0, options, 0);
            }
        } catch (...) {
            // The engine's own window failing changes nothing here.
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Colours

HBRUSH CTabHTMLValidator::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Called for the base class's own handling; its brush is not used. The white one returned
    // below is a member because the system paints with it after this handler has returned.
    CInfoBarTab::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkColor(kWhite);
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_MESSAGE)
        pDC->SetTextColor(kMessageColour);
    return static_cast<HBRUSH>(m_brushWhite.GetSafeHandle());
}
