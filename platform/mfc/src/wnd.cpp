#include <mutex>
#include <unordered_map>
#include <vector>

#include <afxwin.h>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// ---------------------------------------------------------------------------
// Command targets

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

DWORD CCmdTarget::ExternalRelease()
{
    long n = --m_dwRef;
    if (n == 0) OnFinalRelease();
    return (DWORD)n;
}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* PASCAL CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                            UINT nID)
{
    for (; lpEntry->nSig != AfxSig_end; ++lpEntry) {
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID && nID <= lpEntry->nLastID)
            return lpEntry;
    }
    return nullptr;
}

void CCmdTarget::BeginWaitCursor() {}
void CCmdTarget::EndWaitCursor() {}
void CCmdTarget::RestoreWaitCursor() {}

namespace {

template <typename Fn>
Fn As(AFX_PMSG pfn)
{
    return reinterpret_cast<Fn>(pfn);
}

}  // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    UINT nMsg = 0;
    if (nCode != (int)CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD((UINT)nCode);
        nCode = LOWORD((UINT)nCode);
    }
    if (nMsg == 0) nMsg = WM_COMMAND;

    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map->lpEntries, nMsg, (UINT)nCode, nID);
        if (!e) continue;
        if (pHandlerInfo) return TRUE;
        AFX_NOTIFY* notify = static_cast<AFX_NOTIFY*>(pExtra);
        switch (e->nSig) {
        case AfxSigCmd_v:
            (this->*e->pfn)();
            return TRUE;
        case AfxSigCmd_b:
            return (this->*As<BOOL (CCmdTarget::*)()>(e->pfn))();
        case AfxSigCmd_RANGE:
            (this->*As<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
            return TRUE;
        case AfxSigCmd_EX:
            return (this->*As<BOOL (CCmdTarget::*)(UINT)>(e->pfn))(nID);
        case AfxSigCmdUI: {
            CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
            ui->m_bContinueRouting = FALSE;
            (this->*As<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(ui);
            return !ui->m_bContinueRouting;
        }
        case AfxSigCmdUI_RANGE: {
            CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
            ui->m_bContinueRouting = FALSE;
            (this->*As<void (CCmdTarget::*)(CCmdUI*, UINT)>(e->pfn))(ui, nID);
            return !ui->m_bContinueRouting;
        }
        case AfxSigNotify_v:
            (this->*As<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(notify->pNMHDR, notify->pResult);
            return TRUE;
        case AfxSigNotify_b:
            return (this->*As<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(notify->pNMHDR, notify->pResult);
        case AfxSigNotify_RANGE:
            (this->*As<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(nID, notify->pNMHDR, notify->pResult);
            return TRUE;
        case AfxSigNotify_EX:
            return (this->*As<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(nID, notify->pNMHDR,
                                                                                     notify->pResult);
        default:
            return FALSE;
        }
    }
    return FALSE;
}

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pOther(nullptr), m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE), m_nIndexMax(0), m_pParentMenu(nullptr)
{
}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    else if (m_pOther) m_pOther->EnableWindow(bOn);
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther) m_pOther->SendMessage(BM_SETCHECK, nCheck, 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pMenu) m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, lpszText);
    else if (m_pOther) m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, (void*)1);
        Enable(hasHandler);
    }
    return handled;
}

// ---------------------------------------------------------------------------
// Handle maps

namespace {

struct PermanentMap {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> map;
};

PermanentMap& Permanent()
{
    static PermanentMap* m = new PermanentMap;
    return *m;
}

struct TempMap {
    std::unordered_map<HWND, CWnd*> map;
    ~TempMap()
    {
        for (auto& [h, w] : map) {
            w->m_hWnd = nullptr;
            delete w;
        }
    }
};
thread_local TempMap t_temp;
thread_local int t_tempLocks = 0;

thread_local CWnd* t_pWndInit = nullptr;
thread_local MSG t_lastSent = {};

void Subclass(CWnd* pWnd, HWND hWnd)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    if (old != AfxWndProc) {
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
        *pWnd->GetSuperWndProcAddr() = old;
    }
}

}  // namespace

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd) return nullptr;
    PermanentMap& p = Permanent();
    std::lock_guard<std::mutex> hold(p.lock);
    auto it = p.map.find(hWnd);
    return it == p.map.end() ? nullptr : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hWnd)) return w;
    auto it = t_temp.map.find(hWnd);
    if (it != t_temp.map.end()) return it->second;
    CWnd* w = new CWnd;
    w->m_hWnd = hWnd;
    t_temp.map.emplace(hWnd, w);
    return w;
}

void PASCAL CWnd::DeleteTempMap()
{
    auto map = std::move(t_temp.map);
    t_temp.map.clear();
    for (auto& [h, w] : map) {
        w->m_hWnd = nullptr;
        delete w;
    }
}

void AFXAPI AfxLockTempMaps() { ++t_tempLocks; }

void AfxDeleteGdiTempMaps();  // gdi.cpp
void AfxDeleteMenuTempMap();  // menu.cpp

BOOL AFXAPI AfxUnlockTempMaps(BOOL bDeleteTemps)
{
    if (t_tempLocks > 0 && --t_tempLocks > 0) return FALSE;
    if (bDeleteTemps) {
        CWnd::DeleteTempMap();
        AfxDeleteGdiTempMaps();
        AfxDeleteMenuTempMap();
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// CWnd

CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_pfnSuper(nullptr), m_hWndOwner(nullptr), m_nModalResult(0) {}

CWnd::CWnd(HWND hWnd) : CWnd() { m_hWnd = hWnd; }

CWnd::~CWnd()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
    if (t_pWndInit == this) t_pWndInit = nullptr;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew) return FALSE;
    PermanentMap& p = Permanent();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.map.count(hWndNew)) return FALSE;
        p.map[hWndNew] = this;
    }
    // A temporary wrapper of the same window gives way.
    auto it = t_temp.map.find(hWndNew);
    if (it != t_temp.map.end()) {
        CWnd* temp = it->second;
        t_temp.map.erase(it);
        temp->m_hWnd = nullptr;
        delete temp;
    }
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        PermanentMap& p = Permanent();
        std::lock_guard<std::mutex> hold(p.lock);
        auto it = p.map.find(h);
        if (it != p.map.end() && it->second == this) p.map.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
    PreSubclassWindow();
    Subclass(this, hWnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), (int)nID);
    return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    WNDPROC* super = GetSuperWndProcAddr();
    if (m_hWnd && *super) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
        *super = nullptr;
    }
    return Detach();
}

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) { t_pWndInit = pWnd; }

BOOL AFXAPI AfxUnhookWindowCreate()
{
    bool pending = t_pWndInit != nullptr;
    t_pWndInit = nullptr;
    return pending;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    reinterpret_cast<HMENU>((UINT_PTR)nID), (LPVOID)pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), reinterpret_cast<HMENU>((UINT_PTR)nID),
                    lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName ? lpszClassName : AfxRegisterWndClass(CS_DBLCLKS);
    cs.lpszName = lpszWindowName;
    cs.style = (LONG)dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    CWnd* outer = t_pWndInit;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    bool unattached = t_pWndInit == this;
    t_pWndInit = outer;
    if (!hWnd) {
        // An attached window that failed was detached (and perhaps deleted,
        // by PostNcDestroy) at WM_NCDESTROY; one never attached ends here.
        if (unattached) PostNcDestroy();
        return FALSE;
    }
    // A class of another procedure (a control) is subclassed once made.
    if (unattached && !m_hWnd) {
        if (!Attach(hWnd)) return FALSE;
        Subclass(this, hWnd);
    }
    return m_hWnd == hWnd;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    bool permanent = FromHandlePermanent(h) == this;
    BOOL ok = ::DestroyWindow(h);
    // WM_NCDESTROY detached a permanent object; a temporary one lets go here.
    if (!permanent) m_hWnd = nullptr;
    return ok;
}

const MSG* PASCAL CWnd::GetCurrentMessage() { return &t_lastSent; }

LRESULT CWnd::Default()
{
    return DefWindowProc(t_lastSent.message, t_lastSent.wParam, t_lastSent.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) { return FALSE; }

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* pWnd = FromHandlePermanent(h);
        if (pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateInput(LPMSG lpMsg)
{
    bool key = lpMsg->message >= WM_KEYFIRST && lpMsg->message <= WM_KEYLAST;
    bool mouse = lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST;
    if (!key && !mouse) return FALSE;
    return IsDialogMessage(lpMsg);
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageW(m_hWnd, lpMsg); }

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    MSG saved = t_lastSent;
    t_lastSent.hwnd = hWnd;
    t_lastSent.message = nMsg;
    t_lastSent.wParam = wParam;
    t_lastSent.lParam = lParam;
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        // An exception must not cross the window manager.
        e->Delete();
        result = 0;
    }
    // A handler of WM_NCDESTROY that did not call the base leaves the
    // object attached to a dead handle.
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) pWnd->CWnd::OnNcDestroy();
    t_lastSent = saved;
    return result;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) {
        // The first message of a window being made by CWnd::CreateEx.
        // Dialogs attach through AfxDlgProc instead, so a dialog's controls
        // do not take its place.
        CWnd* init = t_pWndInit;
        if (init && !init->m_hWnd && !init->IsKindOf(RUNTIME_CLASS(CDialog))) {
            t_pWndInit = nullptr;
            if (init->Attach(hWnd)) {
                Subclass(init, hWnd);
                pWnd = init;
            }
        }
        if (!pWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    }
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

void CWnd::OnNcDestroy()
{
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd == this) thread->m_pMainWnd = nullptr;
    LONG_PTR proc = ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC);
    Default();
    if (m_pfnSuper && ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == proc)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
}

// ---------------------------------------------------------------------------
// Message dispatch

const AFX_MSGMAP* PASCAL CWnd::GetThisMessageMap()
{
    typedef CWnd ThisClass;
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_WM_DRAWITEM()
        ON_WM_MEASUREITEM()
        ON_WM_CTLCOLOR()
        ON_WM_NCDESTROY()
        ON_WM_HSCROLL()
        ON_WM_VSCROLL()
        {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

CPoint PointOf(LPARAM lParam) { return CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)); }

}  // namespace

BOOL CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    AFX_PMSGW pfn = static_cast<AFX_PMSGW>(e->pfn);
    LRESULT r = 0;
    switch (e->nSig) {
    case AfxSig_i_CREATE:
        r = (this->*reinterpret_cast<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case AfxSig_v_v:
        (this->*pfn)();
        break;
    case AfxSig_b_v:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)()>(pfn))();
        break;
    case AfxSig_v_u_ii:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, int, int)>(pfn))((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_v_ii:
        (this->*reinterpret_cast<void (CWnd::*)(int, int)>(pfn))((short)LOWORD(lParam), (short)HIWORD(lParam));
        break;
    case AfxSig_b_D:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        break;
    case AfxSig_v_D:
        (this->*reinterpret_cast<void (CWnd::*)(CDC*)>(pfn))(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        break;
    case AfxSig_v_up:
        (this->*reinterpret_cast<void (CWnd::*)(UINT_PTR)>(pfn))((UINT_PTR)wParam);
        break;
    case AfxSig_v_u_p:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CPoint)>(pfn))((UINT)wParam, PointOf(lParam));
        break;
    case AfxSig_b_u_s_p:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(UINT, short, CPoint)>(pfn))(LOWORD(wParam), (short)HIWORD(wParam),
                                                                                 PointOf(lParam));
        break;
    case AfxSig_v_u_u_u:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam),
                                                                         HIWORD(lParam));
        break;
    case AfxSig_b_W_u_u:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
            CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_i_W_u_u:
        r = (this->*reinterpret_cast<int (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
            CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_v_W_p:
        (this->*reinterpret_cast<void (CWnd::*)(CWnd*, CPoint)>(pfn))(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                      PointOf(lParam));
        break;
    case AfxSig_h_D_W_u: {
        UINT kind = message == WM_CTLCOLOR ? (UINT)HIWORD(lParam) : message - WM_CTLCOLORMSGBOX;
        r = reinterpret_cast<LRESULT>((this->*reinterpret_cast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(pfn))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind));
        break;
    }
    case AfxSig_h_D_u:
        r = reinterpret_cast<LRESULT>((this->*reinterpret_cast<HBRUSH (CWnd::*)(CDC*, UINT)>(pfn))(
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), (UINT)(message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX)));
        break;
    case AfxSig_v_i_DRAW:
        (this->*reinterpret_cast<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(pfn))(
            (int)wParam, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        r = TRUE;
        break;
    case AfxSig_v_i_MEASURE:
        (this->*reinterpret_cast<void (CWnd::*)(int, LPMEASUREITEMSTRUCT)>(pfn))(
            (int)wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        r = TRUE;
        break;
    case AfxSig_v_MINMAX:
        (this->*reinterpret_cast<void (CWnd::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam));
        break;
    case AfxSig_v_b_u:
        (this->*reinterpret_cast<void (CWnd::*)(BOOL, UINT)>(pfn))((BOOL)wParam, (UINT)lParam);
        break;
    case AfxSig_v_b:
        (this->*reinterpret_cast<void (CWnd::*)(BOOL)>(pfn))((BOOL)wParam);
        break;
    case AfxSig_v_u_l:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, LPARAM)>(pfn))((UINT)wParam, lParam);
        break;
    case AfxSig_v_W: {
        // WM_CAPTURECHANGED names the window in lParam, focus messages in wParam.
        HWND other = reinterpret_cast<HWND>(message == WM_CAPTURECHANGED ? (WPARAM)lParam : wParam);
        (this->*reinterpret_cast<void (CWnd::*)(CWnd*)>(pfn))(CWnd::FromHandle(other));
        break;
    }
    case AfxSig_u_v:
        r = (this->*reinterpret_cast<UINT (CWnd::*)()>(pfn))();
        break;
    case AfxSig_l_v:
        r = (this->*reinterpret_cast<LRESULT (CWnd::*)()>(pfn))();
        break;
    case AfxSig_l_p:
        r = (this->*reinterpret_cast<LRESULT (CWnd::*)(CPoint)>(pfn))(PointOf(lParam));
        break;
    case AfxSig_l_w_l:
        r = (this->*reinterpret_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
        break;
    case AfxSig_v_u_u_S:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pfn))(
            LOWORD(wParam), HIWORD(wParam), static_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))));
        break;
    case AfxSig_v_u_W_b:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(
            LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        break;
    case AfxSig_v_POS:
        (this->*reinterpret_cast<void (CWnd::*)(WINDOWPOS*)>(pfn))(reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    case AfxSig_v_u_cs:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, LPCTSTR)>(pfn))((UINT)wParam, reinterpret_cast<LPCTSTR>(lParam));
        break;
    case AfxSig_v_M_u_b:
        (this->*reinterpret_cast<void (CWnd::*)(CMenu*, UINT, BOOL)>(pfn))(
            CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case AfxSig_b_W_COPY:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(pfn))(
            CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
        break;
    case AfxSig_v_u_r:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, LPRECT)>(pfn))((UINT)wParam, reinterpret_cast<LPRECT>(lParam));
        r = TRUE;
        break;
    case AfxSig_v_b_NCCALC:
        (this->*reinterpret_cast<void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*)>(pfn))(
            (BOOL)wParam, reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
        break;
    case AfxSig_v_u_u:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT)>(pfn))((UINT)wParam, (UINT)lParam);
        break;
    case AfxSig_v_i_u:
        (this->*reinterpret_cast<void (CWnd::*)(int, UINT)>(pfn))((int)wParam, (UINT)lParam);
        break;
    default:
        return FALSE;
    }
    if (pResult) *pResult = r;
    return TRUE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (pResult) *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
        LRESULT local = 0;
        LRESULT* result = pResult ? pResult : &local;
        return nm && nm->hwndFrom && OnNotify(wParam, lParam, result);
    }
    // The WM_CTLCOLORxxx messages all go to the one WM_CTLCOLOR handler.
    UINT lookup = message;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) lookup = WM_CTLCOLOR;

    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage == 0xC000) {
                // A registered message: nSig holds the address of its number.
                if (message < 0xC000 || *reinterpret_cast<const UINT*>(e->nSig) != message) continue;
                AFX_PMSGW pfn = static_cast<AFX_PMSGW>(e->pfn);
                LRESULT r = (this->*reinterpret_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
                if (pResult) *pResult = r;
                return TRUE;
            }
            if (e->nMessage != lookup || e->nCode != 0 || e->nID != 0) continue;
            return DispatchEntry(e, message, wParam, lParam, pResult);
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // A menu or an accelerator.
        if (nID == 0) return FALSE;
        nCode = CN_COMMAND;
    } else {
        if (ReflectLastMsg(hWndCtrl)) return TRUE;
        if (nID == 0) return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectLastMsg(nm->hwndFrom, pResult)) return TRUE;
    AFX_NOTIFY notify{pResult, nm};
    return OnCmdMsg((UINT)nm->idFrom, (int)MAKELONG((WORD)nm->code, WM_NOTIFY), &notify, nullptr);
}

BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* child = FromHandlePermanent(hWndChild);
    return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    const MSG* m = GetCurrentMessage();
    return OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
        int nCode = HIWORD(wParam);
        if (CCmdTarget::OnCmdMsg(0, (int)MAKELONG((WORD)nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
            if (pResult) *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
        LRESULT local = 0;
        AFX_NOTIFY notify{pResult ? pResult : &local, nm};
        return CCmdTarget::OnCmdMsg(0, (int)MAKELONG((WORD)nm->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    default:
        break;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
            const AFX_MSGMAP_ENTRY* e = FindMessageEntry(map->lpEntries, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
            if (!e) continue;
            LRESULT r = 0;
            DispatchEntry(e, WM_REFLECT_BASE + message, wParam, lParam, &r);
            if (!r) return FALSE;  // no brush: the parent decides
            if (pResult) *pResult = r;
            return TRUE;
        }
    }
    return FALSE;
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    LRESULT lResult = 0;
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &lResult)) return reinterpret_cast<HBRUSH>(lResult);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct && lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
    Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType != ODT_MENU &&
        ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
        return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
    Default();
}

// ---------------------------------------------------------------------------
// Owners, text, geometry

HWND PASCAL CWnd::GetSafeOwner_(HWND hParent, HWND* pWndTop)
{
    HWND hWnd = hParent;
    if (!hWnd) {
        CWnd* main = AfxGetMainWnd();
        hWnd = main ? main->m_hWnd : nullptr;
    }
    while (hWnd && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
    HWND hWndTop = hWnd;
    if (pWndTop) {
        if (hWndTop && hWndTop != hWnd && ::IsWindowEnabled(hWndTop)) {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        } else {
            *pWndTop = nullptr;
        }
    }
    return hWnd;
}

CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop)
{
    return CWnd::FromHandle(GetSafeOwner_(pParent->GetSafeHwnd(), pWndTop));
}

HWND AFXAPI AfxGetSafeOwner(CWnd* pParent, HWND* phTopLevel)
{
    return CWnd::GetSafeOwner_(pParent->GetSafeHwnd(), phTopLevel);
}

CWnd* CWnd::GetOwner() const
{
    return m_hWndOwner ? CWnd::FromHandle(m_hWndOwner) : GetParent();
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    while (h && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return CWnd::FromHandle(h);
}

CWnd* CWnd::GetParentOwner() const
{
    HWND h = m_hWnd;
    HWND parent;
    while ((::GetWindowLongW(h, GWL_STYLE) & WS_CHILD) && (parent = ::GetParent(h)) != nullptr) h = parent;
    return CWnd::FromHandle(h);
}

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = (DWORD)::GetWindowLongW(hWnd, GWL_STYLE);
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) return FALSE;
    ::SetWindowLongW(hWnd, GWL_STYLE, (LONG)newStyle);
    if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = (DWORD)::GetWindowLongW(hWnd, GWL_EXSTYLE);
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) return FALSE;
    ::SetWindowLongW(hWnd, GWL_EXSTYLE, (LONG)newStyle);
    if (nFlags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& rString) const
{
    int n = ::GetWindowTextLengthW(m_hWnd);
    if (n <= 0) {
        rString.Empty();
        return;
    }
    LPWSTR buf = rString.GetBuffer(n + 1);
    int got = ::GetWindowTextW(m_hWnd, buf, n + 1);
    rString.ReleaseBuffer(got < 0 ? 0 : got);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (!h) {
        rString.Empty();
        return 0;
    }
    CWnd w(h);
    w.GetWindowText(rString);
    w.m_hWnd = nullptr;
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    CString text;
    if (bSigned) text.Format(u"%d", (int)nValue);
    else text.Format(u"%u", nValue);
    SetDlgItemText(nID, text);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    CString text;
    GetDlgItemText(nID, text);
    text.Trim();
    bool neg = false;
    int i = 0;
    if (bSigned && i < text.GetLength() && text[i] == u'-') {
        neg = true;
        ++i;
    }
    bool any = false;
    unsigned long long v = 0;
    for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        v = v * 10 + (text[i] - u'0');
        if (v > 0xFFFFFFFFull) {
            any = false;
            break;
        }
    }
    bool ok = any && i == text.GetLength() && (!bSigned || v <= (neg ? 0x80000000ull : 0x7FFFFFFFull));
    if (lpTrans) *lpTrans = ok;
    if (!ok) return 0;
    return neg ? (UINT)(-(long long)v) : (UINT)v;
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) CheckDlgButton(id, id == nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (IsDlgButtonChecked(id)) return id;
    return 0;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return CWnd::FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    return CWnd::FromHandle(
        ::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT)
{
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, GetExStyle());
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT area;
    HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (GetStyle() & WS_CHILD) owner = ::GetParent(m_hWnd);
    if (owner) {
        ::GetWindowRect(owner, &area);
    } else {
        area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT mine;
    ::GetWindowRect(m_hWnd, &mine);
    int w = mine.right - mine.left, h = mine.bottom - mine.top;
    POINT pos = {(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
    if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &pos);
    ::SetWindowPos(m_hWnd, nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (bOnlyPerm) {
            if (CWnd* w = FromHandlePermanent(child)) w->SendMessage(message, wParam, lParam);
        } else {
            ::SendMessageW(child, message, wParam, lParam);
        }
        if (bDeep && ::GetWindow(child, GW_CHILD)) {
            CWnd w(child);
            w.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            w.m_hWnd = nullptr;
        }
    }
}

void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

BOOL AfxAskPersonInModalDialog(CWnd* pWnd, BOOL* pUsedDefault);  // dialog.cpp

int CWnd::RunModalLoop(DWORD dwFlags)
{
    if (!(m_nFlags & WF_CONTINUEMODAL)) return m_nModalResult;
    m_nFlags |= WF_MODALLOOP;
    bool showIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    bool waiting = false;
    HWND parent = ::GetParent(m_hWnd);
    MSG msg;
    auto quit = [this] {
        // WM_QUIT ends the run and goes on to the outer loop.
        ::PostQuitMessage(0);
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return -1;
    };
    while (ContinueModal()) {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                showIdle = false;
            }
            if (!(dwFlags & MLF_NOIDLEMSG) && parent)
                ::SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
            if (!ContinueModal()) break;
            if (!waiting && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                BOOL usedDefault = FALSE;
                if (!AfxAskPersonInModalDialog(this, &usedDefault)) {
                    waiting = true;
                } else if (usedDefault && ContinueModal()) {
                    // Escape did nothing: nobody is left to close it.
                    while (ContinueModal() && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
                        if (!AfxPumpMessage()) return quit();
                    if (ContinueModal()) {
                        if (CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, this)) dlg->EndDialog(IDCANCEL);
                        else EndModalLoop(IDCANCEL);
                    }
                }
                continue;
            }
        }
        if (!AfxPumpMessage()) return quit();
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Painting, input and menus

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }

CWnd* CWnd::SetFocus() { return CWnd::FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return CWnd::FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return CWnd::FromHandle(::SetCapture(m_hWnd)); }
CWnd* PASCAL CWnd::GetCapture() { return CWnd::FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return CWnd::FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetActiveWindow() { return CWnd::FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (!lpszCaption) lpszCaption = AfxGetAppName();
    return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : u"", nType);
}

BOOL CWnd::SetWindowTheme(LPCWSTR pszSubAppName, LPCWSTR pszSubIdList)
{
    HMODULE theme = ::LoadLibraryW(u"UXTHEME.DLL");
    if (!theme) return FALSE;
    typedef HRESULT(WINAPI * SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);
    auto fn = reinterpret_cast<SetWindowThemeFn>(::GetProcAddress(theme, "SetWindowTheme"));
    HRESULT hr = fn ? fn(m_hWnd, pszSubAppName, pszSubIdList) : E_NOTIMPL;
    ::FreeLibrary(theme);
    return SUCCEEDED(hr);
}
