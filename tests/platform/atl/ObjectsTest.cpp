// Object classes inside one module: COM maps, creation and FinalConstruct,
// the module lock count, class factories and aggregation.
#include <atlbase.h>
#include <atlcom.h>

#include <gtest/gtest.h>

namespace {

// IObjLeft and IObjRight both derive from this without virtual inheritance. A class with both
// therefore holds two IObjBase parts at different addresses, and a conversion to IObjBase has to
// name the branch it goes through.
struct IObjBase : IUnknown {
    STDMETHOD_(int, Base)() PURE;
};
// Ties the IID to the type, so that __uuidof(IObjBase) can be used in the COM maps and the tests.
KESTREL_UUIDOF(IObjBase, "{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C01}")
struct IObjLeft : IObjBase {
    STDMETHOD_(int, Left)() PURE;
};
KESTREL_UUIDOF(IObjLeft, "{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C02}")
struct IObjRight : IObjBase {
    STDMETHOD_(int, Right)() PURE;
};
KESTREL_UUIDOF(IObjRight, "{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C03}")
struct IObjInner : IUnknown {
    STDMETHOD_(int, Inner)() PURE;
};
KESTREL_UUIDOF(IObjInner, "{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C04}")
const IID IID_ObjAlias = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C05}");
// Stands in no COM map and belongs to no class object. The tests use it both as an interface that
// objects lack and as a class id that the module does not know.
const IID IID_ObjNothing = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C06}");

const CLSID CLSID_ObjBoth = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C11}");
const CLSID CLSID_ObjNotAgg = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C12}");
const CLSID CLSID_ObjOnlyAgg = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C13}");
const CLSID CLSID_ObjInner = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C14}");
const CLSID CLSID_ObjPoly = kestrel::GuidFromLiteral("{7D41C0A2-5B6E-4F38-A9D1-0E2F3A4B5C15}");

class CObjectsTestModule : public CAtlDllModuleT<CObjectsTestModule> {};
// The module's lock count is shared by the tests below, so each of them has to bring it back to
// zero.
CObjectsTestModule _AtlModule;

// Counts living instances of each class.
template <class T>
struct Alive {
    // Each T gets a static counter of its own. A class derives from Alive of itself, so its count
    // goes up when an instance is built and down only when the instance is really destroyed, which
    // a reference count alone would not show.
    Alive() { ++count; }
    ~Alive() { --count; }
    static inline int count = 0;
};

// The map below depends on its order and on the named branches. Its first entry also answers for
// IUnknown, so IObjLeft is the object's identity. IObjBase is ambiguous here, so its entry goes
// through IObjRight, and IID_ObjAlias yields the same pointer as IObjLeft.
class ATL_NO_VTABLE CObjBoth : public CComObjectRootEx<CComMultiThreadModel>,
                               public CComCoClass<CObjBoth, &CLSID_ObjBoth>,
                               public IObjLeft,
                               public IObjRight,
                               public Alive<CObjBoth> {
public:
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CObjBoth)
        COM_INTERFACE_ENTRY(IObjLeft)
        COM_INTERFACE_ENTRY(IObjRight)
        COM_INTERFACE_ENTRY2(IObjBase, IObjRight)
        COM_INTERFACE_ENTRY_IID(IID_ObjAlias, IObjLeft)
    END_COM_MAP()

    STDMETHOD_(int, Base)() override { return 0; }
    // Base, Left and Right return 0, 1 and 2, so a call through a wrongly adjusted pointer shows
    // up as a wrong number.
    STDMETHOD_(int, Left)() override { return 1; }
    STDMETHOD_(int, Right)() override { return 2; }
};
// Enters the class in the module's object map, where DllGetClassObject looks it up by CLSID.
// COuter, CChained and CObjConstruct have no such entry and are created directly by the tests.
OBJECT_ENTRY_AUTO(CLSID_ObjBoth, CObjBoth)

class ATL_NO_VTABLE CObjNotAgg : public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CObjNotAgg, &CLSID_ObjNotAgg>,
                                 public IObjLeft {
public:
    // DECLARE_NOT_AGGREGATABLE makes creation with an outer object fail with
    // CLASS_E_NOAGGREGATION, even when the caller properly asks for IUnknown.
    DECLARE_NO_REGISTRY()
    DECLARE_NOT_AGGREGATABLE(CObjNotAgg)
    BEGIN_COM_MAP(CObjNotAgg)
        COM_INTERFACE_ENTRY(IObjLeft)
    END_COM_MAP()
    STDMETHOD_(int, Base)() override { return 0; }
    STDMETHOD_(int, Left)() override { return 1; }
};
OBJECT_ENTRY_AUTO(CLSID_ObjNotAgg, CObjNotAgg)

class ATL_NO_VTABLE CObjOnlyAgg : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CObjOnlyAgg, &CLSID_ObjOnlyAgg>,
                                  public IObjLeft {
public:
    // DECLARE_ONLY_AGGREGATABLE is the reverse case: creation without an outer object fails with
    // E_FAIL.
    DECLARE_NO_REGISTRY()
    DECLARE_ONLY_AGGREGATABLE(CObjOnlyAgg)
    BEGIN_COM_MAP(CObjOnlyAgg)
        COM_INTERFACE_ENTRY(IObjLeft)
    END_COM_MAP()
    STDMETHOD_(int, Base)() override { return 0; }
    STDMETHOD_(int, Left)() override { return 1; }
};
OBJECT_ENTRY_AUTO(CLSID_ObjOnlyAgg, CObjOnlyAgg)

class ATL_NO_VTABLE CObjInner : public CComObjectRootEx<CComMultiThreadModel>,
                                public CComCoClass<CObjInner, &CLSID_ObjInner>,
                                public IObjInner,
                                public Alive<CObjInner> {
public:
    // With no aggregation macro the default of CComCoClass applies, and the class can be created
    // alone or inside an outer object. COuter relies on the second.
    DECLARE_NO_REGISTRY()
    BEGIN_COM_MAP(CObjInner)
        COM_INTERFACE_ENTRY(IObjInner)
    END_COM_MAP()
    STDMETHOD_(int, Inner)() override { return 3; }
};
OBJECT_ENTRY_AUTO(CLSID_ObjInner, CObjInner)

class ATL_NO_VTABLE CObjPoly : public CComObjectRootEx<CComMultiThreadModel>,
                               public CComCoClass<CObjPoly, &CLSID_ObjPoly>,
                               public IObjInner,
                               public Alive<CObjPoly> {
public:
    // DECLARE_POLY_AGGREGATABLE uses one object class for both cases. Without an outer object the
    // instance acts as its own outer, so creation has to succeed either way.
    DECLARE_NO_REGISTRY()
    DECLARE_POLY_AGGREGATABLE(CObjPoly)
    BEGIN_COM_MAP(CObjPoly)
        COM_INTERFACE_ENTRY(IObjInner)
    END_COM_MAP()
    STDMETHOD_(int, Inner)() override { return 4; }
};
OBJECT_ENTRY_AUTO(CLSID_ObjPoly, CObjPoly)

// Holds an aggregated CObjInner and shows its interface as its own.
class ATL_NO_VTABLE COuter : public CComObjectRootEx<CComMultiThreadModel>, public IObjLeft, public Alive<COuter> {
public:
    // GetControllingUnknown supplies the outer pointer for the inner object.
    // DECLARE_PROTECT_FINAL_CONSTRUCT holds an extra reference while FinalConstruct runs, since
    // the inner object may add and drop references on this one before its creator holds any.
    DECLARE_GET_CONTROLLING_UNKNOWN()
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(COuter)
        COM_INTERFACE_ENTRY(IObjLeft)
        COM_INTERFACE_ENTRY_AGGREGATE(__uuidof(IObjInner), m_inner.p)
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        // Under aggregation the first request must be for IUnknown. What comes back is the inner
        // object's own IUnknown, which does not forward to the outer object. A failure here is
        // returned and makes the creation of the outer object fail too.
        return CObjInner::_CreatorClass::CreateInstance(GetControllingUnknown(), IID_IUnknown,
                                                        reinterpret_cast<void**>(&m_inner));
    }
    // Drops the inner object while the outer one is still whole, because FinalRelease runs before
    // the destructors.
    void FinalRelease() { m_inner.Release(); }

    STDMETHOD_(int, Base)() override { return 0; }
    STDMETHOD_(int, Left)() override { return 1; }

    // This must stay the inner object's own IUnknown. The other interfaces of the aggregate count
    // their references on the outer object, so keeping one of those here would make the outer
    // object hold itself alive.
    CComPtr<IUnknown> m_inner;
};

// A base with a map of its own, reached through COM_INTERFACE_ENTRY_CHAIN.
class ATL_NO_VTABLE CChainBase : public CComObjectRootEx<CComSingleThreadModel>, public IObjRight {
public:
    // CChained has no counting root of its own and uses the one that comes with this base.
    BEGIN_COM_MAP(CChainBase)
        COM_INTERFACE_ENTRY(IObjRight)
    END_COM_MAP()
    STDMETHOD_(int, Base)() override { return 0; }
    STDMETHOD_(int, Right)() override { return 2; }
};

// The first map entry serves as the object's identity, so it has to be a plain interface, and the
// chain comes after it. A request for IObjRight misses the first entry and is then looked up in
// the map of CChainBase, with the pointer moved to that part of the object.
class ATL_NO_VTABLE CChained : public IObjLeft, public CChainBase {
public:
    BEGIN_COM_MAP(CChained)
        COM_INTERFACE_ENTRY(IObjLeft)
        COM_INTERFACE_ENTRY_CHAIN(CChainBase)
    END_COM_MAP()
    STDMETHOD_(int, Base)() override { return 0; }
    STDMETHOD_(int, Left)() override { return 1; }
};

// FinalConstruct results decide whether creation succeeds.
class ATL_NO_VTABLE CObjConstruct : public CComObjectRootEx<CComSingleThreadModel>,
                                    public IObjLeft,
                                    public Alive<CObjConstruct> {
public:
    // Without this the reference count would go from 0 to 1 and back to 0 inside FinalConstruct,
    // and the object would delete itself while still being created.
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CObjConstruct)
        COM_INTERFACE_ENTRY(IObjLeft)
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        // Handing out and dropping a reference to itself must not destroy it.
        CComPtr<IObjLeft> self;
        HRESULT hr = GetUnknown()->QueryInterface(__uuidof(IObjLeft), reinterpret_cast<void**>(&self));
        // A failed query takes precedence. Otherwise the value the test has set decides the
        // outcome.
        return SUCCEEDED(hr) ? result : hr;
    }
    // Counts the calls to FinalRelease, while Alive counts destruction, so the test can check the
    // two separately.
    void FinalRelease() { ++finalReleases; }

    STDMETHOD_(int, Base)() override { return 0; }
    STDMETHOD_(int, Left)() override { return 1; }

    // Static, because the test has to choose the result before the object exists. It stays in
    // force for later instances until it is set again.
    static inline HRESULT result = S_OK;
    static inline int finalReleases = 0;
};

class ObjectsTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, so its local smart pointers have already given up
    // their references. The counters outlive a single test, which means a leak in one test can
    // also make later ones fail here.
    void TearDown() override
    {
        EXPECT_EQ(_AtlModule.GetLockCount(), 0) << "every object and lock released";
        EXPECT_EQ(Alive<CObjBoth>::count, 0);
        EXPECT_EQ(Alive<CObjInner>::count, 0);
        EXPECT_EQ(Alive<COuter>::count, 0);
        EXPECT_EQ(Alive<CObjPoly>::count, 0);
        EXPECT_EQ(Alive<CObjConstruct>::count, 0);
    }
};

TEST_F(ObjectsTest, QueryInterfaceFollowsTheComMap)
{
    CComObject<CObjBoth>* object = nullptr;
    ASSERT_EQ(CComObject<CObjBoth>::CreateInstance(&object), S_OK);
    // CreateInstance hands back an object with a count of zero, so this pointer takes the first
    // reference. Without it the first AddRef and Release pair would destroy the object.
    CComPtr<IObjLeft> keep(object);
    CObjBoth* raw = object;

    // The expected pointers are computed by casts on the same object. The left and right branches
    // lie at different addresses, so comparing pointers reveals an entry that goes through the
    // wrong branch, which a result of S_OK would not.
    struct Case {
        const char* name;
        IID iid;
        HRESULT hr;
        void* expected;
    } cases[] = {
        {"IUnknown is the first entry", IID_IUnknown, S_OK, static_cast<IObjLeft*>(raw)},
        {"first interface", __uuidof(IObjLeft), S_OK, static_cast<IObjLeft*>(raw)},
        {"second interface", __uuidof(IObjRight), S_OK, static_cast<IObjRight*>(raw)},
        {"shared base through the named branch", __uuidof(IObjBase), S_OK,
         static_cast<IObjBase*>(static_cast<IObjRight*>(raw))},
        {"another IID for an interface", IID_ObjAlias, S_OK, static_cast<IObjLeft*>(raw)},
        {"not in the map", IID_ObjNothing, E_NOINTERFACE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that is not null, so a null afterwards proves that a failed query
        // cleared the output.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(keep->QueryInterface(c.iid, &p), c.hr);
        EXPECT_EQ(p, c.expected);
        // A successful query has added a reference, which is given back here. Otherwise the object
        // would outlive the test and TearDown would fail.
        if (p)
            static_cast<IUnknown*>(p)->Release();
    }
    EXPECT_EQ(keep->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // Every interface gives back the same identity.
    CComQIPtr<IObjRight> right(keep);
    // Identity has to be compared through queries for IUnknown. Plain casts of the two interface
    // pointers would give two different addresses for one object.
    CComQIPtr<IUnknown> fromLeft(keep), fromRight(right);
    EXPECT_EQ(static_cast<IUnknown*>(fromLeft), static_cast<IUnknown*>(fromRight));

    CComObject<CChained>* chained = nullptr;
    ASSERT_EQ(CComObject<CChained>::CreateInstance(&chained), S_OK);
    CComPtr<IObjLeft> chainedLeft(chained);
    CComQIPtr<IObjRight> chainedRight(chainedLeft);
    ASSERT_TRUE(chainedRight);
    // The chained entry must lead to the IObjRight inside the CChainBase part, and the call after
    // it shows that the pointer really works.
    EXPECT_EQ(static_cast<IObjRight*>(chainedRight), static_cast<IObjRight*>(static_cast<CChainBase*>(chained)));
    EXPECT_EQ(chainedRight->Right(), 2);
}

TEST_F(ObjectsTest, FinalConstructDecidesCreation)
{
    // The third row pins down that S_FALSE from FinalConstruct still counts as success, but the
    // caller is told S_OK.
    struct Case {
        HRESULT result;
        HRESULT hr;
        bool created;
    } cases[] = {{S_OK, S_OK, true}, {E_OUTOFMEMORY, E_OUTOFMEMORY, false}, {S_FALSE, S_OK, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        CObjConstruct::result = c.result;
        CObjConstruct::finalReleases = 0;
        // A start value other than null shows that a failed creation sets the pointer to null.
        CComObject<CObjConstruct>* p = reinterpret_cast<CComObject<CObjConstruct>*>(1);
        EXPECT_EQ(CComObject<CObjConstruct>::CreateInstance(&p), c.hr);
        EXPECT_EQ(p != nullptr, c.created);
        EXPECT_EQ(Alive<CObjConstruct>::count, c.created ? 1 : 0);
        if (p) {
            EXPECT_EQ(_AtlModule.GetLockCount(), 1);
            // Takes the count from 0 to 1, so that the Release after it returns 0 and destroys the
            // object. From then on p must not be used.
            p->AddRef();
            EXPECT_EQ(p->Release(), 0u);
        }
        // The count is also 1 in the row with E_OUTOFMEMORY, so a FinalRelease must cope with an
        // object whose FinalConstruct has failed.
        EXPECT_EQ(CObjConstruct::finalReleases, 1) << "FinalRelease runs once either way";
    }
    // The setting is static and would otherwise stay at S_FALSE from the last row.
    CObjConstruct::result = S_OK;
}

TEST_F(ObjectsTest, ObjectsAndClassObjectsHoldTheModuleLock)
{
    EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK);
    CComPtr<IObjLeft> a, b;
    // Unlike CreateInstance of CComObject, this one queries for the interface and returns a
    // pointer that already holds a reference.
    ASSERT_EQ(CObjBoth::CreateInstance(&a), S_OK);
    ASSERT_EQ(CObjBoth::CreateInstance(&b), S_OK);
    EXPECT_EQ(_AtlModule.GetLockCount(), 2);
    a.Release();
    EXPECT_EQ(_AtlModule.GetLockCount(), 1);
    b.Release();
    EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK);

    // An object the module owns itself does not count.
    CComObjectNoLock<CObjBoth>* owned = new CComObjectNoLock<CObjBoth>();
    // The new object starts at a count of zero. This reference lets the Release below bring it
    // back to zero and delete it, which the Alive count confirms in TearDown.
    owned->AddRef();
    EXPECT_EQ(_AtlModule.GetLockCount(), 0);
    owned->Release();

    // The module's cached class object counts only for its holders.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(_AtlModule.DllGetClassObject(CLSID_ObjBoth, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    // S_FALSE means that the module is still in use, here by the one reference to the class
    // object.
    EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_FALSE);
    CComPtr<IClassFactory> again;
    ASSERT_EQ(_AtlModule.DllGetClassObject(CLSID_ObjBoth, IID_IClassFactory, reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(static_cast<IClassFactory*>(again), static_cast<IClassFactory*>(factory)) << "one class object";
    again.Release();
    // This lock belongs to the module and not to the factory pointer, so it outlasts the release
    // that follows. Undoing it takes a new class object and LockServer(FALSE), as below.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Release();
    EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_FALSE) << "LockServer keeps the module";
    ASSERT_EQ(_AtlModule.DllGetClassObject(CLSID_ObjBoth, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Release();
    EXPECT_EQ(_AtlModule.DllCanUnloadNow(), S_OK);

    void* p = reinterpret_cast<void*>(1);
    // An unknown class must both give its own error code and clear the output pointer.
    EXPECT_EQ(_AtlModule.DllGetClassObject(IID_ObjNothing, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(_AtlModule.DllGetClassObject(CLSID_ObjBoth, IID_IClassFactory, nullptr), E_POINTER);
}

// Stands in for an outer object that never gets called.
class Outer : public IUnknown {
public:
    STDMETHOD(QueryInterface)(REFIID, void** pp) override
    {
        *pp = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the stack of a test, so the counts are fixed numbers and Release deletes
    // nothing.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
};

TEST_F(ObjectsTest, ClassFactoriesFollowTheAggregationRules)
{
    Outer outer;
    // Each row gives a class, an optional outer object and the requested IID. With an outer object
    // only IUnknown may be asked for, so the same class succeeds in one aggregated row and fails
    // in the next.
    struct Case {
        const char* name;
        CLSID clsid;
        IUnknown* outer;
        IID iid;
        HRESULT hr;
    } cases[] = {
        {"plain creation", CLSID_ObjBoth, nullptr, __uuidof(IObjRight), S_OK},
        {"an interface the class lacks", CLSID_ObjBoth, nullptr, IID_ObjNothing, E_NOINTERFACE},
        {"aggregated, asking for IUnknown", CLSID_ObjBoth, &outer, IID_IUnknown, S_OK},
        {"aggregated, asking for another interface", CLSID_ObjBoth, &outer, __uuidof(IObjLeft),
         CLASS_E_NOAGGREGATION},
        {"not aggregatable", CLSID_ObjNotAgg, &outer, IID_IUnknown, CLASS_E_NOAGGREGATION},
        {"not aggregatable, alone", CLSID_ObjNotAgg, nullptr, __uuidof(IObjLeft), S_OK},
        {"only aggregatable, alone", CLSID_ObjOnlyAgg, nullptr, IID_IUnknown, E_FAIL},
        {"only aggregatable, aggregated", CLSID_ObjOnlyAgg, &outer, IID_IUnknown, S_OK},
        {"poly, alone", CLSID_ObjPoly, nullptr, __uuidof(IObjInner), S_OK},
        {"poly, aggregated", CLSID_ObjPoly, &outer, IID_IUnknown, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(_AtlModule.DllGetClassObject(c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->CreateInstance(c.outer, c.iid, &p), c.hr);
        // Success must fill the pointer and failure must clear it. The start value of 1 makes a
        // missed write visible in the failing rows.
        EXPECT_EQ(p != nullptr, SUCCEEDED(c.hr));
        // In the aggregated rows p is the new object's own IUnknown, so this Release destroys the
        // new object and is not forwarded to outer.
        if (p)
            static_cast<IUnknown*>(p)->Release();
    }
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(_AtlModule.DllGetClassObject(CLSID_ObjPoly, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    CComPtr<IObjInner> poly;
    ASSERT_EQ(factory->CreateInstance(nullptr, __uuidof(IObjInner), reinterpret_cast<void**>(&poly)), S_OK);
    // CObjPoly returns 4 where CObjInner returns 3, which tells apart two classes with the same
    // interface.
    EXPECT_EQ(poly->Inner(), 4);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ObjectsTest, AnAggregatedObjectSpeaksForItsOuterObject)
{
    CComObject<COuter>* outer = nullptr;
    ASSERT_EQ(CComObject<COuter>::CreateInstance(&outer), S_OK);
    CComPtr<IObjLeft> left(outer);
    EXPECT_EQ(Alive<CObjInner>::count, 1);
    // An aggregate takes a module lock of its own, so one COuter counts as two.
    EXPECT_EQ(_AtlModule.GetLockCount(), 2) << "the outer object and the inner aggregate";

    // The query reaches the aggregate entry in the map of COuter, which passes it on to m_inner.
    CComQIPtr<IObjInner> inner(left);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Inner(), 3);

    // The inner interface's IUnknown is the outer object's.
    CComQIPtr<IUnknown> outerIdentity(left), innerIdentity(inner);
    EXPECT_EQ(static_cast<IUnknown*>(outerIdentity), static_cast<IUnknown*>(innerIdentity));
    CComQIPtr<IObjLeft> back(inner);
    // The way back works because the inner interface sends its queries to the outer object, which
    // then answers from its own map.
    EXPECT_EQ(static_cast<IObjLeft*>(back), static_cast<IObjLeft*>(left));

    // References on the inner interface keep the outer object alive.
    left.Release();
    back.Release();
    outerIdentity.Release();
    innerIdentity.Release();
    EXPECT_EQ(Alive<COuter>::count, 1);
    // The last reference is counted on the outer object. Its count reaches zero, FinalRelease
    // drops m_inner, and both objects go, as the two counters show.
    inner.Release();
    EXPECT_EQ(Alive<COuter>::count, 0);
    EXPECT_EQ(Alive<CObjInner>::count, 0);
}

}  // namespace
