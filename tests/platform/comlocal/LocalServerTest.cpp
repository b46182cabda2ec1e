// A client of the tests' server program: activation, calls marshalled by the
// type library, lifetime over the wire, and what a bad peer can do.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <errno.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "Testing.h"
#include "kestrel/marshal.h"
#include "kestrel/utf.h"

namespace comlocal {
namespace {

using namespace std::chrono_literals;
using LocalServerTest = LocalServerFixture;

// Takes the length from the BSTR, so embedded zeros survive. Null and empty both give an empty
// string, so a test that must tell them apart has to look at the pointer first.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

std::u16string ClsidText()
{
    // A GUID in braces takes 38 characters and a terminator, 39 in all, so 40 is enough.
    OLECHAR text[40];
    StringFromGUID2(CLSID_ComLocalTest, text, 40);
    return text;
}

TEST_F(LocalServerTest, CallsReachTheServerEarlyAndLateBound)
{
    // This puts the LocalServer32 entry in place; without one, activation ends in
    // REGDB_E_CLASSNOTREG.
    RegisterServer();
    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);

    // Every method fails with RPC_E_WRONG_THREAD unless it runs on the server's
    // apartment thread.
    LONG sum = 0;
    EXPECT_EQ(obj->Add(2, 40, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    LONG pid = 0;
    EXPECT_EQ(obj->ProcessId(&pid), S_OK);
    // A process id other than the test's shows that the calls left this process, and the single
    // entry in Starts() shows that one server was started for them.
    EXPECT_NE(pid, static_cast<LONG>(getpid()));
    EXPECT_EQ(Starts(), std::vector<int>{pid});

    Ptr<IDispatch> disp;
    ASSERT_EQ(obj->QueryInterface(IID_IDispatch, disp.Out()), S_OK);
    UINT infos = 0;
    EXPECT_EQ(disp->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 1u);
    // The lower-case spelling checks that the name lookup ignores case. The string is a local
    // because GetIDsOfNames takes pointers to writable characters.
    std::u16string name = u"add";
    LPOLESTR names[] = {&name[0]};
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_I4;  // last argument first
    args[1].lVal = 5;
    args[0].vt = VT_I4;
    args[0].lVal = 7;
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);

    // One identity over every interface, and a second interface on the same
    // connection.
    Ptr<IUnknown> a, b;
    ASSERT_EQ(obj->QueryInterface(IID_IUnknown, a.Out()), S_OK);
    ASSERT_EQ(disp->QueryInterface(IID_IUnknown, b.Out()), S_OK);
    EXPECT_EQ(a.p, b.p);
    Ptr<IComLocalSecond> second;
    ASSERT_EQ(obj->QueryInterface(IID_IComLocalSecond, second.Out()), S_OK);
    LONG ping = 0;
    EXPECT_EQ(second->Ping(&ping), S_OK);
    EXPECT_EQ(ping, 7);
}

TEST_F(LocalServerTest, InOutStringsKeepNullEmptyAndEveryUnit)
{
    RegisterServer();
    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);

    std::u16string big;
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char16_t>(u'a' + i % 26);
    // The count of 4 is needed because the text begins with a zero, where a plain pointer would
    // stop. The pair takes two units, so big has 300004 units and comes back wrapped with 300006.
    big += std::u16string(u"\0\U0001F600\xDC00", 4);  // a zero, a pair, a lone low surrogate
    // length is what Wrap reports for the string it was given, with -1 for null, so null and empty
    // differ on the way in as well as on the way out. The texts "clear" and "null" make the server
    // answer with an empty and a null string, still reporting 5 and 4.
    struct Row {
        std::optional<std::u16string> in;
        std::optional<std::u16string> out;  // nullopt: a null BSTR
        LONG length;
    } rows[] = {
        {std::nullopt, std::nullopt, -1},
        {u"", u"<>", 0},
        {u"abc", u"<abc>", 3},
        {u"clear", u"", 5},
        {u"null", std::nullopt, 4},
        {big, u"<" + big + u">", static_cast<LONG>(big.size())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in ? Text(row.in->substr(0, 10).c_str()) : "(null)");
        // Passing the size keeps embedded zeros, and a size of 0 gives an empty BSTR that is not
        // null.
        BSTR text = row.in ? SysAllocStringLen(row.in->data(), static_cast<UINT>(row.in->size())) : nullptr;
        // No row expects 99, so a length the call left unwritten would show.
        LONG length = 99;
        EXPECT_EQ(obj->Wrap(&text, &length), S_OK);
        EXPECT_EQ(length, row.length);
        // Str turns null into an empty string, so this is the check that tells the "null" row from
        // the "clear" row.
        ASSERT_EQ(text != nullptr, row.out.has_value());
        if (row.out) {
            // Compared inside EXPECT_TRUE, so that a mismatch does not print strings of 300006
            // units.
            EXPECT_TRUE(Str(text) == *row.out);
        }
        // The call replaced the string in text, so this frees the one that came back, or does
        // nothing for null.
        SysFreeString(text);
    }
    // A null pointer travels as one.
    LONG length = 0;
    EXPECT_EQ(obj->Wrap(nullptr, &length), E_POINTER);
    BSTR text = SysAllocString(u"kept");
    // A failed call leaves the in-out string alone, so the test still owns "kept" and has to free
    // it.
    EXPECT_EQ(obj->Wrap(&text, nullptr), E_POINTER);
    EXPECT_TRUE(Str(text) == u"kept");
    SysFreeString(text);
}

TEST_F(LocalServerTest, ArgumentsInRegistersAndOnTheStackArrive)
{
    RegisterServer();
    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);

    // Eight arguments: integers past the sixth register, a double, and a
    // VARIANT by value on the stack.
    BSTR s = SysAllocString(u"s");
    VARIANT v, io;
    VariantInit(&v);
    VariantInit(&io);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"v");
    io.vt = VT_I4;
    io.lVal = 7;
    BSTR desc = nullptr;
    EXPECT_EQ(obj->Mix(s, -2, 200, VARIANT_TRUE, 2.5, v, &io, &desc), S_OK);
    // The fields follow the argument order. VARIANT_TRUE prints as -1, and the closing 7 is the
    // value io had on entry, before the server replaced it with the string "io".
    EXPECT_EQ(Text(desc), "s|-2|200|-1|2.5|v|7");
    EXPECT_EQ(io.vt, VT_BSTR);
    EXPECT_EQ(Text(io.bstrVal), "io");
    SysFreeString(desc);
    // desc is a pure out value: a call overwrites it without freeing what it held, so the old
    // string has to be freed first.
    desc = nullptr;

    // The two VARIANTs change places: io, now the string "io", goes by value and v by pointer,
    // hence the ending "io|v". The one passed by value remains the caller's, and io is still used
    // below.
    EXPECT_EQ(obj->Mix(nullptr, 1, 0, VARIANT_FALSE, -0.5, io, &v, &desc), S_OK);
    EXPECT_EQ(Text(desc), "(null)|1|0|0|-0.5|io|v");
    SysFreeString(desc);

    // A kind the wire does not carry is refused before anything is sent; the
    // pure out value is cleared, the in-out one kept.
    VARIANT unknown;
    VariantInit(&unknown);
    // unknown borrows obj's pointer without taking a reference, so it must not be cleared at the
    // end as v and io are.
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = obj.p;
    // 0x1 is no valid string: the failing call has to replace it with null without trying to free
    // it.
    desc = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(obj->Mix(s, 0, 0, 0, 0, unknown, &io, &desc), DISP_E_BADVARTYPE);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(Text(io.bstrVal), "io");
    SysFreeString(s);
    VariantClear(&v);
    VariantClear(&io);

    LONG count = 41;
    SHORT small = -300;
    double real = 5.0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    // All four values are in-out, and the results depend on what was sent: 41 grows by one, -300
    // doubles, 5.0 is halved and the flag flips. So they must have travelled both ways, with sign
    // and width intact.
    EXPECT_EQ(obj->Scalars(&count, &small, &real, &flag), S_OK);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(small, -600);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(flag, VARIANT_TRUE);
}

TEST_F(LocalServerTest, InterfacesNoRegisteredTypeLibraryDescribesAreRefused)
{
    RegisterServer();
    // IComLocalPlain has no Interface key; IComLocalSecond's names a library
    // nobody registered.
    OLECHAR second[40];
    StringFromGUID2(IID_IComLocalSecond, second, 40);
    // The first test reaches this interface after RegisterServer alone; pointing it at an
    // unregistered library is what makes it fail here.
    SetClassesValue(u"Interface\\" + std::u16string(second) + u"\\TypeLib", u"{0B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0}");

    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);
    // Both ways to an interface are tried, a query on a live proxy and a creation. The 0x1 shows
    // that a failure sets the out pointer to null.
    for (const IID* iid : {&IID_IComLocalPlain, &IID_IComLocalSecond}) {
        void* p = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(obj->QueryInterface(*iid, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
        p = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(CreateLocal(*iid, &p), E_NOINTERFACE);
        EXPECT_EQ(p, nullptr);
    }
    // The refusals must leave the existing connection usable.
    LONG sum = 0;
    EXPECT_EQ(obj->Add(1, 1, &sum), S_OK);
    EXPECT_EQ(sum, 2);
}

TEST_F(LocalServerTest, ReleasingTheLastReferenceReleasesTheServersObject)
{
    RegisterServer();
    // Both objects live in one server, as the single start at the end confirms. second stays alive
    // to report the count after first is gone.
    Ptr<IComLocalTest> first, second;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, first.Out()), S_OK);
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, second.Out()), S_OK);
    LONG live = 0;
    EXPECT_EQ(second->LiveObjects(&live), S_OK);
    EXPECT_EQ(live, 2);

    // Extra references on the client side cost nothing over the wire.
    first->AddRef();
    first->Release();
    first.Reset();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // The server may handle the release after Reset has returned, so this asks again until the
    // count falls from 2 to 1, for ten seconds at most. A failing call ends the wait too.
    while (second->LiveObjects(&live) == S_OK && live != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(LocalServerTest, ADeadServerFailsCallsWithDisconnected)
{
    RegisterServer();
    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);
    LONG pid = 0;
    ASSERT_EQ(obj->ProcessId(&pid), S_OK);

    EXPECT_EQ(obj->Stop(1), RPC_E_DISCONNECTED);  // the server ends inside the call
    // The 123 shows the difference between the directions: on a lost connection a pure out value
    // is set to 0, while the in-out string below keeps its content and its owner.
    LONG sum = 123;
    EXPECT_EQ(obj->Add(1, 2, &sum), RPC_E_DISCONNECTED);
    EXPECT_EQ(sum, 0);
    BSTR text = SysAllocString(u"kept");
    LONG length = 5;
    EXPECT_EQ(obj->Wrap(&text, &length), RPC_E_DISCONNECTED);
    EXPECT_TRUE(Str(text) == u"kept");
    SysFreeString(text);
    Ptr<IComLocalSecond> second;
    EXPECT_EQ(obj->QueryInterface(IID_IComLocalSecond, second.Out()), RPC_E_DISCONNECTED);
    // Lets go of the dead proxy, so that obj can be filled again. Losing the server does not free
    // the client's proxy.
    obj.Reset();

    // The next activation starts a new server.
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);
    LONG next = 0;
    EXPECT_EQ(obj->ProcessId(&next), S_OK);
    EXPECT_NE(next, pid);
}

TEST_F(LocalServerTest, AFactoryWhoseServerStoppedServingAsksANewServer)
{
    RegisterServer();
    Ptr<IClassFactory> factory;
    // The factory is held on purpose across the first server's end; the second creation below goes
    // through this same pointer.
    ASSERT_EQ(CoGetClassObject(CLSID_ComLocalTest, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, factory.Out()),
              S_OK);
    Ptr<IComLocalTest> first;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IComLocalTest, first.Out()), S_OK);
    LONG firstPid = 0;
    ASSERT_EQ(first->ProcessId(&firstPid), S_OK);
    void* p = nullptr;
    // A non-null outer object asks for aggregation, which is refused; first.p merely serves as
    // one.
    EXPECT_EQ(factory->CreateInstance(first.p, IID_IComLocalTest, &p), CLASS_E_NOAGGREGATION);

    // Revoked and in its exit pause, the first server answers CO_E_SERVER_STOPPING.
    ASSERT_EQ(first->Stop(0), S_OK);
    Ptr<IComLocalTest> second;
    // The caller sees S_OK and not the first server's refusal: the factory proxy takes that answer
    // as the sign to get a class object from a newly started server and creates the object there.
    // The different process id and the two starts confirm it.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IComLocalTest, second.Out()), S_OK);
    LONG secondPid = 0;
    EXPECT_EQ(second->ProcessId(&secondPid), S_OK);
    EXPECT_NE(secondPid, firstPid);
    EXPECT_EQ(Starts().size(), 2u);
    // Its objects still work until it ends.
    LONG sum = 0;
    EXPECT_EQ(first->Add(3, 4, &sum), S_OK);
    EXPECT_EQ(sum, 7);
}

TEST_F(LocalServerTest, ActivationFailures)
{
    // The order of the rows matters: the first needs a registry without LocalServer32, and the
    // entry made for a later row stays in place.
    struct Row {
        const char* name;
        const char* serverArgs;  // null: no LocalServer32
        HRESULT expected;
    } rows[] = {
        {"no LocalServer32", nullptr, REGDB_E_CLASSNOTREG},
        {"a server that never registers", " --mode=never", CO_E_SERVER_EXEC_FAILURE},
        {"a server that ends at once", " --mode=exit", CO_E_SERVER_EXEC_FAILURE},
    };
    // Shortens the wait for a started server to register its class to 300 ms, which bounds the row
    // whose server does not register.
    setenv("KESTREL_COM_START_TIMEOUT_MS", "300", 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.serverArgs)
            RegisterServer(row.serverArgs);
        auto start = std::chrono::steady_clock::now();
        void* p = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(CreateLocal(IID_IComLocalTest, &p), row.expected);
        EXPECT_EQ(p, nullptr);
        // This row must use up the whole timeout, or activation gave up on a server that was still
        // running. The row whose server ends at once carries no such lower bound. serverArgs is
        // tested first because it may be null.
        if (row.serverArgs && std::string(row.serverArgs) == " --mode=never") {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
        }
    }
    // Here the program file itself is missing. Which error comes back is left open, as long as it
    // is a failure.
    SetClassesValue(u"CLSID\\" + ClsidText() + u"\\LocalServer32", u"\"/nonexistent/comlocal-server\"");
    void* p = nullptr;
    EXPECT_TRUE(FAILED(CreateLocal(IID_IComLocalTest, &p)));

    // A thread without an apartment cannot create anything.
    CoUninitialize();
    // Checked between leaving the apartment and entering it again, so the thread has its apartment
    // back when the test ends.
    EXPECT_EQ(CreateLocal(IID_IComLocalTest, &p), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
}

TEST_F(LocalServerTest, ConcurrentFirstActivationsStartOneServer)
{
    RegisterServer();
    constexpr int kThreads = 4, kProcesses = 4;
    // A starting gate: the threads below spin until it opens, so that their activations overlap
    // and do not run one after another.
    std::atomic<bool> go{false};
    // E_FAIL marks a slot that was not written. Each thread writes its own element and the vector
    // does not change size, so no lock is needed; the results are read after the joins.
    std::vector<HRESULT> results(kThreads, E_FAIL);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value, because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, i] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            while (!go)
                std::this_thread::yield();
            Ptr<IComLocalTest> obj;
            results[i] = CreateLocal(IID_IComLocalTest, obj.Out());
            LONG sum = 0;
            if (SUCCEEDED(results[i]))
                results[i] = obj->Add(i, 1, &sum);
            // Explicit, because obj's destructor would run after CoUninitialize, when the proxy's
            // apartment is gone.
            obj.Reset();
            CoUninitialize();
        });
    }
    std::vector<std::thread> processes;
    std::vector<Output> outputs(kProcesses);
    for (int i = 0; i < kProcesses; ++i)
        processes.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            // Separate client processes join the race, so whatever keeps the start single has to
            // work between processes and not just between threads of one. RunProgram waits for its
            // program, hence a thread for each.
            outputs[i] = RunProgram("comcall", {Text(ClsidText().c_str()), "Wrap", "p" + std::to_string(i)});
        });
    go = true;
    for (auto& t : threads)
        t.join();
    for (auto& t : processes)
        t.join();
    for (HRESULT hr : results)
        EXPECT_EQ(hr, S_OK);
    for (int i = 0; i < kProcesses; ++i) {
        EXPECT_EQ(outputs[i].exitCode, 0) << outputs[i].text;
        EXPECT_EQ(outputs[i].text, "hr=0x00000000\narg 1: <p" + std::to_string(i) + ">\n");
    }
    // Eight activations at once, four from threads and four from processes, must share a single
    // start.
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(LocalServerTest, ComcallPrintsTheResultAndEveryArgument)
{
    RegisterServer();
    // Gives the class a ProgID, so that comcall can be handed a name in place of the CLSID.
    SetClassesValue(u"ComLocal.Test\\CLSID", ClsidText());
    std::string clsid = Text(ClsidText().c_str());
    // The exit code tells how far comcall got: 0 when the method was called, even if the call
    // itself failed, 1 when the class or the method could not be found, 2 for a wrong command
    // line.
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        std::string output;  // exact, or for failures a part of it
    } rows[] = {
        {{clsid, "Wrap", "hello"}, 0, "hr=0x00000000\narg 1: <hello>\n"},
        {{"ComLocal.Test", "wrap", ""}, 0, "hr=0x00000000\narg 1: <>\n"},
        {{"ComLocal.Test", "Wrap"}, 0, "hr=0x8002000E\n"},  // DISP_E_BADPARAMCOUNT, still a call made
        {{"ComLocal.Test", "NoSuchMethod", "x"}, 1, "hr=0x80020006"},
        {{"{0B1E2C3D-4F50-6172-8394-A5B6C7D8E9F0}", "Wrap", "x"}, 1, "hr=0x80040154"},
        {{"No.Such.ProgID", "Wrap", "x"}, 1, "hr=0x800401F3"},
        {{clsid}, 2, "usage"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + (row.args.size() > 1 ? " " + row.args[1] : ""));
        Output out = RunProgram("comcall", row.args);
        EXPECT_EQ(out.exitCode, row.exitCode) << out.text;
        if (row.exitCode == 0) {
            EXPECT_EQ(out.text, row.output);
        } else {
            EXPECT_NE(out.text.find(row.output), std::string::npos) << out.text;
        }
    }
}

// A raw client: connect to the class's socket and send bytes.
int Connect(const std::string& path)
{
    // Returns a descriptor the caller must close, or -1. addr starts zeroed and the copy stops one
    // byte short, so the path stays terminated; a longer one would be cut.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // Bounds every later recv to ten seconds, so a server that keeps a connection open shows up as
    // an error and does not hang the test.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Puts a four-byte length in the machine's own byte order before the body: a body of three bytes
// gives seven bytes, the first four holding 3. Passing length makes the frame claim a size that
// its body does not have.
std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> body, std::optional<std::uint32_t> length = std::nullopt)
{
    std::uint32_t n = length.value_or(static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> out(sizeof n + body.size());
    std::memcpy(out.data(), &n, sizeof n);
    std::copy(body.begin(), body.end(), out.begin() + sizeof n);
    return out;
}

// One byte for the message kind and two GUIDs of 16 bytes as they lie in memory, 33 bytes in all.
std::vector<std::uint8_t> BindBody(REFCLSID clsid, REFIID iid)
{
    std::vector<std::uint8_t> body{kestrel::marshal::kMsgBindClass};
    body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(&clsid),
                reinterpret_cast<const std::uint8_t*>(&clsid) + 16);
    body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(&iid),
                reinterpret_cast<const std::uint8_t*>(&iid) + 16);
    return body;
}

// Everything the server still sends before it closes; nullopt when it does
// not close. A close with our bytes still unread arrives as a reset.
std::optional<std::vector<std::uint8_t>> ReadToEnd(int fd)
{
    std::vector<std::uint8_t> all;
    std::uint8_t buffer[512];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return all;
        // A receive timeout lands here, so with the limit set on the socket nullopt stands for a
        // connection the server left open.
        if (n < 0)
            return std::nullopt;
        all.insert(all.end(), buffer, buffer + n);
    }
}

// Reads one frame; a descriptor passed with it lands in *passed.
std::optional<std::vector<std::uint8_t>> ReadFrame(int fd, int* passed = nullptr)
{
    // The length is read with recvmsg because a passed descriptor arrives together with the first
    // bytes; a plain recv would lose it.
    std::uint32_t length = 0;
    iovec iov{&length, sizeof length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // The limit of 4096 keeps a wrong length from turning into a huge buffer; the replies these
    // tests read are far shorter.
    if (recvmsg(fd, &msg, MSG_WAITALL) != sizeof length || length > 4096)
        return std::nullopt;
    // *passed is written when a descriptor came and is otherwise left alone, so the caller has to
    // preset it, as with the -1 below.
    if (passed)
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_type == SCM_RIGHTS)
                std::memcpy(passed, CMSG_DATA(c), sizeof(int));
    std::vector<std::uint8_t> body(length);
    if (recv(fd, body.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length))
        return std::nullopt;
    return body;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies the value's own bytes, so the type of the argument fixes its width on the wire:
// std::uint16_t(8) gives two bytes, 2.5 gives eight. This suits plain types without padding, which
// is why the calls spell out their casts.
template <class T>
std::vector<std::uint8_t> Raw(const T& v)
{
    return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&v),
                                     reinterpret_cast<const std::uint8_t*>(&v) + sizeof v);
}

TEST_F(LocalServerTest, MalformedFramesEndOnlyTheirConnection)
{
    using namespace kestrel::marshal;
    RegisterServer();
    // The bystander: obj has a connection of its own, which must still work after the bad ones
    // below have been dropped.
    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);

    // The first frame on a class connection must be a well-formed bind.
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The head of a call: the kind, a 32-bit facet, then two 16-bit numbers, the method and how
    // many parameters it takes. Here those are 8 and 3; Wrap is 7 with 2 and Mix is 9 with 8.
    std::vector<std::uint8_t> add = Bytes({{kMsgCall}, Raw(std::uint32_t(0)), Raw(std::uint16_t(8)),
                                           Raw(std::uint16_t(3))});  // Add on facet 0
    // The first row carries a single byte but claims one more than the limit, so the server has to
    // drop it on the length alone and not wait for the rest.
    Row first[] = {
        {"a length past the limit", Frame({kMsgBindClass}, kMaxFrameBody + 1)},
        {"an empty frame", Frame({})},
        {"a short bind", Frame({kMsgBindClass, 1, 2, 3})},
        {"a call before the bind", Frame(add)},
    };
    for (const Row& row : first) {
        SCOPED_TRACE(row.name);
        int fd = Connect(SocketPath());
        ASSERT_GE(fd, 0);
        // The server may close before everything is sent; without MSG_NOSIGNAL the signal would
        // end the test program. The result is not checked, since being cut off is what the row
        // expects.
        send(fd, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL);
        auto rest = ReadToEnd(fd);
        close(fd);
        ASSERT_TRUE(rest.has_value()) << "the server kept the connection";
        // A malformed frame gets no reply, not even an error.
        EXPECT_TRUE(rest->empty());
    }

    // On an object's connection: the bind, a create whose reply brings the
    // object's connection, then the bad request there.
    auto objectConnection = [&]() {
        int fd = Connect(SocketPath());
        auto bind = Frame(BindBody(CLSID_ComLocalTest, IID_IClassFactory));
        auto create = Frame(Bytes({{kMsgCreateInstance}, Raw(std::uint32_t(0)), Raw(IID_IComLocalTest)}));
        // Both requests go out without waiting for the first reply; the replies come back in the
        // same order, and the second brings the descriptor.
        send(fd, bind.data(), bind.size(), MSG_NOSIGNAL);
        send(fd, create.data(), create.size(), MSG_NOSIGNAL);
        int object = -1;
        auto bound = ReadFrame(fd);
        auto created = ReadFrame(fd, &object);
        // The object's connection stands on its own and stays open when the class connection
        // closes.
        close(fd);
        EXPECT_TRUE(bound && created);
        if (object >= 0) {
            // The limit belongs to a socket, so the one set in Connect does not cover this
            // descriptor, and ReadToEnd relies on it.
            timeval tv{10, 0};
            setsockopt(object, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        }
        return object;
    };
    // Add's values 20 and 22, then a flag saying that the pointer for the sum is present.
    auto goodBody = Bytes({add, Raw(std::int32_t(20)), Raw(std::int32_t(22)), {1}});
    auto good = Frame(goodBody);
    {
        // A well-formed call goes first: it shows that frames built this way are accepted, so the
        // refusals below come from the one thing wrong in each row.
        int fd = objectConnection();
        ASSERT_GE(fd, 0);
        send(fd, good.data(), good.size(), MSG_NOSIGNAL);
        auto reply = ReadFrame(fd);
        ASSERT_TRUE(reply.has_value());
        // kMsgReply, S_OK, outs present, sum present, 42
        EXPECT_EQ(*reply, Bytes({{kMsgReply}, Raw(S_OK), {1, 1}, Raw(std::int32_t(42))}));
        close(fd);
    }
    // Holds a null string, 1, 2, false and 2.5, so the next thing the server reads is the VARIANT
    // that two of the rows append.
    std::vector<std::uint8_t> mix = Bytes({{kMsgCall}, Raw(std::uint32_t(0)), Raw(std::uint16_t(9)),
                                           Raw(std::uint16_t(8)), {0}, Raw(std::int16_t(1)), {2}, Raw(std::int16_t(0)),
                                           Raw(2.5)});  // Mix, up to its VARIANT
    std::vector<std::uint8_t> wrap = Bytes({{kMsgCall}, Raw(std::uint32_t(0)), Raw(std::uint16_t(7)),
                                            Raw(std::uint16_t(2)), {1}});  // Wrap, text's pointer present
    // The rows spoil one thing each. The call with a trailing byte is goodBody plus a 9, and the
    // long BSTR claims a length of 1000 with just two bytes of text behind it.
    Row object[] = {
        {"an unknown message", Frame({0x42, 0, 0})},
        {"a second bind", Frame(BindBody(CLSID_ComLocalTest, IID_IComLocalTest))},
        {"a call with its parameters missing", Frame(add)},
        {"a call with a trailing byte", Frame(Bytes({goodBody, {9}}))},
        {"a bad pointer flag", Frame(Bytes({add, Raw(std::int32_t(1)), Raw(std::int32_t(2)), {2}}))},
        {"a bad BSTR flag", Frame(Bytes({wrap, {7}, {1}}))},
        {"a BSTR longer than its frame", Frame(Bytes({wrap, {1}, Raw(std::uint32_t(1000)), {'a', 0}, {1}}))},
        {"a VARIANT of a kind that does not travel", Frame(Bytes({mix, Raw(std::uint16_t(VT_UNKNOWN)), Raw(obj.p)}))},
        {"a VARIANT of an unknown kind", Frame(Bytes({mix, Raw(std::uint16_t(0x7777)), Raw(std::int32_t(0))}))},
    };
    for (const Row& row : object) {
        SCOPED_TRACE(row.name);
        // A new object connection for each row, as the row before it ended its own.
        int fd = objectConnection();
        ASSERT_GE(fd, 0);
        send(fd, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL);
        auto rest = ReadToEnd(fd);
        close(fd);
        ASSERT_TRUE(rest.has_value()) << "the server kept the connection";
        EXPECT_TRUE(rest->empty());
    }

    // After thirteen dropped connections the old proxy still works, a new activation succeeds, and
    // the single start shows that it is the same server process.
    LONG sum = 0;
    EXPECT_EQ(obj->Add(20, 22, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    Ptr<IComLocalTest> another;
    EXPECT_EQ(CreateLocal(IID_IComLocalTest, another.Out()), S_OK);
    EXPECT_EQ(Starts().size(), 1u);
}

TEST_F(LocalServerTest, PeersOfAnotherUserAreDropped)
{
    // Changing to another user id takes root, so the test is skipped for anyone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    RegisterServer();
    Ptr<IComLocalTest> obj;
    ASSERT_EQ(CreateLocal(IID_IComLocalTest, obj.Out()), S_OK);

    // Open the way for the other user; the server's own check must stop it.
    std::string dir = root_ + "/com";
    // 0711 lets others pass through a directory without listing it, and connecting to a socket
    // file takes write permission on it, hence 0666. Without these the child would stop with 11
    // and the server's check would not be reached.
    ASSERT_EQ(chmod(root_.c_str(), 0711), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
    ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);
    // Built before the fork, so the child allocates nothing. A heap lock held by another thread at
    // that moment would stay locked in the child.
    auto bind = Frame(BindBody(CLSID_ComLocalTest, IID_IComLocalTest));
    std::string path = SocketPath();
    pid_t child = fork();
    // The child reports through its exit status, since a failed check in it would not reach the
    // parent. _exit also skips destructors and exit handlers, so the child does not release the
    // proxies it inherited.
    if (child == 0) {
        // The group goes first: once the user id is no longer root, the process may not change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(11);
        timeval tv{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (send(fd, bind.data(), bind.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bind.size()))
            _exit(0);  // already dropped
        char c;
        ssize_t n = recv(fd, &c, 1, 0);
        // A close or a reset counts as dropped. A byte received gives 12, and so does a timeout,
        // when the server kept the connection without answering.
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no other user, 11: could not connect, 12: was answered";
    // Closes both directories to other users again once the child has ended.
    chmod(dir.c_str(), 0700);
    chmod(root_.c_str(), 0700);

    LONG sum = 0;
    // The connection made before the other user came must be unaffected by the drop.
    EXPECT_EQ(obj->Add(1, 2, &sum), S_OK);
}

}  // namespace
}  // namespace comlocal
