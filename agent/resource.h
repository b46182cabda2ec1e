// Resource ids of KestrelAgent.
#define IDS_PROJNAME 100
#define IDR_KESTRELAGENT 101
#define IDR_KESTRELBROKERPROCESS 106
