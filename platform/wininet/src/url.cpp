// URL combining and cracking, on the generic syntax of URLs: scheme, an
// authority after "//", a path, a query after "?" and a fragment after "#".
#include <cstring>
#include <string>

#include "wininet.h"

namespace {

using u16 = std::u16string;

struct UrlParts {
    u16 scheme;  // without the colon
    bool hasAuthority = false;
    u16 authority;
    u16 path;
    bool hasQuery = false;
    u16 query;  // without "?"
    bool hasFragment = false;
    u16 fragment;  // without "#"
};

bool IsAlpha(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Length of "scheme" when the text starts with "scheme:", else 0. A single
// letter is a drive ("c:"), not a scheme.
size_t SchemeLength(const u16& s)
{
    if (s.empty() || !IsAlpha(s[0]))
        return 0;
    size_t i = 1;
    while (i < s.size() && (IsAlpha(s[i]) || IsDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
        ++i;
    // The loop stops at the first character that no scheme may hold. "http:" stops at 4 and
    // returns 4; "a/b:c" stops at the slash and "http" at its end, and both give 0.
    if (i >= s.size() || s[i] != ':' || i < 2)
        return 0;
    return i;
}

// Cuts the text from left to right, with pos at the first character not yet taken. Nothing is
// rejected or decoded: what fits no other part lands in path, so Join() of the result gives the
// same text again.
UrlParts Parse(const u16& s)
{
    UrlParts p;
    size_t pos = 0;
    if (size_t n = SchemeLength(s)) {
        p.scheme = s.substr(0, n);
        // Steps over the colon. SchemeLength() found it inside the text, so pos is at most
        // s.size(); a larger value would make compare() and substr() throw.
        pos = n + 1;
    }
    if (s.compare(pos, 2, u"//") == 0) {
        p.hasAuthority = true;
        // The authority ends at the first of these three, so "//h?q" gives the authority "h", an
        // empty path and the query "q".
        size_t end = s.find_first_of(u"/?#", pos + 2);
        if (end == u16::npos)
            end = s.size();
        p.authority = s.substr(pos + 2, end - pos - 2);
        pos = end;
    }
    size_t end = s.find_first_of(u"?#", pos);
    if (end == u16::npos)
        end = s.size();
    p.path = s.substr(pos, end - pos);
    pos = end;
    if (pos < s.size() && s[pos] == '?') {
        size_t hash = s.find('#', pos);
        if (hash == u16::npos)
            hash = s.size();
        p.hasQuery = true;
        p.query = s.substr(pos + 1, hash - pos - 1);
        pos = hash;
    }
    if (pos < s.size() && s[pos] == '#') {
        p.hasFragment = true;
        p.fragment = s.substr(pos + 1);
    }
    return p;
}

u16 Join(const UrlParts& p)
{
    u16 out;
    if (!p.scheme.empty())
        out += p.scheme + u":";
    if (p.hasAuthority)
        out += u"//" + p.authority;
    out += p.path;
    if (p.hasQuery)
        out += u"?" + p.query;
    if (p.hasFragment)
        out += u"#" + p.fragment;
    return out;
}

// Moves the path piece by piece from input to output, dropping "." and letting ".." take back the
// last piece. For "/a/b/../c" output grows to "/a/b", then "/../c" cuts it to "/a" and leaves "/c"
// as input, and the result is "/a/c". Each branch shortens input, so the loop ends.
u16 RemoveDotSegments(const u16& in)
{
    u16 input = in, output;
    while (!input.empty()) {
        if (input.compare(0, 3, u"../") == 0)
            input.erase(0, 3);
        else if (input.compare(0, 2, u"./") == 0)
            input.erase(0, 2);
        else if (input.compare(0, 3, u"/./") == 0)
            input.erase(0, 2);
        else if (input == u"/.")
            input = u"/";
        else if (input.compare(0, 4, u"/../") == 0 || input == u"/..") {
            // The slash in front of the next piece must stay: "/../c" becomes "/c", and a closing
            // "/.." becomes "/", so "/a/.." ends as "/".
            input = input.size() == 3 ? u16(u"/") : input.substr(3);
            size_t slash = output.rfind('/');
            // With no slash left in output it is emptied, so ".." cannot climb above the root:
            // "/../../x" gives "/x".
            output.erase(slash == u16::npos ? 0 : slash);
        } else if (input == u"." || input == u"..")
            input.clear();
        else {
            // A leading slash belongs to the piece being moved, so the search starts after it;
            // starting at 0 would find that slash, move nothing and loop forever.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            if (next == u16::npos)
                next = input.size();
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return output;
}

// A URL with neither an authority nor a leading slash, such as "mailto:x", is opaque: its path has
// no segments to merge or clean up.
bool Hierarchical(const UrlParts& p) { return p.hasAuthority || (!p.path.empty() && p.path[0] == '/'); }

u16 Resolve(const u16& baseText, const u16& relText)
{
    UrlParts base = Parse(baseText);
    UrlParts rel = Parse(relText);
    UrlParts t;
    if (!rel.scheme.empty()) {
        t = rel;
        if (Hierarchical(rel))
            t.path = RemoveDotSegments(rel.path);
        return Join(t);
    }
    t.scheme = base.scheme;
    if (rel.hasAuthority) {
        t.hasAuthority = true;
        t.authority = rel.authority;
        t.path = RemoveDotSegments(rel.path);
        t.hasQuery = rel.hasQuery;
        t.query = rel.query;
    } else {
        t.hasAuthority = base.hasAuthority;
        t.authority = base.authority;
        if (rel.path.empty()) {
            t.path = base.path;
            // The flag decides and not the text: a lone "?" replaces the base's query with an
            // empty one, while an empty relative text keeps it.
            t.hasQuery = rel.hasQuery || base.hasQuery;
            t.query = rel.hasQuery ? rel.query : base.query;
        } else {
            if (rel.path[0] == '/')
                t.path = RemoveDotSegments(rel.path);
            else if (!Hierarchical(base))
                t.path = rel.path;  // an opaque base ("about:x") keeps nothing of its own path
            else {
                u16 merged;
                if (base.hasAuthority && base.path.empty())
                    merged = u"/" + rel.path;
                else {
                    // What follows the base's last slash is replaced: "/a/b" keeps "/a/", while
                    // "/a/b/" is kept whole.
                    size_t slash = base.path.rfind('/');
                    merged = (slash == u16::npos ? u16() : base.path.substr(0, slash + 1)) + rel.path;
                }
                t.path = RemoveDotSegments(merged);
            }
            t.hasQuery = rel.hasQuery;
            t.query = rel.query;
        }
    }
    // The base's fragment never carries over, even when the relative text is empty.
    t.hasFragment = rel.hasFragment;
    t.fragment = rel.fragment;
    return Join(t);
}

int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns "%41" into 4 * 16 + 1 = 65, the letter "A". A percent sign without two hex digits after
// it, as in "5%" or "%zz", is copied as it is. There is one pass only: "%2541" becomes "%41" and
// no further.
u16 Decode(const u16& s)
{
    u16 out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char16_t>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else
            out += s[i];
    }
    return out;
}

// Escapes what may not stand in a URL: spaces, controls, characters above
// 0x7E and the delimiters " < >; with spacesOnly just the spaces. The
// fragment is left alone, as browsers send it to no one.
u16 Encode(const u16& s, bool spacesOnly)
{
    static const char16_t* hex = u"0123456789ABCDEF";
    u16 out;
    size_t hash = s.find('#');
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        // Without a "#", hash is npos and the whole text is examined. The percent sign is not on
        // the list, so escapes already present are not escaped twice.
        bool escape = i < hash && (spacesOnly ? c == ' '
                                              : (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>'));
        if (escape && c < 0x80) {
            out += '%';
            // High four bits first: "<" is 0x3C and becomes "%3C".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += c;
    }
    return out;
}

// Decoding comes first, so ICU_DECODE with ICU_ENCODE_SPACES_ONLY turns "%41%20b" into "A b" and
// then into "A%20b". ICU_DECODE alone leaves the result unencoded; with none of the three flags
// the full encoding applies.
u16 ApplyFlags(u16 url, DWORD flags)
{
    if (flags & ICU_DECODE)
        url = Decode(url);
    if (flags & ICU_ENCODE_SPACES_ONLY)
        url = Encode(url, true);
    else if (!(flags & (ICU_NO_ENCODE | ICU_DECODE)))
        url = Encode(url, false);
    return url;
}

// The length has two meanings: when the buffer is missing or too short it is the size needed with
// the terminator, on success the characters written without it. A text of 10 characters gives 11
// in the first case and 10 in the second.
BOOL CopyOut(const u16& text, LPWSTR buffer, LPDWORD length)
{
    if (!length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!buffer || *length < text.size() + 1) {
        *length = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    *length = static_cast<DWORD>(text.size());
    return TRUE;
}

// Compares without regard to case, so "HTTP" finds INTERNET_SCHEME_HTTP. A scheme outside the
// table is no error: InternetCrackUrlW() reports it as unknown and goes on.
INTERNET_SCHEME SchemeNumber(const u16& scheme)
{
    static const struct {
        const char16_t* name;
        INTERNET_SCHEME number;
    } table[] = {{u"ftp", INTERNET_SCHEME_FTP},       {u"gopher", INTERNET_SCHEME_GOPHER},
                 {u"http", INTERNET_SCHEME_HTTP},     {u"https", INTERNET_SCHEME_HTTPS},
                 {u"file", INTERNET_SCHEME_FILE},     {u"news", INTERNET_SCHEME_NEWS},
                 {u"mailto", INTERNET_SCHEME_MAILTO}, {u"socks", INTERNET_SCHEME_SOCKS},
                 {u"javascript", INTERNET_SCHEME_JAVASCRIPT}, {u"vbscript", INTERNET_SCHEME_VBSCRIPT},
                 {u"res", INTERNET_SCHEME_RES}};
    for (const auto& e : table)
        if (lstrcmpiW(scheme.c_str(), e.name) == 0)
            return e.number;
    return INTERNET_SCHEME_UNKNOWN;
}

// One component: a null pointer with a non-zero length gets a pointer into
// the URL; a buffer gets a terminated copy, or fails when it is too short.
bool Fill(LPCWSTR url, size_t offset, size_t length, LPWSTR* pointer, DWORD* size, bool decode)
{
    // The caller did not ask for this component, which is no failure.
    if (!size || *size == 0)
        return true;
    // The pointer leads into the caller's own URL: it is not terminated at the component's end,
    // shows the text undecoded and lasts only as long as that string.
    if (!*pointer) {
        *pointer = const_cast<LPWSTR>(url + offset);
        *size = static_cast<DWORD>(length);
        return true;
    }
    u16 part(url + offset, length);
    if (decode)
        part = Decode(part);
    // Measured after decoding, which can shorten the part: "a%20b" then needs 4 characters instead
    // of 6.
    if (*size < part.size() + 1) {
        *size = static_cast<DWORD>(part.size() + 1);
        return false;
    }
    std::memcpy(*pointer, part.c_str(), (part.size() + 1) * sizeof(char16_t));
    *size = static_cast<DWORD>(part.size());
    return true;
}

}  // namespace

INTERNETAPI_(BOOL) InternetCombineUrlW(LPCWSTR base, LPCWSTR relative, LPWSTR buffer, LPDWORD length, DWORD flags)
{
    if (!base || !relative || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The flags act on the combined URL, so parts from both texts are treated alike. A null buffer
    // gets as far as CopyOut(), which answers with the size.
    return CopyOut(ApplyFlags(Resolve(base, relative), flags), buffer, length);
}

INTERNETAPI_(BOOL) InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD length, DWORD flags)
{
    if (!url || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UrlParts p = Parse(url);
    if (Hierarchical(p))
        p.path = RemoveDotSegments(p.path);
    if (p.hasAuthority && p.path.empty() && SchemeNumber(p.scheme) != INTERNET_SCHEME_UNKNOWN)
        p.path = u"/";
    return CopyOut(ApplyFlags(Join(p), flags), buffer, length);
}

INTERNETAPI_(BOOL) InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW c)
{
    if (!url || !c || c->dwStructSize != sizeof(URL_COMPONENTSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A length given by the caller may end the URL before its terminator; 0 means up to the
    // terminator.
    size_t total = urlLength ? urlLength : static_cast<size_t>(lstrlenW(url));
    u16 text(url, total);
    size_t schemeLen = SchemeLength(text);
    if (!schemeLen) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    bool decode = (flags & (ICU_DECODE | ICU_ESCAPE)) != 0;
    // The &= below still calls each Fill() after a failure, so one call reports the needed sizes
    // of all short buffers.
    bool ok = true;
    u16 scheme = text.substr(0, schemeLen);
    c->nScheme = SchemeNumber(scheme);
    ok &= Fill(url, 0, schemeLen, &c->lpszScheme, &c->dwSchemeLength, false);

    size_t pos = schemeLen + 1;
    // These stay as they are when no "//" follows: "mailto:a@b" has an empty host and user, and
    // "a@b" is its path.
    size_t hostOff = pos, hostLen = 0, userOff = pos, userLen = 0, passOff = pos, passLen = 0;
    // -1 means that no colon followed the host; only then does the scheme's default port apply.
    int port = -1;
    if (text.compare(pos, 2, u"//") == 0) {
        size_t start = pos + 2;
        size_t end = text.find_first_of(u"/?#", start);
        if (end == u16::npos)
            end = text.size();
        // The last "@" of the authority ends the credentials and their first colon splits them:
        // "u:p:q@r@h" gives the user "u", the password "p:q@r" and the host "h".
        size_t at = text.rfind('@', end - 1);
        size_t hostStart = start;
        if (at != u16::npos && at >= start) {
            size_t colon = text.find(':', start);
            userOff = start;
            userLen = (colon != u16::npos && colon < at ? colon : at) - start;
            if (colon != u16::npos && colon < at) {
                passOff = colon + 1;
                passLen = at - colon - 1;
            }
            hostStart = at + 1;
        }
        size_t colon = text.find(':', hostStart);
        hostOff = hostStart;
        if (colon != u16::npos && colon < end) {
            hostLen = colon - hostStart;
            port = 0;
            for (size_t i = colon + 1; i < end; ++i) {
                // Testing before the multiplication keeps port from overflowing: a step gives at
                // most 65535 * 10 + 9 = 655359, and the next digit is then refused. The test after
                // the loop covers the last digit.
                if (!IsDigit(text[i]) || port > 65535) {
                    SetLastError(ERROR_INTERNET_INVALID_URL);
                    return FALSE;
                }
                port = port * 10 + (text[i] - '0');
            }
            if (port > 65535) {
                SetLastError(ERROR_INTERNET_INVALID_URL);
                return FALSE;
            }
        } else
            hostLen = end - hostStart;
        pos = end;
    }
    if (port < 0) {
        switch (c->nScheme) {
        case INTERNET_SCHEME_HTTP: port = INTERNET_DEFAULT_HTTP_PORT; break;
        case INTERNET_SCHEME_HTTPS: port = INTERNET_DEFAULT_HTTPS_PORT; break;
        case INTERNET_SCHEME_FTP: port = INTERNET_DEFAULT_FTP_PORT; break;
        default: port = 0; break;
        }
    }
    c->nPort = static_cast<INTERNET_PORT>(port);
    // The extra info takes the query and the fragment together, with their signs. With neither,
    // extra is the end of the text and the length is 0.
    size_t extra = text.find_first_of(u"?#", pos);
    if (extra == u16::npos)
        extra = text.size();
    ok &= Fill(url, hostOff, hostLen, &c->lpszHostName, &c->dwHostNameLength, decode);
    ok &= Fill(url, userOff, userLen, &c->lpszUserName, &c->dwUserNameLength, decode);
    ok &= Fill(url, passOff, passLen, &c->lpszPassword, &c->dwPasswordLength, decode);
    ok &= Fill(url, pos, extra - pos, &c->lpszUrlPath, &c->dwUrlPathLength, decode);
    ok &= Fill(url, extra, text.size() - extra, &c->lpszExtraInfo, &c->dwExtraInfoLength, decode);
    if (!ok) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}
