// What a server method may learn about the call it is serving.
#pragma once

#include "winbase.h"

typedef LONG RPC_STATUS;
typedef void* RPC_BINDING_HANDLE;

#define RPC_ENTRY
#define RPC_S_OK 0L
#define RPC_S_NO_CALL_ACTIVE 1725L
#define RPC_S_INVALID_BINDING 1702L

// The process id of the local client whose call this thread is serving. Only
// the current call (a null binding) can be asked about.
KESTREL_API RPC_STATUS RPC_ENTRY I_RpcBindingInqLocalClientPID(RPC_BINDING_HANDLE binding, unsigned long* pid);
