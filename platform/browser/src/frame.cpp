// The browser frame: a top-level window on a thread of its own, whose tabs
// each run a browser on a thread of their own with their own message loop.
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "browser_internal.h"

#include <kestrel/browser.h>

namespace kestrel::browser {

namespace {

constexpr char16_t kFrameClass[] = u"KestrelBrowserFrame";
constexpr UINT kEndFrame = WM_USER + 1;

struct Tab {
    std::thread thread;
    DWORD threadId = 0;
    HWND window = nullptr;
    IWebBrowser2* browser = nullptr;  // used on the tab's thread only
    bool alive = false;
};

// Sets the promise when the task is dropped unrun (its window went first).
struct Completion {
    std::promise<bool> done;
    bool set = false;
    void Finish(bool ran)
    {
        if (!set) {
            set = true;
            done.set_value(ran);
        }
    }
    ~Completion() { Finish(false); }
};

}  // namespace

struct Frame::State {
    std::thread thread;
    DWORD threadId = 0;
    HWND window = nullptr;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Tab>> tabs;
    int selected = -1;

    void FollowFrame()
    {
        RECT rc{};
        GetClientRect(window, &rc);
        std::vector<HWND> windows;
        {
            std::lock_guard<std::mutex> g(lock);
            for (auto& t : tabs)
                if (t->alive)
                    windows.push_back(t->window);
        }
        for (HWND w : windows)
            MoveWindow(w, 0, 0, rc.right, rc.bottom, TRUE);
    }
};

namespace {

LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* state = reinterpret_cast<Frame::State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_SIZE:
        if (state)
            state->FollowFrame();
        return 0;
    case kEndFrame:
        DestroyWindow(hwnd);
        return 0;
    case WM_CLOSE:
        // The owner of the frame ends it; closing by the user only hides it here.
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

void RunLoop()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

Frame::Frame() : state_(std::make_unique<State>()) {}

std::unique_ptr<Frame> Frame::Create(int width, int height)
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameWndProc;
        wc.lpszClassName = kFrameClass;
        RegisterClassW(&wc);
    });
    std::unique_ptr<Frame> frame(new Frame());
    State* s = frame->state_.get();
    std::promise<HWND> made;
    auto ready = made.get_future();
    s->thread = std::thread([s, width, height, &made] {
        HWND w = CreateWindowExW(0, kFrameClass, u"Web Browser", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width,
                                 height, nullptr, nullptr, nullptr, nullptr);
        s->threadId = GetCurrentThreadId();
        if (w) {
            SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
            ShowWindow(w, SW_SHOW);
        }
        made.set_value(w);
        if (w)
            RunLoop();
    });
    s->window = ready.get();
    if (!s->window) {
        s->thread.join();
        return nullptr;
    }
    return frame;
}

Frame::~Frame()
{
    for (int i = TabCount() - 1; i >= 0; --i)
        CloseTab(i);
    // The window is destroyed on its own thread, which then ends its loop.
    PostMessageW(state_->window, kEndFrame, 0, 0);
    if (state_->thread.joinable())
        state_->thread.join();
}

HWND Frame::Window() const { return state_->window; }

int Frame::NewTab(const std::u16string& url)
{
    State* s = state_.get();
    auto tab = std::make_unique<Tab>();
    Tab* t = tab.get();
    std::promise<bool> made;
    auto ready = made.get_future();
    HWND parent = s->window;
    Frame* self = this;
    t->thread = std::thread([self, s, t, parent, url, &made] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWebBrowser2* browser = nullptr;
        t->threadId = GetCurrentThreadId();
        if (FAILED(CreateWebBrowser(parent, kLoadHelperObjects | kLoadToolbars, &browser)) || !browser) {
            made.set_value(false);
            CoUninitialize();
            return;
        }
        SetBrowserQuitHandler(browser, [] { PostQuitMessage(0); });
        // A page that opens a new window or tab gets a new tab of this frame.
        SetBrowserNewWindowHandler(browser, [self](const std::u16string& target) { self->NewTab(target); });
        t->browser = browser;
        t->window = GetBrowserTabWindow(browser);
        t->alive = true;
        if (!url.empty()) {
            BSTR u = AllocBstr(url);
            browser->Navigate(u, nullptr, nullptr, nullptr, nullptr);
            SysFreeString(u);
        }
        made.set_value(true);
        RunLoop();
        browser->Quit();
        {
            // The browser may have quit by itself; the frame no longer reaches it.
            std::lock_guard<std::mutex> g(s->lock);
            t->alive = false;
        }
        t->browser = nullptr;
        browser->Release();
        CoUninitialize();
    });
    if (!ready.get()) {
        t->thread.join();
        return -1;
    }
    int index;
    {
        std::lock_guard<std::mutex> g(s->lock);
        s->tabs.push_back(std::move(tab));
        index = static_cast<int>(s->tabs.size()) - 1;
    }
    SelectTab(index);
    return index;
}

int Frame::TabCount() const
{
    std::lock_guard<std::mutex> g(state_->lock);
    return static_cast<int>(state_->tabs.size());
}

int Frame::SelectedTab() const
{
    std::lock_guard<std::mutex> g(state_->lock);
    return state_->selected;
}

void Frame::SelectTab(int index)
{
    std::vector<std::pair<HWND, bool>> show;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (index < 0 || index >= static_cast<int>(state_->tabs.size()) || !state_->tabs[index]->alive)
            return;
        state_->selected = index;
        for (int i = 0; i < static_cast<int>(state_->tabs.size()); ++i)
            if (state_->tabs[i]->alive)
                show.emplace_back(state_->tabs[i]->window, i == index);
    }
    for (auto& [w, visible] : show)
        ShowWindow(w, visible ? SW_SHOW : SW_HIDE);
}

DWORD Frame::TabThreadId(int index) const
{
    std::lock_guard<std::mutex> g(state_->lock);
    if (index < 0 || index >= static_cast<int>(state_->tabs.size()))
        return 0;
    return state_->tabs[index]->threadId;
}

bool Frame::RunOnTab(int index, const std::function<void(IWebBrowser2*)>& work)
{
    Tab* t = nullptr;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (index < 0 || index >= static_cast<int>(state_->tabs.size()) || !state_->tabs[index]->alive)
            return false;
        t = state_->tabs[index].get();
    }
    if (t->threadId == GetCurrentThreadId()) {
        if (!t->browser)
            return false;
        work(t->browser);
        return true;
    }
    auto completion = std::make_shared<Completion>();
    auto result = completion->done.get_future();
    std::function<void(IWebBrowser2*)> copy = work;
    bool posted = PostBrowserTask(t->window, [t, copy, completion] {
        if (t->browser) {
            copy(t->browser);
            completion->Finish(true);
        }
    });
    completion.reset();
    if (!posted)
        return false;
    return result.get();
}

void Frame::CloseTab(int index)
{
    Tab* t = nullptr;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        if (index < 0 || index >= static_cast<int>(state_->tabs.size()))
            return;
        t = state_->tabs[index].get();
    }
    RunOnTab(index, [](IWebBrowser2* b) { b->Quit(); });
    if (t->thread.joinable())
        t->thread.join();
}

void Frame::Resize(int width, int height)
{
    RECT r{};
    GetWindowRect(state_->window, &r);
    MoveWindow(state_->window, r.left, r.top, width, height, TRUE);
}

}  // namespace kestrel::browser
