// The item data of the inspection tabs' trees and lists. A node is made with
// its item, stored as the item's data and deleted by the owning tab when the
// item goes; the counted references keep the page objects alive that long.
#pragma once

#include <afx.h>
#include <commctrl.h>

#include <mshtml.h>

#include <atlbase.h>

// What a DOM tab item stands for; the views and the editing turn on it.
enum DOMNodeKind {
    DOMNodeElement = 1,            // an element, or a comment element (comment flag)
    DOMNodeScriptSource = 2,       // the fetched source of an external script
    DOMNodeLinkedStyleSheet = 3,   // a style sheet with an address
    DOMNodeInlineStyleSheet = 4,   // a style sheet without one
    DOMNodeStyleSheetSource = 5,   // the fetched text of a linked style sheet
    DOMNodeStyleRule = 6,          // one rule of a sheet
    DOMNodeText = 7,               // a text node of the page
};

class CDataDOMNode {
public:
    // Kinds 2 to 6; the builder sets the text afterwards.
    CDataDOMNode(int nKind, const CString& strFramePath);
    // An element of the page (kind 1); a reference to the element is taken.
    CDataDOMNode(int nKind, IHTMLElement* pElement, int nFrame, const CString& strFramePath, int nFrameCounter,
                 const CString& strBaseURL, HTREEITEM hItem);
    virtual ~CDataDOMNode();

    // Kind 1 or 7 with a page object: a node that "Delete node" can remove.
    BOOL IsPageNode() const;
    BOOL CanEditOuterHTML() const;
    BOOL HasURL() const;
    // The element's link target as an absolute address; empty when it has none.
    CString GetURL() const;
    // The node an entry of the Links, Images, Forms or Scripts lists carries;
    // null when memory runs out.
    CDataDOMNode* Clone() const;

    int m_nKind;
    CComPtr<IHTMLElement> m_pElement;
    CComPtr<IHTMLDOMNode> m_pNode;  // kind 7: what Apply and Delete work on
    CString m_strText;
    int m_nFrame;  // a FRAME or IFRAME whose own frame path is m_strFramePath
    CString m_strFramePath;
    int m_nComment;
    int m_nFrameCounter;
    CString m_strBaseURL;
    HTREEITEM m_hItem;
    // At most one of these is set.
    HTREEITEM m_hLinksItem;
    HTREEITEM m_hImagesItem;
    HTREEITEM m_hFormsItem;
    HTREEITEM m_hScriptsItem;

    CDataDOMNode(const CDataDOMNode&) = delete;
    CDataDOMNode& operator=(const CDataDOMNode&) = delete;

private:
    // The element's tag name when the node is an element that is not a
    // comment and the name can be read.
    BOOL GetElementTagName(CString& strTagName) const;
};

class CDataJSNode {
public:
    CDataJSNode(int nKind, IHTMLDocument2* pDocument, const CString& strText);
    CDataJSNode(int nKind, IHTMLDocument2* pDocument, int nArgumentCount, const CString& strText);
    virtual ~CDataJSNode();

    int m_nKind;  // 1 a document or frame, 2 a script function
    CComPtr<IHTMLDocument2> m_pDocument;
    int m_nArgumentCount;
    CString m_strText;

    CDataJSNode(const CDataJSNode&) = delete;
    CDataJSNode& operator=(const CDataJSNode&) = delete;
};

class CDataValidatorMessageNode {
public:
    // A message of the validator engine, kept as the engine gives it.
    CDataValidatorMessageNode(const CString& strText, int nType, int nLine, int nColumn, int nLength);
    // One line of HTML Tidy's report.
    explicit CDataValidatorMessageNode(const CString& strReportLine);
    virtual ~CDataValidatorMessageNode();

    CString m_strText;
    int m_nType;
    // -1 when the back end gives none.
    int m_nLine;
    int m_nColumn;
    int m_nLength;
};
