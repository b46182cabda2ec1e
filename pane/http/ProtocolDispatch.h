// What the protocol hooks hand each call to. Every dispatcher takes the
// protocol object, the method's own arguments and the hook table of its
// class; the method it replaced is that table's record of the method.
// While an HTTP(S) tab captures, Start and StartEx give the protocol object a
// capture state (RecordingSink.h) that the later calls go through; without
// one, each call goes straight to the replaced method.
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
