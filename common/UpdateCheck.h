// The update check both DLLs share: the operating-system code sent with the
// request, the download of the version text, and the background check that
// offers the download page when the server knows a newer version.
#pragma once

#include <functional>

#include <afx.h>

// What the worker thread of one check owns for its whole run.
struct UpdateCheckRequest {
    CString ownVersion;
    CString versionUrl;
    CString prompt;
    CString caption;
    HWND owner = NULL;
    std::function<void()> action;  // run on the worker when the user accepts
    BOOL yesNo = TRUE;             // Yes and No buttons, else OK and Cancel
};

// The code of the running system, e.g. W7x64SP1 or WXPSP3.
CString GetOsVersionString();
// The code for the given facts; version null means the version information
// could not be read.
CString FormatOsVersionString(const OSVERSIONINFOEXW* version, WORD processorArchitecture, BOOL serverR2);

// The most of an answer that is kept, in bytes.
const int kMaxUrlTextBytes = 9999;

// The body of an HTTP or HTTPS URL as text (ANSI code page), cut to
// kMaxUrlTextBytes. FALSE, with text empty, when the server cannot be reached
// or does not answer with a success status.
BOOL DownloadUrlText(LPCTSTR url, CString& text);

// Starts the background check and returns at once; nothing starts when a text
// or the action is missing or a text is empty. The worker keeps the module in
// use (AfxOleLockApp) until it ends.
void StartUpdateCheck(LPCTSTR ownVersion, LPCTSTR versionUrl, LPCTSTR prompt, LPCTSTR caption, HWND owner,
                      std::function<void()> action, BOOL yesNo);
