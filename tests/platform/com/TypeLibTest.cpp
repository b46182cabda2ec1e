// Type libraries: loading, the descriptions they give, registration.
#include "ComTesting.h"

#include <cstdio>
#include <fstream>

using namespace comtest;

namespace {

const std::u16string kTlb = kestrel::ToUtf16(COM_TEST_TLB);

// Gives each test one reference to the loaded test library. A test that releases lib_ itself must
// set it to null, or TearDown releases it a second time.
class TypeLib : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // for null.
    void SetUp() override { ASSERT_EQ(LoadTypeLib(kTlb.c_str(), &lib_), S_OK); }
    void TearDown() override
    {
        if (lib_)
            lib_->Release();
    }
    // Returns a reference that the caller must release. For a dual interface this is the dispatch
    // view; the interface view is reached from it.
    ITypeInfo* Info(REFGUID guid)
    {
        ITypeInfo* info = nullptr;
        EXPECT_EQ(lib_->GetTypeInfoOfGuid(guid, &info), S_OK);
        return info;
    }
    // With the default id this is the name of the type itself, otherwise the name of that member.
    static std::u16string Name(ITypeInfo* info, MEMBERID id = MEMBERID_NIL)
    {
        Bstr name;
        EXPECT_EQ(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr), S_OK);
        return name.Text();
    }
    ITypeLib* lib_ = nullptr;
};

TEST_F(TypeLib, LibraryAttributes)
{
    // The structure belongs to the library and goes back through ReleaseTLibAttr, so its fields
    // are read before that call.
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib_->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == LIBID_KtTestLib);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 2);
    EXPECT_EQ(attr->lcid, 0u);
    EXPECT_EQ(attr->syskind, SYS_WIN64);
    lib_->ReleaseTLibAttr(attr);
    Bstr name, doc;
    // Index -1 stands for the library itself instead of one of its types.
    ASSERT_EQ(lib_->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(name.Text(), u"KtTestLib");
    EXPECT_EQ(doc.Text(), u"Kestrel COM test library");
    EXPECT_EQ(lib_->GetTypeInfoCount(), 7u);
    ITypeInfo* none = nullptr;
    // With seven types the valid indices are 0 to 6, so 7 is the first one past the end.
    EXPECT_EQ(lib_->GetTypeInfo(7, &none), TYPE_E_ELEMENTNOTFOUND);
    // IDispatch is a base of interfaces in this library, but it is not among the library's own
    // types.
    EXPECT_EQ(lib_->GetTypeInfoOfGuid(IID_IDispatch, &none), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeLib, DualInterfaceHasADispatchAndAnInterfaceView)
{
    ITypeInfo* disp = Info(IID_IKtCalc);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(disp->GetTypeAttr(&a), S_OK);
    EXPECT_EQ(a->typekind, TKIND_DISPATCH);
    EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FDUAL);
    EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FDISPATCHABLE);
    // The dispatch view counts inherited functions too, 3 + 4 + 8 = 15, while its table size
    // covers only the seven entries of IDispatch.
    EXPECT_EQ(a->cFuncs, 7 + 8); // IUnknown's and IDispatch's, then its own
    EXPECT_EQ(a->cbSizeVft, 7 * sizeof(void*));
    disp->ReleaseTypeAttr(a);

    HREFTYPE ref = 0;
    // For a dual interface, index -1 yields a reference to the other view. The reference is then
    // resolved through the same type info.
    ASSERT_EQ(disp->GetRefTypeOfImplType(UINT(-1), &ref), S_OK);
    ITypeInfo* iface = nullptr;
    ASSERT_EQ(disp->GetRefTypeInfo(ref, &iface), S_OK);
    ASSERT_EQ(iface->GetTypeAttr(&a), S_OK);
    EXPECT_EQ(a->typekind, TKIND_INTERFACE);
    // The interface view counts only its own eight functions, but its table size includes the
    // inherited entries: 7 + 8 = 15.
    EXPECT_EQ(a->cFuncs, 8);
    EXPECT_EQ(a->cbSizeVft, 15 * sizeof(void*));
    iface->ReleaseTypeAttr(a);

    FUNCDESC* f = nullptr;
    // Index 0 is the first own method in this view, Swap. In the dispatch view index 0 is
    // QueryInterface.
    ASSERT_EQ(iface->GetFuncDesc(0, &f), S_OK);
    EXPECT_EQ(f->memid, 0x60020000);
    // oVft is a byte offset, not a slot number: slot 7 is at 56 with 8-byte pointers.
    EXPECT_EQ(f->oVft, 7 * int(sizeof(void*)));
    EXPECT_EQ(f->cParams, 2);
    // A BSTR* parameter is described in two steps, a pointer type whose lptdesc gives the type
    // pointed to.
    EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, VT_PTR);
    EXPECT_EQ(f->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_BSTR);
    EXPECT_EQ(f->lprgelemdescParam[0].paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
    iface->ReleaseFuncDesc(f);

    // The base of the interface view is IDispatch.
    ASSERT_EQ(iface->GetRefTypeOfImplType(0, &ref), S_OK);
    ITypeInfo* base = nullptr;
    ASSERT_EQ(iface->GetRefTypeInfo(ref, &base), S_OK);
    EXPECT_EQ(Name(base), u"IDispatch");
    base->Release();

    // In the dispatch view a [retval] is the result: get_Total shows as LONG Total().
    ASSERT_EQ(disp->GetFuncDesc(8, &f), S_OK);
    // Index 8 is the seven inherited functions plus get_Total's own index of 1.
    EXPECT_EQ(f->invkind, INVOKE_PROPERTYGET);
    EXPECT_EQ(f->funckind, FUNC_DISPATCH);
    EXPECT_EQ(f->cParams, 0);
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_I4);
    disp->ReleaseFuncDesc(f);
    ASSERT_EQ(disp->GetFuncDesc(0, &f), S_OK);
    EXPECT_EQ(Name(disp, f->memid), u"QueryInterface");
    // The inherited IUnknown methods are listed here but marked as restricted.
    EXPECT_TRUE(f->wFuncFlags & FUNCFLAG_FRESTRICTED);
    disp->ReleaseFuncDesc(f);
    iface->Release();
    disp->Release();
}

TEST_F(TypeLib, DerivedInterfaceRefersToItsBasesInterfaceView)
{
    ITypeInfo* disp = Info(IID_IKtCalc2);
    HREFTYPE ref = 0;
    ITypeInfo* iface = nullptr;
    // Crosses to the interface view first, because implemented type 0 is read there to find the
    // base.
    ASSERT_EQ(disp->GetRefTypeOfImplType(UINT(-1), &ref), S_OK);
    ASSERT_EQ(disp->GetRefTypeInfo(ref, &iface), S_OK);
    ASSERT_EQ(iface->GetRefTypeOfImplType(0, &ref), S_OK);
    ITypeInfo* base = nullptr;
    ASSERT_EQ(iface->GetRefTypeInfo(ref, &base), S_OK);
    TYPEATTR* a = nullptr;
    base->GetTypeAttr(&a);
    // Both views of IKtCalc carry the same guid, so only the type kind shows that the base is the
    // interface view. Info(IID_IKtCalc) would return the dispatch view.
    EXPECT_EQ(a->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(a->guid == IID_IKtCalc);
    base->ReleaseTypeAttr(a);
    base->Release();
    iface->Release();
    disp->Release();
}

TEST_F(TypeLib, NamesAndDocumentation)
{
    ITypeInfo* disp = Info(IID_IKtCalc);
    BSTR names[12] = {};
    UINT count = 0;
    // Id 5 is Describe. The method's name comes first and its parameters follow in order, nine
    // names in all, so twelve places are enough.
    ASSERT_EQ(disp->GetNames(5, names, 12, &count), S_OK);
    std::u16string joined;
    for (UINT i = 0; i < count; ++i) {
        joined += (i ? u"," : u"") + std::u16string(names[i]);
        // Each returned name is a string that the caller frees.
        SysFreeString(names[i]);
    }
    EXPECT_EQ(joined, u"Describe,a,b,v,s,c,d,flag,color");
    // A short array is not an error: it is filled as far as it goes, and count tells how many
    // strings there are to free.
    EXPECT_EQ(disp->GetNames(5, names, 2, &count), S_OK);
    EXPECT_EQ(count, 2u);
    SysFreeString(names[0]);
    SysFreeString(names[1]);

    Bstr doc;
    // 0x60020001 is the id shared by both accessors of Total.
    ASSERT_EQ(disp->GetDocumentation(0x60020001, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(doc.Text(), u"The running total");
    EXPECT_EQ(disp->GetDocumentation(0x12345, nullptr, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    // The first name is the member and the rest are its parameters, whose ids are their positions
    // from 0: a is 0, b is 1 and flag is 6. Letter case does not matter.
    LPOLESTR query[] = {const_cast<LPOLESTR>(u"DESCRIBE"), const_cast<LPOLESTR>(u"Flag"),
                        const_cast<LPOLESTR>(u"nope")};
    MEMBERID ids[3] = {};
    // One unknown name fails the whole call, yet the ids that were found are still filled in and
    // the unknown one is set to MEMBERID_NIL.
    EXPECT_EQ(disp->GetIDsOfNames(query, 3, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 6);
    EXPECT_EQ(ids[2], MEMBERID_NIL);
    query[0] = const_cast<LPOLESTR>(u"Nothing");
    EXPECT_EQ(disp->GetIDsOfNames(query, 1, ids), DISP_E_UNKNOWNNAME);
    disp->Release();

    BOOL found = FALSE;
    // IsName writes the library's own spelling back into the buffer, so this must be a writable
    // array.
    OLECHAR buf[] = u"ktcalc";
    ASSERT_EQ(lib_->IsName(buf, 0, &found), S_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(std::u16string(buf), u"KtCalc");
}

TEST_F(TypeLib, CoclassEnumAndDispinterface)
{
    ITypeInfo* cls = Info(CLSID_KtCalc);
    TYPEATTR* a = nullptr;
    cls->GetTypeAttr(&a);
    EXPECT_EQ(a->typekind, TKIND_COCLASS);
    // Implemented type 0 is the default interface and type 1 the default event source, so index 2
    // is already out of range.
    EXPECT_EQ(a->cImplTypes, 2);
    EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FCANCREATE);
    cls->ReleaseTypeAttr(a);
    INT flags = 0;
    ASSERT_EQ(cls->GetImplTypeFlags(0, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    ASSERT_EQ(cls->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    EXPECT_EQ(cls->GetImplTypeFlags(2, &flags), TYPE_E_ELEMENTNOTFOUND);
    HREFTYPE ref = 0;
    ITypeInfo* impl = nullptr;
    ASSERT_EQ(cls->GetRefTypeOfImplType(1, &ref), S_OK);
    ASSERT_EQ(cls->GetRefTypeInfo(ref, &impl), S_OK);
    EXPECT_EQ(Name(impl), u"DKtEvents");
    impl->GetTypeAttr(&a);
    EXPECT_EQ(a->typekind, TKIND_DISPATCH);
    // Level is stored as a variable and Changed as a function. A pure dispinterface counts no
    // inherited functions, unlike the dispatch view of a dual interface.
    EXPECT_EQ(a->cVars, 1);
    EXPECT_EQ(a->cFuncs, 1);
    impl->ReleaseTypeAttr(a);
    impl->Release();
    cls->Release();

    // The enum is reached through the Describe parameter that uses it.
    ITypeInfo* iface = Info(IID_IKtCalc);
    FUNCDESC* f = nullptr;
    // This is the dispatch view, so Describe, with own index 3, is at 7 + 3 = 10.
    ASSERT_EQ(iface->GetFuncDesc(10, &f), S_OK);
    ASSERT_EQ(f->memid, 5);
    // Counting from 0, color is parameter 7. Its type is another description, given as a reference
    // instead of a basic type.
    ASSERT_EQ(f->lprgelemdescParam[7].tdesc.vt, VT_USERDEFINED);
    ITypeInfo* color = nullptr;
    // The reference has a meaning only for the type info that gave it, and it has to be read from
    // f before f is released.
    ASSERT_EQ(iface->GetRefTypeInfo(f->lprgelemdescParam[7].tdesc.hreftype, &color), S_OK);
    iface->ReleaseFuncDesc(f);
    color->GetTypeAttr(&a);
    EXPECT_EQ(a->typekind, TKIND_ENUM);
    ASSERT_EQ(a->cVars, 3);
    color->ReleaseTypeAttr(a);
    VARDESC* v = nullptr;
    // Index 2 is the last of the three constants; its value equals ktBlue.
    ASSERT_EQ(color->GetVarDesc(2, &v), S_OK);
    EXPECT_EQ(v->varkind, VAR_CONST);
    EXPECT_EQ(v->lpvarValue->lVal, 0x11);
    color->ReleaseVarDesc(v);
    // 99 is past the seven types, so an index that was never written would fail in GetTypeInfoType
    // below.
    UINT index = 99;
    ITypeLib* container = nullptr;
    ASSERT_EQ(color->GetContainingTypeLib(&container, &index), S_OK);
    // The container is the same object as lib_, returned with a reference of its own that is
    // released below.
    EXPECT_EQ(container, lib_);
    TYPEKIND kind;
    ASSERT_EQ(lib_->GetTypeInfoType(index, &kind), S_OK);
    EXPECT_EQ(kind, TKIND_ENUM);
    container->Release();
    color->Release();
    iface->Release();
}

TEST_F(TypeLib, TypeInfoKeepsItsLibraryAlive)
{
    ITypeInfo* info = Info(IID_IKtPlain);
    // Drops the fixture's reference, so the name lookup below works only if info holds the library
    // itself. Clearing lib_ keeps TearDown from releasing it again.
    lib_->Release();
    lib_ = nullptr;
    EXPECT_EQ(Name(info, 0x60010001), u"Count");
    info->Release();
}

// Writes text under the platform root, replacing a file of the same name, and returns the full
// path. KESTREL_PLATFORM_ROOT must be set, because the path is built directly from its value.
std::string WriteTemp(const std::string& name, const std::string& text)
{
    std::string path = std::string(std::getenv("KESTREL_PLATFORM_ROOT")) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(TypeLibLoad, FromFilesAndModules)
{
    // The smallest text that loads: the format line and one library record. Most malformed cases
    // append a single faulty part to it, so that part alone explains the failure.
    std::string valid = "KTLB 1\nlibrary uuid={5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B3009} name=\"L\"\n";
    // A path may name a library file or a module, with "\\2" after a module choosing a resource by
    // number. A file or resource that cannot be found gives TYPE_E_CANTLOADLIBRARY, while content
    // that is found but cannot be understood gives TYPE_E_UNSUPFORMAT.
    struct Case {
        const char* name;
        std::u16string path;
        HRESULT expected;
    } cases[] = {
        {"module", BinFile("ComTestServer.dll"), S_OK},
        {"module, resource 2", BinFile("ComTestServer.dll") + u"\\2", S_OK},
        {"bare module name", u"ComTestServer.dll", S_OK},
        {"no such resource", BinFile("ComTestServer.dll") + u"\\3", TYPE_E_CANTLOADLIBRARY},
        {"module without a type library", BinFile("ComTestEmpty.dll"), TYPE_E_CANTLOADLIBRARY},
        {"no such file", BinFile("NoSuch.tlb"), TYPE_E_CANTLOADLIBRARY},
        {"minimal library", kestrel::ToUtf16(WriteTemp("min.tlb", valid)), S_OK},
        {"not a type library", kestrel::ToUtf16(WriteTemp("text.tlb", "hello\n")), TYPE_E_UNSUPFORMAT},
        {"newer format", kestrel::ToUtf16(WriteTemp("v2.tlb", "KTLB 2\n")), TYPE_E_UNSUPFORMAT},
        {"unknown record", kestrel::ToUtf16(WriteTemp("rec.tlb", valid + "module x\n")), TYPE_E_UNSUPFORMAT},
        {"unterminated type",
         kestrel::ToUtf16(WriteTemp("open.tlb", valid + "type kind=interface name=\"I\"\n")), TYPE_E_UNSUPFORMAT},
        {"unknown reference",
         kestrel::ToUtf16(WriteTemp("ref.tlb", valid + "type kind=interface name=\"I\"\nimpl ref=INope\nend\n")),
         TYPE_E_UNSUPFORMAT},
        {"bad type",
         kestrel::ToUtf16(WriteTemp("type.tlb", valid + "type kind=interface name=\"I\"\nimpl ref=IUnknown\n"
                                                        "func id=1 slot=3 name=\"F\" ret=ptr(frob)\nend\n")),
         TYPE_E_UNSUPFORMAT},
        {"bad string", kestrel::ToUtf16(WriteTemp("str.tlb", "KTLB 1\nlibrary uuid={5C0A4E10-9A51-4C7E-8E0B-"
                                                             "0F5D2A6B3009} name=\"L\n")),
         TYPE_E_UNSUPFORMAT},
        {"empty path", u"", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out non-null so that the check below proves a failed load sets the pointer to
        // null. This value must never be used as an object.
        ITypeLib* lib = reinterpret_cast<ITypeLib*>(1);
        EXPECT_EQ(LoadTypeLibEx(c.path.c_str(), REGKIND_NONE, &lib), c.expected);
        if (SUCCEEDED(c.expected)) {
            ASSERT_NE(lib, nullptr);
            lib->Release();
        } else {
            EXPECT_EQ(lib, nullptr);
        }
    }
    EXPECT_EQ(LoadTypeLib(kTlb.c_str(), nullptr), E_INVALIDARG);
}

// Relative to a classes root, so the same key serves HKEY_CLASSES_ROOT and the user's
// Software\\Classes.
const std::u16string kLibKey = u"TypeLib\\" + GuidString(LIBID_KtTestLib);

// Removes both the machine-wide and the per-user registration after every test, since the registry
// outlives a test and several tests start by expecting no entry.
class TypeLibRegistration : public TypeLib {
protected:
    void TearDown() override
    {
        // The results are ignored because a test may have registered only one form, or have
        // unregistered it already.
        UnRegisterTypeLib(LIBID_KtTestLib, 1, 2, 0, SYS_WIN64);
        UnRegisterTypeLibForUser(LIBID_KtTestLib, 1, 2, 0, SYS_WIN64);
        // An override replaces the base version, so it has to be called here for lib_ to be
        // released.
        TypeLib::TearDown();
    }
};

TEST_F(TypeLibRegistration, WritesTheLibraryAndItsAutomationInterfaces)
{
    ASSERT_EQ(RegisterTypeLib(lib_, kTlb.c_str(), nullptr), S_OK);
    // No help directory is passed to RegisterTypeLib, and the folder of the library file is then
    // expected under HELPDIR.
    std::u16string folder = kTlb.substr(0, kTlb.rfind(u'/'));
    // A null value name reads the key's default value. Below the version key, "0" is the neutral
    // locale and win64 the platform. A dual interface and a dispinterface get different
    // ProxyStubClsid32 entries, and a key that does not exist reads as "<missing>".
    struct Case {
        std::u16string key;
        const char16_t* value;
        std::u16string expected;
    } cases[] = {
        {kLibKey + u"\\1.2", nullptr, u"Kestrel COM test library"},
        {kLibKey + u"\\1.2\\0\\win64", nullptr, kTlb},
        {kLibKey + u"\\1.2\\FLAGS", nullptr, u"0"},
        {kLibKey + u"\\1.2\\HELPDIR", nullptr, folder},
        {u"Interface\\" + GuidString(IID_IKtCalc), nullptr, u"IKtCalc"},
        {u"Interface\\" + GuidString(IID_IKtCalc) + u"\\ProxyStubClsid32", nullptr,
         u"{00020424-0000-0000-C000-000000000046}"},
        {u"Interface\\" + GuidString(IID_IKtCalc) + u"\\TypeLib", nullptr, GuidString(LIBID_KtTestLib)},
        {u"Interface\\" + GuidString(IID_IKtCalc) + u"\\TypeLib", u"Version", u"1.2"},
        {u"Interface\\" + GuidString(IID_IKtCalc2), nullptr, u"IKtCalc2"},
        {u"Interface\\" + GuidString(DIID_DKtEvents) + u"\\ProxyStubClsid32", nullptr,
         u"{00020420-0000-0000-C000-000000000046}"},
        // Not an automation interface: no marshalling entry.
        {u"Interface\\" + GuidString(IID_IKtPlain), nullptr, u"<missing>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, c.key, c.value), c.expected) << kestrel::ToUtf8(c.key);

    BSTR path = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_KtTestLib, 1, 2, 0, &path), S_OK);
    EXPECT_EQ(std::u16string(path), kTlb);
    SysFreeString(path);

    ITypeInfo* info = nullptr;
    // Only the interface id is passed, so the description has to be found through the registration
    // made above.
    ASSERT_EQ(kestrel::GetTypeInfoOfIID(IID_IKtCalc, &info), S_OK);
    info->Release();
}

TEST_F(TypeLibRegistration, LoadRegTypeLibPicksAMatchingVersion)
{
    ASSERT_EQ(RegisterTypeLib(lib_, kTlb.c_str(), nullptr), S_OK);
    // The major version must match exactly and the registered minor must be at least the one asked
    // for: 1.0 is served by 1.2, but 1.3 is not.
    struct Case {
        WORD major, minor;
        LCID lcid;
        HRESULT expected;
    } cases[] = {
        {1, 2, 0, S_OK},
        {1, 0, 0, S_OK},      // an older minor is served by a newer one
        {1, 2, 0x409, S_OK},  // falls back to the neutral locale
        {1, 3, 0, TYPE_E_LIBNOTREGISTERED},
        {2, 0, 0, TYPE_E_LIBNOTREGISTERED},
    };
    for (const Case& c : cases) {
        ITypeLib* lib = nullptr;
        EXPECT_EQ(LoadRegTypeLib(LIBID_KtTestLib, c.major, c.minor, c.lcid, &lib), c.expected)
            << c.major << "." << c.minor << " " << c.lcid;
        // The pointer stays null in the cases that are expected to fail.
        if (lib)
            lib->Release();
    }
}

TEST_F(TypeLibRegistration, UnregisterRemovesWhatRegisterWrote)
{
    // An interface of another library stays.
    std::u16string foreign = u"Interface\\{5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B2FFF}";
    // This entry names a different library id, which is what must keep it from being removed with
    // the test library's interfaces.
    SetString(HKEY_CLASSES_ROOT, foreign + u"\\TypeLib", nullptr, u"{5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B3FFF}");

    ASSERT_EQ(RegisterTypeLib(lib_, kTlb.c_str(), nullptr), S_OK);
    ASSERT_EQ(UnRegisterTypeLib(LIBID_KtTestLib, 1, 2, 0, SYS_WIN64), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kLibKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Interface\\" + GuidString(IID_IKtCalc)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Interface\\" + GuidString(DIID_DKtEvents)));
    // Only the library's own key goes; the parent that all libraries share stays.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, foreign));
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadRegTypeLib(LIBID_KtTestLib, 1, 2, 0, &lib), TYPE_E_LIBNOTREGISTERED);
    // Nothing is left to remove, so a second call reports an error instead of success.
    EXPECT_EQ(UnRegisterTypeLib(LIBID_KtTestLib, 1, 2, 0, SYS_WIN64), TYPE_E_REGISTRYACCESS);
    // TearDown unregisters only the test library, so this key has to be deleted here.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, foreign.c_str());
}

TEST_F(TypeLibRegistration, PerUserFormsUseTheUsersClasses)
{
    // The per-user call takes a non-const path, so it gets a writable copy instead of kTlb.
    std::u16string path = kTlb;
    ASSERT_EQ(RegisterTypeLibForUser(lib_, path.data(), nullptr), S_OK);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Classes\\" + kLibKey + u"\\1.2\\0\\win64"), kTlb);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Classes\\Interface\\" + GuidString(IID_IKtCalc)), u"IKtCalc");
    ITypeLib* lib = nullptr;
    // The ordinary lookup also finds a library that is registered only for the user.
    ASSERT_EQ(LoadRegTypeLib(LIBID_KtTestLib, 1, 2, 0, &lib), S_OK);
    lib->Release();
    ASSERT_EQ(UnRegisterTypeLibForUser(LIBID_KtTestLib, 1, 2, 0, SYS_WIN64), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\" + kLibKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\Interface\\" + GuidString(IID_IKtCalc)));
}

TEST_F(TypeLibRegistration, LoadingRegistersOnlyWhenAsked)
{
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLibEx(kTlb.c_str(), REGKIND_NONE, &lib), S_OK);
    lib->Release();
    // This relies on earlier tests having removed their registration in TearDown.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kLibKey));
    ASSERT_EQ(LoadTypeLibEx(kTlb.c_str(), REGKIND_REGISTER, &lib), S_OK);
    lib->Release();
    // Loading with REGKIND_REGISTER leaves the same path entry as an explicit RegisterTypeLib.
    EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, kLibKey + u"\\1.2\\0\\win64"), kTlb);
    EXPECT_EQ(RegisterTypeLib(nullptr, kTlb.c_str(), nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterTypeLib(lib_, nullptr, nullptr), E_INVALIDARG);
}

} // namespace
