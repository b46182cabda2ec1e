// What KestrelAgent's one method does, apart from COM.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Splits text at every separator. A separator at the very beginning is
// skipped, an empty piece arises only between two adjacent separators after a
// first piece, and a non-empty rest is the last piece. Returns the count.
int SplitString(const std::u16string& text, const std::u16string& separator, std::vector<std::u16string>& pieces);

// Splits a settings key "path|name" at its first "|". Only the program's own
// branch passes: the key must be Software\Osprey\Kestrel\v5 itself or go on
// with "\" or "|". Returns false for any other key.
bool ParseKeyPathArgument(const std::u16string& key, std::u16string& path, std::u16string& name);

// The four commands; each returns the HRESULT the caller gets.
HRESULT BrokerWriteSetting(const std::u16string& key, const std::u16string& value);
HRESULT BrokerReadSetting(const std::u16string& key, std::u16string& value);
HRESULT BrokerResizeWindow(const std::u16string& handleText, const std::u16string& sizeText, DWORD callerProcessId);
HRESULT BrokerOpenDownloadPage();

// The maker's download page that the update prompt sends the user to.
extern const WCHAR kDownloadPageUrl[];
