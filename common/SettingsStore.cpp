// The modules' settings store: a process-wide cache in front of KestrelAgent.
#include "SettingsStore.h"

#include <atlbase.h>

#include <map>

#include "KestrelAgent_h.h"

namespace {

// One per module: the library is linked into each deliverable with hidden
// visibility, so KestrelPane and KestrelStrip keep caches of their own.
struct SettingsCache {
    CComAutoCriticalSection lock;
    std::map<std::u16string, std::u16string> values;
};

SettingsCache& Cache()
{
    static SettingsCache cache;
    return cache;
}

const WCHAR kWriteCommand[] = u"GetAppContainer";
const WCHAR kReadCommand[] = u"GetMetroStyle";

BSTR AllocOrThrow(LPCWSTR text)
{
    BSTR s = ::SysAllocString(text);
    if (!s)
        AtlThrow(E_OUTOFMEMORY);
    return s;
}

CComPtr<IKestrelBrokerProcess> CreateBroker()
{
    CComPtr<IKestrelBrokerProcess> broker;
    HRESULT hr = ::CoCreateInstance(CLSID_KestrelBrokerProcess, nullptr, CLSCTX_LOCAL_SERVER,
                                    IID_IKestrelBrokerProcess, reinterpret_cast<void**>(&broker));
    if (FAILED(hr))
        broker.Release();
    return broker;
}

}  // namespace

void CKSTSettingsStore::SetString(LPCWSTR value, LPCWSTR section, LPCWSTR name)
{
    std::u16string key = MakeKey(section, name);
    {
        CComCritSecLock<CComAutoCriticalSection> guard(Cache().lock);
        Cache().values[key] = value ? value : u"";
    }
    WriteSettingThroughBroker(key.c_str(), value);
}

void CKSTSettingsStore::WriteSettingThroughBroker(LPCWSTR key, LPCWSTR value)
{
    CComPtr<IKestrelBrokerProcess> broker = CreateBroker();
    if (!broker)
        return;  // the value lives on in this process's cache only
    BSTR command = AllocOrThrow(kWriteCommand);
    BSTR keyText = ::SysAllocString(key);
    BSTR valueText = ::SysAllocString(value ? value : u"");
    if (keyText && valueText)
        broker->action(&command, &keyText, &valueText);
    ::SysFreeString(command);
    ::SysFreeString(keyText);
    ::SysFreeString(valueText);
    if (!keyText || !valueText)
        AtlThrow(E_OUTOFMEMORY);
}

std::u16string CKSTSettingsStore::GetString(LPCWSTR section, LPCWSTR name)
{
    std::u16string key = MakeKey(section, name);
    {
        CComCritSecLock<CComAutoCriticalSection> guard(Cache().lock);
        auto hit = Cache().values.find(key);
        if (hit != Cache().values.end())
            return hit->second;
    }

    CComPtr<IKestrelBrokerProcess> broker = CreateBroker();
    if (!broker)
        return std::u16string();

    BSTR command = AllocOrThrow(kReadCommand);
    BSTR keyText = ::SysAllocString(key.c_str());
    if (!keyText) {
        ::SysFreeString(command);
        AtlThrow(E_OUTOFMEMORY);
    }
    BSTR valueText = nullptr;
    HRESULT hr = broker->action(&command, &keyText, &valueText);
    std::u16string value;
    if (hr == S_OK && valueText)
        value.assign(valueText, ::SysStringLen(valueText));
    ::SysFreeString(command);
    ::SysFreeString(keyText);
    ::SysFreeString(valueText);
    if (hr != S_OK)
        return std::u16string();  // not cached: the next read asks again

    CComCritSecLock<CComAutoCriticalSection> guard(Cache().lock);
    Cache().values[key] = value;
    return value;
}

void CKSTSettingsStore::SetInt(int value, LPCWSTR section, LPCWSTR name)
{
    swprintf_s(m_buffer, _countof(m_buffer), u"%d", value);
    SetString(m_buffer, section, name);
}

int CKSTSettingsStore::GetInt(LPCWSTR section, LPCWSTR name)
{
    std::u16string value = GetString(section, name);
    if (value.empty())
        return -1;
    return static_cast<int>(_wtol(value.c_str()));
}
