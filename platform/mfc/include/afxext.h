// Extensions of the window layer: common controls and the newer dialogs.
#pragma once

#include "afxwin.h"
#include "afxcmn.h"
#include "afxdialogex.h"
