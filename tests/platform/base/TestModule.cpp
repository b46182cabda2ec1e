// The module the module and resource tests load by name.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) int KBaseTestAnswer() { return 42; }

// The module's own handle, as the class library finds it.
extern "C" __attribute__((visibility("default"))) HMODULE KBaseTestSelf()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&KBaseTestAnswer), &self);
    return self;
}
