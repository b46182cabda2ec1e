// Windows, window classes, messages and message queues, timers, painting,
// placement, system metrics, message boxes, focus and input, menus, dialogs,
// the basic controls and the clipboard, with the Windows names, numbers and
// structure layouts.
#pragma once

#include "windef.h"
#include "winerror.h"

#ifndef KESTREL_API
#ifdef __cplusplus
// C linkage gives the functions unmangled names, so C and C++ callers bind to the same symbols.
// The outer guard lets a build define KESTREL_API itself before this header is read.
#define KESTREL_API extern "C"
#else
#define KESTREL_API extern
#endif
#endif

// ---------------------------------------------------------------------------
// Callback types and basic structures

typedef DWORD_PTR* PDWORD_PTR;

// What wParam, lParam and the result mean depends on the message, so a procedure hands the
// messages it doesn't treat to DefWindowProcW with the arguments unchanged.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a window procedure, it returns TRUE or FALSE for "handled" and leaves the default work to
// the dialog manager. A real message result goes through DWLP_MSGRESULT, apart from a few messages
// whose result is returned directly.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// The arguments are the window, WM_TIMER, the timer's id and the tick count. SetTimer takes this
// callback, and DispatchMessageW is what calls it, so it needs a running message loop.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Returning FALSE stops the enumeration. The LPARAM is the caller's own value, passed through to
// reach its state.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// With a negative code the hook must pass the call to CallNextHookEx without acting on it.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// The ULONG_PTR is the dwData given to SendMessageCallbackW, and the LRESULT is what the window
// procedure returned.
typedef void(CALLBACK* SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);
typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

// One queue entry. A message posted with PostThreadMessageW has a null hwnd, so DispatchMessageW
// finds no window for it and the loop must treat it itself. The time and pt members tell when the
// message was posted and where the cursor was then.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    // Extra bytes kept once for the class and shared by its windows, whereas cbWndExtra bytes are
    // kept separately for each window.
    int cbClsExtra;
    // Reached through GetWindowLongPtrW with offsets from 0 up. A class meant for dialogs needs at
    // least DLGWINDOWEXTRA here, or the DWLP_ slots would lie outside the block.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Either a brush handle or a system colour number plus one. The plus one keeps colour 0 apart
    // from null, which means that the class has no background brush.
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    // A string, or an atom wrapped with MAKEINTATOM.
    LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;
typedef WNDCLASSW WNDCLASS;

typedef struct tagWNDCLASSEXW {
    // Must be set to sizeof(WNDCLASSEXW) before the call, as the size identifies the layout.
    // WNDCLASSW has no such member and no small icon.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;
typedef WNDCLASSEXW WNDCLASSEX;

// What WM_NCCREATE and WM_CREATE point to in lParam. The members run opposite to the arguments of
// CreateWindowExW, with cy before cx and y before x, so fill it by name and not by position.
typedef struct tagCREATESTRUCTW {
    // The lpParam of CreateWindowExW, unchanged. A window procedure commonly takes its object
    // pointer from here and stores it under GWLP_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    // For a WS_CHILD window this carries the control id and not a menu handle.
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;
typedef CREATESTRUCTW CREATESTRUCT;
typedef LPCREATESTRUCTW LPCREATESTRUCT;

// Seen through lParam by WM_WINDOWPOSCHANGING, where a handler may change the members to alter the
// move, and by WM_WINDOWPOSCHANGED, where it is a report. The flags decide which members count:
// with SWP_NOMOVE, x and y mean nothing.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
    // On entry to WM_NCCALCSIZE with wParam TRUE these are the new window rectangle, the old
    // window rectangle and the old client rectangle. The handler overwrites the first with the new
    // client rectangle. With wParam FALSE lParam points to a single RECT instead.
    RECT rgrc[3];
    PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagWINDOWPLACEMENT {
    // Set to sizeof(WINDOWPLACEMENT) before the structure is passed.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    // The place the window takes when it is neither minimized nor maximized, so it is kept while
    // the window is in one of those states. For an ordinary top-level window it is in workspace
    // coordinates, which don't match screen coordinates when a taskbar takes the top or left edge.
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

// Arrives with WM_GETMINMAXINFO already filled with defaults, so a handler writes just the limits
// it wants to change.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

// For WM_STYLECHANGING a handler may edit styleNew before it is applied; for WM_STYLECHANGED the
// change is done. The message's wParam tells whether GWL_STYLE or GWL_EXSTYLE is meant.
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// Filled by BeginPaint and handed back to EndPaint, which needs the same values to give back the
// device context.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    // Nonzero when the background was not erased, for instance because WM_ERASEBKGND returned 0;
    // the painter then has to do it.
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// The common head of the WM_NOTIFY structures. The receiver reads hwndFrom and code first, and
// then casts the pointer to the larger structure that the code implies, so a derived structure
// must have this as its first member.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

// GetMonitorInfoW tells from cbSize which of the two layouts it was given: 4 + 16 + 16 + 4 = 40
// bytes here, and 104 for the EX form with its 32 two-byte characters.
typedef struct tagMONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    // The monitor's rectangle less the taskbar and docked bars, in virtual-screen coordinates, so
    // left and top may be nonzero or negative.
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

#define CCHDEVICENAME 32
typedef struct tagMONITORINFOEXW {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    WCHAR szDevice[CCHDEVICENAME];
} MONITORINFOEXW, *LPMONITORINFOEXW;

// For WH_CALLWNDPROC hooks, before the window procedure runs. The members stand in the reverse
// order of a window procedure's arguments.
typedef struct tagCWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;

// For WH_CALLWNDPROCRET hooks, after the window procedure has run, which is why it holds the
// result as well.
typedef struct tagCWPRETSTRUCT {
    LRESULT lResult;
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
} CWPRETSTRUCT, *PCWPRETSTRUCT, *LPCWPRETSTRUCT;

// The receiver of WM_COPYDATA may read lpData only while it handles the message and must copy what
// it wants to keep. The message has to be sent, not posted, so that the data outlive the read.
typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

// The DWORD cast clears the upper half of the 64-bit result. MAKELPARAM(0, 0x8000) gives
// 0x80000000, where widening the signed LONG directly would fill the upper 32 bits with ones.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short keeps the sign, which matters on monitors left of or above the primary one. A
// low word of 0xFFF6 gives -10, where LOWORD alone would give 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Puts a 16-bit atom where a string pointer is expected. The value lies below 0x10000, and that is
// how a receiver tells it from a real address.
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// ---------------------------------------------------------------------------
// Special window handles

#define HWND_DESKTOP ((HWND)0)
// The same value as HWND_DESKTOP; the parameter decides which is meant. As the insert-after
// argument of SetWindowPos it is the top of the Z order, as a parent it is the desktop.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The cast through LONG_PTR sets the upper bits too, so the value is -1 at full pointer width and
// compares equal to a handle made the same way.
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
// Given as the parent, it makes a message-only window, which is not shown, not enumerated and not
// reached by broadcasts.
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xffff)

// The smallest int, -2147483648, chosen from outside the range of sensible coordinates. It has its
// meaning for overlapped windows when passed as x or as the width.
#define CW_USEDEFAULT ((int)0x80000000)

// ---------------------------------------------------------------------------
// Messages

#define WM_NULL 0x0000
// Returning -1 makes the creation fail, whereas WM_NCCREATE, which comes earlier, fails it by
// returning FALSE.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
// wParam is one of the SIZE_ values; lParam packs the new client width in the low word and the
// height in the high word.
#define WM_SIZE 0x0005
// The low word of wParam is a WA_ value and the high word is nonzero when the window is minimized,
// so wParam must not be compared as a whole.
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
// With FALSE a window stops drawing its changes. After switching back with TRUE the caller has to
// invalidate it, or the old picture stays.
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
// wParam counts the terminating null and WM_GETTEXTLENGTH does not: "Open" has length 4 and needs
// room for 5 characters.
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Made on demand when the queue has nothing more urgent and the window has an update region. A
// handler that neither calls BeginPaint nor validates the region is sent it again and again.
#define WM_PAINT 0x000F
// A request, not a fact: DefWindowProcW answers it with DestroyWindow, and a handler that returns
// without passing it on keeps the window open.
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Makes GetMessageW return 0 and so ends the loop; it is not dispatched to a window procedure.
// PostQuitMessage is the way to ask for it.
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
// wParam holds the device context. Return nonzero when the background was painted; 0 leaves fErase
// set in the PAINTSTRUCT.
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
// The control uses the font without owning it, so the sender must keep the font alive while the
// control has it, and delete it afterwards.
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_SETHOTKEY 0x0032
#define WM_GETHOTKEY 0x0033
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_GETOBJECT 0x003D
#define WM_COMPACTING 0x0041
#define WM_WINDOWPOSCHANGING 0x0046
// DefWindowProcW derives WM_MOVE and WM_SIZE from this message. A handler that doesn't pass it on
// gets neither.
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_POWER 0x0048
#define WM_COPYDATA 0x004A
#define WM_CANCELJOURNAL 0x004B
#define WM_NOTIFY 0x004E
#define WM_INPUTLANGCHANGEREQUEST 0x0050
#define WM_INPUTLANGCHANGE 0x0051
#define WM_TCARD 0x0052
#define WM_HELP 0x0053
#define WM_USERCHANGED 0x0054
#define WM_NOTIFYFORMAT 0x0055
// lParam holds screen coordinates, or -1 when the menu was asked for from the keyboard; then the
// window picks a place itself.
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
// The last message a window gets, after WM_DESTROY and after its children are gone, which makes it
// the place to free the state tied to the handle.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
// lParam is in screen coordinates, unlike that of the client mouse messages. The HT value returned
// decides what a click there does.
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_SYNCPAINT 0x0088
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_NCXBUTTONDOWN 0x00AB
#define WM_NCXBUTTONUP 0x00AC
#define WM_NCXBUTTONDBLCLK 0x00AD
#define WM_INPUT 0x00FF
// The FIRST and LAST names bound a range for the filter arguments of GetMessageW and PeekMessageW.
// They share values with real messages, so both names can't be cases of one switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Not sent by the keyboard itself: TranslateMessage posts it for a WM_KEYDOWN, so a loop without
// that call gets no characters.
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
// Carries a full UTF-32 character. A sender first probes with UNICODE_NOCHAR, and a window that
// takes the message answers TRUE.
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define UNICODE_NOCHAR 0xFFFF
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_IME_KEYLAST 0x010F
// Comes after the controls exist and before the dialog is shown. Returning TRUE gives the focus to
// the control in wParam; FALSE is for a procedure that has set the focus itself.
#define WM_INITDIALOG 0x0110
// The low word of wParam is the id, the high word the notification code, and lParam the control's
// window. From a menu the code and lParam are 0, so lParam is what tells a button's BN_CLICKED,
// also 0, from a menu pick.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// Low in priority like WM_PAINT and not queued repeatedly, so a busy thread sees fewer ticks than
// the interval suggests. Measure elapsed time with a clock, not by counting these.
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MENURBUTTONUP 0x0122
#define WM_MENUDRAG 0x0123
#define WM_MENUGETOBJECT 0x0124
#define WM_UNINITMENUPOPUP 0x0125
#define WM_MENUCOMMAND 0x0126
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
// The handler sets colours on the device context in wParam and returns a brush. The brush is not
// freed for it, so making a new one per message would leak.
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// The high word of wParam is a signed distance and lParam is in screen coordinates, unlike the
// button messages; use ScreenToClient before comparing with client positions.
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_NEXTMENU 0x0213
#define WM_SIZING 0x0214
// Comes too when the window itself calls ReleaseCapture, so a drag can be cleaned up here for both
// a normal end and a lost capture.
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_POWERBROADCAST 0x0218
#define WM_DEVICECHANGE 0x0219
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MDIREFRESHMENU 0x0234
#define WM_IME_SETCONTEXT 0x0281
#define WM_IME_NOTIFY 0x0282
#define WM_NCMOUSEHOVER 0x02A0
#define WM_MOUSEHOVER 0x02A1
#define WM_NCMOUSELEAVE 0x02A2
#define WM_MOUSELEAVE 0x02A3
#define WM_DPICHANGED 0x02E0
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_PAINTCLIPBOARD 0x0309
#define WM_VSCROLLCLIPBOARD 0x030A
#define WM_SIZECLIPBOARD 0x030B
#define WM_ASKCBFORMATNAME 0x030C
#define WM_CHANGECBCHAIN 0x030D
#define WM_HSCROLLCLIPBOARD 0x030E
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_APPCOMMAND 0x0319
#define WM_THEMECHANGED 0x031A
#define WM_CLIPBOARDUPDATE 0x031D
#define WM_DWMCOMPOSITIONCHANGED 0x031E
#define WM_GETTITLEBARINFOEX 0x033F
#define WM_HANDHELDFIRST 0x0358
#define WM_HANDHELDLAST 0x035F
#define WM_AFXFIRST 0x0360
#define WM_AFXLAST 0x037F
#define WM_PENWINFIRST 0x0380
#define WM_PENWINLAST 0x038F
// From here to 0x7FFF the numbers are private to a window class, so the same number means
// different things to different classes; DM_GETDEFID is this very value. Messages that an
// application sends among its own windows start at WM_APP.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SHOWWINDOW lParam
#define SW_PARENTCLOSING 1
// These share numbers with the ShowWindow commands: this one equals SW_SHOWMINIMIZED. They are for
// the lParam of WM_SHOWWINDOW, which is 0 when ShowWindow caused the message.
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

// WM_SETICON / WM_GETICON
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// The low four bits of wParam in WM_SYSCOMMAND are used internally, so mask before comparing:
// 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150
#define SC_DEFAULT 0xF160
#define SC_MONITORPOWER 0xF170
#define SC_CONTEXTHELP 0xF180
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// WM_NCHITTEST
#define HTERROR (-2)
// Makes the hit test go on to the windows underneath that belong to the same thread.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
// A window that returns this for part of its client area can be dragged there as if by its title
// bar.
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// Mouse key state in wParam of mouse messages
#define MK_LBUTTON 0x0001
// Bits that combine, so test them with &: a drag with the left button and Ctrl held gives 0x0009.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040

// ---------------------------------------------------------------------------
// Window and class styles

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Both WS_BORDER and WS_DLGFRAME, 0x00800000 | 0x00400000. A test has to be (style & WS_CAPTION)
// == WS_CAPTION, as a window with a plain border also gives a nonzero result.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// The same bit as WS_MINIMIZEBOX, as WS_TABSTOP is the same as WS_MAXIMIZEBOX. On a control it
// steers keyboard movement; on a window with a title bar it adds the button.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Comes to 0x00CF0000. WS_OVERLAPPED adds nothing, being 0, so it can't be tested for with &.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
// Keeps a child from sending its parent WM_PARENTNOTIFY when it is created, destroyed or clicked.
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
// Like WS_EX_LTRREADING and WS_EX_RIGHTSCROLLBAR, this is 0 and names the default; check for the
// absence of WS_EX_RIGHT instead.
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LTRREADING 0x00000000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_RIGHTSCROLLBAR 0x00000000L
// Lets dialog keyboard movement step into this window's children. A page nested in a dialog needs
// it for Tab to reach its controls.
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOINHERITLAYOUT 0x00100000L
#define WS_EX_LAYOUTRTL 0x00400000L
#define WS_EX_COMPOSITED 0x02000000L
#define WS_EX_NOACTIVATE 0x08000000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this class style a quick second press arrives as another WM_LBUTTONDOWN and the
// double-click messages don't come.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// ---------------------------------------------------------------------------
// Window long values, relations, show and position

#define GWL_WNDPROC (-4)
// The system's own values have negative indexes, which leaves 0 and up for the cbWndExtra bytes of
// the class.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// Equal to the GWL_ number, but the P marks a value of pointer width, which must go through
// GetWindowLongPtrW; the 32-bit functions would cut it. The styles have no P name because they fit
// in 32 bits.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)

#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
// Read with GetClassWord, as the atom is 16 bits wide.
#define GCW_ATOM (-32)
#define GCL_HICONSM (-34)
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCLP_WNDPROC (-24)
#define GCLP_HICONSM (-34)

// Dialog window extra bytes (64-bit layout).
#define DWLP_MSGRESULT 0
// The slots follow the 8-byte result at 0; the procedure takes 8 to 15 and the user's value 16 to
// 23, all within the 30 bytes of DLGWINDOWEXTRA.
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
// The owner is not the parent: an owned popup stays above its owner and goes away with it, but it
// is not clipped to it.
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// GA_PARENT gives the real parent and leaves out the owner, whereas GetParent returns the owner
// for a popup. GA_ROOTOWNER follows both links to the end.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11
#define SW_MAX 11

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
#define WPF_ASYNCWINDOWPLACEMENT 0x0004

// Most of these flags say what to leave alone, so passing 0 moves, resizes, reorders and activates
// the window.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Has the frame worked out again through WM_NCCALCSIZE. After a style change, call SetWindowPos
// with this plus NOSIZE, NOMOVE and NOZORDER, 0x0027 together, or the old frame may stay.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define SWP_STATECHANGED 0x8000
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

// ---------------------------------------------------------------------------
// Message retrieval

#define PM_NOREMOVE 0x0000
// Doesn't take away a WM_PAINT for a window that still has an update region; that message goes
// when the region is validated.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
// The groups are unions of the bits above: this one is 0x0407, QS_ALLEVENTS is 0x04BF, and
// QS_ALLINPUT adds QS_SENDMESSAGE for 0x04FF.
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// Shifted into the high word so that it can be joined with PM_REMOVE in one argument: QS_INPUT,
// 0x0407, becomes 0x04070000 and leaves the low bits free.
#define PM_QS_INPUT (QS_INPUT << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
// Makes the wait return for input that was already seen but not removed, for example by a peek
// with PM_NOREMOVE. Without it such input doesn't wake the thread.
#define MWMO_INPUTAVAILABLE 0x0004

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020

#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
// Combined with ISMEX_SEND it tells that the sender has been let go already. The sender still
// waits when the result masked with both bits equals ISMEX_SEND.
#define ISMEX_REPLIED 0x00000008

#define USER_TIMER_MINIMUM 0x0000000A
// In milliseconds: 2147483647 is a little under 25 days, and the minimum, 0x0A, is 10.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// ---------------------------------------------------------------------------
// Hooks

#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0
// The message was peeked with PM_NOREMOVE, so the hook will see it a second time when it is
// removed; acting on both calls would count it twice.
#define HC_NOREMOVE 3
// Returning nonzero for this code prevents the window from being created.
#define HCBT_CREATEWND 3

// What a WH_CBT hook is told of a window being made, before its first message.
typedef struct tagCBT_CREATEWNDW {
    // Points at the values the window will be made with; a hook may change the position and size
    // here before the window sees them.
    LPCREATESTRUCTW lpcs;
    HWND hwndInsertAfter;
} CBT_CREATEWNDW, *LPCBT_CREATEWNDW;

// ---------------------------------------------------------------------------
// Painting

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
// The opposite of RDW_INVALIDATE; the two are not meant to be joined in one call. The other NO
// flags pair up with their plain forms in the same way.
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
// Has the affected windows painted before RedrawWindow returns, instead of when their queue runs
// empty.
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#include "kestrel/syscolors.h"

// Standard cursors and icons (loading them comes with the resource work).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
// The same number as IDC_ARROW. That doesn't clash, because cursors and icons are separate
// resource types and the loading function picks the type.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// ---------------------------------------------------------------------------
// System metrics and parameters, monitors

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINSPACING 47
#define SM_CYMINSPACING 48
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_ARRANGE 56
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
// The distance the mouse may move from the press point before a drag begins, so a shaky click is
// not taken for a drag.
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MIDEASTENABLED 74
#define SM_MOUSEWHEELPRESENT 75
// The left and top of the virtual screen are negative when a monitor lies left of or above the
// primary one. So neither a negative value nor 0 is a sign of failure.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_CXPADDEDBORDER 92
#define SM_REMOTESESSION 0x1000

#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_GETMENUSHOWDELAY 0x006A
#define SPI_GETWHEELSCROLLCHARS 0x006C
#define SPI_GETFLATMENU 0x1022
#define SPIF_UPDATEINIFILE 0x0001
// Sends WM_SETTINGCHANGE to the top-level windows after a parameter was set, so that they can read
// the new value.
#define SPIF_SENDCHANGE 0x0002

#define MONITOR_DEFAULTTONULL 0x00000000
// The three choices matter when the window, point or rectangle touches no monitor; otherwise the
// monitor found is returned whatever the flag.
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

// ---------------------------------------------------------------------------
// Message boxes

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// The icon is a number in one hex digit, not a set of bits: 0x30 contains both MB_ICONHAND and
// MB_ICONQUESTION. Mask with MB_ICONMASK and compare for equality.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
// The masks take a type apart. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124, from which
// they give 4 for the buttons, 0x20 for the icon and 0x100 for the default button.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

#define IDOK 1
// Also the id that Escape and the close box produce in a dialog, so a dialog should treat
// WM_COMMAND with this id even when it has no Cancel button.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#define IDTIMEOUT 32000

// ---------------------------------------------------------------------------
// Virtual keys

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. With Alt held, keys arrive as WM_SYSKEYDOWN and not as WM_KEYDOWN.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_KANA 0x15
#define VK_JUNJA 0x17
#define VK_FINAL 0x18
#define VK_KANJI 0x19
#define VK_ESCAPE 0x1B
#define VK_CONVERT 0x1C
#define VK_NONCONVERT 0x1D
#define VK_ACCEPT 0x1E
#define VK_MODECHANGE 0x1F
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// The gap before this value holds the digit and letter keys, which have no names here: their codes
// are the characters '0' to '9' (0x30 to 0x39) and 'A' to 'Z' (0x41 to 0x5A).
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_SLEEP 0x5F
// The keypad digits run in order, so the digit is the code less VK_NUMPAD0. With Num Lock off the
// same keys send codes such as VK_HOME and VK_LEFT.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys are consecutive, so F12 is 0x70 + 11 = 0x7B.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The left and right codes are for GetKeyState and GetAsyncKeyState. The wParam of a key message
// carries the plain VK_SHIFT, VK_CONTROL or VK_MENU.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_BROWSER_BACK 0xA6
#define VK_BROWSER_FORWARD 0xA7
#define VK_BROWSER_REFRESH 0xA8
#define VK_BROWSER_STOP 0xA9
#define VK_BROWSER_SEARCH 0xAA
#define VK_BROWSER_FAVORITES 0xAB
#define VK_BROWSER_HOME 0xAC
#define VK_VOLUME_MUTE 0xAD
#define VK_VOLUME_DOWN 0xAE
#define VK_VOLUME_UP 0xAF
#define VK_MEDIA_NEXT_TRACK 0xB0
#define VK_MEDIA_PREV_TRACK 0xB1
#define VK_MEDIA_STOP 0xB2
#define VK_MEDIA_PLAY_PAUSE 0xB3
#define VK_OEM_1 0xBA
// Plus, comma, minus and period keep these codes on different layouts, while the numbered OEM keys
// give characters that depend on the layout.
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_8 0xDF
#define VK_OEM_102 0xE2
#define VK_PROCESSKEY 0xE5
// Stands for a character sent with KEYEVENTF_UNICODE; the character itself comes out through
// TranslateMessage as WM_CHAR.
#define VK_PACKET 0xE7
#define VK_ATTN 0xF6
#define VK_CRSEL 0xF7
#define VK_EXSEL 0xF8
#define VK_EREOF 0xF9
#define VK_PLAY 0xFA
#define VK_ZOOM 0xFB
#define VK_NONAME 0xFC
#define VK_PA1 0xFD
#define VK_OEM_CLEAR 0xFE

// ---------------------------------------------------------------------------
// Functions

// Classes
KESTREL_API ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
KESTREL_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass);
// Fails while a window of the class still exists, so the windows must be destroyed first.
KESTREL_API BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
KESTREL_API BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
KESTREL_API BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx);
KESTREL_API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
KESTREL_API ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex);
KESTREL_API ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
KESTREL_API DWORD WINAPI GetClassLongW(HWND hWnd, int nIndex);
KESTREL_API WORD WINAPI GetClassWord(HWND hWnd, int nIndex);
// The same string gives the same number in different programs of a session, from the range 0xC000
// to 0xFFFF. The number can change between sessions, so it is looked up at run time and can't be a
// case label.
KESTREL_API UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);

// Creation and destruction
KESTREL_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
// Adds an extended style of 0. Being a macro, it has no address to take, and it exists under this
// name alone for the preprocessor.
#define CreateWindowW(cls, name, style, x, y, w, h, parent, menu, inst, param) \
    CreateWindowExW(0L, cls, name, style, x, y, w, h, parent, menu, inst, param)
// Works from the thread that made the window. Another thread should post WM_CLOSE instead.
KESTREL_API BOOL WINAPI DestroyWindow(HWND hWnd);
KESTREL_API BOOL WINAPI IsWindow(HWND hWnd);

// Window procedures
KESTREL_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The way for a subclass procedure to reach the one it replaced. The value that SetWindowLongPtrW
// returned may be a special handle and not a plain address, so call it through this function.
KESTREL_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Relations
KESTREL_API HWND WINAPI GetParent(HWND hWnd);
// Returns the previous parent and leaves WS_CHILD and WS_POPUP as they are; the caller changes
// those styles to suit the new relation.
KESTREL_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
KESTREL_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
KESTREL_API HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
KESTREL_API HWND WINAPI GetTopWindow(HWND hWnd);
#define GetNextWindow(hWnd, wCmd) GetWindow(hWnd, wCmd)
KESTREL_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
// Goes down into grandchildren too, while FindWindowExW and GetDlgItem look at direct children.
KESTREL_API BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
KESTREL_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
KESTREL_API BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
KESTREL_API HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow);
KESTREL_API HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
KESTREL_API HWND WINAPI GetDesktopWindow(void);
KESTREL_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
KESTREL_API int WINAPI GetDlgCtrlID(HWND hWnd);
// The thread id is the return value; the process id goes out through the pointer.
KESTREL_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// Long values and text
KESTREL_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
// Returns the earlier value, which may rightly be 0. To tell that from a failure, clear the last
// error before the call and look at it afterwards.
KESTREL_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
KESTREL_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
KESTREL_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
KESTREL_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// nMaxCount includes the terminating null, so pass the length from GetWindowTextLengthW plus one.
KESTREL_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
KESTREL_API int WINAPI GetWindowTextLengthW(HWND hWnd);

// State
KESTREL_API BOOL WINAPI IsWindowVisible(HWND hWnd);
// A WS_EX_LAYERED window's colour key (pixels of that colour are not shown)
// and constant alpha, each in effect when its flag is given.
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002
KESTREL_API BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
KESTREL_API BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);
KESTREL_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
// The result tells whether the window was disabled before, not whether the call worked. ShowWindow
// likewise returns the earlier visibility.
KESTREL_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
KESTREL_API BOOL WINAPI IsZoomed(HWND hWnd);
KESTREL_API BOOL WINAPI IsIconic(HWND hWnd);
KESTREL_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
KESTREL_API BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
KESTREL_API BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);

// Geometry. A window's frame is derived from its styles alone (see
// AdjustWindowRectEx); the client area is the window rectangle less that frame.
KESTREL_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// The client rectangle's left and top are 0, so right and bottom are its width and height. Map the
// points to get screen positions.
KESTREL_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
KESTREL_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
KESTREL_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
KESTREL_API BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
// Grows a wanted client rectangle to the window rectangle that holds it, so left and top usually
// come out negative when they started at 0. Take the size as right - left and bottom - top. A menu
// that wraps to more rows is not allowed for.
KESTREL_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
KESTREL_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
KESTREL_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A null window stands for the screen. A RECT can be passed as two points, which keeps its corners
// in order when one of the windows is mirrored.
KESTREL_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
KESTREL_API BOOL WINAPI BringWindowToTop(HWND hWnd);

// Screen
KESTREL_API int WINAPI GetSystemMetrics(int nIndex);
KESTREL_API BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
KESTREL_API HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
KESTREL_API HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
KESTREL_API HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
KESTREL_API BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);

// Painting. Device contexts come from the drawing layer (GetDC and the rest
// live in wingdi.h); until it installs its hooks (kestrel/user_paint.h)
// BeginPaint gives a null HDC.
KESTREL_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
KESTREL_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
// Sends WM_PAINT straight to the procedure, past the queue, and does nothing when the update
// region is empty.
KESTREL_API BOOL WINAPI UpdateWindow(HWND hWnd);
KESTREL_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Call it before BeginPaint, which validates the region and so leaves nothing to report.
KESTREL_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
KESTREL_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// Needed after each BeginPaint, with the same structure, even when nothing was drawn.
KESTREL_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// Messages
KESTREL_API BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Returns at once, with FALSE for an empty queue. GetMessageW waits, and has three results:
// nonzero for a message, 0 for WM_QUIT and -1 for an error, so testing it for plain truth takes an
// error for a message.
KESTREL_API BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
KESTREL_API LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
// Call it before DispatchMessageW. It leaves the message itself alone and posts the character
// messages, which the loop meets next.
KESTREL_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// Returns before the message is handled, so a pointer to a local variable in lParam would be dead
// when the receiver reads it.
KESTREL_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KESTREL_API BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
KESTREL_API void WINAPI PostQuitMessage(int nExitCode);
// Within one thread this is a direct call of the window procedure. To another thread it waits for
// the answer, so two threads sending to each other can block unless they let incoming sent
// messages through.
KESTREL_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value tells success; the window's own answer comes through lpdwResult, which can be
// relied on only after a nonzero return.
KESTREL_API LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                   PDWORD_PTR lpdwResult);
KESTREL_API BOOL WINAPI SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KESTREL_API BOOL WINAPI SendMessageCallbackW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC lpResultCallBack,
                                 ULONG_PTR dwData);
KESTREL_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
KESTREL_API BOOL WINAPI InSendMessage(void);
KESTREL_API DWORD WINAPI InSendMessageEx(LPVOID lpReserved);
KESTREL_API BOOL WINAPI ReplyMessage(LRESULT lResult);
KESTREL_API BOOL WINAPI WaitMessage(void);
// The high word tells what is in the queue now and the low word what has arrived since the last
// check. A set bit is no promise that the next GetMessageW returns at once.
KESTREL_API DWORD WINAPI GetQueueStatus(UINT flags);
KESTREL_API BOOL WINAPI GetInputState(void);
// A result of WAIT_OBJECT_0 + nCount means input and not a handle. With 2 handles, 0 and 1 are the
// handles and 2 is the queue.
KESTREL_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                       DWORD dwWakeMask);
// Has no fWaitAll argument: MWMO_WAITALL in dwFlags takes its place, which shifts the timeout and
// the wake mask one position forward.
KESTREL_API DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                         DWORD dwWakeMask, DWORD dwFlags);
// A signed tick count that wraps round, so compare two times by their difference and not by which
// is larger.
KESTREL_API LONG WINAPI GetMessageTime(void);
KESTREL_API DWORD WINAPI GetMessagePos(void);
KESTREL_API LPARAM WINAPI GetMessageExtraInfo(void);

// Timers
KESTREL_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// A WM_TIMER that is already in the queue is not removed, so a handler can still see one tick
// after this call.
KESTREL_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Hooks
KESTREL_API HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
KESTREL_API BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
KESTREL_API LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// Message boxes and sounds: what a person would answer comes from the responder.
KESTREL_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
KESTREL_API int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD wLanguageId);
KESTREL_API BOOL WINAPI MessageBeep(UINT uType);

// ---------------------------------------------------------------------------
// Focus, activation, keyboard and mouse input, capture, cursors

#define KF_EXTENDED 0x0100
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
// The KF_ values apply to the high word of a key message's lParam. KF_UP there is bit 31 of the
// whole, and KF_REPEAT, bit 30, tells that the key was down before.
#define KF_UP 0x8000

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
// The character goes in wScan as a UTF-16 unit and wVk must be 0. A character beyond 0xFFFF takes
// two units and so two events.
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_XDOWN 0x0080
#define MOUSEEVENTF_XUP 0x0100
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_HWHEEL 0x1000
#define MOUSEEVENTF_MOVE_NOCOALESCE 0x2000
#define MOUSEEVENTF_VIRTUALDESK 0x4000
// Reads dx and dy as positions from 0 to 65535 across the primary screen, or across the whole
// desktop with MOUSEEVENTF_VIRTUALDESK, and not as pixels moved.
#define MOUSEEVENTF_ABSOLUTE 0x8000
// One notch of a common wheel. Finer wheels send smaller steps, so add them up and act at 120:
// four steps of 30 make one notch.
#define WHEEL_DELTA 120
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

typedef struct tagMOUSEINPUT {
    LONG dx;
    LONG dy;
    // Its meaning follows dwFlags: a signed wheel distance for the wheel flags, XBUTTON1 or
    // XBUTTON2 for the X buttons, otherwise 0.
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} MOUSEINPUT, *PMOUSEINPUT, *LPMOUSEINPUT;

typedef struct tagKEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
} KEYBDINPUT, *PKEYBDINPUT, *LPKEYBDINPUT;

typedef struct tagHARDWAREINPUT {
    DWORD uMsg;
    WORD wParamL;
    WORD wParamH;
} HARDWAREINPUT, *PHARDWAREINPUT, *LPHARDWAREINPUT;

// Pass sizeof(INPUT) to SendInput whichever member is used. In a 64-bit layout that is 40 bytes:
// the type with 4 of padding, then the 32 of MOUSEINPUT, the largest member.
typedef struct tagINPUT {
    DWORD type;
    union {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
        HARDWAREINPUT hi;
    };
} INPUT, *PINPUT, *LPINPUT;

#ifndef TME_LEAVE
#define TME_HOVER 0x00000001
// A request is used up by the message it asks for. To see the next WM_MOUSELEAVE, ask again when
// the mouse comes back.
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
#endif

// WM_MOUSEACTIVATE answers
#define MA_ACTIVATE 1
// The EAT forms also throw away the click that caused the activation; the others let it through to
// the window.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// ---------------------------------------------------------------------------
// Owner draw

#ifndef ODT_MENU
#define ODT_MENU 1
// The guard tests ODT_MENU for the whole block, so a header that defines that name earlier has to
// supply the rest as well, the two structures included.
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
// State bits combine: a selected item with the focus has 0x0011. Test each one with &.
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020
#define ODS_COMBOBOXEDIT 0x1000
#define ODS_HOTLIGHT 0x0040
#define ODS_INACTIVE 0x0080
#define ODS_NOACCEL 0x0100
#define ODS_NOFOCUSRECT 0x0200
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // An empty list box or combo box asks for drawing with an id of -1, 0xFFFFFFFF in this
    // unsigned member; draw just the focus then and don't look up an item.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    // Objects selected into this device context must be put back before the handler returns, since
    // it belongs to the control.
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
// Has no window handle, because the question can come before the owner has stored it: a dialog
// gets WM_MEASUREITEM for a control of fixed item height before WM_INITDIALOG.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
#endif
typedef struct tagDELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
} DELETEITEMSTRUCT, *PDELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;
// The handler of WM_COMPAREITEM returns -1, 0 or 1 for the first item sorting before, with or
// after the second.
typedef struct tagCOMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *PCOMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;

// ---------------------------------------------------------------------------
// Menus

#ifndef MF_STRING
#define MF_INSERT 0x00000000L
// Several MF_ values share a bit and differ by the call they are used in: 0x80 is MF_CHANGE,
// MF_HILITE and MF_END, and 0x100 is MF_APPEND and MF_OWNERDRAW.
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
// MF_BYCOMMAND is 0 and therefore the default. Without this flag a position such as 2 is searched
// for as a command id.
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
// TrackPopupMenu then returns the chosen command id, 0 for none, in place of success or failure.
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#endif
#define MF_END 0x00000080L
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
// Both MF_GRAYED and MF_DISABLED, 1 | 2. An item with either bit alone is not equal to this, so
// test with & when the state may come from older calls.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
// The older way to name type and text together; it is not to be joined with MIIM_STRING,
// MIIM_BITMAP or MIIM_FTYPE, which split it up.
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100
#define TPM_NOANIMATION 0x4000L
#define TPM_LAYOUTRTL 0x8000L
#define TPM_WORKAREA 0x10000L

typedef struct tagMENUITEMINFOW {
    UINT cbSize;
    // The MIIM_ bits choose which members are read or written; the others are ignored, so a
    // forgotten bit makes a filled member have no effect.
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    // When text is fetched, set it to the buffer's size in characters first. The call changes it
    // to the length of the text, so it must be set again before the next item.
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;
typedef MENUITEMINFOW MENUITEMINFO;
typedef LPMENUITEMINFOW LPMENUITEMINFO;
typedef LPCMENUITEMINFOW LPCMENUITEMINFO;

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

// ---------------------------------------------------------------------------
// Controls: buttons, statics, edits, list boxes, combo boxes, scroll bars

#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000L
// The button kinds are numbers in the low four bits. Mask with BS_TYPEMASK and compare: a style of
// 0x50010003 gives 3, BS_AUTOCHECKBOX, although its bits include those of this kind.
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
// Left and right bits together, as BS_VCENTER is top and bottom together, so centring has to be
// tested by comparing both bits.
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
// Acts out a press and release, so the parent gets BN_CLICKED. BM_SETCHECK changes the mark
// without telling the parent of a click.
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// BM_GETSTATE mixes this with the check state, which lies in the low two bits; mask with 3 before
// comparing with BST_CHECKED.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#endif
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BM_SETDONTCLICK 0x00F8
#define BST_HOT 0x0200

#ifndef ES_LEFT
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// Sent before the changed text is drawn, and EN_CHANGE after it, so resizing the control to its
// text belongs here.
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602
#define EM_GETSEL 0x00B0
// wParam and lParam are the start and end; 0 and -1 select the whole text, and a start of -1
// removes the selection.
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
// Takes a character index and not a line number. Get the index of line n with EM_LINEINDEX first.
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
// The first 16-bit word of the buffer must hold its size in characters before the call, and the
// copied line has no terminating null.
#define EM_GETLINE 0x00C4
// Limits what a user can type or paste. Text set by WM_SETTEXT may be longer.
#define EM_LIMITTEXT 0x00C5
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETREADONLY 0x00CF
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#endif
#define EM_SETRECT 0x00B3
// The same as EM_SETRECT, but without redrawing the control.
#define EM_SETRECTNP 0x00B4
#define EM_GETHANDLE 0x00BD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7

#ifndef LB_ADDSTRING
#define LB_OKAY 0
// Negative, so keep results in a signed type: held in an unsigned index, the failure looks like a
// huge valid position.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
// Arrives in the high word of wParam as 0xFFFE, so compare it as a signed short.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define LB_ADDSTRING 0x0180
// Puts the string at the given place even in a list with LBS_SORT, where LB_ADDSTRING would sort
// it in.
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
// An index of -1 clears the selection and returns LB_ERR although nothing went wrong. The list box
// sends no LBN_SELCHANGE for this message.
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
// Matches a prefix without regard to case and begins after the index in wParam, wrapping round;
// LB_FINDSTRINGEXACT wants the whole string to match.
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// An owner-drawn list without this style keeps no text: the pointer given to LB_ADDSTRING is
// stored as the item's data.
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_EXTENDEDSEL 0x0800L
#endif
#define LBS_USETABSTOPS 0x0080L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NOSEL 0x4000L
// Includes two window styles besides the list box ones, and comes to 0x00A00003.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_GETITEMRECT 0x0198
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SELITEMRANGE 0x019B
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_ITEMFROMPOINT 0x01A9

#ifndef CB_ADDSTRING
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_ERRSPACE (-1)
// For this notification the edit part may still hold the old text, so read the choice with
// CB_GETCURSEL and CB_GETLBTEXT.
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// The three kinds are numbers in the low two bits, and this one is 1 | 2. Testing for CBS_DROPDOWN
// with & alone would match it as well.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#endif
#define CBS_OEMCONVERT 0x0080L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L
// With wParam of -1 it sets the height of the selection field and not that of the list items.
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160

#ifndef SS_LEFT
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_WHITERECT 0x00000006L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
// The kind of a static is a number in the low five bits, so mask before comparing: SS_ICON, 3,
// contains the bits of SS_CENTER and SS_RIGHT.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
// Without this style a static sends its parent no STN_ notifications, and clicks go to the
// parent's own area beneath.
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#endif
#define SS_GRAYRECT 0x00000005L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
// The ellipsis styles are one two-bit field: 0xC000 is its third value and not end and path
// ellipsis together.
#define SS_WORDELLIPSIS 0x0000C000L
#define STN_ENABLE 2
#define STN_DISABLE 3

#ifndef SB_HORZ
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
// The horizontal and vertical names share numbers, so one handler can serve WM_HSCROLL and
// WM_VSCROLL.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// The high word of wParam has just 16 bits for the position. For longer ranges ask GetScrollInfo
// for SIF_TRACKPOS during the message.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#endif

#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// Comes to 0x0017 and leaves out SIF_DISABLENOSCROLL, which is an instruction for setting and not
// a member to fetch.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;


// ---------------------------------------------------------------------------
// Dialogs

#ifndef DLGC_WANTARROWS
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS. WM_GETDLGCODE may carry a message in lParam, so a control can
// claim one key, such as Enter, and leave the rest to the dialog.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#endif

#ifndef DM_GETDEFID
// The result has DC_HASDEFID in the high word and the id in the low word; without a default button
// it is 0.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B
#endif

#ifndef DS_SETFONT
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// 0x48, the font bit with DS_FIXEDSYS. The font bit has to be there, because it says that font
// data follow the template's title.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#pragma pack(push, 2)
// Packed to 2 bytes so that the size is 18, as in stored templates; normal alignment would round
// it up to 20. The menu, the class and the title follow it directly as variable-length data.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    // The number of DLGITEMTEMPLATE entries that follow. Too large a count makes the reader run on
    // past the real items.
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
// Also 18 bytes, and each entry must start on a 4-byte boundary, so code that walks a template
// rounds up after the variable-length data of the item before.
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)
#endif
typedef LPCDLGTEMPLATE LPCDLGTEMPLATEW;
// The class of dialogs by its atom number: "#32770" names the same class as MAKEINTATOM(32770),
// that is 0x8002.
#define WC_DIALOG (u"#32770")

// ---------------------------------------------------------------------------
// Clipboard

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
// Handles in the private range are not freed by EmptyClipboard; the owner does that on
// WM_DESTROYCLIPBOARD. Those in the GDIOBJ range are deleted as drawing objects.
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// Notifications a parent reflects back to the control that sent them
// (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and the rest, plus this base).
#define OCM__BASE (WM_USER + 0x1C00)
// The base is 0x0400 + 0x1C00 = 0x2000, so this is 0x2111. Adding a base keeps a reflected message
// apart from the same message sent to the control by its own children.
#define OCM_COMMAND (OCM__BASE + WM_COMMAND)
#define OCM_CTLCOLORBTN (OCM__BASE + WM_CTLCOLORBTN)
#define OCM_CTLCOLOREDIT (OCM__BASE + WM_CTLCOLOREDIT)
#define OCM_CTLCOLORDLG (OCM__BASE + WM_CTLCOLORDLG)
#define OCM_CTLCOLORLISTBOX (OCM__BASE + WM_CTLCOLORLISTBOX)
#define OCM_CTLCOLORMSGBOX (OCM__BASE + WM_CTLCOLORMSGBOX)
#define OCM_CTLCOLORSCROLLBAR (OCM__BASE + WM_CTLCOLORSCROLLBAR)
#define OCM_CTLCOLORSTATIC (OCM__BASE + WM_CTLCOLORSTATIC)
#define OCM_DRAWITEM (OCM__BASE + WM_DRAWITEM)
#define OCM_MEASUREITEM (OCM__BASE + WM_MEASUREITEM)
#define OCM_DELETEITEM (OCM__BASE + WM_DELETEITEM)
#define OCM_VKEYTOITEM (OCM__BASE + WM_VKEYTOITEM)
#define OCM_CHARTOITEM (OCM__BASE + WM_CHARTOITEM)
#define OCM_COMPAREITEM (OCM__BASE + WM_COMPAREITEM)
#define OCM_HSCROLL (OCM__BASE + WM_HSCROLL)
#define OCM_VSCROLL (OCM__BASE + WM_VSCROLL)
#define OCM_PARENTNOTIFY (OCM__BASE + WM_PARENTNOTIFY)
#define OCM_NOTIFY (OCM__BASE + WM_NOTIFY)

// ---------------------------------------------------------------------------
// Functions: focus, activation, input

KESTREL_API HWND WINAPI SetFocus(HWND hWnd);
KESTREL_API HWND WINAPI GetFocus(void);
KESTREL_API HWND WINAPI SetActiveWindow(HWND hWnd);
KESTREL_API HWND WINAPI GetActiveWindow(void);
KESTREL_API BOOL WINAPI SetForegroundWindow(HWND hWnd);
KESTREL_API HWND WINAPI GetForegroundWindow(void);
// The high bit means down, so a negative result tests for it, and the low bit is the toggle, as
// for Caps Lock. The state is the one at the last message read, whereas GetAsyncKeyState tells it
// now.
KESTREL_API SHORT WINAPI GetKeyState(int nVirtKey);
KESTREL_API SHORT WINAPI GetAsyncKeyState(int vKey);
// The buffer must hold 256 bytes, one for each virtual key.
KESTREL_API BOOL WINAPI GetKeyboardState(PBYTE lpKeyState);
KESTREL_API BOOL WINAPI SetKeyboardState(LPBYTE lpKeyState);
KESTREL_API UINT WINAPI MapVirtualKeyW(UINT uCode, UINT uMapType);
// Returns how many events were put in, so a result below cInputs means that some were blocked.
// cbSize must be sizeof(INPUT).
KESTREL_API UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize);
KESTREL_API void WINAPI keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);
KESTREL_API void WINAPI mouse_event(DWORD dwFlags, DWORD dx, DWORD dy, DWORD dwData, ULONG_PTR dwExtraInfo);
KESTREL_API HWND WINAPI SetCapture(HWND hWnd);
KESTREL_API BOOL WINAPI ReleaseCapture(void);
KESTREL_API HWND WINAPI GetCapture(void);
KESTREL_API BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
KESTREL_API UINT WINAPI GetDoubleClickTime(void);
KESTREL_API HWND WINAPI WindowFromPoint(POINT Point);
// Takes client coordinates of the parent, while WindowFromPoint takes screen coordinates.
KESTREL_API HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
KESTREL_API HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);

// Cursors
KESTREL_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
KESTREL_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
KESTREL_API HCURSOR WINAPI GetCursor(void);
KESTREL_API BOOL WINAPI DestroyCursor(HCURSOR hCursor);
// Changes a counter and does not set a state: the cursor shows while the count is 0 or more, so
// two hides need two shows.
KESTREL_API int WINAPI ShowCursor(BOOL bShow);
KESTREL_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
KESTREL_API BOOL WINAPI SetCursorPos(int X, int Y);

// Menus
KESTREL_API HMENU WINAPI CreateMenu(void);
KESTREL_API HMENU WINAPI CreatePopupMenu(void);
// Destroys the submenus as well. A menu set on a window goes with that window, so destroy by hand
// just those that are not attached.
KESTREL_API BOOL WINAPI DestroyMenu(HMENU hMenu);
KESTREL_API BOOL WINAPI IsMenu(HMENU hMenu);
KESTREL_API HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
KESTREL_API HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate);
KESTREL_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
KESTREL_API int WINAPI GetMenuItemCount(HMENU hMenu);
// Gives -1, as an unsigned value, for an item that opens a submenu, since such an item has no
// command id.
KESTREL_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
KESTREL_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
KESTREL_API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
KESTREL_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
KESTREL_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
KESTREL_API BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
KESTREL_API BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
KESTREL_API UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
// With MF_POPUP the third argument is the submenu's handle, which is why it has pointer width and
// is not a UINT.
KESTREL_API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
KESTREL_API BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
KESTREL_API BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// Takes the item out and leaves its submenu alive for the caller, while DeleteMenu destroys the
// submenu with it.
KESTREL_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
KESTREL_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
KESTREL_API BOOL WINAPI InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi);
KESTREL_API BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
KESTREL_API BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii);
KESTREL_API HMENU WINAPI GetMenu(HWND hWnd);
// Replaces the window's menu without destroying the old one, which then belongs to the caller
// again.
KESTREL_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
KESTREL_API BOOL WINAPI DrawMenuBar(HWND hWnd);
KESTREL_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
// What a person picks comes from the responder (kind "popupmenu").
KESTREL_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                       const RECT* prcRect);
KESTREL_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
KESTREL_API BOOL WINAPI EndMenu(void);

// Dialogs. A modal dialog asks the responder (kind "dialog") what a person
// would do once its queue is idle; see kestrel/user_dialog.h.
KESTREL_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam);
KESTREL_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                                   DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Passes 0 as the init parameter, which the dialog procedure sees as the lParam of WM_INITDIALOG.
#define CreateDialogW(inst, name, parent, proc) CreateDialogParamW(inst, name, parent, proc, 0L)
#define CreateDialogIndirectW(inst, tmpl, parent, proc) CreateDialogIndirectParamW(inst, tmpl, parent, proc, 0L)
KESTREL_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam);
KESTREL_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate,
                                                   HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxW(inst, name, parent, proc) DialogBoxParamW(inst, name, parent, proc, 0L)
#define DialogBoxIndirectW(inst, tmpl, parent, proc) DialogBoxIndirectParamW(inst, tmpl, parent, proc, 0L)
// For modal dialogs: it records the result and lets the loop end, and the code after it in the
// dialog procedure still runs. A modeless dialog is closed with DestroyWindow.
KESTREL_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
KESTREL_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// A nonzero result means that the message was dealt with, so the loop must skip TranslateMessage
// and DispatchMessageW for it or it would be handled twice.
KESTREL_API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
KESTREL_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
KESTREL_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Turns dialog units into pixels with the dialog's own font: x by a quarter of the average width,
// y by an eighth of the height. With a font of 8 by 16, 50 by 14 units become 100 by 28 pixels.
KESTREL_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
KESTREL_API LONG WINAPI GetDialogBaseUnits(void);
KESTREL_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
KESTREL_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
KESTREL_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// Returns 0 both for the text "0" and for text that is no number; lpTranslated tells them apart.
KESTREL_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
KESTREL_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
KESTREL_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Clears the buttons with ids from the first to the last and checks the one given, so the ids of a
// group have to be consecutive.
KESTREL_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// Global memory blocks, which clipboard data travel in.
#ifndef GMEM_MOVEABLE
#define GMEM_FIXED 0x0000
// The result is a handle and not an address, so use GlobalLock to reach the bytes. Clipboard data
// need this kind of block.
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
KESTREL_API HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
KESTREL_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
KESTREL_API LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// Returns FALSE when the last lock is gone, which is success as long as the last error is
// NO_ERROR.
KESTREL_API BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
// May be larger than what was asked for, so don't take it for the length of the data.
KESTREL_API SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
// Returns null on success and the handle itself on failure, the reverse of the usual test.
KESTREL_API HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
#endif

// Scroll bars: a window's own (SB_HORZ, SB_VERT) and scroll-bar controls (SB_CTL).
KESTREL_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
// Set cbSize and fMask before the call; the mask names the members to be filled.
KESTREL_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
KESTREL_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
KESTREL_API int WINAPI GetScrollPos(HWND hWnd, int nBar);
KESTREL_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
KESTREL_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
KESTREL_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
KESTREL_API BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// Clipboard. CF_UNICODETEXT data is a GlobalAlloc block (see winbase.h);
// CF_BITMAP data is a bitmap handle. The clipboard owns what it is given.
KESTREL_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
KESTREL_API BOOL WINAPI CloseClipboard(void);
// Must follow OpenClipboard and come before SetClipboardData: it frees the old data and makes the
// window that opened the clipboard its owner.
KESTREL_API BOOL WINAPI EmptyClipboard(void);
// After success the block belongs to the system, so the caller must not free it. A null handle
// promises the data for later, and the owner is then asked with WM_RENDERFORMAT.
KESTREL_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The handle stays the clipboard's: copy the data before CloseClipboard and don't free it.
KESTREL_API HANDLE WINAPI GetClipboardData(UINT uFormat);
KESTREL_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);
KESTREL_API int WINAPI CountClipboardFormats(void);
// Start with 0 and pass back the format returned last until it gives 0; the clipboard must be open
// meanwhile.
KESTREL_API UINT WINAPI EnumClipboardFormats(UINT format);
KESTREL_API HWND WINAPI GetClipboardOwner(void);
KESTREL_API HWND WINAPI GetOpenClipboardWindow(void);
KESTREL_API UINT WINAPI RegisterClipboardFormatW(LPCWSTR lpszFormat);
KESTREL_API DWORD WINAPI GetClipboardSequenceNumber(void);

#define LoadCursor LoadCursorW
#define MapVirtualKey MapVirtualKeyW
#define LoadMenu LoadMenuW
#define LoadMenuIndirect LoadMenuIndirectW
#define GetMenuString GetMenuStringW
#define AppendMenu AppendMenuW
#define InsertMenu InsertMenuW
#define ModifyMenu ModifyMenuW
#define InsertMenuItem InsertMenuItemW
#define GetMenuItemInfo GetMenuItemInfoW
#define SetMenuItemInfo SetMenuItemInfoW
#define CreateDialogParam CreateDialogParamW
#define CreateDialogIndirectParam CreateDialogIndirectParamW
#define CreateDialog CreateDialogW
#define CreateDialogIndirect CreateDialogIndirectW
#define DialogBoxParam DialogBoxParamW
#define DialogBoxIndirectParam DialogBoxIndirectParamW
#define DialogBox DialogBoxW
#define DialogBoxIndirect DialogBoxIndirectW
#define DefDlgProc DefDlgProcW
#define IsDialogMessage IsDialogMessageW
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW
#define RegisterClipboardFormat RegisterClipboardFormatW

// Plain names, as the system's code spells them.
#define RegisterClass RegisterClassW
#define RegisterClassEx RegisterClassExW
#define UnregisterClass UnregisterClassW
#define GetClassInfo GetClassInfoW
#define GetClassInfoEx GetClassInfoExW
#define GetClassName GetClassNameW
#define GetClassLongPtr GetClassLongPtrW
#define SetClassLongPtr SetClassLongPtrW
#define GetClassLong GetClassLongW
#define RegisterWindowMessage RegisterWindowMessageW
#define CreateWindowEx CreateWindowExW
#define CreateWindow CreateWindowW
#define DefWindowProc DefWindowProcW
#define CallWindowProc CallWindowProcW
#define FindWindowEx FindWindowExW
#define FindWindow FindWindowW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
#define GetWindowLong GetWindowLongW
#define SetWindowLong SetWindowLongW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define SystemParametersInfo SystemParametersInfoW
#define GetMonitorInfo GetMonitorInfoW
// These are object-like macros, so they rename the word wherever it stands, a class method called
// GetMessage included. Files that declare and files that call such a method must agree on
// including this header.
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define PostMessage PostMessageW
#define PostThreadMessage PostThreadMessageW
#define SendMessage SendMessageW
#define SendMessageTimeout SendMessageTimeoutW
#define SendNotifyMessage SendNotifyMessageW
#define SendMessageCallback SendMessageCallbackW
#define SendDlgItemMessage SendDlgItemMessageW
#define SetWindowsHookEx SetWindowsHookExW
#define MessageBox MessageBoxW
#define MessageBoxEx MessageBoxExW
