// An in-process server in the older style: a CComModule with an explicit
// object map, next to an automatic object entry.
#include <atlbase.h>
#include <atlcom.h>

#include "legacy_resource.h"

struct ILegacyValue : IUnknown {
    STDMETHOD(GetValue)(LONG* value) PURE;
};
// Gives ILegacyValue its id, which the COM maps below need to answer queries for it.
KESTREL_DEFINE_IID(ILegacyValue, "{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B01}");

// Initialisation runs from top to bottom within a file, so the ids, _Module and the object map
// come before kInit, which hands the map to Init.
const CLSID CLSID_LegacyExplicit = kestrel::GuidFromLiteral("{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B02}");
const CLSID CLSID_LegacyAuto = kestrel::GuidFromLiteral("{2F8E6B14-0C3D-4A59-8B71-9D6E5F4A3B03}");

CComModule _Module;

// Returns 1 where CLegacyAuto returns 2, so a client can tell which of the two registration styles
// produced its object.
class ATL_NO_VTABLE CLegacyExplicit : public CComObjectRootEx<CComSingleThreadModel>,
                                      public CComCoClass<CLegacyExplicit, &CLSID_LegacyExplicit>,
                                      public ILegacyValue {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_LEGACY_EXPLICIT)
    BEGIN_COM_MAP(CLegacyExplicit)
        COM_INTERFACE_ENTRY(ILegacyValue)
    END_COM_MAP()
    STDMETHOD(GetValue)(LONG* value) override
    {
        *value = 1;
        return S_OK;
    }
};

class ATL_NO_VTABLE CLegacyAuto : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CLegacyAuto, &CLSID_LegacyAuto>,
                                  public ILegacyValue {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_LEGACY_AUTO)
    BEGIN_COM_MAP(CLegacyAuto)
        COM_INTERFACE_ENTRY(ILegacyValue)
    END_COM_MAP()
    STDMETHOD(GetValue)(LONG* value) override
    {
        *value = 2;
        return S_OK;
    }
};
// This class is missing from ObjectMap on purpose of the mix: it reaches the module only through
// this entry, and CLegacyExplicit only through the map.
OBJECT_ENTRY_AUTO(CLSID_LegacyAuto, CLegacyAuto)

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_LegacyExplicit, CLegacyExplicit)
END_OBJECT_MAP()

// What a Windows module does when it is attached to the process.
static const HRESULT kInit = _Module.Init(ObjectMap, nullptr);

// A lock count above zero means the server is still in use, and S_FALSE keeps it loaded.
STDAPI DllCanUnloadNow() { return _Module.GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) { return _Module.GetClassObject(rclsid, riid, ppv); }

// FALSE leaves type library registration out, so only the registry scripts of the classes run;
// DllUnregisterServer passes the same value.
STDAPI DllRegisterServer() { return _Module.RegisterServer(FALSE); }

STDAPI DllUnregisterServer() { return _Module.UnregisterServer(FALSE); }
