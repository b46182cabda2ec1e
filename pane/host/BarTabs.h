// The bar's tabs as the bar dialog makes them from its table. Until their own
// views are built each is the tab base with its template and toolbar.
#pragma once

#include "InfoBarTab.h"
#include "TabDOM.h"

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

class CTabHTMLValidator : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabHTMLValidator)
public:
    enum { IDD = 221 };
    CTabHTMLValidator();
    UINT GetDialogId() override { return IDD; }
};
