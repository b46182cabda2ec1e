#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "codepage_internal.h"
#include "kestrel/utf.h"
#include "utf_internal.h"
#include "winbase.h"

namespace kestrel {
namespace {

// 0x80-0x9F of code page 1252; the rest of the page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr UINT kAnsi = 1252;
constexpr UINT kOem = 437;

UINT ResolveCodePage(UINT cp)
{
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return kAnsi;
    case CP_OEMCP: return kOem;
    case CP_MACCP: return 10000;
    default: return cp;
    }
}

// iconv's name for a Windows code page number, where it is not "CP<n>".
std::string IconvName(UINT cp)
{
    switch (cp) {
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    case 10000: return "MACINTOSH";
    case 950: return "BIG5";
    default: return "CP" + std::to_string(cp);
    }
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Code pages other than these are refused as Windows refuses them: UTF-16
// and UTF-32 are not multibyte code pages for these calls.
bool IsRefusedCodePage(UINT cp) { return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == CP_SYMBOL; }

bool DecodeIconv(UINT cp, const char* src, size_t n, bool strict, std::u16string& out, DWORD& error)
{
    Iconv cd("UTF-16LE", IconvName(cp));
    if (!cd.ok()) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    char* in = const_cast<char*>(src);
    size_t inLeft = n;
    char16_t chunk[256];
    while (inLeft) {
        char* o = reinterpret_cast<char*>(chunk);
        size_t oLeft = sizeof chunk;
        size_t rc = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        out.append(chunk, (sizeof chunk - oLeft) / sizeof(char16_t));
        if (rc == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            if (strict) {
                error = ERROR_NO_UNICODE_TRANSLATION;
                return false;
            }
            // An undefined or cut-off byte: the default character, then go on.
            out += u'?';
            ++in;
            --inLeft;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

bool Decode(UINT cp, const char* src, size_t n, bool strict, std::u16string& out, DWORD& error)
{
    if (cp == CP_UTF8) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
        size_t i = 0;
        while (i < n) {
            char32_t c;
            bool ok;
            i += utf::DecodeUtf8(p + i, n - i, c, ok);
            if (!ok && strict) {
                error = ERROR_NO_UNICODE_TRANSLATION;
                return false;
            }
            utf::AppendUtf16(out, c);
        }
        return true;
    }
    if (cp == kAnsi) {
        for (size_t i = 0; i < n; ++i)
            out += Cp1252ToUnicode(static_cast<unsigned char>(src[i]));
        return true;
    }
    return DecodeIconv(cp, src, n, strict, out, error);
}

bool Encode(UINT cp, const char16_t* src, size_t n, bool strict, const char* defaultChar, bool& usedDefault,
            std::string& out, DWORD& error)
{
    std::string fallback = defaultChar ? std::string(defaultChar) : std::string("?");
    if (cp == CP_UTF8) {
        size_t i = 0;
        while (i < n) {
            char32_t c;
            bool ok;
            i += utf::DecodeUtf16(src + i, n - i, c, ok);
            if (!ok && strict) {
                error = ERROR_NO_UNICODE_TRANSLATION;
                return false;
            }
            utf::AppendUtf8(out, c);
        }
        return true;
    }
    if (cp == kAnsi) {
        size_t i = 0;
        while (i < n) {
            char32_t c;
            bool ok;
            size_t step = utf::DecodeUtf16(src + i, n - i, c, ok);
            int b = (step == 1 && ok) ? UnicodeToCp1252(char16_t(c)) : -1;
            if (b < 0) {
                out += fallback;
                usedDefault = true;
            } else {
                out += char(b);
            }
            i += step;
        }
        return true;
    }
    Iconv cd(IconvName(cp), "UTF-16LE");
    if (!cd.ok()) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // One character at a time, so a character the page cannot hold becomes
    // the default character and the rest goes on.
    size_t i = 0;
    while (i < n) {
        char32_t c;
        bool ok;
        size_t step = utf::DecodeUtf16(src + i, n - i, c, ok);
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src + i));
        size_t inLeft = step * sizeof(char16_t);
        char buf[16];
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t rc = ok ? iconv(cd.get(), &in, &inLeft, &o, &oLeft) : size_t(-1);
        if (rc == size_t(-1)) {
            out += fallback;
            usedDefault = true;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buf, sizeof buf - oLeft);
        }
        i += step;
    }
    // Stateful pages (ISO-2022, UTF-7) close their last shift here.
    char tail[16];
    char* o = tail;
    size_t oLeft = sizeof tail;
    iconv(cd.get(), nullptr, nullptr, &o, &oLeft);
    out.append(tail, sizeof tail - oLeft);
    return true;
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char16_t(byte);
}

int UnicodeToCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

std::u16string NarrowToWide(std::string_view text)
{
    if (IsValidUtf8(text))
        return ToUtf16(text);
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out += Cp1252ToUnicode(static_cast<unsigned char>(c));
    return out;
}

}  // namespace kestrel

using namespace kestrel;

extern "C" UINT WINAPI GetACP(void) { return 1252; }
extern "C" UINT WINAPI GetOEMCP(void) { return 437; }

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                                          int cchWideChar)
{
    if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (!dst && cchWideChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = ResolveCodePage(CodePage);
    if (IsRefusedCodePage(cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((cp == CP_UTF8 || cp == CP_UTF7) && (dwFlags & ~DWORD(MB_ERR_INVALID_CHARS))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n = cbMultiByte == -1 ? strlen(src) + 1 : size_t(cbMultiByte);
    std::u16string out;
    DWORD error = ERROR_SUCCESS;
    if (!Decode(cp, src, n, (dwFlags & MB_ERR_INVALID_CHARS) != 0, out, error)) {
        SetLastError(error);
        return 0;
    }
    if (cchWideChar == 0)
        return int(out.size());
    if (out.size() > size_t(cchWideChar)) {
        memcpy(dst, out.data(), size_t(cchWideChar) * sizeof(char16_t));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(dst, out.data(), out.size() * sizeof(char16_t));
    return int(out.size());
}

extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cchWideChar, LPSTR dst,
                                          int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (!dst && cbMultiByte)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT cp = ResolveCodePage(CodePage);
    if (IsRefusedCodePage(cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cp == CP_UTF8 || cp == CP_UTF7) {
        if (lpDefaultChar || lpUsedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (dwFlags & ~DWORD(WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    }
    size_t n = cchWideChar == -1 ? wcslen(src) + 1 : size_t(cchWideChar);
    std::string out;
    bool usedDefault = false;
    DWORD error = ERROR_SUCCESS;
    if (!Encode(cp, src, n, (dwFlags & WC_ERR_INVALID_CHARS) != 0, lpDefaultChar, usedDefault, out, error)) {
        SetLastError(error);
        return 0;
    }
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (cbMultiByte == 0)
        return int(out.size());
    if (out.size() > size_t(cbMultiByte)) {
        memcpy(dst, out.data(), size_t(cbMultiByte));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(dst, out.data(), out.size());
    return int(out.size());
}
