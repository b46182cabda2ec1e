// KestrelAgent: a local COM server that COM starts on a module's first
// request and that ends by itself once it has had no object for a while.
#include <atlbase.h>
#include <atlcom.h>

#include "KestrelAgent_h.h"
#include "KestrelBrokerProcess.h"
#include "resource.h"

class CKestrelAgentModule : public ATL::CAtlExeModuleT<CKestrelAgentModule> {
public:
    DECLARE_LIBID(LIBID_KestrelAgentLib)
    DECLARE_REGISTRY_APPID_RESOURCEID(IDR_KESTRELAGENT, "{D12FCBD6-C478-454C-9B95-5C71507165C5}")
};

CKestrelAgentModule _AtlModule;

int main()
{
    return _AtlModule.WinMain(SW_SHOWDEFAULT);
}
