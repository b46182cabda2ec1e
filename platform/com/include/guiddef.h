// GUID, IID, CLSID and the __uuidof operator.
//
// __uuidof(X) accepts a type or an expression (gcc's __typeof__ takes both) and
// yields a reference to a static GUID. A type gets its GUID from
// KESTREL_UUIDOF(Type, "{...}") written after the type's declaration, in the
// type's own namespace; it binds exactly that type, never a derived one.
#pragma once

#include <type_traits>

#include "windef.h"

typedef struct _GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
} GUID;

typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID* LPCGUID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#ifndef EXTERN_C
#define EXTERN_C extern "C"
#endif

// Every translation unit gets the same inline definition, so the names work in
// each separately linked module without an _i.c file.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#define DEFINE_OLEGUID(name, l, w1, w2) DEFINE_GUID(name, l, w1, w2, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
#define REFIID_NULL GUID_NULL

namespace kestrel {

constexpr int HexDigit(char c)
{
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : throw "bad hex digit in GUID literal";
}

// "{8-4-4-4-12}" or the same without braces; a malformed literal fails to compile.
template <std::size_t N>
constexpr GUID GuidFromLiteral(const char (&s)[N])
{
    std::size_t p = 0;
    bool braced = s[0] == '{';
    if (N - 1 != (braced ? 38u : 36u))
        throw "GUID literal has the wrong length";
    if (braced)
        ++p;
    auto hex = [&](int digits) {
        std::uint32_t v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 16 + static_cast<std::uint32_t>(HexDigit(s[p++]));
        return v;
    };
    auto dash = [&]() {
        if (s[p++] != '-')
            throw "GUID literal needs a dash";
    };
    GUID g{};
    g.Data1 = hex(8);
    dash();
    g.Data2 = static_cast<std::uint16_t>(hex(4));
    dash();
    g.Data3 = static_cast<std::uint16_t>(hex(4));
    dash();
    g.Data4[0] = static_cast<std::uint8_t>(hex(2));
    g.Data4[1] = static_cast<std::uint8_t>(hex(2));
    dash();
    for (int i = 2; i < 8; ++i)
        g.Data4[i] = static_cast<std::uint8_t>(hex(2));
    if (braced && s[p] != '}')
        throw "GUID literal needs a closing brace";
    return g;
}

template <typename T>
struct UuidTag {};

template <typename T>
using UuidSubject = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<T>>>;

template <typename T>
struct UuidOf {
    // Found by argument-dependent lookup in T's namespace.
    static constexpr GUID value = KestrelUuidOf(UuidTag<T>{});
};

}  // namespace kestrel

#define KESTREL_UUIDOF(type, text)                                              \
    inline constexpr GUID KestrelUuidOf(::kestrel::UuidTag<type>)               \
    {                                                                           \
        return ::kestrel::GuidFromLiteral(text);                                \
    }

#define __uuidof(x) (::kestrel::UuidOf<::kestrel::UuidSubject<__typeof__(x)>>::value)

// Declares IID_<type> next to the __uuidof binding, as generated headers do.
#define KESTREL_DEFINE_IID(type, text)                                          \
    KESTREL_UUIDOF(type, text)                                                  \
    inline constexpr IID IID_##type = ::kestrel::GuidFromLiteral(text)
