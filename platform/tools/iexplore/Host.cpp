/*
 * Drives a browser frame from text commands and answers with lines of text. Command parses one
 * line and passes the work to methods such as Navigate, Toggle and PrintTree, which act on the
 * selected tab or on the frame's window. Calls on a browser go through frame_->RunOnTab; its
 * callbacks fill locals of the caller by reference, so they must have finished when it returns.
 * Loads are followed by one TabEvents sink per tab, held in events_: the caller notes its count,
 * starts the navigation, then has WaitLoaded watch for the count to rise.
 */
#include "Host.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>
#include <exdispid.h>
#include <ocidl.h>
#include <oleidl.h>
#include <shlguid.h>

#include <kestrel/responder.h>
#include <kestrel/utf.h>

// The bar's component manager, called by its fixed slots as a module that
// does not link the bar would.
#include "ComponentInterfaces.h"


namespace iexplore {

using kestrel::browser::Frame;

namespace {

// Shared by WaitLoaded and the reload loop in Command.
constexpr DWORD kLoadTimeoutMs = 20000;

std::u16string U16(const std::string& s) { return kestrel::ToUtf16(s); }
std::string U8(const std::u16string& s) { return kestrel::ToUtf8(s); }
// The length comes from the BSTR itself, so embedded nulls survive; a null BSTR becomes an empty
// string.
std::string BstrText(BSTR b) { return b ? U8(std::u16string(b, SysStringLen(b))) : std::string(); }

// Keeps a text on one output line: a title holding a line feed shows \n instead. Working on UTF-8
// bytes is sound because bytes of longer characters are 0x80 or above and match none of the cases.
std::string Quoted(const std::u16string& text)
{
    std::string s = U8(text), out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

// Under COM's identity rule only the IUnknown pointers of two interfaces can be compared; other
// interface pointers to one object may differ. A null on either side counts as different.
bool SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b)
        return false;
    IUnknown *ua = nullptr, *ub = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    bool same = ua && ua == ub;
    if (ua)
        ua->Release();
    if (ub)
        ub->Release();
    return same;
}

}  // namespace

// Counts the loads of a tab's top document that ended, well or not.
class TabEvents final : public IDispatch {
public:
    // Connects this sink to the browser's events. Runs on the tab's thread, through Host::Events.
    // If Advise fails, point_ goes back to null, so Unadvise later does nothing; the counters then
    // stay at zero.
    explicit TabEvents(IWebBrowser2* top) : top_(top)
    {
        IConnectionPointContainer* container = nullptr;
        if (SUCCEEDED(top->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
            if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_)) &&
                FAILED(point_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
                point_->Release();
                point_ = nullptr;
            }
            container->Release();
        }
    }
    // On the tab's thread.
    void Unadvise()
    {
        if (point_) {
            // Needs point_ still alive, so the release comes after. Clearing point_ makes a second
            // call harmless.
            point_->Unadvise(cookie_);
            point_->Release();
            point_ = nullptr;
        }
    }
    long Loads() const { return loads_; }
    long Errors() const { return errors_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The event interface is a dispinterface, called through IDispatch::Invoke, so the same
        // pointer serves all three ids.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        if (n)
            *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // The browser argument comes first, so it is the last of the reversed list.
        auto fromTop = [&] {
            if (!dp || dp->cArgs == 0)
                return false;
            // DocumentComplete passes browser then URL, which arrive as rgvarg[1] and rgvarg[0];
            // with cArgs of 2 the index is 1.
            const VARIANT& v = dp->rgvarg[dp->cArgs - 1];
            IUnknown* who = v.vt == VT_DISPATCH ? v.pdispVal : v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
            return SameObject(who, top_);
        };
        // Frames inside a page raise these events too, with their own browser object; fromTop
        // keeps them out of the count.
        if (id == DISPID_DOCUMENTCOMPLETE && fromTop())
            ++loads_;
        else if (id == DISPID_NAVIGATEERROR && fromTop()) {
            // The error is counted before the load. WaitLoaded wakes on the load count, so when
            // Navigate then compares Errors() the failure is already there.
            ++errors_;
            ++loads_;
        }
        return S_OK;
    }

private:
    // Starts at 1 for the creator's reference, which Host gives up in its destructor.
    std::atomic<ULONG> refs_{1};
    // Atomic because events arrive on the tab's thread while WaitLoaded polls from the thread that
    // runs the command.
    std::atomic<long> loads_{0};
    std::atomic<long> errors_{0};
    IWebBrowser2* top_;  // not held: the sink lives within the browser's life
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// Turns what was typed into a full URL. Texts with a scheme pass unchanged, and a file that exists
// here wins over a page of the same name beside the current one.
std::string TargetUrl(const std::string& text, const std::string& current)
{
    if (text.find("://") != std::string::npos || text.rfind("about:", 0) == 0 || text.rfind("res:", 0) == 0 ||
        text.rfind("file:", 0) == 0)
        return text;
    // A name that is no file here is a page next to the current one.
    struct stat st{};
    size_t slash = current.rfind('/');
    if (stat(text.c_str(), &st) != 0 && current.find("://") != std::string::npos && slash != std::string::npos &&
        slash > current.find("://") + 2)
        return current.substr(0, slash + 1) + (text[0] == '/' ? text.substr(1) : text);
    std::string path = text;
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    return "file://" + path;
}

Host::Host(int width, int height) : frame_(Frame::Create(width, height))
{
    // A prompt that no "answer" command was waiting for takes its default;
    // the person at the terminal sees what it was.
    kestrel::Responder::Instance().SetAnswerer([](const kestrel::Prompt& prompt) -> std::optional<kestrel::Answer> {
        std::cout << "prompt " << prompt.kind << " " << Quoted(prompt.text) << " " << Quoted(prompt.caption)
                  << " (no answer given: the default)\n"
                  << std::flush;
        return std::nullopt;
    });
}

Host::~Host()
{
    // Done even without a frame, because the constructor installs the answerer in either case.
    kestrel::Responder::Instance().SetAnswerer(nullptr);
    if (!frame_)
        return;
    // The sinks go before the frame: Unadvise needs the tab's thread and a live browser, and the
    // sink's top_ is not a counted reference. Release then drops the creator's reference.
    for (int i = 0; i < static_cast<int>(events_.size()); ++i) {
        TabEvents* e = events_[i];
        if (!e)
            continue;
        frame_->RunOnTab(i, [e](IWebBrowser2*) { e->Unadvise(); });
        e->Release();
    }
    frame_.reset();
}

// Returns the tab's sink and creates it on first use. events_ is indexed by tab number, with null
// for tabs not asked about yet; a negative tab gives null.
TabEvents* Host::Events(int tab)
{
    if (tab < 0)
        return nullptr;
    // With one entry and tab 3 the vector grows to four, leaving 1 and 2 null until they are
    // needed.
    if (static_cast<int>(events_.size()) <= tab)
        events_.resize(tab + 1, nullptr);
    // Tabs that a page opened have no sink yet.
    if (!events_[tab])
        frame_->RunOnTab(tab, [&](IWebBrowser2* b) { events_[tab] = new TabEvents(b); });
    return events_[tab];
}

bool Host::NewTab(const std::string& url)
{
    int tab = frame_->NewTab();
    if (tab < 0)
        return false;
    // The sink is attached before the first navigation, so its load is counted.
    Events(tab);
    if (url.empty())
        return true;
    // Navigate works on the selected tab, so this relies on the new tab having become the selected
    // one.
    return Navigate(url, std::cout);
}

// Waits for two things: a load count above before, then a browser that reports itself complete.
// The caller must read before ahead of starting the navigation, or a quick load would already be
// included and the wait would run to its timeout.
bool Host::WaitLoaded(int tab, long before, std::ostream& out)
{
    TabEvents* events = Events(tab);
    // A steady clock keeps the limit at 20 seconds even if the system time is changed meanwhile.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoadTimeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        bool done = false;
        // The ready state alone is not enough, since it may still be complete from the previous
        // page.
        if (events && events->Loads() > before)
            frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
                READYSTATE state = READYSTATE_UNINITIALIZED;
                b->get_ReadyState(&state);
                done = state == READYSTATE_COMPLETE;
            });
        if (done)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    out << "error: the page did not finish loading\n";
    return false;
}

void Host::PrintPage(int tab, std::ostream& out)
{
    std::string url, title;
    frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
        // The getters hand over BSTRs that the caller must free; the text is copied first, and a
        // getter that fails leaves null, which gives an empty string.
        BSTR u = nullptr, t = nullptr;
        b->get_LocationURL(&u);
        b->get_LocationName(&t);
        url = BstrText(u);
        title = BstrText(t);
        SysFreeString(u);
        SysFreeString(t);
    });
    out << "page " << tab << " " << url << " " << Quoted(U16(title)) << "\n";
}

std::string Host::CurrentUrl(int tab)
{
    std::string current;
    frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
        BSTR u = nullptr;
        b->get_LocationURL(&u);
        current = BstrText(u);
        SysFreeString(u);
    });
    return current;
}

// Goes to url in the selected tab and waits for the page. base, when given, replaces the tab's own
// URL for resolving a plain page name. The result is false when the browser refuses or the wait
// times out; a load that ended in an error still returns true.
bool Host::Navigate(const std::string& url, std::ostream& out, const std::string& base)
{
    int tab = frame_->SelectedTab();
    TabEvents* events = Events(tab);
    // Both counts are taken before the browser is asked to navigate, so that only what follows is
    // compared.
    long before = events ? events->Loads() : 0;
    long errors = events ? events->Errors() : 0;
    HRESULT hr = E_FAIL;
    std::u16string target = U16(TargetUrl(url, base.empty() ? CurrentUrl(tab) : base));
    frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
        BSTR u = SysAllocStringLen(target.data(), static_cast<UINT>(target.size()));
        hr = b->Navigate(u, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(u);
    });
    if (FAILED(hr)) {
        out << "error: navigation refused (0x" << std::hex << static_cast<unsigned long>(hr) << std::dec << ")\n";
        return false;
    }
    if (!WaitLoaded(tab, before, out))
        return false;
    // A failed navigation also counts as a load, so the wait succeeds and only the error count
    // tells the two apart. The page line is printed in both cases.
    if (events && events->Errors() > errors)
        out << "error: navigation failed\n";
    PrintPage(tab, out);
    return true;
}

// hr starts as a failure, so the answer is false unless the call itself reports success.
// VariantClear frees the BSTR in id; flag owns nothing.
bool Host::ShowBar(int tab, const std::u16string& clsid, bool show)
{
    HRESULT hr = E_FAIL;
    frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
        VARIANT id, flag;
        VariantInit(&id);
        VariantInit(&flag);
        id.vt = VT_BSTR;
        id.bstrVal = SysAllocStringLen(clsid.data(), static_cast<UINT>(clsid.size()));
        flag.vt = VT_BOOL;
        flag.boolVal = show ? VARIANT_TRUE : VARIANT_FALSE;
        hr = b->ShowBrowserBar(&id, &flag, nullptr);
        VariantClear(&id);
    });
    return SUCCEEDED(hr);
}

namespace {

// The browser property under which the bar's module keeps the window's
// component manager: its address as VT_I8, not a reference.
constexpr char16_t kComponentManagerProperty[] = u"3455D989-81AF-4942-8D70-5AF74B63B37F";
// The bar's vertical band, which makes the manager when it is first shown.
constexpr char16_t kVerticalBarBand[] = u"{947E34E9-1D85-43CB-9CBF-5C492118FDD5}";

// On the tab's thread: the manager the browser keeps, or null.
IKSTComponentManager2* ManagerOf(IWebBrowser2* browser)
{
    BSTR name = SysAllocString(kComponentManagerProperty);
    VARIANT v;
    VariantInit(&v);
    IKSTComponentManager2* manager = nullptr;
    // The number is the manager's address and carries no reference, so callers must not release
    // it. They use it inside the same RunOnTab callback and look it up again for the next command.
    if (SUCCEEDED(browser->GetProperty(name, &v)) && v.vt == VT_I8)
        manager = reinterpret_cast<IKSTComponentManager2*>(static_cast<intptr_t>(v.llVal));
    VariantClear(&v);
    SysFreeString(name);
    return manager;
}

std::string HexResult(HRESULT hr)
{
    // Ten characters and the terminator fit: 0x and eight digits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

// Flips the bar through its manager when there is one, else shows the vertical band. found is kept
// apart from hr so that a missing manager and a failed toggle take different paths.
void Host::Toggle(std::ostream& out)
{
    int tab = frame_->SelectedTab();
    bool found = false, visible = false;
    HRESULT hr = E_FAIL;
    frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
        IKSTComponentManager2* manager = ManagerOf(b);
        if (!manager)
            return;
        found = true;
        // The visibility is asked for after the toggle, so the line printed tells the new state.
        hr = manager->Toggle();
        if (SUCCEEDED(hr))
            manager->IsVisible(&visible);
    });
    if (found) {
        if (FAILED(hr))
            out << "error: the component manager could not toggle the bar (" << HexResult(hr) << ")\n";
        else
            out << "bar " << (visible ? "shown" : "hidden") << " (through the component manager)\n";
        return;
    }
    // No bar in this window yet: its vertical band brings one.
    if (!ShowBar(tab, kVerticalBarBand, true)) {
        out << "error: the browser could not show the band " << U8(kVerticalBarBand) << "\n";
        return;
    }
    out << "bar shown " << U8(kVerticalBarBand) << " (through ShowBrowserBar)\n";
}

void Host::Location(int location, std::ostream& out)
{
    // Command passes the result of atoi, which is 0 for a missing or non-numeric argument, so that
    // ends here too.
    if (location < 1 || location > 3) {
        out << "error: location is 1, 2 or 3\n";
        return;
    }
    int tab = frame_->SelectedTab();
    bool found = false;
    int now = 0;
    HRESULT hr = E_FAIL;
    frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
        IKSTComponentManager2* manager = ManagerOf(b);
        if (!manager)
            return;
        found = true;
        // The location is read back after the change, and the final line shows what the manager
        // reports rather than what was requested. Unlike Toggle, this does not bring up a bar when
        // there is none.
        hr = manager->SetUILocation(location);
        if (SUCCEEDED(hr))
            manager->GetUILocation(&now);
    });
    if (!found) {
        out << "location " << location << " not set: this window has no bar yet (toggle shows it)\n";
        return;
    }
    if (FAILED(hr)) {
        out << "error: the component manager could not move the bar to location " << location << " ("
            << HexResult(hr) << ")\n";
        return;
    }
    out << "location " << now << " (through the component manager)\n";
}

// Prints a window and then its children, depth first, in the order the window list gives them.
// Each level adds two spaces, so a grandchild of the starting window is indented by four.
void Host::PrintTree(HWND window, int depth, std::ostream& out)
{
    char16_t cls[256] = {};
    // Room for 511 characters and the terminator; longer window texts are cut. Zeroed, so a window
    // without text prints as an empty string.
    char16_t text[512] = {};
    GetClassNameW(window, cls, 256);
    GetWindowTextW(window, text, 512);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << U8(std::u16string(cls)) << " id=" << GetDlgCtrlID(window) << " "
        << Quoted(text) << " " << (IsWindowVisible(window) ? "visible" : "hidden") << "\n";
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        PrintTree(child, depth + 1, out);
}

namespace {

// A person's answer to the next prompt: a button by its name or number, and
// the text as it stands (for dialogs that take text).
kestrel::Answer ParseAnswer(const std::string& text)
{
    static const std::pair<const char*, long> kButtons[] = {
        {"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
        {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO},
    };
    kestrel::Answer answer;
    // The text keeps its spelling for dialogs that take input; only the copy used for button names
    // is lowered.
    answer.text = U16(text);
    std::string lower = text;
    for (auto& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& [name, value] : kButtons)
        if (lower == name)
            answer.value = value;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: 7 sets the value to 7, while 7up leaves end on the u and
    // the value as it was.
    if (!text.empty() && end && *end == 0)
        answer.value = number;
    return answer;
}

}  // namespace

// Runs one line. Only quit returns false, which tells the caller to stop; wrong input and failed
// commands print an error and return true.
bool Host::Command(const std::string& raw, std::ostream& out)
{
    std::string line = raw;
    // Trailing blanks go first, along with the \r of a line that ended in CR LF, which would
    // otherwise become part of the last word.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
        return true;
    line = line.substr(start);
    size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    // The trimmed line does not end in a space, so after the first space there is always something
    // to find and substr gets a valid start. In "navigate   a b" the rest is "a b".
    std::string rest = space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(' ', space));
    int tab = frame_->SelectedTab();

    if (word == "quit")
        return false;
    if (word == "navigate") {
        if (rest.empty())
            out << "error: navigate URL\n";
        else
            Navigate(rest, out);
    } else if (word == "back" || word == "reload") {
        TabEvents* events = Events(tab);
        // Read before GoBack, as WaitLoaded needs a count that does not yet include the coming
        // load.
        long before = events ? events->Loads() : 0;
        HRESULT hr = E_FAIL;
        frame_->RunOnTab(tab, [&](IWebBrowser2* b) { hr = word == "back" ? b->GoBack() : b->Refresh(); });
        if (FAILED(hr)) {
            out << "error: " << (word == "back" ? "no page to go back to" : "nothing to reload") << "\n";
        } else if (word == "back") {
            if (WaitLoaded(tab, before, out))
                PrintPage(tab, out);
        } else {
            // A reload fires no completion of its own: it is done once the
            // browser and every frame are complete again.
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoadTimeoutMs);
            bool done = false;
            while (!done && std::chrono::steady_clock::now() < until) {
                // The pause comes before the check, so the state is not read straight after
                // Refresh.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                frame_->RunOnTab(tab, [&](IWebBrowser2* b) {
                    READYSTATE state = READYSTATE_UNINITIALIZED;
                    b->get_ReadyState(&state);
                    done = state == READYSTATE_COMPLETE;
                });
            }
            if (done)
                PrintPage(tab, out);
            else
                out << "error: the page did not finish loading\n";
        }
    } else if (word == "toggle") {
        Toggle(out);
    } else if (word == "location") {
        Location(std::atoi(rest.c_str()), out);
    } else if (word == "resize") {
        int w = 0, h = 0;
        // Both numbers must be read and be positive: 800x600 passes, while 800 alone gives a count
        // of 1 and the error.
        if (std::sscanf(rest.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            out << "error: resize WxH\n";
        } else {
            frame_->Resize(w, h);
            // The size printed is measured from the window, so it shows what the frame became and
            // not just what was asked.
            RECT r{};
            GetWindowRect(frame_->Window(), &r);
            out << "size " << (r.right - r.left) << "x" << (r.bottom - r.top) << "\n";
        }
    } else if (word == "answer") {
        // The answer waits in a queue, so this command has to come before the one that raises the
        // prompt.
        kestrel::Responder::Instance().QueueAnswer("", ParseAnswer(rest));
        out << "answer queued " << Quoted(U16(rest)) << "\n";
    } else if (word == "tree") {
        PrintTree(frame_->Window(), 0, out);
        // Then the other windows on the screen: the bar's own window when it
        // is detached, dialogs and the like.
        struct Walk {
            Host* host;
            std::ostream* out;
        } walk{this, &out};
        // EnumWindows takes a plain function, so the lambda captures nothing and its context
        // travels in the LPARAM. walk may live on the stack because the calls are over when
        // EnumWindows returns.
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* w = reinterpret_cast<Walk*>(data);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                // Leaves out the frame, which is printed above, the windows of other processes and
                // hidden ones.
                if (window != w->host->frame_->Window() && process == GetCurrentProcessId() &&
                    IsWindowVisible(window))
                    w->host->PrintTree(window, 0, *w->out);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&walk));
        out << "end of tree\n";
    } else if (word == "newtab") {
        // A page name opens next to the page of the tab the command came from.
        std::string base = CurrentUrl(tab);
        // The tab is opened empty and navigated separately, because NewTab with a URL would write
        // to std::cout instead of out and could not pass base. The new tab has no page of its own
        // to resolve a name against.
        if (NewTab(std::string()) && !rest.empty())
            Navigate(rest, out, base);
        out << "tab " << frame_->SelectedTab() << " of " << frame_->TabCount() << "\n";
    } else {
        out << "error: unknown command " << word
            << " (navigate URL, back, reload, toggle, location 1|2|3, resize WxH, answer TEXT, tree, "
               "newtab [URL], quit)\n";
    }
    // Flushed after each command, so a program reading the other end is not left waiting for a
    // buffered reply.
    out.flush();
    return true;
}

}  // namespace iexplore
