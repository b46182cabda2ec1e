#include "TreeDataNodes.h"

#include <climits>
#include <new>

namespace {

WCHAR FoldAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? WCHAR(c - u'A' + u'a') : c; }

bool EqualsIgnoringAsciiCase(const CString& a, LPCWSTR b)
{
    int i = 0;
    for (; i < a.GetLength() && b[i]; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return i == a.GetLength() && !b[i];
}

bool IsOneOf(const CString& tagName, const LPCWSTR* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (EqualsIgnoringAsciiCase(tagName, names[i]))
            return true;
    return false;
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// Reads `text` as the scan functions do with a format of literal characters,
// blanks (any run of blanks, also none) and %d; returns how many numbers were
// stored before the first mismatch.
int ScanNumbers(LPCWSTR text, LPCWSTR format, int* numbers, int maxNumbers)
{
    int stored = 0;
    while (*format) {
        if (IsBlank(*format)) {
            while (IsBlank(*format))
                ++format;
            while (IsBlank(*text))
                ++text;
            continue;
        }
        if (format[0] == u'%' && format[1] == u'd') {
            if (stored == maxNumbers)
                break;
            while (IsBlank(*text))
                ++text;
            bool negative = false;
            if (*text == u'+' || *text == u'-')
                negative = *text++ == u'-';
            if (*text < u'0' || *text > u'9')
                break;
            long long value = 0;
            for (; *text >= u'0' && *text <= u'9'; ++text)
                if (value <= INT_MAX)
                    value = value * 10 + (*text - u'0');
            // Too many digits for an int saturate rather than wrap.
            if (negative)
                value = -value;
            if (value > INT_MAX)
                value = INT_MAX;
            if (value < INT_MIN)
                value = INT_MIN;
            numbers[stored++] = int(value);
            format += 2;
            continue;
        }
        if (*format != *text)
            break;
        ++format;
        ++text;
    }
    return stored;
}

bool RemovePrefix(CString& text, LPCWSTR prefix)
{
    int n = 0;
    while (prefix[n])
        ++n;
    if (text.GetLength() < n || text.Left(n).Compare(prefix) != 0)
        return false;
    text = text.Mid(n);
    return true;
}

}  // namespace

CDataDOMNode::CDataDOMNode(int nKind, const CString& strFramePath)
    : m_nKind(nKind),
      m_nFrame(0),
      m_strFramePath(strFramePath),
      m_nComment(0),
      m_nFrameCounter(0),
      m_hItem(NULL),
      m_hLinksItem(NULL),
      m_hImagesItem(NULL),
      m_hFormsItem(NULL),
      m_hScriptsItem(NULL)
{
}

CDataDOMNode::CDataDOMNode(int nKind, IHTMLElement* pElement, int nFrame, const CString& strFramePath,
                           int nFrameCounter, const CString& strBaseURL, HTREEITEM hItem)
    : m_nKind(nKind),
      m_pElement(pElement),
      m_nFrame(nFrame),
      m_strFramePath(strFramePath),
      m_nComment(0),
      m_nFrameCounter(nFrameCounter),
      m_strBaseURL(strBaseURL),
      m_hItem(hItem),
      m_hLinksItem(NULL),
      m_hImagesItem(NULL),
      m_hFormsItem(NULL),
      m_hScriptsItem(NULL)
{
}

CDataDOMNode::~CDataDOMNode() = default;

BOOL CDataDOMNode::IsPageNode() const
{
    return (m_nKind == DOMNodeElement || m_nKind == DOMNodeText) && m_pElement;
}

BOOL CDataDOMNode::GetElementTagName(CString& strTagName) const
{
    if (m_nKind != DOMNodeElement || !m_pElement || m_nComment)
        return FALSE;
    CComBSTR tagName;
    if (FAILED(m_pElement->get_tagName(&tagName)) || !tagName)
        return FALSE;
    strTagName = CString(tagName, int(tagName.Length()));
    return TRUE;
}

BOOL CDataDOMNode::CanEditOuterHTML() const
{
    // Elements whose markup the browser will not replace as a whole.
    static const LPCWSTR kFixed[] = {u"caption", u"col",  u"colGroup", u"frameSet", u"html",
                                     u"head",    u"body", u"style",    u"tBody",    u"td",
                                     u"th",      u"tFoot", u"tHead",   u"tr"};
    CString tagName;
    if (!GetElementTagName(tagName))
        return FALSE;
    return !IsOneOf(tagName, kFixed, sizeof(kFixed) / sizeof(kFixed[0]));
}

BOOL CDataDOMNode::HasURL() const
{
    static const LPCWSTR kLinking[] = {u"a", u"base", u"form", u"frame", u"iframe", u"img", u"link", u"script"};
    CString tagName;
    if (!GetElementTagName(tagName))
        return FALSE;
    return IsOneOf(tagName, kLinking, sizeof(kLinking) / sizeof(kLinking[0]));
}

CString CDataDOMNode::GetURL() const
{
    static const LPCWSTR kHref[] = {u"a", u"base", u"link"};
    static const LPCWSTR kSrc[] = {u"frame", u"iframe", u"img", u"script"};
    CString tagName;
    if (!GetElementTagName(tagName))
        return CString();
    LPCWSTR attribute = nullptr;
    if (IsOneOf(tagName, kHref, sizeof(kHref) / sizeof(kHref[0])))
        attribute = u"href";
    else if (EqualsIgnoringAsciiCase(tagName, u"form"))
        attribute = u"action";
    else if (IsOneOf(tagName, kSrc, sizeof(kSrc) / sizeof(kSrc[0])))
        attribute = u"src";
    else
        return CString();
    CComBSTR name(attribute);
    CComVariant value;
    // Flag 4: URL attributes come back as absolute addresses.
    if (FAILED(m_pElement->getAttribute(name, 4, &value)) || value.vt != VT_BSTR || !value.bstrVal)
        return CString();
    return CString(value.bstrVal, int(SysStringLen(value.bstrVal)));
}

CDataDOMNode* CDataDOMNode::Clone() const
{
    CDataDOMNode* clone = new (std::nothrow) CDataDOMNode(m_nKind, m_strFramePath);
    if (!clone)
        return nullptr;
    clone->m_pElement = m_pElement;
    clone->m_strText = m_strText;
    clone->m_nFrame = m_nFrame;
    clone->m_hItem = m_hItem;
    clone->m_hLinksItem = m_hLinksItem;
    clone->m_hImagesItem = m_hImagesItem;
    clone->m_hFormsItem = m_hFormsItem;
    clone->m_hScriptsItem = m_hScriptsItem;
    return clone;
}

CDataJSNode::CDataJSNode(int nKind, IHTMLDocument2* pDocument, const CString& strText)
    : CDataJSNode(nKind, pDocument, 0, strText)
{
}

CDataJSNode::CDataJSNode(int nKind, IHTMLDocument2* pDocument, int nArgumentCount, const CString& strText)
    : m_nKind(nKind), m_pDocument(pDocument), m_nArgumentCount(nArgumentCount), m_strText(strText)
{
}

CDataJSNode::~CDataJSNode() = default;

CDataValidatorMessageNode::CDataValidatorMessageNode(const CString& strText, int nType, int nLine, int nColumn,
                                                     int nLength)
    : m_strText(strText), m_nType(nType), m_nLine(nLine), m_nColumn(nColumn), m_nLength(nLength)
{
}

CDataValidatorMessageNode::CDataValidatorMessageNode(const CString& strReportLine)
    : m_strText(strReportLine), m_nType(3), m_nLine(-1), m_nColumn(-1), m_nLength(-1)
{
    int position[2] = {0, 0};
    if (ScanNumbers(strReportLine, u"line %d column %d - ", position, 2) < 2)
        return;
    m_nLine = position[0];
    m_nColumn = position[1];
    int dash = strReportLine.Find(u" - ");
    if (dash >= 0)
        m_strText = strReportLine.Mid(dash + 3);
    if (RemovePrefix(m_strText, u"Error: "))
        m_nType = 0;
    else if (RemovePrefix(m_strText, u"Warning: ") || RemovePrefix(m_strText, u"Access: "))
        m_nType = 1;
    else if (RemovePrefix(m_strText, u"Info: "))
        m_nType = 2;
}

CDataValidatorMessageNode::~CDataValidatorMessageNode() = default;
