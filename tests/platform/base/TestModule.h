// Ids of the test module's resources.
#define IDS_HELLO 1
#define IDS_QUOTED 2
#define IDS_LAST_IN_BLOCK 15
#define IDS_OTHER_BLOCK (IDS_LAST_IN_BLOCK + 25)
#define IDR_SCRIPT 101
