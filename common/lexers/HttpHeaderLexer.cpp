// Lexers 500 and 501: a request line, request headers, an empty line, for 501
// a request body and another empty line, then the response status line and
// the response headers.

#include "LexerModules.h"

namespace {

using Lexilla::Accessor;
using kst_lexers::IsLineEnd;

enum HttpState {
    kMethod = 0,
    kUrl = 1,
    kVersion = 2,
    kHeaderName = 3,
    kHeaderValue = 4,
    kBody = 5,
    kResponseVersion = 6,
    kStatus = 7,
    kReason = 8,
    kResponseHeaderName = 9,
    kResponseHeaderValue = 10,
    kLastState = kResponseHeaderValue,
};

bool IsBlank(char ch) noexcept {
    return ch == ' ' || ch == '\t';
}

// The state after a run of line ends read in `state`; `state` itself when the
// run changes nothing.
int StateAfterRun(int state, int lineFeeds, bool withBody) noexcept {
    const int afterRequestHeaders = withBody ? kBody : kResponseVersion;
    switch (state) {
    case kMethod:
        return kHeaderName;
    case kHeaderName:
        return lineFeeds >= 2 ? afterRequestHeaders : kHeaderName;
    case kHeaderValue:
        return lineFeeds == 1 ? kHeaderName : afterRequestHeaders;
    case kBody:
        return lineFeeds >= 2 ? kResponseVersion : kBody;
    case kResponseVersion:
    case kStatus:
    case kReason:
        return kResponseHeaderName;
    case kResponseHeaderValue:
        // Later response headers take the request-header states, coloured
        // alike; an empty line there ends "the headers" once more.
        return kHeaderName;
    default:
        return state;
    }
}

// The state a character read in `state` starts, or `state`.
int StateAt(int state, char ch) noexcept {
    switch (state) {
    case kMethod:
        return IsBlank(ch) ? kUrl : state;
    case kUrl:
        return IsBlank(ch) ? kVersion : state;
    case kHeaderName:
        return ch == ':' ? kHeaderValue : state;
    case kResponseVersion:
        return IsBlank(ch) ? kStatus : state;
    case kStatus:
        return IsBlank(ch) ? kReason : state;
    case kResponseHeaderName:
        return ch == ':' ? kResponseHeaderValue : state;
    default:
        return state;
    }
}

void ColouriseHttpHeaders(Sci_PositionU startPos, Sci_Position length, int initStyle, Accessor &styler,
                          bool withBody) {
    kst_lexers::BackUpToLineEndRun(startPos, length, initStyle, styler);
    int state = (initStyle >= 0 && initStyle <= kLastState) ? initStyle : kMethod;
    bool inRun = false;
    int runLineFeeds = 0;

    const Sci_Position end = static_cast<Sci_Position>(startPos) + length;
    styler.StartAt(startPos);
    styler.StartSegment(startPos);
    for (Sci_Position i = static_cast<Sci_Position>(startPos); i < end; i++) {
        const char ch = styler[i];
        int next = state;
        bool examine = true;
        if (IsLineEnd(ch)) {
            if (!inRun) {
                if (state == kUrl || state == kVersion) {
                    // Only this one line end ends the request line; what follows
                    // it is read as a header name, line ends included.
                    styler.ColourTo(i, state);
                    state = kHeaderName;
                    continue;
                }
                // A response header's name runs on over line ends.
                inRun = state != kResponseHeaderName;
                runLineFeeds = 0;
            }
            runLineFeeds += ch == '\n';
            continue;
        }
        if (inRun) {
            inRun = false;
            next = StateAfterRun(state, runLineFeeds, withBody);
            // The first character after a run that changes the state is taken
            // in the new state without looking at it.
            examine = next == state;
        }
        if (examine)
            next = StateAt(state, ch);
        if (next != state) {
            styler.ColourTo(i - 1, state);
            state = next;
        }
    }
    styler.ColourTo(end - 1, state);
}

void ColouriseGet(Sci_PositionU startPos, Sci_Position length, int initStyle, Lexilla::WordList *[],
                  Accessor &styler) {
    ColouriseHttpHeaders(startPos, length, initStyle, styler, false);
}

void ColourisePost(Sci_PositionU startPos, Sci_Position length, int initStyle, Lexilla::WordList *[],
                   Accessor &styler) {
    ColouriseHttpHeaders(startPos, length, initStyle, styler, true);
}

}  // namespace

extern const Lexilla::LexerModule lmKstHttpGet(500, ColouriseGet, "http get headers");
extern const Lexilla::LexerModule lmKstHttpPost(501, ColourisePost, "http post headers");
