// The type-library file format written by kidl and read by LoadTypeLib.
//
// A type library is UTF-8 text, one record a line. Blank lines and lines
// starting with '#' are skipped; leading blanks are allowed. A record is a
// keyword followed by key=value fields in any order:
//
//   KTLB 1
//   library uuid={GUID} version=1.0 lcid=0 flags=0 name="Lib" doc="..." helpfile="" helpcontext=0
//   type kind=interface uuid={GUID} version=0.0 flags=0x11c0 name="IFoo" doc="..." helpcontext=0
//     impl ref=IDispatch flags=0
//     func id=0x60020000 invoke=func flags=0 slot=7 name="action" doc="" ret=hresult
//       param name="str1" flags=3 type=ptr(bstr)
//     var id=1 kind=dispatch flags=0 name="Count" doc="" type=i4
//     const name="Red" value=1 doc=""
//   end
//
// - The first line is the signature "KTLB" and the format version (1).
// - "library" comes once, before any type. Versions are major.minor in
//   decimal; lcid and flags (LIBFLAGS) are numbers.
// - Each "type" ... "end" block is one type description, in library order.
//   kind: enum, record, module, interface, dispatch, coclass, alias, union.
//   flags are TYPEFLAGS. An interface with TYPEFLAG_FDUAL also appears to
//   clients as its dispatch view (TKIND_DISPATCH); the file holds only the
//   interface.
// - "impl" names a base interface (interface, dispatch) or an implemented
//   interface (coclass, flags = IMPLTYPEFLAGS), by type name.
// - "func" is a member function: id is its MEMBERID, invoke one of func, get,
//   put, putref; flags are FUNCFLAGS; slot its method-table entry (0 for
//   dispinterface members); ret its result type. Its "param" records follow
//   it, in order; param flags are PARAMFLAGS.
// - "var" is a dispinterface property (kind=dispatch) with VARFLAGS; "const"
//   is an enumerator (a VT_I4 constant).
//
// Numbers are decimal or 0x hexadecimal, optionally negative. Strings are in
// double quotes with the escapes \\ \" \n \t and \xHH (one byte of the UTF-8
// text). A GUID is written in braces. Types:
//
//   void hresult i1 i2 i4 i8 ui1 ui2 ui4 ui8 int uint r4 r8 cy date bstr
//   dispatch error bool variant unknown decimal lpstr lpwstr
//   ptr(T)         a pointer to T
//   safearray(T)   a SAFEARRAY of T
//   ref(Name)      a type of this library by name, or IUnknown, IDispatch or
//                  GUID of the standard library
//
// Unknown keywords are an error (TYPE_E_UNSUPFORMAT); unknown keys are
// skipped, so later writers may add fields.
#pragma once

namespace kestrel::typelib_format {

inline constexpr const char kSignature[] = "KTLB";
inline constexpr int kVersion = 1;

} // namespace kestrel::typelib_format
