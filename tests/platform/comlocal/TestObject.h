// The object the local-server tests talk to, served by comlocal-server and,
// for the in-process cases, by the test itself.
#pragma once

#include <functional>

#include "comlocal_test_h.h"
#include "objbase.h"
#include "oleauto.h"

namespace comlocal {

// TestObjects alive in this process.
LONG LiveObjects();

// A class object making TestObjects. With ownerThread set, every call that
// does not run on that thread fails with RPC_E_WRONG_THREAD.
IClassFactory* NewTestFactory(DWORD ownerThread);

// What IComLocalTest::Stop does in this process.
void SetStopHandler(std::function<void(LONG how)> handler);

}  // namespace comlocal
