// The browser host: a frame with tabs, driven by line commands.
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <exdisp.h>

#include <kestrel/browser.h>

namespace iexplore {

class TabEvents;

class Host {
public:
    Host(int width, int height);
    ~Host();
    bool Ok() const { return frame_ != nullptr; }

    // Opens a tab, navigates it when a URL is given and waits for the page.
    bool NewTab(const std::string& url);
    // Runs one command line; false once the host should end.
    bool Command(const std::string& line, std::ostream& out);

private:
    // A name that is no file resolves against `base`, else the tab's page.
    bool Navigate(const std::string& url, std::ostream& out, const std::string& base = std::string());
    std::string CurrentUrl(int tab);
    // The tab's load counter, advised on first need.
    TabEvents* Events(int tab);
    bool WaitLoaded(int tab, long before, std::ostream& out);
    void Toggle(std::ostream& out);
    void Location(int location, std::ostream& out);
    bool ShowBar(int tab, const std::u16string& clsid, bool show);
    void PrintPage(int tab, std::ostream& out);
    void PrintTree(HWND window, int depth, std::ostream& out);

    std::unique_ptr<kestrel::browser::Frame> frame_;
    std::vector<TabEvents*> events_;  // by tab; released on their tab's thread
};

// "http://..." and other URLs stay; a file path becomes a file: URL, and a
// name that is no file resolves against the current page's URL.
std::string TargetUrl(const std::string& text, const std::string& current);

}  // namespace iexplore
