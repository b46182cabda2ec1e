// What the bar's suites share: the message pump and page files.
#pragma once

#include <string>

#include <windows.h>

namespace bartest {

// Dispatches what the thread's queue holds.
void Pump();

// Writes a page into the suite's folder; its file: URL.
std::string WritePage(const std::string& name, const std::string& text);
// The file: URL of a page there.
std::string PageUrl(const std::string& name);

// Makes the folder the pages go to: a fresh state root for the suite.
void FreshPageFolder();

}  // namespace bartest
