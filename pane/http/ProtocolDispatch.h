// What the protocol hooks hand each call to. Every dispatcher takes the
// protocol object, the method's own arguments and the hook table of its
// class; the method it replaced is that table's record of the method.
//
// No capture state is kept yet: each call goes straight to the replaced
// method, as for a request that is not recorded.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include "ProtocolHooks.h"

HRESULT DispatchStart(IInternetProtocolRoot* protocol, LPCWSTR url, IInternetProtocolSink* sink,
                      IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolHookEntry* table);
HRESULT DispatchStartEx(IInternetProtocolEx* protocol, IUri* uri, IInternetProtocolSink* sink,
                        IInternetBindInfo* bindInfo, DWORD flags, HANDLE_PTR reserved, ProtocolHookEntry* table);
HRESULT DispatchContinue(IInternetProtocolRoot* protocol, PROTOCOLDATA* data, ProtocolHookEntry* table);
HRESULT DispatchRead(IInternetProtocol* protocol, void* buffer, ULONG size, ULONG* read, ProtocolHookEntry* table);
HRESULT DispatchLockRequest(IInternetProtocol* protocol, DWORD options, ProtocolHookEntry* table);
HRESULT DispatchUnlockRequest(IInternetProtocol* protocol, ProtocolHookEntry* table);
HRESULT DispatchTerminate(IInternetProtocolRoot* protocol, DWORD options, ProtocolHookEntry* table);
