// The recording layer driven call by call: a scripted protocol object whose
// replaced methods are our own, and a scripted browser sink behind it.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <urlmon.h>

#include <string>
#include <thread>
#include <vector>

#include "FakeHttpTab.h"
#include "ProtocolDispatch.h"
#include "RecordingSink.h"
#include "Utilities.h"

namespace {

// What reached the protocol's own methods.
struct Protocol : IInternetProtocolEx {
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Start(LPCWSTR, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override { return E_FAIL; }
    STDMETHODIMP Continue(PROTOCOLDATA*) override { return E_FAIL; }
    STDMETHODIMP Abort(HRESULT, DWORD) override { return E_FAIL; }
    STDMETHODIMP Terminate(DWORD) override { return E_FAIL; }
    STDMETHODIMP Suspend() override { return E_FAIL; }
    STDMETHODIMP Resume() override { return E_FAIL; }
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_FAIL; }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_FAIL; }
    STDMETHODIMP LockRequest(DWORD) override { return E_FAIL; }
    STDMETHODIMP UnlockRequest() override { return E_FAIL; }
    STDMETHODIMP StartEx(IUri*, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override { return E_FAIL; }

    CComPtr<IInternetProtocolSink> sink;  // what Start was given
    CComPtr<IInternetBindInfo> bindInfo;
    std::vector<PROTOCOLDATA*> continued;
    std::vector<std::string> calls;
    std::string body;  // handed out by Read, the last block with S_FALSE
};

Protocol* Self(void* p) { return static_cast<Protocol*>(static_cast<IInternetProtocolEx*>(p)); }

HRESULT STDMETHODCALLTYPE RealStart(IInternetProtocolRoot* p, LPCWSTR, IInternetProtocolSink* sink,
                                    IInternetBindInfo* bindInfo, DWORD, HANDLE_PTR)
{
    Self(p)->sink = sink;
    Self(p)->bindInfo = bindInfo;
    Self(p)->calls.push_back("Start");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE RealContinue(IInternetProtocolRoot* p, PROTOCOLDATA* data)
{
    Self(p)->continued.push_back(data);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE RealRead(IInternetProtocol* p, void* buffer, ULONG size, ULONG* read)
{
    std::string& body = Self(p)->body;
    ULONG n = ULONG(std::min<size_t>(size, body.size()));
    memcpy(buffer, body.data(), n);
    body.erase(0, n);
    *read = n;
    return body.empty() ? S_FALSE : S_OK;
}
HRESULT STDMETHODCALLTYPE RealLockRequest(IInternetProtocol* p, DWORD)
{
    Self(p)->calls.push_back("LockRequest");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE RealUnlockRequest(IInternetProtocol* p)
{
    Self(p)->calls.push_back("UnlockRequest");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE RealTerminate(IInternetProtocolRoot* p, DWORD)
{
    Self(p)->calls.push_back("Terminate");
    Self(p)->sink.Release();
    Self(p)->bindInfo.Release();
    return S_OK;
}

// The browser's sink, bind information and services in one object.
struct Browser : IInternetProtocolSink, IInternetBindInfo, IServiceProvider, IHttpNegotiate {
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IInternetProtocolSink)
            *ppv = static_cast<IInternetProtocolSink*>(this);
        else if (riid == IID_IInternetBindInfo)
            *ppv = static_cast<IInternetBindInfo*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Switch(PROTOCOLDATA* data) override
    {
        switched.push_back(data);
        return S_OK;
    }
    STDMETHODIMP ReportProgress(ULONG, LPCWSTR) override { return S_OK; }
    STDMETHODIMP ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
    STDMETHODIMP ReportResult(HRESULT, DWORD, LPCWSTR) override { return S_OK; }
    STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        *flags = 0;
        if (post) {
            post->AddRef();
            info->stgmedData.tymed = TYMED_ISTREAM;
            info->stgmedData.pstm = post;
            info->cbstgmedData = postSize;
        }
        return S_OK;
    }
    STDMETHODIMP GetBindString(ULONG, LPOLESTR*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (service == IID_IHttpNegotiate && negotiates) {
            *ppv = static_cast<IHttpNegotiate*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override
    {
        *additional = nullptr;
        return S_OK;
    }
    STDMETHODIMP OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR*) override { return S_OK; }

    bool negotiates = true;
    IStream* post = nullptr;
    DWORD postSize = 0;
    std::vector<PROTOCOLDATA*> switched;
};

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        table[kHookStart].previous = reinterpret_cast<void*>(&RealStart);
        table[kHookContinue].previous = reinterpret_cast<void*>(&RealContinue);
        table[kHookRead].previous = reinterpret_cast<void*>(&RealRead);
        table[kHookLockRequest].previous = reinterpret_cast<void*>(&RealLockRequest);
        table[kHookUnlockRequest].previous = reinterpret_cast<void*>(&RealUnlockRequest);
        table[kHookTerminate].previous = reinterpret_cast<void*>(&RealTerminate);
    }
    void TearDown() override
    {
        // No state outlives its exchange.
        EXPECT_EQ(FindProtocolState(&protocol), nullptr);
    }

    void Start() { ASSERT_EQ(S_OK, DispatchStart(&protocol, u"http://a.test/x", &browser, &browser, 0, 0, table)); }
    void End()
    {
        DispatchTerminate(&protocol, 0, table);
        DispatchUnlockRequest(&protocol, table);
    }
    std::shared_ptr<CHTTPRequest> Current()
    {
        auto state = FindProtocolState(&protocol);
        return state && state->sink ? state->sink->GetRequest() : nullptr;
    }

    ProtocolHookEntry table[kProtocolHookCount] = {};
    Protocol protocol;
    Browser browser;
    CTabHTTP tab;
};

TEST_F(Recording, ARequestStartedOffTheBrowserThreadIsBoundByOurOwnSwitch)
{
    BrowserThreadEntry shown(::GetCurrentThreadId(), &tab);
    // Started on a binding thread: the record's thread is unknown.
    std::thread([&] { Start(); }).join();
    ASSERT_TRUE(protocol.sink);
    EXPECT_NE(protocol.sink.p, static_cast<IInternetProtocolSink*>(&browser));
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(tab.Received().empty());

    // The negotiation asks the browser to switch with our own data...
    CComPtr<IHttpNegotiate> negotiate;
    ASSERT_EQ(S_OK, CComQIPtr<IServiceProvider>(protocol.sink)
                        ->QueryService(IID_IHttpNegotiate, IID_IHttpNegotiate, reinterpret_cast<void**>(&negotiate)));
    LPWSTR more = nullptr;
    std::thread([&] { negotiate->BeginningTransaction(u"http://a.test/x", u"", 0, &more); }).join();
    ASSERT_EQ(browser.switched.size(), 1u);
    EXPECT_EQ(browser.switched[0], &OwnSwitchData);
    EXPECT_TRUE(tab.Received().empty());

    // ...whose Continue, on the browser's thread, binds it and stops there.
    EXPECT_EQ(S_OK, DispatchContinue(&protocol, browser.switched[0], table));
    PROTOCOLDATA theirs{PD_FORCE_SWITCH, 1, nullptr, 0};
    EXPECT_EQ(S_OK, DispatchContinue(&protocol, &theirs, table));
    EXPECT_EQ(protocol.continued, std::vector<PROTOCOLDATA*>{&theirs});
    protocol.sink->ReportData(BSCF_FIRSTDATANOTIFICATION, 0, 0);
    EXPECT_EQ(tab.Received(), std::vector<std::shared_ptr<CHTTPRequest>>{Current()});
    negotiate.Release();
    End();
    // Our switch coming back after the state has gone still stops with us.
    EXPECT_EQ(S_OK, DispatchContinue(&protocol, &OwnSwitchData, table));
    EXPECT_EQ(protocol.continued.size(), 1u);
}

TEST_F(Recording, ALockedRequestIsCompletedAtUnlockNotAtTerminate)
{
    BrowserThreadEntry shown(::GetCurrentThreadId(), &tab);
    Start();
    auto record = Current();
    ASSERT_NE(record, nullptr);
    protocol.body = "abcdef";
    DispatchLockRequest(&protocol, 0, table);
    char buffer[4];
    ULONG read = 0;
    EXPECT_EQ(S_OK, DispatchRead(&protocol, buffer, 4, &read, table));
    // The last block comes with the end of data; it reached the browser too.
    EXPECT_EQ(S_FALSE, DispatchRead(&protocol, buffer, 4, &read, table));
    EXPECT_EQ(record->totalRead, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record->bodyBytes.get()), record->keptBytes), "abcdef");

    DispatchTerminate(&protocol, 0, table);
    EXPECT_NE(FindProtocolState(&protocol), nullptr);
    EXPECT_EQ(record->completedAt, 0);
    tab.Forget();
    DispatchUnlockRequest(&protocol, table);
    EXPECT_NE(record->completedAt, 0);
    EXPECT_FALSE(tab.Received().empty());
    EXPECT_EQ(protocol.calls,
              (std::vector<std::string>{"Start", "LockRequest", "Terminate", "UnlockRequest"}));
}

TEST_F(Recording, ABrowserWithoutNegotiationIsNotOfferedOurs)
{
    BrowserThreadEntry shown(::GetCurrentThreadId(), &tab);
    browser.negotiates = false;
    Start();
    CComQIPtr<IServiceProvider> services(protocol.sink);
    ASSERT_TRUE(services);
    IUnknown* got = nullptr;
    for (REFIID service : {IID_IHttpNegotiate, IID_IAuthenticate, IID_IHttpSecurity})
        EXPECT_EQ(E_NOINTERFACE, services->QueryService(service, service, reinterpret_cast<void**>(&got)));
    EXPECT_EQ(got, nullptr);
    services.Release();
    End();
}

TEST_F(Recording, AClientWithoutNegotiate2MarksABackgroundRequestFromVersion55)
{
    BrowserThreadEntry shown(::GetCurrentThreadId(), &tab);
    const struct {
        int versionIndex;
        int background;
    } cases[] = {{1, 0}, {2, 1}};  // 5.0, 5.5
    for (const auto& c : cases) {
        Start();
        CComPtr<IHttpNegotiate2> negotiate;
        ASSERT_EQ(S_OK, CComQIPtr<IServiceProvider>(protocol.sink)
                            ->QueryService(IID_IHttpNegotiate2, IID_IHttpNegotiate2,
                                           reinterpret_cast<void**>(&negotiate)));
        // The browser version is the calling thread's.
        std::thread([&] {
            SetEmulatedIEVersion(c.versionIndex);
            BYTE id[16];
            DWORD size = sizeof id;
            EXPECT_EQ(E_NOTIMPL, negotiate->GetRootSecurityId(id, &size, 0));
        }).join();
        EXPECT_EQ(Current()->background, c.background) << c.versionIndex;
        negotiate.Release();
        End();
    }
}

IStream* StreamOf(const std::string& bytes)
{
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ULONG written = 0;
    stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

ULONGLONG PositionOf(IStream* stream)
{
    LARGE_INTEGER zero{};
    ULARGE_INTEGER at{};
    stream->Seek(zero, STREAM_SEEK_CUR, &at);
    return at.QuadPart;
}

TEST_F(Recording, AnUploadIsSummarizedAndItsStreamGivenBackWhole)
{
    BrowserThreadEntry shown(::GetCurrentThreadId(), &tab);
    // The file's bytes hold zeros and line breaks.
    const char raw[] =
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"title\"\r\n"
        "\r\n"
        "Holiday\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"photo\"; filename=\"beach.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n"
        "\r\n"
        "\xFF\xD8\x00\x00" "binary\r\nbytes\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"after\"\r\n"
        "\r\n"
        "kept\r\n"
        "--XyZ--\r\n";
    const std::string body(raw, sizeof raw - 1);
    CComPtr<IStream> stream;
    stream.Attach(StreamOf(body));
    browser.post = stream;
    browser.postSize = DWORD(body.size());
    Start();
    DWORD flags = 0;
    BINDINFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(S_OK, protocol.bindInfo->GetBindInfo(&flags, &info));
    EXPECT_EQ(info.stgmedData.pstm, stream.p);
    EXPECT_EQ(PositionOf(stream), 0u);
    ReleaseBindInfo(&info);

    auto record = Current();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, HttpRequestKindPost);
    EXPECT_EQ(record->postSize, body.size());
    EXPECT_EQ(record->postContentType, u"multipart/form-data");
    EXPECT_EQ(record->multipartBoundary, u"--XyZ");
    EXPECT_EQ(record->postText,
              CString(u"--XyZ\r\n"
                      u"Content-Disposition: form-data; name=\"title\"\r\n"
                      u"\r\n"
                      u"Holiday\r\n"
                      u"--XyZ\r\n"
                      u"Content-Disposition: form-data; name=\"photo\"; filename=\"beach.jpg\"\r\n"
                      u"Content-Type: image/jpeg\r\n"
                      u"\r\n"
                      u"...<\"beach.jpg\" Data>...\r\n"
                      u"--XyZ\r\n"
                      u"Content-Disposition: form-data; name=\"after\"\r\n"
                      u"\r\n"
                      u"kept\r\n"
                      u"--XyZ--\r\n"));
    End();
}

TEST_F(Recording, AnUploadOverTwoMegabytesIsNotRead)
{
    BrowserThreadEntry shown(::GetCurrentThreadId(), &tab);
    CComPtr<IStream> stream;
    stream.Attach(StreamOf("--b\r\nsmall\r\n"));
    browser.post = stream;
    browser.postSize = 2000001;
    Start();
    DWORD flags = 0;
    BINDINFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(S_OK, protocol.bindInfo->GetBindInfo(&flags, &info));
    ReleaseBindInfo(&info);
    auto record = Current();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->postNotKept);
    EXPECT_EQ(record->postText, u"<Post Data not visible when more than 2Mbytes for performance reasons>");
    EXPECT_TRUE(record->multipartBoundary.IsEmpty());
    EXPECT_EQ(PositionOf(stream), 0u);
    End();
}

}  // namespace
