// Lexers 502 and 503: "name: value" and "name=value" lines.

#include "LexerModules.h"

namespace {

using Lexilla::Accessor;
using kst_lexers::IsLineEnd;

enum NameValueState { kName = 0, kValue = 1 };

void ColouriseNameValue(Sci_PositionU startPos, Sci_Position length, int initStyle, Accessor &styler,
                        char separator) {
    kst_lexers::BackUpToLineEndRun(startPos, length, initStyle, styler);
    int state = initStyle == kValue ? kValue : kName;
    bool inRun = false;

    const Sci_Position end = static_cast<Sci_Position>(startPos) + length;
    styler.StartAt(startPos);
    styler.StartSegment(startPos);
    for (Sci_Position i = static_cast<Sci_Position>(startPos); i < end; i++) {
        const char ch = styler[i];
        if (state == kValue) {
            if (IsLineEnd(ch)) {
                inRun = true;
            } else if (inRun) {
                // A new line: its first character is a name character even
                // when it is the separator.
                inRun = false;
                styler.ColourTo(i - 1, state);
                state = kName;
            }
        } else if (ch == separator) {
            // The separator belongs to the value. A line without one stays a
            // name into the following lines.
            styler.ColourTo(i - 1, state);
            state = kValue;
        }
    }
    styler.ColourTo(end - 1, state);
}

void ColouriseColon(Sci_PositionU startPos, Sci_Position length, int initStyle, Lexilla::WordList *[],
                    Accessor &styler) {
    ColouriseNameValue(startPos, length, initStyle, styler, ':');
}

void ColouriseEquals(Sci_PositionU startPos, Sci_Position length, int initStyle, Lexilla::WordList *[],
                     Accessor &styler) {
    ColouriseNameValue(startPos, length, initStyle, styler, '=');
}

}  // namespace

extern const Lexilla::LexerModule lmKstNameValueColon(502, ColouriseColon, "name/value text colon");
extern const Lexilla::LexerModule lmKstNameValueEquals(503, ColouriseEquals, "name/value text equals sign");
