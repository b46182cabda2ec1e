// The library's bars, buttons and their visual managers.
#pragma once

#include "afxext.h"
#include "afxvisualmanager.h"
#include "afxdrawmanager.h"
#include "afxtoolbar.h"
#include "afxtabctrl.h"
