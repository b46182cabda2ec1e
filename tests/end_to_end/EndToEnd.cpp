#include "EndToEnd.h"

void EndToEndTest::SetUp()
{
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

void EndToEndTest::TearDown()
{
    ::CoUninitialize();
}

void EndToEndTest::RegisterAgent()
{
    harness::Result result = harness::Run("KestrelAgent", {"/RegServer"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

HRESULT EndToEndTest::CallBroker(const char16_t* command, const char16_t* arg1, const char16_t* arg2,
                                 std::u16string* out)
{
    IKestrelBrokerProcess* broker = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_KestrelBrokerProcess, nullptr, CLSCTX_LOCAL_SERVER,
                                    IID_IKestrelBrokerProcess, reinterpret_cast<void**>(&broker));
    if (FAILED(hr))
        return hr;
    auto make = [](const char16_t* text) { return text && text != kNoPointer ? ::SysAllocString(text) : nullptr; };
    BSTR s1 = make(command), s2 = make(arg1), s3 = make(arg2);
    hr = broker->action(command == kNoPointer ? nullptr : &s1, arg1 == kNoPointer ? nullptr : &s2,
                        arg2 == kNoPointer ? nullptr : &s3);
    if (out)
        *out = s3 ? std::u16string(s3, ::SysStringLen(s3)) : std::u16string();
    ::SysFreeString(s1);
    ::SysFreeString(s2);
    ::SysFreeString(s3);
    broker->Release();
    return hr;
}

bool EndToEndTest::ReadUserValue(const char16_t* path, const char16_t* name, DWORD& type, std::u16string& text)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE data[8192];
    DWORD size = sizeof(data);
    LONG rc = ::RegQueryValueExW(key, name, nullptr, &type, data, &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    text.assign(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return true;
}
