// The bar's tabs as the bar dialog makes them from its table. Until their own
// views are built each is the tab base with its template and toolbar; the DOM
// tab keeps the element it was last asked to select.
#pragma once

#include "InfoBarTab.h"

class CTabDOM;

// The DOM tab made on each browser thread, so that "Inspect Element" can find
// the one of its thread. Shared by every browser thread of the process: each
// call takes the map's own lock and nothing else.
namespace DomTabsByThread {
void Add(DWORD threadId, CTabDOM* tab);
// Only while the entry is still `tab`: a newer tab of the thread stays.
void Remove(DWORD threadId, CTabDOM* tab);
// The lock is left before returning; the tab belongs to `threadId`, so only
// that thread may use what it gets.
CTabDOM* Find(DWORD threadId);
}  // namespace DomTabsByThread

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

protected:
    // Enters the tab in DomTabsByThread once its window is made.
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    IHTMLElement* m_pSelectedElement;
    const DWORD m_dwThreadId;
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

class CTabHTMLValidator : public CInfoBarTab {
    DECLARE_DYNCREATE(CTabHTMLValidator)
public:
    enum { IDD = 221 };
    CTabHTMLValidator();
    UINT GetDialogId() override { return IDD; }
};
