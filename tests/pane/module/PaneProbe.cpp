// Built into the probe build of the module only: what the tests read of the
// module's process-wide state.
#include "ModuleServices.h"

extern "C" __attribute__((visibility("default"))) BYTE KstProbeHostedInGannet() { return HostedInGannet; }
