#include "ProtocolDispatch.h"

namespace {

// The replaced method of `record`, called on the protocol object.
template <class Method>
Method Replaced(ProtocolHookEntry* table, int record, void* protocol)
{
    return reinterpret_cast<Method>(GetReplacedMethod(table, record, protocol));
}

typedef HRESULT(STDMETHODCALLTYPE* StartMethod)(IInternetProtocolRoot*, LPCWSTR, IInternetProtocolSink*,
                                                 IInternetBindInfo*, DWORD, HANDLE_PTR);
typedef HRESULT(STDMETHODCALLTYPE* StartExMethod)(IInternetProtocolEx*, IUri*, IInternetProtocolSink*,
                                                   IInternetBindInfo*, DWORD, HANDLE_PTR);
typedef HRESULT(STDMETHODCALLTYPE* ContinueMethod)(IInternetProtocolRoot*, PROTOCOLDATA*);
typedef HRESULT(STDMETHODCALLTYPE* ReadMethod)(IInternetProtocol*, void*, ULONG, ULONG*);
typedef HRESULT(STDMETHODCALLTYPE* LockRequestMethod)(IInternetProtocol*, DWORD);
typedef HRESULT(STDMETHODCALLTYPE* UnlockRequestMethod)(IInternetProtocol*);
typedef HRESULT(STDMETHODCALLTYPE* TerminateMethod)(IInternetProtocolRoot*, DWORD);

}  // namespace

HRESULT DispatchStart(IInternetProtocolRoot* protocol, LPCWSTR url, IInternetProtocolSink* sink,
                      IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolHookEntry* table)
{
    return Replaced<StartMethod>(table, kHookStart, protocol)(protocol, url, sink, bindInfo, flags, reserved);
}

HRESULT DispatchStartEx(IInternetProtocolEx* protocol, IUri* uri, IInternetProtocolSink* sink,
                        IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolHookEntry* table)
{
    return Replaced<StartExMethod>(table, kHookStartEx, protocol)(protocol, uri, sink, bindInfo, flags, reserved);
}

HRESULT DispatchContinue(IInternetProtocolRoot* protocol, PROTOCOLDATA* data, ProtocolHookEntry* table)
{
    return Replaced<ContinueMethod>(table, kHookContinue, protocol)(protocol, data);
}

HRESULT DispatchRead(IInternetProtocol* protocol, void* buffer, ULONG size, ULONG* read, ProtocolHookEntry* table)
{
    return Replaced<ReadMethod>(table, kHookRead, protocol)(protocol, buffer, size, read);
}

HRESULT DispatchLockRequest(IInternetProtocol* protocol, DWORD options, ProtocolHookEntry* table)
{
    return Replaced<LockRequestMethod>(table, kHookLockRequest, protocol)(protocol, options);
}

HRESULT DispatchUnlockRequest(IInternetProtocol* protocol, ProtocolHookEntry* table)
{
    return Replaced<UnlockRequestMethod>(table, kHookUnlockRequest, protocol)(protocol);
}

HRESULT DispatchTerminate(IInternetProtocolRoot* protocol, DWORD options, ProtocolHookEntry* table)
{
    return Replaced<TerminateMethod>(table, kHookTerminate, protocol)(protocol, options);
}
