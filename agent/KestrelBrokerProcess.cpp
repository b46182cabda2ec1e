/*
 * Receives a command word with up to two string arguments over COM and hands it to the matching
 * Broker function. BSTRs become std::u16string on the way in, and a value that was read goes back
 * through str3. The caller's process id is looked up here, because it can be had only while the
 * call is being served.
 */
#include "KestrelBrokerProcess.h"

#include <rpcdcep.h>

#include "BrokerCommands.h"

namespace {

// A null BSTR counts as an empty string; SysStringLen keeps embedded null characters.
std::u16string Text(BSTR s)
{
    return s ? std::u16string(s, ::SysStringLen(s)) : std::u16string();
}

// The process on the other end of the call being served.
DWORD CallerProcessId()
{
    unsigned long pid = 0;
    // The null binding means the call now running on this thread. The 0 returned on failure
    // matches no window's owner, so a resize is then refused.
    return ::I_RpcBindingInqLocalClientPID(nullptr, &pid) == RPC_S_OK ? static_cast<DWORD>(pid) : 0;
}

}  // namespace

STDMETHODIMP CKestrelBrokerProcess::action(BSTR* str1, BSTR* str2, BSTR* str3)
{
    if (!str1 || !*str1)
        return E_INVALIDARG;
    const std::u16string command = Text(*str1);

    // The words do not describe their effect: this one writes a setting. Callers send them
    // literally, so both ends must change together.
    if (command == u"GetAppContainer") {
        if (!str2 || !str3)
            return E_INVALIDARG;
        return BrokerWriteSetting(Text(*str2), Text(*str3));
    }
    if (command == u"GetMetroStyle") {
        if (!str2 || !str3)
            return E_INVALIDARG;
        std::u16string value;
        HRESULT hr = BrokerReadSetting(Text(*str2), value);
        if (FAILED(hr))
            return hr;
        // Allocated before the old string is freed, so that running out of memory leaves the
        // caller's str3 untouched.
        BSTR result = ::SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        if (!result)
            return E_OUTOFMEMORY;
        // An in-out string that is replaced is freed by the one replacing it.
        ::SysFreeString(*str3);
        *str3 = result;
        return S_OK;
    }
    if (command == u"SortDOM") {
        if (!str2 || !str3)
            return E_INVALIDARG;
        return BrokerResizeWindow(Text(*str2), Text(*str3), CallerProcessId());
    }
    if (command == u"JSScriptHook")
        return BrokerOpenDownloadPage();
    return E_FAIL;
}
