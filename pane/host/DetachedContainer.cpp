#include "DetachedContainer.h"

#include "../resources/HostsIds.h"
#include "BrowserObjects.h"

static_assert(CDialogDetachedContainer::IDD == IDD_DETACHED_CONTAINER, "the window's template");

IMPLEMENT_DYNAMIC(CDialogDetachedContainer, CDialogEx)

BEGIN_MESSAGE_MAP(CDialogDetachedContainer, CDialogEx)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CDialogDetachedContainer::CDialogDetachedContainer(IWebBrowser2* browser, CWnd* parent)
    : CDialogEx(IDD, parent), m_pBrowser(browser)
{
    if (m_pBrowser)
        m_pBrowser->AddRef();
}

CDialogDetachedContainer::~CDialogDetachedContainer()
{
    if (m_pBrowser)
        m_pBrowser->Release();
}

void CDialogDetachedContainer::AttachAndShow()
{
    IKSTComponentManager2* manager = GetComponentManager(m_pBrowser);
    if (!manager)
        return;
    if (FAILED(manager->AttachHost(KST_UILOCATION_DETACHED, this, &m_pComponent)))
        HideHost();
    else
        ShowHost();
}

void CDialogDetachedContainer::ResizeComponent()
{
    if (!m_pComponent || !GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    ::MoveWindow(m_pComponent->GetHwnd(), 0, 0, client.Width(), client.Height(), TRUE);
}

void CDialogDetachedContainer::SetPageTitle(LPCWSTR title)
{
    CString text(u"Kestrel");
    if (title && *title)
        text.AppendFormat(u" - %s", title);
    SetWindowText(text);
}

void STDMETHODCALLTYPE CDialogDetachedContainer::OnFocusChange(BOOL) {}

HWND STDMETHODCALLTYPE CDialogDetachedContainer::GetHostWindow() { return GetSafeHwnd(); }

void STDMETHODCALLTYPE CDialogDetachedContainer::ReleaseComponent() { m_pComponent = nullptr; }

void STDMETHODCALLTYPE CDialogDetachedContainer::HideHost() { ShowWindow(SW_HIDE); }

void STDMETHODCALLTYPE CDialogDetachedContainer::ShowHost()
{
    ResizeComponent();
    ShowWindow(SW_SHOW);
}

int CDialogDetachedContainer::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    int result = CDialogEx::OnCreate(lpCreateStruct);
    if (result != -1) {
        if (HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_DETACHED_CONTAINER)))
            SetIcon(icon, FALSE);
    }
    return result;
}

void CDialogDetachedContainer::OnSize(UINT nType, int cx, int cy)
{
    CDialogEx::OnSize(nType, cx, cy);
    if (!m_pComponent)
        return;
    HWND content = m_pComponent->GetHwnd();
    ::MoveWindow(content, 0, 0, cx, cy, TRUE);
    ::InvalidateRect(content, nullptr, TRUE);
}

// Showing or hiding the window by any means keeps the manager's visible
// state, and the tabs' show and hide calls, in step with it.
void CDialogDetachedContainer::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogEx::OnShowWindow(bShow, nStatus);
    IKSTComponentManager2* manager = GetComponentManager(m_pBrowser);
    if (!manager)
        return;
    if (bShow)
        manager->Show();
    else
        manager->Hide();
}

// The close button only hides the bar; the window is kept for the next show.
void CDialogDetachedContainer::OnSysCommand(UINT nID, LPARAM lParam)
{
    CDialogEx::OnSysCommand(nID, lParam);
    if ((nID & 0xFFF0) == SC_CLOSE) {
        if (IKSTComponentManager2* manager = GetComponentManager(m_pBrowser))
            manager->Hide();
    }
}
