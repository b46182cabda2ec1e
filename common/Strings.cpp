// Time stamps, string functions and URL escaping.
#include "Utilities.h"

#include <shlwapi.h>

namespace {

// The escapers' buffer: the longest URL the browser takes, with its terminator.
const DWORD kUrlBufferSize = 2084;

// Cuts text at every occurrence of separator (not empty).
void CutAtSeparators(const CString& text, const CString& separator, CStringArray& pieces, int& found)
{
    found = 0;
    int start = 0;
    for (int pos; (pos = text.Find(separator, start)) >= 0; start = pos + separator.GetLength()) {
        pieces.Add(text.Mid(start, pos - start));
        ++found;
    }
    pieces.Add(text.Mid(start));
}

}  // namespace

LONGLONG GetUnixTimeMs()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.u.LowPart = ft.dwLowDateTime;
    t.u.HighPart = ft.dwHighDateTime;
    return (LONGLONG(t.QuadPart) - 116444736000000000LL) / 10000;
}

BOOL FindStringInArray(LPCTSTR text, const CStringArray& array)
{
    CString wanted(text ? text : u"");
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        if (array[i].CompareNoCase(wanted) == 0)
            return TRUE;
    return FALSE;
}

BOOL CssNameToScriptName(LPCTSTR cssName, CString& scriptName)
{
    CString name(cssName ? cssName : u"");
    if (name.Find(u'-') < 0) {
        scriptName = name;
        return TRUE;
    }
    CString out;
    bool upperNext = false;
    for (int i = 0; i < name.GetLength(); ++i) {
        WCHAR c = name[i];
        if (c == u'-') {
            upperNext = true;
        } else {
            out += upperNext ? towupper(c) : towlower(c);
            upperNext = false;
        }
    }
    scriptName = out;
    return TRUE;
}

int SplitString(const CString& text, const CString& separator, CStringArray& array)
{
    if (separator.IsEmpty())
        return 0;
    CStringArray pieces;
    int found = 0;
    CutAtSeparators(text, separator, pieces, found);
    if (found == 0)
        return 0;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        if (!pieces[i].IsEmpty())
            array.Add(pieces[i]);
    return found;
}

int TokenizeString(const CString& text, const CString& separator, CStringArray& array)
{
    array.RemoveAll();
    if (separator.IsEmpty())
        return 0;
    CStringArray pieces;
    int found = 0;
    CutAtSeparators(text, separator, pieces, found);
    INT_PTR first = pieces[0].IsEmpty() ? 1 : 0;
    INT_PTR last = pieces[pieces.GetSize() - 1].IsEmpty() ? pieces.GetSize() - 2 : pieces.GetSize() - 1;
    for (INT_PTR i = first; i <= last; ++i)
        array.Add(pieces[i]);
    return int(array.GetSize());
}

CString JoinStrings(const CStringArray& array, LPCTSTR separator)
{
    CString joined;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        if (i > 0 && separator)
            joined += separator;
        joined += array[i];
    }
    return joined;
}

CString EscapeUrl(LPCTSTR text)
{
    WCHAR buffer[kUrlBufferSize];
    DWORD size = kUrlBufferSize;
    if (FAILED(UrlEscapeW(text ? text : u"", buffer, &size, URL_ESCAPE_SEGMENT_ONLY | URL_ESCAPE_PERCENT)))
        return CString();
    return CString(buffer, int(size));
}

CString UnescapeUrl(LPCTSTR text)
{
    // The call takes a writable input; unescaping never lengthens a text.
    CString input(text ? text : u"");
    WCHAR buffer[kUrlBufferSize];
    DWORD size = kUrlBufferSize;
    HRESULT hr = UrlUnescapeW(input.GetBuffer(), buffer, &size, 0);
    input.ReleaseBuffer();
    if (FAILED(hr))
        return CString();
    return CString(buffer, int(size));
}
