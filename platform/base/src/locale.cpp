// The user's default language, configurable for tests.
#include <windows.h>

#include <cerrno>
#include <cstdlib>

KESTREL_API LANGID WINAPI GetUserDefaultLangID(void)
{
    const LANGID fallback = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    const char* text = std::getenv("KESTREL_USER_LANGID");
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long value = std::strtoul(hex ? text + 2 : text, &end, hex ? 16 : 10);
    if (errno || *end || value == 0 || value > 0xFFFF)
        return fallback;
    return LANGID(value);
}

KESTREL_API LCID WINAPI GetUserDefaultLCID(void)
{
    // SORT_DEFAULT is 0, so the locale id is the language id itself.
    return LCID(GetUserDefaultLangID());
}
