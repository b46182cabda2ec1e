// Resource ids of the window-manager tests.
#define IDD_OPTIONS 100
#define IDD_PLAIN 101
#define IDM_CONTEXT 200
#define IDM_CONTEXTEX 201
#define IDC_NAME 1001
#define IDC_AGREE 1002
#define IDC_FIRST 1003
#define IDC_SECOND 1004
#define IDC_LIST 1005
#define IDC_COMBO 1006
#define IDC_APPLY 1007
#define IDC_CUSTOM 1008
#define ID_OPEN 300
#define ID_SAVE 301
#define ID_WRAP 302
#define ID_ZOOM_IN 310
#define ID_ZOOM_OUT 311
