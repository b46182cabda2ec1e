// The class library's window layer: module state, command targets and
// message maps, windows, device contexts and drawing objects, menus, threads
// and the application, dialogs and the standard controls.
#pragma once

#include <atomic>
#include <memory>

#include "afx.h"

#include <winuser.h>
#include <wingdi.h>

#include "atltypes.h"
#include "kestrel/afx_user_compat.h"

// These names are declared ahead because the module state, message-map and command-UI types below
// hold pointers to them before their definitions. Until the full class appears, code here may use
// them by pointer or reference but may not touch a member.
class CCmdTarget;
class CWnd;
class CWinThread;
class CWinApp;
class CDC;
class CMenu;
class CDialog;
class CScrollBar;
class CCmdUI;
class CDataExchange;
class CGdiObject;
class CPen;
class CBrush;
class CFont;
class CBitmap;
class CRgn;
class CImageList;
struct CCreateContext;

// ---------------------------------------------------------------------------
// Module state. Each deliverable links its own copy of the library, so each
// has its own state: its instance, its resource module and its application.

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    // Kept apart from the instance handle so that resource lookups can be pointed at a module
    // other than the one that holds the code.
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCTSTR m_lpszCurrentAppName = nullptr;
    CWinApp* m_pCurrentWinApp = nullptr;
    // Starts as TRUE, so a state nobody has filled in reads as that of a DLL with null handles and
    // no application object.
    BOOL m_bDLL = TRUE;
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();

// Puts a module's state in force for a scope, with the module's activation
// context (from its manifest resource 2) active when it has one. There is
// one state per deliverable, so the state part only keeps the nesting.
struct AFX_MAINTAIN_STATE2 {
    // Constructor and destructor form a bracket: what the constructor puts in force lasts until
    // the destructor runs. The object therefore belongs on the stack of the function that needs
    // the state, on one thread.
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState);
    ~AFX_MAINTAIN_STATE2();
    // Copying is ruled out because a copy would run the destructor a second time and undo the same
    // activation twice.
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MODULE_STATE* m_pPrevModuleState;
    // Means something only while m_bValidActCtxCookie is TRUE. A module without a manifest
    // activates nothing, and the flag then tells the destructor that there is nothing to
    // deactivate.
    ULONG_PTR m_ulActCtxCookie = 0;
    BOOL m_bValidActCtxCookie = FALSE;
};
typedef AFX_MAINTAIN_STATE2 AFX_MAINTAIN_STATE;
// Declares a local named _ctlState, so it can stand once per block and holds until that block
// ends. The semicolon is part of the macro; as the body of an unbraced if, the object would be
// gone before the next statement.
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

CWinApp* AFXAPI AfxGetApp();
CWinThread* AFXAPI AfxGetThread();
CWnd* AFXAPI AfxGetMainWnd();
LPCTSTR AFXAPI AfxGetAppName();
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
void AFXAPI AfxWinTerm();
// The library's idle-time cleanup of temporary wrappers on this thread.
void AFXAPI AfxLockTempMaps();
// Counterpart of AfxLockTempMaps, so the two calls must balance on the same thread. With FALSE the
// lock is given up without asking for the temporary wrappers to be deleted.
BOOL AFXAPI AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Takes the text from a string resource. A literal 0 as first argument fits this overload and the
// text one equally well and does not compile, so cast it. The help default differs too: in MFC, -1
// stands for the prompt's own id.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// A class named after its styles, with AfxWndProc as its procedure.
LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0, HICON hIcon = 0);
BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass);
// Entry point for messages of library windows. It finds the CWnd for the handle and hands over to
// AfxCallWndProc; from there the message goes to WindowProc, then OnWndMsg with its message map,
// and to DefWindowProc when no handler took it.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC AFXAPI AfxGetAfxWndProc();
BOOL AFXAPI AfxEnableControlContainer();
BOOL AFXAPI AfxInitRichEdit2();
void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);
BOOL AFXAPI AfxOleInit();
BOOL AFXAPI AfxOleCanExitApp();
// Calls must be matched by AfxOleUnlockApp, since an outstanding lock keeps AfxDllCanUnloadNow
// answering FALSE.
void AFXAPI AfxOleLockApp();
void AFXAPI AfxOleUnlockApp();
// FALSE while windows, objects or locks of this module are alive.
SCODE AFXAPI AfxDllCanUnloadNow();

// Window flags kept in CWnd::m_nFlags.
#define WF_TOOLTIPS 0x0001
#define WF_TEMPHIDE 0x0002
#define WF_STAYDISABLED 0x0004
#define WF_MODALLOOP 0x0008
// CWnd::ContinueModal answers from this bit alone, so a modal loop goes on while it is set.
// WF_MODALLOOP is a separate bit, which lets the request to stop and the fact of being inside a
// loop be told apart.
#define WF_CONTINUEMODAL 0x0010
#define WF_OLECTLCONTAINER 0x0100
#define WF_TRACKINGTOOLTIPS 0x0400

// Options for CWnd::RunModalLoop, combined with OR. In MFC the first leaves out WM_ENTERIDLE to
// the parent, the second leaves out WM_KICKIDLE to the window, and the third shows the window once
// the queue runs empty.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

// These private messages lie between WM_AFXFIRST (0x0360) and WM_AFXLAST (0x037F), a range the
// Windows headers set aside for MFC. They are below WM_USER, so they cannot clash with a program's
// own WM_USER or WM_APP messages.
#define WM_KICKIDLE 0x036A
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364

#define AFX_IDW_PANE_FIRST 0xE900

// ---------------------------------------------------------------------------
// Message maps

typedef void (AFX_MSG_CALL CCmdTarget::*AFX_PMSG)(void);
// Window and thread handlers have member-pointer types of their own. A map row stores each of them
// cast to AFX_PMSG, and it must be cast back to its true type before it is called.
typedef void (AFX_MSG_CALL CWnd::*AFX_PMSGW)(void);
typedef void (AFX_MSG_CALL CWinThread::*AFX_PMSGT)(void);

// One row of a message map: which message it answers, and which member function to call. Rows are
// plain constants, so a class's table is shared by all its objects.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    // First and last id the row covers, both included. A row with 100 and 109 takes command 105
    // but not 110; a row for a single command holds the same id twice.
    UINT nID;
    UINT nLastID;
    // Says what parameters and return type the handler behind pfn really has, since the cast to
    // AFX_PMSG loses them. A value that does not fit the handler would make the dispatcher call it
    // with the wrong arguments.
    UINT_PTR nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    // A function and not a pointer to the base table, so that linking derived to base needs no
    // particular order of static initialisation. A lookup that finds nothing in one table calls
    // this to go on with the base class.
    const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The static function gives the table of the named class without an object, which a derived map
// needs for its base link; the virtual one gives the table of the object's actual class. The macro
// leaves access at protected, so members written after it are protected until another specifier
// appears.
#define DECLARE_MESSAGE_MAP()                            \
protected:                                               \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Defines both map functions and stops inside the row array, so only row macros may stand between
// it and END_MESSAGE_MAP. The typedefs give rows and the closing macro fixed names for the two
// classes. The definitions are not inline and belong in one source file.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }            \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap()                                       \
    {                                                                                            \
        typedef theClass ThisClass;                                                              \
        typedef baseClass TheBaseClass;                                                          \
        (void)sizeof(ThisClass*);                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Same opening for a class template with a single type parameter; type_name is the name that
// parameter has inside the map. Being templates, these definitions may stand in a header.
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass)                               \
    template <typename type_name>                                                                \
    const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const { return GetThisMessageMap(); } \
    template <typename type_name>                                                                \
    const AFX_MSGMAP* PASCAL theClass<type_name>::GetThisMessageMap()                            \
    {                                                                                            \
        typedef theClass<type_name> ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                                          \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Closes what BEGIN_MESSAGE_MAP opened. The row with AfxSig_end stops the table scan, as no length
// is stored anywhere. Table and map are function-local statics, so the returned pointer stays
// valid and is the same on each call.
#define END_MESSAGE_MAP()                                                           \
        {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};                                     \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,     \
                                              &_messageEntries[0]};                 \
        return &messageMap;                                                         \
    }

#include "afxmsg_.h"

// Extra data passed to OnCmdMsg for a WM_NOTIFY.
struct AFX_NOTIFY {
    // Both pointers belong to the sender of the notification and hold for the length of the call.
    // A handler gives its answer by writing through pResult.
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// ---------------------------------------------------------------------------
// Command targets

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;

    // Routes a command (nCode CN_COMMAND, a notification code or
    // CN_UPDATE_COMMAND_UI) through this object's message map.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);
    // In MFC the wait cursor is counted, so each BeginWaitCursor needs its EndWaitCursor.
    // RestoreWaitCursor leaves the count alone and puts the hourglass back after something else,
    // such as a message box, changed the cursor.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Runs when the last reference goes, by way of ExternalRelease. The default deletes the
    // object, so one that lives on the stack or inside another object must override this or keep a
    // reference of its own.
    virtual void OnFinalRelease() { delete this; }
    // The increment and the returned number are one atomic step, so each of two threads adding a
    // reference at once gets its own new count.
    DWORD ExternalAddRef() { return (DWORD)++m_dwRef; }
    DWORD ExternalRelease();
    // The creator holds the first reference. One ExternalAddRef makes the count 2, and it then
    // takes two calls of ExternalRelease to reach 0 and OnFinalRelease.
    std::atomic<long> m_dwRef{1};

    // Searches one table only, from lpEntry to the row with AfxSig_end, for a row with the same
    // message and code whose id range holds nID; null when there is none. The first match wins, so
    // row order matters when ranges overlap. Climbing to the base class is left to the caller.
    static const AFX_MSGMAP_ENTRY* PASCAL FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                          UINT nID);

protected:
    // Written out by hand because this class introduces GetMessageMap; DECLARE_MESSAGE_MAP marks
    // it as override and would not compile here.
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Deriving from this class lets CWnd and CWinThread use its protected members on objects of
    // their own type only. Friendship lets them do so through a plain CCmdTarget pointer as well.
    friend class CWnd;
    friend class CWinThread;
};

// The state of a user-interface item a command handler may update.
class CCmdUI {
public:
    CCmdUI();
    virtual ~CCmdUI() = default;
    // In MFC this also sets m_bEnableChanged, which tells DoUpdate that the handler has decided
    // the state. An override that leaves the flag unset lets DoUpdate decide it again.
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    // Goes through the virtual SetCheck, so a subclass that overrides only that handles radio
    // items too. Any nonzero bOn arrives there as 1.
    virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
    virtual void SetText(LPCTSTR lpszText);
    // Sends CN_UPDATE_COMMAND_UI for m_nID through pTarget's OnCmdMsg, with this object as the
    // extra data. With bDisableIfNoHndler, and no handler having called Enable, the item ends up
    // enabled exactly when the target has a command handler for the id.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID;
    // Position of the item inside its container, which runs up to m_nIndexMax. The caller sets it
    // along with m_nID before each DoUpdate, so one CCmdUI can walk a whole menu or bar.
    UINT m_nIndex;
    CMenu* m_pMenu;
    CMenu* m_pSubMenu;
    // The window that holds the item when it is not a menu item; a handler working on a menu finds
    // m_pMenu set instead. Check which one applies before using either.
    CWnd* m_pOther;
    BOOL m_bEnableChanged;
    // A handler sets this to let the update travel on to further handlers as though it had not
    // been dealt with.
    BOOL m_bContinueRouting;
    UINT m_nIndexMax;
    CMenu* m_pParentMenu;
};

// ---------------------------------------------------------------------------
// Drawing objects

class CGdiObject : public CObject {
    DECLARE_DYNCREATE(CGdiObject)
public:
    CGdiObject() : m_hObject(nullptr) {}
    // The wrapper owns its handle and deletes it here, unless Detach was called first. GDI does
    // not delete a pen or brush still selected into a device context, so select the previous
    // object back before the wrapper goes.
    ~CGdiObject() override;
    HGDIOBJ m_hObject;
    operator HGDIOBJ() const { return this ? m_hObject : nullptr; }
    HGDIOBJ GetSafeHandle() const { return this ? m_hObject : nullptr; }
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
    // The creation functions of the derived classes pass the GDI result straight in here. MFC
    // answers FALSE for a null handle, and that is how a failed GDI call reaches the caller. The
    // wrapper must be empty beforehand: call DeleteObject before creating again in the same one.
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }
    UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
    // Does nothing and reports success, so do not count on it to reset the origin of a brush.
    BOOL UnrealizeObject() { return TRUE; }
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor);  // throws CResourceException
    // The downcast is not checked; the caller must pass a handle of the right kind. The derived
    // drawing classes add no data of their own and differ only in their functions.
    static CPen* PASCAL FromHandle(HPEN hPen) { return (CPen*)CGdiObject::FromHandle(hPen); }
    // The two-step way to make a pen: construct it empty, then create. Failure comes back as FALSE
    // here, whereas the constructor with the same arguments throws.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
    operator HPEN() const { return (HPEN)(this ? m_hObject : nullptr); }
    int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor);  // throws CResourceException
    static CBrush* PASCAL FromHandle(HBRUSH hBrush) { return (CBrush*)CGdiObject::FromHandle(hBrush); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    operator HBRUSH() const { return (HBRUSH)(this ? m_hObject : nullptr); }
    int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* PASCAL FromHandle(HFONT hFont) { return (CFont*)CGdiObject::FromHandle(hFont); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
    // Height in tenths of a point, at 96 pixels per inch unless a DC is given.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = NULL);
    // Reads lfHeight as tenths of a point and replaces it by pixels. At 96 pixels per inch a value
    // of 90 is 9 points, and 90 * 96 / 720 gives 12 pixels. The result goes in as a negative
    // height, which GDI takes as character height without internal leading.
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = NULL);
    operator HFONT() const { return (HFONT)(this ? m_hObject : nullptr); }
    int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) { return (CBitmap*)CGdiObject::FromHandle(hBitmap); }
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    // The id travels inside the pointer value, so it has to fit in 16 bits.
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    // Pass the window's or screen's DC. A memory DC fresh from CreateCompatibleDC holds a
    // monochrome bitmap, and a bitmap made to match it would be monochrome too.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
    operator HBITMAP() const { return (HBITMAP)(this ? m_hObject : nullptr); }
    // Gives the size a program may have stored with the bitmap in tenths of a millimetre, zero
    // when none was stored. For the size in pixels use GetBitmap.
    CSize GetBitmapDimension() const;
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* PASCAL FromHandle(HRGN hRgn) { return (CRgn*)CGdiObject::FromHandle(hRgn); }
    operator HRGN() const { return (HRGN)(this ? m_hObject : nullptr); }
    // Right and bottom edges are left out, as usual in GDI: a region from 0,0 to 10,10 holds the
    // points 0 to 9 each way.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    // This object must already hold a region, because GDI writes the result into an existing one;
    // an empty CreateRectRgn(0, 0, 0, 0) will do. The answer is the kind of the resulting region,
    // with ERROR (0) for failure.
    int CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode)
    {
        return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->GetSafeHandle(), (HRGN)pRgn2->GetSafeHandle(), nCombineMode);
    }
    int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
    // Reshapes the region already held, so no new handle is made.
    void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
};

// ---------------------------------------------------------------------------
// Device contexts

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    CDC();
    ~CDC() override;

    HDC m_hDC;
    // Questions about the context go to this handle, while drawing goes to m_hDC. Normally they
    // are the same; in MFC's print preview, output goes to the screen while measurements come from
    // the printer. If they differ, setting a colour on m_hDC does not show in GetTextColor, which
    // reads this one.
    HDC m_hAttribDC;
    BOOL m_bPrinting;

    operator HDC() const { return this ? m_hDC : nullptr; }
    HDC GetSafeHdc() const { return this ? m_hDC : nullptr; }
    static CDC* PASCAL FromHandle(HDC hDC);
    BOOL Attach(HDC hDC);
    // Gives the handle back to the caller, who must then delete or release it; the wrapper no
    // longer does.
    HDC Detach();
    // These four functions just set or clear a handle. They neither delete nor release a device
    // context, so whoever obtained it keeps that duty.
    virtual void SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
    virtual void SetOutputDC(HDC hDC) { m_hDC = hDC; }
    virtual void ReleaseAttribDC() { m_hAttribDC = nullptr; }
    virtual void ReleaseOutputDC() { m_hDC = nullptr; }
    // A new memory DC contains a one-by-one monochrome bitmap. Select a real bitmap before
    // drawing, and select the old one back before deleting either.
    BOOL CreateCompatibleDC(CDC* pDC);
    // For contexts that were created. One borrowed from a window with GetDC goes back through
    // ReleaseDC instead.
    BOOL DeleteDC();
    BOOL IsPrinting() const { return m_bPrinting; }
    CWnd* GetWindow() const;

    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or -1 for the latest saved state. Restoring an earlier
    // state drops those saved after it, and selected objects, clipping and origins all return
    // together.
    virtual BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

    // Returns the object that was selected before, which must be selected back before pPen is
    // destroyed. The returned wrapper can be a temporary one, so keep it no longer than the
    // current message.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    virtual CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // The odd one among the overloads: it sets the clipping region and returns the kind of region,
    // not the previous object. GDI takes a copy, so the CRgn may be destroyed right away.
    int SelectObject(CRgn* pRgn);
    CGdiObject* SelectObject(CGdiObject* pObject);
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    virtual CGdiObject* SelectStockObject(int nIndex);
    CPen* GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hDC, OBJ_PEN)); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
    CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

    COLORREF GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
    virtual COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    int GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
    virtual COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
    int GetROP2() const { return ::GetROP2(m_hAttribDC); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
    int GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
    // After choosing HALFTONE, Windows asks for a SetBrushOrg call, or brush patterns may be
    // misaligned.
    int SetStretchBltMode(int nMode) { return ::SetStretchBltMode(m_hDC, nMode); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint GetWindowOrg() const;
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
    // Converts left/top and right/bottom as two points, which works because a RECT is laid out
    // like two POINTs in a row. Under a mapping mode whose y axis points up, top may come out
    // below bottom.
    void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hAttribDC, (LPPOINT)lpRect, 2); }
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
    void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hAttribDC, (LPPOINT)lpRect, 2); }

    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle()); }
    int SelectClipRgn(CRgn* pRgn, int nMode) { return ::ExtSelectClipRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), nMode); }
    // Can only shrink the clipping area. To widen it again, restore a state saved beforehand or
    // select a new region.
    int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
    int IntersectClipRect(LPCRECT lpRect)
    {
        return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
    int ExcludeClipRect(LPCRECT lpRect)
    {
        return ::ExcludeClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // The end point is not drawn: a line from 0,0 to 5,0 covers x from 0 to 4. Joined lines rely
    // on this, as the next one starts with that pixel.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
    // Outlines with the current pen and fills with the current brush; for an outline alone, select
    // the null brush. The right and bottom coordinates lie just outside the figure.
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
    BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) { return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3); }
    BOOL RoundRect(LPCRECT lpRect, POINT point)
    {
        return RoundRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
    }
    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush)
    {
        return ::FillRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), (HBRUSH)pBrush->GetSafeHandle());
    }
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // Drawn by XOR, so a second call with the same rectangle removes it. Calls must therefore come
    // in pairs with unchanged coordinates.
    void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
    // The rectangle is not const because with BF_ADJUST in nFlags it is shrunk to the area inside
    // the edge.
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
    BOOL DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState);
    BOOL DrawIcon(int x, int y, HICON hIcon);
    BOOL DrawIcon(POINT point, HICON hIcon) { return DrawIcon(point.x, point.y, hIcon); }
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, HBRUSH hBrush = NULL);
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, CBrush* pBrush)
    {
        return DrawState(pt, size, hIcon, nFlags, (HBRUSH)pBrush->GetSafeHandle());
    }
    // Gives CLR_INVALID for a point outside the clipping area, so test for that before taking the
    // value as a colour.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
    COLORREF SetPixel(POINT point, COLORREF crColor) { return ::SetPixel(m_hDC, point.x, point.y, crColor); }
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
    {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop)
    {
        return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth, nSrcHeight,
                            dwRop);
    }
    // Copies like StretchBlt but skips source pixels equal to clrTransparent. The match is exact,
    // so a mask colour altered by smoothing or compression would show through.
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                        int nSrcWidth, int nSrcHeight, UINT clrTransparent)
    {
        return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc,
                                nSrcWidth, nSrcHeight, clrTransparent);
    }
    // With AC_SRC_ALPHA in the blend function, the source must be a 32-bit bitmap with colours
    // already multiplied by alpha: full red at alpha 128 is stored as red 128, not 255. Unlike
    // TransparentBlt, this can mix colours by degrees.
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend)
    {
        return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth,
                            nSrcHeight, blend);
    }
    // pMesh is untyped because dwMode decides what it points at: rectangles or triangles, given as
    // indexes into pVertices. Vertex colours have 16 bits per channel, so an 8-bit 0xFF is written
    // as 0xFF00.
    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode)
    {
        return ::GradientFill(m_hDC, pVertices, nVertices, pMesh, nMeshElements, dwMode);
    }

    virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) { return ::TextOutW(m_hDC, x, y, lpszString, nCount); }
    // Passes the length along and ends in the virtual version, so a derived context that records
    // or redirects text needs to override only that one.
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                            LPINT lpDxWidths)
    {
        return ::ExtTextOutW(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    // With DT_CALCRECT nothing is drawn and lpRect is resized to fit the text, which is why it is
    // not const. The return value is the height of the text.
    virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
    {
        return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
    }
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) { return DrawText(str, str.GetLength(), lpRect, nFormat); }
    // Measured with the font selected at the time, so select the font first. Line breaks are not
    // honoured; use DrawText with DT_CALCRECT for text of several lines.
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    // Gives the same figure as GetTextExtent; there is no separate measurement on the output
    // handle.
    CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsW(m_hAttribDC, lpMetrics); }
    int GetTextFace(CString& rString) const;
};

class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    // Wraps BeginPaint and EndPaint and so belongs in a WM_PAINT handler alone. BeginPaint also
    // clears the update region; a handler that neither builds one of these nor calls the default
    // would be sent WM_PAINT again and again.
    explicit CPaintDC(CWnd* pWnd);  // throws CResourceException
    ~CPaintDC() override;
    // Filled by BeginPaint; rcPaint is the part that needs drawing, which lets a handler skip the
    // rest.
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd;
};

class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // Remembered because giving a window's DC back needs the window as well as the DC. The same
    // holds for the other window-bound contexts here.
    HWND m_hWnd;
};

class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    // Covers the whole window with caption and borders, so 0,0 is the corner of the frame and not
    // of the client area.
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};

// ---------------------------------------------------------------------------
// Menus

class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() : m_hMenu(nullptr) {}
    // A wrapper destroys the menu it holds. Once SetMenu has given a menu to a window, the window
    // destroys it too, so call Detach on a wrapper that goes out of scope first.
    ~CMenu() override;

    HMENU m_hMenu;
    operator HMENU() const { return this ? m_hMenu : nullptr; }
    HMENU GetSafeHmenu() const { return this ? m_hMenu : nullptr; }
    static CMenu* PASCAL FromHandle(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
    BOOL LoadMenuIndirect(const void* lpMenuTemplate);
    BOOL DestroyMenu();

    UINT GetMenuItemCount() const;
    // A separator gives 0 and an item that opens a submenu gives 0xFFFFFFFF. Code that looks for a
    // command must treat both as no command.
    UINT GetMenuItemID(int nPos) const;
    // For an item that opens a submenu, the low byte holds the flags and the next byte the number
    // of items in the submenu. 0xFFFFFFFF means there is no such item.
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    // With MF_POPUP in nFlags, nIDNewItem carries the submenu's HMENU in place of a command id,
    // hence its pointer-sized type.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = NULL);
    // Takes the item out but leaves its submenu alive, to be used again or destroyed by the
    // caller. DeleteMenu destroys the submenu as well.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);
    // pWnd gets the chosen command as WM_COMMAND. With TPM_RETURNCMD the result is the command id,
    // or 0 when nothing was chosen, despite the BOOL type.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = NULL);
};

// ---------------------------------------------------------------------------
// Windows

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    explicit CWnd(HWND hWnd);
    ~CWnd() override;

    HWND m_hWnd;
    operator HWND() const { return this ? m_hWnd : nullptr; }
    HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
    // Compares window handles and not objects, so a temporary and a permanent wrapper of one
    // window are equal, and so are two objects that have no window yet.
    bool operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
    bool operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

    // Handle maps: a permanent object made by the program, or a temporary
    // one this thread deletes when it is idle.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    // Gives null for a window without an object made by the program, where FromHandle would make a
    // temporary wrapper. Use it to learn whether a window really has a class of this library
    // behind it.
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    // Any pointer this thread got to a temporary wrapper is dead afterwards. Results of
    // FromHandle, GetParent or GetDlgItem should therefore not be kept in members; keep the HWND.
    static void PASCAL DeleteTempMap();
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Attaches the object and puts AfxWndProc in place of the window's procedure, with the old one
    // kept in m_pfnSuper for unhandled messages. The object must live as long as the window or
    // call UnsubclassWindow first.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL);
    // nIDorHMenu is read by style: with WS_CHILD it is the control id, otherwise a menu handle.
    // The overload with a RECT takes edges, while this one takes width and height.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                          int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
    virtual BOOL DestroyWindow();

    // Last chance to change class, style or size, by editing cs. Returning FALSE cancels the
    // creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs) { return TRUE; }
    virtual void PreSubclassWindow() {}
    // Called after the window is gone and the handle is detached, so no window call works here any
    // more. An object made with new that nobody else owns can delete itself at this point; the
    // default does not.
    virtual void PostNcDestroy() {}
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Each message passes here first. The default tries OnWndMsg and, when that answers FALSE,
    // returns the result of DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // FALSE means no handler took the message. On TRUE the handler's return value is in pResult,
    // which is where WindowProc gets its answer.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called on a child with a notification that had been sent to its parent, so a control class
    // can deal with it itself. TRUE says it was handled; FALSE lets the parent go on.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void DoDataExchange(CDataExchange* pDX) {}
    // Hands out an address so that a derived class can keep the original procedure somewhere other
    // than in each object.
    virtual WNDPROC* GetSuperWndProcAddr() { return &m_pfnSuper; }
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);
    virtual BOOL ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
    // Ends the loop in RunModalLoop, which then returns nResult. It does not destroy the window;
    // that remains the job of whoever started the loop.
    virtual void EndModalLoop(int nResult);
    int RunModalLoop(DWORD dwFlags = 0);

    // Sends the message back to the child that sent it (reflection).
    static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = NULL);
    // PreTranslateMessage of each library window from the message's target
    // up through its parents, stopping after hWndStop.
    static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    BOOL PreTranslateInput(LPMSG lpMsg);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = NULL);
    // Runs default processing on the message now being handled, with its original wParam and
    // lParam. Arguments that an override changed before calling its base handler are therefore not
    // what the default sees.
    LRESULT Default();
    static const MSG* PASCAL GetCurrentMessage();
    // Builds a CDataExchange and runs DoDataExchange: TRUE moves values from controls to
    // variables, FALSE the other way. A failed check throws out of DoDataExchange and comes back
    // here as FALSE, with the variables after it not updated.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Reports success without reading the resource, so lists with initial entries in the dialog's
    // init data have to be filled by code.
    BOOL ExecuteDlgInit(LPCTSTR lpszResourceName) { return TRUE; }

    // Owners
    static CWnd* PASCAL GetSafeOwner(CWnd* pParent = NULL, HWND* pWndTop = NULL);
    static HWND PASCAL GetSafeOwner_(HWND hWnd, HWND* pWndTop);
    CWnd* GetParent() const { return CWnd::FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* pWndNewParent) { return CWnd::FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
    CWnd* GetOwner() const;
    // Just a note in this object of who should get its notifications; the window manager's own
    // owner relation does not change. GetOwner falls back on the parent while nothing is set.
    void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd->GetSafeHwnd(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetParentOwner() const;
    CWnd* GetWindow(UINT nCmd) const { return CWnd::FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetTopWindow() const { return CWnd::FromHandle(::GetTopWindow(m_hWnd)); }
    // The parentheses keep the function-like macro GetNextWindow of the Windows headers from being
    // expanded here. Calls written without parentheses do go through that macro and arrive at
    // GetWindow.
    CWnd* (GetNextWindow)(UINT nFlag = GW_HWNDNEXT) const { return CWnd::FromHandle(::GetWindow(m_hWnd, nFlag)); }
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
    static CWnd* PASCAL GetDesktopWindow() { return CWnd::FromHandle(::GetDesktopWindow()); }
    static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName)
    {
        return CWnd::FromHandle(::FindWindowW(lpszClassName, lpszWindowName));
    }

    // Styles and state
    DWORD GetStyle() const { return (DWORD)::GetWindowLongW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongW(m_hWnd, GWL_EXSTYLE); }
    // The result is FALSE when the style already was as asked. With nonzero nFlags, MFC also calls
    // SetWindowPos with them; pass SWP_FRAMECHANGED for border styles, as the frame is otherwise
    // not recalculated.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) { return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags); }
    static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    // The result tells about the past: nonzero when the window was disabled before the call, not
    // when the call worked.
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsWindow() const { return this && ::IsWindow(m_hWnd); }

    // Text
    void SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
    // nMaxCount includes the terminating null, so 5 gives at most 4 characters; longer text is
    // cut.
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    // The window keeps the font handle and does not copy the font. The CFont must stay alive while
    // the window uses it, so make it a member and not a local.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE)
    {
        ::SendMessageW(m_hWnd, WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw);
    }
    CFont* GetFont() const { return CFont::FromHandle((HFONT)::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) { return (HICON)::SendMessageW(m_hWnd, WM_SETICON, bBigIcon, (LPARAM)hIcon); }
    HICON GetIcon(BOOL bBigIcon) const { return (HICON)::SendMessageW(m_hWnd, WM_GETICON, bBigIcon, 0); }

    // Size and position
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    // Turns edges into a size: 10,20 to 110,70 is passed on as 100 wide and 50 high.
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE)
    {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
    // pWndInsertAfter may be one of the constants such as wndTop or a real window. It has no
    // effect when nFlags contains SWP_NOZORDER.
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, pWndInsertAfter->GetSafeHwnd(), x, y, cx, cy, nFlags);
    }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
    {
        ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount);
    }
    // Both corners go in one call. When one of the windows is mirrored from right to left, Windows
    // treats exactly two points as a rectangle and keeps left smaller than right, which converting
    // each corner alone would not do.
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
    {
        ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), (LPPOINT)lpRect, 2);
    }
    // The structure is passed on as it is, so the caller must set its length field first.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    void CenterWindow(CWnd* pAlternateOwner = NULL);

    // Painting
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, NULL, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // The default flags repaint before the call returns, where Invalidate waits for the next
    // WM_PAINT. Add RDW_ALLCHILDREN to take in the children.
    BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, CRgn* prgnUpdate = NULL,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, (HRGN)prgnUpdate->GetSafeHandle(), flags);
    }
    // Ask before BeginPaint or a CPaintDC, since both empty the update region.
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
    // After switching drawing back on, invalidate the window; changes made in between are not
    // shown by themselves.
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessageW(m_hWnd, WM_SETREDRAW, bRedraw, 0); }
    // Must be paired with ReleaseDC on the same window; CClientDC does this by itself at the end
    // of its scope.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
    void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    // Returns before the message is handled, so anything wParam or lParam points at must outlive
    // this function. A local variable will not do.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return ::SendNotifyMessageW(m_hWnd, message, wParam, lParam);
    }
    // bDeep goes below the direct children. bOnlyPerm limits it to windows that have a permanent
    // object, which avoids making temporary wrappers for all the others.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                  BOOL bOnlyPerm = FALSE);
    // With a null lpfnTimer the ticks come as WM_TIMER to OnTimer. Using an id that is already
    // running restarts that timer.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

    // Focus, capture, activation (the window manager's input calls)
    CWnd* SetFocus();
    static CWnd* PASCAL GetFocus();
    CWnd* SetCapture();
    static CWnd* PASCAL GetCapture();
    CWnd* SetActiveWindow();
    static CWnd* PASCAL GetActiveWindow();
    BOOL SetForegroundWindow();
    // Answers with the active window, so it is not a separate question about the foreground window
    // of the whole desktop.
    static CWnd* PASCAL GetForegroundWindow() { return GetActiveWindow(); }

    // Menus
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();

    // Dialog items
    CWnd* GetDlgItem(int nID) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, nID)); }
    // Gives the bare handle, with no wrapper looked up or made.
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetWindowTextW(::GetDlgItem(m_hWnd, nID), lpszString); }
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
    {
        return ::GetWindowTextW(::GetDlgItem(m_hWnd, nID), lpStr, nMaxCount);
    }
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    // A result of 0 can be a real value or a failure; pass lpTrans when the difference matters.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck) { SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck, 0); }
    // Clears each button in the id range and checks the one given, so the group's ids must be
    // consecutive.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    UINT IsDlgButtonChecked(int nIDButton) const { return (UINT)SendDlgItemMessage(nIDButton, BM_GETCHECK, 0, 0); }
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
    }
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    // With lParam 0, wParam is a direction: 0 for next, nonzero for previous. GotoDlgCtrl sends
    // lParam 1, which makes wParam a window handle. Unlike a bare SetFocus, this message also
    // updates the default button's border.
    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->GetSafeHwnd(), 1L); }
    BOOL IsDialogMessage(LPMSG lpMsg);

    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);
    BOOL SetWindowTheme(LPCWSTR pszSubAppName, LPCWSTR pszSubIdList);

    // Places in the z-order for SetWindowPos.
    static const CWnd wndTop;
    // These hold the special HWND values of SetWindowPos and stand for no real window. Use them
    // there and do not send them messages.
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    // Gives null each time, so callers must be ready to work without a scroll bar control.
    CScrollBar* GetScrollBarCtrl(int nBar) const { return nullptr; }

    // Message handlers, as the message map macros name them.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) { return (int)Default(); }
    afx_msg void OnDestroy() { Default(); }
    // The last message a window gets. Here the object lets go of its handle and PostNcDestroy is
    // called, after which the object may no longer exist.
    afx_msg void OnNcDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy) { Default(); }
    afx_msg void OnMove(int x, int y) { Default(); }
    afx_msg void OnPaint() { Default(); }
    afx_msg void OnNcPaint() { Default(); }
    // TRUE means the background is done. A window that paints all its area in OnPaint returns TRUE
    // without drawing to avoid flicker, as CMFCToolBar does.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return (BOOL)Default(); }
    afx_msg void OnTimer(UINT_PTR nIDEvent) { Default(); }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnMButtonUp(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnMouseMove(UINT nFlags, CPoint point) { Default(); }
    afx_msg void OnMouseHover(UINT nFlags, CPoint point) { Default(); }
    // Comes only after a request through TrackMouseEvent and once per request, so ask again when
    // the mouse returns.
    afx_msg void OnMouseLeave() { Default(); }
    // pt is in screen coordinates, as in OnContextMenu and OnNcHitTest; the button and move
    // handlers get client coordinates. Call ScreenToClient before a hit test.
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) { return (BOOL)Default(); }
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) { return (int)Default(); }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) { return (BOOL)Default(); }
    // From the keyboard pos is -1,-1, so choose a place for the menu instead of using it as a
    // point.
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) { Default(); }
    // The control goes on using the returned brush after this call, so it must not be a local that
    // is deleted on return.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // In MFC this first offers the message to the control itself, whose OnChildNotify calls its
    // DrawItem. An override that skips the base stops self-drawing controls in this window.
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI) { Default(); }
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus) { Default(); }
    afx_msg void OnEnable(BOOL bEnable) { Default(); }
    afx_msg void OnClose() { Default(); }
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam) { Default(); }
    afx_msg void OnCaptureChanged(CWnd* pWnd) { Default(); }
    afx_msg void OnSetFocus(CWnd* pOldWnd) { Default(); }
    afx_msg void OnKillFocus(CWnd* pNewWnd) { Default(); }
    afx_msg UINT OnGetDlgCode() { return (UINT)Default(); }
    afx_msg LRESULT OnThemeChanged() { return Default(); }
    afx_msg LRESULT OnNcHitTest(CPoint point) { return Default(); }
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) { Default(); }
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos) { Default(); }
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos) { Default(); }
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection) { Default(); }
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) { Default(); }
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct) { return (BOOL)Default(); }
    afx_msg void OnSizing(UINT fwSide, LPRECT pRect) { Default(); }
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) { Default(); }
    afx_msg void OnCancelMode() { Default(); }
    afx_msg void OnSysColorChange() { Default(); }

    UINT m_nFlags;
    WNDPROC m_pfnSuper;  // the procedure the window had before it was attached
    // Kept as a handle and not as a pointer, so it does not depend on how long the owner's wrapper
    // object lives.
    HWND m_hWndOwner;
    // Set when the modal loop is ended and handed back by RunModalLoop.
    int m_nModalResult;

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    friend class CWinThread;

private:
    // Unpacks wParam and lParam into the parameters that the row's nSig asks for, such as lParam
    // into a CPoint for a mouse message, and calls the handler on this object.
    BOOL DispatchEntry(const AFX_MSGMAP_ENTRY* entry, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

// Notes the message as this thread's current one before calling WindowProc and puts the earlier
// one back afterwards. Default and GetCurrentMessage read that note, so nested messages need the
// restoring step.
LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// The window being made by CWnd::CreateEx or a dialog on this thread: the
// first message AfxWndProc sees for an unknown window attaches it.
void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
// FALSE means the hook was still waiting: no message arrived for a new window, so the object was
// not attached. Call it after each creation attempt, or the next unknown window would be taken for
// this one.
BOOL AFXAPI AfxUnhookWindowCreate();
HWND AFXAPI AfxGetSafeOwner(CWnd* pParent, HWND* phTopLevel = NULL);

// ---------------------------------------------------------------------------
// Threads and the application

typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    // For a worker thread: it runs the function with pParam and ends, without InitInstance or a
    // message loop.
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    // Starts the thread; it runs InitInstance, then Run (its message loop)
    // when InitInstance returned TRUE, and ExitInstance at the end.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
    // Needed after creating with CREATE_SUSPENDED. This gives the creator time to set members such
    // as m_bAutoDelete before the thread can read them.
    DWORD ResumeThread();
    // Gives the API's failure value and suspends nothing.
    DWORD SuspendThread() { return (DWORD)-1; }
    int GetThreadPriority() { return 0; }
    // Accepts any priority and changes nothing; GetThreadPriority goes on answering 0, the normal
    // priority.
    BOOL SetThreadPriority(int nPriority) { return TRUE; }
    // Windows refuses the message while the target thread has no message queue yet, so check the
    // result when posting to a thread that has just started.
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
    }
    operator HANDLE() const { return this ? m_hThread : nullptr; }
    virtual CWnd* GetMainWnd();

    // The default answers FALSE, which ends a thread without its loop. A thread class with windows
    // overrides this; CWinApp already answers TRUE.
    virtual BOOL InitInstance() { return FALSE; }
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Handles one message and answers FALSE for WM_QUIT, which ends the loop.
    virtual BOOL PumpMessage();
    // lCount starts at 0 and grows with each call until a new message comes. Return TRUE to be
    // called again, FALSE when the idle work is done.
    virtual BOOL OnIdle(LONG lCount);
    // FALSE for messages such as repaints or a mouse move that did not move, so that they do not
    // set off another round of idle work.
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    virtual void Delete();
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg) { return FALSE; }

    HANDLE m_hThread;
    DWORD m_nThreadID;
    // When TRUE, the object deletes itself as the thread ends, and pointers to it go stale at a
    // moment the creator cannot know. To wait on m_hThread, clear this while the thread is still
    // suspended.
    BOOL m_bAutoDelete;
    CWnd* m_pMainWnd;
    CWnd* m_pActiveWnd;
    MSG m_msgCur;
    LPVOID m_pThreadParams;
    AFX_THREADPROC m_pfnThreadProc;

    // The thread's message loop step: PreTranslateMessage through the
    // windows from the target up, then the thread's own map.
    BOOL DispatchThreadMessageEx(MSG* msg);

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

private:
    static unsigned __stdcall ThreadEntry(void* p);
    struct Startup;
    // Startup is only declared here, which shared_ptr allows. With shared ownership both the
    // creating and the new thread can hold the data, whichever lets go last.
    std::shared_ptr<Startup> m_startup;
};

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// The class must derive from CWinThread and support dynamic creation, because the object is made
// through its runtime class.
CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// Ends the calling thread at once; destructors of objects on its stack do not run, so returning
// from the thread function is preferable.
void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
BOOL AFXAPI AfxPumpMessage();
BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg);

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // In MFC, constructing the object enters it as the module's application, which is what
    // AfxGetApp returns. Have one such object per module, normally a global.
    explicit CWinApp(LPCTSTR lpszAppName = NULL);
    ~CWinApp() override;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override;
    int Run() override;
    virtual BOOL InitApplication() { return TRUE; }

    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCE(nIDResource)); }
    // For the system's own cursors such as IDC_ARROW; LoadCursor looks in the module's resources
    // instead.
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    // In MFC AfxMessageBox ends up here, so an application can override this to change or suppress
    // all its message boxes.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    HINSTANCE m_hInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;
    LPCTSTR m_pszAppName;
    LPCTSTR m_pszExeName;
    LPCTSTR m_pszRegistryKey;
    LPCTSTR m_pszProfileName;

private:
    // Holds its own copy of a text, unlike the LPCTSTR members above, which merely point at
    // theirs.
    CString m_strAppName;
};

// ---------------------------------------------------------------------------
// Dialogs

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // Without a template the dialog must be given one later, through Create, CreateIndirect or
    // InitModalIndirect. No constructor makes a window, so controls cannot be used until the
    // dialog has been created.
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    // Modeless
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL, void* lpDialogInit = NULL);
    // Modal: runs the dialog's loop and answers the result given to
    // EndDialog, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Only notes the template for a later DoModal, so the memory must stay valid until then.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL, void* lpDialogInit = NULL);

    void EndDialog(int nResult);
    void NextDlgCtrl() const { CWnd::NextDlgCtrl(); }
    void PrevDlgCtrl() const { CWnd::PrevDlgCtrl(); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { CWnd::GotoDlgCtrl(pWndCtrl); }
    void SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
    // Packed: when there is a default button, the high word is DC_HASDEFID and the low word its
    // id; otherwise the result is 0. Take the low word before comparing it with an id.
    DWORD GetDefID() const { return (DWORD)::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0); }
    // Converts dialog units to pixels in place, by the dialog's font: x * base width / 4 and y *
    // base height / 8. With a base of 8 by 16, a size of 50 by 14 units becomes 100 by 28 pixels.
    // It needs an existing dialog window.
    void MapDialogRect(LPRECT lpRect) const;

    // The MFC default fills the controls through UpdateData(FALSE), so call it before using
    // members tied to controls. Return FALSE only after setting the focus yourself; TRUE lets the
    // dialog choose.
    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* pFont) {}
    // The MFC default saves the controls with UpdateData and stays open if that fails, else ends
    // the dialog with IDOK. A modeless dialog must override this and OnCancel and call
    // DestroyWindow, since EndDialog only hides it.
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // May be an integer id in pointer form from MAKEINTRESOURCE, so do not read it as text without
    // checking.
    LPCTSTR m_lpszTemplateName;
    UINT m_nIDHelp;
    LPCDLGTEMPLATE m_lpDialogTemplate;
    HGLOBAL m_hDialogTemplate;
    CWnd* m_pParentWnd;
    HWND m_hWndTop;  // the top-level window a modal run disabled

protected:
    // Opens the modal bracket: finds the owner window to use and prepares the dialog for its run.
    // PostModal must follow on all paths, failure included, to undo it.
    HWND PreModal();
    void PostModal();
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Data exchange

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    // Also notes the control in m_idLastControl, where Fail puts the focus. That is why a DDV
    // check must come straight after the DDX call of the same control.
    HWND PrepareCtrl(int nIDC);
    // As PrepareCtrl, and sets m_bEditLastControl as well, so that Fail can select the text of the
    // edit control.
    HWND PrepareEditCtrl(int nIDC);
    void Fail();  // throws CUserException after putting the focus on the control
    // The direction of the whole pass: TRUE from controls to variables with checks, FALSE from
    // variables to controls.
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// Attaches rControl to the control by subclassing it on the first pass and leaves it alone on
// later ones, so rControl has no window before then.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// When saving, text that is not a number makes the exchange fail with a message and an exception,
// so the DDX calls after it do not run.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first button of the group, which needs WS_GROUP. The value is the position counted
// from 0, not an id; -1 means none is checked.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);
// Both limits are allowed: with 1 and 100, 100 passes and 101 fails.
void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

// ---------------------------------------------------------------------------
// Controls over the window manager's controls

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
    HICON SetIcon(HICON hIcon) { return (HICON)::SendMessageW(m_hWnd, STM_SETICON, (WPARAM)hIcon, 0); }
    HICON GetIcon() const { return (HICON)::SendMessageW(m_hWnd, STM_GETICON, 0, 0); }
    // Returns the bitmap shown before, which remains the caller's to delete.
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0); }
    // Called for a control with the owner-draw style by way of OnChildNotify. The default draws
    // nothing, so such a control stays blank until a subclass overrides this.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    UINT GetState() const { return (UINT)::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0); }
    void SetState(BOOL bHighlight) { ::SendMessageW(m_hWnd, BM_SETSTATE, bHighlight, 0); }
    int GetCheck() const { return (int)::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0); }
    void SetCheck(int nCheck) { ::SendMessageW(m_hWnd, BM_SETCHECK, nCheck, 0); }
    // Keeps the low word, where the BS_ styles are; the high word holds the general window styles.
    UINT GetButtonStyle() const { return (UINT)GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { ::SendMessageW(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
    HICON SetIcon(HICON hIcon) { return (HICON)::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
    HICON GetIcon() const { return (HICON)::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0); }
    HBITMAP SetBitmap(HBITMAP hBitmap) { return (HBITMAP)::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0); }
    void Click() { ::SendMessageW(m_hWnd, BM_CLICK, 0, 0); }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL CanUndo() const { return (BOOL)::SendMessageW(m_hWnd, EM_CANUNDO, 0, 0); }
    BOOL Undo() { return (BOOL)::SendMessageW(m_hWnd, EM_UNDO, 0, 0); }
    void EmptyUndoBuffer() { ::SendMessageW(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
    int GetLineCount() const { return (int)::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0); }
    BOOL GetModify() const { return (BOOL)::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0); }
    void SetModify(BOOL bModified = TRUE) { ::SendMessageW(m_hWnd, EM_SETMODIFY, bModified, 0); }
    // Start and end are packed in 16 bits each; for positions above 65535 use the overload with
    // two ints.
    DWORD GetSel() const { return (DWORD)::SendMessageW(m_hWnd, EM_GETSEL, 0, 0); }
    void GetSel(int& nStartChar, int& nEndChar) const;
    // Low word is the start and high word the end: 0x00050002 selects from position 2 up to 5.
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE)
    {
        ::SendMessageW(m_hWnd, EM_SETSEL, LOWORD(dwSelection), HIWORD(dwSelection));
    }
    // 0 and -1 select all the text; a start of -1 removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE)
    {
        ::SendMessageW(m_hWnd, EM_SETSEL, nStartChar, nEndChar);
    }
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        ::SendMessageW(m_hWnd, EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText);
    }
    void LimitText(int nChars = 0) { ::SendMessageW(m_hWnd, EM_LIMITTEXT, nChars, 0); }
    // Limits what the user can type or paste; text set by the program may be longer.
    void SetLimitText(UINT nMax) { ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, nMax, 0); }
    UINT GetLimitText() const { return (UINT)::SendMessageW(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
    int LineIndex(int nLine = -1) const { return (int)::SendMessageW(m_hWnd, EM_LINEINDEX, nLine, 0); }
    int LineFromChar(int nIndex = -1) const { return (int)::SendMessageW(m_hWnd, EM_LINEFROMCHAR, nIndex, 0); }
    int LineLength(int nLine = -1) const { return (int)::SendMessageW(m_hWnd, EM_LINELENGTH, nLine, 0); }
    // The edit control does not end the copied text with a null, so use the returned length or add
    // the null yourself.
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return (BOOL)::SendMessageW(m_hWnd, EM_SETREADONLY, bReadOnly, 0); }
    void Clear() { ::SendMessageW(m_hWnd, WM_CLEAR, 0, 0); }
    void Copy() { ::SendMessageW(m_hWnd, WM_COPY, 0, 0); }
    void Cut() { ::SendMessageW(m_hWnd, WM_CUT, 0, 0); }
    void Paste() { ::SendMessageW(m_hWnd, WM_PASTE, 0, 0); }
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const { return (int)::SendMessageW(m_hWnd, LB_GETCOUNT, 0, 0); }
    // In a list with multiple selection this is the item with the focus, selected or not; use
    // GetSelItems there.
    int GetCurSel() const { return (int)::SendMessageW(m_hWnd, LB_GETCURSEL, 0, 0); }
    int SetCurSel(int nSelect) { return (int)::SendMessageW(m_hWnd, LB_SETCURSEL, nSelect, 0); }
    int GetSel(int nIndex) const { return (int)::SendMessageW(m_hWnd, LB_GETSEL, nIndex, 0); }
    // Works on multiple-selection lists only, and an nIndex of -1 means all items. The message
    // takes the flag first and the index second, the reverse of this function.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)::SendMessageW(m_hWnd, LB_SETSEL, bSelect, nIndex); }
    int GetSelCount() const { return (int)::SendMessageW(m_hWnd, LB_GETSELCOUNT, 0, 0); }
    int GetSelItems(int nMaxItems, LPINT rgIndex) const
    {
        return (int)::SendMessageW(m_hWnd, LB_GETSELITEMS, nMaxItems, (LPARAM)rgIndex);
    }
    int GetTopIndex() const { return (int)::SendMessageW(m_hWnd, LB_GETTOPINDEX, 0, 0); }
    int SetTopIndex(int nIndex) { return (int)::SendMessageW(m_hWnd, LB_SETTOPINDEX, nIndex, 0); }
    // An error comes back as LB_ERR (-1), which looks just like a stored value of -1.
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)::SendMessageW(m_hWnd, LB_GETITEMDATA, nIndex, 0); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return (int)::SendMessageW(m_hWnd, LB_SETITEMDATA, nIndex, (LPARAM)dwItemData);
    }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    // The buffer needs room for GetTextLen plus the terminating null; the message has no size
    // parameter to limit the copy.
    int GetText(int nIndex, LPTSTR lpszBuffer) const { return (int)::SendMessageW(m_hWnd, LB_GETTEXT, nIndex, (LPARAM)lpszBuffer); }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return (int)::SendMessageW(m_hWnd, LB_GETTEXTLEN, nIndex, 0); }
    int SetItemHeight(int nIndex, UINT cyItemHeight)
    {
        return (int)::SendMessageW(m_hWnd, LB_SETITEMHEIGHT, nIndex, MAKELPARAM(cyItemHeight, 0));
    }
    int GetItemHeight(int nIndex) const { return (int)::SendMessageW(m_hWnd, LB_GETITEMHEIGHT, nIndex, 0); }
    // In a sorted list the item goes to its sorted place, so use the returned index for
    // SetItemData. InsertString puts it exactly where told, sorted list or not.
    int AddString(LPCTSTR lpszItem) { return (int)::SendMessageW(m_hWnd, LB_ADDSTRING, 0, (LPARAM)lpszItem); }
    int DeleteString(UINT nIndex) { return (int)::SendMessageW(m_hWnd, LB_DELETESTRING, nIndex, 0); }
    int InsertString(int nIndex, LPCTSTR lpszItem)
    {
        return (int)::SendMessageW(m_hWnd, LB_INSERTSTRING, nIndex, (LPARAM)lpszItem);
    }
    void ResetContent() { ::SendMessageW(m_hWnd, LB_RESETCONTENT, 0, 0); }
    // Matches the start of an item without regard to case, begins after nStartAfter and wraps
    // round to the top. Pass -1 to search from the first item.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const
    {
        return (int)::SendMessageW(m_hWnd, LB_FINDSTRING, nStartAfter, (LPARAM)lpszItem);
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return (int)::SendMessageW(m_hWnd, LB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind);
    }
    int SelectString(int nStartAfter, LPCTSTR lpszItem)
    {
        return (int)::SendMessageW(m_hWnd, LB_SELECTSTRING, nStartAfter, (LPARAM)lpszItem);
    }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const { return (int)::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0); }
    int GetCurSel() const { return (int)::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0); }
    // Does not send CBN_SELCHANGE, so code that reacts to the user's choice must be called by
    // hand. -1 clears the selection.
    int SetCurSel(int nSelect) { return (int)::SendMessageW(m_hWnd, CB_SETCURSEL, nSelect, 0); }
    DWORD GetEditSel() const { return (DWORD)::SendMessageW(m_hWnd, CB_GETEDITSEL, 0, 0); }
    BOOL LimitText(int nMaxChars) { return (BOOL)::SendMessageW(m_hWnd, CB_LIMITTEXT, nMaxChars, 0); }
    // Both positions go into one lParam of 16 bits each. 0 and -1 select everything.
    BOOL SetEditSel(int nStartChar, int nEndChar)
    {
        return (BOOL)::SendMessageW(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar));
    }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)::SendMessageW(m_hWnd, CB_GETITEMDATA, nIndex, 0); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return (int)::SendMessageW(m_hWnd, CB_SETITEMDATA, nIndex, (LPARAM)dwItemData);
    }
    void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
    // As with the list box there is no size limit on the copy; allow GetLBTextLen plus one
    // characters, or use the CString overload.
    int GetLBText(int nIndex, LPTSTR lpszText) const
    {
        return (int)::SendMessageW(m_hWnd, CB_GETLBTEXT, nIndex, (LPARAM)lpszText);
    }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return (int)::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, nIndex, 0); }
    void ShowDropDown(BOOL bShowIt = TRUE) { ::SendMessageW(m_hWnd, CB_SHOWDROPDOWN, bShowIt, 0); }
    BOOL GetDroppedState() const { return (BOOL)::SendMessageW(m_hWnd, CB_GETDROPPEDSTATE, 0, 0); }
    int AddString(LPCTSTR lpszString) { return (int)::SendMessageW(m_hWnd, CB_ADDSTRING, 0, (LPARAM)lpszString); }
    int DeleteString(UINT nIndex) { return (int)::SendMessageW(m_hWnd, CB_DELETESTRING, nIndex, 0); }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        return (int)::SendMessageW(m_hWnd, CB_INSERTSTRING, nIndex, (LPARAM)lpszString);
    }
    void ResetContent() { ::SendMessageW(m_hWnd, CB_RESETCONTENT, 0, 0); }
    int FindString(int nStartAfter, LPCTSTR lpszString) const
    {
        return (int)::SendMessageW(m_hWnd, CB_FINDSTRING, nStartAfter, (LPARAM)lpszString);
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return (int)::SendMessageW(m_hWnd, CB_FINDSTRINGEXACT, nIndexStart, (LPARAM)lpszFind);
    }
    // Finds an item by its beginning, selects it and, on success, also copies its text into the
    // edit field.
    int SelectString(int nStartAfter, LPCTSTR lpszString)
    {
        return (int)::SendMessageW(m_hWnd, CB_SELECTSTRING, nStartAfter, (LPARAM)lpszString);
    }
    void Clear() { ::SendMessageW(m_hWnd, WM_CLEAR, 0, 0); }
    void Copy() { ::SendMessageW(m_hWnd, WM_COPY, 0, 0); }
    void Cut() { ::SendMessageW(m_hWnd, WM_CUT, 0, 0); }
    void Paste() { ::SendMessageW(m_hWnd, WM_PASTE, 0, 0); }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar() = default;
    int GetScrollPos() const { return (int)::SendMessageW(m_hWnd, SBM_GETPOS, 0, 0); }
    // Returns the position before the change.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return (int)::SendMessageW(m_hWnd, SBM_SETPOS, nPos, bRedraw); }
};

// Splits a "class;text" dialog-init style resource string; kept for callers
// that format texts with %1.
void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
// Loads the string resource and replaces %1 by lpsz1 and %2 by lpsz2. As the markers are numbered,
// a translation may put them in another order.
void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
