#include "DataFrameNode.h"

#include <mshtml.h>

#include "Utilities.h"

namespace {

CString OuterHtml(IHTMLDocument2* document)
{
    CString text;
    IHTMLDocument3* document3 = nullptr;
    if (FAILED(document->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&document3))) || !document3)
        return text;
    IHTMLElement* root = nullptr;
    if (SUCCEEDED(document3->get_documentElement(&root)) && root) {
        BSTR html = nullptr;
        if (SUCCEEDED(root->get_outerHTML(&html)) && html)
            text = html;
        SysFreeString(html);
        root->Release();
    }
    document3->Release();
    return text;
}

}  // namespace

CDataFrameNode::CDataFrameNode(IHTMLDocument2* document) : m_document(document)
{
    if (!m_document)
        return;
    m_document->AddRef();
    BSTR url = nullptr;
    if (SUCCEEDED(m_document->get_URL(&url)) && url)
        m_url = url;
    SysFreeString(url);
    if (!GetDocumentSource(m_document, m_sourceServed))
        m_sourceServed.Empty();
    m_sourceInterpreted = OuterHtml(m_document);
}

CDataFrameNode::~CDataFrameNode()
{
    if (m_document)
        m_document->Release();
}
