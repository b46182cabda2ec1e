#include <string>

#include "CSSDeclarations.h"

namespace {

enum class ScanState { Name, Value, SingleQuoted, DoubleQuoted };

bool IsSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

void FormatCSSDeclarations(LPCWSTR text, CString& output)
{
    output.Empty();
    if (!text)
        return;
    std::u16string out;
    const WCHAR* p = text;
    ScanState state = ScanState::Name;
    while (*p) {
        switch (state) {
        case ScanState::Name: {
            while (*p && IsSpace(*p))
                ++p;
            while (*p && *p != u':') {
                WCHAR c = *p++;
                out += (c >= u'A' && c <= u'Z') ? WCHAR(c - u'A' + u'a') : c;
            }
            if (!*p)
                break;
            out += *p++;  // the colon
            while (*p && IsSpace(*p))
                ++p;
            out += u' ';
            if (!*p)
                break;
            WCHAR c = *p++;
            out += c;
            state = c == u'\'' ? ScanState::SingleQuoted : c == u'"' ? ScanState::DoubleQuoted : ScanState::Value;
            break;
        }
        case ScanState::Value: {
            WCHAR c = *p++;
            if (c == u';' || c == u'\r' || c == u'\n') {
                out += u";\r\n";
                state = ScanState::Name;
            } else {
                out += c;
                if (c == u'\'')
                    state = ScanState::SingleQuoted;
                else if (c == u'"')
                    state = ScanState::DoubleQuoted;
            }
            break;
        }
        case ScanState::SingleQuoted:
        case ScanState::DoubleQuoted: {
            WCHAR quote = state == ScanState::SingleQuoted ? u'\'' : u'"';
            WCHAR c = *p++;
            out += c;
            if (c == u'\\') {
                // The escaped character goes with its backslash.
                if (*p)
                    out += *p++;
            } else if (c == quote) {
                // The value goes on after the string: a ";" or a line break
                // ends the declaration, another quote opens a string.
                state = ScanState::Value;
            }
            break;
        }
        }
    }
    output = CString(out);
}
