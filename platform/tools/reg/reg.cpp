// reg: query, add and delete registry keys and values from the command line,
// with the Windows tool's syntax and output.
//
//   reg query KEY [/v NAME | /ve] [/s]
//   reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//   reg delete KEY [/v NAME | /ve | /va] [/f]
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>

#include "kestrel/utf.h"

namespace {

const char kNotFound[] = "ERROR: The system was unable to find the specified registry key or value.";
const char kDone[] = "The operation completed successfully.";

struct Root {
    const char* shortName;
    const char* longName;
    HKEY key;
};

const Root kRoots[] = {
    { "HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE },
    { "HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER },
    { "HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT },
    { "HKU", "HKEY_USERS", HKEY_USERS },
};

struct Type {
    const char* name;
    DWORD type;
};

const Type kTypes[] = {
    { "REG_NONE", REG_NONE },
    { "REG_SZ", REG_SZ },
    { "REG_EXPAND_SZ", REG_EXPAND_SZ },
    { "REG_BINARY", REG_BINARY },
    { "REG_DWORD", REG_DWORD },
    { "REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN },
    { "REG_LINK", REG_LINK },
    { "REG_MULTI_SZ", REG_MULTI_SZ },
    { "REG_RESOURCE_LIST", 8 },
    { "REG_FULL_RESOURCE_DESCRIPTOR", 9 },
    { "REG_RESOURCE_REQUIREMENTS_LIST", 10 },
    { "REG_QWORD", REG_QWORD },
};

bool SameText(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

int Syntax(const std::string& op, const char* detail = nullptr)
{
    std::string upper;
    for (char c : op)
        upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    if (!upper.empty())
        upper += ' ';
    std::fprintf(stderr, "ERROR: Invalid syntax.%s%s\nType \"REG %s/?\" for usage.\n", detail ? " " : "",
        detail ? detail : "", upper.c_str());
    return 1;
}

int Fail(LONG err)
{
    const char* text;
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_KEY_DELETED:
        std::fprintf(stderr, "%s\n", kNotFound);
        return 1;
    case ERROR_ACCESS_DENIED:
        text = "Access is denied.";
        break;
    case ERROR_INVALID_PARAMETER:
        text = "The parameter is incorrect.";
        break;
    case ERROR_BAD_PATHNAME:
        text = "The specified path is invalid.";
        break;
    default:
        std::fprintf(stderr, "ERROR: The registry operation failed (error %ld).\n", static_cast<long>(err));
        return 1;
    }
    std::fprintf(stderr, "ERROR: %s\n", text);
    return 1;
}

// The parsed command line.
struct Command {
    std::string op;
    HKEY root = nullptr;
    std::string display; // the key's full name as printed
    std::u16string path; // below the root
    bool hasValue = false;
    bool defaultValue = false;
    bool allValues = false;
    bool recurse = false;
    bool force = false;
    std::u16string valueName;
    std::string type = "REG_SZ";
    bool hasType = false;
    std::string data;
    bool hasData = false;
    std::string separator = "\\0";
};

bool ParseKey(const std::string& text, Command* c)
{
    std::string root = text.substr(0, text.find('\\'));
    std::string rest = text.size() > root.size() ? text.substr(root.size() + 1) : std::string();
    while (!rest.empty() && rest.back() == '\\')
        rest.pop_back();
    for (const Root& r : kRoots) {
        if (SameText(root, r.shortName) || SameText(root, r.longName)) {
            c->root = r.key;
            c->display = std::string(r.longName) + (rest.empty() ? "" : "\\" + rest);
            c->path = kestrel::ToUtf16(rest);
            return true;
        }
    }
    return false;
}

// Returns 0 when parsed, else the exit code after the message.
int Parse(int argc, char** argv, Command* c)
{
    if (argc < 3)
        return Syntax(argc > 1 ? argv[1] : "");
    c->op = argv[1];
    bool query = SameText(c->op, "query"), add = SameText(c->op, "add"), del = SameText(c->op, "delete");
    if (!query && !add && !del)
        return Syntax(c->op);
    if (!ParseKey(argv[2], c)) {
        std::fprintf(stderr, "ERROR: Invalid key name.\nType \"REG %s /?\" for usage.\n",
            query     ? "QUERY"
                : add ? "ADD"
                      : "DELETE");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-'))
            return Syntax(c->op);
        std::string opt = a.substr(1);
        auto next = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string arg;
        if (SameText(opt, "v")) {
            if (c->hasValue || !next(&arg))
                return Syntax(c->op);
            c->hasValue = true;
            c->valueName = kestrel::ToUtf16(arg);
        } else if (SameText(opt, "ve")) {
            if (c->hasValue)
                return Syntax(c->op);
            c->hasValue = c->defaultValue = true;
        } else if (SameText(opt, "va") && del) {
            if (c->hasValue)
                return Syntax(c->op);
            c->hasValue = c->allValues = true;
        } else if (SameText(opt, "s") && query) {
            c->recurse = true;
        } else if (SameText(opt, "s") && add) {
            if (!next(&c->separator) || c->separator.empty())
                return Syntax(c->op);
        } else if (SameText(opt, "t") && add) {
            if (!next(&c->type))
                return Syntax(c->op);
            c->hasType = true;
        } else if (SameText(opt, "d") && add) {
            if (!next(&c->data))
                return Syntax(c->op);
            c->hasData = true;
        } else if (SameText(opt, "f") && !query) {
            c->force = true;
        } else {
            return Syntax(c->op);
        }
    }
    return 0;
}

// Asks on standard input; anything but a yes or a no asks again.
bool Confirm(const std::string& prompt)
{
    std::string line;
    for (;;) {
        std::printf("%s", prompt.c_str());
        std::fflush(stdout);
        if (!std::getline(std::cin, line)) {
            std::printf("\n");
            return false;
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        std::size_t start = line.find_first_not_of(' ');
        line = start == std::string::npos ? std::string() : line.substr(start);
        if (SameText(line, "y") || SameText(line, "yes"))
            return true;
        if (SameText(line, "n") || SameText(line, "no"))
            return false;
    }
}

// ---- query ----

std::string TypeName(DWORD type)
{
    for (const Type& t : kTypes)
        if (t.type == type)
            return t.name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%" PRIx32, type);
    return buf;
}

std::u16string Units(const std::string& bytes)
{
    std::u16string s(bytes.size() / 2, u'\0');
    if (!s.empty())
        std::memcpy(&s[0], bytes.data(), s.size() * 2);
    return s;
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string FormatData(DWORD type, const std::string& bytes)
{
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::u16string s = Units(bytes);
        return kestrel::ToUtf8(s.substr(0, s.find(u'\0')));
    }
    case REG_MULTI_SZ: {
        std::u16string s = Units(bytes);
        while (!s.empty() && s.back() == 0)
            s.pop_back();
        std::string out;
        std::size_t start = 0;
        for (;;) {
            std::size_t end = s.find(u'\0', start);
            out += kestrel::ToUtf8(std::u16string_view(s).substr(start, end - start));
            if (end == std::u16string::npos)
                break;
            out += "\\0";
            start = end + 1;
        }
        return out;
    }
    case REG_DWORD:
        if (bytes.size() == 4) {
            std::uint32_t v;
            std::memcpy(&v, bytes.data(), 4);
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%" PRIx32, v);
            return buf;
        }
        return Hex(bytes);
    case REG_QWORD:
        if (bytes.size() == 8) {
            std::uint64_t v;
            std::memcpy(&v, bytes.data(), 8);
            char buf[24];
            std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
            return buf;
        }
        return Hex(bytes);
    default:
        return Hex(bytes);
    }
}

void PrintValue(const std::u16string& name, DWORD type, const std::string& bytes)
{
    std::string shown = name.empty() ? "(Default)" : kestrel::ToUtf8(name);
    std::printf("    %s    %s    %s\n", shown.c_str(), TypeName(type).c_str(), FormatData(type, bytes).c_str());
}

bool ReadValue(HKEY key, const std::u16string& name, DWORD* type, std::string* bytes)
{
    DWORD size = 0;
    for (;;) {
        bytes->resize(size);
        DWORD have = size;
        LONG err = RegQueryValueExW(
            key, name.c_str(), nullptr, type, size ? reinterpret_cast<BYTE*>(&(*bytes)[0]) : nullptr, &have);
        if (err == ERROR_SUCCESS && (size || have == 0)) {
            bytes->resize(have);
            return true;
        }
        if (err != ERROR_SUCCESS && err != ERROR_MORE_DATA)
            return false;
        size = have;
    }
}

std::vector<std::u16string> Subkeys(HKEY key)
{
    std::vector<std::u16string> names;
    char16_t buf[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (RegEnumKeyExW(key, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buf, cch);
    }
    return names;
}

void PrintAllValues(HKEY key)
{
    std::vector<char16_t> name(16384);
    std::string bytes;
    for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(name.size()), type = 0, size = 0;
        LONG err = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, nullptr, &size);
        if (err != ERROR_SUCCESS)
            break;
        std::u16string n(name.data(), cch);
        if (ReadValue(key, n, &type, &bytes))
            PrintValue(n, type, bytes);
    }
}

// Prints one key and, with recurse, each key below it: a blank line, the
// key's name and its values. Returns how many values matched a /v or /ve.
int QueryTree(HKEY key, const std::string& display, const Command& c)
{
    int matches = 0;
    if (!c.hasValue) {
        std::printf("\n%s\n", display.c_str());
        PrintAllValues(key);
    } else {
        DWORD type;
        std::string bytes;
        if (ReadValue(key, c.valueName, &type, &bytes)) {
            std::printf("\n%s\n", display.c_str());
            PrintValue(c.valueName, type, bytes);
            ++matches;
        }
    }
    for (const std::u16string& sub : Subkeys(key)) {
        HKEY child;
        if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        matches += QueryTree(child, display + "\\" + kestrel::ToUtf8(sub), c);
        RegCloseKey(child);
    }
    return matches;
}

int Query(const Command& c)
{
    HKEY key;
    LONG err = RegOpenKeyExW(c.root, c.path.c_str(), 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS)
        return Fail(err);
    int rc = 0;
    if (c.recurse) {
        int matches = QueryTree(key, c.display, c);
        std::printf("\n");
        if (c.hasValue && matches == 0)
            rc = Fail(ERROR_FILE_NOT_FOUND);
    } else if (c.hasValue) {
        DWORD type;
        std::string bytes;
        if (ReadValue(key, c.valueName, &type, &bytes)) {
            std::printf("\n%s\n", c.display.c_str());
            PrintValue(c.valueName, type, bytes);
            std::printf("\n");
        } else if (c.defaultValue) {
            std::printf("\n%s\n    (Default)    REG_SZ    (value not set)\n\n", c.display.c_str());
        } else {
            rc = Fail(ERROR_FILE_NOT_FOUND);
        }
    } else {
        std::printf("\n%s\n", c.display.c_str());
        PrintAllValues(key);
        std::printf("\n");
        for (const std::u16string& sub : Subkeys(key))
            std::printf("%s\\%s\n", c.display.c_str(), kestrel::ToUtf8(sub).c_str());
    }
    RegCloseKey(key);
    return rc;
}

// ---- add ----

bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t* out)
{
    if (text.empty())
        return false;
    std::size_t i = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        char ch = text[i];
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return false;
        if (v > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    *out = v;
    return true;
}

void AppendUnits(std::string* out, const std::u16string& s)
{
    out->append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    out->append(2, '\0');
}

// Builds the bytes to store; returns 0 or the exit code after the message.
int Encode(const Command& c, DWORD* type, std::string* bytes)
{
    const Type* t = nullptr;
    for (const Type& k : kTypes)
        if (SameText(c.type, k.name))
            t = &k;
    if (!t
        || !(t->type == REG_SZ || t->type == REG_EXPAND_SZ || t->type == REG_MULTI_SZ || t->type == REG_DWORD
            || t->type == REG_QWORD || t->type == REG_BINARY || t->type == REG_NONE))
        return Syntax(c.op);
    *type = t->type;
    bytes->clear();
    switch (t->type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        AppendUnits(bytes, kestrel::ToUtf16(c.data));
        return 0;
    case REG_MULTI_SZ: {
        std::size_t start = 0;
        while (start < c.data.size()) {
            std::size_t end = c.data.find(c.separator, start);
            if (end == std::string::npos)
                end = c.data.size();
            AppendUnits(bytes, kestrel::ToUtf16(c.data.substr(start, end - start)));
            start = end + c.separator.size();
        }
        bytes->append(2, '\0');
        return 0;
    }
    case REG_DWORD:
    case REG_QWORD: {
        std::uint64_t v = 0;
        bool dword = t->type == REG_DWORD;
        if (!ParseNumber(c.hasData ? c.data : "0", dword ? 0xFFFFFFFFull : ~0ull, &v))
            return Syntax(c.op, "Specify valid numeric value for '/d'.");
        if (dword) {
            std::uint32_t d = static_cast<std::uint32_t>(v);
            bytes->assign(reinterpret_cast<const char*>(&d), 4);
        } else {
            bytes->assign(reinterpret_cast<const char*>(&v), 8);
        }
        return 0;
    }
    default: {
        if (c.data.size() % 2)
            return Syntax(c.op, "Specify valid hexadecimal value for '/d'.");
        for (std::size_t i = 0; i < c.data.size(); i += 2) {
            std::uint64_t b;
            if (!ParseNumber("0x" + c.data.substr(i, 2), 0xFF, &b))
                return Syntax(c.op, "Specify valid hexadecimal value for '/d'.");
            bytes->push_back(static_cast<char>(b));
        }
        return 0;
    }
    }
}

int Add(const Command& c)
{
    bool setValue = c.hasValue || c.hasData || c.hasType;
    DWORD type = REG_SZ;
    std::string bytes;
    if (setValue) {
        if (int rc = Encode(c, &type, &bytes))
            return rc;
    }
    HKEY key;
    LONG err = RegCreateKeyExW(c.root, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (err != ERROR_SUCCESS)
        return Fail(err);
    if (setValue) {
        DWORD oldType;
        std::string old;
        std::string shown = c.valueName.empty() ? "(Default)" : kestrel::ToUtf8(c.valueName);
        if (!c.force && ReadValue(key, c.valueName, &oldType, &old)
            && !Confirm("Value " + shown + " exists, overwrite(Yes/No)? ")) {
            RegCloseKey(key);
            return 0;
        }
        err = RegSetValueExW(key, c.valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
            static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
    if (err != ERROR_SUCCESS)
        return Fail(err);
    std::printf("%s\n", kDone);
    return 0;
}

// ---- delete ----

int Delete(const Command& c)
{
    HKEY key;
    LONG err = RegOpenKeyExW(c.root, c.path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (err != ERROR_SUCCESS)
        return Fail(err);
    if (!c.hasValue) {
        RegCloseKey(key);
        if (c.path.empty()) {
            std::fprintf(stderr, "ERROR: Invalid key name.\nType \"REG DELETE /?\" for usage.\n");
            return 1;
        }
        if (!c.force && !Confirm("Permanently delete the registry key " + c.display + " (Yes/No)? "))
            return 0;
        err = RegDeleteTreeW(c.root, c.path.c_str());
        if (err != ERROR_SUCCESS)
            return Fail(err);
    } else if (c.allValues) {
        if (!c.force && !Confirm("Delete all values under the registry key " + c.display + " (Yes/No)? ")) {
            RegCloseKey(key);
            return 0;
        }
        std::vector<char16_t> name(16384);
        for (;;) {
            DWORD cch = static_cast<DWORD>(name.size());
            if (RegEnumValueW(key, 0, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            std::u16string n(name.data(), cch);
            err = RegDeleteValueW(key, n.c_str());
            if (err != ERROR_SUCCESS)
                break;
        }
        RegCloseKey(key);
        if (err != ERROR_SUCCESS)
            return Fail(err);
    } else {
        DWORD type;
        std::string bytes;
        if (!ReadValue(key, c.valueName, &type, &bytes)) {
            RegCloseKey(key);
            return Fail(ERROR_FILE_NOT_FOUND);
        }
        std::string shown = c.valueName.empty() ? "(Default)" : kestrel::ToUtf8(c.valueName);
        if (!c.force && !Confirm("Delete the registry value " + shown + " (Yes/No)? ")) {
            RegCloseKey(key);
            return 0;
        }
        err = RegDeleteValueW(key, c.valueName.c_str());
        RegCloseKey(key);
        if (err != ERROR_SUCCESS)
            return Fail(err);
    }
    std::printf("%s\n", kDone);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Command c;
    if (int rc = Parse(argc, argv, &c))
        return rc;
    if (SameText(c.op, "query"))
        return Query(c);
    if (SameText(c.op, "add"))
        return Add(c);
    return Delete(c);
}
