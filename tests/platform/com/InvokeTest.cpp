// IDispatch through ITypeInfo::Invoke on an object of the test library, and
// the generic method call under it.
#include <cstdio>

#include "ComTesting.h"

using namespace comtest;

namespace {

class Calc final : public IKtCalc2, public ISupportErrorInfo {
public:
    explicit Calc(ITypeInfo* info) : info_(info) { info_->AddRef(); }
    ~Calc() { info_->Release(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IKtCalc || riid == IID_IKtCalc2)
            *ppv = static_cast<IKtCalc2*>(this);
        else if (riid == IID_ISupportErrorInfo)
            *ppv = static_cast<ISupportErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        *n = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** pp) override
    {
        info_->AddRef();
        *pp = info_;
        return S_OK;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return DispGetIDsOfNames(info_, names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ei,
                        UINT* argErr) override
    {
        return DispInvoke(static_cast<IKtCalc2*>(this), info_, id, flags, params, result, ei, argErr);
    }

    STDMETHODIMP Swap(BSTR* a, BSTR* b) override
    {
        std::swap(*a, *b);
        return S_OK;
    }
    STDMETHODIMP get_Total(LONG* value) override
    {
        *value = total_;
        return S_OK;
    }
    STDMETHODIMP put_Total(LONG value) override
    {
        total_ = value;
        return S_OK;
    }
    STDMETHODIMP Describe(LONG a, double b, VARIANT v, BSTR s, SHORT c, double d, VARIANT_BOOL flag, KtColor color,
                          BSTR* text) override
    {
        Var shown;
        if (FAILED(VariantChangeType(&shown, &v, VARIANT_ALPHABOOL, VT_BSTR)))
            return E_INVALIDARG;
        char buf[256];
        std::snprintf(buf, sizeof buf, "%d|%g|%s|%s|%d|%g|%d|%d", a, b,
                      kestrel::ToUtf8(std::u16string(shown.bstrVal)).c_str(),
                      kestrel::ToUtf8(s ? std::u16string(s) : u"(null)").c_str(), c, d, flag, int(color));
        *text = SysAllocString(kestrel::ToUtf16(buf).c_str());
        return S_OK;
    }
    STDMETHODIMP Fail(LONG code) override
    {
        ICreateErrorInfo* create = nullptr;
        CreateErrorInfo(&create);
        create->SetSource(const_cast<LPOLESTR>(u"KtCalc"));
        create->SetDescription(const_cast<LPOLESTR>(u"failed on purpose"));
        IErrorInfo* info = nullptr;
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        SetErrorInfo(0, info);
        info->Release();
        create->Release();
        return code;
    }
    STDMETHODIMP Self(IKtCalc** me) override
    {
        *me = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP Echo(VARIANT* in, VARIANT* out) override { return VariantCopy(out, in); }
    STDMETHODIMP Bump(LONG* value) override
    {
        ++*value;
        return S_OK;
    }
    STDMETHODIMP Twice(LONG x, LONG* y) override
    {
        *y = 2 * x;
        return S_OK;
    }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override
    {
        return riid == IID_IKtCalc || riid == IID_IKtCalc2 ? S_OK : S_FALSE;
    }

private:
    ULONG refs_ = 1;
    ITypeInfo* info_;
    LONG total_ = 0;
};

class Invoke : public ::testing::Test {
protected:
    void SetUp() override
    {
        ITypeLib* lib = nullptr;
        ASSERT_EQ(LoadTypeLib(kestrel::ToUtf16(COM_TEST_TLB).c_str(), &lib), S_OK);
        ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IKtCalc2, &info_), S_OK);
        lib->Release();
        calc_ = new Calc(info_);
    }
    void TearDown() override
    {
        calc_->Release();
        info_->Release();
    }
    DISPID Id(const char16_t* name)
    {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(calc_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        return id;
    }
    // Arguments in declaration order; DISPPARAMS holds them reversed.
    HRESULT Call(const char16_t* name, WORD flags, std::vector<VARIANT*> args, VARIANT* result = nullptr,
                 UINT* argErr = nullptr, EXCEPINFO* ei = nullptr)
    {
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            reversed.push_back(**it);
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS dp = {reversed.data(), nullptr, UINT(reversed.size()), 0};
        if (flags & DISPATCH_PROPERTYPUT) {
            dp.rgdispidNamedArgs = &put;
            dp.cNamedArgs = 1;
        }
        HRESULT hr = calc_->Invoke(Id(name), IID_NULL, 0, flags, &dp, result, ei, argErr);
        // Values the callee wrote through references live in the caller's storage.
        return hr;
    }

    ITypeInfo* info_ = nullptr;
    Calc* calc_ = nullptr;
};

VARIANT* Ref(VARIANT* holder, BSTR* b)
{
    VariantInit(holder);
    holder->vt = VT_BYREF | VT_BSTR;
    holder->pbstrVal = b;
    return holder;
}

TEST_F(Invoke, InOutStringsThroughReferences)
{
    BSTR a = SysAllocString(u"left");
    BSTR b = SysAllocString(u"right");
    VARIANT ra, rb;
    ASSERT_EQ(Call(u"Swap", DISPATCH_METHOD, {Ref(&ra, &a), Ref(&rb, &b)}), S_OK);
    EXPECT_EQ(std::u16string(a), u"right");
    EXPECT_EQ(std::u16string(b), u"left");
    SysFreeString(a);
    SysFreeString(b);

    // A reference to a VARIANT holding the string works too.
    Var inner;
    inner.vt = VT_BSTR;
    inner.bstrVal = SysAllocString(u"boxed");
    BSTR plain = SysAllocString(u"plain");
    VARIANT rv, rp;
    VariantInit(&rv);
    rv.vt = VT_BYREF | VT_VARIANT;
    rv.pvarVal = &inner;
    ASSERT_EQ(Call(u"Swap", DISPATCH_METHOD, {&rv, Ref(&rp, &plain)}), S_OK);
    EXPECT_EQ(std::u16string(inner.bstrVal), u"plain");
    EXPECT_EQ(std::u16string(plain), u"boxed");
    SysFreeString(plain);
}

TEST_F(Invoke, NamedArgumentsFindTheirParameters)
{
    BSTR a = SysAllocString(u"A");
    BSTR b = SysAllocString(u"B");
    VARIANT args[2];
    Ref(&args[0], &b); // named 1: parameter b
    Ref(&args[1], &a); // named 0: parameter a
    DISPID named[2] = {1, 0};
    DISPPARAMS dp = {args, named, 2, 2};
    ASSERT_EQ(calc_->Invoke(Id(u"Swap"), IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(a), u"B");
    DISPID bad[2] = {1, 7};
    dp.rgdispidNamedArgs = bad;
    UINT argErr = 99;
    EXPECT_EQ(calc_->Invoke(Id(u"Swap"), IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, &argErr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 1u);
    SysFreeString(a);
    SysFreeString(b);
}

TEST_F(Invoke, PropertiesGetAndPut)
{
    Var value, result;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"41");
    ASSERT_EQ(Call(u"Total", DISPATCH_PROPERTYPUT, {&value}), S_OK);
    ASSERT_EQ(Call(u"Total", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 41);
    // Script callers ask for a method or a property at once.
    Var again;
    ASSERT_EQ(Call(u"Total", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &again), S_OK);
    EXPECT_EQ(again.lVal, 41);
    EXPECT_EQ(Call(u"Total", DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(Invoke, MixedArgumentKindsReachTheirRegisters)
{
    // Nine parameters: integers past the six registers, doubles in SSE
    // registers, a VARIANT copied onto the stack.
    Var a, b, v, s, c, d, flag, color, text;
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"12");
    b.vt = VT_R8;
    b.dblVal = 2.5;
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocString(u"str");
    c.vt = VT_I4;
    c.lVal = -3;
    d.vt = VT_I4;
    d.lVal = 7;
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    color.vt = VT_I4;
    color.lVal = ktBlue;
    ASSERT_EQ(Call(u"Describe", DISPATCH_METHOD, {&a, &b, &v, &s, &c, &d, &flag, &color}, &text), S_OK);
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(text.bstrVal), u"12|2.5|True|str|-3|7|-1|17");
}

TEST_F(Invoke, ArgumentErrors)
{
    Var one, bad, ok, result;
    one.vt = VT_I4;
    bad.vt = VT_BSTR;
    bad.bstrVal = SysAllocString(u"not a number");
    ok.vt = VT_I4;
    ok.lVal = 2;
    UINT argErr = 99;
    EXPECT_EQ(Call(u"Twice", DISPATCH_METHOD, {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(u"Twice", DISPATCH_METHOD, {&one, &one}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(u"Twice", DISPATCH_METHOD, {&bad}, &result, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // The first of two arguments is the last in DISPPARAMS.
    BSTR s = SysAllocString(u"s");
    VARIANT rs;
    argErr = 99;
    EXPECT_EQ(Call(u"Swap", DISPATCH_METHOD, {&ok, Ref(&rs, &s)}, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
    SysFreeString(s);
    // A reference of the wrong type cannot stand for a LONG*.
    SHORT small = 1;
    VARIANT rsmall;
    VariantInit(&rsmall);
    rsmall.vt = VT_BYREF | VT_I2;
    rsmall.piVal = &small;
    EXPECT_EQ(Call(u"Bump", DISPATCH_METHOD, {&rsmall}), DISP_E_TYPEMISMATCH);

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(calc_->Invoke(0x7777, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(info_->Invoke(nullptr, Id(u"Twice"), DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(calc_->Invoke(Id(u"Twice"), IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
}

TEST_F(Invoke, FailuresBecomeExceptions)
{
    Var code;
    code.vt = VT_I4;
    code.lVal = E_ACCESSDENIED;
    EXCEPINFO ei;
    EXPECT_EQ(Call(u"Fail", DISPATCH_METHOD, {&code}, nullptr, nullptr, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.scode, E_ACCESSDENIED);
    EXPECT_EQ(std::u16string(ei.bstrDescription), u"failed on purpose");
    EXPECT_EQ(std::u16string(ei.bstrSource), u"KtCalc");
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);
}

TEST_F(Invoke, ResultsOfEveryKind)
{
    Var self;
    ASSERT_EQ(Call(u"Self", DISPATCH_METHOD, {}, &self), S_OK);
    ASSERT_EQ(self.vt, VT_DISPATCH);
    EXPECT_EQ(self.pdispVal, static_cast<IDispatch*>(static_cast<IKtCalc2*>(calc_)));

    Var in, out;
    in.vt = VT_BSTR;
    in.bstrVal = SysAllocString(u"echo");
    ASSERT_EQ(Call(u"Echo", DISPATCH_METHOD, {&in}, &out), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"echo");

    // [in, out] LONG*: the caller's LONG, or a VARIANT changed to LONG in place.
    LONG n = 41;
    VARIANT rn;
    VariantInit(&rn);
    rn.vt = VT_BYREF | VT_I4;
    rn.plVal = &n;
    ASSERT_EQ(Call(u"Bump", DISPATCH_METHOD, {&rn}), S_OK);
    EXPECT_EQ(n, 42);
    Var boxed;
    boxed.vt = VT_BSTR;
    boxed.bstrVal = SysAllocString(u"9");
    VARIANT rb;
    VariantInit(&rb);
    rb.vt = VT_BYREF | VT_VARIANT;
    rb.pvarVal = &boxed;
    ASSERT_EQ(Call(u"Bump", DISPATCH_METHOD, {&rb}), S_OK);
    EXPECT_EQ(boxed.vt, VT_I4);
    EXPECT_EQ(boxed.lVal, 10);

    Var x, y;
    x.vt = VT_I2;
    x.iVal = -21;
    ASSERT_EQ(Call(u"Twice", DISPATCH_METHOD, {&x}, &y), S_OK);
    EXPECT_EQ(y.vt, VT_I4);
    EXPECT_EQ(y.lVal, -42);
}

TEST(CallSlot, CallsTheEntryWithTheArguments)
{
    ITypeLib* lib = nullptr;
    ITypeInfo* info = nullptr;
    ASSERT_EQ(LoadTypeLib(kestrel::ToUtf16(COM_TEST_TLB).c_str(), &lib), S_OK);
    ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IKtCalc2, &info), S_OK);
    lib->Release();
    auto* calc = new Calc(info);
    LONG y = 0;
    std::uintptr_t args[] = {std::uintptr_t(std::intptr_t(-5)), reinterpret_cast<std::uintptr_t>(&y)};
    EXPECT_EQ(kestrel::CallSlot(static_cast<IKtCalc2*>(calc), 15, args, 2), S_OK);
    EXPECT_EQ(y, -10);

    // Release through slot 2 returns the new count.
    calc->AddRef();
    EXPECT_EQ(kestrel::CallSlot(static_cast<IKtCalc2*>(calc), 2, nullptr, 0), 1);
    std::uintptr_t many[17] = {};
    EXPECT_EQ(kestrel::CallSlot(static_cast<IKtCalc2*>(calc), 2, many, 17), E_INVALIDARG);
    calc->Release();
    info->Release();
}

} // namespace
