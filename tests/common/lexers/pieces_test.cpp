// The editor styles lazily: from a line start, with the style of the line end
// before it. Every lexer of ours must then colour a text exactly as it does
// when the text is styled in one piece.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lexer_support.h"

using lexer_test::LineStarts;
using lexer_test::Styler;

namespace {

// Builds texts from random picks out of fixed lists. The generator's sequence depends on the seed
// alone, so a failure that names its seed can be run again.
class Texts {
public:
    explicit Texts(unsigned seed) : random_(seed) {}

    // An entry listed more than once is picked more often. The list must not be empty, since its
    // size is the divisor.
    template <typename List>
    std::string Any(const List &list) {
        return list[random_() % std::size(list)];
    }
    // True about once in n calls; n must not be zero, here and in Below.
    bool OneIn(unsigned n) { return random_() % n == 0; }
    // Gives 0 to n - 1.
    unsigned Below(unsigned n) { return random_() % n; }

    std::string LineEnd() {
        // The repeats set the odds: the pair comes three times in six, a lone line feed twice and
        // a lone carriage return once. Each line draws its own, so one text mixes them.
        static const char *const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\n", "\r"};
        return Any(kEnds);
    }

    // Request and response headers as the HTTP view builds them, with the
    // faults real traffic has: odd request lines, lines without a colon or
    // starting with one, empty lines in odd places, bodies over several lines.
    std::string Http(bool post) {
        static const char *const kRequests[] = {"GET /index.html HTTP/1.1", "POST /form?a=1 HTTP/1.0", "GET",
                                                "GET /only", "PUT\t/x\tHTTP/1.1", "GET  /a  b HTTP/1.1"};
        static const char *const kHeaders[] = {"Host: example.com", "Accept: */*", "Referer: http://a:8080/x",
                                               "X-Empty:", "NoColon", ":leading: colon", "Cookie: a=1; b=2",
                                               "Tab:\tvalue", " folded: line", "A:B:C:D"};
        static const char *const kStatus[] = {"HTTP/1.1 200 OK", "HTTP/1.1 304", "HTTP/1.1",
                                              "HTTP/1.1 500 Internal Server Error", "HTTP/1.0\t404\tNot Found"};
        // The empty entry puts an empty line into the body, so the body may end earlier than the
        // closing line end below.
        static const char *const kBody[] = {"a=1&b=2", "{\"json\": true}", "", "line: with colon", " x y z"};
        std::string text = Any(kRequests) + LineEnd();
        // The count is drawn once, before the loop, and is 0 to 29, so some requests have no
        // headers.
        for (unsigned n = Below(30); n > 0; n--) {
            text += Any(kHeaders) + LineEnd();
            if (OneIn(12))
                text += LineEnd();
        }
        // Meant as the empty line after the headers, but when the text ends in a lone carriage
        // return and a line feed is drawn here, the two join into one line end and no empty line
        // arises.
        text += LineEnd();
        if (post) {
            for (unsigned n = Below(8); n > 0; n--)
                text += Any(kBody) + LineEnd();
            text += LineEnd();
        }
        text += Any(kStatus) + LineEnd();
        for (unsigned n = Below(30); n > 0; n--) {
            text += Any(kHeaders) + LineEnd();
            if (OneIn(15))
                text += LineEnd();
        }
        if (OneIn(2))
            text += LineEnd();
        return text;
    }

    std::string NameValue() {
        // Both separators occur, also together as in "k:=v", so that one list serves the colon
        // lexer and the equals lexer.
        static const char *const kLines[] = {"name: value", "a=1", "a=b=c", "x: y: z", ":lead", "=lead",
                                             "no separator", "", "k:=v", "Set-Cookie: id=1; path=/"};
        std::string text;
        // Gives 20 to 79 lines.
        for (unsigned n = 20 + Below(60); n > 0; n--)
            text += Any(kLines) + LineEnd();
        return text;
    }

    std::string TagInfo() {
        static const char *const kTags[] = {"DIV", "SPAN#a", "P.b", "A#x.y.z", "TD#cell-1.odd", "IMG"};
        // Some entries hold two line ends, which puts empty lines between the size line and the
        // position line and between blocks.
        static const char *const kEnds[] = {"\r\n", "\n", "\r", "\n\n", "\r\r\n", "\r\n\r\n"};
        std::string text;
        for (unsigned n = 1 + Below(4); n > 0; n--) {
            text += Any(kTags) + " " + std::to_string(Below(2000)) + "px \xC3\x97 " + std::to_string(Below(90)) +
                    "px" + Any(kEnds) + "Position: x:" + std::to_string(Below(500)) + "px y:" +
                    std::to_string(Below(500)) + "px" + Any(kEnds);
        }
        return text;
    }

    // A style attribute over many lines, with comments, strings and
    // parentheses running over line ends.
    std::string StyleText() {
        // Parts are joined with no regard for grammar, so a parenthesis or brace may stay open to
        // the end of the text.
        static const char *const kParts[] = {"color", ":", "red", ";", " ", "margin-left", "0 auto", "!important",
                                             "/* a\r\ncomment */", "\"a\nstring;\"", "'it\\'s'", "url(data:a;\nb)",
                                             "(", ")", "{", "}", "zoom", "-ms-filter", "*width", "@media", "a:hover"};
        std::string text;
        // Joins 50 to 249 parts, with a line end after about one in four.
        for (unsigned n = 50 + Below(200); n > 0; n--) {
            text += Any(kParts);
            if (OneIn(4))
                text += LineEnd();
        }
        return text;
    }

private:
    // Each draw moves the generator on, so an added or removed draw changes everything built after
    // it from the same seed.
    std::mt19937 random_;
};

// Styled whole, styled in two pieces cut at each line start, and styled line
// by line.
void ExpectSameInPieces(int lexer, const std::string &text, const std::string &name) {
    // One engine serves all passes over the text, so the whole, the split and the line-by-line
    // colouring use the same lexer and keywords.
    Styler styler(lexer);
    styler.SetCssKeywords();
    // Has to come before the loop, because it also places the text in the engine that SplitAt
    // colours again.
    const std::string whole = styler.Whole(text);
    const std::vector<size_t> starts = LineStarts(text);
    for (size_t cut : starts) {
        const std::string split = styler.SplitAt(cut);
        if (split != whole) {
            // Both strings have one character per byte of the same text, so giving the end of the
            // first is enough for the search.
            const size_t at = static_cast<size_t>(std::mismatch(split.begin(), split.end(), whole.begin()).first -
                                                  split.begin());
            // The excerpts run from the cut to eight bytes past the first difference: with a cut
            // at 40 and a difference at 52 they show 20 bytes, 40 to 59.
            ADD_FAILURE() << name << ": lexer " << lexer << " restarted at " << cut << " differs at " << at
                          << "\n  text  " << testing::PrintToString(text.substr(cut, at + 8 - cut))
                          << "\n  whole " << whole.substr(cut, at + 8 - cut) << "\n  split "
                          << split.substr(cut, at + 8 - cut);
            // One report per text is enough; later cuts would often repeat the same difference.
            return;
        }
    }
    // In this pass every line starts from the state the line before it left, so an error can carry
    // on through several restarts, which a single cut does not show.
    EXPECT_EQ(styler.Pieces(text, starts), whole) << name << ": lexer " << lexer << " styled line by line";
}

// Each lexer gets both kinds of text, so the one for GET also meets bodies and the one for POST
// also meets requests without them: 60 seeds, two texts and two lexers make 240 checks.
TEST(Pieces, HttpHeaders) {
    for (unsigned seed = 1; seed <= 60; seed++) {
        Texts texts(seed);
        // The second text continues the sequence where the first stopped, so the two differ in
        // their headers as well as in the body.
        const std::string get = texts.Http(false), post = texts.Http(true);
        for (int lexer : {KST_LEXER_HTTP_GET, KST_LEXER_HTTP_POST}) {
            ExpectSameInPieces(lexer, get, "get " + std::to_string(seed));
            ExpectSameInPieces(lexer, post, "post " + std::to_string(seed));
        }
    }
}

TEST(Pieces, NameValue) {
    for (unsigned seed = 1; seed <= 60; seed++) {
        const std::string text = Texts(seed).NameValue();
        for (int lexer : {KST_LEXER_NAME_VALUE_COLON, KST_LEXER_NAME_VALUE_EQUALS})
            ExpectSameInPieces(lexer, text, "seed " + std::to_string(seed));
    }
}

// A text here is at most four blocks, so 200 seeds still mean few cuts per text.
TEST(Pieces, TagInfo) {
    for (unsigned seed = 1; seed <= 200; seed++)
        ExpectSameInPieces(KST_LEXER_TAG_INFO, Texts(seed).TagInfo(), "seed " + std::to_string(seed));
}

// Every line start is a cut, including those inside comments, strings and parentheses, where the
// lexer has to recover its state from the styles before the cut.
TEST(Pieces, StyleText) {
    for (unsigned seed = 1; seed <= 40; seed++)
        ExpectSameInPieces(KST_LEXER_CSS_STYLE_TEXT, Texts(seed).StyleText(), "seed " + std::to_string(seed));
}

}  // namespace
