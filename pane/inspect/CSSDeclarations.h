// Lays out a one-line declaration text as the Style views show it.
#pragma once

#include <afx.h>

// One declaration per line: the property name in lower case, ": ", the value,
// and ";\r\n" after each declaration that a separator ends.
void FormatCSSDeclarations(LPCWSTR text, CString& output);
