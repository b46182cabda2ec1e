// The class library's strings: CStringW (CString, TCHAR is WCHAR) over UTF-16
// with value semantics, and a small narrow CStringA.
#pragma once

#include <cstdarg>
#include <string>

#include "windef.h"
#include "kestrel/wcrt.h"

// Supplies wide and narrow text as value types, each wrapping one standard string that holds the
// characters, with constructors and assignments that convert between the two. Reads go straight to
// that string. A caller that wants to write into the storage takes it with GetBuffer, fills it and
// then calls ReleaseBuffer so that the length matches the new text before other methods are used.
// Wide comparison operators go through Compare, whereas two narrow strings compare their
// std::string members directly. CString names the wide type.
typedef WCHAR* BSTR;

// Declared ahead because the wide class takes narrow strings in its constructors and assignments
// before their class is defined.
class CStringA;

class CStringW {
public:
    typedef WCHAR XCHAR;
    typedef WCHAR* PXSTR;
    typedef const WCHAR* PCXSTR;

    CStringW() {}
    CStringW(const CStringW& other) = default;
    CStringW(CStringW&& other) noexcept = default;
    // An integer resource id (MAKEINTRESOURCE) loads that string.
    CStringW(LPCWSTR psz);
    CStringW(LPCWSTR pch, int nLength);
    CStringW(LPCSTR psz);  // narrow text in the ANSI code page
    CStringW(LPCSTR pch, int nLength);
    // Unsigned bytes are read as ANSI text, exactly like the LPCSTR constructor this forwards to.
    CStringW(const unsigned char* psz) : CStringW(reinterpret_cast<LPCSTR>(psz)) {}
    // Explicit, so that a lone character passed where a string is expected does not turn into one
    // unnoticed.
    explicit CStringW(WCHAR ch, int nRepeat = 1);
    explicit CStringW(char ch, int nRepeat = 1);
    CStringW(const CStringA& str);
    CStringW(const std::u16string& str) : m_str(str) {}
    ~CStringW() {}

    CStringW& operator=(const CStringW& other) = default;
    CStringW& operator=(CStringW&& other) noexcept = default;
    CStringW& operator=(LPCWSTR psz);
    CStringW& operator=(LPCSTR psz);
    CStringW& operator=(WCHAR ch);
    CStringW& operator=(const CStringA& str);

    CStringW& operator+=(const CStringW& str);
    CStringW& operator+=(LPCWSTR psz);
    CStringW& operator+=(LPCSTR psz);
    CStringW& operator+=(WCHAR ch);
    CStringW& operator+=(char ch);

    // Counts UTF-16 units, not characters: a character outside the basic plane is stored as a
    // surrogate pair and adds 2.
    int GetLength() const { return (int)m_str.size(); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    WCHAR GetAt(int iChar) const;
    void SetAt(int iChar, WCHAR ch);
    WCHAR operator[](int iChar) const { return GetAt(iChar); }
    // Points into m_str, so it lasts only until the string changes or dies. The conversion is not
    // applied to arguments passed through an ellipsis, as in Format: pass GetString() or a cast
    // there.
    operator LPCWSTR() const { return m_str.c_str(); }
    LPCWSTR GetString() const { return m_str.c_str(); }
    // Unlike the bare pointer, this carries the length, so text with embedded nulls can be read in
    // full.
    const std::u16string& Str() const { return m_str; }

    // The buffer stays valid until the next change of the string.
    LPWSTR GetBuffer();
    LPWSTR GetBuffer(int nMinBufferLength);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    // Each string owns its storage outright, so there is no sharing to suspend: locking is plain
    // GetBuffer and unlocking has nothing to undo.
    LPWSTR LockBuffer() { return GetBuffer(); }
    void UnlockBuffer() {}
    void Preallocate(int nLength);
    // A request only: the standard library may keep the spare capacity.
    void FreeExtra() { m_str.shrink_to_fit(); }
    // The room reserved, which can be larger than GetLength.
    int GetAllocLength() const { return (int)m_str.capacity(); }
    void Truncate(int nNewLength);
    void SetString(LPCWSTR psz);
    void SetString(LPCWSTR psz, int nLength);
    void Append(LPCWSTR psz);
    void Append(LPCWSTR psz, int nLength);
    // Appends by stored length, so embedded nulls are carried over.
    void Append(const CStringW& str) { m_str += str.m_str; }
    void AppendChar(WCHAR ch) { m_str += ch; }

    void Format(LPCWSTR pszFormat, ...);
    void Format(UINT nFormatID, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);
    void AppendFormat(LPCWSTR pszFormat, ...);
    void AppendFormat(UINT nFormatID, ...);
    void AppendFormatV(LPCWSTR pszFormat, va_list args);

    // From the current resource module (AfxGetResourceHandle) or the one given.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;
    int Collate(LPCWSTR psz) const;
    int CollateNoCase(LPCWSTR psz) const;

    int Find(WCHAR ch, int iStart = 0) const;
    int Find(LPCWSTR pszSub, int iStart = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(LPCWSTR pszCharSet) const;

    CStringW Left(int nCount) const;
    CStringW Right(int nCount) const;
    CStringW Mid(int iFirst) const;
    CStringW Mid(int iFirst, int nCount) const;
    CStringW SpanIncluding(LPCWSTR pszCharSet) const;
    CStringW SpanExcluding(LPCWSTR pszCharSet) const;
    CStringW Tokenize(LPCWSTR pszTokens, int& iStart) const;

    CStringW& MakeUpper();
    CStringW& MakeLower();
    CStringW& MakeReverse();
    CStringW& Trim();
    CStringW& Trim(WCHAR chTarget);
    CStringW& Trim(LPCWSTR pszTargets);
    CStringW& TrimLeft();
    CStringW& TrimLeft(WCHAR chTarget);
    CStringW& TrimLeft(LPCWSTR pszTargets);
    CStringW& TrimRight();
    CStringW& TrimRight(WCHAR chTarget);
    CStringW& TrimRight(LPCWSTR pszTargets);

    int Replace(WCHAR chOld, WCHAR chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(WCHAR chRemove);
    int Insert(int iIndex, WCHAR ch);
    int Insert(int iIndex, LPCWSTR psz);
    int Delete(int iIndex, int nCount = 1);

    BSTR AllocSysString() const;
    BSTR SetSysString(BSTR* pbstr) const;

    friend CStringW operator+(const CStringW& a, const CStringW& b);
    friend CStringW operator+(const CStringW& a, LPCWSTR b);
    friend CStringW operator+(LPCWSTR a, const CStringW& b);
    friend CStringW operator+(const CStringW& a, WCHAR b);
    friend CStringW operator+(WCHAR a, const CStringW& b);

private:
    // The only state of the class, which is why the defaulted copy and move are enough. c_str() is
    // returned as LPCWSTR without a cast, so WCHAR has to be the same type as char16_t.
    std::u16string m_str;
};

// The right-hand string converts to LPCWSTR for Compare, so it arrives as a pointer without its
// length.
inline bool operator==(const CStringW& a, const CStringW& b) { return a.Compare(b) == 0; }
inline bool operator==(const CStringW& a, LPCWSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCWSTR a, const CStringW& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CStringW& a, const CStringW& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CStringW& a, LPCWSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCWSTR a, const CStringW& b) { return b.Compare(a) != 0; }
inline bool operator<(const CStringW& a, const CStringW& b) { return a.Compare(b) < 0; }
inline bool operator<(const CStringW& a, LPCWSTR b) { return a.Compare(b) < 0; }
// The operands are swapped, so the sign is too: for "A" < "B", b.Compare(a) asks how "B" stands to
// "A", gets a positive result and yields true.
inline bool operator<(LPCWSTR a, const CStringW& b) { return b.Compare(a) > 0; }
inline bool operator>(const CStringW& a, const CStringW& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CStringW& a, const CStringW& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CStringW& a, const CStringW& b) { return a.Compare(b) >= 0; }

// Narrow strings: bytes, converted from and to wide text through the ANSI
// code page.
class CStringA {
public:
    CStringA() {}
    // Null becomes an empty string; std::string must not be built from a null pointer.
    CStringA(LPCSTR psz) : m_str(psz ? psz : "") {}
    // Takes exactly nLength bytes without looking for a terminator, so that many must be readable.
    // A null pointer or a length of zero or less, such as -1, gives an empty string.
    CStringA(LPCSTR pch, int nLength) : m_str(pch ? std::string(pch, nLength > 0 ? nLength : 0) : std::string()) {}
    CStringA(LPCWSTR psz);
    CStringA(const CStringW& str);
    CStringA(const std::string& str) : m_str(str) {}
    // The clamp matters because a negative count would convert to a huge unsigned size; a repeat
    // of -2 gives an empty string.
    explicit CStringA(char ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}

    CStringA& operator=(LPCSTR psz) { m_str = psz ? psz : ""; return *this; }
    CStringA& operator=(LPCWSTR psz);
    CStringA& operator=(const CStringW& str);
    CStringA& operator+=(const CStringA& str) { m_str += str.m_str; return *this; }
    // Appending null leaves the string as it was.
    CStringA& operator+=(LPCSTR psz) { if (psz) m_str += psz; return *this; }
    CStringA& operator+=(char ch) { m_str += ch; return *this; }

    // Counts bytes, so a character that takes two bytes in the code page adds 2.
    int GetLength() const { return (int)m_str.size(); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int i) const;
    void SetAt(int i, char ch);
    char operator[](int i) const { return GetAt(i); }
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    const std::string& Str() const { return m_str; }
    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufferLength);
    LPSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void Format(LPCSTR pszFormat, ...);
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormat(LPCSTR pszFormat, ...);
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    int Find(char ch, int iStart = 0) const;
    int Find(LPCSTR pszSub, int iStart = 0) const;
    CStringA Left(int nCount) const;
    CStringA Right(int nCount) const;
    CStringA Mid(int iFirst, int nCount = -1) const;
    CStringA& MakeUpper();
    CStringA& MakeLower();
    CStringA& Trim();

    // Works on a copy of the left operand, so neither argument changes. In the overload with a
    // pointer on the left, null counts as empty text.
    friend CStringA operator+(const CStringA& a, const CStringA& b) { CStringA r(a); r += b; return r; }
    friend CStringA operator+(const CStringA& a, LPCSTR b) { CStringA r(a); r += b; return r; }
    friend CStringA operator+(LPCSTR a, const CStringA& b) { CStringA r(a); r += b; return r; }

private:
    std::string m_str;
};

// Compares whole contents by length, embedded nulls included, while the overloads taking a pointer
// go through Compare.
inline bool operator==(const CStringA& a, const CStringA& b) { return a.Str() == b.Str(); }
inline bool operator==(const CStringA& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator!=(const CStringA& a, const CStringA& b) { return a.Str() != b.Str(); }
inline bool operator!=(const CStringA& a, LPCSTR b) { return a.Compare(b) != 0; }
// Orders by unsigned byte value, not by language rules: "B" (66) sorts before "a" (97).
inline bool operator<(const CStringA& a, const CStringA& b) { return a.Str() < b.Str(); }

typedef CStringW CString;
