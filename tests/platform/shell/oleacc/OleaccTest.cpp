// A reference answered for an object gives the object back once, and only in
// the interface asked for.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <oleacc.h>

namespace {

// A plain object that counts its uses.
class Counted : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++uses; }
    ULONG STDMETHODCALLTYPE Release() override { return --uses; }
    ULONG uses = 1;
};

class Oleacc : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibraryW(u"OLEACC.DLL");
        ASSERT_TRUE(module);
        make = (LPFNLRESULTFROMOBJECT)GetProcAddress(module, "LresultFromObject");
        take = (LPFNOBJECTFROMLRESULT)GetProcAddress(module, "ObjectFromLresult");
        ASSERT_TRUE(make && take);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module = nullptr;
    LPFNLRESULTFROMOBJECT make = nullptr;
    LPFNOBJECTFROMLRESULT take = nullptr;
};

TEST_F(Oleacc, AReferenceGivesTheObjectBackOnce)
{
    Counted object;
    LRESULT reference = make(IID_IUnknown, 0, &object);
    ASSERT_GT(reference, 0);
    EXPECT_EQ(object.uses, 2u);  // held for the asker

    IUnknown* back = nullptr;
    ASSERT_EQ(take(reference, IID_IUnknown, 0, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, &object);
    EXPECT_EQ(object.uses, 2u);  // the table's use passed to the asker
    back->Release();

    back = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(take(reference, IID_IUnknown, 0, reinterpret_cast<void**>(&back)), E_INVALIDARG);  // spent
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(take(0, IID_IUnknown, 0, reinterpret_cast<void**>(&back)), E_INVALIDARG);
    EXPECT_EQ(object.uses, 1u);
}

TEST_F(Oleacc, AnObjectWithoutTheInterfaceGivesAnError)
{
    Counted object;
    EXPECT_EQ(make(IID_IDispatch, 0, &object), (LRESULT)E_NOINTERFACE);
    EXPECT_EQ(make(IID_IUnknown, 0, nullptr), (LRESULT)E_INVALIDARG);
    EXPECT_EQ(object.uses, 1u);

    // Asked back for an interface it lacks: refused, and the reference is spent.
    LRESULT reference = make(IID_IUnknown, 0, &object);
    void* dispatch = nullptr;
    EXPECT_EQ(take(reference, IID_IDispatch, 0, &dispatch), E_NOINTERFACE);
    EXPECT_EQ(object.uses, 1u);
}

}  // namespace
