// In-memory type library: what the file holds, and the COM objects over it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com_util.h"

namespace kestrel::com::tlb {

// A type as written in the file; resolved to a TYPEDESC when loaded.
struct ParsedType {
    VARTYPE vt = VT_EMPTY;         // VT_PTR, VT_SAFEARRAY, VT_USERDEFINED or a base type
    std::shared_ptr<ParsedType> inner; // VT_PTR, VT_SAFEARRAY
    std::u16string ref;            // VT_USERDEFINED: the type's name
};

struct ParamDef {
    std::u16string name;
    USHORT flags = 0;
    ParsedType type;
};

struct FuncDef {
    MEMBERID id = 0;
    INVOKEKIND invoke = INVOKE_FUNC;
    WORD flags = 0;
    int slot = 0;
    std::u16string name, doc;
    ParsedType ret;
    std::vector<ParamDef> params;
};

struct VarDef {
    MEMBERID id = 0;
    VARKIND kind = VAR_DISPATCH;
    WORD flags = 0;
    std::u16string name, doc;
    ParsedType type;
    LONG value = 0; // VAR_CONST
};

struct ImplDef {
    std::u16string ref;
    INT flags = 0;
};

struct TypeDef {
    TYPEKIND kind = TKIND_INTERFACE;
    GUID guid = GUID_NULL;
    WORD flags = 0;
    WORD major = 0, minor = 0;
    DWORD helpContext = 0;
    std::u16string name, doc;
    std::vector<ImplDef> impls;
    std::vector<FuncDef> funcs;
    std::vector<VarDef> vars;
};

struct LibraryDef {
    GUID guid = GUID_NULL;
    LCID lcid = 0;
    WORD major = 0, minor = 0, flags = 0;
    DWORD helpContext = 0;
    std::u16string name, doc, helpFile;
    std::vector<TypeDef> types;
};

// TYPE_E_UNSUPFORMAT with a reason when the text is not a valid library.
HRESULT ParseLibrary(std::string_view text, LibraryDef* out, std::string* error);

// The ITypeLib over a parsed library (a new reference), or the standard one.
HRESULT CreateTypeLib(LibraryDef def, ITypeLib** out);
ITypeLib* StandardTypeLib();

} // namespace kestrel::com::tlb
