// Helpers shared by the component runtime's sources.
#pragma once

#include <atomic>
#include <string>

#include "objbase.h"
#include "ole2.h"
#include "oleauto.h"
#include "windows.h"
#include "kestrel/utf.h"

namespace kestrel::com {

// GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::u16string GuidText(REFGUID guid);
// Exactly the braced form, any case.
bool ParseGuidText(std::u16string_view text, GUID* guid);

// The default (or named) string value of root\subkey; REG_SZ or REG_EXPAND_SZ.
bool ReadRegString(HKEY root, const std::u16string& subkey, const char16_t* valueName, std::u16string* out,
                   DWORD* type = nullptr);
bool WriteRegString(HKEY root, const std::u16string& subkey, const char16_t* valueName, const std::u16string& value);

// Marshalling keeps what it learnt of each interface from the type libraries;
// registering or unregistering one in this process makes it look again.
void ForgetInterfaceDescriptions();

// ASCII case folding, as the registry and dispatch names compare.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// A BSTR copy of a std::u16string (possibly with embedded zeros).
inline BSTR MakeBstr(const std::u16string& s)
{
    return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}
inline std::u16string BstrText(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

// A module export as the function type it has.
template <typename F>
F ExportAs(HMODULE module, const char* name)
{
    FARPROC proc = GetProcAddress(module, name);
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// Reference counting for the runtime's own objects.
class RefCount {
public:
    ULONG AddRef() { return ++count_; }
    ULONG Release() { return --count_; }

private:
    std::atomic<ULONG> count_{1};
};

} // namespace kestrel::com
