// Windows declarations the class library needs that the platform's headers
// do not have yet, each under the header it belongs in. Each block is
// skipped once that header defines its marker macro.
#pragma once

#include "windef.h"

// The class library's own: notifications reflected to the sending child
// arrive under these message numbers.
#ifndef WM_REFLECT_BASE
#define WM_REFLECT_BASE 0xBC00
#endif

// winbase.h
#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#endif

// winuser.h: WM_QUERYUISTATE/WM_CHANGEUISTATE values
#ifndef UISF_HIDEFOCUS
#define UIS_SET 1
#define UIS_CLEAR 2
#define UIS_INITIALIZE 3
#define UISF_HIDEFOCUS 0x1
#define UISF_HIDEACCEL 0x2
#endif

// winuser.h: control colour kinds (WM_CTLCOLOR) and message filters
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif
#ifndef MSGF_DIALOGBOX
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#endif

// The image-list flags and colours live with the common controls.
#include <commctrl.h>
