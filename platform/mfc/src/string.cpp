/*
 * Implements two string classes, CStringW over UTF-16 text and CStringA over bytes, which convert
 * into each other through the ANSI code page in FromNarrow and ToNarrow. Lengths and indexes count
 * storage units, not visible characters. Invalid pointers or lengths raise an invalid argument
 * exception in many methods, while searches report a miss as -1 and the Left, Right and Mid family
 * clamps its ranges. Direct writing follows a fixed order: GetBuffer, write, then ReleaseBuffer to
 * settle the length. Loading and formatting by ID use the current resource handle.
 */
#include <afx.h>
#include <oleauto.h>

#include <algorithm>
#include <cstring>

#include "kestrel/format.h"

namespace {

// Converts in two passes, the first only to learn the size. A negative n means the text ends at
// its terminator, and the API then counts that terminator too: ab with n -1 gives len 3, and the
// last unit is removed to leave 2. With a positive n, embedded nulls are kept.
std::u16string FromNarrow(const char* p, int n)
{
    if (!p || n == 0) return {};
    int len = MultiByteToWideChar(CP_ACP, 0, p, n, nullptr, 0);
    if (len <= 0) return {};
    std::u16string out((size_t)len, u'\0');
    MultiByteToWideChar(CP_ACP, 0, p, n, &out[0], len);
    if (n < 0 && !out.empty() && out.back() == u'\0') out.pop_back();
    return out;
}

// Mirrors FromNarrow. Characters that the ANSI code page lacks are replaced by a default
// character, so a round trip can lose text.
std::string ToNarrow(const char16_t* p, int n)
{
    if (!p || n == 0) return {};
    int len = WideCharToMultiByte(CP_ACP, 0, p, n, nullptr, 0, nullptr, nullptr);
    if (len <= 0) return {};
    std::string out((size_t)len, '\0');
    WideCharToMultiByte(CP_ACP, 0, p, n, &out[0], len, nullptr, nullptr);
    if (n < 0 && !out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

size_t Length(LPCWSTR p) { return p ? std::char_traits<char16_t>::length(p) : 0; }

// Covers the space and the range from tab to carriage return; other Unicode spaces are not
// trimmed.
bool IsSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

// A null set contains nothing, and the terminator of the set never matches.
bool InSet(char16_t c, LPCWSTR set)
{
    if (!set) return false;
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// ASCII letters take a short path, 0x61 minus 32 giving 0x41; other characters go to the C
// library.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? (char16_t)(c - 32) : towupper(c); }
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? (char16_t)(c + 32) : towlower(c); }

}  // namespace

// A pointer value small enough to be a resource ID, as MAKEINTRESOURCE makes it, loads that string
// instead of being read as an address. A missing resource or a null pointer gives an empty string.
CStringW::CStringW(LPCWSTR psz)
{
    if (psz && IS_INTRESOURCE(psz))
        LoadString((UINT)(ULONG_PTR)psz);
    else if (psz)
        m_str = psz;
}

// Takes exactly nLength characters, embedded nulls included, so pch must have that many. Null is
// accepted only with length 0.
CStringW::CStringW(LPCWSTR pch, int nLength)
{
    if (nLength < 0) AfxThrowInvalidArgException();
    if (pch) m_str.assign(pch, (size_t)nLength);
    else if (nLength) AfxThrowInvalidArgException();
}

CStringW::CStringW(LPCSTR psz) : m_str(FromNarrow(psz, -1)) {}
CStringW::CStringW(LPCSTR pch, int nLength)
{
    if (nLength < 0) AfxThrowInvalidArgException();
    m_str = FromNarrow(pch, nLength);
}
// A zero or negative nRepeat gives an empty string.
CStringW::CStringW(WCHAR ch, int nRepeat) : m_str(nRepeat > 0 ? (size_t)nRepeat : 0, ch) {}
CStringW::CStringW(char ch, int nRepeat)
{
    // The byte is converted once and the result repeated, so a code page lookup is not made per
    // copy.
    std::u16string one = FromNarrow(&ch, 1);
    for (int i = 0; i < nRepeat; ++i) m_str += one;
}
CStringW::CStringW(const CStringA& str) : m_str(FromNarrow(str.GetString(), str.GetLength())) {}

CStringW& CStringW::operator=(LPCWSTR psz)
{
    // Unlike the constructor, this takes psz as text only and does not test for a resource ID.
    SetString(psz);
    return *this;
}
CStringW& CStringW::operator=(LPCSTR psz)
{
    m_str = FromNarrow(psz, -1);
    return *this;
}
CStringW& CStringW::operator=(WCHAR ch)
{
    m_str.assign(1, ch);
    return *this;
}
CStringW& CStringW::operator=(const CStringA& str)
{
    m_str = FromNarrow(str.GetString(), str.GetLength());
    return *this;
}
CStringW& CStringW::operator+=(const CStringW& str)
{
    m_str += str.m_str;
    return *this;
}
CStringW& CStringW::operator+=(LPCWSTR psz)
{
    Append(psz);
    return *this;
}
CStringW& CStringW::operator+=(LPCSTR psz)
{
    m_str += FromNarrow(psz, -1);
    return *this;
}
CStringW& CStringW::operator+=(WCHAR ch)
{
    m_str += ch;
    return *this;
}
CStringW& CStringW::operator+=(char ch)
{
    // The byte is converted by itself, with no regard to the bytes added before or after it.
    m_str += FromNarrow(&ch, 1);
    return *this;
}

WCHAR CStringW::GetAt(int iChar) const
{
    // The terminator may be read, as through the class library's buffer.
    if (iChar < 0 || iChar > GetLength()) AfxThrowInvalidArgException();
    return iChar == GetLength() ? u'\0' : m_str[(size_t)iChar];
}

void CStringW::SetAt(int iChar, WCHAR ch)
{
    // The terminator's position is refused here although GetAt may read it, so the string's end
    // cannot be overwritten.
    if (iChar < 0 || iChar >= GetLength()) AfxThrowInvalidArgException();
    m_str[(size_t)iChar] = ch;
}

// Gives write access to the present characters only. The pointer lasts until the string is next
// resized or assigned.
LPWSTR CStringW::GetBuffer() { return &m_str[0]; }

// Until ReleaseBuffer runs, the padding counts as text: after GetBuffer(10) on a two character
// string, GetLength is 10. Writing hello with its terminator and calling ReleaseBuffer() then
// brings it to 5.
LPWSTR CStringW::GetBuffer(int nMinBufferLength)
{
    if (nMinBufferLength < 0) AfxThrowInvalidArgException();
    // The caller may write nMinBufferLength characters and a terminator;
    // ReleaseBuffer() finds the length again.
    if ((size_t)nMinBufferLength > m_str.size()) m_str.resize((size_t)nMinBufferLength, u'\0');
    return &m_str[0];
}

// Fixes the length at once, so no terminator has to be found later. A shorter nLength cuts the
// text, a longer one pads it with nulls.
LPWSTR CStringW::GetBufferSetLength(int nLength)
{
    if (nLength < 0) AfxThrowInvalidArgException();
    m_str.resize((size_t)nLength, u'\0');
    return &m_str[0];
}

// A negative length searches for the first null, so text with embedded nulls needs an explicit
// length.
void CStringW::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0) {
        size_t n = std::char_traits<char16_t>::length(m_str.c_str());
        m_str.resize(n);
    } else {
        // Growing is refused, since the caller could not have written past the buffer it was
        // given.
        if ((size_t)nNewLength > m_str.size()) AfxThrowInvalidArgException();
        m_str.resize((size_t)nNewLength);
    }
}

void CStringW::Preallocate(int nLength)
{
    // Only the capacity changes; length and text stay the same.
    if (nLength > 0) m_str.reserve((size_t)nLength);
}

void CStringW::Truncate(int nNewLength)
{
    // Can only shorten: a length above the present one is an error, not a request for padding.
    if (nNewLength < 0 || nNewLength > GetLength()) AfxThrowInvalidArgException();
    m_str.resize((size_t)nNewLength);
}

void CStringW::SetString(LPCWSTR psz)
{
    if (psz) m_str = psz;
    else m_str.clear();
}

void CStringW::SetString(LPCWSTR psz, int nLength)
{
    // Copies exactly nLength characters without looking for a terminator, in contrast to Append
    // with a length.
    if (nLength < 0) AfxThrowInvalidArgException();
    if (!psz) {
        if (nLength) AfxThrowInvalidArgException();
        m_str.clear();
        return;
    }
    m_str.assign(psz, (size_t)nLength);
}

void CStringW::Append(LPCWSTR psz)
{
    if (psz) m_str += psz;
}

void CStringW::Append(LPCWSTR psz, int nLength)
{
    if (nLength < 0) AfxThrowInvalidArgException();
    if (!psz) {
        if (nLength) AfxThrowInvalidArgException();
        return;
    }
    // Stops at the terminator if it comes first: appending abc with nLength 10 adds 3 characters.
    // Because Length searches for it, psz must be terminated even when nLength is small.
    m_str.append(psz, std::min((size_t)nLength, Length(psz)));
}

void CStringW::Format(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CStringW::Format(UINT nFormatID, ...)
{
    CStringW format;
    // Loaded into a separate string, so this object's text is still intact while the arguments are
    // read. A missing ID leaves the format empty.
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    FormatV(format, args);
    va_end(args);
}

void CStringW::FormatV(LPCWSTR pszFormat, va_list args)
{
    if (!pszFormat) AfxThrowInvalidArgException();
    // The new text is complete before m_str is replaced, so arguments may point into this string.
    m_str = kestrel::FormatV(pszFormat, args);
}

void CStringW::AppendFormat(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CStringW::AppendFormat(UINT nFormatID, ...)
{
    CStringW format;
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    AppendFormatV(format, args);
    va_end(args);
}

void CStringW::AppendFormatV(LPCWSTR pszFormat, va_list args)
{
    if (!pszFormat) AfxThrowInvalidArgException();
    m_str += kestrel::FormatV(pszFormat, args);
}

BOOL CStringW::LoadString(UINT nID) { return LoadString(AfxGetResourceHandle(), nID); }

BOOL CStringW::LoadString(HINSTANCE hInstance, UINT nID)
{
    LPWSTR text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and
    // returns its length. That text is read-only and need not be terminated, so it is copied by
    // length.
    int n = ::LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text) {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(text, (size_t)n);
    return TRUE;
}

int CStringW::Compare(LPCWSTR psz) const
{
    if (!psz) AfxThrowInvalidArgException();
    int r = m_str.compare(psz);
    // Reduces the result to -1, 0 or 1, so callers may compare against those values. The order is
    // by code unit.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CStringW::CompareNoCase(LPCWSTR psz) const
{
    if (!psz) AfxThrowInvalidArgException();
    int r = _wcsicmp(m_str.c_str(), psz);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CStringW::Collate(LPCWSTR psz) const { return Compare(psz); }
int CStringW::CollateNoCase(LPCWSTR psz) const { return CompareNoCase(psz); }

int CStringW::Find(WCHAR ch, int iStart) const
{
    if (iStart < 0 || iStart >= GetLength()) return -1;
    size_t p = m_str.find(ch, (size_t)iStart);
    return p == std::u16string::npos ? -1 : (int)p;
}

int CStringW::Find(LPCWSTR pszSub, int iStart) const
{
    if (!pszSub) AfxThrowInvalidArgException();
    // A start equal to the length is allowed here, unlike in the character search, so an empty
    // pszSub is found at the end: on abc with iStart 3 the result is 3.
    if (iStart < 0 || iStart > GetLength()) return -1;
    size_t p = m_str.find(pszSub, (size_t)iStart);
    return p == std::u16string::npos ? -1 : (int)p;
}

int CStringW::ReverseFind(WCHAR ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::u16string::npos ? -1 : (int)p;
}

int CStringW::FindOneOf(LPCWSTR pszCharSet) const
{
    if (!pszCharSet) AfxThrowInvalidArgException();
    size_t p = m_str.find_first_of(pszCharSet);
    return p == std::u16string::npos ? -1 : (int)p;
}

CStringW CStringW::Left(int nCount) const
{
    if (nCount < 0) nCount = 0;
    // A count beyond the length is cut by substr, so the whole string is returned.
    return CStringW(m_str.substr(0, (size_t)nCount));
}

CStringW CStringW::Right(int nCount) const
{
    if (nCount < 0) nCount = 0;
    int len = GetLength();
    if (nCount >= len) return *this;
    // Two characters from abcdef start at 6 - 2 = 4, which gives ef.
    return CStringW(m_str.substr((size_t)(len - nCount)));
}

// A start past the end makes the count negative, and the call below then returns an empty string.
CStringW CStringW::Mid(int iFirst) const { return Mid(iFirst, GetLength() - iFirst); }

CStringW CStringW::Mid(int iFirst, int nCount) const
{
    if (iFirst < 0) iFirst = 0;
    if (nCount < 0) nCount = 0;
    int len = GetLength();
    if (iFirst > len) return CStringW();
    // Compares against the room left instead of adding iFirst and nCount, which could overflow. On
    // abcde, Mid(2, INT_MAX) has its count cut to 3 and gives cde.
    if (nCount > len - iFirst) nCount = len - iFirst;
    return CStringW(m_str.substr((size_t)iFirst, (size_t)nCount));
}

// Returns the leading run of characters found in the set: 12ab with the set 0123456789 gives 12.
CStringW CStringW::SpanIncluding(LPCWSTR pszCharSet) const
{
    if (!pszCharSet) AfxThrowInvalidArgException();
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], pszCharSet)) ++n;
    return Left((int)n);
}

// Returns the text before the first character found in the set, or the whole string if there is
// none: key=val with the set = gives key.
CStringW CStringW::SpanExcluding(LPCWSTR pszCharSet) const
{
    if (!pszCharSet) AfxThrowInvalidArgException();
    size_t n = 0;
    while (n < m_str.size() && !InSet(m_str[n], pszCharSet)) ++n;
    return Left((int)n);
}

// Returns the next non-empty token and moves iStart past the delimiter after it. For a,,b split at
// commas from 0, the first call gives a and sets iStart to 2, the second skips the other comma,
// gives b and sets 5, and the third gives an empty string and sets -1. Callers must stop at -1,
// because passing it back in throws.
CStringW CStringW::Tokenize(LPCWSTR pszTokens, int& iStart) const
{
    if (iStart < 0) AfxThrowInvalidArgException();
    int len = GetLength();
    if (!pszTokens || !*pszTokens) {
        // No delimiters: the rest of the string, and iStart is left alone.
        if (iStart < len) return Mid(iStart);
    } else if (iStart < len) {
        int pos = iStart;
        while (pos < len && InSet(m_str[(size_t)pos], pszTokens)) ++pos;
        if (pos < len) {
            int end = pos;
            while (end < len && !InSet(m_str[(size_t)end], pszTokens)) ++end;
            // May point one past the end of the string; the next call tests iStart against len
            // before using it.
            iStart = end + 1;
            return Mid(pos, end - pos);
        }
    }
    iStart = -1;
    return CStringW();
}

CStringW& CStringW::MakeUpper()
{
    // Characters are mapped one for one, so the length does not change.
    for (auto& c : m_str) c = Upper(c);
    return *this;
}

CStringW& CStringW::MakeLower()
{
    for (auto& c : m_str) c = Lower(c);
    return *this;
}

CStringW& CStringW::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

// With the right end cut first, TrimLeft has fewer characters to move when it erases the front.
CStringW& CStringW::Trim() { return TrimRight().TrimLeft(); }
CStringW& CStringW::Trim(WCHAR chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CStringW& CStringW::Trim(LPCWSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CStringW& CStringW::TrimLeft()
{
    size_t n = 0;
    while (n < m_str.size() && IsSpace(m_str[n])) ++n;
    m_str.erase(0, n);
    return *this;
}

CStringW& CStringW::TrimLeft(WCHAR chTarget)
{
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == chTarget) ++n;
    m_str.erase(0, n);
    return *this;
}

CStringW& CStringW::TrimLeft(LPCWSTR pszTargets)
{
    // A null or empty set trims nothing; it does not fall back to white space.
    if (!pszTargets || !*pszTargets) return *this;
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], pszTargets)) ++n;
    m_str.erase(0, n);
    return *this;
}

CStringW& CStringW::TrimRight()
{
    size_t n = m_str.size();
    while (n > 0 && IsSpace(m_str[n - 1])) --n;
    m_str.resize(n);
    return *this;
}

CStringW& CStringW::TrimRight(WCHAR chTarget)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget) --n;
    m_str.resize(n);
    return *this;
}

CStringW& CStringW::TrimRight(LPCWSTR pszTargets)
{
    if (!pszTargets || !*pszTargets) return *this;
    size_t n = m_str.size();
    while (n > 0 && InSet(m_str[n - 1], pszTargets)) --n;
    m_str.resize(n);
    return *this;
}

int CStringW::Replace(WCHAR chOld, WCHAR chNew)
{
    // Equal characters count as no replacement, so the result is 0 even if the character occurs.
    if (chOld == chNew) return 0;
    int count = 0;
    for (auto& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    return count;
}

// Builds the result in a second string and returns the number of hits. Replaced text is not
// searched again: aaa with aa replaced by a has one hit at 0, continues at 2 and ends as aa. A
// null pszNew deletes the hits.
int CStringW::Replace(LPCWSTR pszOld, LPCWSTR pszNew)
{
    size_t oldLen = Length(pszOld);
    // An empty search text would match at the same place without end.
    if (oldLen == 0) return 0;
    std::u16string replacement = pszNew ? pszNew : u"";
    std::u16string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(pszOld, pos, oldLen);
        if (hit == std::u16string::npos) break;
        out.append(m_str, pos, hit - pos);
        out += replacement;
        pos = hit + oldLen;
        ++count;
    }
    // Without a hit the string is left untouched. The swap comes last, so pszOld may point into
    // this string during the search.
    if (count) {
        out.append(m_str, pos, std::u16string::npos);
        m_str.swap(out);
    }
    return count;
}

int CStringW::Remove(WCHAR chRemove)
{
    size_t before = m_str.size();
    // std::remove moves the kept characters forward in order, and erase then cuts off the leftover
    // tail.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), chRemove), m_str.end());
    return (int)(before - m_str.size());
}

int CStringW::Insert(int iIndex, WCHAR ch)
{
    // An index outside the string is moved to the nearest end, so inserting at 99 appends. The
    // return value is the new length.
    iIndex = std::max(0, std::min(iIndex, GetLength()));
    m_str.insert((size_t)iIndex, 1, ch);
    return GetLength();
}

int CStringW::Insert(int iIndex, LPCWSTR psz)
{
    iIndex = std::max(0, std::min(iIndex, GetLength()));
    if (psz) m_str.insert((size_t)iIndex, psz);
    return GetLength();
}

int CStringW::Delete(int iIndex, int nCount)
{
    if (iIndex < 0) iIndex = 0;
    if (nCount > 0 && iIndex < GetLength()) {
        // The count is limited to what follows iIndex: deleting 10 from index 4 of abcdef removes
        // 2 and returns 4.
        nCount = std::min(nCount, GetLength() - iIndex);
        m_str.erase((size_t)iIndex, (size_t)nCount);
    }
    return GetLength();
}

BSTR CStringW::AllocSysString() const
{
    // Copies by length, so embedded nulls survive. The caller owns the BSTR and frees it with
    // SysFreeString.
    BSTR b = ::SysAllocStringLen(m_str.data(), (UINT)m_str.size());
    if (!b) AfxThrowMemoryException();
    return b;
}

BSTR CStringW::SetSysString(BSTR* pbstr) const
{
    // On entry pbstr must point to a BSTR or to null, since the old value is freed. The returned
    // BSTR is the one stored there, not a second copy.
    if (!pbstr) AfxThrowInvalidArgException();
    ::SysFreeString(*pbstr);
    *pbstr = AllocSysString();
    return *pbstr;
}

CStringW operator+(const CStringW& a, const CStringW& b)
{
    CStringW r(a);
    r += b;
    return r;
}
CStringW operator+(const CStringW& a, LPCWSTR b)
{
    CStringW r(a);
    r.Append(b);
    return r;
}
CStringW operator+(LPCWSTR a, const CStringW& b)
{
    // The left operand goes through the constructor, so null counts as empty and a resource ID
    // loads its string.
    CStringW r(a);
    r += b;
    return r;
}
CStringW operator+(const CStringW& a, WCHAR b)
{
    CStringW r(a);
    r += b;
    return r;
}
CStringW operator+(WCHAR a, const CStringW& b)
{
    CStringW r(a, 1);
    r += b;
    return r;
}

// ---------------------------------------------------------------------------

CStringA::CStringA(LPCWSTR psz) : m_str(ToNarrow(psz, -1)) {}
// Converts by length, so embedded nulls are carried over, while the pointer version stops at the
// first one.
CStringA::CStringA(const CStringW& str) : m_str(ToNarrow(str.GetString(), str.GetLength())) {}
CStringA& CStringA::operator=(LPCWSTR psz)
{
    m_str = ToNarrow(psz, -1);
    return *this;
}
CStringA& CStringA::operator=(const CStringW& str)
{
    m_str = ToNarrow(str.GetString(), str.GetLength());
    return *this;
}
char CStringA::GetAt(int i) const
{
    if (i < 0 || i > GetLength()) AfxThrowInvalidArgException();
    return i == GetLength() ? '\0' : m_str[(size_t)i];
}
void CStringA::SetAt(int i, char ch)
{
    if (i < 0 || i >= GetLength()) AfxThrowInvalidArgException();
    m_str[(size_t)i] = ch;
}
LPSTR CStringA::GetBuffer() { return &m_str[0]; }
LPSTR CStringA::GetBuffer(int n)
{
    if (n < 0) AfxThrowInvalidArgException();
    if ((size_t)n > m_str.size()) m_str.resize((size_t)n, '\0');
    return &m_str[0];
}
LPSTR CStringA::GetBufferSetLength(int n)
{
    if (n < 0) AfxThrowInvalidArgException();
    m_str.resize((size_t)n, '\0');
    return &m_str[0];
}
void CStringA::ReleaseBuffer(int n)
{
    // Follows the same rules as CStringW: a negative n finds the terminator, and a length beyond
    // the buffer throws.
    if (n < 0) m_str.resize(std::strlen(m_str.c_str()));
    else if ((size_t)n <= m_str.size()) m_str.resize((size_t)n);
    else AfxThrowInvalidArgException();
}
void CStringA::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}
// Measures first and then writes. For the format %d-%d with 7 and 12 the first pass returns 4, the
// buffer gets 5 bytes for the terminator, and the resize drops that byte again.
void CStringA::FormatV(LPCSTR pszFormat, va_list args)
{
    if (!pszFormat) AfxThrowInvalidArgException();
    va_list copy;
    // The measuring pass uses up a va_list, so it gets a copy and args stays fresh for the second
    // pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    // A format that the C library reports as an error leaves the string empty, without an
    // exception.
    if (n < 0) {
        m_str.clear();
        return;
    }
    std::string out((size_t)n + 1, '\0');
    std::vsnprintf(&out[0], out.size(), pszFormat, args);
    out.resize((size_t)n);
    // The old text lives until this point, so arguments may point into it.
    m_str.swap(out);
}
void CStringA::AppendFormat(LPCSTR pszFormat, ...)
{
    // FormatV replaces the whole string, so the new part is made separately and then added.
    CStringA more;
    va_list args;
    va_start(args, pszFormat);
    more.FormatV(pszFormat, args);
    va_end(args);
    m_str += more.m_str;
}
int CStringA::Compare(LPCSTR psz) const
{
    if (!psz) AfxThrowInvalidArgException();
    int r = std::strcmp(m_str.c_str(), psz);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int CStringA::CompareNoCase(LPCSTR psz) const
{
    if (!psz) AfxThrowInvalidArgException();
    // Bytes are compared as unsigned, so values above 127 sort after ASCII. Only A to Z are
    // folded.
    const unsigned char* a = (const unsigned char*)m_str.c_str();
    const unsigned char* b = (const unsigned char*)psz;
    for (;; ++a, ++b) {
        int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both strings end here together; if only one had ended, its 0 would have differed from
        // the other's byte above.
        if (!ca) return 0;
    }
}
int CStringA::Find(char ch, int iStart) const
{
    if (iStart < 0 || iStart >= GetLength()) return -1;
    size_t p = m_str.find(ch, (size_t)iStart);
    return p == std::string::npos ? -1 : (int)p;
}
int CStringA::Find(LPCSTR pszSub, int iStart) const
{
    if (!pszSub) AfxThrowInvalidArgException();
    if (iStart < 0 || iStart > GetLength()) return -1;
    size_t p = m_str.find(pszSub, (size_t)iStart);
    return p == std::string::npos ? -1 : (int)p;
}
CStringA CStringA::Left(int n) const { return CStringA(m_str.substr(0, (size_t)std::max(0, n))); }
CStringA CStringA::Right(int n) const
{
    n = std::max(0, n);
    if (n >= GetLength()) return *this;
    return CStringA(m_str.substr((size_t)(GetLength() - n)));
}
CStringA CStringA::Mid(int iFirst, int nCount) const
{
    if (iFirst < 0) iFirst = 0;
    int len = GetLength();
    if (iFirst > len) return CStringA();
    // A negative count means the rest of the string, whereas CStringW::Mid takes it as zero.
    if (nCount < 0 || nCount > len - iFirst) nCount = len - iFirst;
    return CStringA(m_str.substr((size_t)iFirst, (size_t)nCount));
}
CStringA& CStringA::MakeUpper()
{
    // Changes ASCII letters only and leaves accented letters of the code page as they are.
    for (auto& c : m_str)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    return *this;
}
CStringA& CStringA::MakeLower()
{
    for (auto& c : m_str)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return *this;
}
CStringA& CStringA::Trim()
{
    // The two ends close in on each other, and the b < e tests stop them from crossing when the
    // text is all white space, which leaves an empty string.
    size_t b = 0, e = m_str.size();
    while (b < e && (m_str[b] == ' ' || (m_str[b] >= 9 && m_str[b] <= 13))) ++b;
    while (e > b && (m_str[e - 1] == ' ' || (m_str[e - 1] >= 9 && m_str[e - 1] <= 13))) --e;
    m_str = m_str.substr(b, e - b);
    return *this;
}

// Returns the field with a zero-based index: for a;b;c with index 1 and a semicolon, the loop
// moves past one separator to b;c and the next separator gives length 1, so the result is b. An
// empty field still returns TRUE, while an index past the last field returns FALSE with rString
// empty.
BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep)
{
    // Clearing comes first, so lpszFullString must not point into rString.
    rString.Empty();
    if (!lpszFullString) return FALSE;
    while (iSubString--) {
        lpszFullString = wcschr(lpszFullString, chSep);
        if (!lpszFullString) return FALSE;
        ++lpszFullString;
    }
    LPCTSTR end = wcschr(lpszFullString, chSep);
    // The last field has no separator after it and runs to the terminator.
    int n = end ? (int)(end - lpszFullString) : (int)Length(lpszFullString);
    rString.SetString(lpszFullString, n);
    return TRUE;
}
