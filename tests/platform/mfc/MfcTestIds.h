/*
 * Numbers by which the tests refer to strings, dialogs, controls, menus and toolbar commands.
 */
#pragma once

#define IDS_GREETING 101
#define IDS_FORMAT 102
#define IDS_PROMPT 103
#define IDD_SAMPLE 201
#define IDC_NAME 1001
#define IDC_AGREE 1002
#define IDM_SAMPLE 301
#define ID_FIRST 40001
#define ID_SECOND 40002
#define IDR_TOOLS 401
#define ID_TOOL_A 40010
#define ID_TOOL_B 40011
#define ID_TOOL_C 40012
