// Registration scripts: parsed completely into a tree, then applied to the
// registry (see kestrel/registrar.h for the format).
#include "kestrel/registrar.h"

#include <cstring>
#include <memory>
#include <vector>

#include "kestrel/utf.h"
#include "windows.h"
#include "winreg.h"

namespace kestrel {

namespace {

thread_local std::string t_lastError;

struct ScriptError {
    std::string text;
};

enum class KeyFlag { None, NoRemove, ForceRemove, Delete };

struct Value {
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};

struct Entry {
    bool isValue = false;          // "val NAME = t 'data'"
    KeyFlag flag = KeyFlag::None;  // keys only
    std::u16string name;
    bool hasValue = false;  // a key's default value, or always for a named value
    Value value;
    std::vector<Entry> children;
};

struct Root {
    HKEY key;
    std::vector<Entry> entries;
};

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool EqualsNoCase(std::u16string_view a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (FoldAscii(a[i]) != FoldAscii(static_cast<char16_t>(b[i])))
            return false;
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v' || c == 0xFEFF;
}

struct Token {
    std::u16string text;  // raw, before replacements; quotes removed and '' undone
    bool quoted = false;
    int line = 0;
    bool end = false;
};

class Parser {
public:
    Parser(std::u16string_view script, const RegistrarReplacement* replacements, size_t count)
        : script_(script), replacements_(replacements), count_(count)
    {
    }

    std::vector<Root> ParseScript()
    {
        std::vector<Root> roots;
        for (Token t = Next(); !t.end; t = Next()) {
            if (t.quoted)
                Fail(t, "expected a root key, found '" + ToUtf8(t.text) + "'");
            HKEY key = RootKey(t.text);
            if (!key)
                Fail(t, "unknown root key '" + ToUtf8(t.text) + "'");
            Expect(u"{");
            roots.push_back(Root{key, ParseEntries()});
        }
        return roots;
    }

private:
    static HKEY RootKey(std::u16string_view name)
    {
        if (EqualsNoCase(name, "HKCR") || EqualsNoCase(name, "HKEY_CLASSES_ROOT"))
            return HKEY_CLASSES_ROOT;
        if (EqualsNoCase(name, "HKCU") || EqualsNoCase(name, "HKEY_CURRENT_USER"))
            return HKEY_CURRENT_USER;
        if (EqualsNoCase(name, "HKLM") || EqualsNoCase(name, "HKEY_LOCAL_MACHINE"))
            return HKEY_LOCAL_MACHINE;
        if (EqualsNoCase(name, "HKU") || EqualsNoCase(name, "HKEY_USERS"))
            return HKEY_USERS;
        return nullptr;
    }

    // Entries up to and including the closing brace of the current block.
    std::vector<Entry> ParseEntries()
    {
        std::vector<Entry> entries;
        for (;;) {
            Token t = Next();
            if (t.end)
                Fail(t, "missing '}' at the end of the script");
            if (IsSymbol(t, u"}"))
                return entries;
            entries.push_back(ParseEntry(t));
        }
    }

    Entry ParseEntry(Token t)
    {
        Entry e;
        if (!t.quoted && EqualsNoCase(t.text, "val")) {
            e.isValue = true;
            Token name = Next();
            RequireName(name);
            e.name = Replace(name);
            Expect(u"=");
            e.hasValue = true;
            e.value = ParseValue();
            return e;
        }
        if (!t.quoted) {
            if (EqualsNoCase(t.text, "NoRemove"))
                e.flag = KeyFlag::NoRemove;
            else if (EqualsNoCase(t.text, "ForceRemove"))
                e.flag = KeyFlag::ForceRemove;
            else if (EqualsNoCase(t.text, "Delete"))
                e.flag = KeyFlag::Delete;
            if (e.flag != KeyFlag::None)
                t = Next();
        }
        RequireName(t);
        e.name = Replace(t);
        if (e.name.empty())
            Fail(t, "a key needs a name");
        Token p = Peek();
        if (IsSymbol(p, u"=")) {
            Next();
            e.hasValue = true;
            e.value = ParseValue();
            p = Peek();
        }
        if (IsSymbol(p, u"{")) {
            Next();
            e.children = ParseEntries();
        }
        return e;
    }

    Value ParseValue()
    {
        Token type = Next();
        if (type.end || type.quoted || type.text.size() != 1)
            Fail(type, "expected a value type (s, e, d or b)");
        Token data = Next();
        if (data.end || (!data.quoted && IsStructural(data)))
            Fail(data, "expected the value's data");
        std::u16string text = Replace(data);
        Value v;
        switch (FoldAscii(type.text[0])) {
        case u's':
        case u'e': {
            v.type = FoldAscii(type.text[0]) == u's' ? REG_SZ : REG_EXPAND_SZ;
            const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
            v.data.assign(bytes, bytes + (text.size() + 1) * sizeof(char16_t));
            break;
        }
        case u'd': {
            v.type = REG_DWORD;
            DWORD n = ParseNumber(data, text);
            v.data.resize(sizeof(DWORD));
            std::memcpy(v.data.data(), &n, sizeof(DWORD));
            break;
        }
        case u'b':
            v.type = REG_BINARY;
            v.data = ParseHex(data, text);
            break;
        default:
            Fail(type, "unknown value type '" + ToUtf8(type.text) + "'");
        }
        return v;
    }

    DWORD ParseNumber(const Token& at, const std::u16string& text)
    {
        unsigned base = 10;
        size_t i = 0;
        if (text.size() > 2 && text[0] == u'0' && FoldAscii(text[1]) == u'x') {
            base = 16;
            i = 2;
        }
        if (i >= text.size())
            Fail(at, "bad number '" + ToUtf8(text) + "'");
        unsigned long long n = 0;
        for (; i < text.size(); ++i) {
            int d = Digit(text[i]);
            if (d < 0 || static_cast<unsigned>(d) >= base)
                Fail(at, "bad number '" + ToUtf8(text) + "'");
            n = n * base + static_cast<unsigned>(d);
            if (n > 0xFFFFFFFFull)
                Fail(at, "number out of range '" + ToUtf8(text) + "'");
        }
        return static_cast<DWORD>(n);
    }

    std::vector<BYTE> ParseHex(const Token& at, const std::u16string& text)
    {
        if (text.size() % 2 != 0)
            Fail(at, "binary data needs pairs of hex digits");
        std::vector<BYTE> bytes;
        for (size_t i = 0; i < text.size(); i += 2) {
            int hi = Digit(text[i]), lo = Digit(text[i + 1]);
            if (hi < 0 || hi > 15 || lo < 0 || lo > 15)
                Fail(at, "bad hex digits in binary data");
            bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        return bytes;
    }

    static int Digit(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        c = FoldAscii(c);
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return -1;
    }

    void RequireName(const Token& t)
    {
        if (t.end)
            Fail(t, "unexpected end of the script");
        if (!t.quoted && IsStructural(t))
            Fail(t, "expected a name, found '" + ToUtf8(t.text) + "'");
    }

    static bool IsStructural(const Token& t) { return t.text == u"{" || t.text == u"}" || t.text == u"="; }
    static bool IsSymbol(const Token& t, std::u16string_view s) { return !t.end && !t.quoted && t.text == s; }

    void Expect(std::u16string_view s)
    {
        Token t = Next();
        if (!IsSymbol(t, s))
            Fail(t, "expected '" + ToUtf8(s) + "'" + (t.end ? " before the end" : ", found '" + ToUtf8(t.text) + "'"));
    }

    std::u16string Replace(const Token& t)
    {
        std::u16string out;
        const std::u16string& s = t.text;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != u'%') {
                out += s[i];
                continue;
            }
            size_t close = s.find(u'%', i + 1);
            if (close == std::u16string::npos)
                Fail(t, "unterminated %replacement% in '" + ToUtf8(s) + "'");
            if (close == i + 1) {
                out += u'%';
            } else {
                std::u16string_view name(s.data() + i + 1, close - i - 1);
                const char16_t* value = Lookup(name);
                if (!value)
                    Fail(t, "no replacement for %" + ToUtf8(name) + "%");
                out += value;
            }
            i = close;
        }
        return out;
    }

    const char16_t* Lookup(std::u16string_view name) const
    {
        // The last one given wins, so a caller's entries override common ones.
        for (size_t i = count_; i-- > 0;)
            if (replacements_[i].name && EqualsNoCase(name, replacements_[i].name))
                return replacements_[i].value ? replacements_[i].value : u"";
        return nullptr;
    }

    Token Peek()
    {
        size_t pos = pos_;
        int line = line_;
        Token t = Next();
        pos_ = pos;
        line_ = line;
        return t;
    }

    Token Next()
    {
        while (pos_ < script_.size() && IsSpace(script_[pos_])) {
            if (script_[pos_] == u'\n')
                ++line_;
            ++pos_;
        }
        Token t;
        t.line = line_;
        if (pos_ >= script_.size() || script_[pos_] == 0) {
            t.end = true;
            return t;
        }
        if (script_[pos_] == u'\'') {
            t.quoted = true;
            ++pos_;
            for (;;) {
                if (pos_ >= script_.size())
                    Fail(t, "unterminated quoted text");
                char16_t c = script_[pos_++];
                if (c == u'\'') {
                    if (pos_ < script_.size() && script_[pos_] == u'\'') {
                        t.text += u'\'';
                        ++pos_;
                        continue;
                    }
                    break;
                }
                if (c == u'\n')
                    ++line_;
                t.text += c;
            }
            return t;
        }
        while (pos_ < script_.size() && !IsSpace(script_[pos_]) && script_[pos_] != 0)
            t.text += script_[pos_++];
        return t;
    }

    [[noreturn]] void Fail(const Token& t, const std::string& what)
    {
        throw ScriptError{"line " + std::to_string(t.line) + ": " + what};
    }

    std::u16string_view script_;
    const RegistrarReplacement* replacements_;
    size_t count_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Deletes a key with everything below it; a missing key is not an error.
LONG DeleteTree(HKEY parent, const std::u16string& name)
{
    HKEY key = nullptr;
    LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    if (rc == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS)
        return rc;
    for (;;) {
        char16_t child[256];
        DWORD length = 256;
        // Always index 0: each pass deletes the first subkey.
        rc = ::RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_SUCCESS)
            rc = DeleteTree(key, std::u16string(child, length));
        if (rc != ERROR_SUCCESS) {
            ::RegCloseKey(key);
            return rc;
        }
    }
    ::RegCloseKey(key);
    rc = ::RegDeleteKeyW(parent, name.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

LONG SetValue(HKEY key, const std::u16string* name, const Value& v)
{
    return ::RegSetValueExW(key, name ? name->c_str() : nullptr, 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                            static_cast<DWORD>(v.data.size()));
}

LONG Register(HKEY parent, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        LONG rc = ERROR_SUCCESS;
        if (e.isValue) {
            rc = SetValue(parent, &e.name, e.value);
        } else if (e.flag == KeyFlag::Delete) {
            rc = DeleteTree(parent, e.name);
        } else {
            if (e.flag == KeyFlag::ForceRemove)
                rc = DeleteTree(parent, e.name);
            HKEY key = nullptr;
            if (rc == ERROR_SUCCESS)
                rc = ::RegCreateKeyExW(parent, e.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
            if (rc == ERROR_SUCCESS && e.hasValue)
                rc = SetValue(key, nullptr, e.value);
            if (rc == ERROR_SUCCESS)
                rc = Register(key, e.children);
            if (key)
                ::RegCloseKey(key);
        }
        if (rc != ERROR_SUCCESS) {
            if (t_lastError.empty())
                t_lastError = "cannot write '" + ToUtf8(e.name) + "': error " + std::to_string(rc);
            return rc;
        }
    }
    return ERROR_SUCCESS;
}

LONG Unregister(HKEY parent, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        LONG rc = ERROR_SUCCESS;
        if (e.isValue) {
            rc = ::RegDeleteValueW(parent, e.name.c_str());
            if (rc == ERROR_FILE_NOT_FOUND)
                rc = ERROR_SUCCESS;
        } else if (e.flag == KeyFlag::Delete) {
            continue;
        } else if (e.flag == KeyFlag::NoRemove) {
            HKEY key = nullptr;
            rc = ::RegOpenKeyExW(parent, e.name.c_str(), 0, KEY_READ | KEY_WRITE, &key);
            if (rc == ERROR_FILE_NOT_FOUND)
                continue;
            if (rc == ERROR_SUCCESS) {
                rc = Unregister(key, e.children);
                ::RegCloseKey(key);
            }
        } else {
            rc = DeleteTree(parent, e.name);
        }
        if (rc != ERROR_SUCCESS) {
            if (t_lastError.empty())
                t_lastError = "cannot remove '" + ToUtf8(e.name) + "': error " + std::to_string(rc);
            return rc;
        }
    }
    return ERROR_SUCCESS;
}

// Resource text is UTF-16 when it says so with a byte-order mark or looks like
// it (ASCII in UTF-16LE has every second byte zero); otherwise UTF-8.
std::u16string DecodeScript(const BYTE* data, size_t size)
{
    bool utf16 = false;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        utf16 = true;
        data += 2;
        size -= 2;
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    } else if (size >= 2 && size % 2 == 0 && data[0] != 0 && data[1] == 0) {
        utf16 = true;
    }
    if (utf16) {
        std::u16string text(size / 2, u'\0');
        std::memcpy(&text[0], data, text.size() * 2);
        return text;
    }
    return ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

HRESULT RegistrarRunScript(const char16_t* script, size_t length, bool doRegister,
                           const RegistrarReplacement* replacements, size_t count)
{
    t_lastError.clear();
    if (!script && length)
        return E_INVALIDARG;
    if (count && !replacements)
        return E_INVALIDARG;
    std::vector<Root> roots;
    try {
        roots = Parser(std::u16string_view(script ? script : u"", length), replacements, count).ParseScript();
    } catch (const ScriptError& e) {
        t_lastError = e.text;
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (const Root& root : roots) {
        LONG rc = doRegister ? Register(root.key, root.entries) : Unregister(root.key, root.entries);
        if (rc != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(rc);
    }
    return S_OK;
}

HRESULT RegistrarRunResource(HINSTANCE module, const char16_t* name, const char16_t* type, bool doRegister,
                             const RegistrarReplacement* replacements, size_t count)
{
    t_lastError.clear();
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found) {
        DWORD err = ::GetLastError();
        t_lastError = "the module has no such registration script";
        return HRESULT_FROM_WIN32(err ? err : ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    HGLOBAL loaded = ::LoadResource(module, found);
    const BYTE* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    DWORD size = ::SizeofResource(module, found);
    if (!data) {
        t_lastError = "cannot load the registration script";
        return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    std::u16string text = DecodeScript(data, size);
    // A terminating zero stored with the text ends the script.
    size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return RegistrarRunScript(text.data(), text.size(), doRegister, replacements, count);
}

std::string RegistrarLastError() { return t_lastError; }

}  // namespace kestrel
