// A local server written the way a Windows program is: an exe module with an
// AppID script, one class registered for other processes, the message loop
// and the idle shutdown.
#include <atlbase.h>
#include <atlcom.h>

#include <string>

#include "AtlTestServer_h.h"
#include "resource.h"

class CAtlTestServerModule : public CAtlExeModuleT<CAtlTestServerModule> {
public:
    DECLARE_LIBID(LIBID_AtlTestServerLib)
    DECLARE_REGISTRY_APPID_RESOURCEID(IDR_APPID, "{3C5B7D2E-91A4-4F6B-8E21-5D0C9A7B1E10}")
};

CAtlTestServerModule _AtlModule;

class ATL_NO_VTABLE CAtlTestServerObject
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CAtlTestServerObject, &CLSID_AtlTestServerObject>,
      public IDispatchImpl<IAtlTestServer, &IID_IAtlTestServer, &LIBID_AtlTestServerLib, 1, 0> {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_SERVEROBJECT)
    DECLARE_NOT_AGGREGATABLE(CAtlTestServerObject)

    BEGIN_COM_MAP(CAtlTestServerObject)
        COM_INTERFACE_ENTRY(IAtlTestServer)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHOD(Ping)(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        CComBSTR answer(*text);
        std::string from = " from " + std::to_string(::GetCurrentProcessId());
        HRESULT hr = answer.Append(from.c_str());
        if (FAILED(hr))
            return hr;
        ::SysFreeString(*text);
        *text = answer.Detach();
        return S_OK;
    }
};

OBJECT_ENTRY_AUTO(CLSID_AtlTestServerObject, CAtlTestServerObject)

int main() { return _AtlModule.WinMain(SW_HIDE); }
