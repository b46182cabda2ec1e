// CKSTSettingsStore: the program's settings, strings under
// HKEY_CURRENT_USER\Software\Osprey\Kestrel\v5.
//
// The in-browser modules may not write that branch themselves (the browser can
// run them with low rights), so their build goes through KestrelAgent and keeps
// every value it has seen in a process-wide cache. KestrelAgent's own build
// (KST_SETTINGS_DIRECT) is the one that touches the registry.
#pragma once

#include <windows.h>

#include <string>

#define KST_SETTINGS_BASE_KEY u"Software\\Osprey\\Kestrel\\v5"

class CKSTSettingsStore {
public:
    explicit CKSTSettingsStore(LPCWSTR baseKey);

#ifdef KST_SETTINGS_DIRECT
    // The base key is the registry key path below HKEY_CURRENT_USER; an empty
    // section addresses that key itself and an empty name its default value.
    // Returns the registry's error code so the broker can report a failed write.
    LONG SetString(LPCWSTR value, LPCWSTR section, LPCWSTR name);
    std::u16string GetString(LPCWSTR section, LPCWSTR name);
#else
    void SetString(LPCWSTR value, LPCWSTR section, LPCWSTR name);
    std::u16string GetString(LPCWSTR section, LPCWSTR name);
    void SetInt(int value, LPCWSTR section, LPCWSTR name);
    int GetInt(LPCWSTR section, LPCWSTR name);
    void WriteSettingThroughBroker(LPCWSTR key, LPCWSTR value);
#endif

    // The longest value the broker hands back, in bytes with its terminator.
    static const DWORD MaxValueBytes = 2048;

private:
    std::u16string MakeKey(LPCWSTR section, LPCWSTR name) const;

    std::u16string m_baseKey;
    WCHAR m_buffer[2048];
};
