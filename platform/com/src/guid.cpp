// GUID text, new GUIDs and ProgIDs.
#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "com_util.h"

namespace kestrel::com {

std::u16string GuidText(REFGUID g)
{
    // The text takes 38 characters and a terminator, 39 in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return std::u16string(buf, buf + 38);
}

static int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // Tells a non-digit apart from the digit 0.
    return -1;
}

// Writes the result only after the whole text has parsed, so on failure the caller's GUID keeps
// its value.
bool ParseGuidText(std::u16string_view s, GUID* out)
{
    // This length check is what lets the helpers below index without bounds checks: 32 digits and
    // 4 dashes starting at index 1 end at index 36, just before the closing brace.
    if (s.size() != 38 || s[0] != u'{' || s[37] != u'}')
        return false;
    size_t p = 1;
    // Reads a fixed number of digits from p onward and advances p; "1F" gives 1 * 16 + 15 = 31.
    auto hex = [&](int digits, std::uint32_t* v) {
        *v = 0;
        for (int i = 0; i < digits; ++i) {
            int d = HexValue(s[p++]);
            if (d < 0)
                return false;
            *v = *v * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    };
    auto dash = [&]() { return s[p++] == u'-'; };
    GUID g{};
    std::uint32_t v;
    if (!hex(8, &v))
        return false;
    g.Data1 = v;
    if (!dash() || !hex(4, &v))
        return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!dash() || !hex(4, &v))
        return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    if (!dash())
        return false;
    for (int i = 0; i < 8; ++i) {
        // The fourth group is the first two bytes of Data4, so the last dash comes before byte 2.
        if (i == 2 && !dash())
            return false;
        if (!hex(2, &v))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    *out = g;
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97); accented letters must
        // match exactly.
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Returns false, leaving the outputs alone, if the key or value is missing or the value is not a
// string.
bool ReadRegString(HKEY root, const std::u16string& subkey, const char16_t* valueName, std::u16string* out,
                   DWORD* typeOut)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool ok = false;
    // The first query has no buffer and fetches just the type and the byte count.
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Sizes are in bytes and characters take two. The extra character gives room for an odd
        // byte count.
        std::u16string buf(size / 2 + 1, u'\0');
        DWORD got = static_cast<DWORD>(buf.size() * 2);
        if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &got) ==
            ERROR_SUCCESS) {
            buf.resize(got / 2);
            // Stored strings may or may not include their terminator, so trailing zeros are
            // dropped. "AB" stored as 6 bytes resizes to 3 characters and ends as 2.
            while (!buf.empty() && buf.back() == u'\0')
                buf.pop_back();
            *out = buf;
            if (typeOut)
                *typeOut = type;
            ok = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

// Creates the key if it is absent and stores the value as REG_SZ.
bool WriteRegString(HKEY root, const std::u16string& subkey, const char16_t* valueName, const std::u16string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The byte count includes the terminator: "AB" is written as 6 bytes.
    LSTATUS rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace kestrel::com

using namespace kestrel::com;

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    // 38 characters and the terminator; a shorter buffer gets nothing, not a cut-off text.
    if (!lpsz || cchMax < 39)
        return 0;
    std::u16string text = GuidText(rguid);
    std::memcpy(lpsz, text.c_str(), 39 * sizeof(OLECHAR));
    return 39;
}

// The caller frees the text with CoTaskMemFree.
static HRESULT TaskMemGuidText(REFGUID guid, LPOLESTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    StringFromGUID2(guid, *out, 39);
    return S_OK;
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return TaskMemGuidText(rclsid, lplpsz); }
STDAPI StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return TaskMemGuidText(riid, lplpsz); }

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid)
{
    if (!pclsid)
        return E_INVALIDARG;
    *pclsid = GUID_NULL;
    // A null string is not an error: it stands for GUID_NULL, already stored above.
    if (!lpsz)
        return S_OK;
    std::u16string_view text(lpsz);
    // An opening brace commits to the GUID form; if that is malformed, the text is not tried as a
    // ProgID.
    if (!text.empty() && text[0] == u'{')
        return ParseGuidText(text, pclsid) ? S_OK : CO_E_CLASSSTRING;
    // Not braced: a ProgID.
    return SUCCEEDED(CLSIDFromProgID(lpsz, pclsid)) ? S_OK : CO_E_CLASSSTRING;
}

STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid)
{
    if (!lpiid)
        return E_INVALIDARG;
    *lpiid = GUID_NULL;
    if (!lpsz)
        return S_OK;
    // Only the braced form is accepted here, with no registry lookup.
    return ParseGuidText(lpsz, lpiid) ? S_OK : E_INVALIDARG;
}

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid)
{
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    *lpclsid = GUID_NULL;
    std::u16string progid(lpszProgID);
    std::u16string text;
    // Looks up the default value of the ProgID's CLSID subkey, which holds the braced text.
    if (progid.empty() || !ReadRegString(HKEY_CLASSES_ROOT, progid + u"\\CLSID", nullptr, &text))
        return CO_E_CLASSSTRING;
    return ParseGuidText(text, lpclsid) ? S_OK : CO_E_CLASSSTRING;
}

STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID)
{
    if (!lplpszProgID)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::u16string progid;
    // The reverse lookup, from the class's ProgID subkey. An empty value counts as not registered.
    if (!ReadRegString(HKEY_CLASSES_ROOT, u"CLSID\\" + GuidText(clsid) + u"\\ProgID", nullptr, &progid) ||
        progid.empty())
        return REGDB_E_CLASSNOTREG;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((progid.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::memcpy(out, progid.c_str(), (progid.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = out;
    return S_OK;
}

STDAPI CoCreateGuid(GUID* pguid)
{
    if (!pguid)
        return E_INVALIDARG;
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so the rest is fetched in further rounds.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0)
            return E_FAIL;
        got += static_cast<size_t>(n);
    }
    // Version 4 (random), RFC 4122 variant.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    GUID g;
    std::memcpy(&g.Data1, bytes, 4);
    std::memcpy(&g.Data2, bytes + 4, 2);
    std::memcpy(&g.Data3, bytes + 6, 2);
    std::memcpy(g.Data4, bytes + 8, 8);
    // The version is set on the 16-bit field, not on a byte, so it lands in the top four bits
    // whatever the byte order: 0xABCD becomes 0x4BCD.
    g.Data3 = static_cast<std::uint16_t>(0x4000 | (g.Data3 & 0x0FFF));
    *pguid = g;
    return S_OK;
}
