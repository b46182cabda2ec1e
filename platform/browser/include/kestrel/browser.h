// The browser stand-in as a host program drives it: browser objects on the
// calling thread, and a frame window whose tabs each run on a thread of their
// own with their own message loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <windows.h>
#include <exdisp.h>

namespace kestrel::browser {

enum : DWORD {
    // Create the registry's browser helper objects and site them on the browser.
    kLoadHelperObjects = 0x1,
    // Create, site and show the toolbar bands the registry lists.
    kLoadToolbars = 0x2,
    // Make documents as a version 9 browser does: white space between
    // elements is a text node, and comments are nodes outside the element
    // tree. Without it, as version 8 does: white space between elements makes
    // no node and comments are elements named "!".
    kVersion9Documents = 0x4,
};

// A top-level browser on the calling thread, which must be in a
// single-threaded apartment and run a message loop: navigation and its
// events run from that loop. Its tab window is a child of `parent`, or a
// top-level window of its own without one. Every call on the browser must
// come from the same thread.
HRESULT CreateWebBrowser(HWND parent, DWORD flags, IWebBrowser2** browser);

// The window that holds a browser's bars and document view.
HWND GetBrowserTabWindow(IWebBrowser2* browser);

// Dispatches the calling thread's messages until `done` answers true (checked
// after each message and at least every 10 ms) or `timeoutMs` pass; true when
// done.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

// A browser frame window on a thread of its own, with tabs.
class Frame {
public:
    // The frame thread starts and makes its window (class "KestrelBrowserFrame").
    static std::unique_ptr<Frame> Create(int width = 1024, int height = 768);
    // Quits every tab and ends the frame thread.
    ~Frame();

    HWND Window() const;
    // Opens a tab on a new thread with a browser that loads the helper
    // objects and the toolbars, selects it and, when a URL is given, navigates there. Returns
    // the tab's index, or -1 when the tab could not be made.
    int NewTab(const std::u16string& url = std::u16string());
    int TabCount() const;
    int SelectedTab() const;
    void SelectTab(int index);
    DWORD TabThreadId(int index) const;
    // Runs `work` on the tab's thread with its browser and waits for it; false
    // when the tab is gone.
    bool RunOnTab(int index, const std::function<void(IWebBrowser2*)>& work);
    // Quits the tab's browser and waits for its thread to end.
    void CloseTab(int index);
    // Sizes the frame window; the tabs follow.
    void Resize(int width, int height);

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    struct State;

private:
    Frame();
    std::unique_ptr<State> state_;
};

}  // namespace kestrel::browser
