// The registration-script engine behind CRegObject and the modules'
// UpdateRegistryFromResource. A script names keys under the predefined roots:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {E4F1E3E2-7B75-4AFB-AD12-A4D821983377} = s 'Broker Class'
//           {
//               LocalServer32 = s '%MODULE%'
//               {
//                   val ServerExecutable = s '%MODULE_RAW%'
//               }
//           }
//       }
//   }
//
// Tokens are separated by white space; 'quoted text' keeps spaces and '' stands
// for one quote. Roots: HKCR, HKCU, HKLM, HKU and their HKEY_ names. A key may
// be preceded by NoRemove (unregistering leaves the key and only descends into
// it), ForceRemove (registering deletes the key's subtree before writing it) or
// Delete (registering deletes the key and writes nothing). "= t 'data'" sets the
// key's default value, "val NAME = t 'data'" a named value; t is s (REG_SZ),
// e (REG_EXPAND_SZ), d (REG_DWORD, decimal or 0x hex) or b (REG_BINARY, hex
// digit pairs). Keywords, roots and type letters ignore case.
//
// %NAME% anywhere in a name or data is replaced by the value given for NAME
// (names compared without regard to case); %% is a literal percent sign. An
// unknown name is an error. Replacement happens inside each token, so a value
// holding quotes or spaces cannot change the script's structure.
//
// Unregistering deletes every key the script names with its whole subtree,
// except NoRemove keys, and deletes the named values of NoRemove keys. Keys or
// values that are already gone are not an error.
//
// The whole script is read and checked before the registry is touched: a
// script that does not parse, or uses an unknown replacement, writes nothing
// and answers DISP_E_EXCEPTION. Registry failures answer HRESULT_FROM_WIN32.
#pragma once

#include <string>

#include "windef.h"
#include "winerror.h"

namespace kestrel {

struct RegistrarReplacement {
    const char16_t* name;
    const char16_t* value;
};

HRESULT RegistrarRunScript(const char16_t* script, size_t length, bool doRegister,
                           const RegistrarReplacement* replacements, size_t count);

// Runs the script held in a module's resource (type "REGISTRY" as a rule),
// stored as UTF-8 or as UTF-16 (with or without a byte-order mark).
HRESULT RegistrarRunResource(HINSTANCE module, const char16_t* name, const char16_t* type, bool doRegister,
                             const RegistrarReplacement* replacements, size_t count);

// Text of the last failure on this thread ("line 4: ..."), empty after a success.
std::string RegistrarLastError();

}  // namespace kestrel
