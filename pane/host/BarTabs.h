// The bar's tabs as the bar dialog makes them from its table. Until their own
// views are built each is the tab base with its template and toolbar; the DOM
// tab keeps the element it was last asked to select.
#pragma once

#include "InfoBarTab.h"

class CTabDOM : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabDOM)
public:
    enum { IDD = 217 };
    CTabDOM();
    ~CTabDOM() override;
    UINT GetDialogId() override { return IDD; }

    // Held until the next selection.
    void SelectElementInTree(IHTMLElement* element);
    IHTMLElement* GetSelectedElement() const { return m_pSelectedElement; }

private:
    IHTMLElement* m_pSelectedElement;
};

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

class CTabInfo : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabInfo)
public:
    enum { IDD = 220 };
    CTabInfo();
    UINT GetDialogId() override { return IDD; }
};

class CTabHTMLValidator : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabHTMLValidator)
public:
    enum { IDD = 221 };
    CTabHTMLValidator();
    UINT GetDialogId() override { return IDD; }
};

class CTabResources : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabResources)
public:
    enum { IDD = 247 };
    CTabResources();
    UINT GetDialogId() override { return IDD; }
};
