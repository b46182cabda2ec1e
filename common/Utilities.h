// Free functions both DLLs share: the browser version, the browser and shell
// functions that not every system has, time stamps, strings, URL escaping and
// the module's version text.
#pragma once

#include <afx.h>
#include <guiddef.h>

// ---------------------------------------------------------------------------
// Browser version

// The calling thread's emulated version when an outside host set one, else the
// host executable's product version (0 when it has none).
double GetHostIEVersion();
BOOL IsIE8OrLater();
BOOL IsIE7OrLater();
BOOL IsIE55OrLater();
// Index 0-7: 4.0, 5.0, 5.5, 6.0, 7.0, 8.0, 9.0, 10.0 for the calling thread;
// any other index is ignored.
void SetEmulatedIEVersion(int index);

// A file's product version as a number: the major number plus the minor one
// as a decimal fraction (5.50 gives 5.5, 8.16 gives 8.16); 0 when the file has
// no readable version. GetHostIEVersion reads its host's this way.
double GetProductVersionNumber(LPCWSTR fileName);

// ---------------------------------------------------------------------------
// Functions of the browser frame and the shell, bound by name when called.
// Nothing is loaded: the module must already be in the process.

// TRUE only when the browser frame says so; the first answer is kept.
BOOL IsProtectedModeProcess();
// E_NOTIMPL when the module or the function is missing.
HRESULT CallIEShowSaveFileDialog(HWND hwnd, LPCWSTR initialFileName, LPCWSTR initialDir, LPCWSTR filter,
                                 LPCWSTR defExt, DWORD filterIndex, DWORD flags, LPWSTR* destinationFilePath,
                                 HANDLE* state);
HRESULT CallIESaveFile(HANDLE state, LPCWSTR sourceFile);
HRESULT CallIECancelSaveFile(HANDLE state);
HRESULT CallSHGetKnownFolderPath(const GUID& folderId, DWORD flags, HANDLE token, PWSTR* path);

// ---------------------------------------------------------------------------
// Time and strings

// Milliseconds since 1 January 1970 UTC.
LONGLONG GetUnixTimeMs();

// TRUE when an element equals the text, ignoring case.
BOOL FindStringInArray(LPCTSTR text, const CStringArray& array);
// font-size gives fontSize and -ms-filter MsFilter; a name without '-' is
// copied unchanged. Always TRUE.
BOOL CssNameToScriptName(LPCTSTR cssName, CString& scriptName);
// Appends the non-empty pieces between the separators to the array (without
// emptying it) and returns the number of separators found. A text without the
// separator gives no piece at all.
int SplitString(const CString& text, const CString& separator, CStringArray& array);
// Empties the array and fills it with the pieces between the separators, inner
// empty pieces included but an empty first or last piece dropped; returns the
// count.
int TokenizeString(const CString& text, const CString& separator, CStringArray& array);
CString JoinStrings(const CStringArray& array, LPCTSTR separator);

// One URL segment escaped ('%' and '/' included) or unescaped, in texts of at
// most 2083 characters; the empty string when the result would not fit.
CString EscapeUrl(LPCTSTR text);
CString UnescapeUrl(LPCTSTR text);

// ---------------------------------------------------------------------------
// Module version

// The module's product version, trailing ".0" parts dropped down to two
// numbers: 5.1.0.0 gives 5.1, 10.0.0.0 gives 10.0, 5.1.2.3 stays; ".0" when
// the module has no version.
CString GetModuleVersionString(HMODULE module);
// The text of a product version from its two version words, trimmed as above.
CString FormatModuleVersion(DWORD productVersionMS, DWORD productVersionLS);

// ---------------------------------------------------------------------------
// Browser and document functions. Each holds its own references for the call;
// FALSE or null when any step fails.

struct IWebBrowser2;
struct IHTMLDocument2;

// The page's rectangle in screen coordinates: the document window's screen
// origin and the document element's offset size.
BOOL GetDocumentScreenRect(RECT& rect, IWebBrowser2* browser);
// The window that shows the browser's document.
BOOL GetDocumentWindowHandle(IWebBrowser2* browser, HWND& window);
// That window and a device context of the whole window, which the caller
// releases.
BOOL GetDocumentWindowDC(IWebBrowser2* browser, HWND& window, HDC& dc);
// The outermost parent of the browser's document window.
HWND GetBrowserTopWindow(IWebBrowser2* browser);
// The same for the browser that shows the document.
HWND GetSiteTopWindow(IHTMLDocument2* document);
// The element's computed style through its document's window; FALSE before
// version 9 browsers, whose windows have no such style.
struct IHTMLElement;
struct IHTMLCSSStyleDeclaration;
BOOL GetComputedStyleDeclaration(IHTMLElement* element, IHTMLCSSStyleDeclaration** style);
// The first BASE element's href when it has one, else the document's URL.
BOOL GetDocumentBaseHref(IHTMLDocument2* document, CString& href);
// "<IFRAME>" or "<FRAME>" (the parent is a frameset), then " name=" and
// " src=" when the frame has them.
void GetFrameLabel(IHTMLDocument2* frameDocument, IHTMLDocument2* parentDocument, CString& label);

// ---------------------------------------------------------------------------
// Fetching the text behind a URL

// The text of the URL (combined with the base): from the browser cache, else,
// unless cacheOnly, from the network. Exceptions of either step count as
// failure.
BOOL GetUrlText(LPCTSTR baseUrl, LPCTSTR url, CString& text, BOOL cacheOnly);
BOOL GetUrlTextFromCache(LPCTSTR baseUrl, LPCTSTR url, CString& text);
BOOL GetUrlTextFromNetwork(LPCTSTR baseUrl, LPCTSTR url, CString& text);
// The cached copy of the document's URL.
BOOL GetDocumentSourceFromCache(IHTMLDocument2* document, CString& text);
// The source as the browser received it, decoded with the document's charset
// ("ISO-8859-1" when it tells none); the cached copy when the document cannot
// be saved.
BOOL GetDocumentSource(IHTMLDocument2* document, CString& text);
// Bytes in a charset (a MIME name such as "utf-8" or "iso-8859-1") as text,
// through the system's charset table; FALSE for a charset it does not know or
// bytes that decode to nothing.
BOOL DecodeCharsetBytes(const BYTE* bytes, DWORD count, LPCTSTR charset, CString& text);
