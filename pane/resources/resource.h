// Resource ids of KestrelPane's module, bands and COM classes.
#pragma once

#define IDR_KESTRELPANE 101
#define IDR_ATLKESTRELPANE 102
#define IDR_KSTMANAGEUI 108
#define IDR_INSPECTELEMENTMENU 111
#define IDR_ATLKESTRELPANEBOTTOM 118
#define IDS_OLD_GANNET_VERSION 195
