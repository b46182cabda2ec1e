#include "ComTesting.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kestrel/utf.h"

namespace comtest {

std::string BinDir()
{
    const char* dir = std::getenv("KESTREL_BIN_DIR");
    if (dir && *dir)
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::u16string BinFile(const std::string& name) { return kestrel::ToUtf16(BinDir() + "/" + name); }

void SetString(HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

std::u16string GetString(HKEY root, const std::u16string& key, const char16_t* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return u"<missing>";
    char16_t buf[1024] = {};
    DWORD size = sizeof buf - 2, type = 0;
    LSTATUS rc = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return u"<missing>";
    return std::u16string(buf);
}

bool KeyExists(HKEY root, const std::u16string& key)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

std::u16string GuidString(REFGUID guid)
{
    OLECHAR buf[40];
    StringFromGUID2(guid, buf, 40);
    return buf;
}

STDMETHODIMP Counted::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown) {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

} // namespace comtest
