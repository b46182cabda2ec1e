// kidl's output: method-table slots in declaration order, dispatch ids, the
// constants, and its errors.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ComTesting.h"

using namespace comtest;

namespace {

// The method-table entry of a virtual member function (Itanium C++ ABI: a
// pointer to a virtual member holds 1 + the entry's byte offset).
template <typename M>
unsigned SlotOf(M method)
{
    // Both words of the pointer to member are laid out here: the entry or function address first,
    // then the adjustment to the object pointer, which SlotOf does not use.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adjust;
    } raw;
    // The copy below reads and writes sizeof raw bytes, so a compiler with a differently sized
    // pointer to member must stop here.
    static_assert(sizeof(M) == sizeof raw, "a pointer to member function");
    std::memcpy(&raw, &method, sizeof raw);
    // A clear low bit means the word is not an encoded table offset, and the slot computed below
    // would then be meaningless.
    EXPECT_EQ(raw.ptr & 1, 1u) << "not virtual";
    // With 8-byte pointers, slot 7 lies at byte offset 56 and is held as 57, so (57 - 1) / 8 gives
    // 7 again.
    return static_cast<unsigned>((raw.ptr - 1) / sizeof(void*));
}

TEST(Kidl, MethodsTakeTheirSlotsInDeclarationOrder)
{
    // Slots run on through the base interfaces. IUnknown takes 0 to 2 and IDispatch 3 to 6, so
    // IKtCalc starts at 7. Its last method, Bump, has 14, and IKtCalc2 goes on at 15. IKtPlain
    // sits directly on IUnknown and starts at 3. Moving a declaration in the IDL shifts the slots
    // after it. The cast on QueryInterface selects one exact signature.
    struct Case {
        const char* name;
        unsigned slot;
        unsigned expected;
    } cases[] = {
        {"IUnknown::QueryInterface", SlotOf(static_cast<HRESULT (IUnknown::*)(REFIID, void**)>(&IUnknown::QueryInterface)), 0},
        {"IUnknown::Release", SlotOf(&IUnknown::Release), 2},
        {"IDispatch::Invoke", SlotOf(&IDispatch::Invoke), 6},
        {"IKtCalc::Swap", SlotOf(&IKtCalc::Swap), 7},
        {"IKtCalc::get_Total", SlotOf(&IKtCalc::get_Total), 8},
        {"IKtCalc::put_Total", SlotOf(&IKtCalc::put_Total), 9},
        {"IKtCalc::Describe", SlotOf(&IKtCalc::Describe), 10},
        {"IKtCalc::Bump", SlotOf(&IKtCalc::Bump), 14},
        {"IKtCalc2::Twice", SlotOf(&IKtCalc2::Twice), 15},
        {"IKtPlain::Ping", SlotOf(&IKtPlain::Ping), 3},
        {"IKtPlain::Count", SlotOf(&IKtPlain::Count), 4},
        {"ITypeInfo::ReleaseVarDesc", SlotOf(&ITypeInfo::ReleaseVarDesc), 21},
        {"ITypeLib::ReleaseTLibAttr", SlotOf(&ITypeLib::ReleaseTLibAttr), 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(Kidl, ConstantsMatchTheDefinition)
{
    EXPECT_EQ(GuidString(IID_IKtCalc), u"{5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B2001}");
    EXPECT_EQ(GuidString(DIID_DKtEvents), u"{5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B2004}");
    EXPECT_EQ(GuidString(CLSID_KtCalc), u"{5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B4001}");
    EXPECT_EQ(GuidString(LIBID_KtTestLib), u"{5C0A4E10-9A51-4C7E-8E0B-0F5D2A6B3001}");
    // This ties the id attached to the type to the separately defined constant.
    EXPECT_TRUE(__uuidof(DKtEvents) == DIID_DKtEvents);
    EXPECT_EQ(ktGreen, 2);
    EXPECT_EQ(ktBlue, 0x11);
}

TEST(Kidl, DispatchIdsFollowTheInterfaceDepthAndIndex)
{
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(kestrel::ToUtf16(COM_TEST_TLB).c_str(), &lib), S_OK);
    // Default ids have the form 0x600D00II, where D is the depth of the interface below IUnknown
    // and II the method's index among its own. In IKtCalc, Swap is 0, get_Total 1, put_Total 2,
    // Describe 3 and Fail 4, hence 0x60020004. An explicit id, or a put that shares its get's id,
    // still uses up an index.
    struct Case {
        const IID& iid;
        const char16_t* name;
        MEMBERID expected;
    } cases[] = {
        {IID_IKtCalc, u"Swap", 0x60020000},
        {IID_IKtCalc, u"Total", 0x60020001}, // get and put share the id
        {IID_IKtCalc, u"Describe", 5},       // explicit
        {IID_IKtCalc, u"Fail", 0x60020004},
        {IID_IKtCalc, u"Bump", 0x60020007},
        {IID_IKtCalc2, u"Twice", 0x60030000}, // one interface deeper
        {IID_IKtCalc2, u"swap", 0x60020000},  // inherited, any case
        {IID_IKtPlain, u"Count", 0x60010001}, // on IUnknown
        {DIID_DKtEvents, u"Changed", 2},
        {DIID_DKtEvents, u"Level", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kestrel::ToUtf8(c.name));
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(c.iid, &info), S_OK);
        // The cast only meets the parameter type; these are string literals, so nothing may write
        // through them.
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        MEMBERID id = 0;
        // A non-fatal check lets the loop reach the Release below even when the lookup fails.
        EXPECT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
        EXPECT_EQ(id, c.expected);
        info->Release();
    }
    lib->Release();
}

// status is the exit code, or -1 if the command did not exit normally; errors is everything
// written to stderr.
struct Outcome {
    int status;
    std::string errors;
};

// Works in a fresh directory that is removed at the end, so runs do not see each other's output.
// It suits only input that must fail, because it also checks that no header was written.
Outcome RunKidl(const std::string& idl)
{
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/kidl-test-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string base(dir);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // kidl starts.
    std::ofstream(base + "/bad.idl") << idl;
    std::string cmd = "'" + BinDir() + "/kidl' --header '" + base + "/bad_h.h' --tlb '" + base + "/bad.tlb' '" + base +
                      "/bad.idl' 2>'" + base + "/errors.txt'";
    int status = std::system(cmd.c_str());
    std::stringstream errors;
    errors << std::ifstream(base + "/errors.txt").rdbuf();
    // std::system returns a wait status, not the exit code itself, so it has to be unpacked first.
    Outcome out{WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors.str()};
    // access gives nonzero when the file cannot be found; this has to be asked before the
    // directory is removed.
    EXPECT_NE(access((base + "/bad_h.h").c_str(), F_OK), 0) << "no header is left behind on an error";
    std::system(("rm -rf '" + base + "'").c_str());
    return out;
}

TEST(Kidl, ErrorsNameTheLine)
{
    const std::string head = "import \"oaidl.idl\";\n"; // line 1
    // The bracket is left open so that a case can add attributes such as ", dual" before closing
    // it.
    const std::string object = "[object, uuid(11111111-2222-3333-4444-555555555555)";
    struct Case {
        std::string idl;
        std::string expected;
    } cases[] = {
        {head + object + "]\ninterface IA : IUnknown {\n  HRESULT F([in] Frob x);\n};\n",
         "bad.idl:4: error: unknown type 'Frob'"},
        {head + "[object]\ninterface IA : IUnknown {\n};\n", "bad.idl:3: error: interface IA needs a uuid"},
        {head + object + ", dual]\ninterface IA : IUnknown {\n};\n",
         "bad.idl:3: error: dual interface IA must derive from IDispatch"},
        {head + object + "]\ninterface IA : IUnknown {\n  HRESULT F([out, retval] LONG* r, [in] LONG x);\n};\n",
         "bad.idl:4: error: [retval] parameter r must be the last"},
        {head + object + "]\ninterface IA : IDispatch {\n  [id(3)] HRESULT F();\n  [id(3)] HRESULT G();\n};\n",
         "bad.idl:5: error: id 0x3 of G is already used by F"},
        {head + object + "]\ninterface IA : IUnknown {\n  HRESULT F()\n};\n",
         "bad.idl:5: error: expected ';', found '}'"},
        {head + object + ", frobnicate]\ninterface IA : IUnknown {\n};\n",
         "bad.idl:2: error: attribute 'frobnicate' is not supported on an interface"},
        {head + object + "]\ninterface IA : IB {\n};\n", "bad.idl:3: error: unknown base interface 'IB'"},
        {head + object + "]\ninterface IA : IUnknown {\n  HRESULT F([out] LONG x);\n};\n",
         "bad.idl:4: error: [out] parameter x must be a pointer"},
        {head + "[object, uuid(1111-2222)]\ninterface IA : IUnknown {\n};\n",
         "bad.idl:2: error: bad uuid '1111-2222'"},
        {head + object + ", dual]\ninterface IA : IDispatch {\n  LONG F();\n};\n",
         "bad.idl:4: error: method F of an automation interface must return HRESULT"},
        {head + "#define X 1\n", "bad.idl:2: error: preprocessor directive not supported"},
        {head + "interface IA;\n[uuid(11111111-2222-3333-4444-555555555555)]\nlibrary L {\n  interface IA;\n};\n",
         "bad.idl:5: error: interface IA is used in the type library but not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idl);
        Outcome out = RunKidl(c.idl);
        EXPECT_EQ(out.status, 1);
        // A search instead of a comparison allows for a directory in front of bad.idl and for
        // further output.
        EXPECT_NE(out.errors.find(c.expected), std::string::npos) << out.errors;
    }
}

} // namespace
