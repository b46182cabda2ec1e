/*
 * Colours a text with a Scintilla engine, driven purely through its messages, and returns the
 * resulting styles as a string with one character per byte. A constructor makes the engine and
 * picks the lexer, keyword lists are loaded next, and then a text is set and coloured. Pieces
 * stores the text in the engine and its byte count in length_; Read later uses that count to fetch
 * the styles. SplitAt sets no text of its own, so Whole or Pieces has to run before it.
 */
#include "lexer_support.h"

#include <memory>

#include "ILexer.h"
#include "Lexilla.h"

namespace lexer_test {

// The lists are separated by spaces, and a word may stand in more than one: outline is here and in
// the CSS2 list, font-stretch here and in the CSS3 list.
const char *const kCss1Properties =
    "azimuth background background-attachment background-color background-image background-repeat border "
    "border-bottom border-bottom-color border-bottom-style border-bottom-width border-color border-left "
    "border-left-color border-left-style border-left-width border-right border-right-color border-right-style "
    "border-right-width border-top border-top-color border-top-style border-top-width border-width bottom clear "
    "color content cue cue-after cue-before cursor direction elevation float font font-family font-size "
    "font-size-adjust font-stretch font-style font-variant height left letter-spacing line-height list-style "
    "list-style-image list-style-position margin margin-bottom margin-left margin-right margin-top marker-offset "
    "marks max-height max-width min-height min-width orphans outline outline-color outline-style outline-width "
    "overflow padding padding-bottom padding-left padding-right padding-top page page-break-after "
    "page-break-before page-break-inside pause pause-after pause-before pitch pitch-range play-during position "
    "richness right size speak speak-header speak-numeral speak-ponctuation speech-rate stress table-layout "
    "text-align text-indent text-transform top unicode-bidi vertical-align visibility voice-family volume widows "
    "width z-index";
const char *const kPseudoClasses =
    "active after before first first-child first-letter first-line focus hover lang left link right visited "
    "root nth-child nth-last-child nth-of-type nth-last-of-type last-child first-of-type last-of-type only-child "
    "only-of-type empty target not enabled disabled checked indeterminate";
const char *const kCss2Properties =
    "outline outline-color outline-style outline-width list-style-type page-break-inside widows orphans "
    "background-position clip display text-decoration font-weight white-space word-spacing content "
    "counter-increment counter-reset quotes border-collapse border-style empty-cells border-spacing caption-side";
const char *const kCss3Properties =
    "ruby-align ruby-overhang ruby-position text-align-last text-justify text-overflow word-break word-wrap "
    "writing-mode background-clip background-origin background-size font-stretch border-radius box-shadow wrap "
    "wrap-side wrap-flow wrap-maring flow-from flow-into break-after break-before break-inside column-count "
    "column-fill column-gap column-rule column-rule-color text-shadow";
const char *const kBrowserProperties =
    "-ms-accelerator -ms-background-position-x -ms-background-position-y -ms-behavior -ms-filter -ms-ime-mode "
    "-ms-layout-flow -ms-layout-grid -ms-layout-grid-char -ms-layout-grid-line -ms-layout-grid-mode "
    "-ms-layout-grid-type -ms-line-break -ms-overflow-x -ms-overflow-y -ms-scrollbar-3dlight-color "
    "-ms-scrollbar-arrow-color -ms-scrollbar-base-color -ms-scrollbar-darkshadow-color -ms-scrollbar-face-color "
    "-ms-scrollbar-highlight-color -ms-scrollbar-shadow-color -ms-scrollbar-track-color -ms-text-align-last "
    "-ms-text-autospace -ms-text-justify -ms-text-kashida-space -ms-text-overflow -ms-text-underline-position "
    "-ms-word-break -ms-word-wrap -ms-writing-mode -ms-zoom -ms-transform -ms-transform-origin -ms-wrap-side "
    "-ms-wrap-flow -ms-wrap-margin -ms-flow-from -ms-flow-into -ms-box-align -ms-box-direction -ms-box-flex "
    "-ms-box-line-progression -ms-box-lines -ms-box-ordinal-group -ms-box-orient -ms-box-pack -ms-grid-column "
    "-ms-grid-column-align -ms-grid-columns -ms-grid-column-span -ms-grid-layer -ms-grid-row -ms-grid-row-align "
    "-ms-grid-rows -ms-grid-row-span -ms-transform-style -ms-perspective -ms-perspective-origin "
    "-ms-backface-visibility -ms-animation -ms-animation-delay -ms-animation-direction -ms-animation-duration "
    "-ms-animation-fill-mode -ms-animation-iteration-count -ms-animation-name -ms-animation-play-state "
    "-ms-animation-timing-function -ms-font-feature-settings -ms-hyphenate-limit-chars -ms-hyphenate-limit-lines "
    "-ms-hyphenate-limit-zone -ms-hyphens -ms-content-zooming -ms-content-zoom-boundary-min "
    "-ms-content-zoom-boundary-max -ms-content-zoom-snap-type -ms-content-zoom-snap-points "
    "-ms-content-zoom-chaining -ms-zoom-animation -ms-user-select -ms-touch-action";

namespace {

// Message parameters are integers wide enough for a pointer, so a string travels as its address
// and has to stay alive until Send returns.
sptr_t Ptr(const char *s) {
    return reinterpret_cast<sptr_t>(s);
}

}  // namespace

// The code page is set while the document is still empty, so every text set later is read as
// UTF-8.
Styler::Styler() : engine_(std::make_unique<kestrel::ScintillaEngine>()) {
    engine_->Send(SCI_SETCODEPAGE, SC_CP_UTF8);
}

Styler::Styler(int lexer) : Styler() {
    // Registration has to come before SCI_SETLEXER, which looks the number up among the registered
    // lexers. Each Styler made this way calls it again, which changes nothing after the first
    // time.
    LinkOwnLexers();
    engine_->Send(SCI_SETLEXER, static_cast<uptr_t>(lexer));
}

// Goes through the private constructor, which registers nothing, and hands the engine a lexer
// instance made by name instead of a number. The instance is not released here, as it passes to
// the engine. Returning the local needs the move constructor, because engine_ cannot be copied.
Styler Styler::StockCss() {
    Styler styler;
    styler.engine_->Send(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(CreateLexer("css")));
    return styler;
}

void Styler::SetKeywords(int set, const char *words) {
    engine_->Send(SCI_SETKEYWORDS, static_cast<uptr_t>(set), Ptr(words));
}

// Sets 4, 6 and 7 stay unset unless all is true. The words after, before, first-letter and
// first-line are also in the pseudo-class list, so with all they stand in both sets 1 and 4.
void Styler::SetCssKeywords(bool all) {
    SetKeywords(0, kCss1Properties);
    SetKeywords(1, kPseudoClasses);
    SetKeywords(2, kCss2Properties);
    SetKeywords(3, kCss3Properties);
    SetKeywords(5, kBrowserProperties);
    if (all) {
        SetKeywords(4, "after before first-letter first-line selection placeholder");
        SetKeywords(6, "-moz-focusring -webkit-autofill -ms-input-placeholder any");
        SetKeywords(7, "-moz-selection -webkit-scrollbar -ms-clear");
    }
}

// Works for an empty text too: the buffer is then just the two closing zeros and the result is an
// empty string.
std::string Styler::Read() {
    // Character and style bytes in pairs, and two zero bytes after them.
    std::string pairs(2 * length_ + 2, '\0');
    // The end of the range is exclusive, so 0 to length_ covers the whole text.
    Sci_TextRangeFull range{{0, static_cast<Sci_Position>(length_)}, pairs.data()};
    engine_->Send(SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<sptr_t>(&range));
    std::string out(length_, ' ');
    // Byte i has its character at 2 * i and its style at 2 * i + 1: for "ab" the styles are read
    // from indexes 1 and 3. The cast keeps the style between 0 and 255.
    for (size_t i = 0; i < length_; i++)
        out[i] = StyleChar(static_cast<unsigned char>(pairs[2 * i + 1]));
    return out;
}

std::string Styler::Whole(const std::string &text) {
    // Without cuts the loop in Pieces does not run, and one message colours everything from 0 to
    // the end.
    return Pieces(text, {});
}

std::string Styler::Pieces(const std::string &text, const std::vector<size_t> &cuts) {
    // SCI_SETTEXT stops at the first zero byte while length_ takes the full size, so a text must
    // not contain one.
    engine_->Send(SCI_SETTEXT, 0, Ptr(text.c_str()));
    length_ = text.size();
    // Removes old styles, so that what Read returns comes from this colouring alone.
    engine_->Send(SCI_CLEARDOCUMENTSTYLE);
    size_t from = 0;
    // With cuts 4 and 9 in a text of 12 bytes, the pieces are 0 to 4, 4 to 9 and 9 to the end; -1
    // stands for the end of the document.
    for (size_t cut : cuts) {
        engine_->Send(SCI_COLOURISE, from, static_cast<sptr_t>(cut));
        from = cut;
    }
    engine_->Send(SCI_COLOURISE, from, -1);
    return Read();
}

std::string Styler::SplitAt(size_t cut) {
    // Without this the bytes after the cut would still carry the styles of the previous colouring,
    // and a lexer that left them alone would seem to be right.
    engine_->Send(SCI_CLEARDOCUMENTSTYLE);
    engine_->Send(SCI_COLOURISE, 0, static_cast<sptr_t>(cut));
    engine_->Send(SCI_COLOURISE, cut, -1);
    return Read();
}

// The result is in ascending order, as Pieces needs it. For "a\r\nb\rc\n" it is 3 and 5: the pair
// counts as one line end, and the last line feed has no line after it.
std::vector<size_t> LineStarts(const std::string &text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i++) {
        // A carriage return directly before a line feed is passed over, and the line feed then
        // ends the line; otherwise a cut could fall inside the pair.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            // A line end that closes the text adds nothing, so no cut equals the size of the text.
            if (i + 1 < text.size())
                starts.push_back(i + 1);
        }
    }
    return starts;
}

// Style 9 gives '9', 10 gives 'a', 17 gives 'h' and 35 gives 'z'. Styles from 36 up share the
// question mark, so a comparison of two strings cannot tell them apart.
char StyleChar(int style) {
    if (style >= 0 && style < 10)
        return static_cast<char>('0' + style);
    if (style >= 10 && style < 36)
        return static_cast<char>('a' + style - 10);
    return '?';
}

}  // namespace lexer_test
