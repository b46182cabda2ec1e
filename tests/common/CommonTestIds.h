// Ids of the test program's resources.
#define IDS_OPEN 100
#define IDS_SAVE 101
#define IDS_CLOSE 102
#define IDS_TABLE_ONLY 103
#define IDS_TWO_LINES 104
#define IDS_APPLES 12
#define IDS_SEVENTY_SEVEN 77
#define ID_EDIT_COPY 110
#define ID_EDIT_PASTE 111
#define ID_EDIT_FIND 112
// The menu test expects this item to keep its own caption, as no translation exists for it.
#define ID_EDIT_UNTRANSLATED 113
#define ID_MANY_FIRST 120
#define IDM_EDIT 300
