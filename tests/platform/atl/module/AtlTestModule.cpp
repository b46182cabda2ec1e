// An in-process server written the way a Windows module is: one dual
// interface object, an automatic object entry, a registry script, a category
// map and a type library, exporting only the four Dll* functions.
#include <atlbase.h>
#include <atlcom.h>

#include "AtlTestModule_h.h"
#include "resource.h"

// {6A4E0C71-3B1F-4D52-9E0A-7C1D2B3A4F10}
DEFINE_GUID(CATID_AtlTestCategory, 0x6a4e0c71, 0x3b1f, 0x4d52, 0x9e, 0x0a, 0x7c, 0x1d, 0x2b, 0x3a, 0x4f, 0x10);

class CAtlTestModule : public CAtlDllModuleT<CAtlTestModule> {
public:
    DECLARE_LIBID(LIBID_AtlTestModuleLib)
};

// The one module object of the server. All four exports forward to it, and it finds the class
// through the OBJECT_ENTRY_AUTO line below, so no list is passed in.
CAtlTestModule _AtlModule;

// ATL_NO_VTABLE means the constructor must not make virtual calls; the class is finished by a
// derived ATL object class.
class ATL_NO_VTABLE CAtlTestObject : public CComObjectRootEx<CComSingleThreadModel>,
                                     public CComCoClass<CAtlTestObject, &CLSID_AtlTestObject>,
                                     public IDispatchImpl<IAtlTestCounter, &IID_IAtlTestCounter,
                                                          &LIBID_AtlTestModuleLib, 1, 0> {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_ATLTESTOBJECT)
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CAtlTestObject)
        COM_INTERFACE_ENTRY(IAtlTestCounter)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    BEGIN_CATEGORY_MAP(CAtlTestObject)
        IMPLEMENTED_CATEGORY(CATID_AtlTestCategory)
    END_CATEGORY_MAP()

    STDMETHOD(Add)(LONG amount, LONG* total) override
    {
        if (!total)
            return E_POINTER;
        // The sum belongs to this object and carries over between calls: adding 5 and then 3
        // returns 5 and then 8.
        m_total += amount;
        *total = m_total;
        return S_OK;
    }

    STDMETHOD(Echo)(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        // Works on a copy, so a failed Append leaves the caller's string as it was. Only after
        // success is the old string freed and replaced; ownership of the new one passes to the
        // caller through Detach.
        CComBSTR result(*text);
        HRESULT hr = result.Append(u"!");
        if (FAILED(hr))
            return hr;
        ::SysFreeString(*text);
        *text = result.Detach();
        return S_OK;
    }

private:
    LONG m_total = 0;
};

// Without this entry the class would still compile, but the module could neither create nor
// register it.
OBJECT_ENTRY_AUTO(CLSID_AtlTestObject, CAtlTestObject)

STDAPI DllCanUnloadNow() { return _AtlModule.DllCanUnloadNow(); }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _AtlModule.DllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() { return _AtlModule.DllRegisterServer(); }

STDAPI DllUnregisterServer() { return _AtlModule.DllUnregisterServer(); }
