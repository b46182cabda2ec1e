// Pages of the browser stand-in for the inspection tests: a browser on the
// calling thread that loads HTML text and hands out its elements.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>

#include <atlbase.h>

namespace inspecttest {

std::u16string U(const std::string& s);
std::string N(const std::u16string& s);

// A browser of the given version on the calling thread (an apartment is
// entered and left with it). Null when the stand-in cannot be that version.
class Page {
public:
    static std::unique_ptr<Page> Open(int version);
    ~Page();

    // Loads `html` from a file of the state root; false when the load did not end.
    bool Load(const std::string& html);
    IHTMLDocument2* Document() const { return doc_; }
    // "#id" or a tag name (its first element); null when there is none.
    CComPtr<IHTMLElement> Find(const std::string& target) const;
    // Every element of the document, in document order.
    std::vector<CComPtr<IHTMLElement>> Elements() const;

private:
    Page() = default;
    IWebBrowser2* browser_ = nullptr;
    CComPtr<IHTMLDocument2> doc_;
};

std::string Text(IHTMLElement* e, HRESULT (STDMETHODCALLTYPE IHTMLElement::*getter)(BSTR*));

}  // namespace inspecttest
