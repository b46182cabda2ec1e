// Lexer 505: an element's tag information, "DIV#id.class 300px × 20px" and on
// a second line "Position: x:10px y:20px".

#include "LexerModules.h"

namespace {

using Lexilla::Accessor;
using kst_lexers::IsLineEnd;

enum TagInfoState {
    kTagName = 0,
    kId = 1,
    kClasses = 2,
    kBeforeWidth = 3,
    kUnit = 4,
    kHeight = 5,
    kPositionLabel = 6,
    kXLabel = 7,
    kX = 8,
    kXUnit = 9,
    kYLabel = 10,
    kY = 11,
    kRest = 12,
};

bool IsDigit(char ch) noexcept {
    return ch >= '0' && ch <= '9';
}

// The state a character read in `state` starts, or `state`.
int StateAt(int state, char ch) noexcept {
    switch (state) {
    case kTagName:
        return ch == ' ' ? kBeforeWidth : ch == '#' ? kId : ch == '.' ? kClasses : state;
    case kId:
        return ch == ' ' ? kBeforeWidth : ch == '.' ? kClasses : state;
    case kClasses:
        return ch == ' ' ? kBeforeWidth : state;
    case kBeforeWidth:
    case kHeight:
        return ch == 'p' ? kUnit : state;
    case kUnit:
        return IsDigit(ch) ? kHeight : state;
    case kPositionLabel:
        return ch == ' ' ? kXLabel : state;
    case kXLabel:
        return IsDigit(ch) ? kX : state;
    case kX:
        return ch == 'p' ? kXUnit : state;
    case kXUnit:
        return ch == 'y' ? kYLabel : state;
    case kYLabel:
        return IsDigit(ch) ? kY : state;
    case kY:
        return ch == 'p' ? kRest : state;
    default:
        return state;
    }
}

void ColouriseTagInfo(Sci_PositionU startPos, Sci_Position length, int initStyle, Lexilla::WordList *[],
                      Accessor &styler) {
    kst_lexers::BackUpToLineEndRun(startPos, length, initStyle, styler);
    int state = (initStyle >= kTagName && initStyle <= kRest) ? initStyle : kTagName;

    const Sci_Position end = static_cast<Sci_Position>(startPos) + length;
    styler.StartAt(startPos);
    styler.StartSegment(startPos);
    for (Sci_Position i = static_cast<Sci_Position>(startPos); i < end; i++) {
        const char ch = styler[i];
        if (state == kUnit && IsLineEnd(ch)) {
            // One line end (a carriage return and line feed together count as
            // one) ends the size; the position line follows.
            if (ch == '\r' && styler.SafeGetCharAt(i + 1) == '\n')
                continue;
            styler.ColourTo(i, state);
            state = kPositionLabel;
            continue;
        }
        const int next = StateAt(state, ch);
        if (next != state) {
            styler.ColourTo(i - 1, state);
            state = next;
        }
    }
    styler.ColourTo(end - 1, state);
}

}  // namespace

extern const Lexilla::LexerModule lmKstTagInfo(505, ColouriseTagInfo, "tag info text");
