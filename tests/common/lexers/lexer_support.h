// Helpers for the lexer tests: an editor engine with one lexer, styled whole or
// in pieces, and style bytes written one character per byte.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "OwnLexers.h"
#include "kestrel/scintilla_engine.h"

namespace lexer_test {

// The editor's CSS keyword sets (0 CSS1, 1 pseudo-classes, 2 CSS2, 3 CSS3,
// 5 browser-specific properties).
extern const char *const kCss1Properties;
extern const char *const kPseudoClasses;
extern const char *const kCss2Properties;
extern const char *const kCss3Properties;
extern const char *const kBrowserProperties;

// One engine holding one text under one lexer.
class Styler {
public:
    // A lexer by number, through the older message the editor uses.
    explicit Styler(int lexer);
    // The engine's own CSS lexer, whatever has replaced number 38.
    static Styler StockCss();

    Styler(Styler &&) = default;

    void SetKeywords(int set, const char *words);
    // The editor's CSS keyword sets; with `all`, the pseudo-element and
    // browser-specific pseudo lists (4, 6, 7) as well.
    void SetCssKeywords(bool all = false);

    // Styles of `text` coloured in one piece.
    std::string Whole(const std::string &text);
    // Styles of `text` coloured piece by piece, each piece ending at the next
    // cut (positions in ascending order), the last one at the end.
    std::string Pieces(const std::string &text, const std::vector<size_t> &cuts);
    // Styles of the text set last, coloured once more: first up to `cut`, then
    // from there, starting from unstyled text.
    std::string SplitAt(size_t cut);

private:
    Styler();
    std::string Read();
    std::unique_ptr<kestrel::ScintillaEngine> engine_;
    size_t length_ = 0;
};

// Positions where a line starts, the first line excepted.
std::vector<size_t> LineStarts(const std::string &text);

// A style per byte: 0-9 then a-z for 10-35, '?' for anything else.
char StyleChar(int style);

}  // namespace lexer_test
