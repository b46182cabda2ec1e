#include "BarTabs.h"

IMPLEMENT_DYNCREATE(CTabHTTP, CInfoBarTab)
IMPLEMENT_DYNCREATE(CTabScript, CInfoBarTab)

// Each tab names its toolbar resource, its bitmap and the toolbar's control id.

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
