#include "ProtocolDispatch.h"

#include "RecordingSink.h"

namespace {

// The replaced method of `record`, called on the protocol object.
template <class Method>
Method Replaced(ProtocolHookEntry* table, int record, void* protocol)
{
    return reinterpret_cast<Method>(GetReplacedMethod(table, record, protocol));
}

typedef HRESULT(STDMETHODCALLTYPE* LockRequestMethod)(IInternetProtocol*, DWORD);

}  // namespace

HRESULT DispatchStart(IInternetProtocolRoot* protocol, LPCWSTR url, IInternetProtocolSink* sink,
                      IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolHookEntry* table)
{
    auto replaced = Replaced<ProtocolStartMethod>(table, kHookStart, protocol);
    if (std::shared_ptr<CGenericAPP> state = CreateProtocolState(protocol))
        return state->Start(protocol, url, sink, bindInfo, flags, reserved, replaced);
    return replaced(protocol, url, sink, bindInfo, flags, reserved);
}

HRESULT DispatchStartEx(IInternetProtocolEx* protocol, IUri* uri, IInternetProtocolSink* sink,
                        IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolHookEntry* table)
{
    auto replaced = Replaced<ProtocolStartExMethod>(table, kHookStartEx, protocol);
    if (std::shared_ptr<CGenericAPP> state = CreateProtocolState(protocol))
        return state->StartEx(protocol, uri, sink, bindInfo, flags, reserved, replaced);
    return replaced(protocol, uri, sink, bindInfo, flags, reserved);
}

HRESULT DispatchContinue(IInternetProtocolRoot* protocol, PROTOCOLDATA* data, ProtocolHookEntry* table)
{
    auto replaced = Replaced<ProtocolContinueMethod>(table, kHookContinue, protocol);
    if (std::shared_ptr<CGenericAPP> state = FindProtocolState(protocol))
        return state->Continue(protocol, data, replaced);
    // Our own switch, come back after its state is gone.
    if (data == &OwnSwitchData)
        return S_OK;
    return replaced(protocol, data);
}

HRESULT DispatchRead(IInternetProtocol* protocol, void* buffer, ULONG size, ULONG* read, ProtocolHookEntry* table)
{
    auto replaced = Replaced<ProtocolReadMethod>(table, kHookRead, protocol);
    if (std::shared_ptr<CGenericAPP> state = FindProtocolState(protocol))
        return state->Read(protocol, buffer, size, read, replaced);
    return replaced(protocol, buffer, size, read);
}

HRESULT DispatchLockRequest(IInternetProtocol* protocol, DWORD options, ProtocolHookEntry* table)
{
    if (std::shared_ptr<CGenericAPP> state = FindProtocolState(protocol))
        state->locked = true;
    return Replaced<LockRequestMethod>(table, kHookLockRequest, protocol)(protocol, options);
}

HRESULT DispatchUnlockRequest(IInternetProtocol* protocol, ProtocolHookEntry* table)
{
    auto replaced = Replaced<ProtocolUnlockRequestMethod>(table, kHookUnlockRequest, protocol);
    if (std::shared_ptr<CGenericAPP> state = FindProtocolState(protocol)) {
        RemoveProtocolState(protocol);
        return state->UnlockRequest(protocol, replaced);
    }
    return replaced(protocol);
}

HRESULT DispatchTerminate(IInternetProtocolRoot* protocol, DWORD options, ProtocolHookEntry* table)
{
    auto replaced = Replaced<ProtocolTerminateMethod>(table, kHookTerminate, protocol);
    if (std::shared_ptr<CGenericAPP> state = FindProtocolState(protocol)) {
        if (!state->locked)
            RemoveProtocolState(protocol);
        return state->Terminate(protocol, options, replaced);
    }
    return replaced(protocol, options);
}
