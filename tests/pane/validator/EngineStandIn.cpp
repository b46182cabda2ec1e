// A stand-in for the outside validator engine: every export the binding
// looks up, each call recorded so the tests can see what reached it. Built
// once whole and once lacking CSERunJob.
#include <windows.h>

#include <string>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& Calls()
{
    static std::string calls;
    return calls;
}

int Record(const char* name, std::initializer_list<int> args)
{
    std::string& calls = Calls();
    calls += name;
    calls += '(';
    const char* sep = "";
    for (int a : args) {
        calls += sep + std::to_string(a);
        sep = ",";
    }
    calls += ");";
    return 0;
}

int nextHandle = 100;

}  // namespace

// What the test reads back; not one of the engine's exports.
ENGINE_EXPORT const char* StandInCalls() { return Calls().c_str(); }

ENGINE_EXPORT int WINAPI CSEGetNewHandle(int type)
{
    Record("CSEGetNewHandle", {type});
    return nextHandle++;
}
ENGINE_EXPORT int WINAPI CSEFreeHandle(int handle, int reserved) { return Record("CSEFreeHandle", {handle, reserved}); }
ENGINE_EXPORT int WINAPI CSEHTMLConfiguration(int reserved, int configuration, int mode)
{
    return Record("CSEHTMLConfiguration", {reserved, configuration, mode});
}
ENGINE_EXPORT int WINAPI CSESetInteger(int handle, int id, int value)
{
    return Record("CSESetInteger", {handle, id, value});
}
ENGINE_EXPORT int WINAPI CSESetFlag(int handle, int id, int value, int reserved)
{
    return Record("CSESetFlag", {handle, id, value, reserved});
}
ENGINE_EXPORT int WINAPI CSESetString(int handle, int id, const char* text)
{
    Calls() += "CSESetString(" + std::to_string(handle) + "," + std::to_string(id) + ",\"" + text + "\");";
    return 0;
}
#ifndef STAND_IN_LACKS_RUN_JOB
ENGINE_EXPORT int WINAPI CSERunJob(int reserved, int configuration, int job, int flags)
{
    Record("CSERunJob", {reserved, configuration, job, flags});
    return 500;
}
#endif
// Two messages: a line-less summary of type 3 and an error on line 7.
ENGINE_EXPORT int WINAPI CSEGetIntegerEZ(int handle, int id)
{
    Record("CSEGetIntegerEZ", {handle, id});
    return id == 6003 ? 2 : 0;
}
ENGINE_EXPORT int WINAPI CSEGetInteger2EZ(int handle, int id, int index)
{
    Record("CSEGetInteger2EZ", {handle, id, index});
    switch (id) {
    case 15000: return index == 1 ? 3 : 1;
    case 15001: return index == 1 ? -1 : 7;
    case 15002: return index == 1 ? 0 : 12;
    case 15003: return index == 1 ? 0 : 4;
    }
    return 0;
}
ENGINE_EXPORT const char* WINAPI CSEGetString2(int handle, int id, int index)
{
    Record("CSEGetString2", {handle, id, index});
    return index == 1 ? "1 message" : "The b element is not closed.";
}
ENGINE_EXPORT int WINAPI CSEOpenConfigurationEditor(int reserved, int options, int flags)
{
    return Record("CSEOpenConfigurationEditor", {reserved, options, flags});
}
ENGINE_EXPORT int WINAPI CSEOpenValidatorOptions(int reserved, int options, int flags)
{
    return Record("CSEOpenValidatorOptions", {reserved, options, flags});
}

// Bound but never called by the program.
#define UNCALLED(name) \
    ENGINE_EXPORT int WINAPI name() { return Record(#name, {}); }
UNCALLED(CSEGetFlag)
UNCALLED(CSEGetFlag2)
UNCALLED(CSEGetInteger)
UNCALLED(CSEGetInteger2)
UNCALLED(CSEGetInteger3)
UNCALLED(CSEGetInteger3EZ)
UNCALLED(CSEGetInteger4)
UNCALLED(CSEGetInteger4EZ)
UNCALLED(CSEGetInteger5)
UNCALLED(CSEGetInteger5EZ)
UNCALLED(CSEGetNumberOfHandles)
UNCALLED(CSEGetString)
UNCALLED(CSEGetString3)
UNCALLED(CSEGetString4)
UNCALLED(CSEGetString5)
UNCALLED(CSEGetString6)
UNCALLED(CSEReadFromRegistry)
UNCALLED(CSESetFlag2)
UNCALLED(CSESetInteger2)
UNCALLED(CSESetInteger3)
UNCALLED(CSESetString3)
UNCALLED(CSEWriteToRegistry)
