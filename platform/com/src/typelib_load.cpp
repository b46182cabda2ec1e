// Reading type libraries: the text format (see kestrel/typelib_format.h),
// from a file, from a module's TYPELIB resource, or through the registry.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "kestrel/com_internal.h"
#include "kestrel/module.h"
#include "kestrel/typelib_format.h"
#include "typelib_model.h"

namespace kestrel::com::tlb {

namespace {

// Turns a file path, a module's resource or a registered GUID into a loaded ITypeLib. The text is
// cut into lines, a line becomes a Record of key=value Fields, and ParseLibrary walks the records
// in order to fill a LibraryDef, from which CreateTypeLib makes the COM objects. LoadTypeLibEx
// drives that path once ReadTypeLibBytes has told a text library from an ELF module by the first
// four bytes. The registry functions sit on top: they work out a version key and a path, then load
// through LoadTypeLibEx. A failed parse leaves the caller's LibraryDef untouched.
struct Field {
    std::string key;
    std::string value; // strings unescaped
    bool quoted = false;
};

struct Record {
    int line = 0;
    std::string keyword;
    std::vector<Field> fields;

    const Field* Find(const char* key) const
    {
        for (const Field& f : fields)
            if (f.key == key)
                return &f;
        return nullptr;
    }
};

// Makes a single pass with p as the cursor: a keyword, then fields until the line ends. For "impl
// ref=IUnknown flags=1" the keyword is impl and the fields are ref with IUnknown and flags with 1.
// With a repeated key, Find later returns the first one. The error text set here has no line
// number; ParseLibrary puts that in front.
bool SplitRecord(const std::string& line, Record* rec, std::string* error)
{
    size_t p = 0, n = line.size();
    auto skipBlanks = [&]() {
        // The carriage return counts as a blank, so files with CRLF line ends parse the same as
        // those with LF.
        while (p < n && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r'))
            ++p;
    };
    skipBlanks();
    size_t start = p;
    while (p < n && !std::isspace(static_cast<unsigned char>(line[p])))
        ++p;
    rec->keyword = line.substr(start, p - start);
    for (;;) {
        skipBlanks();
        if (p >= n)
            return true;
        size_t eq = line.find('=', p);
        if (eq == std::string::npos) {
            // "KTLB 1": a bare word.
            size_t end = p;
            while (end < n && !std::isspace(static_cast<unsigned char>(line[end])))
                ++end;
            rec->fields.push_back({"", line.substr(p, end - p), false});
            p = end;
            continue;
        }
        Field f;
        f.key = line.substr(p, eq - p);
        p = eq + 1;
        if (p < n && line[p] == '"') {
            f.quoted = true;
            ++p;
            // Blanks and equals signs inside the quotes belong to the value; the closing quote
            // ends it. Running off the line first is an error, so a string cannot span lines and a
            // line break in one is written as an escape.
            for (;;) {
                if (p >= n) {
                    *error = "unterminated string";
                    return false;
                }
                char c = line[p++];
                if (c == '"')
                    break;
                if (c != '\\') {
                    f.value += c;
                    continue;
                }
                if (p >= n) {
                    *error = "bad escape";
                    return false;
                }
                char e = line[p++];
                switch (e) {
                case '\\': f.value += '\\'; break;
                case '"': f.value += '"'; break;
                case 'n': f.value += '\n'; break;
                case 't': f.value += '\t'; break;
                case 'x': {
                    // Takes exactly two hex digits, so \x41B gives the byte 0x41 followed by a
                    // plain B. The bounds test comes first because both digits are read right
                    // after it. The result is one raw byte of the narrow string; the conversion to
                    // UTF-16 happens later, in Reader::String.
                    if (p + 2 > n || !std::isxdigit(static_cast<unsigned char>(line[p])) ||
                        !std::isxdigit(static_cast<unsigned char>(line[p + 1]))) {
                        *error = "bad \\x escape";
                        return false;
                    }
                    f.value += static_cast<char>(std::strtoul(line.substr(p, 2).c_str(), nullptr, 16));
                    p += 2;
                    break;
                }
                default:
                    *error = "bad escape";
                    return false;
                }
            }
        } else {
            size_t end = p;
            // A type like ptr(ref(Name)) holds no blanks.
            while (end < n && !std::isspace(static_cast<unsigned char>(line[end])))
                ++end;
            f.value = line.substr(p, end - p);
            p = end;
        }
        rec->fields.push_back(std::move(f));
    }
}

// Accepts an optional minus sign and then decimal or 0x digits, and writes *out only if the whole
// text is a number from lo to hi. Empty text, a lone minus, a plus sign and trailing letters are
// refused: -0x10 gives -16, while 12a fails because the digit a is not below base 10.
bool ParseInt(const std::string& s, long long lo, long long hi, long long* out)
{
    size_t p = 0;
    bool negative = false;
    if (p < s.size() && s[p] == '-') {
        negative = true;
        ++p;
    }
    unsigned base = 10;
    if (s.size() - p > 2 && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p >= s.size())
        return false;
    unsigned long long v = 0;
    for (; p < s.size(); ++p) {
        char c = s[p];
        unsigned d = c >= '0' && c <= '9'   ? unsigned(c - '0')
                     : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                            : 99;
        // Checks before multiplying, because unsigned arithmetic would wrap without notice: v *
        // base + d fits only if v is at most (max - d) / base. The digit value 99 marks a
        // character that is no digit in either base.
        if (d >= base || v > (~0ull - d) / base)
            return false;
        v = v * base + d;
    }
    if (v > static_cast<unsigned long long>(INT64_MAX))
        return false;
    long long r = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (r < lo || r > hi)
        return false;
    *out = r;
    return true;
}

// Both parts go through ParseInt, so here 1.10 means minor ten, unlike the hexadecimal key names
// in the registry. Nothing is written unless both parts are good.
bool ParseVersion(const std::string& s, WORD* major, WORD* minor)
{
    size_t dot = s.find('.');
    long long a, b;
    if (dot == std::string::npos || !ParseInt(s.substr(0, dot), 0, 0xFFFF, &a) ||
        !ParseInt(s.substr(dot + 1), 0, 0xFFFF, &b))
        return false;
    *major = static_cast<WORD>(a);
    *minor = static_cast<WORD>(b);
    return true;
}

const std::map<std::string, VARTYPE>& BaseTypes()
{
    static const std::map<std::string, VARTYPE> types = {
        {"void", VT_VOID},   {"hresult", VT_HRESULT}, {"i1", VT_I1},       {"i2", VT_I2},
        {"i4", VT_I4},       {"i8", VT_I8},           {"ui1", VT_UI1},     {"ui2", VT_UI2},
        {"ui4", VT_UI4},     {"ui8", VT_UI8},         {"int", VT_INT},     {"uint", VT_UINT},
        {"r4", VT_R4},       {"r8", VT_R8},           {"cy", VT_CY},       {"date", VT_DATE},
        {"bstr", VT_BSTR},   {"dispatch", VT_DISPATCH}, {"error", VT_ERROR}, {"bool", VT_BOOL},
        {"variant", VT_VARIANT}, {"unknown", VT_UNKNOWN}, {"decimal", VT_DECIMAL}, {"lpstr", VT_LPSTR},
        {"lpwstr", VT_LPWSTR},
    };
    return types;
}

// Parses from the outside in, calling itself for what stands inside ptr(...) or safearray(...).
// The text ptr(ref(GUID)) becomes VT_PTR whose inner is VT_USERDEFINED with the name GUID. A ref
// name is just recorded here and looked up when the library objects are built, so a type may be
// used above the line that defines it.
bool ParseType(std::string_view s, ParsedType* out)
{
    auto wrapped = [&](std::string_view prefix, std::string_view* inner) {
        // The size test leaves room for both parentheses, so the substr below cannot underflow:
        // ptr() passes with 5 > 4 and gives an empty inner, which then fails in the table lookup.
        if (s.size() > prefix.size() + 1 && s.substr(0, prefix.size()) == prefix && s[prefix.size()] == '(' &&
            s.back() == ')') {
            *inner = s.substr(prefix.size() + 1, s.size() - prefix.size() - 2);
            return true;
        }
        return false;
    };
    std::string_view inner;
    if (wrapped("ptr", &inner) || wrapped("safearray", &inner)) {
        out->vt = s[0] == 'p' ? VT_PTR : VT_SAFEARRAY;
        out->inner = std::make_shared<ParsedType>();
        return ParseType(inner, out->inner.get());
    }
    if (wrapped("ref", &inner)) {
        if (inner.empty())
            return false;
        out->vt = VT_USERDEFINED;
        out->ref = ToUtf16(inner);
        return true;
    }
    auto it = BaseTypes().find(std::string(s));
    if (it == BaseTypes().end())
        return false;
    out->vt = it->second;
    return true;
}

// Typed access to one record's fields. An absent optional key returns true and leaves *out as it
// was, so the caller's default stands; a malformed number, GUID or version fails whether or not
// the key is required. Fail returns false after writing the message, which lets callers chain
// reads with || and stop at the first error.
struct Reader {
    const Record* rec;
    std::string* error;

    bool Fail(const std::string& what)
    {
        *error = "line " + std::to_string(rec->line) + ": " + what;
        return false;
    }
    bool String(const char* key, std::u16string* out, bool required = false)
    {
        const Field* f = rec->Find(key);
        if (!f)
            return required ? Fail(std::string("missing ") + key) : true;
        *out = ToUtf16(f->value);
        return true;
    }
    bool Number(const char* key, long long lo, long long hi, long long* out, bool required = false)
    {
        const Field* f = rec->Find(key);
        if (!f)
            return required ? Fail(std::string("missing ") + key) : true;
        if (!ParseInt(f->value, lo, hi, out))
            return Fail(std::string("bad number for ") + key);
        return true;
    }
    bool Guid(const char* key, GUID* out, bool required = false)
    {
        const Field* f = rec->Find(key);
        if (!f)
            return required ? Fail(std::string("missing ") + key) : true;
        if (!ParseGuidText(ToUtf16(f->value), out))
            return Fail(std::string("bad GUID for ") + key);
        return true;
    }
    bool Version(WORD* major, WORD* minor)
    {
        const Field* f = rec->Find("version");
        if (f && !ParseVersion(f->value, major, minor))
            return Fail("bad version");
        return true;
    }
    // Has no optional form, unlike the readers above: a func that returns nothing still has to say
    // ret=void.
    bool Type(const char* key, ParsedType* out)
    {
        const Field* f = rec->Find(key);
        if (!f)
            return Fail(std::string("missing ") + key);
        if (!ParseType(f->value, out))
            return Fail("bad type " + f->value);
        return true;
    }
};

const std::map<std::string, TYPEKIND>& Kinds()
{
    static const std::map<std::string, TYPEKIND> kinds = {
        {"enum", TKIND_ENUM},         {"record", TKIND_RECORD},   {"module", TKIND_MODULE},
        {"interface", TKIND_INTERFACE}, {"dispatch", TKIND_DISPATCH}, {"coclass", TKIND_COCLASS},
        {"alias", TKIND_ALIAS},       {"union", TKIND_UNION},
    };
    return kinds;
}

} // namespace

// Works in two stages. The text is first cut into records; then the records are walked with two
// cursors, type and func, that say which definition is open. A param goes to the open func, and a
// func, var, const or impl to the open type, so the order of the lines carries the structure. The
// result grows in a local LibraryDef and is moved to *out at the very end.
HRESULT ParseLibrary(std::string_view text, LibraryDef* out, std::string* error)
{
    std::vector<Record> records;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Record rec;
        rec.line = lineNo;
        if (!SplitRecord(line, &rec, error)) {
            *error = "line " + std::to_string(lineNo) + ": " + *error;
            return TYPE_E_UNSUPFORMAT;
        }
        records.push_back(std::move(rec));
    }
    // The first record must be the signature word and the version number with nothing else on the
    // line. Blank and comment lines were dropped above, so they may precede it here; a plain file
    // loaded through LoadTypeLibEx must still begin with the signature itself.
    if (records.empty() || records[0].keyword != typelib_format::kSignature || records[0].fields.size() != 1 ||
        records[0].fields[0].value != std::to_string(typelib_format::kVersion)) {
        *error = "not a type library of format version 1";
        return TYPE_E_UNSUPFORMAT;
    }

    LibraryDef lib;
    bool haveLibrary = false;
    // Both point into vectors that grow. type stays valid because lib.types gains an element only
    // after an end record has cleared it, and func is set anew whenever its vector grows.
    TypeDef* type = nullptr;
    FuncDef* func = nullptr;
    for (size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        Reader rd{&r, error};
        long long n = 0;
        auto fail = [&](const std::string& what) {
            rd.Fail(what);
            return TYPE_E_UNSUPFORMAT;
        };
        if (r.keyword == "library") {
            if (haveLibrary || type)
                return fail("library must come once, before the types");
            haveLibrary = true;
            if (!rd.Guid("uuid", &lib.guid, true) || !rd.Version(&lib.major, &lib.minor) ||
                !rd.String("name", &lib.name, true) || !rd.String("doc", &lib.doc) ||
                !rd.String("helpfile", &lib.helpFile))
                return TYPE_E_UNSUPFORMAT;
            // The assignment yields n itself, so its address can be passed. The reset matters
            // because n is shared by the reads of one record: without it, an absent flags key
            // would take over the value just read for lcid.
            if (!rd.Number("lcid", 0, 0xFFFFFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            lib.lcid = static_cast<LCID>(n);
            if (!rd.Number("flags", 0, 0xFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            lib.flags = static_cast<WORD>(n);
            if (!rd.Number("helpcontext", 0, 0xFFFFFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            lib.helpContext = static_cast<DWORD>(n);
        } else if (r.keyword == "type") {
            if (!haveLibrary)
                return fail("type before library");
            if (type)
                return fail("type inside a type (missing end)");
            lib.types.emplace_back();
            type = &lib.types.back();
            func = nullptr;
            const Field* kind = r.Find("kind");
            if (!kind || !Kinds().count(kind->value))
                return fail("bad kind");
            type->kind = Kinds().at(kind->value);
            if (!rd.Guid("uuid", &type->guid) || !rd.Version(&type->major, &type->minor) ||
                !rd.String("name", &type->name, true) || !rd.String("doc", &type->doc))
                return TYPE_E_UNSUPFORMAT;
            if (!rd.Number("flags", 0, 0xFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            type->flags = static_cast<WORD>(n);
            if (!rd.Number("helpcontext", 0, 0xFFFFFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            type->helpContext = static_cast<DWORD>(n);
            if (type->name.empty())
                return fail("empty type name");
        } else if (r.keyword == "end") {
            if (!type)
                return fail("end without type");
            type = nullptr;
            func = nullptr;
        } else if (r.keyword == "impl") {
            if (!type)
                return fail("impl outside a type");
            ImplDef impl;
            if (!rd.String("ref", &impl.ref, true) || !rd.Number("flags", 0, 0xFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            impl.flags = static_cast<INT>(n);
            type->impls.push_back(impl);
        } else if (r.keyword == "func") {
            if (!type)
                return fail("func outside a type");
            type->funcs.emplace_back();
            func = &type->funcs.back();
            // The range admits both ways of writing a 32-bit id: -4 and 0xFFFFFFFC name the same
            // member, as the casts through uint32_t give the same bits.
            if (!rd.Number("id", INT32_MIN, UINT32_MAX, &n, true))
                return TYPE_E_UNSUPFORMAT;
            func->id = static_cast<MEMBERID>(static_cast<std::uint32_t>(n));
            const Field* inv = r.Find("invoke");
            std::string iv = inv ? inv->value : "func";
            if (iv == "func")
                func->invoke = INVOKE_FUNC;
            else if (iv == "get")
                func->invoke = INVOKE_PROPERTYGET;
            else if (iv == "put")
                func->invoke = INVOKE_PROPERTYPUT;
            else if (iv == "putref")
                func->invoke = INVOKE_PROPERTYPUTREF;
            else
                return fail("bad invoke kind");
            if (!rd.Number("flags", 0, 0xFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            func->flags = static_cast<WORD>(n);
            // The upper limit keeps the vtable offset inside a SHORT once the slot is multiplied
            // by the pointer size: 4095 * 8 is 32760, whereas 4096 * 8 is 32768, one past the
            // maximum.
            if (!rd.Number("slot", 0, 4095, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            func->slot = static_cast<int>(n);
            if (!rd.String("name", &func->name, true) || !rd.String("doc", &func->doc) || !rd.Type("ret", &func->ret))
                return TYPE_E_UNSUPFORMAT;
        } else if (r.keyword == "param") {
            if (!func)
                return fail("param outside a func");
            ParamDef p;
            if (!rd.String("name", &p.name) || !rd.Number("flags", 0, 0xFFFF, &(n = 0)))
                return TYPE_E_UNSUPFORMAT;
            p.flags = static_cast<USHORT>(n);
            if (!rd.Type("type", &p.type))
                return TYPE_E_UNSUPFORMAT;
            func->params.push_back(std::move(p));
        } else if (r.keyword == "var" || r.keyword == "const") {
            if (!type)
                return fail("var outside a type");
            // Closes the open func, so a param line after a var or const is refused and not added
            // to a function further up.
            func = nullptr;
            VarDef v;
            if (!rd.String("name", &v.name, true) || !rd.String("doc", &v.doc))
                return TYPE_E_UNSUPFORMAT;
            if (r.keyword == "const") {
                v.kind = VAR_CONST;
                v.type.vt = VT_I4;
                if (!rd.Number("value", INT32_MIN, INT32_MAX, &n, true))
                    return TYPE_E_UNSUPFORMAT;
                v.value = static_cast<LONG>(n);
                v.id = MEMBERID_NIL;
            } else {
                if (!rd.Number("id", INT32_MIN, UINT32_MAX, &n, true))
                    return TYPE_E_UNSUPFORMAT;
                v.id = static_cast<MEMBERID>(static_cast<std::uint32_t>(n));
                if (!rd.Number("flags", 0, 0xFFFF, &(n = 0)) || !rd.Type("type", &v.type))
                    return TYPE_E_UNSUPFORMAT;
                v.flags = static_cast<WORD>(n);
            }
            type->vars.push_back(std::move(v));
        } else {
            return fail("unknown record '" + r.keyword + "'");
        }
    }
    if (!haveLibrary) {
        *error = "no library record";
        return TYPE_E_UNSUPFORMAT;
    }
    // The cursor is still set if the text stops before an end record, which catches a library cut
    // off inside a type.
    if (type) {
        *error = "last type has no end";
        return TYPE_E_UNSUPFORMAT;
    }
    *out = std::move(lib);
    return S_OK;
}

} // namespace kestrel::com::tlb

using namespace kestrel::com;

namespace {

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadFile(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    *out = buf.str();
    return !in.bad();
}

// The TYPELIB resource `index` of a module, found as LoadLibrary finds it and
// read as a data file, so a program's own type library can be read too.
HRESULT ReadResource(const std::u16string& module, WORD index, std::string* out)
{
    std::vector<unsigned char> data;
    if (kestrel::FileResource(module.c_str(), u"TYPELIB", MAKEINTRESOURCEW(index), data) != ERROR_SUCCESS)
        return TYPE_E_CANTLOADLIBRARY;
    out->assign(data.begin(), data.end());
    return S_OK;
}

bool IsAllDigits(std::u16string_view s)
{
    if (s.empty() || s.size() > 5)
        return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Decides where the bytes come from. An existing file wins over the resource suffix, so a file
// really named lib\2 is read as a file. Otherwise a numeric suffix is split off as the index, with
// 1 as the default. For an existing file the first four bytes choose: ELF leads to its TYPELIB
// resource, the signature to the file's own text, and other content is an unsupported format.
HRESULT ReadTypeLibBytes(const std::u16string& path, std::string* bytes)
{
    std::string utf8 = kestrel::ToUtf8(path);
    std::u16string module = path;
    WORD index = 1;
    if (!IsFile(utf8)) {
        // "module\2" names resource 2 of the module.
        size_t slash = path.rfind(u'\\');
        if (slash != std::u16string::npos && IsAllDigits(std::u16string_view(path).substr(slash + 1))) {
            long n = std::strtol(kestrel::ToUtf8(path.substr(slash + 1)).c_str(), nullptr, 10);
            // Five digits can still exceed a WORD: 70000 gets past IsAllDigits and is turned away
            // here, before the cast would cut it to 4464.
            if (n < 1 || n > 0xFFFF)
                return TYPE_E_CANTLOADLIBRARY;
            index = static_cast<WORD>(n);
            module = path.substr(0, slash);
        }
        // A bare module name is looked for where LoadLibrary looks.
        if (!IsFile(kestrel::ToUtf8(module)) && module.find(u'/') != std::u16string::npos)
            return TYPE_E_CANTLOADLIBRARY;
        return ReadResource(module, index, bytes);
    }
    // A module holds its type library as a resource: only its header is read
    // here, not the whole program.
    char magic[4] = {};
    {
        std::ifstream in(utf8, std::ios::binary);
        if (!in || !in.read(magic, sizeof magic))
            return TYPE_E_CANTLOADLIBRARY;
    }
    // The literal is split because a hex escape takes in as many hex digits as follow it: in one
    // piece, the E of ELF would become part of \x7f.
    if (std::memcmp(magic, "\x7f" "ELF", 4) == 0)
        return ReadResource(module, index, bytes);
    if (std::memcmp(magic, kestrel::typelib_format::kSignature, 4) != 0)
        return TYPE_E_UNSUPFORMAT;
    return ReadFile(utf8, bytes) ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

// What registration records must not depend on the current directory, so a relative path to an
// existing file is made absolute. Other text, such as a bare module name or a path with a resource
// suffix, comes back unchanged. realpath with a null buffer returns malloc memory, hence the free.
std::u16string AbsolutePath(const std::u16string& path)
{
    std::string utf8 = kestrel::ToUtf8(path);
    if (!utf8.empty() && utf8[0] != '/' && IsFile(utf8)) {
        if (char* real = realpath(utf8.c_str(), nullptr)) {
            std::u16string out = kestrel::ToUtf16(real);
            std::free(real);
            return out;
        }
    }
    return path;
}

// Version key names are hexadecimal, "maj.min".
bool ParseHexVersion(const std::u16string& text, WORD* major, WORD* minor)
{
    std::string s = kestrel::ToUtf8(text);
    size_t dot = s.find('.');
    if (dot == std::string::npos)
        return false;
    std::string parts[2] = {s.substr(0, dot), s.substr(dot + 1)};
    unsigned long values[2];
    for (int i = 0; i < 2; ++i) {
        // Four hex digits are at most 0xFFFF, so each part fits a WORD. The character test also
        // shuts out signs, blanks and 0x, which strtoul would accept. The key name 1.a gives major
        // 1 and minor 10.
        if (parts[i].empty() || parts[i].size() > 4 ||
            parts[i].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        values[i] = std::strtoul(parts[i].c_str(), nullptr, 16);
    }
    *major = static_cast<WORD>(values[0]);
    *minor = static_cast<WORD>(values[1]);
    return true;
}

std::u16string Hex(unsigned long v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lx", v);
    return kestrel::ToUtf16(buf);
}

// A key that exists but cannot be opened for reading counts as missing too.
bool HasSubkey(HKEY root, const std::u16string& path)
{
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

// Reads, parses, builds and, if asked, registers; the first failure ends it with *pptlib still
// null, even when registering is the step that failed. REGKIND_DEFAULT is accepted but writes
// nothing, the same as REGKIND_NONE. On success the caller owns one reference.
STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib)
{
    if (!pptlib)
        return E_INVALIDARG;
    *pptlib = nullptr;
    if (!szFile || !*szFile)
        return E_INVALIDARG;
    if (regkind != REGKIND_DEFAULT && regkind != REGKIND_REGISTER && regkind != REGKIND_NONE)
        return E_INVALIDARG;
    std::u16string path(szFile);
    std::string bytes, error;
    HRESULT hr = ReadTypeLibBytes(path, &bytes);
    if (FAILED(hr))
        return hr;
    tlb::LibraryDef def;
    hr = tlb::ParseLibrary(bytes, &def, &error);
    if (FAILED(hr))
        return hr;
    ITypeLib* lib = nullptr;
    hr = tlb::CreateTypeLib(std::move(def), &lib);
    if (FAILED(hr))
        return hr;
    if (regkind == REGKIND_REGISTER) {
        std::u16string full = AbsolutePath(path);
        hr = RegisterTypeLib(lib, full.c_str(), nullptr);
        if (FAILED(hr)) {
            lib->Release();
            return hr;
        }
    }
    *pptlib = lib;
    return S_OK;
}

// Registering is left to RegisterTypeLib or REGKIND_REGISTER: loading alone
// writes nothing.
STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) { return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib); }

// Searches in two steps: first the version key, then below it a language and a platform subkey
// that holds the path. Once a version is chosen the search does not fall back to a lower minor. On
// success the caller frees the BSTR.
STDAPI QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid, BSTR* lpbstrPathName)
{
    if (!lpbstrPathName)
        return E_INVALIDARG;
    *lpbstrPathName = nullptr;
    std::u16string base = u"TypeLib\\" + GuidText(guid);
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return TYPE_E_LIBNOTREGISTERED;
    // The same major version, and the highest minor at least the one asked for.
    std::u16string best;
    int bestMinor = -1;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // Set again on each turn, since the call replaces it with the length of the name it found.
        DWORD len = 256;
        LSTATUS rc = RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue; // longer than any version key
        if (rc != ERROR_SUCCESS)
            break;
        WORD major, minor;
        std::u16string text(name, len);
        // With subkeys 1.0, 1.2, 1.a and 2.0, a request for 1.1 picks 1.a, since a is 10. A wMin
        // of 0xFFFF drops the lower bound and takes the highest minor there is. bestMinor starts
        // at -1 so that minor 0 can win. The key text is kept as spelled because the path below is
        // built from it.
        if (ParseHexVersion(text, &major, &minor) && major == wMaj && (minor >= wMin || wMin == 0xFFFF) &&
            minor > bestMinor) {
            best = text;
            bestMinor = minor;
        }
    }
    RegCloseKey(key);
    if (best.empty())
        return TYPE_E_LIBNOTREGISTERED;
    std::u16string version = base + u"\\" + best + u"\\";
    // From the closest match to the loosest: the exact locale, its primary language in the low ten
    // bits, then neutral. For 0x409 the subkeys tried are 409, 9 and 0. Within each, a win64 path
    // is preferred to a win32 one.
    const std::u16string lcids[] = {Hex(lcid), Hex(lcid & 0x3FF), u"0"};
    for (const std::u16string& l : lcids) {
        for (const char16_t* platform : {u"win64", u"win32"}) {
            std::u16string path;
            if (ReadRegString(HKEY_CLASSES_ROOT, version + l + u"\\" + platform, nullptr, &path) && !path.empty()) {
                *lpbstrPathName = MakeBstr(path);
                return *lpbstrPathName ? S_OK : E_OUTOFMEMORY;
            }
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

// Finds the path in the registry and loads it without registering again. The file at that path may
// have been replaced by a different library since it was registered, so the GUID of what was
// loaded is compared with the one asked for, and a mismatch counts as not registered.
STDAPI LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib)
{
    if (!pptlib)
        return E_INVALIDARG;
    *pptlib = nullptr;
    BSTR path = nullptr;
    HRESULT hr = QueryPathOfRegTypeLib(rguid, wVerMajor, wVerMinor, lcid, &path);
    if (FAILED(hr))
        return hr;
    ITypeLib* lib = nullptr;
    hr = LoadTypeLibEx(path, REGKIND_NONE, &lib);
    SysFreeString(path);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = nullptr;
    if (SUCCEEDED(lib->GetLibAttr(&attr))) {
        bool same = attr->guid == rguid;
        lib->ReleaseTLibAttr(attr);
        if (!same) {
            lib->Release();
            return TYPE_E_LIBNOTREGISTERED;
        }
    }
    *pptlib = lib;
    return S_OK;
}

// Goes from an interface id to its description: the TypeLib subkey of the interface names the
// library, that library is loaded, and the type is then looked up by the same id.
HRESULT kestrel::GetTypeInfoOfIID(REFIID riid, ITypeInfo** ppTInfo)
{
    if (!ppTInfo)
        return E_INVALIDARG;
    *ppTInfo = nullptr;
    std::u16string key = u"Interface\\" + GuidText(riid) + u"\\TypeLib";
    std::u16string libText, versionText;
    GUID libid;
    if (!ReadRegString(HKEY_CLASSES_ROOT, key, nullptr, &libText) || !ParseGuidText(libText, &libid))
        return REGDB_E_IIDNOTREG;
    // Version 1.0 stands if the Version value is absent or malformed, as ParseHexVersion writes
    // nothing on failure.
    WORD major = 1, minor = 0;
    if (ReadRegString(HKEY_CLASSES_ROOT, key, u"Version", &versionText))
        ParseHexVersion(versionText, &major, &minor);
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(libid, major, minor, 0, &lib);
    if (FAILED(hr))
        return hr;
    hr = lib->GetTypeInfoOfGuid(riid, ppTInfo);
    // A type description shares the count of its library, so after a successful lookup the library
    // lives on through *ppTInfo. After a failed one this drops the last reference and frees it.
    lib->Release();
    return hr;
}

// Used by registration too.
namespace kestrel::com {
// These wrappers have external linkage; the helpers they call sit in an unnamed namespace, where
// other source files cannot reach them.
bool KeyExists(HKEY root, const std::u16string& path) { return HasSubkey(root, path); }
std::u16string HexText(unsigned long v) { return Hex(v); }
bool ParseRegVersion(const std::u16string& text, WORD* major, WORD* minor)
{
    return ParseHexVersion(text, major, minor);
}
} // namespace kestrel::com
