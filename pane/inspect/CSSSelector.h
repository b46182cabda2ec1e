// Tells whether a style rule's selector text matches a live element, for
// browsers that cannot say which rules apply. Parsed selectors are kept in a
// process-wide cache until module stop.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include <mshtml.h>

enum CSSAttributeOperator {
    CSSAttributeOperatorOther = 0,  // never matches
    CSSAttributeOperatorExists = 1,
    CSSAttributeOperatorEquals = 2,     // =
    CSSAttributeOperatorDashMatch = 3,  // |=
    CSSAttributeOperatorPrefix = 4,     // ^=
    CSSAttributeOperatorContains = 5,   // *=
    CSSAttributeOperatorSuffix = 6,     // $=
    CSSAttributeOperatorIncludes = 7,   // ~=
};

enum CSSCombinator {
    CSSCombinatorNone = 0,        // never matches
    CSSCombinatorAll = 1,         // matches everything
    CSSCombinatorJuxtaposed = 2,  // two compounds with nothing between
    CSSCombinatorAdjacent = 3,    // +
    CSSCombinatorChild = 4,       // >
    CSSCombinatorDescendant = 5,  // a blank
    CSSCombinatorSibling = 6,     // ~
};

class CCSSSelectorRoot {
public:
    explicit CCSSSelectorRoot(const CString& text) : m_strText(text) {}
    virtual ~CCSSSelectorRoot() {}
    virtual BOOL Match(IHTMLElement* element) const = 0;

    CString m_strText;

    CCSSSelectorRoot(const CCSSSelectorRoot&) = delete;
    CCSSSelectorRoot& operator=(const CCSSSelectorRoot&) = delete;
};

class CCSSSelectorAttribute : public CCSSSelectorRoot {
public:
    // The name and value as written; the operator as its text ("", "=", "|=", ...).
    CCSSSelectorAttribute(const CString& text, const CString& name, const CString& op, const CString& value);
    BOOL Match(IHTMLElement* element) const override;

    CSSAttributeOperator m_operator;
    CString m_strName;
    CString m_strValue;
};

class CCSSSelectorSimple : public CCSSSelectorRoot {
public:
    explicit CCSSSelectorSimple(const CString& text);
    ~CCSSSelectorSimple() override;
    BOOL Match(IHTMLElement* element) const override;

    BYTE m_bMatchesNothing = FALSE;
    BYTE m_bMatchesAll = FALSE;
    CStringArray m_classNames;
    CString m_strId;
    CString m_strTagName;
    CArray<CCSSSelectorAttribute*, CCSSSelectorAttribute*> m_attributes;  // owned
    BYTE m_bFirstChild = FALSE;

private:
    void StorePart(WCHAR opener, const CString& part);
};

class CCSSSelectorComplex : public CCSSSelectorRoot {
public:
    // Made from the tokens 0 to `last`; the parts come from SelectorCache and
    // are put there when new.
    CCSSSelectorComplex(const CString& text, const CStringArray& tokens, INT_PTR last);
    BOOL Match(IHTMLElement* element) const override;

    CSSCombinator m_combinator = CSSCombinatorNone;
    CCSSSelectorSimple* m_pSubject = nullptr;  // shared, held by the cache
    CCSSSelectorRoot* m_pLeft = nullptr;       // shared, held by the cache
};

// Compounds and combinators in turn; a blank outside brackets between two
// compounds is the token " ".
void TokenizeSelector(const CString& text, CStringArray& tokens);

BOOL MatchesCSSSelector(LPCWSTR selectorText, IHTMLElement* element);

// Deletes every cached selector; once, at module stop.
void FreeSelectorCache();

// The cached selector of exactly this text, or null.
CCSSSelectorRoot* LookupSelectorCache(const CString& text);
