// Text conversions of the template library. TCHAR and OLECHAR are WCHAR, so
// the T and OLE forms of wide text are the text itself; narrow text is in
// the ANSI code page unless a code page is named (CW2A(text, CP_UTF8)).
//
// The conversion classes own their result for their lifetime. The macros
// (after USES_CONVERSION) keep results until the end of the enclosing scope.
#pragma once

#include <list>
#include <string>

#include "atlbase.h"

namespace ATL {

// Narrow text from wide text.
template <int t_nBufferLength = 128>
class CW2AEX {
public:
    CW2AEX(LPCWSTR psz, UINT nCodePage = CP_ACP) : m_psz(m_szBuffer) { Init(psz, nCodePage); }
    ~CW2AEX() noexcept
    {
        if (m_psz != m_szBuffer)
            delete[] m_psz;
    }
    CW2AEX(const CW2AEX&) = delete;
    CW2AEX& operator=(const CW2AEX&) = delete;

    operator LPSTR() const noexcept { return m_psz; }

    LPSTR m_psz;
    char m_szBuffer[t_nBufferLength];

private:
    void Init(LPCWSTR psz, UINT nCodePage)
    {
        if (!psz) {
            m_psz = nullptr;
            return;
        }
        int n = ::WideCharToMultiByte(nCodePage, 0, psz, -1, nullptr, 0, nullptr, nullptr);
        if (n <= 0) {
            m_szBuffer[0] = 0;
            return;
        }
        if (n > t_nBufferLength)
            m_psz = new char[static_cast<size_t>(n)];
        ::WideCharToMultiByte(nCodePage, 0, psz, -1, m_psz, n, nullptr, nullptr);
    }
};

// Wide text from narrow text.
template <int t_nBufferLength = 128>
class CA2WEX {
public:
    CA2WEX(LPCSTR psz, UINT nCodePage = CP_ACP) : m_psz(m_szBuffer) { Init(psz, nCodePage); }
    ~CA2WEX() noexcept
    {
        if (m_psz != m_szBuffer)
            delete[] m_psz;
    }
    CA2WEX(const CA2WEX&) = delete;
    CA2WEX& operator=(const CA2WEX&) = delete;

    operator LPWSTR() const noexcept { return m_psz; }

    LPWSTR m_psz;
    WCHAR m_szBuffer[t_nBufferLength];

private:
    void Init(LPCSTR psz, UINT nCodePage)
    {
        if (!psz) {
            m_psz = nullptr;
            return;
        }
        int n = ::MultiByteToWideChar(nCodePage, 0, psz, -1, nullptr, 0);
        if (n <= 0) {
            m_szBuffer[0] = 0;
            return;
        }
        if (n > t_nBufferLength)
            m_psz = new WCHAR[static_cast<size_t>(n)];
        ::MultiByteToWideChar(nCodePage, 0, psz, -1, m_psz, n);
    }
};

// A writable copy of wide text.
template <int t_nBufferLength = 128>
class CW2WEX {
public:
    CW2WEX(LPCWSTR psz, UINT = CP_ACP) : m_psz(m_szBuffer)
    {
        if (!psz) {
            m_psz = nullptr;
            return;
        }
        size_t n = 0;
        while (psz[n])
            ++n;
        if (n + 1 > static_cast<size_t>(t_nBufferLength))
            m_psz = new WCHAR[n + 1];
        for (size_t i = 0; i <= n; ++i)
            m_psz[i] = psz[i];
    }
    ~CW2WEX() noexcept
    {
        if (m_psz != m_szBuffer)
            delete[] m_psz;
    }
    CW2WEX(const CW2WEX&) = delete;
    CW2WEX& operator=(const CW2WEX&) = delete;

    operator LPWSTR() const noexcept { return m_psz; }

    LPWSTR m_psz;
    WCHAR m_szBuffer[t_nBufferLength];
};

// The text itself, read-only.
template <int t_nBufferLength = 128>
class CW2CWEX {
public:
    CW2CWEX(LPCWSTR psz, UINT = CP_ACP) noexcept : m_psz(psz) {}
    operator LPCWSTR() const noexcept { return m_psz; }

    LPCWSTR m_psz;
};

template <int t_nBufferLength = 128>
class CA2CAEX {
public:
    CA2CAEX(LPCSTR psz, UINT = CP_ACP) noexcept : m_psz(psz) {}
    operator LPCSTR() const noexcept { return m_psz; }

    LPCSTR m_psz;
};

typedef CW2AEX<> CW2A;
typedef CA2WEX<> CA2W;
typedef CW2WEX<> CW2W;
typedef CW2CWEX<> CW2CW;
typedef CA2CAEX<> CA2CA;

typedef CW2A CT2A;
typedef CW2A CT2CA;
typedef CW2A COLE2A;
typedef CW2A COLE2CA;
typedef CA2W CA2T;
typedef CA2W CA2CT;
typedef CA2W CA2OLE;
typedef CA2W CA2COLE;
typedef CW2W CT2W;
typedef CW2W CW2T;
typedef CW2W COLE2T;
typedef CW2W CT2OLE;
typedef CW2CW CT2CW;
typedef CW2CW CW2CT;
typedef CW2CW COLE2CT;
typedef CW2CW CT2COLE;

// Keeps the results of the conversion macros for the scope of USES_CONVERSION.
class _AtlConversionScope {
public:
    LPSTR ToNarrow(LPCWSTR psz)
    {
        if (!psz)
            return nullptr;
        int n = ::WideCharToMultiByte(CP_ACP, 0, psz, -1, nullptr, 0, nullptr, nullptr);
        m_narrow.emplace_back(n > 0 ? static_cast<size_t>(n) : 1, '\0');
        if (n > 0)
            ::WideCharToMultiByte(CP_ACP, 0, psz, -1, &m_narrow.back()[0], n, nullptr, nullptr);
        return &m_narrow.back()[0];
    }
    LPWSTR ToWide(LPCSTR psz)
    {
        if (!psz)
            return nullptr;
        int n = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
        m_wide.emplace_back(n > 0 ? static_cast<size_t>(n) : 1, u'\0');
        if (n > 0)
            ::MultiByteToWideChar(CP_ACP, 0, psz, -1, &m_wide.back()[0], n);
        return &m_wide.back()[0];
    }

private:
    std::list<std::string> m_narrow;
    std::list<std::u16string> m_wide;
};

// Wide, T and OLE text are all the same here.
inline LPWSTR _AtlSameText(LPWSTR p) noexcept { return p; }
inline LPCWSTR _AtlSameText(LPCWSTR p) noexcept { return p; }

}  // namespace ATL

#define USES_CONVERSION                              \
    ::ATL::_AtlConversionScope _atlConversionScope; \
    (void)_atlConversionScope

#define W2A(w) (_atlConversionScope.ToNarrow(w))
#define A2W(a) (_atlConversionScope.ToWide(a))
#define W2CA(w) (static_cast<LPCSTR>(W2A(w)))
#define A2CW(a) (static_cast<LPCWSTR>(A2W(a)))
#define T2A W2A
#define T2CA W2CA
#define OLE2A W2A
#define OLE2CA W2CA
#define A2T A2W
#define A2CT A2CW
#define A2OLE A2W
#define A2COLE A2CW
#define W2T(w) (::ATL::_AtlSameText(w))
#define T2W(t) (::ATL::_AtlSameText(t))
#define W2OLE(w) (::ATL::_AtlSameText(w))
#define OLE2W(o) (::ATL::_AtlSameText(o))
#define T2OLE(t) (::ATL::_AtlSameText(t))
#define OLE2T(o) (::ATL::_AtlSameText(o))
#define W2CT(w) (static_cast<LPCWSTR>(::ATL::_AtlSameText(w)))
#define T2CW(t) (static_cast<LPCWSTR>(::ATL::_AtlSameText(t)))
#define T2COLE(t) (static_cast<LPCOLESTR>(::ATL::_AtlSameText(t)))
#define OLE2CT(o) (static_cast<LPCWSTR>(::ATL::_AtlSameText(o)))
#define W2COLE(w) (static_cast<LPCOLESTR>(::ATL::_AtlSameText(w)))
#define OLE2CW(o) (static_cast<LPCWSTR>(::ATL::_AtlSameText(o)))
