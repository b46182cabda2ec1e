// Shared pieces of the browser: reference-holding pointers, string and
// variant helpers, the fetch layer, and the document and browser objects as
// the rest of the area sees them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <ole2.h>
#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>
#include <oleidl.h>
#include <servprov.h>
#include <shobjidl.h>

namespace kestrel::browser {

// A reference-holding interface pointer.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~Ref()
    {
        if (p_)
            p_->Release();
    }
    Ref& operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    // Takes over a reference the caller already owns.
    static Ref Adopt(T* p)
    {
        Ref r;
        r.p_ = p;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put()
    {
        *this = Ref();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    T* detach() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class Q, class T>
Ref<Q> QueryAs(T* p)
{
    Ref<Q> q;
    if (p)
        p->QueryInterface(__uuidof(Q), q.put_void());
    return q;
}

// True when both pointers reach the same COM object.
bool SameObject(IUnknown* a, IUnknown* b);

inline BSTR AllocBstr(const std::u16string& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }
inline std::u16string FromBstr(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
inline HRESULT PutBstr(BSTR* out, const std::u16string& s)
{
    if (!out)
        return E_POINTER;
    *out = AllocBstr(s);
    return *out || s.empty() ? S_OK : E_OUTOFMEMORY;
}
// The text of a string variant, also by reference; empty for other types.
std::u16string VariantText(const VARIANT* v);
std::u16string Lower(std::u16string s);
std::u16string Upper(std::u16string s);
bool EqualsNoCase(const std::u16string& a, const std::u16string& b);

// Interlocked reference count for objects that delete themselves.
class RefCount {
public:
    ULONG Add() { return ++count_; }
    ULONG Drop() { return --count_; }
    ULONG Value() const { return count_; }

private:
    std::atomic<ULONG> count_{1};
};

// The IDispatch part of the stand-in's objects: no type information, and
// nothing reached by name; callers use the interfaces' own methods.
#define KESTREL_DISPATCH_WITHOUT_TYPE_INFO                                                                 \
    STDMETHODIMP GetTypeInfoCount(UINT* n) override                                                      \
    {                                                                                                    \
        if (n)                                                                                           \
            *n = 0;                                                                                      \
        return S_OK;                                                                                     \
    }                                                                                                    \
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }                     \
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }    \
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override   \
    {                                                                                                    \
        return E_NOTIMPL;                                                                                \
    }

// IUnknown and an IDispatch without type information for an object that
// answers one interface besides them; it deletes itself with the last
// reference, so its own destructor lets go of what it holds.
template <class Derived, class Interface, const IID& kInterfaceId>
class DispatchObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kInterfaceId) {
            *ppv = static_cast<Interface*>(this);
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
        if (!n)
            delete static_cast<Derived*>(this);
        return n;
    }
    KESTREL_DISPATCH_WITHOUT_TYPE_INFO

protected:
    RefCount refs_;
};

// ---- fetching ----

struct Response {
    bool ok = false;         // a response was had (any status)
    long status = 0;         // HTTP status, 200 for files
    HRESULT error = S_OK;    // why nothing was had
    std::string url;         // after redirects
    std::string contentType; // lower case, no parameters
    std::string charset;     // from the header, when it tells
    std::string body;
};

// Loads a file:, res:, http:, https: or about: URL. HTTP and HTTPS go through
// the URL moniker library; `window` owns what the load may ask the user.
Response Fetch(const std::string& url, HWND window = nullptr);
// An absolute URL from a base and a reference; file paths become file: URLs.
std::string CombineUrl(const std::string& base, const std::string& ref);
std::string NormaliseUrl(const std::string& text);

// ---- documents ----

class WebBrowser;
class Document;

// Makes a document from the bytes a load gave; `owner` is the browser that
// shows it (not held).
Ref<Document> CreateDocument(WebBrowser* owner, const std::string& url, const std::string& bytes,
                             const std::string& contentType, const std::string& headerCharset);

// The document as the browser drives it.
class Document {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual IHTMLDocument2* Html() = 0;
    virtual std::u16string Title() = 0;
    virtual std::u16string Url() = 0;
    virtual void SetReadyState(READYSTATE state) = 0;
    // The FRAME and IFRAME elements in document order, with the URL each loads.
    struct FrameSlot {
        std::u16string url;
        std::u16string name;
        void* element;  // identifies the element for AttachFrame
    };
    virtual std::vector<FrameSlot> FrameSlots() = 0;
    virtual void AttachFrame(void* element, WebBrowser* frame) = 0;
    virtual std::vector<WebBrowser*> Frames() = 0;
    // The BASE element's href when there is one, else the URL.
    virtual std::u16string BaseUrl() = 0;
    // The style sheets that LINK elements name, resolved against the base.
    virtual std::vector<std::u16string> LinkedSheetUrls() = 0;
    // Gives the text of a linked sheet, in the order LinkedSheetUrls named them.
    virtual void SetLinkedSheet(size_t index, std::string css) = 0;
    // The sheets that the document's sheets import (and those they import in
    // turn), resolved against the importing sheet, each once, that no call
    // of SetImportedSheet answered yet.
    virtual std::vector<std::u16string> PendingImportUrls() = 0;
    // The answer for an imported sheet: its text, or none when it could not
    // be had.
    virtual void SetImportedSheet(const std::u16string& url, bool loaded, std::string css) = 0;
    // The scripts and images the document names (SCRIPT and IMG src), resolved
    // against the base, each once, in document order.
    virtual std::vector<std::u16string> ResourceUrls() = 0;
    // Drops the frames and the link to the browser before the document goes.
    virtual void Detach() = 0;

protected:
    ~Document() = default;
};

// ---- style sheets ----

// One sheet as the style-sheet objects show it: the address as written
// (empty for a STYLE element), its text, the element that brings it in (none
// for an imported sheet) and the sheets it imports, in order.
struct SheetData {
    std::u16string href;
    std::u16string text;
    Ref<IHTMLElement> owner;
    std::vector<SheetData> imports;
};

// The addresses of a sheet's @import statements, as written and in order.
std::vector<std::u16string> ImportHrefs(const std::u16string& css);
HRESULT CreateStyleSheetsCollection(std::vector<SheetData> sheets, IHTMLStyleSheetsCollection** out);

// What the documents need of the browser object.
IWebBrowser2* AsWebBrowser2(WebBrowser* browser);
IOleClientSite* AsClientSite(WebBrowser* browser);
WebBrowser* ParentBrowser(WebBrowser* browser);  // null for the top
WebBrowser* TopBrowser(WebBrowser* browser);
// Whether the browser's documents follow version 9's tree (kVersion9Documents).
bool MakesVersion9Documents(WebBrowser* browser);
Document* BrowserDocument(WebBrowser* browser);
std::u16string BrowserFrameName(WebBrowser* browser);
HWND BrowserViewWindow(WebBrowser* browser);
// The optical zoom of the browser's window in percent (its top's). The page's
// geometry stays in page units; on screen it is this much larger.
int BrowserZoom(WebBrowser* browser);
// Ends a frame's browser when its document goes: its own document and frames
// are let go.
void CloseFrameBrowser(WebBrowser* frame);
// Runs `work` from the tab window's message loop; false when the window is gone.
bool PostBrowserTask(HWND tab, std::function<void()> work);
// Called once the browser has quit and its windows are gone.
void SetBrowserQuitHandler(IWebBrowser2* browser, std::function<void()> handler);
// Asked to open a URL in a new tab or window of the browser's frame.
void SetBrowserNewWindowHandler(IWebBrowser2* browser, std::function<void(const std::u16string&)> handler);

}  // namespace kestrel::browser
