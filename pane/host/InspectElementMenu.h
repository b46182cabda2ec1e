// The "Inspect Element" object: the page the browser's context-menu entry runs
// creates it and hands it the element clicked, which it selects in the DOM
// tab of the browser's thread, opening the bar first when it is not open.
#pragma once

#include <afxwin.h>
#include <atlbase.h>
#include <atlcom.h>

#include "KestrelPane_h.h"

class ATL_NO_VTABLE CInspectElementMenu
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CInspectElementMenu, &CLSID_InspectElementMenu>,
      public IDispatchImpl<IInspectElementMenu, &IID_IInspectElementMenu, &LIBID_KESTRELPANELib, 1, 0> {
public:
    CInspectElementMenu() = default;

    DECLARE_REGISTRY_RESOURCEID(111)  // InspectElementMenu.rgs
    DECLARE_NOT_AGGREGATABLE(CInspectElementMenu)

    BEGIN_COM_MAP(CInspectElementMenu)
        COM_INTERFACE_ENTRY(IInspectElementMenu)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // Every live object holds one use of the module-wide services.
    HRESULT FinalConstruct();
    void FinalRelease();

    STDMETHOD(inspectElement)(VARIANT* pvSrcElement, VARIANT* pvWindowTop) override;
};
