// A stand-in for a browser thread's HTTP(S) tab: a window on a thread of its
// own that keeps every record posted to it.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ThreadTabs.h"

class CTabHTTP {
public:
    CTabHTTP()
    {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return window_ != nullptr; });
        SetHttpTabWindowLookup([](CTabHTTP* tab) { return tab->window_; });
    }
    ~CTabHTTP()
    {
        ::PostMessageW(window_, kQuit, 0, 0);
        thread_.join();
    }

    HWND Window() const { return window_; }

    // Every record received so far; waits until the posts already queued are in.
    std::vector<std::shared_ptr<CHTTPRequest>> Received()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        unsigned wanted = ++marksSent_;
        ::PostMessageW(window_, kMark, 0, 0);
        ready_.wait(lock, [&] { return marksSeen_ >= wanted; });
        return received_;
    }
    void Forget()
    {
        Received();
        std::lock_guard<std::mutex> lock(mutex_);
        received_.clear();
    }

private:
    static const UINT kMark = WM_USER + 301;
    static const UINT kQuit = WM_USER + 302;

    void Run()
    {
        HWND window = ::CreateWindowExW(0, u"Static", u"fake HTTP(S) tab", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        nullptr, nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            window_ = window;
        }
        ready_.notify_all();
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_HTTP_REQUEST_UPDATE) {
                auto* holder = reinterpret_cast<CHTTPRequestUpdate*>(msg.wParam);
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(*holder);
                delete holder;
            } else if (msg.message == kMark) {
                std::lock_guard<std::mutex> lock(mutex_);
                ++marksSeen_;
                ready_.notify_all();
            } else if (msg.message == kQuit) {
                break;
            }
        }
        ::DestroyWindow(window);
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    HWND window_ = nullptr;
    unsigned marksSent_ = 0, marksSeen_ = 0;
    std::vector<std::shared_ptr<CHTTPRequest>> received_;
};

// Registers a thread as a browser thread (as its helper object does) and, with
// a tab, shows that tab on it; undone at the end of the scope.
class BrowserThreadEntry {
public:
    BrowserThreadEntry(DWORD thread, CTabHTTP* tab) : thread_(thread), tab_(tab)
    {
        CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
        BrowserThreadHttpTabs.SetAt(thread, tab);
        if (tab)
            InterlockedIncrement(&CapturingTabCount);
    }
    ~BrowserThreadEntry()
    {
        CComCritSecLock<CComAutoCriticalSection> lock(ThreadTabsLock);
        BrowserThreadHttpTabs.RemoveKey(thread_);
        if (tab_)
            InterlockedDecrement(&CapturingTabCount);
    }

private:
    DWORD thread_;
    CTabHTTP* tab_;
};
