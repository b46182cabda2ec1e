// Message-map entries: each macro records the message, the notification
// code, the id range, the handler's signature and the handler, with the
// handler signatures of the class library.
#pragma once

// Supplies the signature tags and the macros from which a class's message map is built as a table.
// Each ON_ macro expands to one braced record with a trailing comma, in the order message,
// notification code, first id, last id, signature, handler. The handler is stored as a general
// member pointer, so its real type is lost; the signature tells the dispatching code which type to
// cast back to before the call. The static_cast in the macros keeps tag and handler in step,
// because a handler of another type does not compile.
enum AfxSig {
    // Zero is kept for the record that ends a map. The enumerators after it count up from 1
    // (AfxSig_i_CREATE is 1, AfxSig_v_v is 2), so no real handler signature can be taken for the
    // end.
    AfxSig_end = 0,
    // window messages
    AfxSig_i_CREATE,       // int (LPCREATESTRUCT)
    AfxSig_v_v,            // void ()
    AfxSig_b_v,            // BOOL ()
    AfxSig_v_u_ii,         // void (UINT, int, int)
    AfxSig_v_ii,           // void (int, int)
    AfxSig_b_D,            // BOOL (CDC*)
    AfxSig_v_D,            // void (CDC*)
    // Separate from the UINT signatures because UINT_PTR is 64 bits wide on 64-bit Windows, where
    // a timer id passed as UINT would lose its upper half.
    AfxSig_v_up,           // void (UINT_PTR)
    AfxSig_v_u_p,          // void (UINT, CPoint)
    // The middle argument is a signed short because the wheel delta has a sign: one notch towards
    // the user is -120, which would read as 65416 if taken as an unsigned 16-bit value.
    AfxSig_b_u_s_p,        // BOOL (UINT, short, CPoint)
    AfxSig_v_u_u_u,        // void (UINT, UINT, UINT)
    AfxSig_b_W_u_u,        // BOOL (CWnd*, UINT, UINT)
    AfxSig_i_W_u_u,        // int (CWnd*, UINT, UINT)
    AfxSig_v_W_p,          // void (CWnd*, CPoint)
    AfxSig_h_D_W_u,        // HBRUSH (CDC*, CWnd*, UINT)
    // Has no CWnd* argument, since a reflected message is handled by the control itself and the
    // control is already the handler's this.
    AfxSig_h_D_u,          // HBRUSH (CDC*, UINT)      reflected
    AfxSig_v_i_DRAW,       // void (int, LPDRAWITEMSTRUCT)
    AfxSig_v_i_MEASURE,    // void (int, LPMEASUREITEMSTRUCT)
    AfxSig_v_MINMAX,       // void (MINMAXINFO*)
    AfxSig_v_b_u,          // void (BOOL, UINT)
    AfxSig_v_b,            // void (BOOL)
    AfxSig_v_u_l,          // void (UINT, LPARAM)
    AfxSig_v_W,            // void (CWnd*)
    AfxSig_u_v,            // UINT ()
    AfxSig_l_v,            // LRESULT ()
    AfxSig_l_p,            // LRESULT (CPoint)
    AfxSig_l_w_l,          // LRESULT (WPARAM, LPARAM)
    AfxSig_v_u_u_S,        // void (UINT, UINT, CScrollBar*)
    AfxSig_v_u_W_b,        // void (UINT, CWnd*, BOOL)
    AfxSig_v_POS,          // void (WINDOWPOS*)
    AfxSig_v_u_cs,         // void (UINT, LPCTSTR)
    AfxSig_v_M_u_b,        // void (CMenu*, UINT, BOOL)
    AfxSig_b_W_COPY,       // BOOL (CWnd*, COPYDATASTRUCT*)
    AfxSig_v_u_r,          // void (UINT, LPRECT)
    AfxSig_v_b_NCCALC,     // void (BOOL, NCCALCSIZE_PARAMS*)
    AfxSig_v_u_u,          // void (UINT, UINT)
    AfxSig_v_i_u,          // void (int, UINT)   WM_STYLECHANGED-like
    // commands and notifications
    AfxSigCmd_v,           // void ()
    // The BOOL forms let a handler decline: FALSE means not handled, and the search for a handler
    // goes on. The void forms have no way to say so.
    AfxSigCmd_b,           // BOOL ()
    AfxSigCmd_RANGE,       // void (UINT)
    AfxSigCmd_EX,          // BOOL (UINT)
    AfxSigCmdUI,           // void (CCmdUI*)
    AfxSigCmdUI_RANGE,     // void (CCmdUI*, UINT)
    // The notification's result goes out through the LRESULT pointer, which leaves the return
    // value free to say, in the BOOL forms, whether the handler took the notification.
    AfxSigNotify_v,        // void (NMHDR*, LRESULT*)
    AfxSigNotify_b,        // BOOL (NMHDR*, LRESULT*)
    AfxSigNotify_RANGE,    // void (UINT, NMHDR*, LRESULT*)
    AfxSigNotify_EX,       // BOOL (UINT, NMHDR*, LRESULT*)
    // thread messages
    AfxSig_v_w_l,          // void (WPARAM, LPARAM)
};

// Handlers other than the ON_WM_ ones are given as member pointers
// (ON_COMMAND(ID_X, &CMyWnd::OnX)), as the class library's wizards write them.
#define CN_COMMAND 0
// Equals 0xFFFFFFFF. Codes given to ON_CONTROL and ON_NOTIFY are cut to a WORD and end at 0xFFFF,
// so this value and the three below cannot collide with a control's own code.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_EVENT 0xFFFFFFFB
#define CN_OLECOMMAND 0xFFFFFFFC
#define CN_OLE_UNREGISTER 0xFFFFFFFD

// ThisClass is the name the message map gives to the class being mapped, so fn may be its own
// member or an inherited one. The type argument may hold commas because they stand inside
// parentheses, which the preprocessor does not split. The static_cast checks the signature and
// picks the overload; the two casts after it only change the pointer's type for storage. Code and
// ids are 0 because a window message is found by its number alone.
#define AFX_WND_ENTRY(msg, sig, type, fn) \
    {msg, 0, 0, 0, sig, (AFX_PMSG)(AFX_PMSGW)(static_cast<type>(&ThisClass::fn))},

// The ON_WM_ macros take no arguments: message, signature and handler name are fixed together.
// This one yields {WM_CREATE, 0, 0, 0, AfxSig_i_CREATE, pointer to OnCreate}, so a handler under
// another name is not picked up.
#define ON_WM_CREATE() AFX_WND_ENTRY(WM_CREATE, AfxSig_i_CREATE, int (AFX_MSG_CALL CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WND_ENTRY(WM_DESTROY, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WND_ENTRY(WM_NCDESTROY, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnNcDestroy)
#define ON_WM_SIZE() AFX_WND_ENTRY(WM_SIZE, AfxSig_v_u_ii, void (AFX_MSG_CALL CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WND_ENTRY(WM_MOVE, AfxSig_v_ii, void (AFX_MSG_CALL CWnd::*)(int, int), OnMove)
#define ON_WM_PAINT() AFX_WND_ENTRY(WM_PAINT, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnPaint)
#define ON_WM_NCPAINT() AFX_WND_ENTRY(WM_NCPAINT, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnNcPaint)
#define ON_WM_ERASEBKGND() AFX_WND_ENTRY(WM_ERASEBKGND, AfxSig_b_D, BOOL (AFX_MSG_CALL CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_TIMER() AFX_WND_ENTRY(WM_TIMER, AfxSig_v_up, void (AFX_MSG_CALL CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_LBUTTONDOWN() AFX_WND_ENTRY(WM_LBUTTONDOWN, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WND_ENTRY(WM_LBUTTONUP, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnLButtonUp)
// Windows sends double-click messages only to windows whose class has the CS_DBLCLKS style; others
// get a second button-down instead.
#define ON_WM_LBUTTONDBLCLK() AFX_WND_ENTRY(WM_LBUTTONDBLCLK, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WND_ENTRY(WM_RBUTTONDOWN, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WND_ENTRY(WM_RBUTTONUP, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WND_ENTRY(WM_RBUTTONDBLCLK, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WND_ENTRY(WM_MBUTTONDOWN, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WND_ENTRY(WM_MBUTTONUP, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnMButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WND_ENTRY(WM_MOUSEMOVE, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnMouseMove)
// Windows sends hover and leave messages only after TrackMouseEvent has asked for them, and the
// request is used up once the message comes, so it has to be renewed.
#define ON_WM_MOUSEHOVER() AFX_WND_ENTRY(WM_MOUSEHOVER, AfxSig_v_u_p, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnMouseHover)
#define ON_WM_MOUSELEAVE() AFX_WND_ENTRY(WM_MOUSELEAVE, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnMouseLeave)
// Windows gives the wheel position in screen coordinates, while the button and move messages carry
// client coordinates.
#define ON_WM_MOUSEWHEEL() AFX_WND_ENTRY(WM_MOUSEWHEEL, AfxSig_b_u_s_p, BOOL (AFX_MSG_CALL CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_MOUSEACTIVATE() AFX_WND_ENTRY(WM_MOUSEACTIVATE, AfxSig_i_W_u_u, int (AFX_MSG_CALL CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
#define ON_WM_KEYDOWN() AFX_WND_ENTRY(WM_KEYDOWN, AfxSig_v_u_u_u, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WND_ENTRY(WM_KEYUP, AfxSig_v_u_u_u, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WND_ENTRY(WM_CHAR, AfxSig_v_u_u_u, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WND_ENTRY(WM_SYSKEYDOWN, AfxSig_v_u_u_u, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WND_ENTRY(WM_SYSKEYUP, AfxSig_v_u_u_u, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SETCURSOR() AFX_WND_ENTRY(WM_SETCURSOR, AfxSig_b_W_u_u, BOOL (AFX_MSG_CALL CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_CONTEXTMENU() AFX_WND_ENTRY(WM_CONTEXTMENU, AfxSig_v_W_p, void (AFX_MSG_CALL CWnd::*)(CWnd*, CPoint), OnContextMenu)
// Win32 sends a separate message per control type, such as WM_CTLCOLOREDIT or WM_CTLCOLORBTN. This
// one entry serves them when they are folded onto WM_CTLCOLOR, with the type passed as the UINT.
#define ON_WM_CTLCOLOR() AFX_WND_ENTRY(WM_CTLCOLOR, AfxSig_h_D_W_u, HBRUSH (AFX_MSG_CALL CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
// The added base gives the reflected message a number of its own, so a control's entry for itself
// does not match a WM_CTLCOLOR coming from its children. The handler is CtlColor, without the On
// prefix.
#define ON_WM_CTLCOLOR_REFLECT() \
    AFX_WND_ENTRY(WM_CTLCOLOR + WM_REFLECT_BASE, AfxSig_h_D_u, HBRUSH (AFX_MSG_CALL CWnd::*)(CDC*, UINT), CtlColor)
#define ON_WM_DRAWITEM() AFX_WND_ENTRY(WM_DRAWITEM, AfxSig_v_i_DRAW, void (AFX_MSG_CALL CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() AFX_WND_ENTRY(WM_MEASUREITEM, AfxSig_v_i_MEASURE, void (AFX_MSG_CALL CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_GETMINMAXINFO() AFX_WND_ENTRY(WM_GETMINMAXINFO, AfxSig_v_MINMAX, void (AFX_MSG_CALL CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_SHOWWINDOW() AFX_WND_ENTRY(WM_SHOWWINDOW, AfxSig_v_b_u, void (AFX_MSG_CALL CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() AFX_WND_ENTRY(WM_ENABLE, AfxSig_v_b, void (AFX_MSG_CALL CWnd::*)(BOOL), OnEnable)
#define ON_WM_CLOSE() AFX_WND_ENTRY(WM_CLOSE, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnClose)
#define ON_WM_SYSCOMMAND() AFX_WND_ENTRY(WM_SYSCOMMAND, AfxSig_v_u_l, void (AFX_MSG_CALL CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_CAPTURECHANGED() AFX_WND_ENTRY(WM_CAPTURECHANGED, AfxSig_v_W, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_SETFOCUS() AFX_WND_ENTRY(WM_SETFOCUS, AfxSig_v_W, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WND_ENTRY(WM_KILLFOCUS, AfxSig_v_W, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_GETDLGCODE() AFX_WND_ENTRY(WM_GETDLGCODE, AfxSig_u_v, UINT (AFX_MSG_CALL CWnd::*)(void), OnGetDlgCode)
#define ON_WM_THEMECHANGED() AFX_WND_ENTRY(WM_THEMECHANGED, AfxSig_l_v, LRESULT (AFX_MSG_CALL CWnd::*)(void), OnThemeChanged)
#define ON_WM_NCHITTEST() AFX_WND_ENTRY(WM_NCHITTEST, AfxSig_l_p, LRESULT (AFX_MSG_CALL CWnd::*)(CPoint), OnNcHitTest)
// Windows sends no control handle when the window's own scroll bar is used, so a handler must
// expect a null CScrollBar pointer.
#define ON_WM_HSCROLL() AFX_WND_ENTRY(WM_HSCROLL, AfxSig_v_u_u_S, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() AFX_WND_ENTRY(WM_VSCROLL, AfxSig_v_u_u_S, void (AFX_MSG_CALL CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_ACTIVATE() AFX_WND_ENTRY(WM_ACTIVATE, AfxSig_v_u_W_b, void (AFX_MSG_CALL CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_WINDOWPOSCHANGED() AFX_WND_ENTRY(WM_WINDOWPOSCHANGED, AfxSig_v_POS, void (AFX_MSG_CALL CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
// Shares its signature with WM_WINDOWPOSCHANGED but comes before the change, so a handler can
// alter the structure in place to adjust the new position or size.
#define ON_WM_WINDOWPOSCHANGING() AFX_WND_ENTRY(WM_WINDOWPOSCHANGING, AfxSig_v_POS, void (AFX_MSG_CALL CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_SETTINGCHANGE() AFX_WND_ENTRY(WM_SETTINGCHANGE, AfxSig_v_u_cs, void (AFX_MSG_CALL CWnd::*)(UINT, LPCTSTR), OnSettingChange)
#define ON_WM_INITMENUPOPUP() AFX_WND_ENTRY(WM_INITMENUPOPUP, AfxSig_v_M_u_b, void (AFX_MSG_CALL CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
// The data belongs to the sender and is valid only during the call; a handler that needs it later
// must copy it.
#define ON_WM_COPYDATA() AFX_WND_ENTRY(WM_COPYDATA, AfxSig_b_W_COPY, BOOL (AFX_MSG_CALL CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_SIZING() AFX_WND_ENTRY(WM_SIZING, AfxSig_v_u_r, void (AFX_MSG_CALL CWnd::*)(UINT, LPRECT), OnSizing)
// When the BOOL is FALSE, Windows passes a single RECT behind this pointer, so only the first
// rectangle, rgrc[0], may be used.
#define ON_WM_NCCALCSIZE() AFX_WND_ENTRY(WM_NCCALCSIZE, AfxSig_v_b_NCCALC, void (AFX_MSG_CALL CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_CANCELMODE() AFX_WND_ENTRY(WM_CANCELMODE, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnCancelMode)
#define ON_WM_SYSCOLORCHANGE() AFX_WND_ENTRY(WM_SYSCOLORCHANGE, AfxSig_v_v, void (AFX_MSG_CALL CWnd::*)(void), OnSysColorChange)

// The handler gets WPARAM and LPARAM unsplit and its LRESULT is the answer to the message, which
// suits private messages that have no signature tag of their own.
#define ON_MESSAGE(message, memberFxn) \
    {message, 0, 0, 0, AfxSig_l_w_l,   \
     (AFX_PMSG)(AFX_PMSGW)(static_cast<LRESULT (AFX_MSG_CALL CWnd::*)(WPARAM, LPARAM)>(memberFxn))},
// The message number is read from the variable when a message arrives.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable), \
     (AFX_PMSG)(AFX_PMSGW)(static_cast<LRESULT (AFX_MSG_CALL CWnd::*)(WPARAM, LPARAM)>(memberFxn))},

// A single id is stored as a range whose ends are equal. The WORD casts match WM_COMMAND, which
// carries 16 bits of id: 0x10064 would be stored as 0x64. The handler is converted to a CCmdTarget
// member, so classes that are not windows can take commands too.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)id, AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
#define ON_COMMAND_EX(id, memberFxn)                        \
    {WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)id, AfxSigCmd_EX, \
     (AFX_PMSG)(static_cast<BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT)>(memberFxn))},
// Both ends belong to the range: 100 to 104 covers five ids. The handler is given the id because
// it could not otherwise tell which command came.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                   \
    {WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)idLast, AfxSigCmd_RANGE, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(UINT)>(memberFxn))},
// Has the same message and id as the ON_COMMAND entry of that command; the notification code alone
// keeps the state update apart from the execution.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                          \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)id, (WORD)id, AfxSigCmdUI, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(CCmdUI*)>(memberFxn))},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                          \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)id, (WORD)idLast, AfxSigCmdUI_RANGE, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(CCmdUI*, UINT)>(memberFxn))},

// BN_CLICKED is 0, the same as CN_COMMAND, so a button click and a menu command with one id
// produce equal entries and either macro catches both.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {WM_COMMAND, (WORD)wNotifyCode, (WORD)id, (WORD)id, AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                 \
    {WM_COMMAND, (WORD)wNotifyCode, (WORD)id, (WORD)idLast, AfxSigCmd_RANGE, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(UINT)>(memberFxn))},
// The ids are 0 because the control handles its own notification and needs no id to find itself.
// The shifted message number keeps the entry apart from those for the control's children.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, (WORD)wNotifyCode, 0, 0, AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
// Returning FALSE lets the parent window handle the notification as well; the plain form above
// keeps it in the control.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                  \
    {WM_COMMAND + WM_REFLECT_BASE, (WORD)wNotifyCode, 0, 0, AfxSigCmd_b, \
     (AFX_PMSG)(static_cast<BOOL (AFX_MSG_CALL CCmdTarget::*)(void)>(memberFxn))},

// Common-control codes are negative numbers, and the cast to WORD keeps their low 16 bits:
// NM_CLICK, -2, is stored as 0xFFFE. A code from NMHDR must be cut the same way before it is
// compared with the entry.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                         \
    {WM_NOTIFY, (WORD)(int)wNotifyCode, (WORD)id, (WORD)id, AfxSigNotify_v, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn))},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                    \
    {WM_NOTIFY, (WORD)(int)wNotifyCode, (WORD)id, (WORD)idLast, AfxSigNotify_RANGE, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(memberFxn))},
// Uses the same tag as the range form below, because both handlers have one type and get the id as
// their first argument.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                         \
    {WM_NOTIFY, (WORD)(int)wNotifyCode, (WORD)id, (WORD)id, AfxSigNotify_EX, \
     (AFX_PMSG)(static_cast<BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(memberFxn))},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                 \
    {WM_NOTIFY, (WORD)(int)wNotifyCode, (WORD)id, (WORD)idLast, AfxSigNotify_EX, \
     (AFX_PMSG)(static_cast<BOOL (AFX_MSG_CALL CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(memberFxn))},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                  \
    {WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)wNotifyCode, 0, 0, AfxSigNotify_v, \
     (AFX_PMSG)(static_cast<void (AFX_MSG_CALL CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn))},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                               \
    {WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)wNotifyCode, 0, 0, AfxSigNotify_b, \
     (AFX_PMSG)(static_cast<BOOL (AFX_MSG_CALL CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn))},

// Handlers are CWinThread members and return nothing, since a message posted to a thread has no
// sender waiting for a result.
#define ON_THREAD_MESSAGE(message, memberFxn) \
    {message, 0, 0, 0, AfxSig_v_w_l,          \
     (AFX_PMSG)(AFX_PMSGT)(static_cast<void (AFX_MSG_CALL CWinThread::*)(WPARAM, LPARAM)>(memberFxn))},
// A registered message gets its number at run time, so the entry holds the address of the variable
// in the signature field. The variable must be a UINT and outlive the map; the handler type is
// implied, as no tag is stored.
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn) \
    {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable),        \
     (AFX_PMSG)(AFX_PMSGT)(static_cast<void (AFX_MSG_CALL CWinThread::*)(WPARAM, LPARAM)>(memberFxn))},

// Control notifications
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
// Buttons send their focus notifications only when they have the BS_NOTIFY style.
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// EN_UPDATE comes before the edit control redraws the changed text, EN_CHANGE after it.
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
// At this point the combo box's edit field may still show the old text, so read the new choice
// from the list selection.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
// List boxes send this and LBN_DBLCLK only with the LBS_NOTIFY style.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// Static controls need the SS_NOTIFY style to report clicks.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
