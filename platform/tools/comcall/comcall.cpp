// comcall CLSID-or-ProgID METHOD [STRING...]
//
// Creates the object (any context), asks it for IDispatch and invokes METHOD
// with each STRING as an in-out BSTR argument. Prints the call's HRESULT and
// every argument as it came back. Exit code 0 once the call was made, whatever
// it returned; 1 when the object or the method cannot be reached; 2 for a bad
// command line.
#include <cstdio>
#include <string>
#include <vector>

#include "kestrel/utf.h"
#include "objbase.h"
#include "oleauto.h"

namespace {

// Returns the exit code 1 so that main can report and leave in one statement; inside the later
// chain the value is ignored, as result already holds 1.
int Fail(const char* what, HRESULT hr)
{
    std::fprintf(stderr, "comcall: %s: hr=0x%08X\n", what, static_cast<unsigned>(hr));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: comcall CLSID-or-ProgID METHOD [STRING...]\n");
        return 2;
    }
    // Each successful call needs its CoUninitialize at the end of main; after a failure there is
    // nothing to undo, hence the direct return.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        return Fail("CoInitializeEx failed", hr);

    int result = 1;
    {
        std::u16string name = kestrel::ToUtf16(argv[1]);
        CLSID clsid{};
        // A leading brace marks a CLSID in text form; other names are looked up as a ProgID.
        hr = name.size() > 0 && name[0] == u'{' ? CLSIDFromString(name.c_str(), &clsid)
                                                : CLSIDFromProgID(name.c_str(), &clsid);
        IUnknown* unknown = nullptr;
        IDispatch* dispatch = nullptr;
        std::u16string method = kestrel::ToUtf16(argv[2]);
        DISPID dispid = DISPID_UNKNOWN;
        // Each condition stores its own hr and runs only when the step before succeeded, so the
        // first failure is the one reported.
        if (FAILED(hr)) {
            Fail("unknown class", hr);
        } else if (FAILED(hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                                reinterpret_cast<void**>(&unknown)))) {
            Fail("cannot create the object", hr);
        } else if (FAILED(hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
            Fail("the object has no IDispatch", hr);
        } else {
            // GetIDsOfNames takes a pointer to non-const text, so it gets the string's own buffer
            // and not c_str().
            LPOLESTR names[] = {&method[0]};
            hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid);
            if (FAILED(hr)) {
                Fail("unknown method", hr);
            } else {
                // Automation passes arguments last first.
                std::size_t count = static_cast<std::size_t>(argc - 3);
                // Sized once and not grown afterwards, because the arguments keep pointers to
                // these elements.
                std::vector<BSTR> strings(count);
                std::vector<VARIANT> args(count);
                for (std::size_t i = 0; i < count; ++i) {
                    strings[i] = SysAllocString(kestrel::ToUtf16(argv[3 + i]).c_str());
                    // With two strings, the first goes to args[1] and the second to args[0].
                    VARIANT& v = args[count - 1 - i];
                    VariantInit(&v);
                    v.vt = VT_BYREF | VT_BSTR;
                    // The method receives the address of the BSTR and may replace it, so the value
                    // that comes back is read and freed through strings, not args.
                    v.pbstrVal = &strings[i];
                }
                DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(count), 0};
                VARIANT ret;
                VariantInit(&ret);
                EXCEPINFO excep{};
                UINT argErr = 0;
                hr = dispatch->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &ret, &excep, &argErr);
                std::printf("hr=0x%08X\n", static_cast<unsigned>(hr));
                for (std::size_t i = 0; i < count; ++i)
                    std::printf("arg %zu: %s\n", i + 1, kestrel::ToUtf8(strings[i]).c_str());
                if (hr == DISP_E_EXCEPTION && excep.bstrDescription)
                    std::fprintf(stderr, "comcall: %s\n", kestrel::ToUtf8(excep.bstrDescription).c_str());
                // The caller owns the strings that Invoke leaves in excep. Those not filled in are
                // still null from the initialiser, which SysFreeString accepts.
                SysFreeString(excep.bstrSource);
                SysFreeString(excep.bstrDescription);
                SysFreeString(excep.bstrHelpFile);
                VariantClear(&ret);
                for (BSTR s : strings)
                    SysFreeString(s);
                result = 0;
            }
        }
        // Both interfaces are released before CoUninitialize, since COM pointers must not be used
        // after it. They are still null when an earlier step failed.
        if (dispatch)
            dispatch->Release();
        if (unknown)
            unknown->Release();
    }
    CoUninitialize();
    return result;
}
