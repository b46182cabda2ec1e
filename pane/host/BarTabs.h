// The bar's tabs as the bar dialog makes them from its table. Until their own
// views are built each is the tab base with its template and toolbar.
#pragma once

#include "InfoBarTab.h"
#include "TabDOM.h"
#include "TabHTMLValidator.h"

class CTabHTTP : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabHTTP)
public:
    enum { IDD = 218 };
    CTabHTTP();
    UINT GetDialogId() override { return IDD; }
};

class CTabScript : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabScript)
public:
    enum { IDD = 219 };
    CTabScript();
    UINT GetDialogId() override { return IDD; }
};
