// kidl: compiles an interface definition (a subset of the IDL language) into
// a C++ header and a type library.
//
//   kidl [--header <out.h>] [--tlb <out.tlb>] <file.idl>
//
// The header declares each interface as an abstract class whose virtual
// functions follow the declaration order after the base interface's, so a
// method's method-table entry is its slot; it defines IID_/DIID_/CLSID_/
// LIBID_ constants and the __uuidof bindings. The type library is the text
// format described in kestrel/typelib_format.h.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrel/typelib_format.h"

namespace {

// --- errors -------------------------------------------------------------------

std::string g_file;

struct CompileError {
    int line;
    std::string message;
};

[[noreturn]] void Fail(int line, const std::string& message) { throw CompileError{line, message}; }

// --- lexer --------------------------------------------------------------------

struct Token {
    enum Kind { Ident, Number, String, Punct, End } kind = End;
    std::string text;
    int line = 0;
};

class Lexer {
public:
    explicit Lexer(std::string text) : s_(std::move(text)) {}

    Token Next()
    {
        SkipSpace();
        Token t;
        t.line = line_;
        if (p_ >= s_.size()) {
            t.kind = Token::End;
            return t;
        }
        char c = s_[p_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = p_;
            while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
                ++p_;
            t.kind = Token::Ident;
            t.text = s_.substr(b, p_ - b);
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t b = p_;
            while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.'))
                ++p_;
            t.kind = Token::Number;
            t.text = s_.substr(b, p_ - b);
            return t;
        }
        if (c == '"') {
            ++p_;
            t.kind = Token::String;
            for (;;) {
                if (p_ >= s_.size() || s_[p_] == '\n')
                    Fail(t.line, "unterminated string");
                char d = s_[p_++];
                if (d == '"')
                    break;
                if (d == '\\' && p_ < s_.size()) {
                    char e = s_[p_++];
                    switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 't': t.text += '\t'; break;
                    case '\\': t.text += '\\'; break;
                    case '"': t.text += '"'; break;
                    case '\'': t.text += '\''; break;
                    default: Fail(line_, std::string("unknown escape \\") + e);
                    }
                    continue;
                }
                t.text += d;
            }
            return t;
        }
        ++p_;
        t.kind = Token::Punct;
        t.text = std::string(1, c);
        return t;
    }

    // The text up to the closing parenthesis, for uuid(...) and version(...).
    std::string RawUntilClose(int line)
    {
        size_t b = p_;
        while (p_ < s_.size() && s_[p_] != ')' && s_[p_] != '\n')
            ++p_;
        if (p_ >= s_.size() || s_[p_] != ')')
            Fail(line, "missing ')'");
        std::string raw = s_.substr(b, p_ - b);
        ++p_;
        size_t first = raw.find_first_not_of(" \t\r"), last = raw.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : raw.substr(first, last - first + 1);
    }

private:
    void SkipSpace()
    {
        for (;;) {
            while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) {
                if (s_[p_] == '\n') {
                    ++line_;
                    atLineStart_ = true;
                }
                ++p_;
            }
            if (p_ >= s_.size())
                return;
            if (s_.compare(p_, 2, "//") == 0) {
                while (p_ < s_.size() && s_[p_] != '\n')
                    ++p_;
                continue;
            }
            if (s_.compare(p_, 2, "/*") == 0) {
                int startLine = line_;
                size_t end = s_.find("*/", p_ + 2);
                if (end == std::string::npos)
                    Fail(startLine, "unterminated comment");
                for (size_t i = p_; i < end; ++i)
                    if (s_[i] == '\n')
                        ++line_;
                p_ = end + 2;
                continue;
            }
            if (s_[p_] == '#' && atLineStart_) {
                size_t end = s_.find('\n', p_);
                std::string directive = s_.substr(p_, end == std::string::npos ? std::string::npos : end - p_);
                // #include and #pragma lines do not change what is declared here.
                if (directive.compare(0, 8, "#include") != 0 && directive.compare(0, 7, "#pragma") != 0)
                    Fail(line_, "preprocessor directive not supported: " + directive);
                p_ = end == std::string::npos ? s_.size() : end;
                continue;
            }
            atLineStart_ = false;
            return;
        }
    }

    std::string s_;
    size_t p_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;
};

// --- syntax tree --------------------------------------------------------------

struct Attr {
    std::string name;
    bool hasArgs = false;
    std::string raw;                       // uuid, version
    std::vector<std::vector<Token>> args;  // everything else
    int line = 0;
};

struct Attrs {
    std::vector<Attr> list;
    const Attr* Find(const std::string& name) const
    {
        for (const Attr& a : list)
            if (a.name == name)
                return &a;
        return nullptr;
    }
    bool Has(const std::string& name) const { return Find(name) != nullptr; }
};

struct TypeRef {
    bool isConst = false;
    std::string base;                  // "unsigned long", "BSTR", "IFoo", ...
    std::shared_ptr<TypeRef> element;  // SAFEARRAY(element)
    int pointers = 0;
    int line = 0;
};

struct Param {
    Attrs attrs;
    TypeRef type;
    std::string name;
    int line = 0;
};

struct Method {
    Attrs attrs;
    TypeRef ret;
    std::string name;
    std::vector<Param> params;
    int line = 0;
    // derived
    long long id = 0;
    int invoke = 1; // INVOKE_FUNC 1, GET 2, PUT 4, PUTREF 8
    int slot = 0;
};

struct Property {
    Attrs attrs;
    TypeRef type;
    std::string name;
    int line = 0;
    long long id = 0;
};

struct Interface {
    bool dispinterface = false;
    bool defined = false;
    std::string name, base;
    Attrs attrs;
    std::vector<Method> methods;
    std::vector<Property> properties;
    int line = 0;
    // derived
    int firstSlot = 0, depth = 0;
    bool dispatchDerived = false;
    std::string uuid;
};

struct Enumerator {
    std::string name;
    long long value = 0;
};

struct Enum {
    std::string name, tag;
    Attrs attrs;
    std::vector<Enumerator> items;
    int line = 0;
};

struct CoclassImpl {
    Attrs attrs;
    bool dispinterface = false;
    std::string name;
    int line = 0;
};

struct Coclass {
    std::string name;
    Attrs attrs;
    std::vector<CoclassImpl> impls;
    int line = 0;
    std::string uuid;
};

struct Library {
    bool present = false;
    std::string name;
    Attrs attrs;
    int line = 0;
    std::vector<std::pair<std::string, int>> members; // declared or referenced inside, in order
};

struct Unit {
    std::vector<std::string> imports;
    std::map<std::string, Interface> interfaces;
    std::vector<std::string> interfaceOrder;
    std::map<std::string, Enum> enums; // by typedef name (and tag)
    std::vector<std::string> enumOrder;
    std::map<std::string, Coclass> coclasses;
    std::vector<std::string> coclassOrder;
    std::map<std::string, long long> constants; // enumerators
    Library library;
};

// --- parser -------------------------------------------------------------------

const std::set<std::string> kIgnoredAttrs = {
    "pointer_default", "iid_is", "size_is", "length_is", "string", "unique", "ref", "ptr", "custom",
    "async_uuid", "local", "helpstringcontext", "helpstringdll", "switch_is", "switch_type", "max_is",
    "first_is", "last_is", "annotation", "range", "call_as", "object", "ms_union", "v1_enum", "public",
};

class Parser {
public:
    Parser(Lexer& lexer, Unit& unit) : lx_(lexer), u_(unit) { Advance(); }

    void File()
    {
        while (tok_.kind != Token::End)
            TopItem(false);
    }

private:
    void Advance() { tok_ = lx_.Next(); }
    bool Is(const char* text) const
    {
        return (tok_.kind == Token::Ident || tok_.kind == Token::Punct) && tok_.text == text;
    }
    void Expect(const char* text)
    {
        if (!Is(text))
            Fail(tok_.line, std::string("expected '") + text + "', found " + Describe(tok_));
        Advance();
    }
    static std::string Describe(const Token& t)
    {
        if (t.kind == Token::End)
            return "end of file";
        if (t.kind == Token::String)
            return "string \"" + t.text + "\"";
        return "'" + t.text + "'";
    }
    std::string Identifier(const char* what)
    {
        if (tok_.kind != Token::Ident)
            Fail(tok_.line, std::string("expected ") + what + ", found " + Describe(tok_));
        std::string s = tok_.text;
        Advance();
        return s;
    }
    void OptionalSemicolon()
    {
        if (Is(";"))
            Advance();
    }

    Attrs AttributeList()
    {
        Attrs attrs;
        if (!Is("["))
            return attrs;
        Advance();
        if (Is("]")) {
            Advance();
            return attrs;
        }
        for (;;) {
            Attr a;
            a.line = tok_.line;
            a.name = Identifier("an attribute");
            if (Is("(")) {
                a.hasArgs = true;
                if (a.name == "uuid" || a.name == "version") {
                    // The lexer stands right after '('.
                    a.raw = lx_.RawUntilClose(a.line);
                    Advance();
                    if (a.raw.size() >= 2 && a.raw.front() == '"' && a.raw.back() == '"')
                        a.raw = a.raw.substr(1, a.raw.size() - 2);
                } else {
                    Advance();
                    std::vector<Token> arg;
                    int depth = 0;
                    for (;;) {
                        if (tok_.kind == Token::End)
                            Fail(a.line, "unterminated attribute " + a.name);
                        if (depth == 0 && (Is(",") || Is(")"))) {
                            a.args.push_back(arg);
                            arg.clear();
                            if (Is(")")) {
                                Advance();
                                break;
                            }
                            Advance();
                            continue;
                        }
                        if (Is("("))
                            ++depth;
                        if (Is(")"))
                            --depth;
                        arg.push_back(tok_);
                        Advance();
                    }
                }
            }
            attrs.list.push_back(std::move(a));
            if (Is(",")) {
                Advance();
                continue;
            }
            Expect("]");
            return attrs;
        }
    }

    void TopItem(bool inLibrary)
    {
        if (Is("import")) {
            if (inLibrary)
                Fail(tok_.line, "import inside a library");
            Advance();
            for (;;) {
                if (tok_.kind != Token::String)
                    Fail(tok_.line, "expected a file name after import");
                u_.imports.push_back(tok_.text);
                Advance();
                if (!Is(","))
                    break;
                Advance();
            }
            Expect(";");
            return;
        }
        if (Is("importlib")) {
            if (!inLibrary)
                Fail(tok_.line, "importlib outside a library");
            Advance();
            Expect("(");
            if (tok_.kind != Token::String)
                Fail(tok_.line, "expected a file name in importlib");
            Advance();
            Expect(")");
            Expect(";");
            return;
        }
        if (Is("cpp_quote")) {
            Advance();
            Expect("(");
            if (tok_.kind != Token::String)
                Fail(tok_.line, "expected a string in cpp_quote");
            Advance();
            Expect(")");
            OptionalSemicolon();
            return;
        }
        if (Is("typedef")) {
            Advance();
            Typedef(inLibrary);
            return;
        }
        int line = tok_.line;
        Attrs attrs = AttributeList();
        if (Is("interface") || Is("dispinterface")) {
            InterfaceDecl(std::move(attrs), inLibrary);
        } else if (Is("coclass")) {
            if (!inLibrary)
                Fail(tok_.line, "coclass outside a library");
            CoclassDecl(std::move(attrs));
        } else if (Is("library")) {
            if (inLibrary)
                Fail(tok_.line, "library inside a library");
            LibraryDecl(std::move(attrs));
        } else if (Is("enum")) {
            EnumDecl(std::move(attrs), false, inLibrary);
        } else if (Is(";")) {
            Advance();
        } else {
            Fail(tok_.kind == Token::End ? line : tok_.line,
                 "expected interface, dispinterface, coclass, library, typedef or import, found " + Describe(tok_));
        }
    }

    void Typedef(bool inLibrary)
    {
        Attrs attrs = AttributeList();
        if (!Is("enum"))
            Fail(tok_.line, "only 'typedef enum' is supported");
        EnumDecl(std::move(attrs), true, inLibrary);
    }

    void EnumDecl(Attrs attrs, bool isTypedef, bool inLibrary)
    {
        Enum e;
        e.line = tok_.line;
        e.attrs = std::move(attrs);
        Expect("enum");
        if (tok_.kind == Token::Ident)
            e.tag = Identifier("an enum tag");
        Expect("{");
        long long next = 0;
        while (!Is("}")) {
            Enumerator item;
            int line = tok_.line;
            item.name = Identifier("an enumerator");
            if (u_.constants.count(item.name))
                Fail(line, "enumerator " + item.name + " defined twice");
            if (Is("=")) {
                Advance();
                std::vector<Token> expr;
                while (!Is(",") && !Is("}")) {
                    if (tok_.kind == Token::End)
                        Fail(line, "unterminated enum");
                    expr.push_back(tok_);
                    Advance();
                }
                next = Evaluate(expr, line, u_.constants);
            }
            if (next < INT32_MIN || next > UINT32_MAX)
                Fail(line, "value of " + item.name + " does not fit in 32 bits");
            item.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(next));
            u_.constants[item.name] = item.value;
            e.items.push_back(item);
            next = item.value + 1;
            if (Is(","))
                Advance();
            else if (!Is("}"))
                Fail(tok_.line, "expected ',' or '}' in enum, found " + Describe(tok_));
        }
        Expect("}");
        if (isTypedef) {
            e.name = Identifier("the enum's type name");
            while (Is(",")) {
                Advance();
                if (Is("*"))
                    Advance();
                Identifier("a type name");
            }
        } else {
            e.name = e.tag;
        }
        Expect(";");
        if (e.name.empty())
            Fail(e.line, "an enum needs a name");
        if (u_.enums.count(e.name) || u_.interfaces.count(e.name))
            Fail(e.line, e.name + " defined twice");
        u_.enumOrder.push_back(e.name);
        if (inLibrary)
            u_.library.members.emplace_back(e.name, e.line);
        std::string tag = e.tag;
        u_.enums[e.name] = e;
        if (!tag.empty() && tag != e.name)
            u_.enums[tag] = e;
    }

    TypeRef Type()
    {
        TypeRef t;
        t.line = tok_.line;
        if (Is("const")) {
            t.isConst = true;
            Advance();
        }
        if (Is("unsigned") || Is("signed")) {
            bool isUnsigned = tok_.text == "unsigned";
            Advance();
            std::string rest;
            if (Is("long")) {
                Advance();
                rest = "long";
                if (Is("long")) {
                    Advance();
                    rest = "long long";
                } else if (Is("int")) {
                    Advance();
                }
            } else if (Is("int") || Is("short") || Is("char") || Is("hyper") || Is("__int64") || Is("small")) {
                rest = tok_.text;
                Advance();
                if (rest == "short" && Is("int"))
                    Advance();
            } else {
                rest = "int";
            }
            t.base = (isUnsigned ? "unsigned " : "") + rest;
        } else if (Is("long")) {
            Advance();
            t.base = "long";
            if (Is("long")) {
                Advance();
                t.base = "long long";
            } else if (Is("int")) {
                Advance();
            }
        } else if (Is("short")) {
            Advance();
            t.base = "short";
            if (Is("int"))
                Advance();
        } else if (Is("SAFEARRAY")) {
            Advance();
            Expect("(");
            t.element = std::make_shared<TypeRef>(Type());
            Expect(")");
            t.base = "SAFEARRAY";
        } else if (Is("enum")) {
            Advance();
            t.base = Identifier("an enum name");
        } else if (Is("struct") || Is("union")) {
            Fail(tok_.line, tok_.text + " types are not supported");
        } else {
            t.base = Identifier("a type");
        }
        for (;;) {
            if (Is("const")) {
                Advance();
                t.isConst = true;
            } else if (Is("*")) {
                Advance();
                ++t.pointers;
            } else {
                break;
            }
        }
        return t;
    }

    std::vector<Param> Parameters()
    {
        std::vector<Param> params;
        Expect("(");
        if (Is("void")) {
            // "(void)" is no parameters; "(void* p)" is one.
            Token save = tok_;
            Advance();
            if (Is(")")) {
                Advance();
                return params;
            }
            // Put "void" back by parsing the rest of the type here.
            Param p;
            p.line = save.line;
            p.type.base = "void";
            p.type.line = save.line;
            while (Is("*")) {
                Advance();
                ++p.type.pointers;
            }
            if (tok_.kind == Token::Ident)
                p.name = Identifier("a parameter name");
            params.push_back(std::move(p));
            if (Is(","))
                Advance();
            else {
                Expect(")");
                return params;
            }
        }
        if (Is(")")) {
            Advance();
            return params;
        }
        for (;;) {
            Param p;
            p.line = tok_.line;
            p.attrs = AttributeList();
            p.type = Type();
            if (tok_.kind == Token::Ident)
                p.name = Identifier("a parameter name");
            if (Is("[")) {
                Advance();
                Expect("]");
                ++p.type.pointers;
            }
            params.push_back(std::move(p));
            if (Is(",")) {
                Advance();
                continue;
            }
            Expect(")");
            return params;
        }
    }

    Method MethodDecl(Attrs attrs)
    {
        Method m;
        m.line = tok_.line;
        m.attrs = std::move(attrs);
        m.ret = Type();
        m.name = Identifier("a method name");
        m.params = Parameters();
        Expect(";");
        return m;
    }

    Interface& Declare(const std::string& name, bool dispinterface, int line)
    {
        auto it = u_.interfaces.find(name);
        if (it == u_.interfaces.end()) {
            if (u_.enums.count(name) || u_.coclasses.count(name))
                Fail(line, name + " defined twice");
            Interface& i = u_.interfaces[name];
            i.name = name;
            i.dispinterface = dispinterface;
            i.line = line;
            u_.interfaceOrder.push_back(name);
            return i;
        }
        if (it->second.dispinterface != dispinterface)
            Fail(line, name + " declared both as interface and as dispinterface");
        return it->second;
    }

    void InterfaceDecl(Attrs attrs, bool inLibrary)
    {
        bool disp = Is("dispinterface");
        int line = tok_.line;
        Advance();
        std::string name = Identifier("an interface name");
        if (name == "IUnknown" || name == "IDispatch")
            Fail(line, name + " is predefined");
        Interface& i = Declare(name, disp, line);
        if (inLibrary)
            u_.library.members.emplace_back(name, line);
        if (Is(";")) {
            Advance();
            return; // a forward declaration (or a reference from the library)
        }
        if (i.defined)
            Fail(line, "interface " + name + " defined twice");
        i.defined = true;
        i.line = line;
        i.attrs = std::move(attrs);
        if (!disp) {
            if (Is(":")) {
                Advance();
                i.base = Identifier("a base interface");
            } else {
                Fail(tok_.line, "interface " + name + " needs a base interface (': IUnknown')");
            }
        } else if (Is(":")) {
            Fail(tok_.line, "a dispinterface has no base list");
        }
        Expect("{");
        if (disp) {
            if (Is("properties")) {
                Advance();
                Expect(":");
                while (!Is("methods") && !Is("}")) {
                    Property p;
                    p.line = tok_.line;
                    p.attrs = AttributeList();
                    p.type = Type();
                    p.name = Identifier("a property name");
                    Expect(";");
                    i.properties.push_back(std::move(p));
                }
            }
            if (Is("methods")) {
                Advance();
                Expect(":");
            }
        }
        while (!Is("}")) {
            if (tok_.kind == Token::End)
                Fail(line, "interface " + name + " is not closed");
            Attrs a = AttributeList();
            i.methods.push_back(MethodDecl(std::move(a)));
        }
        Expect("}");
        OptionalSemicolon();
    }

    void CoclassDecl(Attrs attrs)
    {
        Coclass c;
        c.line = tok_.line;
        c.attrs = std::move(attrs);
        Advance();
        c.name = Identifier("a coclass name");
        if (u_.coclasses.count(c.name) || u_.interfaces.count(c.name) || u_.enums.count(c.name))
            Fail(c.line, c.name + " defined twice");
        Expect("{");
        while (!Is("}")) {
            CoclassImpl impl;
            impl.line = tok_.line;
            impl.attrs = AttributeList();
            if (Is("interface") || Is("dispinterface")) {
                impl.dispinterface = tok_.text == "dispinterface";
                Advance();
            } else {
                Fail(tok_.line, "expected interface or dispinterface in coclass " + c.name);
            }
            impl.name = Identifier("an interface name");
            Expect(";");
            c.impls.push_back(std::move(impl));
        }
        Expect("}");
        OptionalSemicolon();
        u_.coclassOrder.push_back(c.name);
        u_.library.members.emplace_back(c.name, c.line);
        u_.coclasses[c.name] = std::move(c);
    }

    void LibraryDecl(Attrs attrs)
    {
        if (u_.library.present)
            Fail(tok_.line, "only one library per file");
        u_.library.present = true;
        u_.library.line = tok_.line;
        u_.library.attrs = std::move(attrs);
        Advance();
        u_.library.name = Identifier("a library name");
        Expect("{");
        while (!Is("}")) {
            if (tok_.kind == Token::End)
                Fail(u_.library.line, "library is not closed");
            TopItem(true);
        }
        Expect("}");
        OptionalSemicolon();
    }

public:
    // Integer expressions: numbers, enumerators, DISPID_ names, unary - and ~,
    // binary * / + - << >> & ^ |, parentheses.
    static long long Evaluate(const std::vector<Token>& tokens, int line, const std::map<std::string, long long>& names)
    {
        if (tokens.empty())
            Fail(line, "missing value");
        size_t p = 0;
        long long v = Binary(tokens, p, 0, line, names);
        if (p != tokens.size())
            Fail(line, "unexpected '" + tokens[p].text + "' in expression");
        return v;
    }

private:
    static long long Primary(const std::vector<Token>& t, size_t& p, int line,
                             const std::map<std::string, long long>& names)
    {
        if (p >= t.size())
            Fail(line, "incomplete expression");
        const Token& k = t[p++];
        if (k.kind == Token::Punct && k.text == "-")
            return -Primary(t, p, line, names);
        if (k.kind == Token::Punct && k.text == "~")
            return ~Primary(t, p, line, names);
        if (k.kind == Token::Punct && k.text == "(") {
            long long v = Binary(t, p, 0, line, names);
            if (p >= t.size() || t[p].text != ")")
                Fail(line, "missing ')' in expression");
            ++p;
            return v;
        }
        if (k.kind == Token::Number) {
            std::string s = k.text;
            while (!s.empty() && (s.back() == 'L' || s.back() == 'l' || s.back() == 'U' || s.back() == 'u'))
                s.pop_back();
            char* end = nullptr;
            errno = 0;
            unsigned long long v = std::strtoull(s.c_str(), &end, 0);
            if (errno || !end || *end || s.empty())
                Fail(line, "bad number " + k.text);
            return static_cast<long long>(v);
        }
        if (k.kind == Token::Ident) {
            static const std::map<std::string, long long> dispids = {
                {"DISPID_UNKNOWN", -1}, {"DISPID_VALUE", 0},       {"DISPID_PROPERTYPUT", -3},
                {"DISPID_NEWENUM", -4}, {"DISPID_EVALUATE", -5},  {"DISPID_CONSTRUCTOR", -6},
                {"DISPID_DESTRUCTOR", -7}, {"DISPID_COLLECT", -8},
            };
            auto it = names.find(k.text);
            if (it != names.end())
                return it->second;
            auto d = dispids.find(k.text);
            if (d != dispids.end())
                return d->second;
            Fail(line, "unknown name " + k.text + " in expression");
        }
        Fail(line, "unexpected '" + k.text + "' in expression");
    }

    static int Precedence(const std::string& op)
    {
        if (op == "|") return 1;
        if (op == "^") return 2;
        if (op == "&") return 3;
        if (op == "<<" || op == ">>") return 4;
        if (op == "+" || op == "-") return 5;
        if (op == "*" || op == "/") return 6;
        return 0;
    }

    static long long Binary(const std::vector<Token>& t, size_t& p, int minPrec, int line,
                            const std::map<std::string, long long>& names)
    {
        long long lhs = Primary(t, p, line, names);
        for (;;) {
            if (p >= t.size() || t[p].kind != Token::Punct)
                return lhs;
            std::string op = t[p].text;
            size_t width = 1;
            if ((op == "<" || op == ">") && p + 1 < t.size() && t[p + 1].text == op) {
                op += op;
                width = 2;
            }
            int prec = Precedence(op);
            if (prec == 0 || prec <= minPrec)
                return lhs;
            p += width;
            long long rhs = Binary(t, p, prec, line, names);
            if (op == "|") lhs |= rhs;
            else if (op == "^") lhs ^= rhs;
            else if (op == "&") lhs &= rhs;
            else if (op == "<<") lhs = static_cast<long long>(static_cast<unsigned long long>(lhs) << (rhs & 63));
            else if (op == ">>") lhs >>= (rhs & 63);
            else if (op == "+") lhs += rhs;
            else if (op == "-") lhs -= rhs;
            else if (op == "*") lhs *= rhs;
            else {
                if (rhs == 0)
                    Fail(line, "division by zero");
                lhs /= rhs;
            }
        }
    }

    Lexer& lx_;
    Unit& u_;
    Token tok_;
};

// --- meaning -----------------------------------------------------------------

struct GuidValue {
    std::uint32_t d1 = 0;
    std::uint16_t d2 = 0, d3 = 0;
    std::uint8_t d4[8] = {};
    std::string text; // upper case, no braces
};

GuidValue ParseGuid(const std::string& raw, int line)
{
    std::string s = raw;
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    static const int groups[] = {8, 4, 4, 4, 12};
    bool ok = s.size() == 36;
    size_t p = 0;
    for (int g = 0; ok && g < 5; ++g) {
        for (int i = 0; i < groups[g]; ++i, ++p)
            if (!std::isxdigit(static_cast<unsigned char>(s[p])))
                ok = false;
        if (ok && g < 4 && s[p++] != '-')
            ok = false;
    }
    if (!ok)
        Fail(line, "bad uuid '" + raw + "'");
    GuidValue g;
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    g.text = s;
    g.d1 = static_cast<std::uint32_t>(std::strtoul(s.substr(0, 8).c_str(), nullptr, 16));
    g.d2 = static_cast<std::uint16_t>(std::strtoul(s.substr(9, 4).c_str(), nullptr, 16));
    g.d3 = static_cast<std::uint16_t>(std::strtoul(s.substr(14, 4).c_str(), nullptr, 16));
    std::string tail = s.substr(19, 4) + s.substr(24, 12);
    for (int i = 0; i < 8; ++i)
        g.d4[i] = static_cast<std::uint8_t>(std::strtoul(tail.substr(i * 2, 2).c_str(), nullptr, 16));
    return g;
}

struct Version {
    int major = 0, minor = 0;
};

Version ParseVersion(const std::string& raw, int line)
{
    Version v;
    size_t dot = raw.find('.');
    std::string a = dot == std::string::npos ? raw : raw.substr(0, dot);
    std::string b = dot == std::string::npos ? "0" : raw.substr(dot + 1);
    auto number = [&](const std::string& s) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
            Fail(line, "bad version '" + raw + "'");
        long n = std::strtol(s.c_str(), nullptr, 10);
        if (n > 0xFFFF)
            Fail(line, "bad version '" + raw + "'");
        return static_cast<int>(n);
    };
    v.major = number(a);
    v.minor = number(b);
    return v;
}

// Type flags, function flags and parameter flags as the type library keeps them.
enum : int {
    TF_APPOBJECT = 0x1, TF_CANCREATE = 0x2, TF_LICENSED = 0x4, TF_HIDDEN = 0x10, TF_CONTROL = 0x20,
    TF_DUAL = 0x40, TF_NONEXTENSIBLE = 0x80, TF_OLEAUTOMATION = 0x100, TF_RESTRICTED = 0x200,
    TF_AGGREGATABLE = 0x400, TF_REPLACEABLE = 0x800, TF_DISPATCHABLE = 0x1000,
};
enum : int { PF_IN = 0x1, PF_OUT = 0x2, PF_LCID = 0x4, PF_RETVAL = 0x8, PF_OPT = 0x10 };

struct AttrRule {
    std::set<std::string> flags;     // allowed without arguments
    std::set<std::string> withArgs;  // allowed with arguments
};

void CheckAttrs(const Attrs& attrs, const AttrRule& rule, const std::string& where)
{
    for (const Attr& a : attrs.list) {
        if (kIgnoredAttrs.count(a.name))
            continue;
        bool ok = a.hasArgs ? rule.withArgs.count(a.name) : rule.flags.count(a.name);
        if (!ok)
            Fail(a.line, "attribute '" + a.name + (a.hasArgs ? "(...)" : "") + "' is not supported on " + where);
    }
}

std::string StringArg(const Attr& a)
{
    if (a.args.size() != 1 || a.args[0].size() != 1 || a.args[0][0].kind != Token::String)
        Fail(a.line, a.name + " needs one string");
    return a.args[0][0].text;
}

long long NumberArg(const Attr& a, const Unit& u)
{
    if (a.args.size() != 1)
        Fail(a.line, a.name + " needs one value");
    return Parser::Evaluate(a.args[0], a.line, u.constants);
}

std::string Doc(const Attrs& attrs)
{
    const Attr* a = attrs.Find("helpstring");
    return a ? StringArg(*a) : std::string();
}

// A resolved type: its C++ spelling and its type-library spelling.
struct Mapped {
    std::string cpp;
    std::string tlb;
    bool interfaceByValue = false; // IFoo* / IUnknown*: one '*' is the pointer
};

class Compiler {
public:
    explicit Compiler(Unit& u) : u_(u) {}

    void Check()
    {
        for (const std::string& name : u_.interfaceOrder) {
            Interface& i = u_.interfaces[name];
            if (i.defined)
                CheckInterface(i);
        }
        for (const std::string& name : u_.enumOrder)
            CheckAttrs(u_.enums[name].attrs, {{"hidden", "restricted"}, {"uuid", "helpstring", "version"}},
                       "an enum");
        for (const std::string& name : u_.coclassOrder)
            CheckCoclass(u_.coclasses[name]);
        if (u_.library.present)
            CheckAttrs(u_.library.attrs, {{"restricted", "control", "hidden"},
                                          {"uuid", "version", "helpstring", "lcid", "helpfile", "helpcontext"}},
                       "a library");
        if (u_.library.present && !u_.library.attrs.Find("uuid"))
            Fail(u_.library.line, "library " + u_.library.name + " needs a uuid");
    }

    Mapped Map(const TypeRef& t) const
    {
        static const std::map<std::string, std::pair<std::string, std::string>> basic = {
            {"void", {"void", "void"}},           {"HRESULT", {"HRESULT", "hresult"}},
            {"SCODE", {"SCODE", "error"}},        {"BSTR", {"BSTR", "bstr"}},
            {"VARIANT", {"VARIANT", "variant"}},  {"VARIANTARG", {"VARIANTARG", "variant"}},
            {"VARIANT_BOOL", {"VARIANT_BOOL", "bool"}}, {"BOOL", {"BOOL", "i4"}},
            {"LONG", {"LONG", "i4"}},             {"long", {"LONG", "i4"}},
            {"INT", {"INT", "int"}},              {"int", {"INT", "int"}},
            {"ULONG", {"ULONG", "ui4"}},          {"DWORD", {"DWORD", "ui4"}},
            {"UINT", {"UINT", "uint"}},           {"unsigned int", {"UINT", "uint"}},
            {"unsigned long", {"ULONG", "ui4"}},  {"SHORT", {"SHORT", "i2"}},
            {"short", {"SHORT", "i2"}},           {"USHORT", {"USHORT", "ui2"}},
            {"WORD", {"WORD", "ui2"}},            {"unsigned short", {"USHORT", "ui2"}},
            {"BYTE", {"BYTE", "ui1"}},            {"UCHAR", {"UCHAR", "ui1"}},
            {"unsigned char", {"BYTE", "ui1"}},   {"unsigned small", {"BYTE", "ui1"}},
            {"boolean", {"BYTE", "ui1"}},         {"CHAR", {"CHAR", "i1"}},
            {"char", {"CHAR", "i1"}},             {"small", {"CHAR", "i1"}},
            {"double", {"DOUBLE", "r8"}},         {"DOUBLE", {"DOUBLE", "r8"}},
            {"float", {"FLOAT", "r4"}},           {"FLOAT", {"FLOAT", "r4"}},
            {"hyper", {"LONGLONG", "i8"}},        {"__int64", {"LONGLONG", "i8"}},
            {"long long", {"LONGLONG", "i8"}},    {"LONGLONG", {"LONGLONG", "i8"}},
            {"INT64", {"LONGLONG", "i8"}},        {"ULONGLONG", {"ULONGLONG", "ui8"}},
            {"UINT64", {"ULONGLONG", "ui8"}},     {"unsigned hyper", {"ULONGLONG", "ui8"}},
            {"unsigned __int64", {"ULONGLONG", "ui8"}}, {"unsigned long long", {"ULONGLONG", "ui8"}},
            {"DATE", {"DATE", "date"}},           {"CY", {"CY", "cy"}},
            {"CURRENCY", {"CURRENCY", "cy"}},     {"DECIMAL", {"DECIMAL", "decimal"}},
            {"wchar_t", {"WCHAR", "ui2"}},        {"WCHAR", {"WCHAR", "ui2"}},
            {"OLECHAR", {"OLECHAR", "ui2"}},      {"GUID", {"GUID", "ref(GUID)"}},
            {"IID", {"IID", "ref(GUID)"}},        {"CLSID", {"CLSID", "ref(GUID)"}},
        };
        // Names that are pointers already.
        static const std::map<std::string, std::pair<std::string, std::string>> pointers = {
            {"LPWSTR", {"LPWSTR", "lpwstr"}},       {"LPOLESTR", {"LPOLESTR", "lpwstr"}},
            {"LPCWSTR", {"LPCWSTR", "lpwstr"}},     {"LPCOLESTR", {"LPCOLESTR", "lpwstr"}},
            {"LPSTR", {"LPSTR", "lpstr"}},          {"LPCSTR", {"LPCSTR", "lpstr"}},
            {"REFIID", {"REFIID", "ptr(ref(GUID))"}}, {"REFGUID", {"REFGUID", "ptr(ref(GUID))"}},
            {"REFCLSID", {"REFCLSID", "ptr(ref(GUID))"}},
        };
        Mapped m;
        std::string base = t.base;
        std::string tlb;
        int wraps = t.pointers;
        if (base == "SAFEARRAY") {
            Mapped e = Map(*t.element);
            if (e.tlb.rfind("ptr(", 0) == 0 && !e.interfaceByValue)
                Fail(t.line, "SAFEARRAY of pointers is not supported");
            m.cpp = "SAFEARRAY*";
            tlb = "safearray(" + e.tlb + ")";
        } else if (auto b = basic.find(base); b != basic.end()) {
            m.cpp = b->second.first;
            tlb = b->second.second;
        } else if (auto p = pointers.find(base); p != pointers.end()) {
            m.cpp = p->second.first;
            tlb = p->second.second;
        } else if (base == "IUnknown" || base == "IDispatch" || u_.interfaces.count(base)) {
            if (t.pointers == 0)
                Fail(t.line, "interface " + base + " passed by value; use " + base + "*");
            m.cpp = base;
            m.interfaceByValue = true;
            tlb = base == "IUnknown" ? "unknown" : base == "IDispatch" ? "dispatch" : "ptr(ref(" + base + "))";
            --wraps;
        } else if (auto e = u_.enums.find(base); e != u_.enums.end()) {
            m.cpp = e->second.name;
            tlb = "ref(" + e->second.name + ")";
        } else if (u_.coclasses.count(base)) {
            Fail(t.line, "coclass " + base + " used as a type");
        } else {
            Fail(t.line, "unknown type '" + base + "'");
        }
        for (int i = 0; i < wraps; ++i)
            tlb = "ptr(" + tlb + ")";
        m.tlb = tlb;
        std::string stars(static_cast<size_t>(t.pointers), '*');
        m.cpp = (t.isConst ? "const " : "") + m.cpp + stars;
        return m;
    }

    // The interfaces named by a type (for the library's closure).
    void Referenced(const TypeRef& t, std::vector<std::string>* out) const
    {
        if (t.element)
            Referenced(*t.element, out);
        if (u_.interfaces.count(t.base))
            out->push_back(t.base);
        else if (auto e = u_.enums.find(t.base); e != u_.enums.end())
            out->push_back(e->second.name);
    }

private:
    // Depth (IUnknown 0, IDispatch 1, ...) and slot count of a base.
    void BaseInfo(const std::string& base, int line, int* depth, int* slots, bool* dispatch)
    {
        if (base == "IUnknown") {
            *depth = 0;
            *slots = 3;
            *dispatch = false;
            return;
        }
        if (base == "IDispatch") {
            *depth = 1;
            *slots = 7;
            *dispatch = true;
            return;
        }
        auto it = u_.interfaces.find(base);
        if (it == u_.interfaces.end())
            Fail(line, "unknown base interface '" + base + "'");
        const Interface& b = it->second;
        if (b.dispinterface)
            Fail(line, "cannot derive from dispinterface " + base);
        if (!b.defined || !checked_.count(base))
            Fail(line, "base interface " + base + " must be defined before it is used");
        *depth = b.depth;
        *slots = b.firstSlot + static_cast<int>(b.methods.size());
        *dispatch = b.dispatchDerived;
    }

    void CheckInterface(Interface& i)
    {
        const Attr* uuid = i.attrs.Find("uuid");
        if (i.dispinterface) {
            CheckAttrs(i.attrs, {{"hidden", "restricted", "nonextensible", "oleautomation"},
                                 {"uuid", "helpstring", "helpcontext", "version"}},
                       "a dispinterface");
            if (!uuid)
                Fail(i.line, "dispinterface " + i.name + " needs a uuid");
            i.uuid = ParseGuid(uuid->raw, uuid->line).text;
            i.dispatchDerived = true;
            std::map<long long, std::string> ids;
            for (Property& p : i.properties) {
                CheckAttrs(p.attrs, {{"readonly", "hidden", "restricted", "bindable", "requestedit", "displaybind",
                                      "defaultbind", "nonbrowsable", "source"},
                                     {"id", "helpstring", "helpcontext"}},
                           "a property");
                const Attr* id = p.attrs.Find("id");
                if (!id)
                    Fail(p.line, "dispinterface property " + p.name + " needs [id(n)]");
                p.id = NumberArg(*id, u_);
                Map(p.type);
                if (ids.count(p.id))
                    Fail(p.line, "id " + std::to_string(p.id) + " used twice in " + i.name);
                ids[p.id] = p.name;
            }
            for (Method& m : i.methods) {
                CheckMethod(i, m);
                const Attr* id = m.attrs.Find("id");
                if (!id)
                    Fail(m.line, "dispinterface method " + m.name + " needs [id(n)]");
                m.id = NumberArg(*id, u_);
                auto clash = ids.find(m.id);
                if (clash != ids.end() && clash->second != m.name)
                    Fail(m.line, "id " + std::to_string(m.id) + " used by both " + clash->second + " and " + m.name);
                ids[m.id] = m.name;
            }
            checked_.insert(i.name);
            return;
        }
        CheckAttrs(i.attrs, {{"object", "dual", "oleautomation", "nonextensible", "hidden", "restricted", "local"},
                             {"uuid", "helpstring", "helpcontext", "version", "pointer_default"}},
                   "an interface");
        if (!uuid)
            Fail(i.line, "interface " + i.name + " needs a uuid");
        i.uuid = ParseGuid(uuid->raw, uuid->line).text;
        int baseDepth = 0, baseSlots = 0;
        BaseInfo(i.base, i.line, &baseDepth, &baseSlots, &i.dispatchDerived);
        i.depth = baseDepth + 1;
        i.firstSlot = baseSlots;
        bool automation = i.attrs.Has("dual") || i.attrs.Has("oleautomation");
        if (i.attrs.Has("dual") && !i.dispatchDerived)
            Fail(i.line, "dual interface " + i.name + " must derive from IDispatch");

        // Ids of the whole chain, to catch clashes with inherited members.
        std::map<long long, std::pair<std::string, int>> ids; // id -> name, invoke kinds
        for (const Interface* b = Find(i.base); b; b = Find(b->base))
            for (const Method& m : b->methods)
                ids[m.id] = {m.name, ids[m.id].second | m.invoke};
        std::map<std::string, long long> propertyIds;
        for (size_t k = 0; k < i.methods.size(); ++k) {
            Method& m = i.methods[k];
            CheckMethod(i, m);
            m.slot = i.firstSlot + static_cast<int>(k);
            if (automation && m.ret.base != "HRESULT")
                Fail(m.line, "method " + m.name + " of an automation interface must return HRESULT");
            if (const Attr* id = m.attrs.Find("id")) {
                m.id = NumberArg(*id, u_);
            } else if (m.invoke != 1 && propertyIds.count(m.name)) {
                // The accessors of one property share its id.
                m.id = propertyIds[m.name];
            } else {
                m.id = 0x60000000LL | (static_cast<long long>(i.depth) << 16) | static_cast<long long>(k);
            }
            if (m.invoke != 1 && !propertyIds.count(m.name))
                propertyIds[m.name] = m.id;
            auto clash = ids.find(m.id);
            if (clash != ids.end()) {
                bool sameProperty = clash->second.first == m.name && m.invoke != 1 && !(clash->second.second & m.invoke);
                if (!sameProperty)
                    Fail(m.line, "id 0x" + Hex(m.id) + " of " + m.name + " is already used by " + clash->second.first);
            }
            ids[m.id] = {m.name, (clash != ids.end() ? clash->second.second : 0) | m.invoke};
        }
        checked_.insert(i.name);
    }

    void CheckMethod(const Interface& i, Method& m)
    {
        CheckAttrs(m.attrs, {{"propget", "propput", "propputref", "hidden", "restricted", "source", "bindable",
                              "requestedit", "displaybind", "defaultbind", "nonbrowsable", "defaultcollelem",
                              "uidefault", "usesgetlasterror", "immediatebind", "replaceable", "local", "vararg"},
                             {"id", "helpstring", "helpcontext", "call_as"}},
                   "a method");
        int kinds = 0;
        if (m.attrs.Has("propget")) {
            m.invoke = 2;
            ++kinds;
        }
        if (m.attrs.Has("propput")) {
            m.invoke = 4;
            ++kinds;
        }
        if (m.attrs.Has("propputref")) {
            m.invoke = 8;
            ++kinds;
        }
        if (kinds > 1)
            Fail(m.line, "method " + m.name + " has more than one of propget, propput, propputref");
        Map(m.ret);
        std::set<std::string> names;
        for (size_t k = 0; k < m.params.size(); ++k) {
            Param& p = m.params[k];
            CheckAttrs(p.attrs, {{"in", "out", "retval", "lcid", "optional"},
                                 {"iid_is", "size_is", "length_is", "helpstring"}},
                       "a parameter");
            if (p.attrs.Has("defaultvalue"))
                Fail(p.line, "defaultvalue is not supported");
            Mapped mp = Map(p.type);
            if (p.type.base == "void" && p.type.pointers == 0)
                Fail(p.line, "a parameter cannot be void");
            bool out = p.attrs.Has("out");
            if (out && mp.tlb.rfind("ptr(", 0) != 0 && p.type.base != "LPWSTR" && p.type.base != "LPOLESTR" &&
                p.type.base != "LPSTR")
                Fail(p.line, "[out] parameter " + p.name + " must be a pointer");
            if (p.attrs.Has("retval")) {
                if (!out)
                    Fail(p.line, "[retval] parameter " + p.name + " must also be [out]");
                if (k + 1 != m.params.size())
                    Fail(p.line, "[retval] parameter " + p.name + " must be the last");
            }
            if (!p.name.empty() && !names.insert(p.name).second)
                Fail(p.line, "parameter name " + p.name + " used twice");
        }
        (void)i;
    }

    void CheckCoclass(Coclass& c)
    {
        CheckAttrs(c.attrs, {{"noncreatable", "control", "hidden", "appobject", "licensed", "aggregatable",
                              "restricted", "replaceable"},
                             {"uuid", "helpstring", "helpcontext", "version"}},
                   "a coclass");
        const Attr* uuid = c.attrs.Find("uuid");
        if (!uuid)
            Fail(c.line, "coclass " + c.name + " needs a uuid");
        c.uuid = ParseGuid(uuid->raw, uuid->line).text;
        bool haveDefault = false, haveDefaultSource = false;
        for (CoclassImpl& impl : c.impls) {
            CheckAttrs(impl.attrs, {{"default", "source", "restricted", "defaultvtable"}, {}}, "a coclass member");
            auto it = u_.interfaces.find(impl.name);
            if (impl.name != "IUnknown" && impl.name != "IDispatch" && it == u_.interfaces.end())
                Fail(impl.line, "unknown interface '" + impl.name + "' in coclass " + c.name);
            if (it != u_.interfaces.end() && it->second.dispinterface != impl.dispinterface)
                Fail(impl.line, impl.name + (impl.dispinterface ? " is not a dispinterface" : " is a dispinterface"));
            if (impl.attrs.Has("default")) {
                bool& seen = impl.attrs.Has("source") ? haveDefaultSource : haveDefault;
                if (seen)
                    Fail(impl.line, "coclass " + c.name + " has two default interfaces");
                seen = true;
            }
        }
    }

    const Interface* Find(const std::string& name) const
    {
        auto it = u_.interfaces.find(name);
        return it == u_.interfaces.end() ? nullptr : &it->second;
    }

public:
    static std::string Hex(long long v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v) & 0xFFFFFFFFull);
        return buf;
    }

private:
    Unit& u_;
    std::set<std::string> checked_;
};

// --- output -------------------------------------------------------------------

std::string GuidInitializer(const GuidValue& g)
{
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "{0x%08x, 0x%04x, 0x%04x, {0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x}}", g.d1,
                  g.d2, g.d3, g.d4[0], g.d4[1], g.d4[2], g.d4[3], g.d4[4], g.d4[5], g.d4[6], g.d4[7]);
    return buf;
}

std::string MethodName(const Method& m)
{
    switch (m.invoke) {
    case 2: return "get_" + m.name;
    case 4: return "put_" + m.name;
    case 8: return "putref_" + m.name;
    default: return m.name;
    }
}

std::string Header(const Unit& u, const Compiler& c, const std::string& source)
{
    std::ostringstream h;
    h << "// Generated by kidl from " << source << ". Do not edit.\n";
    h << "#pragma once\n\n#include <objbase.h>\n#include <oaidl.h>\n";
    static const std::set<std::string> platformHeaders = {"unknwn", "wtypes", "objidl", "oaidl", "objbase"};
    for (const std::string& imp : u.imports) {
        std::string stem = imp.substr(0, imp.rfind('.'));
        if (platformHeaders.count(stem))
            continue;
        h << "#if __has_include(<" << stem << ".h>)\n#include <" << stem << ".h>\n#endif\n";
    }
    h << "\n";
    for (const std::string& name : u.interfaceOrder)
        h << "struct " << name << ";\n";
    for (const std::string& name : u.coclassOrder)
        h << "class " << name << ";\n";
    h << "\n";
    for (const std::string& name : u.enumOrder) {
        const Enum& e = u.enums.at(name);
        h << "typedef enum " << (e.tag.empty() ? "" : e.tag + " ") << "{\n";
        for (const Enumerator& item : e.items)
            h << "    " << item.name << " = " << item.value << ",\n";
        h << "} " << e.name << ";\n\n";
    }
    for (const std::string& name : u.interfaceOrder) {
        const Interface& i = u.interfaces.at(name);
        if (!i.defined)
            continue;
        GuidValue g = ParseGuid(i.uuid, i.line);
        std::string doc = Doc(i.attrs);
        if (!doc.empty())
            h << "// " << doc << "\n";
        if (i.dispinterface) {
            h << "inline constexpr IID DIID_" << name << " = " << GuidInitializer(g) << ";\n";
            h << "struct " << name << " : public IDispatch {\n};\n";
        } else {
            h << "inline constexpr IID IID_" << name << " = " << GuidInitializer(g) << ";\n";
            h << "struct " << name << " : public " << i.base << " {\n";
            for (const Method& m : i.methods) {
                h << "    virtual " << c.Map(m.ret).cpp << " STDMETHODCALLTYPE " << MethodName(m) << "(";
                for (size_t k = 0; k < m.params.size(); ++k) {
                    const Param& p = m.params[k];
                    h << (k ? ", " : "") << c.Map(p.type).cpp;
                    if (!p.name.empty())
                        h << " " << p.name;
                }
                h << ") = 0; // slot " << m.slot << "\n";
            }
            h << "};\n";
        }
        h << "KESTREL_UUIDOF(" << name << ", \"" << g.text << "\")\n\n";
    }
    if (u.library.present) {
        const Attr* uuid = u.library.attrs.Find("uuid");
        GuidValue g = ParseGuid(uuid->raw, uuid->line);
        h << "inline constexpr IID LIBID_" << u.library.name << " = " << GuidInitializer(g) << ";\n";
    }
    for (const std::string& name : u.coclassOrder) {
        const Coclass& cc = u.coclasses.at(name);
        GuidValue g = ParseGuid(cc.uuid, cc.line);
        h << "inline constexpr CLSID CLSID_" << name << " = " << GuidInitializer(g) << ";\n";
        h << "KESTREL_UUIDOF(" << name << ", \"" << g.text << "\")\n";
    }
    return h.str();
}

std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '\\' || ch == '"') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 0x20 || ch == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

int FuncFlags(const Attrs& a)
{
    static const std::map<std::string, int> flags = {
        {"restricted", 0x1},   {"source", 0x2},          {"bindable", 0x4},        {"requestedit", 0x8},
        {"displaybind", 0x10}, {"defaultbind", 0x20},    {"hidden", 0x40},         {"usesgetlasterror", 0x80},
        {"defaultcollelem", 0x100}, {"uidefault", 0x200}, {"nonbrowsable", 0x400}, {"replaceable", 0x800},
        {"immediatebind", 0x1000},
    };
    int f = 0;
    for (const auto& [name, bit] : flags)
        if (a.Has(name))
            f |= bit;
    return f;
}

class TlbWriter {
public:
    TlbWriter(const Unit& u, const Compiler& c) : u_(u), c_(c) {}

    std::string Write()
    {
        const Library& lib = u_.library;
        for (const auto& [name, line] : lib.members)
            Add(name, line);
        std::ostringstream t;
        t << kestrel::typelib_format::kSignature << " " << kestrel::typelib_format::kVersion << "\n";
        const Attr* uuid = lib.attrs.Find("uuid");
        Version v;
        if (const Attr* ver = lib.attrs.Find("version"))
            v = ParseVersion(ver->raw, ver->line);
        long long lcid = 0, helpcontext = 0;
        if (const Attr* a = lib.attrs.Find("lcid"))
            lcid = NumberArg(*a, u_);
        if (const Attr* a = lib.attrs.Find("helpcontext"))
            helpcontext = NumberArg(*a, u_);
        int flags = (lib.attrs.Has("restricted") ? 1 : 0) | (lib.attrs.Has("control") ? 2 : 0) |
                    (lib.attrs.Has("hidden") ? 4 : 0);
        std::string helpfile;
        if (const Attr* a = lib.attrs.Find("helpfile"))
            helpfile = StringArg(*a);
        t << "library uuid={" << ParseGuid(uuid->raw, uuid->line).text << "} version=" << v.major << "." << v.minor
          << " lcid=" << lcid << " flags=" << flags << " name=" << Quote(lib.name) << " doc=" << Quote(Doc(lib.attrs))
          << " helpfile=" << Quote(helpfile) << " helpcontext=" << helpcontext << "\n";
        for (const std::string& name : order_)
            Type(t, name);
        return t.str();
    }

private:
    void Add(const std::string& name, int line)
    {
        if (name == "IUnknown" || name == "IDispatch" || added_.count(name))
            return;
        added_.insert(name);
        std::vector<std::string> deps;
        if (auto it = u_.interfaces.find(name); it != u_.interfaces.end()) {
            const Interface& i = it->second;
            if (!i.defined)
                Fail(line, "interface " + name + " is used in the type library but not defined");
            if (!i.base.empty())
                deps.push_back(i.base);
            for (const Method& m : i.methods) {
                c_.Referenced(m.ret, &deps);
                for (const Param& p : m.params)
                    c_.Referenced(p.type, &deps);
            }
            for (const Property& p : i.properties)
                c_.Referenced(p.type, &deps);
            for (const std::string& d : deps)
                Add(d, i.line);
        } else if (auto cc = u_.coclasses.find(name); cc != u_.coclasses.end()) {
            for (const CoclassImpl& impl : cc->second.impls)
                Add(impl.name, impl.line);
        }
        order_.push_back(name);
    }

    static std::string TypeHeader(const char* kind, const std::string& uuid, const Attrs& attrs, int flags,
                                  const std::string& name, const Unit& u)
    {
        std::ostringstream t;
        Version v;
        if (const Attr* ver = attrs.Find("version"))
            v = ParseVersion(ver->raw, ver->line);
        long long helpcontext = 0;
        if (const Attr* a = attrs.Find("helpcontext"))
            helpcontext = NumberArg(*a, u);
        t << "type kind=" << kind;
        if (!uuid.empty())
            t << " uuid={" << uuid << "}";
        t << " version=" << v.major << "." << v.minor << " flags=0x" << std::hex << flags << std::dec
          << " name=" << Quote(name) << " doc=" << Quote(Doc(attrs)) << " helpcontext=" << helpcontext << "\n";
        return t.str();
    }

    void Func(std::ostringstream& t, const Method& m, int slot)
    {
        static const char* invoke[] = {"", "func", "get", "", "put", "", "", "", "putref"};
        t << "func id=0x" << Compiler::Hex(m.id) << " invoke=" << invoke[m.invoke] << " flags=" << FuncFlags(m.attrs)
          << " slot=" << slot << " name=" << Quote(m.name) << " doc=" << Quote(Doc(m.attrs))
          << " ret=" << c_.Map(m.ret).tlb << "\n";
        for (const Param& p : m.params) {
            int flags = (p.attrs.Has("in") ? PF_IN : 0) | (p.attrs.Has("out") ? PF_OUT : 0) |
                        (p.attrs.Has("lcid") ? PF_LCID : 0) | (p.attrs.Has("retval") ? PF_RETVAL : 0) |
                        (p.attrs.Has("optional") ? PF_OPT : 0);
            if (!(flags & (PF_IN | PF_OUT)))
                flags |= PF_IN;
            t << "param name=" << Quote(p.name) << " flags=" << flags << " type=" << c_.Map(p.type).tlb << "\n";
        }
    }

    void Type(std::ostringstream& t, const std::string& name)
    {
        if (auto it = u_.interfaces.find(name); it != u_.interfaces.end()) {
            const Interface& i = it->second;
            int flags = (i.dispatchDerived ? TF_DISPATCHABLE : 0) | (i.attrs.Has("hidden") ? TF_HIDDEN : 0) |
                        (i.attrs.Has("restricted") ? TF_RESTRICTED : 0) |
                        (i.attrs.Has("nonextensible") ? TF_NONEXTENSIBLE : 0) |
                        (i.attrs.Has("oleautomation") ? TF_OLEAUTOMATION : 0) |
                        (i.attrs.Has("dual") ? TF_DUAL | TF_OLEAUTOMATION : 0);
            t << TypeHeader(i.dispinterface ? "dispatch" : "interface", i.uuid, i.attrs, flags, name, u_);
            t << "impl ref=" << (i.dispinterface ? "IDispatch" : i.base) << " flags=0\n";
            for (const Property& p : i.properties) {
                int vf = (p.attrs.Has("readonly") ? 0x1 : 0) | (p.attrs.Has("source") ? 0x2 : 0) |
                         (p.attrs.Has("bindable") ? 0x4 : 0) | (p.attrs.Has("hidden") ? 0x40 : 0) |
                         (p.attrs.Has("restricted") ? 0x80 : 0);
                t << "var id=0x" << Compiler::Hex(p.id) << " kind=dispatch flags=" << vf << " name=" << Quote(p.name)
                  << " doc=" << Quote(Doc(p.attrs)) << " type=" << c_.Map(p.type).tlb << "\n";
            }
            for (const Method& m : i.methods)
                Func(t, m, i.dispinterface ? 0 : m.slot);
            t << "end\n";
        } else if (auto cc = u_.coclasses.find(name); cc != u_.coclasses.end()) {
            const Coclass& c = cc->second;
            const Attrs& a = c.attrs;
            int flags = (a.Has("noncreatable") ? 0 : TF_CANCREATE) | (a.Has("control") ? TF_CONTROL : 0) |
                        (a.Has("hidden") ? TF_HIDDEN : 0) | (a.Has("appobject") ? TF_APPOBJECT : 0) |
                        (a.Has("licensed") ? TF_LICENSED : 0) | (a.Has("aggregatable") ? TF_AGGREGATABLE : 0) |
                        (a.Has("restricted") ? TF_RESTRICTED : 0) | (a.Has("replaceable") ? TF_REPLACEABLE : 0);
            t << TypeHeader("coclass", c.uuid, a, flags, name, u_);
            for (const CoclassImpl& impl : c.impls) {
                int f = (impl.attrs.Has("default") ? 1 : 0) | (impl.attrs.Has("source") ? 2 : 0) |
                        (impl.attrs.Has("restricted") ? 4 : 0) | (impl.attrs.Has("defaultvtable") ? 8 : 0);
                t << "impl ref=" << impl.name << " flags=" << f << "\n";
            }
            t << "end\n";
        } else if (auto e = u_.enums.find(name); e != u_.enums.end()) {
            std::string uuid;
            if (const Attr* a = e->second.attrs.Find("uuid"))
                uuid = ParseGuid(a->raw, a->line).text;
            int flags = (e->second.attrs.Has("hidden") ? TF_HIDDEN : 0) |
                        (e->second.attrs.Has("restricted") ? TF_RESTRICTED : 0);
            t << TypeHeader("enum", uuid, e->second.attrs, flags, e->second.name, u_);
            for (const Enumerator& item : e->second.items)
                t << "const name=" << Quote(item.name) << " value=" << item.value << "\n";
            t << "end\n";
        }
    }

    const Unit& u_;
    const Compiler& c_;
    std::set<std::string> added_;
    std::vector<std::string> order_;
};

bool WriteFile(const std::string& path, const std::string& text)
{
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

int Usage()
{
    std::cerr << "usage: kidl [--header <out.h>] [--tlb <out.tlb>] <file.idl>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string header, tlb, input;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--header" || a == "--tlb") && i + 1 < argc)
            (a == "--header" ? header : tlb) = argv[++i];
        else if (a == "--help" || a == "-h")
            return Usage();
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else if (input.empty())
            input = a;
        else
            return Usage();
    }
    if (input.empty())
        return Usage();
    g_file = input;
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": error: cannot read the file\n";
        return 1;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        Unit unit;
        Lexer lexer(buf.str());
        Parser parser(lexer, unit);
        parser.File();
        Compiler compiler(unit);
        compiler.Check();
        std::string tlbText;
        if (!tlb.empty()) {
            if (!unit.library.present)
                Fail(1, "no library block: nothing to put in " + tlb);
            tlbText = TlbWriter(unit, compiler).Write();
        }
        std::string base = input.substr(input.find_last_of('/') + 1);
        if (!header.empty() && !WriteFile(header, Header(unit, compiler, base))) {
            std::cerr << header << ": error: cannot write the file\n";
            return 1;
        }
        if (!tlb.empty() && !WriteFile(tlb, tlbText)) {
            std::cerr << tlb << ": error: cannot write the file\n";
            return 1;
        }
    } catch (const CompileError& e) {
        std::cerr << g_file << ":" << e.line << ": error: " << e.message << "\n";
        return 1;
    }
    return 0;
}
