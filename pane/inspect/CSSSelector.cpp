#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "CSSSelector.h"

#include <atlbase.h>

namespace {

// A failure inside matching that ends the whole question with FALSE.
struct SelectorFailure {};

struct SelectorCacheState {
    SelectorCacheState() { InitializeCriticalSection(&lock); }
    ~SelectorCacheState() { DeleteCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::unordered_map<std::u16string, CCSSSelectorRoot*> map;
};

SelectorCacheState& SelectorCache()
{
    static SelectorCacheState state;
    return state;
}

class CacheLock {
public:
    CacheLock() { EnterCriticalSection(&SelectorCache().lock); }
    ~CacheLock() { LeaveCriticalSection(&SelectorCache().lock); }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;
};

// Caches `made` unless another thread cached the same text meanwhile; then
// the earlier object is kept, since other selectors may point at it, and
// ours goes.
CCSSSelectorRoot* CacheInsert(const CString& text, std::unique_ptr<CCSSSelectorRoot> made)
{
    CacheLock lock;
    auto result = SelectorCache().map.emplace(text.Str(), made.get());
    if (result.second)
        return made.release();
    return result.first->second;
}

WCHAR FoldAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? WCHAR(c - u'A' + u'a') : c; }

bool EqualsIgnoringAsciiCase(const CString& a, const CString& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// Words separated by blanks; runs of blanks make no empty words.
bool HasWordIgnoringAsciiCase(const CString& words, const CString& word)
{
    int start = 0;
    int length = words.GetLength();
    while (start <= length) {
        int end = words.Find(u' ', start);
        if (end < 0)
            end = length;
        if (end > start && EqualsIgnoringAsciiCase(words.Mid(start, end - start), word))
            return true;
        start = end + 1;
    }
    return false;
}

bool StartsWith(const CString& s, const CString& prefix)
{
    return s.GetLength() >= prefix.GetLength() && s.Left(prefix.GetLength()) == prefix;
}

bool EndsWith(const CString& s, const CString& suffix)
{
    return s.GetLength() >= suffix.GetLength() && s.Right(suffix.GetLength()) == suffix;
}

CString ReadText(IHTMLElement* element, HRESULT (STDMETHODCALLTYPE IHTMLElement::*getter)(BSTR*))
{
    CComBSTR text;
    if (FAILED((element->*getter)(&text)) || !text)
        return CString();
    return CString(static_cast<LPCWSTR>(text), static_cast<int>(text.Length()));
}

CComPtr<IHTMLElement> ParentOf(IHTMLElement* element)
{
    CComPtr<IHTMLElement> parent;
    if (FAILED(element->get_parentElement(&parent)))
        parent.Release();
    return parent;
}

CComPtr<IHTMLElementCollection> ChildrenOf(IHTMLElement* element)
{
    CComPtr<IDispatch> children;
    CComPtr<IHTMLElementCollection> collection;
    if (SUCCEEDED(element->get_children(&children)) && children)
        children->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&collection));
    return collection;
}

LONG LengthOf(IHTMLElementCollection* collection)
{
    LONG length = 0;
    if (FAILED(collection->get_length(&length)) || length < 0)
        return 0;
    return length;
}

CComPtr<IHTMLElement> ItemOf(IHTMLElementCollection* collection, LONG index)
{
    CComVariant name(static_cast<int>(index), VT_I4);
    CComVariant none;
    CComPtr<IDispatch> item;
    CComPtr<IHTMLElement> element;
    if (SUCCEEDED(collection->item(name, none, &item)) && item)
        item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
    return element;
}

bool SameObject(IUnknown* a, IUnknown* b)
{
    CComPtr<IUnknown> first(a);
    return first.IsEqualObject(b);
}

// The compound of a token, shared through the cache.
CCSSSelectorSimple* CachedCompound(const CString& token)
{
    CString text = token;
    text.Trim();
    CCSSSelectorRoot* found = LookupSelectorCache(text);
    if (!found)
        found = CacheInsert(text, std::make_unique<CCSSSelectorSimple>(text));
    auto* compound = dynamic_cast<CCSSSelectorSimple*>(found);
    if (!compound)
        throw SelectorFailure();
    return compound;
}

// Tokens 0 to `last` spelled as the normalised selector text would spell them.
CString RebuildText(const CStringArray& tokens, INT_PTR last)
{
    CString text;
    for (INT_PTR i = 0; i <= last; ++i) {
        const CString& token = tokens[i];
        if (i % 2 == 0 || token == u" ")
            text += token;
        else
            text += u" " + token + u" ";
    }
    return text;
}

const WCHAR* const kDroppedPseudoClasses[] = {
    u":active", u":hover", u":focus", u":link", u":visited", u":first-line", u":first-letter",
};

}  // namespace

CCSSSelectorRoot* LookupSelectorCache(const CString& text)
{
    CacheLock lock;
    auto& map = SelectorCache().map;
    auto it = map.find(text.Str());
    return it == map.end() ? nullptr : it->second;
}

void FreeSelectorCache()
{
    try {
        std::unordered_map<std::u16string, CCSSSelectorRoot*> taken;
        {
            CacheLock lock;
            taken.swap(SelectorCache().map);
        }
        for (auto& entry : taken)
            delete entry.second;
    } catch (...) {
    }
}

// ---- attribute tests ----

CCSSSelectorAttribute::CCSSSelectorAttribute(const CString& text, const CString& name, const CString& op,
                                             const CString& value)
    : CCSSSelectorRoot(text), m_strName(name), m_strValue(value)
{
    m_strName.Trim();
    if (EqualsIgnoringAsciiCase(m_strName, u"class"))
        m_strName = u"className";
    m_strValue.Trim();
    m_strValue.Trim(u'"');
    if (op.IsEmpty())
        m_operator = CSSAttributeOperatorExists;
    else if (op == u"=")
        m_operator = CSSAttributeOperatorEquals;
    else if (op == u"|=")
        m_operator = CSSAttributeOperatorDashMatch;
    else if (op == u"^=")
        m_operator = CSSAttributeOperatorPrefix;
    else if (op == u"*=")
        m_operator = CSSAttributeOperatorContains;
    else if (op == u"$=")
        m_operator = CSSAttributeOperatorSuffix;
    else if (op == u"~=")
        m_operator = CSSAttributeOperatorIncludes;
    else
        m_operator = CSSAttributeOperatorOther;
}

BOOL CCSSSelectorAttribute::Match(IHTMLElement* element) const
{
    CComBSTR name(m_strName.GetString());
    if (!name)
        throw SelectorFailure();
    CComVariant read;
    if (FAILED(element->getAttribute(name, 0, &read)) || read.vt == VT_NULL)
        return FALSE;
    CComVariant converted;
    if (FAILED(VariantChangeType(&converted, &read, 0, VT_BSTR)) || converted.vt != VT_BSTR)
        throw SelectorFailure();
    CString s(converted.bstrVal ? static_cast<LPCWSTR>(converted.bstrVal) : u"",
              converted.bstrVal ? static_cast<int>(SysStringLen(converted.bstrVal)) : 0);
    switch (m_operator) {
    case CSSAttributeOperatorExists:
        return TRUE;
    case CSSAttributeOperatorEquals:
        return s == m_strValue;
    case CSSAttributeOperatorDashMatch:
        return s == m_strValue || StartsWith(s, m_strValue + u"-");
    case CSSAttributeOperatorPrefix:
        return StartsWith(s, m_strValue);
    case CSSAttributeOperatorContains:
        return s.Find(m_strValue.GetString()) >= 0 || m_strValue.IsEmpty();
    case CSSAttributeOperatorSuffix:
        return EndsWith(s, m_strValue);
    case CSSAttributeOperatorIncludes:
        if (s.Find(u' ') < 0)
            return EqualsIgnoringAsciiCase(s, m_strValue);
        return HasWordIgnoringAsciiCase(s, m_strValue);
    default:
        return FALSE;
    }
}

// ---- compounds ----

CCSSSelectorSimple::CCSSSelectorSimple(const CString& text) : CCSSSelectorRoot(text)
{
    if (text == u"*") {
        m_bMatchesAll = TRUE;
        return;
    }
    CString rest = text;
    if (rest.Left(1) == u"*")
        rest = rest.Mid(1);
    for (const WCHAR* pseudo : kDroppedPseudoClasses)
        rest.Replace(pseudo, u"");

    // A part opens with its delimiter; text before the first one is the tag.
    try {
        WCHAR opener = 0;
        CString part;
        for (int i = 0; i < rest.GetLength(); ++i) {
            WCHAR c = rest[i];
            if (c == u'#' || c == u'.' || c == u':' || c == u'[') {
                StorePart(opener, part);
                opener = c;
                part.Empty();
            } else if (c == u']' && opener == u'[') {
                StorePart(opener, part);
                opener = 0;
                part.Empty();
            } else {
                part += c;
            }
        }
        StorePart(opener, part);
    } catch (...) {
        // No destructor runs for a half-made compound.
        for (INT_PTR i = 0; i < m_attributes.GetSize(); ++i)
            delete m_attributes[i];
        throw;
    }
}

CCSSSelectorSimple::~CCSSSelectorSimple()
{
    for (INT_PTR i = 0; i < m_attributes.GetSize(); ++i)
        delete m_attributes[i];
}

void CCSSSelectorSimple::StorePart(WCHAR opener, const CString& part)
{
    if (part.IsEmpty())
        return;
    switch (opener) {
    case 0:
        m_strTagName = part;
        break;
    case u'#':
        m_strId = part;
        break;
    case u'.':
        m_classNames.Add(part);
        break;
    case u':':
        if (EqualsIgnoringAsciiCase(part, u"UNKNOWN"))
            m_bMatchesNothing = TRUE;
        else if (EqualsIgnoringAsciiCase(part, u"first-child"))
            m_bFirstChild = TRUE;
        break;
    case u'[': {
        CString name = part, op, value;
        int equals = part.Find(u'=');
        if (equals >= 0) {
            name = part.Left(equals);
            value = part.Mid(equals + 1);
            op = u"=";
            if (!name.IsEmpty()) {
                WCHAR last = name[name.GetLength() - 1];
                if (last == u'$' || last == u'*' || last == u'^' || last == u'|' || last == u'~') {
                    op = CString(last) + u"=";
                    name.Truncate(name.GetLength() - 1);
                }
            }
        }
        std::unique_ptr<CCSSSelectorAttribute> test(new CCSSSelectorAttribute(u"[" + part + u"]", name, op, value));
        m_attributes.Add(test.get());
        test.release();
        break;
    }
    }
}

BOOL CCSSSelectorSimple::Match(IHTMLElement* element) const
{
    if (m_bMatchesAll)
        return TRUE;
    if (m_bMatchesNothing || !element)
        return FALSE;
    if (!m_classNames.IsEmpty()) {
        CString classText = ReadText(element, &IHTMLElement::get_className);
        if (classText.Find(u' ') >= 0) {
            for (INT_PTR i = 0; i < m_classNames.GetSize(); ++i)
                if (!HasWordIgnoringAsciiCase(classText, m_classNames[i]))
                    return FALSE;
        } else if (m_classNames.GetSize() != 1 || classText != m_classNames[0]) {
            return FALSE;
        }
    }
    if (!m_strId.IsEmpty()) {
        CString id = ReadText(element, &IHTMLElement::get_id);
        if (id.IsEmpty() || !EqualsIgnoringAsciiCase(id, m_strId))
            return FALSE;
    }
    if (!m_strTagName.IsEmpty()) {
        CString tag = ReadText(element, &IHTMLElement::get_tagName);
        if (tag.IsEmpty() || !EqualsIgnoringAsciiCase(tag, m_strTagName))
            return FALSE;
    }
    for (INT_PTR i = 0; i < m_attributes.GetSize(); ++i)
        if (!m_attributes[i]->Match(element))
            return FALSE;
    if (m_bFirstChild) {
        CComPtr<IHTMLElement> parent = ParentOf(element);
        if (!parent)
            return FALSE;
        CComPtr<IHTMLElementCollection> children = ChildrenOf(parent);
        if (!children || LengthOf(children) < 1)
            return FALSE;
        CComPtr<IHTMLElement> first = ItemOf(children, 0);
        if (!first || !SameObject(first, element))
            return FALSE;
    }
    return TRUE;
}

// ---- complex selectors ----

CCSSSelectorComplex::CCSSSelectorComplex(const CString& text, const CStringArray& tokens, INT_PTR last)
    : CCSSSelectorRoot(text)
{
    if (last < 0) {
        m_combinator = CSSCombinatorAll;
        return;
    }
    m_pSubject = CachedCompound(tokens[last]);
    if (last == 1) {
        m_combinator = CSSCombinatorNone;
        return;
    }
    if (last < 1)
        return;
    const CString& combinator = tokens[last - 1];
    if (combinator.IsEmpty()) {
        m_combinator = CSSCombinatorNone;
    } else {
        switch (combinator[0]) {
        case u' ':
            m_combinator = CSSCombinatorDescendant;
            break;
        case u'+':
            m_combinator = CSSCombinatorAdjacent;
            break;
        case u'>':
            m_combinator = CSSCombinatorChild;
            break;
        case u'~':
            m_combinator = CSSCombinatorSibling;
            break;
        default:
            m_combinator = CSSCombinatorJuxtaposed;
            break;
        }
    }
    if (last == 2) {
        m_pLeft = CachedCompound(tokens[0]);
        return;
    }
    CString leftText = RebuildText(tokens, last - 2);
    m_pLeft = LookupSelectorCache(leftText);
    if (!m_pLeft)
        m_pLeft = CacheInsert(leftText, std::make_unique<CCSSSelectorComplex>(leftText, tokens, last - 2));
}

BOOL CCSSSelectorComplex::Match(IHTMLElement* element) const
{
    if (m_combinator == CSSCombinatorAll)
        return TRUE;
    if (m_combinator == CSSCombinatorNone || !element)
        return FALSE;
    if (!m_pSubject || !m_pSubject->Match(element))
        return FALSE;
    if (!m_pLeft)
        return TRUE;
    switch (m_combinator) {
    case CSSCombinatorAdjacent: {
        CComQIPtr<IHTMLDOMNode> node(element);
        if (!node)
            return FALSE;
        CComPtr<IHTMLDOMNode> previous;
        if (FAILED(node->get_previousSibling(&previous)) || !previous)
            return FALSE;
        CComQIPtr<IHTMLElement> sibling(previous);
        if (!sibling)
            return FALSE;
        CComPtr<IHTMLElement> parent = ParentOf(element);
        if (!parent)
            return FALSE;
        CComPtr<IHTMLElement> siblingParent = ParentOf(sibling);
        if (!siblingParent || !SameObject(siblingParent, parent))
            return FALSE;
        return m_pLeft->Match(sibling);
    }
    case CSSCombinatorChild: {
        CComPtr<IHTMLElement> parent = ParentOf(element);
        return parent && m_pLeft->Match(parent);
    }
    case CSSCombinatorDescendant: {
        CComPtr<IHTMLElement> walk = ParentOf(element);
        while (walk) {
            if (m_pLeft->Match(walk))
                return TRUE;
            CComPtr<IHTMLElement> up = ParentOf(walk);
            walk = up;
        }
        return FALSE;
    }
    case CSSCombinatorSibling: {
        CComPtr<IHTMLElement> parent = ParentOf(element);
        if (!parent)
            return FALSE;
        CComPtr<IHTMLElementCollection> children = ChildrenOf(parent);
        if (!children)
            return FALSE;
        LONG length = LengthOf(children);
        for (LONG i = 0; i < length; ++i) {
            CComPtr<IHTMLElement> item = ItemOf(children, i);
            if (!item)
                continue;
            if (SameObject(item, element))
                break;
            if (m_pLeft->Match(item))
                return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---- the entry points ----

void TokenizeSelector(const CString& text, CStringArray& tokens)
{
    if (text.Find(u' ') < 0) {
        tokens.Add(text);
        return;
    }
    bool inBrackets = false;
    CString current;
    int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        WCHAR c = text[i];
        if (c == u'[')
            inBrackets = true;
        else if (c == u']')
            inBrackets = false;
        if (c != u' ' || inBrackets) {
            current += c;
            continue;
        }
        if (!current.IsEmpty())
            tokens.Add(current);
        current.Empty();
        if (i == length - 1)
            break;
        WCHAR next = text[i + 1];
        if (next == u'+' || next == u'>' || next == u'~') {
            tokens.Add(CString(next));
            // Over the combinator and the blank the browser writes after it.
            i += 2;
        } else {
            tokens.Add(u" ");
        }
    }
    if (!current.IsEmpty())
        tokens.Add(current);
}

BOOL MatchesCSSSelector(LPCWSTR selectorText, IHTMLElement* element)
{
    try {
        CString text(selectorText ? selectorText : u"");
        text.Trim(u" \t\r\n");
        while (text.Replace(u"  ", u" ") > 0) {
        }
        if (text.IsEmpty())
            return TRUE;
        if (!element)
            return FALSE;

        CCSSSelectorRoot* selector = LookupSelectorCache(text);
        if (!selector) {
            CStringArray tokens;
            TokenizeSelector(text, tokens);
            if (tokens.IsEmpty())
                return FALSE;
            std::unique_ptr<CCSSSelectorRoot> made;
            if (tokens.GetSize() == 1)
                made.reset(new CCSSSelectorSimple(text));
            else
                made.reset(new CCSSSelectorComplex(text, tokens, tokens.GetUpperBound()));
            selector = CacheInsert(text, std::move(made));
        }
        return selector->Match(element);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return FALSE;
}
