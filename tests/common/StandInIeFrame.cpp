// A stand-in for the browser frame's module: its protected-mode and save
// functions, with a control call the tests use to choose the answers.
#include <windows.h>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

BOOL g_protected = FALSE;
HRESULT g_result = S_OK;
HANDLE const kState = reinterpret_cast<HANDLE>(0x5A7E);
WCHAR g_destination[] = u"/tmp/chosen.har";

}  // namespace

STANDIN_EXPORT void WINAPI StandInSetAnswers(BOOL isProtected, HRESULT result)
{
    g_protected = isProtected;
    g_result = result;
}

STANDIN_EXPORT HRESULT WINAPI IEIsProtectedModeProcess(BOOL* result)
{
    if (!result)
        return E_POINTER;
    *result = g_protected;
    return g_result;
}

// Answers with the filter index it was given in the low bits of the result,
// so a test sees the arguments arrive in their places.
STANDIN_EXPORT HRESULT WINAPI IEShowSaveFileDialog(HWND hwnd, LPCWSTR initialFileName, LPCWSTR initialDir,
                                                   LPCWSTR filter, LPCWSTR defExt, DWORD filterIndex, DWORD flags,
                                                   LPWSTR* destination, HANDLE* state)
{
    if (!destination || !state || !initialFileName || lstrcmpW(defExt, u"har") != 0)
        return E_INVALIDARG;
    *destination = g_destination;
    *state = kState;
    return MAKE_HRESULT(0, 0, filterIndex + flags);
}

STANDIN_EXPORT HRESULT WINAPI IESaveFile(HANDLE state, LPCWSTR sourceFile)
{
    return state == kState && sourceFile && *sourceFile ? S_OK : E_INVALIDARG;
}

STANDIN_EXPORT HRESULT WINAPI IECancelSaveFile(HANDLE state) { return state == kState ? S_FALSE : E_INVALIDARG; }
