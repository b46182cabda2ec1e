/*
 * Drives a browser on the calling thread. Open enters an apartment and creates the browser, Load
 * writes the HTML to a fresh file, navigates there and pumps messages until that page is complete,
 * and Find and Elements read the document Load kept in doc_. Until a Load succeeds, doc_ is null
 * and both come back empty. Apartment, browser and document belong together, so a Page has to be
 * used and destroyed on the thread that opened it.
 */
#include <atomic>
#include <fstream>
#include <string>

#include "InspectTesting.h"

#include <kestrel/browser.h>
#include <gtest/gtest.h>

#include "../../support/Harness.h"

namespace inspecttest {

namespace {

class StateRootEnvironment : public ::testing::Environment {
public:
    void SetUp() override { harness::FreshStateRoot(); }
};

}  // namespace

std::u16string U(const std::string& s)
{
    std::u16string out;
    // Reading bytes as unsigned prevents sign extension: 0xE9 becomes 0x00E9, not 0xFFE9. Each
    // byte becomes one unit, so UTF-8 sequences are not decoded.
    for (unsigned char c : s)
        out += char16_t(c);
    return out;
}

std::string N(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string Text(IHTMLElement* e, HRESULT (STDMETHODCALLTYPE IHTMLElement::*getter)(BSTR*))
{
    CComBSTR b;
    if (FAILED((e->*getter)(&b)) || !b)
        return std::string();
    return N(std::u16string(b, b.Length()));
}

std::unique_ptr<Page> Page::Open(int version)
{
    if (version != 8 && version != 9)
        return nullptr;
    std::unique_ptr<Page> page(new Page);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DWORD flags = version == 9 ? DWORD(kestrel::browser::kVersion9Documents) : 0;
    if (FAILED(kestrel::browser::CreateWebBrowser(nullptr, flags, &page->browser_))) {
        CoUninitialize();
        return nullptr;
    }
    return page;
}

Page::~Page()
{
    // Released by hand because members are destroyed after this body, which would be after
    // CoUninitialize.
    doc_.Release();
    // Open undoes its own CoInitializeEx when creation fails, so only a page that holds a browser
    // leaves the apartment here.
    if (browser_) {
        browser_->Quit();
        browser_->Release();
        CoUninitialize();
    }
}

bool Page::Load(const std::string& html)
{
    // Pages of all threads share the folder: each load writes a file of its own.
    static std::atomic<int> pages{0};
    std::string path = harness::StateRoot() + "/page" + std::to_string(pages++) + ".html";
    {
        // The inner scope closes the stream, so the text is written out before Navigate opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << html;
    }
    std::string url = "file://" + path;
    doc_.Release();
    CComBSTR target(U(url).c_str());
    if (FAILED(browser_->Navigate(target, nullptr, nullptr, nullptr, nullptr)))
        return false;
    bool done = kestrel::browser::PumpMessagesUntil(
        [&] {
            CComPtr<IDispatch> d;
            if (FAILED(browser_->get_Document(&d)) || !d)
                return false;
            CComQIPtr<IHTMLDocument2> doc(d);
            if (!doc)
                return false;
            CComBSTR state, where;
            doc->get_readyState(&state);
            doc->get_URL(&where);
            // The state alone is not enough: right after Navigate the previous page may still be
            // reported as complete. Each load has its own file name, so the old URL cannot equal
            // the new one.
            if (!state || !where || N(std::u16string(state, state.Length())) != "complete" ||
                N(std::u16string(where, where.Length())) != url)
                return false;
            doc_ = doc;
            return true;
        },
        10000);
    return done;
}

CComPtr<IHTMLElement> Page::Find(const std::string& target) const
{
    CComPtr<IHTMLElement> found;
    CComQIPtr<IHTMLDocument3> doc3(doc_);
    if (!doc3)
        return found;
    if (!target.empty() && target[0] == '#') {
        CComBSTR id(U(target.substr(1)).c_str());
        doc3->getElementById(id, &found);
        return found;
    }
    CComBSTR tag(U(target).c_str());
    CComPtr<IHTMLElementCollection> all;
    if (FAILED(doc3->getElementsByTagName(tag, &all)) || !all)
        return found;
    CComVariant first(0, VT_I4), none;
    CComPtr<IDispatch> d;
    if (SUCCEEDED(all->item(first, none, &d)) && d)
        d->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&found));
    return found;
}

std::vector<CComPtr<IHTMLElement>> Page::Elements() const
{
    std::vector<CComPtr<IHTMLElement>> out;
    CComPtr<IHTMLElementCollection> all;
    if (!doc_ || FAILED(doc_->get_all(&all)) || !all)
        return out;
    LONG n = 0;
    all->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
        CComVariant index(static_cast<int>(i), VT_I4), none;
        CComPtr<IDispatch> d;
        CComPtr<IHTMLElement> e;
        if (SUCCEEDED(all->item(index, none, &d)) && d &&
            SUCCEEDED(d->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&e))))
            out.push_back(e);
    }
    return out;
}

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new StateRootEnvironment);

}  // namespace inspecttest
