// KestrelAgent's settings store: straight to HKEY_CURRENT_USER.
#include "SettingsStore.h"

namespace {

// Splits a key made by MakeKey at its first "|" into key path and value name.
void SplitKey(const std::u16string& key, std::u16string& path, std::u16string& name)
{
    size_t bar = key.find(u'|');
    path = key.substr(0, bar);
    name = bar == std::u16string::npos ? std::u16string() : key.substr(bar + 1);
}

}  // namespace

LONG CKSTSettingsStore::SetString(LPCWSTR value, LPCWSTR section, LPCWSTR name)
{
    std::u16string path, valueName;
    SplitKey(MakeKey(section, name), path, valueName);
    if (!value)
        value = u"";

    HKEY key = nullptr;
    LONG rc = ::RegCreateKeyW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(WCHAR));
    rc = ::RegSetValueExW(key, valueName.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value), bytes);
    ::RegCloseKey(key);
    return rc;
}

std::u16string CKSTSettingsStore::GetString(LPCWSTR section, LPCWSTR name)
{
    std::u16string path, valueName;
    SplitKey(MakeKey(section, name), path, valueName);

    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::u16string();
    WCHAR buffer[MaxValueBytes / sizeof(WCHAR)] = {};
    DWORD type = REG_NONE;
    DWORD bytes = sizeof(buffer);
    LONG rc = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    ::RegCloseKey(key);

    // Only a string that fits with its terminator is a value; anything else
    // (missing, binary, too long, unterminated) reads as empty.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::u16string();
    size_t units = bytes / sizeof(WCHAR);
    size_t length = 0;
    while (length < units && buffer[length])
        ++length;
    if (length == _countof(buffer))
        return std::u16string();
    return std::u16string(buffer, length);
}
