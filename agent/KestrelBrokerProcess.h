// The broker object: one per request, no state of its own.
#pragma once

#include <atlbase.h>
#include <atlcom.h>

#include "KestrelAgent_h.h"
#include "resource.h"

class ATL_NO_VTABLE CKestrelBrokerProcess
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CKestrelBrokerProcess, &CLSID_KestrelBrokerProcess>,
      public IDispatchImpl<IKestrelBrokerProcess, &IID_IKestrelBrokerProcess, &LIBID_KestrelAgentLib, 1, 0> {
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_KESTRELBROKERPROCESS)
    DECLARE_NOT_AGGREGATABLE(CKestrelBrokerProcess)

    BEGIN_COM_MAP(CKestrelBrokerProcess)
        COM_INTERFACE_ENTRY(IKestrelBrokerProcess)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    DECLARE_PROTECT_FINAL_CONSTRUCT()

    // str1: the command word; str2 and str3: its two arguments.
    STDMETHOD(action)(BSTR* str1, BSTR* str2, BSTR* str3) override;
};

OBJECT_ENTRY_AUTO(__uuidof(KestrelBrokerProcess), CKestrelBrokerProcess)
