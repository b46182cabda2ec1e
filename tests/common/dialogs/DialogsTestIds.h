/*
 * Gives the dialog tests fixed numbers for their dialogs, controls, bitmap and icon.
 */
#pragma once

#define IDD_PLAIN 300
#define IDD_MISSING 399
#define IDC_DROPDOWN 310
#define IDC_UPDOWN 311
#define IDC_TOGGLE 312
#define IDC_PUSH 313
#define IDC_DEFAULT 314
#define IDB_STRIP 320
#define IDD_ENTER 301
#define IDI_GO 1006
