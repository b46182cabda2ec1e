#include "BarTabs.h"

IMPLEMENT_DYNCREATE(CTabDOM, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabHTTP, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabScript, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabInfo, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabHTMLValidator, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabResources, CInfoBarTab)

// Each tab names its toolbar resource, its bitmap and the toolbar's control id.

CTabDOM::CTabDOM() : m_pSelectedElement(nullptr)
{
    m_nToolbarResID = 236;
    m_nToolbarBitmapID = 235;
    m_nToolbarCtrlID = 109;
}

CTabDOM::~CTabDOM()
{
    if (m_pSelectedElement)
        m_pSelectedElement->Release();
}

void CTabDOM::SelectElementInTree(IHTMLElement* element)
{
    if (element)
        element->AddRef();
    if (m_pSelectedElement)
        m_pSelectedElement->Release();
    m_pSelectedElement = element;
}

CTabHTTP::CTabHTTP()
{
    m_nToolbarResID = 252;
    m_nToolbarBitmapID = 251;
    m_nToolbarCtrlID = 116;
}

CTabScript::CTabScript()
{
    m_nToolbarResID = 247;
    m_nToolbarBitmapID = 248;
    m_nToolbarCtrlID = 114;
}

CTabInfo::CTabInfo()
{
    m_nToolbarResID = 250;
    m_nToolbarBitmapID = 249;
    m_nToolbarCtrlID = 115;
}

CTabHTMLValidator::CTabHTMLValidator()
{
    m_nToolbarResID = 244;
    m_nToolbarBitmapID = 246;
    m_nToolbarCtrlID = 113;
}

CTabResources::CTabResources()
{
    m_nToolbarResID = 253;
    m_nToolbarBitmapID = 254;
    m_nToolbarCtrlID = 119;
}
