// The Style view's question for browsers before version 9: every rule of a
// 2,000-rule style sheet against every element of a 5,000-element page, with
// the selector cache and with every selector parsed anew.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "CSSSelector.h"

#include <kestrel/browser.h>

namespace {

const int kRules = 2000;
// The page's total, including the four elements outside the generated body content.
const int kElements = 5000;

// Page and rules draw from the same classes and tags, so that rules find elements to match.
const char* const kClasses[] = {"nav", "item", "active", "box", "menu", "title", "last", "first", "row", "col",
                                "btn", "card", "list", "link", "header", "footer", "main", "side", "note", "tag"};
const char* const kTags[] = {"div", "p", "span", "ul", "li", "a", "em", "section"};

// The array's length is deduced from the argument. The distribution includes both ends, hence N -
// 1.
template <size_t N>
const char* One(std::mt19937& rng, const char* const (&list)[N])
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

// Builds the page as text and counts the elements in made as it goes, to arrive at kElements
// exactly.
std::string Page()
{
    // The fixed seed gives the same page on each run of the same build.
    std::mt19937 rng(5000);
    std::string body;
    // HTML, HEAD, TITLE and BODY are the other four.
    const int inBody = kElements - 4;
    // One div plus four groups of 14: a ul, five li with an a in each, and a p with its span and
    // em. 1 + 4 * 14 = 57. It must follow any change to the markup below.
    const int perSection = 57;
    int made = 0;
    // Sections of nested boxes and lists, each with ids, classes and attributes.
    while (made + perSection <= inBody) {
        // made serves as the id number too, so the sections are called s0, s57, s114 and so on.
        body += "<div class='" + std::string(One(rng, kClasses)) + "' id='s" + std::to_string(made++) + "'>";
        for (int i = 0; i < 4; ++i) {
            body += "<ul class='menu " + std::string(One(rng, kClasses)) + "'>";
            ++made;
            for (int j = 0; j < 5; ++j) {
                body += "<li class='item " + std::string(One(rng, kClasses)) + "'><a href='page-" + std::to_string(j) +
                        "' title='go " + One(rng, kClasses) + "'>x</a></li>";
                made += 2;
            }
            body += "</ul><p class='" + std::string(One(rng, kClasses)) + "'><span lang='en-us'>t</span><em>e</em></p>";
            made += 3;
        }
        body += "</div>";
    }
    // Fills up what no longer holds a section: 87 sections make 4,959 elements, and 37 spans bring
    // that to 4,996.
    for (; made < inBody; ++made)
        body += "<span class='" + std::string(One(rng, kClasses)) + "'>s</span>";
    return "<!DOCTYPE html><html><head><title>bench</title></head><body>" + body + "</body></html>";
}

// Makes one selector without combinators, never empty. Kinds 0 to 3 start with a tag, and 0 and 3
// add a class, as in "li.item". Kinds 4 to 9 start with a class, to which 5 and 7 add an attribute
// test, 8 ":first-child" and 9 ":hover".
std::string Compound(std::mt19937& rng)
{
    std::string c;
    int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind < 4)
        c = One(rng, kTags);
    if (kind % 3 == 0 || c.empty())
        c += std::string(".") + One(rng, kClasses);
    if (kind == 5)
        c += "[href^=page]";
    if (kind == 7)
        c += "[title~=" + std::string(One(rng, kClasses)) + "]";
    if (kind == 8)
        c += ":first-child";
    if (kind == 9)
        c += ":hover";
    return c;
}

std::vector<std::u16string> Sheet()
{
    std::mt19937 rng(2000);
    std::set<std::string> seen;
    std::vector<std::u16string> rules;
    // The descendant blank stands here twice, so it is drawn two times in five.
    static const char* const kCombinators[] = {" ", " > ", " + ", " ~ ", " "};
    while (static_cast<int>(rules.size()) < kRules) {
        int parts = std::uniform_int_distribution<int>(1, 4)(rng);
        std::string s = Compound(rng);
        for (int i = 1; i < parts; ++i)
            s += std::string(One(rng, kCombinators)) + Compound(rng);
        // A repeated text is dropped without being counted, so the loop ends with 2,000 different
        // rules.
        if (!seen.insert(s).second)
            continue;
        // Widening character by character is enough because the selectors are plain ASCII.
        rules.push_back(std::u16string(s.begin(), s.end()));
    }
    return rules;
}

// Holds one reference to the browser and one to each element; main releases them.
struct Loaded {
    IWebBrowser2* browser = nullptr;
    std::vector<IHTMLElement*> elements;
};

Loaded& State()
{
    static Loaded loaded;
    return loaded;
}

// Writes the page to a fresh directory, loads it in a browser control and collects its elements in
// State(). Leaves COM initialized, because the elements are used until the end of main.
bool LoadPage()
{
    char root[] = "/tmp/kestrel-bench-XXXXXX";
    if (!mkdtemp(root))
        return false;
    setenv("KESTREL_PLATFORM_ROOT", root, 1);
    std::string path = std::string(root) + "/page.html";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // browser opens it.
    std::ofstream(path, std::ios::binary) << Page();
    std::string url = "file://" + path;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Loaded& s = State();
    if (FAILED(kestrel::browser::CreateWebBrowser(nullptr, 0, &s.browser)))
        return false;
    std::u16string wide(url.begin(), url.end());
    BSTR target = SysAllocString(wide.c_str());
    s.browser->Navigate(target, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(target);
    IHTMLDocument2* doc = nullptr;
    // Navigation goes on while messages are pumped, so the document is asked for its state again
    // and again. A candidate that is not complete is released; the complete one is kept in doc,
    // which is released after the elements are collected.
    kestrel::browser::PumpMessagesUntil(
        [&] {
            IDispatch* d = nullptr;
            if (FAILED(s.browser->get_Document(&d)) || !d)
                return false;
            IHTMLDocument2* candidate = nullptr;
            d->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&candidate));
            d->Release();
            if (!candidate)
                return false;
            BSTR state = nullptr;
            candidate->get_readyState(&state);
            bool complete = state && std::u16string(state) == u"complete";
            SysFreeString(state);
            if (complete)
                doc = candidate;
            else
                candidate->Release();
            return complete;
        },
        60000);
    if (!doc)
        return false;
    IHTMLElementCollection* all = nullptr;
    doc->get_all(&all);
    LONG n = 0;
    if (all)
        all->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
        VARIANT index, none;
        VariantInit(&index);
        // Stays empty: the position alone picks the element.
        VariantInit(&none);
        index.vt = VT_I4;
        index.lVal = i;
        IDispatch* d = nullptr;
        IHTMLElement* e = nullptr;
        if (SUCCEEDED(all->item(index, none, &d)) && d) {
            // The reference gained here is the one State() keeps; the one from item is dropped
            // below.
            if (SUCCEEDED(d->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&e))))
                s.elements.push_back(e);
            d->Release();
        }
    }
    if (all)
        all->Release();
    doc->Release();
    return !s.elements.empty();
}

void BM_SheetAgainstPage(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    // Static, so both runs use the same rules and building them is not timed.
    static const std::vector<std::u16string> sheet = Sheet();
    const auto& elements = State().elements;
    long hits = 0;
    for (auto _ : state) {
        // Starts each pass with an empty cache, so the cached run also pays for filling it.
        FreeSelectorCache();
        for (IHTMLElement* e : elements) {
            for (const auto& rule : sheet) {
                // Emptied before every single question, which forces a new parse; the cost of
                // emptying is part of this run's time.
                if (!cached)
                    FreeSelectorCache();
                // Both runs ask the same questions, so their hits should agree; a difference would
                // mean that the cache changes answers.
                hits += MatchesCSSSelector(rule.c_str(), e);
            }
        }
    }
    FreeSelectorCache();
    // Counts the questions asked in one pass, not the successes: 5,000 elements by 2,000 rules
    // make 10,000,000.
    state.counters["matches"] = static_cast<double>(elements.size() * sheet.size());
    state.counters["hits"] = static_cast<double>(hits);
}

// One pass per run is enough at that number of questions. ArgName puts "cached:1" or "cached:0"
// into the name, which RatioReporter looks for.
BENCHMARK(BM_SheetAgainstPage)->Arg(1)->Arg(0)->ArgName("cached")->Iterations(1)->Unit(benchmark::kSecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double t = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("cached:1") != std::string::npos)
                cached = t;
            else
                uncached = t;
        }
    }
    double cached = 0, uncached = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!LoadPage()) {
        std::fprintf(stderr, "could not load the page\n");
        return 1;
    }
    std::printf("%zu elements, %d rules\n", State().elements.size(), kRules);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.cached > 0 && reporter.uncached > 0)
        std::printf("uncached / cached = %.1f\n", reporter.uncached / reporter.cached);
    // Elements go first, then the browser, and COM last, since releasing an interface after
    // CoUninitialize is not allowed.
    for (IHTMLElement* e : State().elements)
        e->Release();
    if (State().browser) {
        State().browser->Quit();
        State().browser->Release();
    }
    CoUninitialize();
    return 0;
}
