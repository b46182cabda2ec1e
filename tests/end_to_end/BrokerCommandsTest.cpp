// Every command of the broker through the real marshalled call.
#include "EndToEnd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

const char16_t kOptions[] = u"Software\\Osprey\\Kestrel\\v5\\Options";

class BrokerCommandsTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        RegisterAgent();
    }
};

TEST_F(BrokerCommandsTest, SettingsCommands)
{
    struct Row {
        const char16_t* command;
        const char16_t* key;
        const char16_t* value;
        HRESULT expected;
        const char16_t* path;  // where a written value must be, or not be
        const char16_t* name;
        bool written;
    } rows[] = {
        {u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5\\Options|Test", u"x", S_OK, kOptions, u"Test", true},
        {u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5\\Options", u"default", S_OK, kOptions, u"", true},
        {u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5|Top", u"top", S_OK, u"Software\\Osprey\\Kestrel\\v5",
         u"Top", true},
        {u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5Other|x", u"1", E_FAIL,
         u"Software\\Osprey\\Kestrel\\v5Other", u"x", false},
        {u"GetAppContainer", u"Software\\Other|x", u"1", E_FAIL, u"Software\\Other", u"x", false},
        {u"GetAppContainer", u"X\\Software\\Osprey\\Kestrel\\v5\\Options|Pre", u"1", E_FAIL,
         u"X\\Software\\Osprey\\Kestrel\\v5\\Options", u"Pre", false},
        {u"GetAppContainer", u"software\\osprey\\kestrel\\v5\\Options|Case", u"1", E_FAIL, kOptions, u"Case", false},
        {u"GetAppContainer", kNoPointer, u"1", E_INVALIDARG, nullptr, nullptr, false},
        {u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5\\Options|NoValue", kNoPointer, E_INVALIDARG, kOptions,
         u"NoValue", false},
        {u"GetMetroStyle", kNoPointer, nullptr, E_INVALIDARG, nullptr, nullptr, false},
        {u"GetMetroStyle", u"Software\\Osprey\\Kestrel\\v5\\Options|Test", kNoPointer, E_INVALIDARG, nullptr, nullptr,
         false},
        {u"GetMetroStyle", u"Software\\Other|x", nullptr, E_FAIL, nullptr, nullptr, false},
        {u"getmetrostyle", u"Software\\Osprey\\Kestrel\\v5\\Options|Test", nullptr, E_FAIL, nullptr, nullptr, false},
        {u"Unknown", nullptr, nullptr, E_FAIL, nullptr, nullptr, false},
        {kNoPointer, nullptr, nullptr, E_INVALIDARG, nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, E_INVALIDARG, nullptr, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("command ") + (row.command == kNoPointer ? "<no pointer>" : row.command ? "given" : "null") +
                     ", key " + (row.key && row.key != kNoPointer ? kestrel::ToUtf8(row.key) : "-"));
        EXPECT_EQ(CallBroker(row.command, row.key, row.value), row.expected);
        if (row.path) {
            DWORD type = 0;
            std::u16string text;
            bool found = ReadUserValue(row.path, row.name, type, text);
            EXPECT_EQ(found, row.written);
            if (row.written) {
                EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
                EXPECT_EQ(text, row.value);
            }
        }
    }
}

TEST_F(BrokerCommandsTest, ReadGivesTheStringOrEmpty)
{
    ASSERT_EQ(CallBroker(u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5\\Options|Test", u"x"), S_OK);
    ASSERT_EQ(CallBroker(u"GetAppContainer", u"Software\\Osprey\\Kestrel\\v5\\Options", u"dflt"), S_OK);

    // Values the broker must not hand out as strings: not a string, or too long
    // for its 2048-byte buffer with the terminator.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, kOptions, &key), ERROR_SUCCESS);
    DWORD number = 7;
    ::RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof(number));
    std::u16string longest(1023, u'a'), tooLong(1024, u'b');
    ::RegSetValueExW(key, u"Longest", 0, REG_SZ, reinterpret_cast<const BYTE*>(longest.c_str()),
                     static_cast<DWORD>((longest.size() + 1) * 2));
    ::RegSetValueExW(key, u"TooLong", 0, REG_SZ, reinterpret_cast<const BYTE*>(tooLong.c_str()),
                     static_cast<DWORD>(tooLong.size() * 2));
    ::RegCloseKey(key);

    struct Row {
        const char16_t* key;
        const char16_t* previous;  // what the caller passes in the third string
        std::u16string expected;
    } rows[] = {
        {u"Software\\Osprey\\Kestrel\\v5\\Options|Test", nullptr, u"x"},
        {u"Software\\Osprey\\Kestrel\\v5\\Options|Test", u"replaced", u"x"},
        {u"Software\\Osprey\\Kestrel\\v5\\Options", nullptr, u"dflt"},
        {u"Software\\Osprey\\Kestrel\\v5\\Options|Missing", nullptr, u""},
        {u"Software\\Osprey\\Kestrel\\v5\\NoSuchSection|Test", nullptr, u""},
        {u"Software\\Osprey\\Kestrel\\v5\\Options|Number", nullptr, u""},
        {u"Software\\Osprey\\Kestrel\\v5\\Options|Longest", nullptr, longest},
        {u"Software\\Osprey\\Kestrel\\v5\\Options|TooLong", nullptr, u""},
    };
    for (const Row& row : rows) {
        std::u16string value = u"unchanged";
        EXPECT_EQ(CallBroker(u"GetMetroStyle", row.key, row.previous, &value), S_OK);
        EXPECT_EQ(value, row.expected);
    }
}

// A top-level window of this process, served by a thread of its own while the
// test thread waits in its call to the broker.
class WindowThread {
public:
    WindowThread()
    {
        thread_ = std::thread([this] {
            WNDCLASSW frameClass = {};
            frameClass.lpfnWndProc = ::DefWindowProcW;
            frameClass.lpszClassName = u"BrokerTestFrame";
            ::RegisterClassW(&frameClass);
            HWND frame = ::CreateWindowExW(0, u"BrokerTestFrame", u"frame", WS_OVERLAPPEDWINDOW, 30, 40, 640, 480,
                                           nullptr, nullptr, nullptr, nullptr);
            ::ShowWindow(frame, SW_SHOWNORMAL);
            child_ = ::CreateWindowExW(0, u"BrokerTestFrame", u"child", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, frame,
                                       nullptr, nullptr, nullptr);
            threadId_ = ::GetCurrentThreadId();
            frame_ = frame;
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
                ::DispatchMessageW(&msg);
            ::DestroyWindow(frame);
        });
        while (!frame_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~WindowThread()
    {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND frame() const { return frame_; }
    HWND child() const { return child_; }

private:
    std::thread thread_;
    std::atomic<HWND> frame_{nullptr};
    HWND child_ = nullptr;
    DWORD threadId_ = 0;
};

std::u16string HandleText(HWND window)
{
    return kestrel::ToUtf16(std::to_string(reinterpret_cast<LONG_PTR>(window)));
}

TEST_F(BrokerCommandsTest, SortDomResizesAndMaximizesTheCallersFrame)
{
    WindowThread window;
    const std::u16string frame = HandleText(window.frame());
    const std::u16string screen = kestrel::ToUtf16(std::to_string(::GetSystemMetrics(SM_CXSCREEN)) + "x" +
                                                   std::to_string(::GetSystemMetrics(SM_CYSCREEN)));
    struct Row {
        std::u16string handle;
        std::u16string size;
        HRESULT expected;
        LONG width, height;  // the frame's size afterwards
        bool maximized;
    } rows[] = {
        {frame, u"800x600", S_OK, 800, 600, false},
        {frame, u"800x600", S_OK, 800, 600, false},
        {frame, u"100x600", E_INVALIDARG, 800, 600, false},
        {frame, u"800x100", E_INVALIDARG, 800, 600, false},
        {frame, u"800x600x2", E_INVALIDARG, 800, 600, false},
        {frame, u"800", E_INVALIDARG, 800, 600, false},
        {frame, u"1024x700x", S_OK, 1024, 700, false},
        {frame, u"x900x650", S_OK, 900, 650, false},
        {frame, screen, S_OK, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), true},
        {frame, screen, S_FALSE, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), true},
        {frame, u"700x500", S_OK, 700, 500, false},
        {u"0", u"800x600", E_HANDLE, 700, 500, false},
        {u"abc", u"800x600", E_HANDLE, 700, 500, false},
        {u"123456789", u"800x600", E_HANDLE, 700, 500, false},
        {HandleText(window.child()), u"800x600", E_HANDLE, 700, 500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(kestrel::ToUtf8(row.handle + u" " + row.size));
        EXPECT_EQ(CallBroker(u"SortDOM", row.handle.c_str(), row.size.c_str()), row.expected);
        RECT rect;
        ASSERT_TRUE(::GetWindowRect(window.frame(), &rect));
        EXPECT_EQ(rect.right - rect.left, row.width);
        EXPECT_EQ(rect.bottom - rect.top, row.height);
        EXPECT_EQ(::IsZoomed(window.frame()) != FALSE, row.maximized);
    }
    EXPECT_EQ(CallBroker(u"SortDOM", kNoPointer, u"800x600"), E_INVALIDARG);
    EXPECT_EQ(CallBroker(u"SortDOM", frame.c_str(), kNoPointer), E_INVALIDARG);
}

TEST_F(BrokerCommandsTest, SortDomRefusesAnotherProcesssWindow)
{
    const std::string handleFile = harness::StateRoot() + "/probe-window";
    int probe = harness::Start("kst-probe", {"window", handleFile});
    std::string handle;
    for (int i = 0; i < 400 && handle.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(handleFile);
        std::getline(in, handle);
    }
    ASSERT_FALSE(handle.empty());
    HWND other = reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::stol(handle)));
    RECT before;
    ASSERT_TRUE(::GetWindowRect(other, &before));

    EXPECT_EQ(CallBroker(u"SortDOM", kestrel::ToUtf16(handle).c_str(), u"800x600"), E_HANDLE);
    RECT after;
    ASSERT_TRUE(::GetWindowRect(other, &after));
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    ::unlink(handleFile.c_str());
    EXPECT_EQ(harness::Wait(probe), 0);
}

TEST_F(BrokerCommandsTest, JsScriptHookOpensTheDownloadPage)
{
    EXPECT_EQ(CallBroker(u"JSScriptHook", nullptr, nullptr), S_OK);
    std::ifstream log(harness::ResponderLog());
    std::string record((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(record.find("https://kestrel.osprey.example/download/"), std::string::npos) << record;
}

}  // namespace
