// Lexer 38 is ours; it must colour every style sheet exactly as the engine's
// own CSS lexer does, in one piece and when restarted at any line.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ILexer.h"
#include "Lexilla.h"
#include "lexer_support.h"

using lexer_test::LineStarts;
using lexer_test::Styler;

namespace {

// Where two style strings of `text` first differ, with the text around it.
std::string Difference(const std::string &text, const std::string &ours, const std::string &stock) {
    // Walks all of ours and reads stock in step, so stock must be at least as long. Each string
    // holds one style character per byte of text, which lets one offset serve all three.
    const auto mismatch = std::mismatch(ours.begin(), ours.end(), stock.begin());
    if (mismatch.first == ours.end())
        return {};
    const size_t at = static_cast<size_t>(mismatch.first - ours.begin());
    // Shows up to 40 bytes before the difference and 60 in all. A difference at byte 100 shows
    // bytes 60 to 119 with the caret 40 columns in; one at byte 10 starts at 0 with the caret 10
    // columns in.
    const size_t from = at > 40 ? at - 40 : 0;
    const size_t count = std::min<size_t>(60, text.size() - from);
    std::string shown = text.substr(from, count);
    // Line ends and tabs would break the columns, so each becomes one visible character.
    for (char &c : shown)
        if (c == '\n' || c == '\r' || c == '\t')
            c = '~';
    std::ostringstream out;
    // The labels and the indent before the caret are all eight characters wide, which puts the
    // caret under the differing byte.
    out << "at byte " << at << "\n  text  " << shown << "\n  ours  " << ours.substr(from, count)
        << "\n  stock " << stock.substr(from, count) << "\n        " << std::string(at - from, ' ') << "^";
    return out.str();
}

std::string ReadFile(const std::string &path) {
    // Binary mode keeps every line end as it is in the file; the lexers must agree on each kind.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::vector<std::string> SheetFiles() {
    std::vector<std::string> files;
    // A folder that cannot be opened gives an empty list, which the test then reports as a
    // failure.
    if (DIR *dir = opendir(KESTREL_LEXER_SHEETS)) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The length check comes first so that the subtraction cannot wrap; it also leaves out
            // a file named just .css.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0)
                files.push_back(std::string(KESTREL_LEXER_SHEETS) + "/" + name);
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting keeps the order of the failures steady.
    std::sort(files.begin(), files.end());
    return files;
}

// Random sheets from pieces of real ones and of broken ones: every state the
// lexer has, reached from every other, with unclosed constructs at the end.
std::string GeneratedSheet(unsigned seed) {
    static const char *const kTokens[] = {
        "a", "div", "ul li", "*", "*html", ".menu", "#main", ":hover", ":first-child", "::before", "::selection",
        ":nth-child(2n+1)", ":not(.x)", ":-moz-focusring", "::-webkit-scrollbar", ":any(a,b)", "[href]",
        "[type=\"text\"]", "[lang|=en]", "[data-x='y']", "[", "]", " > ", " + ", " ~ ", ", ", " ", "  ", "\n",
        "\r\n", "\r", "\t", "{", "}", "{\n  ", ";\n}\n", "color", "margin", "font-weight", "border-radius",
        "-ms-filter", "unknown-prop", "COLOR", "_height", "*zoom", ":", ";", "red", "10px", "#fff", "1.5em",
        "url(data:image/png;base64,AAA=)", "url(", ")", "(", "\"str\"", "'s'", "\"esc\\\"aped\"", "'a\\\\'",
        "\"", "'", "'unclosed", "/* c */", "/*", "*/", "/**/", "!important", "! important", "!ie", "!",
        "@media screen and (max-width:600px)", "@import url(x.css);", "@font-face", "@charset \"utf-8\";",
        "@supports (display:grid)", "@page :first", "@-moz-document url-prefix()", "@media", "@", "\\", "\\:",
        "\\31 0", "&", "$", "%", "=", "|", "~", ">", "+", "#", ".", ",", "é", "日本", "-", "_", "0", "//", "<!--",
        "-->", "expression(document.body.clientWidth)", "progid:DXImageTransform.Microsoft.Alpha(opacity=50)",
        "\\9", "a:link", "li:hover > a", "html>/**/body", "p{color:red}", "@media print{a{b:c}}",
        "background:url('x;y.png') no-repeat", "first-letter", "hover", "important",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "\n                                                                                                  "};
    // Everything random comes from the seed, so within one build a failure named by its seed can
    // be made again.
    std::mt19937 random(seed);
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, std::size(kTokens) - 1);
    std::uniform_int_distribution<int> count(50, 600);
    std::string sheet;
    for (int n = count(random); n > 0; n--)
        sheet += kTokens[pick(random)];
    return sheet;
}

// Random sheets shaped like real ones: rules, at-rules and declarations, with
// comments, strings and line ends of every kind between their parts.
std::string StructuredSheet(unsigned seed) {
    static const char *const kSelectors[] = {"a", "div.box", "#nav li", "ul > li:hover", "p::first-line",
                                             "*", "input[type=\"text\"]", "h1 + h2", "a:not(.x)", ".a.b",
                                             "tr:nth-child(odd)", "*html .x", "html>body", "a:-moz-focusring"};
    static const char *const kProperties[] = {"color", "margin-top", "display", "box-shadow", "-ms-filter",
                                              "_zoom", "*width", "foo", "BACKGROUND", "--custom"};
    static const char *const kValues[] = {"red", "0 auto", "url(a.png)", "\"quoted; string\"", "'it\\'s'",
                                          "1px solid #000", "rgba(0,0,0,.5)", "url(data:a;b)", "10px\\9",
                                          "progid:DX.Alpha(opacity=5)", "attr(href)", ""};
    static const char *const kBetween[] = {"", " ", "\n", "\r\n", "\r", "\t", " /* note */ ", "/*\n*/",
                                           "\n\n", "  \r\n  "};
    std::mt19937 random(seed);
    // Picks one entry of any of the lists above. Some lists hold an empty string, so a gap or a
    // value may be missing altogether.
    auto any = [&random](const auto &list) { return std::string(list[random() % std::size(list)]); };
    auto gap = [&] { return any(kBetween); };
    std::string sheet;
    // Between 5 and 34 rounds, each adding a rule, an import or a stray brace.
    for (int rules = 5 + static_cast<int>(random() % 30); rules > 0; rules--) {
        switch (random() % 8) {
        case 0:
            // Opens a block and goes on to a rule inside it. Nothing closes the block on purpose;
            // a later stray brace may, or the sheet ends with it open.
            sheet += "@media screen" + gap() + "and (max-width:" + gap() + "9px)" + gap() + "{" + gap();
            break;
        case 1:
            sheet += "@import" + gap() + "url(x.css)" + gap() + ";" + gap();
            // Inside the switch, continue goes to the next round of the loop, so no rule follows
            // the import.
            continue;
        case 2:
            // Closes an open media block if there is one, and is otherwise an unmatched brace the
            // lexers must also agree on.
            sheet += "}" + gap();
            continue;
        default:
            break;
        }
        sheet += any(kSelectors);
        if (random() % 3 == 0)
            sheet += gap() + "," + gap() + any(kSelectors);
        sheet += gap() + "{" + gap();
        for (int declarations = static_cast<int>(random() % 5); declarations > 0; declarations--) {
            sheet += any(kProperties) + gap() + ":" + gap() + any(kValues);
            if (random() % 4 == 0)
                sheet += gap() + "!" + gap() + (random() % 2 ? "important" : "ie");
            // Between declarations the semicolon is always there; after the last one it is left
            // out half the time, as CSS allows.
            if (declarations > 1 || random() % 2)
                sheet += gap() + ";";
            sheet += gap();
        }
        // About one rule in ten stays open, so the next selector is read where a declaration is
        // expected.
        if (random() % 10 != 0)
            sheet += "}";
        sheet += gap();
    }
    return sheet;
}

// Our lexer and the engine's own, always given the same keyword lists, so that any difference in
// the styles comes from the lexers. One pair serves many sheets.
struct Pair {
    Styler ours{KST_LEXER_CSS};
    Styler stock = Styler::StockCss();
    explicit Pair(bool allLists) {
        ours.SetCssKeywords(allLists);
        stock.SetCssKeywords(allLists);
    }
};

// Whole, then split at every line start.
void ExpectSameStyles(Pair &pair, const std::string &name, const std::string &text) {
    // Must come before the splits: SplitAt takes only an offset and works on the text that Whole
    // was given last.
    const std::string stock = pair.stock.Whole(text);
    const std::string ours = pair.ours.Whole(text);
    // Difference relies on equal lengths. A failed assertion leaves this function only, so the
    // caller goes on to the next sheet.
    ASSERT_EQ(ours.size(), stock.size());
    // Restarts are not tried on a sheet that already differs in one piece, as they would mostly
    // repeat the same report.
    if (ours != stock) {
        ADD_FAILURE() << name << " in one piece differs " << Difference(text, ours, stock);
        return;
    }
    // An editor restyles from the start of a line after a change, so a lexer must recover its
    // state there, for instance inside a comment that runs over several lines.
    for (size_t cut : LineStarts(text)) {
        // The two split results are compared with each other and not with the whole one, since the
        // rule is to match the engine's lexer even where a restart changes its result.
        const std::string stockSplit = pair.stock.SplitAt(cut);
        const std::string oursSplit = pair.ours.SplitAt(cut);
        if (oursSplit != stockSplit) {
            ADD_FAILURE() << name << " restarted at " << cut << " differs " << Difference(text, oursSplit, stockSplit);
            return;
        }
    }
}

TEST(CssDifferential, SameDescription) {
    kestrel::ScintillaEngine ours, stock;
    // Our lexers must be linked in before the next line can select one by number; the stock lexer
    // is created by name and handed over as an object.
    LinkOwnLexers();
    ours.Send(SCI_SETLEXER, KST_LEXER_CSS);
    stock.Send(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(CreateLexer("css")));
    for (unsigned message : {SCI_GETLEXERLANGUAGE, SCI_DESCRIBEKEYWORDSETS, SCI_PROPERTYNAMES}) {
        // Zeroed in each round, so nothing from the message before is left in the text compared.
        char oursText[1024] = {}, stockText[1024] = {};
        ours.Send(message, 0, reinterpret_cast<sptr_t>(oursText));
        stock.Send(message, 0, reinterpret_cast<sptr_t>(stockText));
        EXPECT_STREQ(oursText, stockText) << "message " << message;
    }
    EXPECT_EQ(ours.Send(SCI_GETLEXER), stock.Send(SCI_GETLEXER));
}

TEST(CssDifferential, HandWrittenSheets) {
    const std::vector<std::string> files = SheetFiles();
    // Without this check an empty folder would let the test pass with nothing compared.
    ASSERT_FALSE(files.empty()) << "no sheets in " << KESTREL_LEXER_SHEETS;
    // Runs everything twice, because the keyword lists decide which style a word gets.
    for (bool allLists : {false, true}) {
        Pair pair(allLists);
        for (const std::string &file : files)
            ExpectSameStyles(pair, file, ReadFile(file));
    }
}

// Any folders of real sheets named in KESTREL_CSS_CORPUS (separated by ':'),
// searched with their subfolders.
void CollectSheets(const std::string &dir, std::vector<std::string> &files) {
    // A folder that cannot be opened is passed over, and the search goes on with the others.
    DIR *handle = opendir(dir.c_str());
    if (!handle)
        return;
    while (const dirent *entry = readdir(handle)) {
        const std::string name = entry->d_name;
        // Following these two entries would make the recursion endless.
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        // The entry type is that of the entry itself, so a link to a folder is not entered.
        if (entry->d_type == DT_DIR)
            CollectSheets(path, files);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0)
            files.push_back(path);
    }
    closedir(handle);
}

TEST(CssDifferential, OutsideCorpus) {
    const char *corpus = std::getenv("KESTREL_CSS_CORPUS");
    // Unset and empty both skip the test, so a machine without a corpus still passes.
    if (!corpus || !*corpus)
        GTEST_SKIP() << "KESTREL_CSS_CORPUS names no folders of style sheets";
    std::vector<std::string> files;
    std::stringstream dirs(corpus);
    // "/a:/b" gives the folders /a and /b. An empty piece between two colons names no folder that
    // can be opened and adds nothing.
    for (std::string dir; std::getline(dirs, dir, ':');)
        CollectSheets(dir, files);
    // Once folders are named, finding no sheet in them is a failure and no longer a skip, so a
    // mistyped path shows.
    ASSERT_FALSE(files.empty());
    Pair pair(false);
    for (const std::string &file : files)
        ExpectSameStyles(pair, file, ReadFile(file));
}

TEST(CssDifferential, GeneratedSheets) {
    for (bool allLists : {false, true}) {
        Pair pair(allLists);
        // 150 seeds with two kinds of sheet and two keyword settings make 600 sheets, each tried
        // whole and at every line start.
        for (unsigned seed = 1; seed <= 150; seed++) {
            ExpectSameStyles(pair, "soup " + std::to_string(seed), GeneratedSheet(seed));
            ExpectSameStyles(pair, "rules " + std::to_string(seed), StructuredSheet(seed));
        }
    }
}

}  // namespace
