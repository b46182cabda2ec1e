// Services asked of a site by identifier.
#pragma once

#include <unknwn.h>

// Lets an object reach services of its host through a site, by identifier.
struct IServiceProvider : public IUnknown {
    STDMETHOD(QueryService)(REFGUID guidService, REFIID riid, void** ppvObject) PURE;

    // Takes the interface identifier from Q, so pointer type and identifier cannot disagree.
    template <class Q>
    HRESULT QueryService(REFGUID guidService, Q** pp)
    {
        return QueryService(guidService, __uuidof(Q), reinterpret_cast<void**>(pp));
    }
};
typedef IServiceProvider* LPSERVICEPROVIDER;
KESTREL_DEFINE_IID(IServiceProvider, "6D5140C1-7436-11CE-8034-00AA006009FA");
