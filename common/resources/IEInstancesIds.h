// Resource and control ids of the spy dialog, shared by its code and by the
// resource scripts of both DLLs.
#pragma once

#define IDD_IE_INSTANCES 215

#define IDC_IEI_TREE 251
#define IDC_IEI_URL_LABEL 212
#define IDC_IEI_URL 211
#define IDC_IEI_GO 217
#define IDC_IEI_TABS 252
#define IDC_IEI_SOURCE_INTERPRETED 269
#define IDC_IEI_SOURCE_SERVED 270
#define IDC_IEI_FIND_LABEL 1001
#define IDC_IEI_FIND 1000
#define IDC_IEI_FIND_NEXT 1003
#define IDC_IEI_FIND_PREVIOUS 1002
#define IDC_IEI_REFRESH 215

#define IDB_IEI_TREE 202
#define IDI_IEI_FIND_NEXT 1004
#define IDI_IEI_FIND_PREVIOUS 1005
#define IDI_IEI_GO 1006
#define IDI_IEI_SPY 236

#define IDS_IEI_NO_GETOBJECT 118
#define IDS_IEI_URL_LABEL 119
#define IDS_IEI_NO_URL 122
#define IDS_IEI_NO_SOURCE 123
#define IDS_IEI_CLOSE 124
#define IDS_IEI_CAPTION 125
#define IDS_IEI_REFRESH 126
#define IDS_IEI_FIND_LABEL 155
#define IDS_IEI_FIND_NEXT_TIP 156
#define IDS_IEI_FIND_PREVIOUS_TIP 157
#define IDS_IEI_GO_TIP 158
#define IDS_IEI_NO_OLEACC 216
#define IDS_IEI_MAIN_DOCUMENT 10057
#define IDS_IEI_TAB_INTERPRETED 10064
#define IDS_IEI_TAB_SERVED 10065

// Tree styles: buttons, lines, lines at the root, selection always shown.
#define IEI_TREE_STYLE 0x0027
