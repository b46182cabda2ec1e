/*
 * Collects facts about the loaded page through MSHTML's COM interfaces and shows them as name and
 * value rows, with two timings measured here. The load events stamp three moments with Take, and
 * the events that end a phase then call Refresh, as does showing the bar. Refresh obtains the
 * document from the owner's browser and hands it to ShowDocument, which rebuilds the whole list
 * and leaves out rows whose value cannot be had. Elapsed turns pairs of stamps into milliseconds,
 * so a stamp must be taken before the Refresh that reports it. The second tab has no list and only
 * passes messages on.
 */
#include "TabInfo.h"

#include "DialogBase.h"
#include "InfoBarDialog.h"
#include "Language.h"
#include "Utilities.h"

namespace {

// Text ids for LoadTranslatedString. None may be 0, because the display mode functions below
// return 0 for "no mode found".
enum : UINT {
    IDS_INFO_COLUMN_INFORMATION = 10014,
    IDS_INFO_COLUMN_VALUE = 10015,
    IDS_INFO_URL = 10016,
    IDS_INFO_CHARSET = 10017,
    IDS_INFO_PROTOCOL = 10018,
    IDS_INFO_MIME_TYPE = 10019,
    IDS_INFO_SIZE = 10020,
    IDS_INFO_TITLE = 10021,
    IDS_INFO_IMAGE_COUNT = 10022,
    IDS_INFO_IMAGE_SIZE = 10023,
    IDS_INFO_DOWNLOAD_TIME = 10024,
    IDS_INFO_REFERRER = 10028,
    IDS_INFO_DISPLAY_MODE = 10066,
    IDS_INFO_RENDERING_TIME = 10071,
    IDS_MODE_QUIRKS_IE5 = 1100,
    IDS_MODE_STANDARD_IE6 = 1101,
    IDS_MODE_STRICT_IE7 = 1102,
    IDS_MODE_STANDARDS_IE8 = 1103,
    IDS_MODE_STANDARDS_IE9 = 1104,
    IDS_MODE_STANDARDS_IE10 = 1105,
    IDS_MODE_STANDARDS_IE11 = 1106,
};

// Decided once, when the module loads: the performance counter when the
// system has one, else the tick count.
LONGLONG CounterFrequency()
{
    LARGE_INTEGER frequency;
    return ::QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 ? frequency.QuadPart : 0;
}
// Elapsed picks its clock by this value: nonzero means performance counter, 0 means tick count.
// Take fills both clocks, so either choice finds its data.
const LONGLONG g_counterFrequency = CounterFrequency();

// The text a property getter gives; FALSE when it fails.
template <class Interface>
BOOL ReadText(Interface* object, HRESULT (STDMETHODCALLTYPE Interface::*get)(BSTR*), CString& text)
{
    BSTR value = nullptr;
    HRESULT hr = (object->*get)(&value);
    // A getter may succeed with a null BSTR, which counts as empty text. On failure the caller's
    // string keeps its former content, so callers that reuse one string must check the result.
    if (SUCCEEDED(hr))
        text = value ? CString(value) : CString();
    SysFreeString(value);
    return SUCCEEDED(hr);
}

// The cast matches %d, which reads an int from the variable arguments; a 64-bit argument would not
// fit the format.
CString FormatNumber(LONGLONG n)
{
    CString text;
    text.Format(u"%d", (int)n);
    return text;
}

// A property of an element read by name, as a number.
BOOL GetNumberProperty(IDispatch* object, LPCOLESTR name, LONG& value)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id)))
        return FALSE;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // Only a string result is accepted, such as "2048", which becomes 2048. The type test comes
    // before the conversion because an empty VARIANT would convert to 0 and pass for a real size.
    // Text that is no number fails in VariantChangeType.
    BOOL ok = SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                                       nullptr, nullptr)) &&
              result.vt == VT_BSTR && SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4));
    if (ok)
        value = result.lVal;
    // Frees the string when the conversion was refused or not reached; after a successful
    // conversion there is only a number left to reset.
    VariantClear(&result);
    return ok;
}

// The sum of the images' file sizes; images whose size cannot be read or is
// no number add nothing.
LONGLONG SumImageSizes(IHTMLElementCollection* images, LONG count)
{
    LONGLONG sum = 0;
    for (LONG i = 0; i < count; ++i) {
        VARIANT name, index;
        VariantInit(&name);
        VariantInit(&index);
        // The collection's item method takes a position as a VT_I4 in its first argument; the
        // second stays empty because it matters only for lookups by name.
        name.vt = VT_I4;
        name.lVal = i;
        IDispatch* image = nullptr;
        if (SUCCEEDED(images->item(name, index, &image)) && image) {
            LONG size = 0;
            // Images giving "1200", nothing readable and "800" add up to 2000.
            if (GetNumberProperty(image, u"fileSize", size))
                sum += size;
            image->Release();
        }
    }
    return sum;
}

// Tries three sources in turn: the document's own fileSize, the length of its source, then the
// length of the root element's outerHTML. The last two count characters, not bytes, so they can
// differ from the file's size. FALSE means that all three failed and value holds no size.
BOOL GetDocumentSize(IHTMLDocument2* document, CString& value)
{
    if (ReadText(document, &IHTMLDocument2::get_fileSize, value))
        return TRUE;
    CString source;
    if (GetDocumentSource(document, source)) {
        value = FormatNumber(source.GetLength());
        return TRUE;
    }
    IHTMLDocument3* document3 = nullptr;
    IHTMLElement* root = nullptr;
    BSTR outer = nullptr;
    BOOL ok = FALSE;
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document3))) && document3 &&
        SUCCEEDED(document3->get_documentElement(&root)) && root && SUCCEEDED(root->get_outerHTML(&outer))) {
        value = FormatNumber(SysStringLen(outer));
        ok = TRUE;
    }
    // All three start as null, so this cleanup is right wherever the chain of calls above stopped.
    SysFreeString(outer);
    if (root)
        root->Release();
    if (document3)
        document3->Release();
    return ok;
}

// Returns 0 when the interface is absent, the mode cannot be read or the switch does not list it,
// which lets DisplayModeTextId try compatMode.
UINT DisplayModeFromDocumentMode(IHTMLDocument2* document)
{
    IHTMLDocument6* document6 = nullptr;
    if (FAILED(document->QueryInterface(IID_IHTMLDocument6, reinterpret_cast<void**>(&document6))) || !document6)
        return 0;
    VARIANT mode;
    VariantInit(&mode);
    UINT id = 0;
    // The mode arrives as a VARIANT, so it is converted to a whole number before the switch; a
    // mode of 8 selects IDS_MODE_STANDARDS_IE8.
    if (SUCCEEDED(document6->get_documentMode(&mode)) && SUCCEEDED(VariantChangeType(&mode, &mode, 0, VT_I4))) {
        switch (mode.lVal) {
        case 5: id = IDS_MODE_QUIRKS_IE5; break;
        case 0: id = IDS_MODE_STANDARD_IE6; break;
        case 7: id = IDS_MODE_STRICT_IE7; break;
        case 8: id = IDS_MODE_STANDARDS_IE8; break;
        case 9: id = IDS_MODE_STANDARDS_IE9; break;
        case 10: id = IDS_MODE_STANDARDS_IE10; break;
        case 11: id = IDS_MODE_STANDARDS_IE11; break;
        default: break;
        }
    }
    VariantClear(&mode);
    document6->Release();
    return id;
}

// Coarser than documentMode: compatMode tells only quirks from standards, so the answer is one of
// two ids, or 0 for other text.
UINT DisplayModeFromCompatMode(IHTMLDocument2* document)
{
    IHTMLDocument5* document5 = nullptr;
    if (FAILED(document->QueryInterface(IID_IHTMLDocument5, reinterpret_cast<void**>(&document5))) || !document5)
        return 0;
    CString text;
    UINT id = 0;
    if (ReadText(document5, &IHTMLDocument5::get_compatMode, text)) {
        if (text.CompareNoCase(u"BackCompat") == 0)
            id = IDS_MODE_QUIRKS_IE5;
        else if (text.CompareNoCase(u"CSS1Compat") == 0)
            id = IDS_MODE_STANDARD_IE6;
    }
    document5->Release();
    return id;
}

// The documentMode decides; a mode it does not name leaves it to compatMode,
// and a page that tells neither renders in quirks mode.
UINT DisplayModeTextId(IHTMLDocument2* document)
{
    UINT id = DisplayModeFromDocumentMode(document);
    if (!id)
        id = DisplayModeFromCompatMode(document);
    return id ? id : IDS_MODE_QUIRKS_IE5;
}

}  // namespace

IMPLEMENT_DYNCREATE(CTabInfo, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabResources, CInfoBarTab)

CTabInfo::CTabInfo() : m_loadStart{}, m_documentLoaded{}, m_loadFinished{}
{
    m_nToolbarResID = 250;
    m_nToolbarBitmapID = 249;
    m_nToolbarCtrlID = 115;
}

BOOL CTabInfo::OnInitDialog()
{
    CInfoBarTab::OnInitDialog();
    // Makes this module's resources current for the rest of the function; the image bitmap below
    // is looked up through that state.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    m_list.SubclassDlgItem(IDC_INFO_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CallSetWindowTheme(m_list.GetSafeHwnd(), u"explorer", NULL);
    CString heading;
    LoadTranslatedString(heading, IDS_INFO_COLUMN_INFORMATION);
    m_list.InsertColumn(0, heading, LVCFMT_LEFT, 80);
    heading.Empty();
    LoadTranslatedString(heading, IDS_INFO_COLUMN_VALUE);
    m_list.InsertColumn(1, heading, LVCFMT_LEFT, 150);
    // Cuts the bitmap into images 16 pixels wide and treats white as transparent. ShowDocument
    // uses indexes 0 to 11, so the strip needs twelve images in that order.
    if (m_images.Create(IDB_INFO_ROW_IMAGES, 16, 0, RGB(255, 255, 255)))
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    return TRUE;
}

int CTabInfo::RecalcLayout(RECT* rect)
{
    // The base class goes first, and the list then takes the rectangle as that call leaves it. The
    // handle test covers a layout that comes before OnInitDialog has attached the list.
    CInfoBarTab::RecalcLayout(rect);
    if (m_list.GetSafeHwnd())
        m_list.MoveWindow(rect);
    return rect->top;
}

BOOL CTabInfo::OnBarShow()
{
    Refresh();
    return TRUE;
}

HRESULT CTabInfo::HasFocusIO()
{
    HWND list = m_list.GetSafeHwnd();
    return list && ::GetFocus() == list ? S_OK : S_FALSE;
}

HRESULT CTabInfo::TranslateAcceleratorIO(MSG* msg)
{
    if (!msg)
        return S_FALSE;
    // Tab leaves the list: the host moves the focus out of the bar.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && HasFocusIO() == S_OK)
        return S_FALSE;
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
    // S_OK reports the message as handled, since it was already dispatched here; the host must not
    // process it again.
    return S_OK;
}

HRESULT CTabInfo::UIActivateIO(BOOL activate, MSG*)
{
    if (activate) {
        // TRUE as the last argument says that the first is a window handle. Going through the
        // dialog, not a bare SetFocus, keeps its own focus handling in step.
        SendMessage(WM_NEXTDLGCTL, (WPARAM)m_list.GetSafeHwnd(), TRUE);
        NotifyFocusChange(TRUE);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Events

void CTabInfo::OnDocumentLoading(IDispatch*, LPCWSTR, LPCWSTR) { Take(m_loadStart); }

void CTabInfo::OnDocumentRefreshing(IDispatch*, LPCWSTR, LPCWSTR) { Take(m_loadStart); }

void CTabInfo::OnDocumentLoaded(IDispatch*, LPCWSTR)
{
    Take(m_documentLoaded);
    Refresh();
}

void CTabInfo::OnDocumentRefreshed()
{
    Take(m_documentLoaded);
    Refresh();
}

// Completes the pair behind the rendering time row. The Refresh at document load came before this
// stamp, so that row can appear for this load only from here on.
void CTabInfo::OnLoadFinished(int)
{
    Take(m_loadFinished);
    Refresh();
}

void CTabInfo::Take(TimeStamp& stamp)
{
    stamp.ticks = ::GetTickCount();
    LARGE_INTEGER counter;
    // A failed query stores 0, which Elapsed reads as not taken.
    stamp.counter = ::QueryPerformanceCounter(&counter) ? counter.QuadPart : 0;
}

BOOL CTabInfo::Elapsed(const TimeStamp& earlier, const TimeStamp& later, LONGLONG& ms)
{
    if (g_counterFrequency) {
        // When a page follows another, m_loadFinished still dates from the earlier load and is
        // older than the new m_documentLoaded; this test then drops the row instead of giving a
        // negative time.
        if (!earlier.counter || !later.counter || later.counter < earlier.counter)
            return FALSE;
        // Multiplying before dividing keeps the milliseconds: with 10000000 counts a second, a
        // difference of 12500000 gives 1250, where dividing first would give 1000.
        ms = (later.counter - earlier.counter) * 1000 / g_counterFrequency;
        return TRUE;
    }
    if (!earlier.ticks || !later.ticks || later.ticks < earlier.ticks)
        return FALSE;
    ms = later.ticks - earlier.ticks;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The list

void CTabInfo::Refresh()
{
    // Each early return leaves the rows as they were; the list is emptied only once ShowDocument
    // has a document.
    if (!m_pOwner || !m_list.GetSafeHwnd())
        return;
    IWebBrowser2* browser = m_pOwner->GetBrowser();
    IDispatch* disp = nullptr;
    if (!browser || FAILED(browser->get_Document(&disp)) || !disp)
        return;
    IHTMLDocument2* document = nullptr;
    disp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    disp->Release();
    if (!document)
        return;
    ShowDocument(document);
    document->Release();
}

void CTabInfo::AddRow(UINT textId, int image, LPCTSTR value)
{
    CString text;
    LoadTranslatedString(text, textId);
    // Inserting at the current count appends, so rows appear in the order of the calls. The
    // returned index is then needed to fill the second column.
    int row = m_list.InsertItem(m_list.GetItemCount(), text, image);
    m_list.SetItemText(row, 1, value);
}

void CTabInfo::ShowDocument(IHTMLDocument2* document)
{
    m_list.DeleteAllItems();
    CString value;

    if (ReadText(document, &IHTMLDocument2::get_URL, value))
        AddRow(IDS_INFO_URL, 0, value);
    if (ReadText(document, &IHTMLDocument2::get_nameProp, value))
        AddRow(IDS_INFO_TITLE, 4, value);
    if (GetDocumentSize(document, value))
        AddRow(IDS_INFO_SIZE, 5, value);

    IHTMLElementCollection* images = nullptr;
    LONG count = 0;
    if (SUCCEEDED(document->get_images(&images)) && images && SUCCEEDED(images->get_length(&count))) {
        AddRow(IDS_INFO_IMAGE_COUNT, 6, FormatNumber(count));
        AddRow(IDS_INFO_IMAGE_SIZE, 7, FormatNumber(SumImageSizes(images, count)));
    }
    // Released outside the block above, because get_images may succeed and get_length still fail.
    if (images)
        images->Release();

    LONGLONG ms = 0;
    if (Elapsed(m_loadStart, m_documentLoaded, ms))
        AddRow(IDS_INFO_DOWNLOAD_TIME, 8, FormatNumber(ms));
    if (Elapsed(m_documentLoaded, m_loadFinished, ms))
        AddRow(IDS_INFO_RENDERING_TIME, 11, FormatNumber(ms));

    // An empty referrer gets no row, unlike the other texts, whose rows appear even when empty.
    if (ReadText(document, &IHTMLDocument2::get_referrer, value) && !value.IsEmpty())
        AddRow(IDS_INFO_REFERRER, 9, value);
    if (ReadText(document, &IHTMLDocument2::get_charset, value))
        AddRow(IDS_INFO_CHARSET, 1, value);
    if (ReadText(document, &IHTMLDocument2::get_mimeType, value))
        AddRow(IDS_INFO_MIME_TYPE, 2, value);
    if (ReadText(document, &IHTMLDocument2::get_protocol, value))
        AddRow(IDS_INFO_PROTOCOL, 3, value);

    // This row is always added, since DisplayModeTextId falls back to quirks mode.
    CString mode;
    LoadTranslatedString(mode, DisplayModeTextId(document));
    AddRow(IDS_INFO_DISPLAY_MODE, 10, mode);
}

// ---------------------------------------------------------------------------
// The Resources tab

CTabResources::CTabResources()
{
    m_nToolbarResID = 253;
    m_nToolbarBitmapID = 254;
    m_nToolbarCtrlID = 119;
}

// With no control to leave, Tab gets no special treatment here: every message is dispatched and
// reported as handled.
HRESULT CTabResources::TranslateAcceleratorIO(MSG* msg)
{
    if (!msg)
        return S_FALSE;
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
    return S_OK;
}
