// Colouring speed of the program's lexers on 1 MB texts: HTTP headers with
// lexer 500, and a style sheet with our lexer 38 against the engine's own CSS
// lexer on the same sheet.
//
// Target: our CSS lexer takes at most 1.5 times as long as the stock one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "OwnLexers.h"
#include "kestrel/scintilla_engine.h"
#include "ILexer.h"
#include "Lexilla.h"

namespace {

// Affects only the word printed after the ratio, not the exit code.
const double kTargetRatio = 1.5;
// A lower bound of 1,048,576 bytes; the texts run on to the end of their last block.
const size_t kTextSize = 1 << 20;

// Appends whole blocks until the size is reached, so no construct is cut off at the end. A block
// of 700 bytes would be added 1,498 times, giving 1,048,600 bytes. The block must not be empty, or
// the loop would not end.
std::string Repeat(const std::string &block) {
    std::string text;
    // The last block can overshoot by less than its own length, so this reserve covers the whole
    // text.
    text.reserve(kTextSize + block.size());
    while (text.size() < kTextSize)
        text += block;
    return text;
}

const std::string &HttpText() {
    // Built on the first call and then reused, and the returned reference stays valid.
    static const std::string text = Repeat(
        "GET /search?q=kestrel&lang=en HTTP/1.1\r\nHost: www.example.com\r\nUser-Agent: Mozilla/4.0 (compatible)\r\n"
        "Accept: text/html,application/xhtml+xml;q=0.9,*/*;q=0.8\r\nAccept-Language: en-US,en;q=0.5\r\n"
        "Cookie: session=abc123; theme=dark\r\nConnection: keep-alive\r\n\r\n"
        "HTTP/1.1 200 OK\r\nDate: Thu, 31 Dec 2026 10:00:00 GMT\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Length: 5120\r\nCache-Control: private, max-age=0\r\nServer: Example/1.0\r\n\r\n");
    return text;
}

// Both CSS benchmarks colour this same text; a change here shifts both times and may shift their
// ratio.
const std::string &StyleSheet() {
    static const std::string text = Repeat(
        "/* layout */\n@import url(\"reset.css\") screen;\n"
        "html, body { margin: 0; padding: 0; font: 13px/1.4 \"Helvetica Neue\", Arial, sans-serif; }\n"
        "#header h1 a:link, #header h1 a:visited { color: inherit; text-decoration: none; }\n"
        "#nav ul li > a:hover { background-color: #eee !important; }\n"
        "div.content p:first-child::first-letter { font-size: 2em; float: left; }\n"
        "a[href^='http://'], input[type=\"text\"] { padding-right: 16px; border: 1px inset #999; }\n"
        "@media screen and (max-width: 600px) { #sidebar { display: none; } .c { -ms-overflow-x: hidden; } }\n"
        "* html .clearfix { height: 1%; _width: 320px; *zoom: 1; filter: progid:DX.Alpha(opacity=50); }\n"
        ".font { src: url(data:font/woff;base64,d09GRgABAAAAA;x=1) format(\"woff\"); content: \"\\201C\"; }\n");
    return text;
}

// Gives both CSS lexers the same word lists, so that they do comparable work. Call it after the
// lexer is chosen, because Scintilla passes keywords to the current lexer.
void SetCssKeywords(kestrel::ScintillaEngine &e) {
    e.Send(SCI_SETKEYWORDS, 0, reinterpret_cast<sptr_t>("background background-color border color float font "
                                                        "font-size height margin padding padding-right width"));
    e.Send(SCI_SETKEYWORDS, 1, reinterpret_cast<sptr_t>("first-child first-letter hover link visited"));
    e.Send(SCI_SETKEYWORDS, 2, reinterpret_cast<sptr_t>("display text-decoration content"));
    e.Send(SCI_SETKEYWORDS, 5, reinterpret_cast<sptr_t>("-ms-overflow-x -ms-filter"));
}

// Expects an engine whose lexer and keywords are already set. The text is loaded once, outside the
// timed loop.
void Colour(benchmark::State &state, kestrel::ScintillaEngine &e, const std::string &text) {
    e.Send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    for (auto _ : state) {
        // Wipes the styles of the previous pass, so that each iteration colours the document from
        // its start; 0 and -1 below mean the whole text.
        e.Send(SCI_CLEARDOCUMENTSTYLE);
        e.Send(SCI_COLOURISE, 0, -1);
    }
    // The total over the iterations, from which the library works out bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_HttpGetHeaders(benchmark::State &state) {
    kestrel::ScintillaEngine e;
    e.Send(SCI_SETLEXER, KST_LEXER_HTTP_GET);
    Colour(state, e, HttpText());
}

void BM_CssOurs(benchmark::State &state) {
    kestrel::ScintillaEngine e;
    e.Send(SCI_SETLEXER, KST_LEXER_CSS);
    SetCssKeywords(e);
    Colour(state, e, StyleSheet());
}

void BM_CssStock(benchmark::State &state) {
    kestrel::ScintillaEngine e;
    // The stock lexer comes as an object instead of a number. Scintilla takes ownership of it, so
    // nothing is released here.
    e.Send(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(CreateLexer("css")));
    SetCssKeywords(e);
    Colour(state, e, StyleSheet());
}

BENCHMARK(BM_HttpGetHeaders)->Unit(benchmark::kMillisecond);
// The two CSS runs must share one time unit, because the reporter divides their adjusted times as
// they stand.
BENCHMARK(BM_CssOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CssStock)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of the two CSS runs for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Compares the full name. An option such as Arg or MinTime adds a suffix to it, and
            // the ratio would then no longer be printed.
            if (run.benchmark_name() == "BM_CssOurs")
                ours = run.GetAdjustedRealTime();
            else if (run.benchmark_name() == "BM_CssStock")
                stock = run.GetAdjustedRealTime();
        }
    }
    // Stay 0 for a benchmark that was filtered out, and main then skips the ratio.
    double ours = 0, stock = 0;
};

}  // namespace

int main(int argc, char **argv) {
    // Runs before any benchmark, since two of them select their lexer by number.
    LinkOwnLexers();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ours > 0 && reporter.stock > 0) {
        const double ratio = reporter.ours / reporter.stock;
        std::printf("CSS lexer ours / stock = %.2f (target: at most %.1f) %s\n", ratio, kTargetRatio,
                    ratio <= kTargetRatio ? "MET" : "NOT MET");
    }
    return 0;
}
