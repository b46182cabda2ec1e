// The ITypeLib and ITypeInfo objects over a loaded library.
#pragma once

#include "typelib_model.h"

namespace kestrel::com::tlb {

// Serves a loaded type library to COM clients through one ITypeLib object that owns an ITypeInfo
// object for each type. A dual interface is held twice: the dispatch view that clients see, and an
// interface view reached from it. Loading fills in the types' own members first and the dispatch
// views second, because entries in a dispatch view borrow names and help text from interface
// members. Type infos refer to one another by HREFTYPE and keep a raw pointer to their library, so
// they are usable only while the library object lives.
class TypeLibImpl;

// One function member. FUNCDESC reaches its parameters through a bare pointer that owns nothing,
// so the ELEMDESC array is kept beside it and has to live as long as the descriptor is in use.
struct FuncEntry {
    FUNCDESC desc{};
    std::vector<ELEMDESC> params;
    // Position matters: a method Add with parameters a and b is held as Add, a, b, so parameter n
    // is at index n + 1.
    std::vector<std::u16string> names; // the member's, then its parameters'
    std::u16string doc;
    const FuncEntry* origin = nullptr; // in a dual's dispatch view: the interface member shown
    // Follows origin one step only, reading its fields rather than calling its Names(). An origin
    // therefore has to be an entry that holds its own text, not another borrowed one.
    const std::vector<std::u16string>& Names() const { return origin ? origin->names : names; }
    const std::u16string& Doc() const { return origin ? origin->doc : doc; }
};

// One variable or constant. VARDESC refers to a constant's value by pointer, so the VARIANT is
// stored in the same entry.
struct VarEntry {
    VARDESC desc{};
    VARIANT value{};
    std::u16string name, doc;
};

// Has no reference counter of its own; the counter is in TypeLibImpl, which owns these objects
// through unique_ptr.
class TypeInfoImpl final : public ITypeInfo {
public:
    // The same definition and index can be wrapped twice, once for each view of a dual;
    // interfaceView tells the two apart.
    TypeInfoImpl(TypeLibImpl* lib, const TypeDef* def, UINT index, bool interfaceView);

    // ITypeInfo
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    STDMETHODIMP GetTypeComp(ITypeComp** ppTComp) override;
    STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    STDMETHODIMP GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    STDMETHODIMP GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    STDMETHODIMP GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    STDMETHODIMP GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
    STDMETHODIMP Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                        EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                  BSTR* pBstrHelpFile) override;
    STDMETHODIMP GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                             WORD* pwOrdinal) override;
    STDMETHODIMP GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    STDMETHODIMP AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) override;
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) override;
    STDMETHODIMP GetMops(MEMBERID memid, BSTR* pBstrMops) override;
    STDMETHODIMP GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC* pVarDesc) override;

    // Loading, in two passes: own members, then a dual's dispatch view.
    bool BuildOwn(std::string* error);
    // Needs the interface view's functions to be in place already, since origin points at those
    // entries.
    bool BuildDispatchView(std::string* error);

    // The base interface (impl 0) of an interface, or null.
    TypeInfoImpl* Base() const;
    TypeInfoImpl* Resolve(HREFTYPE ref) const;
    // The entries with this id on this type and, for interfaces, its bases.
    void FindFuncs(MEMBERID id, std::vector<const FuncEntry*>* out) const;
    const FuncEntry* FindFuncByName(std::u16string_view name) const;
    bool IsDualDispatchView() const { return dualDispatch_; }
    TypeInfoImpl* InterfaceView() const { return twin_; }
    const TYPEATTR& Attr() const { return attr_; }
    const TypeDef& Def() const { return *def_; }
    UINT Index() const { return index_; }
    HREFTYPE SelfRef() const;
    int VtableSlots() const;
    // Whether an interface pointer of this type is an IDispatch.
    bool IsDispatchable() const { return (attr_.wTypeFlags & TYPEFLAG_FDISPATCHABLE) || attr_.typekind == TKIND_DISPATCH; }

    // Not owned here, as the library's twins_ holds the object. It stays null for a type that has
    // no second view.
    TypeInfoImpl* twin_ = nullptr; // dual dispatch view -> its interface view

private:
    bool MakeTypeDesc(const ParsedType& type, TYPEDESC* out, std::string* error);
    const FuncEntry* FindFuncEntry(MEMBERID memid) const;
    const VarEntry* FindVar(MEMBERID memid) const;

    TypeLibImpl* lib_;
    const TypeDef* def_;
    UINT index_;
    bool interfaceView_;
    bool dualDispatch_;
    TYPEATTR attr_{};
    // Pointer types chain TYPEDESCs by address: a long** takes three, pointer to pointer to long.
    // A deque keeps its elements in place as it grows at the end, where a vector would move them
    // and break the chain.
    std::deque<TYPEDESC> typedescs_;
    // Entries are allocated singly so that the pointers handed out by FindFuncs, and those kept in
    // origin, survive growth of the vector.
    std::vector<std::unique_ptr<FuncEntry>> funcs_;
    std::vector<std::unique_ptr<VarEntry>> vars_;
    // Each implemented type's reference with its impl flags. Order counts, because entry 0 of an
    // interface is its base.
    std::vector<std::pair<HREFTYPE, INT>> impls_;
};

class TypeLibImpl final : public ITypeLib {
public:
    TypeLibImpl(LibraryDef def, bool standard);
    bool Build(std::string* error);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP_(UINT) GetTypeInfoCount() override;
    STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* pTKind) override;
    STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
    STDMETHODIMP GetLibAttr(TLIBATTR** ppTLibAttr) override;
    STDMETHODIMP GetTypeComp(ITypeComp** ppTComp) override;
    STDMETHODIMP GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                  BSTR* pBstrHelpFile) override;
    STDMETHODIMP IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) override;
    STDMETHODIMP FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                          USHORT* pcFound) override;
    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* pTLibAttr) override;

    // A type by name: of this library, else of the standard one. For an
    // interface's base, a dual resolves to its interface view.
    TypeInfoImpl* FindByName(std::u16string_view name, bool interfaceView) const;
    TypeInfoImpl* At(HREFTYPE ref) const;
    HREFTYPE RefOf(const TypeInfoImpl* info) const;
    bool IsStandard() const { return standard_; }
    const LibraryDef& Def() const { return def_; }

private:
    RefCount refs_;
    // Declared before infos_ and twins_, so it is destroyed after them and outlasts the type
    // infos.
    LibraryDef def_;
    bool standard_;
    TLIBATTR attr_{};
    std::vector<std::unique_ptr<TypeInfoImpl>> infos_; // as clients see them
    // Runs parallel to infos_: for a dual at index 2, infos_[2] is the dispatch view and twins_[2]
    // the interface view.
    std::vector<std::unique_ptr<TypeInfoImpl>> twins_; // interface views of duals, else null
};

} // namespace kestrel::com::tlb
