// The word lists of the editor's language modes. Some names are misspelt as
// the program has always had them ("valueof", "speak-ponctuation",
// "wrap-maring"); such words colour as unknown.

#include "KSTEditor.h"

// Words are parted by spaces, and the quoted pieces are joined with nothing between them, so each
// piece but the last must keep its trailing space; without it, "switch" and "this" would become
// one unknown word. CKSTEditor loads this list as set 0 for plain script and as set 1 inside HTML.
// Mixed case as in isNaN matters, because the script lexer compares case exactly.
const char* const kEditorJavaScriptWords =
    "break case catch continue delete do else false finally for function if in new null return switch "
    "this throw true try typeof undefined valueof var void while with alert escape eval isNaN parse "
    "parseFloat parseInt unescape Array Math Number Object document event history location navigator "
    "screen window";

// Element and attribute names share one list, because the HTML lexer looks both up in set 0; a
// name that is both, such as style or title, stands here once. Names are lowercase since the lexer
// lowers a tag's letters before comparing. A listed name gets style 1 or 3, both teal, while a
// missing one stays in the black default.
const char* const kEditorHtmlWords =
    "!doctype a abbr accept-charset accept accesskey acronym action address align alink alt applet "
    "archive area axis b background base basefont bdo bgcolor big blockquote body border br button "
    "caption cellpadding cellspacing center char charoff charset checkbox checked cite class classid "
    "clear code codebase codetype col colgroup color cols colspan comment compact coords data datafld "
    "dataformatas datapagesize datasrc datetime dd declare defer del dfn dir disabled div dl dt em embed "
    "enctype event face fieldset file font for form frame frameborder frameset h1 h2 h3 h4 h5 h6 head "
    "headers height hidden hr href hreflang hspace html http-equiv i id iframe image img input ins "
    "isindex ismap kbd label lang language leftmargin legend li link longdesc map marginwidth "
    "marginheight maxlength media menu meta method multiple name noframes nohref noresize noscript "
    "noshade nowrap object ol onblur onchange onclick ondblclick onfocus onkeydown onkeypress onkeyup "
    "onload onmousedown onmousemove onmouseover onmouseout onmouseup optgroup option onreset onselect "
    "onsubmit onunload p param password profile pre prompt public q radio readonly rel reset rev rows "
    "rowspan rules s samp scheme scope script scrolling select selected shape size small span src standby "
    "start strike strong style sub submit summary sup tabindex table target tbody td text textarea tfoot "
    "th thead title topmargin tr tt type u ul usemap valign value valuetype var version vlink vspace "
    "width xml xmlns audio canvas figure footer header mark nav section video progress track";

// Set 0 of the CSS lexer. A name in this or another property list is drawn blue; one in none of
// them gets style 7, rose. Some names are repeated, such as outline in kEditorCss2Properties and
// font-stretch in kEditorCss3Properties, which shows no difference, as styles 6, 15, 17 and 19
// share one colour.
const char* const kEditorCss1Properties =
    "azimuth background background-attachment background-color background-image background-repeat border "
    "border-bottom border-bottom-color border-bottom-style border-bottom-width border-color border-left "
    "border-left-color border-left-style border-left-width border-right border-right-color "
    "border-right-style border-right-width border-top border-top-color border-top-style border-top-width "
    "border-width bottom clear color content cue cue-after cue-before cursor direction elevation float "
    "font font-family font-size font-size-adjust font-stretch font-style font-variant height left "
    "letter-spacing line-height list-style list-style-image list-style-position margin margin-bottom "
    "margin-left margin-right margin-top marker-offset marks max-height max-width min-height min-width "
    "orphans outline outline-color outline-style outline-width overflow padding padding-bottom "
    "padding-left padding-right padding-top page page-break-after page-break-before page-break-inside "
    "pause pause-after pause-before pitch pitch-range play-during position richness right size speak "
    "speak-header speak-numeral speak-ponctuation speech-rate stress table-layout text-align text-indent "
    "text-transform top unicode-bidi vertical-align visibility voice-family volume widows width z-index";

// Set 1, written without the colon and, for names like nth-child, without the brackets that follow
// in a style sheet. Pseudo-elements such as before and first-line are here too, since
// ApplyCssStyles fills no set of their own. A hit takes style 3, blue; a miss takes style 4, rose.
const char* const kEditorPseudoClasses =
    "active after before first first-child first-letter first-line focus hover lang left link right "
    "visited root nth-child nth-last-child nth-of-type nth-last-of-type last-child first-of-type "
    "last-of-type only-child only-of-type empty target not enabled disabled checked indeterminate";

// Set 2, giving style 15. As the property styles look alike, moving a name between the lists
// changes nothing on screen, but dropping its last mention turns it rose.
const char* const kEditorCss2Properties =
    "outline outline-color outline-style outline-width list-style-type page-break-inside widows orphans "
    "background-position clip display text-decoration font-weight white-space word-spacing content "
    "counter-increment counter-reset quotes border-collapse border-style empty-cells border-spacing "
    "caption-side";

// Set 3, giving style 17. text-overflow and word-wrap stand here plain and in
// kEditorBrowserProperties with a prefix; the spellings are separate words to the lexer, so each
// needs its own entry.
const char* const kEditorCss3Properties =
    "ruby-align ruby-overhang ruby-position text-align-last text-justify text-overflow word-break "
    "word-wrap writing-mode background-clip background-origin background-size font-stretch border-radius "
    "box-shadow wrap wrap-side wrap-flow wrap-maring flow-from flow-into break-after break-before "
    "break-inside column-count column-fill column-gap column-rule column-rule-color text-shadow";

// Set 5, not 4, giving style 19. The leading hyphen and prefix belong to the word, so each entry
// is the whole name as typed. Only -ms- names are listed.
const char* const kEditorBrowserProperties =
    "-ms-accelerator -ms-background-position-x -ms-background-position-y -ms-behavior -ms-filter "
    "-ms-ime-mode -ms-layout-flow -ms-layout-grid -ms-layout-grid-char -ms-layout-grid-line "
    "-ms-layout-grid-mode -ms-layout-grid-type -ms-line-break -ms-overflow-x -ms-overflow-y "
    "-ms-scrollbar-3dlight-color -ms-scrollbar-arrow-color -ms-scrollbar-base-color "
    "-ms-scrollbar-darkshadow-color -ms-scrollbar-face-color -ms-scrollbar-highlight-color "
    "-ms-scrollbar-shadow-color -ms-scrollbar-track-color -ms-text-align-last -ms-text-autospace "
    "-ms-text-justify -ms-text-kashida-space -ms-text-overflow -ms-text-underline-position -ms-word-break "
    "-ms-word-wrap -ms-writing-mode -ms-zoom -ms-transform -ms-transform-origin -ms-wrap-side "
    "-ms-wrap-flow -ms-wrap-margin -ms-flow-from -ms-flow-into -ms-box-align -ms-box-direction "
    "-ms-box-flex -ms-box-line-progression -ms-box-lines -ms-box-ordinal-group -ms-box-orient "
    "-ms-box-pack -ms-grid-column -ms-grid-column-align -ms-grid-columns -ms-grid-column-span "
    "-ms-grid-layer -ms-grid-row -ms-grid-row-align -ms-grid-rows -ms-grid-row-span -ms-transform-style "
    "-ms-perspective -ms-perspective-origin -ms-backface-visibility -ms-animation -ms-animation-delay "
    "-ms-animation-direction -ms-animation-duration -ms-animation-fill-mode -ms-animation-iteration-count "
    "-ms-animation-name -ms-animation-play-state -ms-animation-timing-function -ms-font-feature-settings "
    "-ms-hyphenate-limit-chars -ms-hyphenate-limit-lines -ms-hyphenate-limit-zone -ms-hyphens "
    "-ms-content-zooming -ms-content-zoom-boundary-min -ms-content-zoom-boundary-max "
    "-ms-content-zoom-snap-type -ms-content-zoom-snap-points -ms-content-zoom-chaining -ms-zoom-animation "
    "-ms-user-select -ms-touch-action";
