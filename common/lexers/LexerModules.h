// Inside the lexer library: the module objects and what their colouring
// routines share.
#pragma once

#include "kestrel/scintilla_lexer.h"

extern const Lexilla::LexerModule lmKstCss;
extern const Lexilla::LexerModule lmKstHttpGet;
extern const Lexilla::LexerModule lmKstHttpPost;
extern const Lexilla::LexerModule lmKstNameValueColon;
extern const Lexilla::LexerModule lmKstNameValueEquals;
extern const Lexilla::LexerModule lmKstCssStyleText;
extern const Lexilla::LexerModule lmKstTagInfo;

namespace kst_lexers {

inline bool IsLineEnd(int ch) noexcept {
    return ch == '\r' || ch == '\n';
}

// The engine restarts a routine at a line start with the style of the line end
// before it, but a run of line ends keeps the old state and the state after it
// depends on the whole run (its line feeds), which may even straddle the start.
// Starting over at the first line end of that run, from the style of the
// character before it (there state and style agree), gives the same colours as
// styling the text in one piece.
inline void BackUpToLineEndRun(Sci_PositionU &startPos, Sci_Position &length, int &initStyle,
                               Lexilla::Accessor &styler) {
    Sci_PositionU start = startPos;
    while (start > 0 && IsLineEnd(styler.SafeGetCharAt(static_cast<Sci_Position>(start) - 1)))
        start--;
    if (start == startPos)
        return;
    length += static_cast<Sci_Position>(startPos - start);
    startPos = start;
    initStyle = start > 0 ? styler.StyleAt(static_cast<Sci_Position>(start) - 1) : 0;
}

// The CSS colouring routine with its two remembered states given by the caller:
// the style before the last operator and the style before the current comment
// (-1: unknown, found by looking back from the start).
void ColouriseCss(Sci_PositionU startPos, Sci_Position length, int initStyle,
                  Lexilla::WordList *keywordLists[], Lexilla::Accessor &styler,
                  int styleBeforeOperator, int styleBeforeComment);

}  // namespace kst_lexers
