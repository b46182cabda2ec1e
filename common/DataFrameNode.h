// The item data of a document or frame in the lists that show a page's
// documents: the spy dialog's tree and the tabs' frame-list combo.
#pragma once

#include <afx.h>

struct IHTMLDocument2;

class CDataFrameNode {
public:
    // Holds the document and reads its three texts at once.
    explicit CDataFrameNode(IHTMLDocument2* document);
    virtual ~CDataFrameNode();
    CDataFrameNode(const CDataFrameNode&) = delete;
    CDataFrameNode& operator=(const CDataFrameNode&) = delete;

    IHTMLDocument2* m_document = nullptr;
    CString m_url;                // empty when it cannot be read
    CString m_sourceServed;       // as the server sent it; empty when unknown
    CString m_sourceInterpreted;  // the document element's outerHTML
};
