// The browser object: navigation with its events, frames as nested browsers,
// properties, explorer bars, helper objects and the optical zoom.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "browser_internal.h"

#include <docobj.h>
#include <exdispid.h>
#include <shlguid.h>

#include <kestrel/browser.h>
#include <kestrel/utf.h>

namespace kestrel::browser {

namespace {

constexpr char16_t kTabClass[] = u"KestrelBrowserTab";
// Programs that look for an HTML view by its window class look for this name, so it is part of the
// outside behaviour.
constexpr char16_t kViewClass[] = u"Internet Explorer_Server";
constexpr char16_t kBarClass[] = u"KestrelBrowserBar";
constexpr char16_t kToolbarsClass[] = u"KestrelBrowserToolbars";
// Upper limits in pixels for the left and the bottom bar. Layout gives a bar at most half of the
// tab's width, or half of the height below the toolbars.
constexpr int kVerticalBarWidth = 300;
constexpr int kBottomBarHeight = 250;

// The system gives the same number for this string in every call, so the poster and the window
// procedure agree. Registration can fail with 0, hence the test for 0 where the message is
// received.
UINT TaskMessage()
{
    static UINT message = RegisterWindowMessageW(u"KestrelBrowserTask");
    return message;
}

// Declared ahead because RegisterClasses needs the addresses while WebBrowser is not yet complete;
// the bodies follow the class.
LRESULT CALLBACK TabWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ViewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK PlainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_SIZE) {
        // A bar host keeps its band's window filling it.
        if (HWND child = GetWindow(hwnd, GW_CHILD))
            MoveWindow(child, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterClasses()
{
    static std::once_flag once;
    // Several browsers can be made in one process, and the classes are registered by the first.
    // One structure is reused, with the procedure and the name changed before each registration.
    std::call_once(once, [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TabWndProc;
        wc.lpszClassName = kTabClass;
        RegisterClassW(&wc);
        wc.lpfnWndProc = ViewWndProc;
        wc.lpszClassName = kViewClass;
        RegisterClassW(&wc);
        wc.lpfnWndProc = PlainWndProc;
        wc.lpszClassName = kBarClass;
        RegisterClassW(&wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kToolbarsClass;
        RegisterClassW(&wc);
    });
}

std::u16string GuidText(REFGUID g)
{
    // A braced identifier takes 38 characters and a terminator, which fits in 40. The text serves
    // both as a registry key part and as the property name of a band.
    char16_t text[40] = {};
    StringFromGUID2(g, text, 40);
    return text;
}

// Arguments of one event call, in the order the event declares them; kept
// alive for the call, and read back after it for the by-reference ones.
class EventArgs {
public:
    ~EventArgs()
    {
        // Only the variants in owned_ are cleared. args_ and reversed_ hold plain copies of the
        // same pointers, and clearing those too would free strings twice.
        for (auto& v : owned_)
            VariantClear(&v);
    }
    // The pointer is borrowed without AddRef, so the object must outlive the event call.
    void Dispatch(IDispatch* d)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = d;
        args_.push_back(v);
    }
    // A string variant by reference.
    void TextRef(const std::u16string& s)
    {
        VARIANT& inner = Own();
        inner.vt = VT_BSTR;
        inner.bstrVal = AllocBstr(s);
        VariantRef(&inner);
    }
    // Passes the address of the inner variant, not a copy, so the inner one must stay where it is
    // until the call is over.
    void VariantRef(VARIANT* inner)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = inner;
        args_.push_back(v);
    }
    void IntRef(LONG n)
    {
        VARIANT& inner = Own();
        inner.vt = VT_I4;
        inner.lVal = n;
        VariantRef(&inner);
    }
    void EmptyRef() { VariantRef(&Own()); }
    // The cancel flag: a boolean by reference, starting false.
    VARIANT_BOOL* BoolRef()
    {
        // The address of this flag goes into the argument and back to the caller, who reads it
        // after Fire. It holds as long as the EventArgs object does, so read it before that goes
        // out of scope.
        flags_.push_back(VARIANT_FALSE);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_BOOL;
        v.pboolVal = &flags_.back();
        args_.push_back(v);
        return &flags_.back();
    }
    void Bool(bool b)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        args_.push_back(v);
    }
    void Text(const std::u16string& s)
    {
        // The string belongs to the entry in owned_; the argument list gets a shallow copy that is
        // not freed by itself.
        VARIANT& v = Own();
        v.vt = VT_BSTR;
        v.bstrVal = AllocBstr(s);
        args_.push_back(v);
    }
    // Dispatch wants the last argument first.
    DISPPARAMS Params()
    {
        // The result points into reversed_, so it is good until the next Params call or the end of
        // this object. Arguments added afterwards are not in it.
        reversed_.assign(args_.rbegin(), args_.rend());
        DISPPARAMS dp{};
        dp.rgvarg = reversed_.empty() ? nullptr : reversed_.data();
        dp.cArgs = static_cast<UINT>(reversed_.size());
        return dp;
    }

private:
    VARIANT& Own()
    {
        owned_.emplace_back();
        VariantInit(&owned_.back());
        return owned_.back();
    }
    // Deques, because adding at the end leaves existing elements in place. The by-reference
    // arguments hold addresses of these elements, which a growing vector would invalidate.
    std::deque<VARIANT> owned_;
    std::deque<VARIANT_BOOL> flags_;
    std::vector<VARIANT> args_;
    std::vector<VARIANT> reversed_;
};

// The shell browser's window as its service gives it: the tab window, whose
// parent is the frame.
class ShellBrowserWindow final : public IOleWindow {
public:
    // Starts with one reference, held by whoever made it; QueryService gives that one up after
    // asking for the wanted interface.
    explicit ShellBrowserWindow(HWND window) : window_(window) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IOleWindow)
            return E_NOINTERFACE;
        *ppv = static_cast<IOleWindow*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        ULONG n = refs_.Drop();
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetWindow(HWND* hwnd) override
    {
        if (!hwnd)
            return E_POINTER;
        *hwnd = window_;
        return window_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }

private:
    RefCount refs_;
    HWND window_;
};

}  // namespace

// A browser is either the top one, which owns the tab window, the sinks, the history and the bars,
// or a frame, which has only a view and a document and turns to top_ for the rest. Navigate and
// Refresh post a task to the tab window; from the message loop it runs RunNavigation or
// RunRefresh, which call Load. Load fires the events, replaces the document and loads its sheets,
// resources and frames. Sinks and bands can call back in at many points, so quit_ is tested again
// after such calls.
class WebBrowser final : public IWebBrowser2,
                         public IConnectionPointContainer,
                         public IServiceProvider,
                         public IOleClientSite,
                         public IOleCommandTarget {
public:
    // A top-level browser with its tab window under `parent`.
    WebBrowser(HWND parent, DWORD flags) : top_(this), version9_((flags & kVersion9Documents) != 0)
    {
        RegisterClasses();
        // Without a parent the tab is a popup of its own, with the default size below; with one it
        // is a child filling the parent's client area.
        DWORD style = WS_CLIPCHILDREN | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP);
        RECT rc{0, 0, 1024, 768};
        if (parent)
            GetClientRect(parent, &rc);
        tab_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kTabClass, u"", style, 0, 0, rc.right, rc.bottom, parent,
                               nullptr, nullptr, nullptr);
        // Set after creation, so messages sent while the window is being made find a null pointer.
        // The window procedures allow for that.
        SetWindowLongPtrW(tab_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        view_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kViewClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, rc.right,
                                rc.bottom, tab_, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        for (int i = 0; i < 2; ++i) {
            // The hosts start hidden and without size. Index 0 is the bar at the left and index 1
            // the one at the bottom; their child identifiers are 1 and 2, and the toolbar host has
            // 3.
            bars_[i].host = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kBarClass, u"", WS_CHILD | WS_CLIPCHILDREN, 0,
                                            0, 0, 0, tab_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)),
                                            nullptr, nullptr);
        }
        toolbarHost_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kToolbarsClass, u"", WS_CHILD | WS_CLIPCHILDREN, 0, 0,
                                       0, 0, tab_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(3)), nullptr,
                                       nullptr);
        // The windows must exist before helper objects and toolbars load, since these receive the
        // browser or the toolbar host in their site call and may use it at once.
        Layout();
        if (flags & kLoadHelperObjects)
            LoadHelperObjects();
        if (flags & kLoadToolbars)
            LoadToolbars();
    }

    // A frame's browser inside `parent`'s document.
    WebBrowser(WebBrowser* parent, std::u16string name)
        : top_(parent->top_), parent_(parent), name_(std::move(name)), version9_(parent->version9_)
    {
        // A frame's view is a child of the parent's view and starts with no size. The frame has no
        // tab window, so its tasks must be posted through top_.
        view_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kViewClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                parent->view_, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    bool IsTop() const { return top_ == this; }
    // Gives the top browser's tab for a frame as well, and null once Quit has run.
    HWND TabWindow() const { return top_->tab_; }
    IWebBrowser2* Iface() { return this; }

    // ---- IUnknown ----
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The IUnknown answer must be the same pointer on each request, since COM compares objects
        // by it. Connection points are offered only by the top browser, where the sinks are kept.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser ||
            riid == IID_IWebBrowserApp || riid == IID_IWebBrowser2)
            *ppv = static_cast<IWebBrowser2*>(this);
        else if (riid == IID_IConnectionPointContainer && IsTop())
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IOleClientSite)
            *ppv = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleCommandTarget)
            *ppv = static_cast<IOleCommandTarget*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = refs_.Drop();
        if (!n)
            delete this;
        return n;
    }

    // ---- IDispatch ----
    KESTREL_DISPATCH_WITHOUT_TYPE_INFO

    // ---- IWebBrowser ----
    STDMETHODIMP GoBack() override { return top_->StepHistory(-1); }
    STDMETHODIMP GoForward() override { return top_->StepHistory(1); }
    // A null address becomes about:blank in Navigate, so that is the home page.
    STDMETHODIMP GoHome() override { return Navigate(nullptr, nullptr, nullptr, nullptr, nullptr); }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT*, VARIANT*) override
    {
        // Once the browser has quit, its tab window is gone and no task could be delivered.
        if (top_->quit_)
            return E_FAIL;
        std::u16string text = url ? FromBstr(url) : u"about:blank";
        WebBrowser* where = this;
        std::u16string frameName = VariantText(target);
        // _parent of a top browser is the browser itself, and a name that no frame carries leaves
        // the navigation in this browser.
        if (!frameName.empty() && frameName != u"_self") {
            if (frameName == u"_top" || frameName == u"_parent")
                where = frameName == u"_top" ? top_ : (parent_ ? parent_ : this);
            else if (WebBrowser* named = top_->FindFrame(frameName))
                where = named;
        }
        bool noHistory = false;
        LONG navFlags = 0;
        // Flags count when given directly or as a variant by reference; any other type is read as
        // no flags.
        if (flags && (flags->vt == VT_I4 || flags->vt == VT_INT))
            navFlags = flags->lVal;
        else if (flags && flags->vt == (VT_BYREF | VT_VARIANT) && flags->pvarVal && flags->pvarVal->vt == VT_I4)
            navFlags = flags->pvarVal->lVal;
        noHistory = (navFlags & navNoHistory) != 0;
        if (navFlags & (navOpenInNewWindow | navOpenInNewTab | navOpenInBackgroundTab)) {
            // Only a browser of a frame window can open another.
            if (!top_->newWindow_)
                return E_FAIL;
            // The handler takes over completely: nothing is posted, and this browser keeps its
            // document.
            top_->newWindow_(ToUtf16(NormaliseUrl(ToUtf8(text))));
            return S_OK;
        }
        // The task holds a reference because a frame can be dropped from its document before the
        // task runs. The address is copied as well, so the caller may free its string at once.
        Ref<WebBrowser> keep(where);
        std::string target8 = NormaliseUrl(ToUtf8(text));
        // S_OK means the navigation is queued, not done. It runs when the thread next handles
        // messages, so BeforeNavigate2 does not fire inside this call.
        top_->Post([keep, target8, noHistory] { keep->RunNavigation(target8, noHistory); });
        return S_OK;
    }
    STDMETHODIMP Refresh() override { return Refresh2(nullptr); }
    // The refresh level is not read: every level does the same full reload, queued like a
    // navigation.
    STDMETHODIMP Refresh2(VARIANT*) override
    {
        if (top_->quit_)
            return E_FAIL;
        Ref<WebBrowser> keep(this);
        top_->Post([keep] { keep->RunRefresh(); });
        return S_OK;
    }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP get_Application(IDispatch** p) override { return PutDispatch(top_, p); }
    STDMETHODIMP get_Parent(IDispatch** p) override { return PutDispatch(parent_ ? parent_ : this, p); }
    STDMETHODIMP get_Container(IDispatch** p) override
    {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        return S_OK;
    }
    // Gives S_OK with null before the first document and after Quit, so callers must test the
    // pointer as well as the result.
    STDMETHODIMP get_Document(IDispatch** p) override
    {
        if (!p)
            return E_POINTER;
        *p = doc_ ? doc_->Html() : nullptr;
        if (*p)
            (*p)->AddRef();
        return S_OK;
    }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL* p) override { return PutBool(p, IsTop()); }
    STDMETHODIMP get_Type(BSTR* p) override { return PutBstr(p, doc_ ? u"HTML Document" : u""); }
    STDMETHODIMP get_Left(LONG* p) override { return RectPart(p, 0); }
    STDMETHODIMP put_Left(LONG v) override { return MoveTop(v, -1, -1, -1); }
    STDMETHODIMP get_Top(LONG* p) override { return RectPart(p, 1); }
    STDMETHODIMP put_Top(LONG v) override { return MoveTop(-1, v, -1, -1); }
    STDMETHODIMP get_Width(LONG* p) override { return RectPart(p, 2); }
    STDMETHODIMP put_Width(LONG v) override { return MoveTop(-1, -1, v, -1); }
    STDMETHODIMP get_Height(LONG* p) override { return RectPart(p, 3); }
    STDMETHODIMP put_Height(LONG v) override { return MoveTop(-1, -1, -1, v); }
    // A document without a title is named by its address.
    STDMETHODIMP get_LocationName(BSTR* p) override
    {
        std::u16string title = doc_ ? doc_->Title() : std::u16string();
        return PutBstr(p, title.empty() ? url_ : title);
    }
    STDMETHODIMP get_LocationURL(BSTR* p) override { return PutBstr(p, url_); }
    // With no document yet the answer is false, even while the first one is being fetched;
    // get_ReadyState shows that state.
    STDMETHODIMP get_Busy(VARIANT_BOOL* p) override { return PutBool(p, ready_ != READYSTATE_COMPLETE && doc_); }

    // ---- IWebBrowserApp ----
    STDMETHODIMP Quit() override;
    STDMETHODIMP ClientToWindow(int*, int*) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR name, VARIANT value) override
    {
        if (!IsTop())
            return top_->PutProperty(name, value);
        if (!name)
            return E_INVALIDARG;
        std::u16string key = FromBstr(name);
        // The entry is made if missing. The old value is cleared first, since the map holds plain
        // variants that release nothing by themselves.
        VARIANT& slot = properties_[key];
        VariantClear(&slot);
        HRESULT hr = VariantCopy(&slot, &value);
        if (FAILED(hr))
            return hr;
        // The event comes after the value is stored, so a sink that asks for the property by this
        // name reads the new value.
        EventArgs args;
        args.Text(key);
        Fire(DISPID_PROPERTYCHANGE, args);
        return S_OK;
    }
    STDMETHODIMP GetProperty(BSTR name, VARIANT* value) override
    {
        if (!IsTop())
            return top_->GetProperty(name, value);
        if (!name || !value)
            return E_INVALIDARG;
        VariantInit(value);
        auto it = properties_.find(FromBstr(name));
        // An unknown name is no error: the caller gets S_OK and an empty variant, the same as for
        // a property that was set to empty.
        if (it == properties_.end())
            return S_OK;
        return VariantCopy(value, &it->second);
    }
    STDMETHODIMP get_Name(BSTR* p) override { return PutBstr(p, u"Web Browser"); }
    STDMETHODIMP get_HWND(SHANDLE_PTR* p) override
    {
        if (!p)
            return E_POINTER;
        *p = 0;
        // A frame has no window to report here and fails. The top browser gives the outermost
        // window around its tab, not the tab itself.
        if (!IsTop() || !tab_)
            return E_FAIL;
        HWND root = GetAncestor(tab_, GA_ROOT);
        *p = reinterpret_cast<SHANDLE_PTR>(root ? root : tab_);
        return S_OK;
    }
    STDMETHODIMP get_FullName(BSTR* p) override
    {
        char16_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        return PutBstr(p, path);
    }
    STDMETHODIMP get_Path(BSTR* p) override
    {
        char16_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::u16string s = path;
        auto slash = s.find_last_of(u"/\\");
        return PutBstr(p, slash == std::u16string::npos ? s : s.substr(0, slash + 1));
    }
    STDMETHODIMP get_Visible(VARIANT_BOOL* p) override
    {
        HWND root = top_->tab_ ? GetAncestor(top_->tab_, GA_ROOT) : nullptr;
        return PutBool(p, root && IsWindowVisible(root));
    }
    STDMETHODIMP put_Visible(VARIANT_BOOL v) override
    {
        HWND root = top_->tab_ ? GetAncestor(top_->tab_, GA_ROOT) : nullptr;
        if (!root)
            return E_FAIL;
        ShowWindow(root, v ? SW_SHOW : SW_HIDE);
        return S_OK;
    }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL* p) override { return PutBool(p, top_->statusBar_); }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL v) override
    {
        // The bar, text and silent settings are only stored, in the top browser, so a value set
        // through one frame is read back through all of them.
        top_->statusBar_ = v != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP get_StatusText(BSTR* p) override { return PutBstr(p, top_->statusText_); }
    STDMETHODIMP put_StatusText(BSTR v) override
    {
        top_->statusText_ = FromBstr(v);
        return S_OK;
    }
    STDMETHODIMP get_ToolBar(int* p) override
    {
        if (!p)
            return E_POINTER;
        *p = top_->toolBar_;
        return S_OK;
    }
    STDMETHODIMP put_ToolBar(int v) override
    {
        top_->toolBar_ = v;
        return S_OK;
    }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL* p) override { return PutBool(p, top_->menuBar_); }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL v) override
    {
        top_->menuBar_ = v != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL* p) override { return PutBool(p, false); }
    // Accepted without effect: the getter keeps its fixed answer. The same holds for the offline,
    // registration, theater, address bar and resizable pairs below.
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return S_OK; }

    // ---- IWebBrowser2 ----
    STDMETHODIMP Navigate2(VARIANT* url, VARIANT* flags, VARIANT* target, VARIANT* post, VARIANT* headers) override
    {
        if (!url)
            return E_INVALIDARG;
        // Navigate makes its own copy of the text before posting, so the string can be freed as
        // soon as it returns.
        BSTR text = AllocBstr(VariantText(url));
        HRESULT hr = Navigate(text, flags, target, post, headers);
        SysFreeString(text);
        return hr;
    }
    STDMETHODIMP QueryStatusWB(OLECMDID id, OLECMDF* f) override
    {
        if (!f)
            return E_POINTER;
        // Asks QueryStatus about a single command with no group; the flags stay 0 if that fails.
        OLECMD cmd{static_cast<ULONG>(id), 0};
        HRESULT hr = QueryStatus(nullptr, 1, &cmd, nullptr);
        *f = static_cast<OLECMDF>(cmd.cmdf);
        return hr;
    }
    STDMETHODIMP ExecWB(OLECMDID id, OLECMDEXECOPT opt, VARIANT* in, VARIANT* out) override
    {
        return Exec(nullptr, static_cast<DWORD>(id), static_cast<DWORD>(opt), in, out);
    }
    STDMETHODIMP ShowBrowserBar(VARIANT* clsid, VARIANT* show, VARIANT* size) override;
    STDMETHODIMP get_ReadyState(READYSTATE* p) override
    {
        if (!p)
            return E_POINTER;
        *p = ready_;
        return S_OK;
    }
    STDMETHODIMP get_Offline(VARIANT_BOOL* p) override { return PutBool(p, false); }
    STDMETHODIMP put_Offline(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP get_Silent(VARIANT_BOOL* p) override { return PutBool(p, top_->silent_); }
    STDMETHODIMP put_Silent(VARIANT_BOOL v) override
    {
        top_->silent_ = v != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL* p) override { return PutBool(p, false); }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL* p) override { return PutBool(p, false); }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL* p) override { return PutBool(p, false); }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL* p) override { return PutBool(p, true); }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL* p) override { return PutBool(p, true); }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return S_OK; }

    // ---- IConnectionPointContainer: DWebBrowserEvents2 only ----
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override;

    // ---- IServiceProvider ----
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The application service is the top browser; the browser services
        // are the browser asked, a frame's own for a frame.
        if (service == SID_SWebBrowserApp)
            return top_->QueryInterface(riid, ppv);
        if (service == IID_IWebBrowser2 || service == IID_IWebBrowser)
            return QueryInterface(riid, ppv);
        if (service == SID_SShellBrowser) {
            auto* shell = new ShellBrowserWindow(TabWindow());
            // The new object starts with one reference. A successful query adds the caller's, and
            // the release below drops the first; if the query fails, that release frees the
            // object.
            HRESULT hr = shell->QueryInterface(riid, ppv);
            shell->Release();
            return hr;
        }
        return E_NOINTERFACE;
    }

    // ---- IOleClientSite: the site of the document ----
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** p) override
    {
        if (p)
            *p = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // ---- IOleCommandTarget: the optical zoom ----
    STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD cmds[], OLECMDTEXT*) override
    {
        // A null group and GUID_NULL both mean the standard commands, the only ones known here.
        if (group && *group != GUID_NULL)
            return OLECMDERR_E_UNKNOWNGROUP;
        if (!cmds)
            return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            ULONG id = cmds[i].cmdID;
            bool known = id == OLECMDID_OPTICAL_ZOOM || id == OLECMDID_OPTICAL_GETZOOMRANGE ||
                         id == OLECMDID_REFRESH || id == OLECMDID_STOP;
            cmds[i].cmdf = known ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : 0;
        }
        return S_OK;
    }
    STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD, VARIANT* in, VARIANT* out) override
    {
        if (group && *group != GUID_NULL)
            return OLECMDERR_E_UNKNOWNGROUP;
        switch (id) {
        case OLECMDID_OPTICAL_ZOOM: {
            WebBrowser* t = top_;
            // Input of another type changes nothing, so a call with only `out` reads the current
            // zoom. A value outside 10 to 1000 is refused before anything is stored or returned.
            // The zoom is the top browser's, so a frame sets it for the whole page.
            if (in && in->vt == VT_I4) {
                if (in->lVal < 10 || in->lVal > 1000)
                    return E_INVALIDARG;
                t->zoom_ = in->lVal;
            }
            if (out) {
                // The old contents are released, so the caller must pass an initialised variant.
                VariantClear(out);
                out->vt = VT_I4;
                out->lVal = t->zoom_;
            }
            return S_OK;
        }
        case OLECMDID_OPTICAL_GETZOOMRANGE:
            if (out) {
                VariantClear(out);
                out->vt = VT_I4;
                // The lower limit is in the low word and the upper in the high word: 1000 * 65536
                // + 10 = 65536010. Keep it in step with the range tested for the zoom command.
                out->lVal = MAKELONG(10, 1000);
            }
            return S_OK;
        case OLECMDID_REFRESH:
            return Refresh();
        case OLECMDID_STOP:
            return Stop();
        default:
            return OLECMDERR_E_NOTSUPPORTED;
        }
    }

    // ---- the browser's own work ----
    void Post(std::function<void()> work) { PostBrowserTask(tab_, std::move(work)); }
    void Layout();
    void Close();  // frames: let go of the document and the top
    // A borrowed pointer: hold a reference if the use can run code that starts another load.
    Document* Doc() { return doc_.get(); }
    void OnBandFocus(IUnknown*, BOOL) {}
    void CloseAllBars();
    void SetQuitHandler(std::function<void()> handler) { onQuit_ = std::move(handler); }
    // Without this handler, Navigate refuses the flags that ask for a new window or tab.
    void SetNewWindowHandler(std::function<void(const std::u16string&)> handler) { newWindow_ = std::move(handler); }

    // A band in its place, with the interfaces used to drive it. `site` is a BandSiteImpl stored
    // through its IOleWindow base, which the casts in CloseBar and CloseToolbars rely on. `host`
    // belongs to the place and outlives the band; `shown` is false for a hidden band that is still
    // sited.
    struct Bar {
        CLSID clsid{};
        Ref<IUnknown> band;
        Ref<IObjectWithSite> withSite;
        Ref<IDockingWindow> dock;
        Ref<IUnknown> site;
        HWND host = nullptr;
        bool shown = false;
    };

private:
    ~WebBrowser()
    {
        // A browser can be released without Quit, so the document, the property values and the
        // windows are let go here too. After Quit these are already empty or null.
        if (doc_)
            doc_->Detach();
        for (auto& [k, v] : properties_)
            VariantClear(&v);
        // A parent's end destroys its child windows, so a stored handle may already be dead; hence
        // the IsWindow test.
        if (view_ && IsWindow(view_))
            DestroyWindow(view_);
        if (IsTop() && tab_ && IsWindow(tab_))
            DestroyWindow(tab_);
    }

    static HRESULT PutBool(VARIANT_BOOL* p, bool v)
    {
        if (!p)
            return E_POINTER;
        *p = v ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT PutDispatch(WebBrowser* b, IDispatch** p)
    {
        if (!p)
            return E_POINTER;
        *p = static_cast<IWebBrowser2*>(b);
        // The caller's reference; every object handed out through an IDispatch pointer here must
        // be released by its receiver.
        b->AddRef();
        return S_OK;
    }
    // `part` is 0 for left, 1 for top, 2 for width and 3 for height of the outermost window, in
    // screen coordinates. A window from 100 to 900 has the width 800.
    HRESULT RectPart(LONG* p, int part)
    {
        if (!p)
            return E_POINTER;
        HWND root = top_->tab_ ? GetAncestor(top_->tab_, GA_ROOT) : nullptr;
        RECT r{};
        if (!root || !GetWindowRect(root, &r))
            return E_FAIL;
        *p = part == 0 ? r.left : part == 1 ? r.top : part == 2 ? r.right - r.left : r.bottom - r.top;
        return S_OK;
    }
    HRESULT MoveTop(LONG x, LONG y, LONG w, LONG h)
    {
        HWND root = top_->tab_ ? GetAncestor(top_->tab_, GA_ROOT) : nullptr;
        RECT r{};
        if (!root || !GetWindowRect(root, &r))
            return E_FAIL;
        // A negative value keeps the present one, which is how the single setters change one side
        // and pass -1 for the others. A negative position therefore cannot be set this way.
        MoveWindow(root, x < 0 ? r.left : x, y < 0 ? r.top : y, w < 0 ? r.right - r.left : w,
                   h < 0 ? r.bottom - r.top : h, TRUE);
        return S_OK;
    }

    WebBrowser* FindFrame(const std::u16string& name)
    {
        if (!doc_)
            return nullptr;
        // Goes depth first: a frame is compared before its own inner frames, and those before its
        // next sibling. The first match wins, without regard to case, and the pointer comes
        // without a reference.
        for (WebBrowser* f : doc_->Frames()) {
            if (EqualsNoCase(f->name_, name))
                return f;
            if (WebBrowser* inner = f->FindFrame(name))
                return inner;
        }
        return nullptr;
    }

    HRESULT StepHistory(int step)
    {
        // Worked out as a signed number so that a step back from entry 0 gives -1 and fails.
        // Failing at either end leaves the position as it was.
        long at = historyAt_ + step;
        if (at < 0 || at >= static_cast<long>(history_.size()))
            return E_FAIL;
        // The position moves now, before the load runs, so two quick GoBack calls go back two
        // entries. The navigation is told to leave the history alone, as this is its bookkeeping
        // already done.
        historyAt_ = at;
        std::string url = history_[static_cast<size_t>(at)];
        Ref<WebBrowser> keep(this);
        Post([keep, url] { keep->RunNavigation(url, true); });
        return S_OK;
    }

    // Calls every advised sink; the sinks and the browser are held for the call.
    void Fire(DISPID id, EventArgs& args)
    {
        WebBrowser* t = top_;
        Ref<WebBrowser> keep(t);
        // A copy of the list, because a sink may advise or unadvise during its call and so change
        // sinks_. The references keep each sink alive until the round is over, even one removed
        // meanwhile.
        std::vector<Ref<IDispatch>> sinks;
        for (auto& [cookie, sink] : t->sinks_)
            sinks.push_back(sink);
        // All sinks get the same arguments, so a later sink sees the cancel flag as an earlier one
        // left it.
        DISPPARAMS dp = args.Params();
        for (auto& sink : sinks) {
            VARIANT result;
            VariantInit(&result);
            // The result of the call is not looked at: a failing sink does not keep the others
            // from being called.
            sink->Invoke(id, IID_NULL, 0x0400, DISPATCH_METHOD, &dp, &result, nullptr, nullptr);
            VariantClear(&result);
        }
    }
    void FireSimple(DISPID id)
    {
        EventArgs args;
        Fire(id, args);
    }
    // True when a sink cancelled.
    bool FireBeforeNavigate2(const std::string& url)
    {
        EventArgs args;
        // The order follows the event's declaration: browser, address, flags, frame name, post
        // data, headers, cancel. Params turns it round for Invoke. The browser passed is the one
        // navigating, so sinks can tell a frame from the top.
        args.Dispatch(static_cast<IWebBrowser2*>(this));
        args.TextRef(ToUtf16(url));
        args.IntRef(0);
        args.TextRef(IsTop() ? u"" : name_);
        args.EmptyRef();
        args.TextRef(u"");
        VARIANT_BOOL* cancel = args.BoolRef();
        Fire(DISPID_BEFORENAVIGATE2, args);
        return *cancel != VARIANT_FALSE;
    }
    // NavigateComplete2 and DocumentComplete take the same two arguments, the browser and the
    // address.
    void FireUrlEvent(DISPID id, const std::string& url)
    {
        EventArgs args;
        args.Dispatch(static_cast<IWebBrowser2*>(this));
        args.TextRef(ToUtf16(url));
        Fire(id, args);
    }
    bool FireNavigateError(const std::string& url, LONG status)
    {
        EventArgs args;
        args.Dispatch(static_cast<IWebBrowser2*>(this));
        args.TextRef(ToUtf16(url));
        args.TextRef(IsTop() ? u"" : name_);
        // The status is the HTTP code when the server answered and the fetch error otherwise, as
        // Load chooses it.
        args.IntRef(status);
        VARIANT_BOOL* cancel = args.BoolRef();
        Fire(DISPID_NAVIGATEERROR, args);
        return *cancel != VARIANT_FALSE;
    }
    bool FireFileDownload()
    {
        EventArgs args;
        args.Bool(true);
        VARIANT_BOOL* cancel = args.BoolRef();
        Fire(DISPID_FILEDOWNLOAD, args);
        return *cancel != VARIANT_FALSE;
    }

    // A navigation uses the defaults, with noHistory as asked for. A refresh turns off the
    // navigation events and the history entry. A frame's load turns off the download events and
    // the history entry, and takes its navigation events from the load around it.
    struct LoadOptions {
        bool downloadEvents = true;    // DownloadBegin/DownloadComplete around the load
        bool navigationEvents = true;  // NavigateComplete2 and DocumentComplete, and frames' BeforeNavigate2
        bool noHistory = false;
        bool blockFiles = false;       // the load comes from a page on the web
    };

    void RunNavigation(const std::string& url, bool noHistory)
    {
        // Quit may have run between the posting and now.
        if (top_->quit_)
            return;
        // A sink may drop the last outside reference to the frame or the top browser while this
        // runs; these two keep both until the end.
        Ref<WebBrowser> keep(this), keepTop(top_);
        if (FireBeforeNavigate2(url) || top_->quit_)
            return;
        // Twelve characters are enough for the longer prefix, "javascript:" with eleven. Sinks
        // have already been told of a script address by now; it is then dropped and the present
        // document stays.
        std::string lower = url.substr(0, 12);
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.rfind("javascript:", 0) == 0 || lower.rfind("vbscript:", 0) == 0)
            return;
        LoadOptions opt;
        opt.noHistory = noHistory;
        Load(url, opt);
    }

    void RunRefresh()
    {
        // With no address nothing has been loaded yet, so there is nothing to repeat.
        if (top_->quit_ || url_.empty())
            return;
        Ref<WebBrowser> keep(this), keepTop(top_);
        LoadOptions opt;
        opt.navigationEvents = false;
        opt.noHistory = true;
        // Marks this browser and its frames before the load, so a sink that reads the ready state
        // at DownloadBegin sees loading throughout.
        MarkLoading();
        Load(ToUtf8(url_), opt);
    }

    void MarkLoading()
    {
        ready_ = READYSTATE_LOADING;
        if (doc_)
            for (WebBrowser* f : doc_->Frames())
                f->MarkLoading();
    }

    static bool Displayable(const std::string& type)
    {
        // The comparison is exact, with no regard for case variants or parameters, so it expects a
        // bare lower-case type. rfind with position 0 is a test for a prefix: image/png passes as
        // an image.
        return type == "text/html" || type == "application/xhtml+xml" || type == "text/plain" ||
               type.rfind("image/", 0) == 0 || type == "text/xml";
    }

    void Load(const std::string& url, const LoadOptions& opt)
    {
        ready_ = READYSTATE_LOADING;
        if (opt.downloadEvents)
            FireSimple(DISPID_DOWNLOADBEGIN);
        // Ends a load that stops early as well as a finished one, so that DownloadBegin gets its
        // DownloadComplete. The ready state is set first, so a sink of that event already reads
        // complete.
        auto endDownload = [&] {
            ready_ = READYSTATE_COMPLETE;
            if (opt.downloadEvents && !top_->quit_)
                FireSimple(DISPID_DOWNLOADCOMPLETE);
        };
        Response r;
        // Five characters hold "file:" exactly; "res:" is shorter and is therefore tested as a
        // prefix.
        std::string scheme = url.substr(0, 5);
        for (auto& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (opt.blockFiles && (scheme == "file:" || scheme.rfind("res:", 0) == 0)) {
            // A page from the web does not reach local files or modules.
            r.url = url;
            r.error = static_cast<HRESULT>(0x800C000EL);
        } else {
            r = Fetch(url, view_);
        }
        // Quit has by now let go of the document and the windows, so the load ends without further
        // events.
        if (top_->quit_)
            return;
        // An answer with a status of 400 or more still has a body, which is shown unless a sink
        // cancels. Only a fetch with no answer gets the page made below. A refresh fires no
        // NavigateError, so it cannot be cancelled here.
        if (!r.ok || r.status >= 400) {
            bool cancelled = opt.navigationEvents && FireNavigateError(url, r.ok ? r.status : r.error);
            if (cancelled || top_->quit_) {
                // The document and address from before stay in place; only the ready state and the
                // download events are brought to an end.
                endDownload();
                return;
            }
            if (!r.ok) {
                r.contentType = "text/html";
                // The address is put into markup, so the characters that mean something there are
                // replaced: a<b becomes a&lt;b and shows as typed.
                std::string shown;
                for (char c : url)
                    shown += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
                r.body = "<html><head><title>Cannot display the page</title></head><body><h1>Cannot display "
                         "the page</h1><p>" + shown + "</p></body></html>";
                r.url = url;
            }
        }
        // Content that cannot be shown leaves the present document and address alone; a navigation
        // reports it as a download.
        if (!Displayable(r.contentType)) {
            if (opt.navigationEvents)
                FireFileDownload();
            endDownload();
            return;
        }
        Ref<Document> doc = CreateDocument(this, r.url, r.body, r.contentType, r.charset);
        // The new document exists before the old one is detached, and the old one is detached
        // before doc_ lets go of it.
        if (doc_)
            doc_->Detach();
        doc_ = doc;
        // The location is the address the response carries, and so are the history entry and what
        // a refresh asks for; the events give the address that was requested.
        url_ = ToUtf16(r.url);
        ready_ = READYSTATE_INTERACTIVE;
        doc->SetReadyState(READYSTATE_INTERACTIVE);
        if (IsTop() && !opt.noHistory) {
            // A new page after going back cuts off the forward entries. With a, b, c and the
            // position at 1, loading d shrinks the list to a, b and leaves a, b, d with the
            // position at 2. On the first load the position is -1, so nothing is cut.
            if (historyAt_ + 1 < static_cast<long>(history_.size()))
                history_.resize(static_cast<size_t>(historyAt_ + 1));
            history_.push_back(r.url);
            historyAt_ = static_cast<long>(history_.size()) - 1;
        }
        // Fired once doc_ is the new document, so a sink can reach it, but before its sheets,
        // resources and frames are loaded.
        if (opt.navigationEvents)
            FireUrlEvent(DISPID_NAVIGATECOMPLETE2, url);
        if (IsTop() && !top_->quit_) {
            EventArgs args;
            args.Text(doc->Title());
            Fire(DISPID_TITLECHANGE, args);
        }
        // These loads take place inside this one, so the document is not reported complete until
        // its sheets and frames have been tried.
        LoadStyleSheets(*doc.get());
        LoadResources(*doc.get());
        LoadFrames(opt.navigationEvents);
        if (top_->quit_)
            return;
        // The ready state now belongs to the newer load, so endDownload, which would set it to
        // complete, is not used here.
        if (doc_.get() != doc.get()) {
            // Another load replaced the document meanwhile; this one still ends
            // what its DownloadBegin started.
            if (opt.downloadEvents)
                FireSimple(DISPID_DOWNLOADCOMPLETE);
            return;
        }
        // The order sinks see is: document complete, DownloadComplete, then DocumentComplete. The
        // frames' own DocumentComplete events came earlier, from LoadFrames.
        doc->SetReadyState(READYSTATE_COMPLETE);
        endDownload();
        if (opt.navigationEvents && !top_->quit_)
            FireUrlEvent(DISPID_DOCUMENTCOMPLETE, url);
    }

    // Linked style sheets load with their document; a page from the web
    // reaches no local file.
    void LoadStyleSheets(Document& doc)
    {
        bool fromWeb = SchemeIsWeb(ToUtf8(url_));
        auto urls = doc.LinkedSheetUrls();
        // The index ties a body to its sheet, so skipped or failed sheets must not shift it. Those
        // sheets are simply not set.
        for (size_t i = 0; i < urls.size() && !top_->quit_; ++i) {
            std::string u = ToUtf8(urls[i]);
            if (fromWeb && !SchemeIsWeb(u))
                continue;
            Response r = Fetch(u, view_);
            if (r.ok && r.status < 400)
                doc.SetLinkedSheet(i, std::move(r.body));
        }
        // Then what they import, round by round, as far as a page's imports
        // reach; each sheet is asked for once, so a cycle ends.
        size_t imports = 0;
        // The pending list is asked for again after each round, because the sheets just set may
        // import others.
        for (auto pending = doc.PendingImportUrls(); !pending.empty() && !top_->quit_;
             pending = doc.PendingImportUrls()) {
            for (auto& url : pending) {
                if (top_->quit_)
                    return;
                std::string u = ToUtf8(url);
                Response r;
                // Each address counts toward the limit, blocked ones included. Past the limit or
                // when blocked, nothing is fetched.
                if (++imports <= kMaxImportedSheets && !(fromWeb && !SchemeIsWeb(u)))
                    r = Fetch(u, view_);
                bool loaded = r.ok && r.status < 400;
                // Called for failures too: the document must learn that the address has been dealt
                // with, or it could stay pending and the rounds would not end.
                doc.SetImportedSheet(url, loaded, loaded ? std::move(r.body) : std::string());
            }
        }
    }
    static constexpr size_t kMaxImportedSheets = 64;
    // The web's scripts and images load with their document too. Nothing runs
    // or draws them here; the loads still reach the protocol objects and the
    // cache, as a page's requests do.
    void LoadResources(Document& doc)
    {
        for (auto& url : doc.ResourceUrls()) {
            if (top_->quit_)
                return;
            std::string u = ToUtf8(url);
            // The response is dropped, and a failed load has no effect on the document.
            if (SchemeIsWeb(u))
                Fetch(u, view_);
        }
    }
    static bool SchemeIsWeb(const std::string& url)
    {
        // Six characters are enough for "https:", the longer of the two, and the colon keeps a
        // longer scheme name from matching.
        std::string head = url.substr(0, 6);
        for (auto& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return head.rfind("http:", 0) == 0 || head.rfind("https:", 0) == 0;
    }

    // The document's frames load inside its own load: each frame fires its
    // BeforeNavigate2 and DocumentComplete, the load's download events stay
    // those of the document.
    void LoadFrames(bool navigationEvents)
    {
        // Held for the whole loop: an event or a frame's load can put another document into doc_,
        // and the slots being walked belong to this one. The test in the loop then stops the work.
        Ref<Document> doc = doc_;
        for (auto& slot : doc->FrameSlots()) {
            if (top_->quit_ || doc_.get() != doc.get())
                return;
            auto* frame = new WebBrowser(this, slot.name);
            doc->AttachFrame(slot.element, frame);
            // Takes over the reference the frame was made with, so when this round ends only the
            // references others took remain. It also keeps the frame alive through its events and
            // load.
            Ref<WebBrowser> keep = Ref<WebBrowser>::Adopt(frame);
            std::string url = ToUtf8(slot.url);
            // A cancelled frame stays attached, without a document, and counts as complete so that
            // nothing waits for it.
            if (navigationEvents && frame->FireBeforeNavigate2(url)) {
                frame->ready_ = READYSTATE_COMPLETE;
                continue;
            }
            LoadOptions opt;
            opt.downloadEvents = false;
            opt.navigationEvents = navigationEvents;
            opt.noHistory = true;
            // Decided by the address of the page that contains the frame, not by the frame's own.
            opt.blockFiles = SchemeIsWeb(ToUtf8(url_));
            frame->Load(url, opt);
        }
    }

    void LoadHelperObjects();
    void LoadToolbars();
    void CloseToolbars();

    friend void CloseFrameBrowser(WebBrowser*);
    friend WebBrowser* ParentBrowser(WebBrowser*);
    friend WebBrowser* TopBrowser(WebBrowser*);
    friend Document* BrowserDocument(WebBrowser*);
    friend bool MakesVersion9Documents(WebBrowser*);
    friend std::u16string BrowserFrameName(WebBrowser*);
    friend HWND BrowserViewWindow(WebBrowser*);
    friend int BrowserZoom(WebBrowser*);
    friend class BandSiteImpl;
    friend LRESULT CALLBACK TabWndProcImpl(HWND, UINT, WPARAM, LPARAM);

public:
    // ---- advise list, used by the connection point ----
    DWORD AddSink(IDispatch* sink)
    {
        // Cookies start at 1, which leaves 0 for the value Advise gives back when it fails.
        DWORD cookie = nextCookie_++;
        sinks_.emplace_back(cookie, Ref<IDispatch>(sink));
        return cookie;
    }
    bool RemoveSink(DWORD cookie)
    {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
            if (it->first == cookie) {
                // The reference is moved out and dropped only after the entry is erased, so code
                // run by the sink's release finds the list already in order.
                Ref<IDispatch> gone = std::move(it->second);
                sinks_.erase(it);
                return true;
            }
        return false;
    }
    // Sinks are called in the order in which they were advised.
    std::vector<std::pair<DWORD, Ref<IDispatch>>> sinks_;

    Bar bars_[2];
    struct Toolbar {
        Bar bar;
        LONG height = 0;
    };
    std::vector<Toolbar> toolbars_;
    HWND toolbarHost_ = nullptr;
    // The classes ShowBrowserBar is creating at this moment, the innermost last; it is empty
    // between calls.
    std::vector<CLSID> creating_;
    int zoom_ = 100;
    // Set once by Quit and not reset. A frame reads it through top_.
    bool quit_ = false;

private:
    RefCount refs_;
    // top_ and parent_ are plain pointers without references, so parent and child do not keep each
    // other alive. Code that can outlast a callback must hold its own reference to the top, as
    // RunNavigation does.
    WebBrowser* top_;
    WebBrowser* parent_ = nullptr;
    std::u16string name_;
    HWND tab_ = nullptr;
    HWND view_ = nullptr;
    bool version9_ = false;
    Ref<Document> doc_;
    READYSTATE ready_ = READYSTATE_UNINITIALIZED;
    std::u16string url_;
    // Plain variants that do not free themselves: clear an entry before overwriting or dropping
    // it.
    std::map<std::u16string, VARIANT> properties_;
    DWORD nextCookie_ = 1;
    std::vector<Ref<IObjectWithSite>> helpers_;
    std::vector<std::string> history_;
    // Index of the current entry in history_, or -1 while the list is empty.
    long historyAt_ = -1;
    std::function<void()> onQuit_;
    std::function<void(const std::u16string&)> newWindow_;
    bool statusBar_ = true;
    bool menuBar_ = true;
    bool silent_ = false;
    int toolBar_ = 1;
    std::u16string statusText_;
};

namespace {

// The browser's one connection point; its references are the browser's.
class EventPoint final : public IConnectionPoint {
public:
    // Holds the browser with a counted reference, given back when the last reference to this
    // object goes. A client may thus keep the connection point after releasing the browser itself.
    explicit EventPoint(WebBrowser* b) : browser_(b) { browser_->AddRef(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = refs_.Drop();
        if (!n) {
            browser_->Release();
            delete this;
        }
        return n;
    }
    STDMETHODIMP GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = DIID_DWebBrowserEvents2;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** p) override
    {
        if (!p)
            return E_POINTER;
        return browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(p));
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        *cookie = 0;
        Ref<IDispatch> d;
        // A sink that answers only to IDispatch is accepted as well, since events are delivered
        // through Invoke alone.
        if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, d.put_void())) &&
            FAILED(sink->QueryInterface(IID_IDispatch, d.put_void())))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = browser_->AddSink(d.get());
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        return browser_->RemoveSink(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    RefCount refs_;
    WebBrowser* browser_;
};

}  // namespace

STDMETHODIMP WebBrowser::FindConnectionPoint(REFIID riid, IConnectionPoint** cp)
{
    if (!cp)
        return E_POINTER;
    *cp = nullptr;
    // Each successful call makes a new point object. The sinks are kept in the browser, so a
    // cookie from one point can be given to Unadvise on another.
    if (riid != DIID_DWebBrowserEvents2)
        return CONNECT_E_NOCONNECTION;
    *cp = new EventPoint(this);
    return S_OK;
}

// The site a band is given: its window is the bar's area in the tab, its
// services those of the browser.
class BandSiteImpl final : public IOleWindow, public IInputObjectSite, public IServiceProvider {
public:
    // The browser pointer has no reference: the browser owns the site through its bar, and a
    // reference back would keep both alive for good. Forget must therefore be called before the
    // site is let go, as a band may still hold it.
    BandSiteImpl(WebBrowser* browser, HWND host) : browser_(browser), host_(host) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleWindow)
            *ppv = static_cast<IOleWindow*>(this);
        else if (riid == IID_IInputObjectSite)
            *ppv = static_cast<IInputObjectSite*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.Add(); }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = refs_.Drop();
        if (!n)
            delete this;
        return n;
    }
    STDMETHODIMP GetWindow(HWND* hwnd) override
    {
        if (!hwnd)
            return E_POINTER;
        *hwnd = host_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP OnFocusChangeIS(IUnknown*, BOOL) override { return S_OK; }
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!browser_)
            return E_FAIL;
        return browser_->QueryService(service, riid, ppv);
    }
    // The browser holds the site as long as the band; a site outliving its
    // browser answers nothing.
    void Forget() { browser_ = nullptr; }

private:
    RefCount refs_;
    WebBrowser* browser_;
    HWND host_;
};

void WebBrowser::Layout()
{
    // After Quit there is no tab. CloseBar and ShowBar call in without testing for that.
    if (!tab_)
        return;
    RECT rc{};
    GetClientRect(tab_, &rc);
    int top = 0;
    if (toolbarHost_ && !toolbars_.empty()) {
        // Toolbars stack at the top of the tab, one row each.
        for (auto& t : toolbars_) {
            // A band without a window still takes up its row. Rows of 26 and 40 pixels lie at 0
            // and 26, and the host becomes 66 high.
            Ref<IOleWindow> w = QueryAs<IOleWindow>(t.bar.band.get());
            HWND bandWindow = nullptr;
            if (w && SUCCEEDED(w->GetWindow(&bandWindow)) && bandWindow)
                MoveWindow(bandWindow, 0, top, rc.right, t.height, TRUE);
            top += t.height;
        }
        MoveWindow(toolbarHost_, 0, 0, rc.right, top, TRUE);
        rc.top = top;
    }
    int left = 0, bottom = rc.bottom;
    // The bottom bar is placed first and takes the full width; the left bar then ends above it. A
    // tab of 1024 by 768 without toolbars and with both bars gives a bottom bar 250 high, a left
    // bar of 300 by 518, and a view of 724 by 518 at x 300.
    if (bars_[1].host && IsWindowVisible(bars_[1].host)) {
        int h = std::min<int>(kBottomBarHeight, (rc.bottom - top) / 2);
        MoveWindow(bars_[1].host, 0, rc.bottom - h, rc.right, h, TRUE);
        bottom = rc.bottom - h;
    }
    if (bars_[0].host && IsWindowVisible(bars_[0].host)) {
        int w = std::min<int>(kVerticalBarWidth, rc.right / 2);
        // The height is kept at 0 or more for a tab too low to hold the toolbars.
        MoveWindow(bars_[0].host, 0, top, w, std::max(0, bottom - top), TRUE);
        left = w;
    }
    if (view_)
        MoveWindow(view_, left, top, rc.right - left, std::max(0, bottom - top), TRUE);
}

namespace {

bool IsBottomBand(REFCLSID clsid)
{
    // The band's registration decides its place: a class listed under this category goes to the
    // bottom, and every other, or one whose key cannot be opened, to the left.
    std::u16string key = u"CLSID\\" + GuidText(clsid) + u"\\Implemented Categories\\" + GuidText(CATID_CommBand);
    HKEY hk = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hk) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hk);
    return true;
}

void CloseBar(WebBrowser* browser, WebBrowser::Bar& bar)
{
    if (!bar.band)
        return;
    // The place is emptied before any call to the band, so a call that comes back here during the
    // teardown finds no band and returns. The local keeps the band alive to the end. The host
    // window stays for the next band.
    WebBrowser::Bar gone = std::move(bar);
    bar = WebBrowser::Bar();
    bar.host = gone.host;
    if (gone.shown && gone.dock)
        gone.dock->ShowDW(FALSE);
    ShowWindow(gone.host, SW_HIDE);
    // The band is hidden first, then closed, and loses its site last, so it can still reach the
    // browser through the site while it closes.
    if (gone.dock)
        gone.dock->CloseDW(0);
    if (gone.withSite)
        gone.withSite->SetSite(nullptr);
    // A band may keep its reference to the site after this; its service requests then fail and do
    // not reach a browser that may be gone.
    static_cast<BandSiteImpl*>(static_cast<IOleWindow*>(gone.site.get()))->Forget();
    BSTR name = AllocBstr(GuidText(gone.clsid));
    VARIANT empty;
    VariantInit(&empty);
    // Overwriting the property releases the reference it held to the band, and tells the sinks
    // through PropertyChange.
    browser->PutProperty(name, empty);
    SysFreeString(name);
    browser->Layout();
}

void ShowBar(WebBrowser* browser, WebBrowser::Bar& bar)
{
    if (bar.dock)
        bar.dock->ShowDW(TRUE);
    bar.shown = true;
    // The host must be visible before Layout, which gives no room to a hidden one.
    ShowWindow(bar.host, SW_SHOW);
    Ref<IOleWindow> window = QueryAs<IOleWindow>(bar.band.get());
    HWND bandWindow = nullptr;
    if (window && SUCCEEDED(window->GetWindow(&bandWindow)) && bandWindow)
        ShowWindow(bandWindow, SW_SHOW);
    browser->Layout();
    // Sizes the band to its host directly, since a host that already had its final size got no
    // WM_SIZE to pass on.
    if (bandWindow) {
        RECT rc{};
        GetClientRect(bar.host, &rc);
        MoveWindow(bandWindow, 0, 0, rc.right, rc.bottom, TRUE);
    }
}

}  // namespace

void WebBrowser::CloseAllBars()
{
    for (auto& bar : bars_)
        CloseBar(this, bar);
}

// Shows or hides a band by its braced class identifier: a band shown the
// first time is made, sited and shown before the call returns; a hidden band
// stays sited for its next show.
STDMETHODIMP WebBrowser::ShowBrowserBar(VARIANT* clsidVar, VARIANT* showVar, VARIANT*)
{
    if (!IsTop())
        return top_->ShowBrowserBar(clsidVar, showVar, nullptr);
    if (quit_)
        return E_FAIL;
    std::u16string text = VariantText(clsidVar);
    CLSID clsid{};
    // The text must form a class identifier; an empty one is refused before the conversion.
    if (text.empty() || FAILED(CLSIDFromString(text.c_str(), &clsid)))
        return E_INVALIDARG;
    // A missing flag, or one that is not a boolean, means show.
    bool show = true;
    if (showVar && showVar->vt == VT_BOOL)
        show = showVar->boolVal != VARIANT_FALSE;
    else if (showVar && showVar->vt == (VT_BYREF | VT_VARIANT) && showVar->pvarVal && showVar->pvarVal->vt == VT_BOOL)
        show = showVar->pvarVal->boolVal != VARIANT_FALSE;
    // The band's calls below can release the caller's reference to this browser.
    Ref<WebBrowser> keep(this);

    Bar* existing = nullptr;
    for (auto& bar : bars_)
        if (bar.band && bar.clsid == clsid)
            existing = &bar;
    if (!show) {
        // Hiding a band that is absent or already hidden succeeds and does nothing. The flag is
        // cleared before the band is called, so a repeated request from inside that call ends
        // here.
        if (existing && existing->shown) {
            existing->shown = false;
            if (existing->dock)
                existing->dock->ShowDW(FALSE);
            ShowWindow(existing->host, SW_HIDE);
            Layout();
        }
        return S_OK;
    }
    if (existing) {
        if (!existing->shown)
            ShowBar(this, *existing);
        return S_OK;
    }

    // A band's own site or show call that asks for it again finds it being made.
    for (auto& pending : creating_)
        if (pending == clsid)
            return S_OK;
    Bar& slot = bars_[IsBottomBand(clsid) ? 1 : 0];
    // A place holds one band, so the present one is closed, even if it is only hidden. If the new
    // band then fails, the place stays empty.
    CloseBar(this, slot);
    creating_.push_back(clsid);
    // Takes the entry off on every way out, the early error returns included. Nested calls add and
    // remove in pairs, so the last entry is this call's own.
    struct Done {
        std::vector<CLSID>& list;
        ~Done() { list.pop_back(); }
    } done{creating_};
    Ref<IUnknown> band;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, band.put_void());
    if (FAILED(hr))
        return hr;
    Ref<IObjectWithSite> withSite = QueryAs<IObjectWithSite>(band.get());
    Ref<IDockingWindow> dock = QueryAs<IDockingWindow>(band.get());
    // A band must offer both: the site call connects it, and the docking interface shows and
    // closes it.
    if (!withSite || !dock)
        return E_NOINTERFACE;
    auto* site = new BandSiteImpl(this, slot.host);
    Ref<IUnknown> siteRef = Ref<IUnknown>::Adopt(static_cast<IOleWindow*>(site));
    hr = withSite->SetSite(siteRef.get());
    if (FAILED(hr)) {
        // The band took what a site call takes; the call without site gives it back.
        withSite->SetSite(nullptr);
        site->Forget();
        return hr;
    }
    // The place is filled only after the site call succeeded, so a failed band does not appear in
    // bars_.
    slot.clsid = clsid;
    slot.band = band;
    slot.withSite = withSite;
    slot.dock = dock;
    slot.site = siteRef;
    if (Ref<IDeskBand> desk = QueryAs<IDeskBand>(band.get())) {
        DESKBANDINFO info{};
        info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS |
                      DBIM_BKCOLOR;
        bool bottom = &slot == &bars_[1];
        if (SUCCEEDED(desk->GetBandInfo(bottom ? 1 : 0, bottom ? DBIF_VIEWMODE_NORMAL : DBIF_VIEWMODE_VERTICAL,
                                        &info)) &&
            (info.dwMask & DBIM_TITLE)) {
            // Ends the fixed array at its last element, in case the band filled it without a
            // terminator.
            info.wszTitle[255] = 0;
            SetWindowTextW(slot.host, info.wszTitle);
        }
    }
    {
        BSTR name = AllocBstr(GuidText(clsid));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_UNKNOWN;
        // Borrowed for the call: PutProperty makes its own copy with its own reference, so this
        // variant is not cleared.
        v.punkVal = band.get();
        PutProperty(name, v);
        SysFreeString(name);
    }
    // The PropertyChange event just fired may have led a sink to call Quit, which has then closed
    // this bar already.
    if (quit_)
        return E_FAIL;
    ShowBar(this, slot);
    return S_OK;
}

void WebBrowser::LoadHelperObjects()
{
    HKEY list = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects",
                      0, KEY_READ, &list) != ERROR_SUCCESS)
        return;
    // The identifiers are gathered and the key closed before any object is made, so what a helper
    // does to the registry cannot disturb the walk by index.
    std::vector<CLSID> classes;
    for (DWORD i = 0;; ++i) {
        char16_t name[128];
        // Set again in each round, because the call replaces it with the length of the name it
        // found.
        DWORD len = 128;
        if (RegEnumKeyExW(list, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CLSID clsid{};
        if (SUCCEEDED(CLSIDFromString(name, &clsid)))
            classes.push_back(clsid);
    }
    RegCloseKey(list);
    for (auto& clsid : classes) {
        Ref<IObjectWithSite> helper;
        // A class that cannot be made is passed over, and the others still load.
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite, helper.put_void())))
            continue;
        // A helper whose site call fails is not kept.
        if (SUCCEEDED(helper->SetSite(static_cast<IWebBrowser2*>(this))))
            helpers_.push_back(helper);
    }
}

// The toolbar bands the registry lists by braced class identifier, each on
// a row of its own at the top of the tab.
void WebBrowser::LoadToolbars()
{
    HKEY list = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Internet Explorer\\Toolbar", 0, KEY_READ, &list) !=
        ERROR_SUCCESS)
        return;
    std::vector<CLSID> classes;
    for (DWORD i = 0;; ++i) {
        char16_t name[128];
        DWORD len = 128;
        if (RegEnumValueW(list, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CLSID clsid{};
        // CLSIDFromString accepts program names too; the brace test lets only braced identifiers
        // through. Here the value names are read, not subkeys.
        if (name[0] == u'{' && SUCCEEDED(CLSIDFromString(name, &clsid)))
            classes.push_back(clsid);
    }
    RegCloseKey(list);
    for (auto& clsid : classes) {
        Ref<IUnknown> band;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, band.put_void())))
            continue;
        Ref<IObjectWithSite> withSite = QueryAs<IObjectWithSite>(band.get());
        Ref<IDockingWindow> dock = QueryAs<IDockingWindow>(band.get());
        if (!withSite || !dock)
            continue;
        auto* site = new BandSiteImpl(this, toolbarHost_);
        Ref<IUnknown> siteRef = Ref<IUnknown>::Adopt(static_cast<IOleWindow*>(site));
        if (FAILED(withSite->SetSite(siteRef.get()))) {
            // As in ShowBrowserBar, the band is given the chance to drop what it took from the
            // failed site call before the site forgets the browser.
            withSite->SetSite(nullptr);
            site->Forget();
            continue;
        }
        Toolbar t;
        t.bar.clsid = clsid;
        t.bar.band = band;
        t.bar.withSite = withSite;
        t.bar.dock = dock;
        t.bar.site = siteRef;
        t.bar.host = toolbarHost_;
        // The row height for a band that gives no usable size of its own.
        t.height = 26;
        if (Ref<IDeskBand> desk = QueryAs<IDeskBand>(band.get())) {
            DESKBANDINFO info{};
            info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS |
                          DBIM_BKCOLOR;
            if (SUCCEEDED(desk->GetBandInfo(static_cast<DWORD>(toolbars_.size()), DBIF_VIEWMODE_NORMAL, &info))) {
                // The larger of the two sizes wins: an actual height of 22 with a minimum of 30
                // gives 30, while 0 for both leaves the default.
                LONG h = std::max<LONG>(info.ptActual.y, info.ptMinSize.y);
                if ((info.dwMask & (DBIM_ACTUAL | DBIM_MINSIZE)) && h > 0)
                    t.height = h;
            }
        }
        toolbars_.push_back(t);
        dock->ShowDW(TRUE);
        t.bar.shown = true;
        // The list holds a copy of `t`, so the flag must be set in the stored element;
        // CloseToolbars reads it there.
        toolbars_.back().bar.shown = true;
        Ref<IOleWindow> w = QueryAs<IOleWindow>(band.get());
        HWND bandWindow = nullptr;
        if (w && SUCCEEDED(w->GetWindow(&bandWindow)) && bandWindow)
            ShowWindow(bandWindow, SW_SHOW);
    }
    if (!toolbars_.empty())
        ShowWindow(toolbarHost_, SW_SHOW);
    // Done once after all bands are in, when every row height is known.
    Layout();
}

void WebBrowser::CloseToolbars()
{
    // Taken out of the member first, so a band that calls back while being closed finds no
    // toolbars. Each band is hidden, closed and unsited in that order, as in CloseBar.
    auto toolbars = std::move(toolbars_);
    toolbars_.clear();
    for (auto& t : toolbars) {
        if (t.bar.shown)
            t.bar.dock->ShowDW(FALSE);
        t.bar.dock->CloseDW(0);
        t.bar.withSite->SetSite(nullptr);
        static_cast<BandSiteImpl*>(static_cast<IOleWindow*>(t.bar.site.get()))->Forget();
    }
    if (toolbarHost_)
        ShowWindow(toolbarHost_, SW_HIDE);
}

// The window's end: the quit event first, then the helper objects and bands
// lose their sites, then the document and the windows go.
STDMETHODIMP WebBrowser::Quit()
{
    if (!IsTop())
        return top_->Quit();
    // A second call, also one made by a helper or band during the teardown, returns at once.
    if (quit_)
        return S_OK;
    Ref<WebBrowser> keep(this);
    // Fired while quit_ is still false, so sinks can use the browser fully one last time.
    FireSimple(DISPID_ONQUIT);
    quit_ = true;
    // The list is moved out before the calls, so helpers_ is not being walked if a helper calls
    // back in.
    auto helpers = std::move(helpers_);
    for (auto& h : helpers)
        h->SetSite(nullptr);
    helpers.clear();
    // Closing a bar fires PropertyChange, so this comes before the sinks are let go.
    CloseAllBars();
    CloseToolbars();
    if (doc_) {
        doc_->Detach();
        doc_ = Ref<Document>();
    }
    auto sinks = std::move(sinks_);
    sinks.clear();
    for (auto& [k, v] : properties_)
        VariantClear(&v);
    properties_.clear();
    // Kept in a local and called last, when the windows are gone and the members are cleared. The
    // quit handler may then drop its own reference; `keep` holds the object until the return.
    auto handler = std::move(onQuit_);
    newWindow_ = nullptr;
    // The view goes before the tab that contains it. The handles are set to null afterwards, so
    // TabWindow gives null and later posts are refused.
    if (view_ && IsWindow(view_))
        DestroyWindow(view_);
    view_ = nullptr;
    if (tab_ && IsWindow(tab_))
        DestroyWindow(tab_);
    tab_ = nullptr;
    if (handler)
        handler();
    return S_OK;
}

LRESULT CALLBACK TabWndProcImpl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null while the window is being created and after WM_DESTROY.
    auto* browser = reinterpret_cast<WebBrowser*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == TaskMessage() && msg != 0) {
        // The message carries ownership of the function: it is freed here after running, along
        // with the browser reference it captured.
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lp));
        if (work && *work)
            (*work)();
        return 0;
    }
    switch (msg) {
    case WM_SIZE:
        if (browser)
            browser->Layout();
        return 0;
    case WM_DESTROY: {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        MSG pending;
        // Tasks still queued would be lost with the window, and with them the functions and the
        // browser references they hold, so they are taken out and freed without being run.
        while (PeekMessageW(&pending, hwnd, TaskMessage(), TaskMessage(), PM_REMOVE))
            delete reinterpret_cast<std::function<void()>*>(pending.lParam);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// The document view answers the accessibility message that hands out its
// document, through the accessibility library when the process has one.
LRESULT CALLBACK ViewWndProcImpl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    static UINT getObject = RegisterWindowMessageW(u"WM_HTML_GETOBJECT");
    if (msg == WM_DESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return 0;
    }
    if (msg == getObject && msg != 0) {
        auto* browser = reinterpret_cast<WebBrowser*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        Document* doc = browser ? browser->Doc() : nullptr;
        // Zero is the answer for no object, which the asker must expect before the first document
        // is there.
        if (!doc)
            return 0;
        // Kept loaded: the answer stays valid until the asker turns it into the object.
        static HMODULE oleacc = LoadLibraryW(u"OLEACC.DLL");
        using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
        auto make = oleacc ? reinterpret_cast<LresultFromObjectFn>(GetProcAddress(oleacc, "LresultFromObject")) : nullptr;
        // The library packs the document into a result that the asker's process turns back into an
        // interface. Without the library or its function the answer is 0.
        return make ? make(IID_IHTMLDocument2, wp, doc->Html()) : 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

namespace {
LRESULT CALLBACK TabWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return TabWndProcImpl(hwnd, msg, wp, lp); }
LRESULT CALLBACK ViewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return ViewWndProcImpl(hwnd, msg, wp, lp); }
}  // namespace

// Ends a frame without deleting it: others may hold references, and for them it stays a browser
// with no document and no view.
void CloseFrameBrowser(WebBrowser* frame)
{
    if (frame->doc_) {
        frame->doc_->Detach();
        frame->doc_ = Ref<Document>();
    }
    if (frame->view_ && IsWindow(frame->view_))
        DestroyWindow(frame->view_);
    frame->view_ = nullptr;
}

bool PostBrowserTask(HWND tab, std::function<void()> work)
{
    // A post to a null window would go to the thread's queue, where no window procedure would free
    // the task.
    if (!tab)
        return false;
    auto* task = new std::function<void()>(std::move(work));
    if (PostMessageW(tab, TaskMessage(), 0, reinterpret_cast<LPARAM>(task)))
        return true;
    // The function changes hands only when the post succeeds; otherwise it is still ours to free.
    delete task;
    return false;
}

// This and the accessors below hand out borrowed pointers: none adds a reference, and the caller
// must not release them. Except for this one, those that read the browser need a non-null
// argument.
IWebBrowser2* AsWebBrowser2(WebBrowser* browser) { return browser ? browser->Iface() : nullptr; }
WebBrowser* ParentBrowser(WebBrowser* browser) { return browser->parent_; }
WebBrowser* TopBrowser(WebBrowser* browser) { return browser->top_; }
Document* BrowserDocument(WebBrowser* browser) { return browser->doc_.get(); }
bool MakesVersion9Documents(WebBrowser* browser) { return browser->version9_; }
std::u16string BrowserFrameName(WebBrowser* browser) { return browser->name_; }
HWND BrowserViewWindow(WebBrowser* browser) { return browser->view_; }
int BrowserZoom(WebBrowser* browser) { return browser->top_->zoom_; }
IOleClientSite* AsClientSite(WebBrowser* browser) { return browser; }

HRESULT CreateWebBrowser(HWND parent, DWORD flags, IWebBrowser2** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* browser = new WebBrowser(parent, flags);
    // Without a tab window no task could ever run, so such a browser is not handed out. On success
    // the reference it was made with becomes the caller's.
    if (!browser->TabWindow()) {
        browser->Release();
        return E_FAIL;
    }
    *out = browser;
    return S_OK;
}

HWND GetBrowserTabWindow(IWebBrowser2* browser)
{
    // Only our own browsers are passed here.
    return browser ? static_cast<WebBrowser*>(browser)->TabWindow() : nullptr;
}

void SetBrowserQuitHandler(IWebBrowser2* browser, std::function<void()> handler)
{
    // The cast is unchecked: the pointer must come from CreateWebBrowser, not from another
    // implementation or a proxy. Setting a handler replaces the former one.
    if (browser)
        static_cast<WebBrowser*>(browser)->SetQuitHandler(std::move(handler));
}

void SetBrowserNewWindowHandler(IWebBrowser2* browser, std::function<void(const std::u16string&)> handler)
{
    if (browser)
        static_cast<WebBrowser*>(browser)->SetNewWindowHandler(std::move(handler));
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    ULONGLONG end = GetTickCount64() + timeoutMs;
    // Tested before any message is taken, so a condition already true returns at once and leaves
    // the queue alone.
    while (!done()) {
        MSG msg;
        bool any = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (msg.message == WM_QUIT) {
                // The quit message is put back for the outer loop, which would otherwise not learn
                // that the thread should end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // Tested after each message, so the messages behind the one that fulfilled the
            // condition stay queued for later.
            if (done())
                return true;
        }
        // The deadline is looked at only once the queue is empty, so a timeout of 0 still handles
        // what is waiting, and a busy queue can run past the limit.
        if (GetTickCount64() >= end)
            return done();
        // Sleeps only when the last round found nothing. The 10 ms limit has the condition looked
        // at again even if it changes without a message.
        if (!any)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

}  // namespace kestrel::browser
