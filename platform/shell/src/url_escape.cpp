// UrlEscapeW and UrlUnescapeW.
#include <shlwapi.h>

#include <string>

#include "kestrel/utf.h"

namespace {

// Indexed by a value from 0 to 15; the letters are upper case, so escapes come out as %2F and not
// %2f.
const char16_t kHex[] = u"0123456789ABCDEF";

// Splits the byte into two nibbles: 0x2F gives 2 and F, written as %2F. Bits above the low eight
// are masked off without notice, so callers pass 0 to 255.
void AppendEscaped(std::u16string& out, unsigned byte)
{
    out += u'%';
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

// Judges ASCII only; Escape settles units from 0x80 up before it asks. The percent sign is missing
// here because its escaping depends on a flag.
bool IsUnsafe(char16_t c)
{
    if (c <= 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case u'^': case u'&': case u'`': case u'{': case u'}': case u'|':
    case u'[': case u']': case u'"': case u'<': case u'>': case u'\\':
        return true;
    default:
        return false;
    }
}

// Walks the URL one UTF-16 unit at a time. The tests run in a fixed order: query or fragment,
// spaces-only, non-ASCII, then the ASCII set. The earlier ones leave by break or continue and so
// hide the later ones.
std::u16string Escape(std::u16string_view url, DWORD flags)
{
    const bool segmentOnly = (flags & URL_ESCAPE_SEGMENT_ONLY) != 0;
    const bool spacesOnly = (flags & URL_ESCAPE_SPACES_ONLY) != 0;
    const bool asUtf8 = (flags & URL_ESCAPE_AS_UTF8) != 0;
    std::u16string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        char16_t c = url[i];
        if (!segmentOnly && (c == u'?' || c == u'#')) {
            // The query and fragment are left to whoever built them, except
            // that spaces-only escaping covers them unless told otherwise.
            std::u16string_view rest = url.substr(i);
            if (spacesOnly && !(flags & URL_DONT_ESCAPE_EXTRA_INFO)) {
                for (char16_t r : rest) {
                    if (r == u' ')
                        AppendEscaped(out, 0x20);
                    else
                        out += r;
                }
            } else {
                out.append(rest);
            }
            break;
        }
        if (spacesOnly) {
            if (c == u' ')
                AppendEscaped(out, 0x20);
            else
                out += c;
            continue;
        }
        if (c >= 0x80) {
            if (asUtf8) {
                // A high surrogate and the low one after it are converted together, as half a pair
                // has no UTF-8 form of its own. U+1F600 takes two units and becomes %F0%9F%98%80.
                size_t n = (c >= 0xD800 && c <= 0xDBFF && i + 1 < url.size() && url[i + 1] >= 0xDC00 &&
                            url[i + 1] <= 0xDFFF)
                               ? 2
                               : 1;
                for (unsigned char b : kestrel::ToUtf8(url.substr(i, n)))
                    AppendEscaped(out, b);
                i += n - 1;
            } else if (c <= 0xFF) {
                // Without the UTF-8 flag U+00E9 becomes %E9, while a unit above 0xFF does not fit
                // one escape and is copied as it is.
                AppendEscaped(out, c);
            } else {
                out += c;
            }
            continue;
        }
        // In segment-only mode the scan does not stop at ? or #, so both reach this test and are
        // escaped like the slash.
        if (IsUnsafe(c) || (c == u'%' && (flags & URL_ESCAPE_PERCENT)) ||
            (segmentOnly && (c == u'/' || c == u'?' || c == u'#')))
            AppendEscaped(out, c);
        else
            out += c;
    }
    return out;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The byte at url[i] when it starts a valid escape, else -1.
int EscapedByte(std::u16string_view url, size_t i)
{
    // Two digits must follow: for a text ending in %4, i + 2 equals the size and the percent sign
    // stays literal.
    if (url[i] != u'%' || i + 2 >= url.size())
        return -1;
    int hi = HexValue(url[i + 1]);
    int lo = HexValue(url[i + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::u16string Unescape(std::u16string_view url, DWORD flags)
{
    std::u16string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        char16_t c = url[i];
        if ((flags & URL_DONT_UNESCAPE_EXTRA_INFO) && (c == u'?' || c == u'#')) {
            out.append(url.substr(i));
            break;
        }
        int byte = EscapedByte(url, i);
        // A rejected percent sign is copied alone and its digits follow on later turns. With the
        // high-ANSI flag %20 stays as written and %E9 is decoded.
        if (byte < 0 || ((flags & URL_UNESCAPE_HIGH_ANSI_ONLY) && byte < 0x80)) {
            out += c;
            continue;
        }
        if ((flags & URL_UNESCAPE_AS_UTF8) && byte >= 0x80) {
            // Gather the run of escaped bytes and decode it as one text.
            std::string bytes;
            size_t j = i;
            // One character may span several escapes, so they are decoded together: %C3%A9 gathers
            // two bytes and gives U+00E9. A plain character or an escape below 0x80 ends the run.
            for (int b; j < url.size() && (b = EscapedByte(url, j)) >= 0x80; j += 3)
                bytes += char(b);
            out += kestrel::ToUtf16(bytes);
            // j is just past the run, and the loop's own increment brings i there.
            i = j - 1;
            continue;
        }
        out += char16_t(byte);
        i += 2;
    }
    return out;
}

// The count has two meanings. For a text of 5 units, a capacity of 5 returns E_POINTER and reports
// 6, terminator included; a capacity of 6 returns S_OK and reports 5, without it.
HRESULT CopyOut(const std::u16string& text, PWSTR buffer, DWORD* pcch)
{
    if (text.size() + 1 > *pcch) {
        *pcch = DWORD(text.size() + 1);
        return E_POINTER;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    *pcch = DWORD(text.size());
    return S_OK;
}

}  // namespace

KESTREL_API HRESULT WINAPI UrlEscapeW(PCWSTR pszUrl, PWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags)
{
    if (!pszUrl || !pszEscaped || !pcchEscaped)
        return E_INVALIDARG;
    return CopyOut(Escape(pszUrl, dwFlags), pszEscaped, pcchEscaped);
}

KESTREL_API HRESULT WINAPI UrlUnescapeW(PWSTR pszUrl, PWSTR pszUnescaped, DWORD* pcchUnescaped, DWORD dwFlags)
{
    if (!pszUrl)
        return E_INVALIDARG;
    // The whole result is built apart from the input, so writing over pszUrl below cannot disturb
    // the decoding.
    std::u16string text = Unescape(pszUrl, dwFlags);
    if (dwFlags & URL_UNESCAPE_INPLACE) {
        // Never longer than the input, so it always fits.
        text.copy(pszUrl, text.size());
        pszUrl[text.size()] = 0;
        if (pcchUnescaped)
            *pcchUnescaped = DWORD(text.size());
        return S_OK;
    }
    if (!pszUnescaped || !pcchUnescaped)
        return E_INVALIDARG;
    return CopyOut(text, pszUnescaped, pcchUnescaped);
}
