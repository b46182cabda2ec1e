// BSTR: an 8-byte header whose last 4 bytes hold the byte count, then the
// characters, then a zero character. One allocation per string, no cache, so
// the sanitizers see a double free or a use after free.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "com_util.h"

namespace {

constexpr size_t kHeader = 8;

BSTR AllocBytes(const void* data, size_t bytes)
{
    if (bytes > UINT_MAX - kHeader - 2)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(kHeader + bytes + 2));
    if (!block)
        return nullptr;
    std::uint32_t count = static_cast<std::uint32_t>(bytes);
    std::memset(block, 0, kHeader);
    std::memcpy(block + kHeader - 4, &count, 4);
    if (data)
        std::memcpy(block + kHeader, data, bytes);
    else
        std::memset(block + kHeader, 0, bytes);
    block[kHeader + bytes] = 0;
    block[kHeader + bytes + 1] = 0;
    return reinterpret_cast<BSTR>(block + kHeader);
}

size_t WideLength(const OLECHAR* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

STDAPI_(BSTR) SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    return AllocBytes(psz, WideLength(psz) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui)
{
    if (ui > (UINT_MAX - kHeader - 2) / sizeof(OLECHAR))
        return nullptr;
    return AllocBytes(strIn, size_t(ui) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocBytes(psz, len); }

STDAPI_(void) SysFreeString(BSTR bstrString)
{
    if (bstrString)
        std::free(reinterpret_cast<char*>(bstrString) - kHeader);
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<char*>(bstr) - 4, 4);
    return count;
}

STDAPI_(UINT) SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

STDAPI_(INT) SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len)
{
    if (!pbstr)
        return FALSE;
    // The source may lie inside the old string: copy before freeing.
    BSTR fresh = SysAllocStringLen(psz, len);
    if (!fresh)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

STDAPI_(INT) SysReAllocString(BSTR* pbstr, const OLECHAR* psz)
{
    if (!pbstr)
        return FALSE;
    if (!psz) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(WideLength(psz)));
}
