// kres: compiles a resource script (.rc) into a C++ source that holds the
// resources as one blob (layout in kestrel/resource_table.h) and registers it
// with the platform when the module holding it is loaded.
//
//   kres [-I dir]... [-D NAME[=value]]... [--depfile file] -o out.cpp in.rc
//
// The script is read as UTF-8 (a UTF-16 or UTF-8 byte-order mark is honoured;
// text that is not valid UTF-8 is read as code page 1252). The preprocessor
// knows #include, #define (object-like), #undef, #if/#ifdef/#ifndef/#elif/
// #else/#endif; included .h files contribute only their directives.
//
// Statements are dispatched on the type keyword through the table in
// Compiler::Compiler(); a new resource kind is one more entry there.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kestrel/resource_table.h"
#include "kestrel/utf.h"

namespace {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Source text

const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromCp1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b); }

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::string DecodeSource(const std::string& raw)
{
    if (raw.size() >= 2 && (unsigned char)raw[0] == 0xFF && (unsigned char)raw[1] == 0xFE) {
        std::u16string wide;
        for (size_t i = 2; i + 1 < raw.size(); i += 2)
            wide += char16_t((unsigned char)raw[i] | ((unsigned char)raw[i + 1] << 8));
        return kestrel::ToUtf8(wide);
    }
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return raw.substr(3);
    if (kestrel::IsValidUtf8(raw))
        return raw;
    std::u16string wide;
    for (char c : raw)
        wide += FromCp1252((unsigned char)c);
    return kestrel::ToUtf8(wide);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DirName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

// ---------------------------------------------------------------------------
// Tokens

enum class Kind { Number, String, Ident, Punct, End };

struct Token {
    Kind kind = Kind::End;
    std::string text;     // identifier or punctuation
    uint32_t value = 0;   // number
    bool isLong = false;  // number with an L suffix
    bool wide = false;    // L"..."
    std::u16string str;   // string contents, escapes applied
    std::string where;    // file:line
};

// Windows headers a script may include for their symbols; kres knows those
// symbols itself (see Builtins()).
const std::set<std::string>& SystemHeaders()
{
    static const std::set<std::string> names = {
        "windows.h", "winres.h", "winresrc.h", "afxres.h", "winver.h", "verrsrc.h", "commctrl.h",
        "winuser.h", "winnt.h", "dlgs.h", "afxres.rc", "ntdef.h", "winbase.h",
    };
    return names;
}

const std::map<std::string, std::string>& Builtins()
{
    static const std::map<std::string, std::string> m = {
        {"RC_INVOKED", "1"},
        {"MFT_STRING", "0x0L"},
        {"MFT_MENUBARBREAK", "0x20L"},
        {"MFT_MENUBREAK", "0x40L"},
        {"MFT_RADIOCHECK", "0x200L"},
        {"MFT_SEPARATOR", "0x800L"},
        {"MFT_RIGHTJUSTIFY", "0x4000L"},
        {"MFS_ENABLED", "0x0L"},
        {"MFS_GRAYED", "0x3L"},
        {"MFS_DISABLED", "0x3L"},
        {"MFS_CHECKED", "0x8L"},
        {"MFS_HILITE", "0x80L"},
        {"MFS_DEFAULT", "0x1000L"},
        {"VS_VERSION_INFO", "1"},
        {"VS_FFI_FILEFLAGSMASK", "0x3FL"},
        {"VS_FF_DEBUG", "0x1L"},
        {"VS_FF_PRERELEASE", "0x2L"},
        {"VS_FF_PATCHED", "0x4L"},
        {"VS_FF_PRIVATEBUILD", "0x8L"},
        {"VS_FF_INFOINFERRED", "0x10L"},
        {"VS_FF_SPECIALBUILD", "0x20L"},
        {"VOS_UNKNOWN", "0x0L"},
        {"VOS_DOS", "0x10000L"},
        {"VOS_NT", "0x40000L"},
        {"VOS__WINDOWS32", "0x4L"},
        {"VOS_NT_WINDOWS32", "0x40004L"},
        {"VOS_DOS_WINDOWS32", "0x10004L"},
        {"VFT_UNKNOWN", "0x0L"},
        {"VFT_APP", "0x1L"},
        {"VFT_DLL", "0x2L"},
        {"VFT_DRV", "0x3L"},
        {"VFT_FONT", "0x4L"},
        {"VFT_STATIC_LIB", "0x7L"},
        {"VFT2_UNKNOWN", "0x0L"},
        {"LANG_NEUTRAL", "0x00"},
        {"LANG_ENGLISH", "0x09"},
        {"LANG_GERMAN", "0x07"},
        {"LANG_FRENCH", "0x0c"},
        {"LANG_SPANISH", "0x0a"},
        {"LANG_ITALIAN", "0x10"},
        {"LANG_JAPANESE", "0x11"},
        {"LANG_CHINESE", "0x04"},
        {"LANG_RUSSIAN", "0x19"},
        {"SUBLANG_NEUTRAL", "0x00"},
        {"SUBLANG_DEFAULT", "0x01"},
        {"SUBLANG_SYS_DEFAULT", "0x02"},
        {"SUBLANG_ENGLISH_US", "0x01"},
        {"SUBLANG_ENGLISH_UK", "0x02"},
        {"SUBLANG_GERMAN", "0x01"},
        {"SUBLANG_FRENCH", "0x01"},
        {"RT_CURSOR", "1"},
        {"RT_BITMAP", "2"},
        {"RT_ICON", "3"},
        {"RT_MENU", "4"},
        {"RT_DIALOG", "5"},
        {"RT_STRING", "6"},
        {"RT_RCDATA", "10"},
        {"RT_VERSION", "16"},
        {"RT_HTML", "23"},
        {"RT_MANIFEST", "24"},
        {"CREATEPROCESS_MANIFEST_RESOURCE_ID", "1"},
        // Window, dialog and control styles, and the standard command ids.
        {"WS_OVERLAPPED", "0x00000000L"},
        {"WS_POPUP", "0x80000000L"},
        {"WS_CHILD", "0x40000000L"},
        {"WS_MINIMIZE", "0x20000000L"},
        {"WS_VISIBLE", "0x10000000L"},
        {"WS_DISABLED", "0x08000000L"},
        {"WS_CLIPSIBLINGS", "0x04000000L"},
        {"WS_CLIPCHILDREN", "0x02000000L"},
        {"WS_MAXIMIZE", "0x01000000L"},
        {"WS_CAPTION", "0x00C00000L"},
        {"WS_BORDER", "0x00800000L"},
        {"WS_DLGFRAME", "0x00400000L"},
        {"WS_VSCROLL", "0x00200000L"},
        {"WS_HSCROLL", "0x00100000L"},
        {"WS_SYSMENU", "0x00080000L"},
        {"WS_THICKFRAME", "0x00040000L"},
        {"WS_GROUP", "0x00020000L"},
        {"WS_TABSTOP", "0x00010000L"},
        {"WS_MINIMIZEBOX", "0x00020000L"},
        {"WS_MAXIMIZEBOX", "0x00010000L"},
        {"WS_SIZEBOX", "0x00040000L"},
        {"WS_OVERLAPPEDWINDOW", "0x00CF0000L"},
        {"WS_POPUPWINDOW", "0x80880000L"},
        {"WS_CHILDWINDOW", "0x40000000L"},
        {"WS_EX_DLGMODALFRAME", "0x00000001L"},
        {"WS_EX_NOPARENTNOTIFY", "0x00000004L"},
        {"WS_EX_TOPMOST", "0x00000008L"},
        {"WS_EX_ACCEPTFILES", "0x00000010L"},
        {"WS_EX_TRANSPARENT", "0x00000020L"},
        {"WS_EX_MDICHILD", "0x00000040L"},
        {"WS_EX_TOOLWINDOW", "0x00000080L"},
        {"WS_EX_WINDOWEDGE", "0x00000100L"},
        {"WS_EX_CLIENTEDGE", "0x00000200L"},
        {"WS_EX_CONTEXTHELP", "0x00000400L"},
        {"WS_EX_RIGHT", "0x00001000L"},
        {"WS_EX_LEFT", "0x00000000L"},
        {"WS_EX_RTLREADING", "0x00002000L"},
        {"WS_EX_LTRREADING", "0x00000000L"},
        {"WS_EX_LEFTSCROLLBAR", "0x00004000L"},
        {"WS_EX_RIGHTSCROLLBAR", "0x00000000L"},
        {"WS_EX_CONTROLPARENT", "0x00010000L"},
        {"WS_EX_STATICEDGE", "0x00020000L"},
        {"WS_EX_APPWINDOW", "0x00040000L"},
        {"WS_EX_LAYERED", "0x00080000L"},
        {"WS_EX_NOINHERITLAYOUT", "0x00100000L"},
        {"WS_EX_LAYOUTRTL", "0x00400000L"},
        {"WS_EX_COMPOSITED", "0x02000000L"},
        {"WS_EX_NOACTIVATE", "0x08000000L"},
        {"DS_ABSALIGN", "0x01L"},
        {"DS_SYSMODAL", "0x02L"},
        {"DS_3DLOOK", "0x04L"},
        {"DS_FIXEDSYS", "0x08L"},
        {"DS_NOFAILCREATE", "0x10L"},
        {"DS_LOCALEDIT", "0x20L"},
        {"DS_SETFONT", "0x40L"},
        {"DS_MODALFRAME", "0x80L"},
        {"DS_NOIDLEMSG", "0x100L"},
        {"DS_SETFOREGROUND", "0x200L"},
        {"DS_CONTROL", "0x400L"},
        {"DS_CENTER", "0x800L"},
        {"DS_CENTERMOUSE", "0x1000L"},
        {"DS_CONTEXTHELP", "0x2000L"},
        {"DS_SHELLFONT", "0x48L"},
        {"BS_PUSHBUTTON", "0x00000000L"},
        {"BS_DEFPUSHBUTTON", "0x00000001L"},
        {"BS_CHECKBOX", "0x00000002L"},
        {"BS_AUTOCHECKBOX", "0x00000003L"},
        {"BS_RADIOBUTTON", "0x00000004L"},
        {"BS_3STATE", "0x00000005L"},
        {"BS_AUTO3STATE", "0x00000006L"},
        {"BS_GROUPBOX", "0x00000007L"},
        {"BS_USERBUTTON", "0x00000008L"},
        {"BS_AUTORADIOBUTTON", "0x00000009L"},
        {"BS_PUSHBOX", "0x0000000AL"},
        {"BS_OWNERDRAW", "0x0000000BL"},
        {"BS_TYPEMASK", "0x0000000FL"},
        {"BS_LEFTTEXT", "0x00000020L"},
        {"BS_RIGHTBUTTON", "0x00000020L"},
        {"BS_TEXT", "0x00000000L"},
        {"BS_ICON", "0x00000040L"},
        {"BS_BITMAP", "0x00000080L"},
        {"BS_LEFT", "0x00000100L"},
        {"BS_RIGHT", "0x00000200L"},
        {"BS_CENTER", "0x00000300L"},
        {"BS_TOP", "0x00000400L"},
        {"BS_BOTTOM", "0x00000800L"},
        {"BS_VCENTER", "0x00000C00L"},
        {"BS_PUSHLIKE", "0x00001000L"},
        {"BS_MULTILINE", "0x00002000L"},
        {"BS_NOTIFY", "0x00004000L"},
        {"BS_FLAT", "0x00008000L"},
        {"ES_LEFT", "0x0000L"},
        {"ES_CENTER", "0x0001L"},
        {"ES_RIGHT", "0x0002L"},
        {"ES_MULTILINE", "0x0004L"},
        {"ES_UPPERCASE", "0x0008L"},
        {"ES_LOWERCASE", "0x0010L"},
        {"ES_PASSWORD", "0x0020L"},
        {"ES_AUTOVSCROLL", "0x0040L"},
        {"ES_AUTOHSCROLL", "0x0080L"},
        {"ES_NOHIDESEL", "0x0100L"},
        {"ES_OEMCONVERT", "0x0400L"},
        {"ES_READONLY", "0x0800L"},
        {"ES_WANTRETURN", "0x1000L"},
        {"ES_NUMBER", "0x2000L"},
        {"SS_LEFT", "0x00000000L"},
        {"SS_CENTER", "0x00000001L"},
        {"SS_RIGHT", "0x00000002L"},
        {"SS_ICON", "0x00000003L"},
        {"SS_BLACKRECT", "0x00000004L"},
        {"SS_GRAYRECT", "0x00000005L"},
        {"SS_WHITERECT", "0x00000006L"},
        {"SS_BLACKFRAME", "0x00000007L"},
        {"SS_GRAYFRAME", "0x00000008L"},
        {"SS_WHITEFRAME", "0x00000009L"},
        {"SS_USERITEM", "0x0000000AL"},
        {"SS_SIMPLE", "0x0000000BL"},
        {"SS_LEFTNOWORDWRAP", "0x0000000CL"},
        {"SS_OWNERDRAW", "0x0000000DL"},
        {"SS_BITMAP", "0x0000000EL"},
        {"SS_ENHMETAFILE", "0x0000000FL"},
        {"SS_ETCHEDHORZ", "0x00000010L"},
        {"SS_ETCHEDVERT", "0x00000011L"},
        {"SS_ETCHEDFRAME", "0x00000012L"},
        {"SS_TYPEMASK", "0x0000001FL"},
        {"SS_NOPREFIX", "0x00000080L"},
        {"SS_NOTIFY", "0x00000100L"},
        {"SS_CENTERIMAGE", "0x00000200L"},
        {"SS_RIGHTJUST", "0x00000400L"},
        {"SS_REALSIZEIMAGE", "0x00000800L"},
        {"SS_SUNKEN", "0x00001000L"},
        {"SS_ENDELLIPSIS", "0x00004000L"},
        {"SS_PATHELLIPSIS", "0x00008000L"},
        {"SS_WORDELLIPSIS", "0x0000C000L"},
        {"LBS_NOTIFY", "0x0001L"},
        {"LBS_SORT", "0x0002L"},
        {"LBS_NOREDRAW", "0x0004L"},
        {"LBS_MULTIPLESEL", "0x0008L"},
        {"LBS_OWNERDRAWFIXED", "0x0010L"},
        {"LBS_OWNERDRAWVARIABLE", "0x0020L"},
        {"LBS_HASSTRINGS", "0x0040L"},
        {"LBS_USETABSTOPS", "0x0080L"},
        {"LBS_NOINTEGRALHEIGHT", "0x0100L"},
        {"LBS_MULTICOLUMN", "0x0200L"},
        {"LBS_WANTKEYBOARDINPUT", "0x0400L"},
        {"LBS_EXTENDEDSEL", "0x0800L"},
        {"LBS_DISABLENOSCROLL", "0x1000L"},
        {"LBS_NODATA", "0x2000L"},
        {"LBS_NOSEL", "0x4000L"},
        {"LBS_STANDARD", "0x00A00003L"},
        {"CBS_SIMPLE", "0x0001L"},
        {"CBS_DROPDOWN", "0x0002L"},
        {"CBS_DROPDOWNLIST", "0x0003L"},
        {"CBS_OWNERDRAWFIXED", "0x0010L"},
        {"CBS_OWNERDRAWVARIABLE", "0x0020L"},
        {"CBS_AUTOHSCROLL", "0x0040L"},
        {"CBS_OEMCONVERT", "0x0080L"},
        {"CBS_SORT", "0x0100L"},
        {"CBS_HASSTRINGS", "0x0200L"},
        {"CBS_NOINTEGRALHEIGHT", "0x0400L"},
        {"CBS_DISABLENOSCROLL", "0x0800L"},
        {"CBS_UPPERCASE", "0x2000L"},
        {"CBS_LOWERCASE", "0x4000L"},
        {"SBS_HORZ", "0x0000L"},
        {"SBS_VERT", "0x0001L"},
        {"IDOK", "1"},
        {"IDCANCEL", "2"},
        {"IDABORT", "3"},
        {"IDRETRY", "4"},
        {"IDIGNORE", "5"},
        {"IDYES", "6"},
        {"IDNO", "7"},
        {"IDCLOSE", "8"},
        {"IDHELP", "9"},
        {"IDC_STATIC", "(-1)"},
        {"ISOLATIONAWARE_MANIFEST_RESOURCE_ID", "2"},
    };
    return m;
}

class Lexer {
public:
    Lexer(const std::string& text, std::string where) : s_(text), where_(std::move(where)) {}

    bool Next(Token& t)
    {
        SkipSpace();
        t = Token();
        t.where = where_;
        if (i_ >= s_.size())
            return false;
        char c = s_[i_];
        if ((c == 'L' || c == 'l') && i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
            ++i_;
            ReadString(t);
            t.wide = true;
            return true;
        }
        if (c == '"') {
            ReadString(t);
            return true;
        }
        if (isdigit((unsigned char)c)) {
            ReadNumber(t);
            return true;
        }
        if (isalpha((unsigned char)c) || c == '_') {
            size_t start = i_;
            while (i_ < s_.size() && (isalnum((unsigned char)s_[i_]) || s_[i_] == '_'))
                ++i_;
            t.kind = Kind::Ident;
            t.text = s_.substr(start, i_ - start);
            return true;
        }
        static const char* twoChar[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
        for (const char* op : twoChar) {
            if (s_.compare(i_, 2, op) == 0) {
                t.kind = Kind::Punct;
                t.text = op;
                i_ += 2;
                return true;
            }
        }
        t.kind = Kind::Punct;
        t.text = std::string(1, c);
        ++i_;
        return true;
    }

private:
    void SkipSpace()
    {
        while (i_ < s_.size() && isspace((unsigned char)s_[i_]))
            ++i_;
    }

    void ReadNumber(Token& t)
    {
        t.kind = Kind::Number;
        uint64_t v = 0;
        if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
            i_ += 2;
            while (i_ < s_.size() && isxdigit((unsigned char)s_[i_])) {
                char c = s_[i_++];
                v = v * 16 + uint64_t(isdigit((unsigned char)c) ? c - '0' : (tolower(c) - 'a' + 10));
            }
        } else {
            while (i_ < s_.size() && isdigit((unsigned char)s_[i_]))
                v = v * 10 + uint64_t(s_[i_++] - '0');
        }
        while (i_ < s_.size() && strchr("lLuU", s_[i_])) {
            if (s_[i_] == 'l' || s_[i_] == 'L')
                t.isLong = true;
            ++i_;
        }
        t.value = uint32_t(v);
    }

    // Escapes as the resource compiler reads them; "" inside is one quote.
    void ReadString(Token& t)
    {
        t.kind = Kind::String;
        ++i_;  // opening quote
        std::string raw;
        for (;;) {
            if (i_ >= s_.size())
                throw Error(where_ + ": unterminated string");
            char c = s_[i_++];
            if (c == '"') {
                if (i_ < s_.size() && s_[i_] == '"') {
                    raw += '"';
                    ++i_;
                    continue;
                }
                break;
            }
            if (c == '\\' && i_ < s_.size()) {
                char e = s_[i_++];
                switch (e) {
                case 'n': raw += '\n'; break;
                case 't': raw += '\t'; break;
                case 'r': raw += '\r'; break;
                case 'a': raw += '\a'; break;
                case '\\': raw += '\\'; break;
                case '"': raw += '"'; break;
                case '\'': raw += '\''; break;
                case 'x':
                case 'X': {
                    unsigned v = 0;
                    int n = 0;
                    while (i_ < s_.size() && isxdigit((unsigned char)s_[i_]) && n < 4) {
                        char h = s_[i_++];
                        v = v * 16 + unsigned(isdigit((unsigned char)h) ? h - '0' : (tolower(h) - 'a' + 10));
                        ++n;
                    }
                    Flush(raw, t.str);
                    t.str += (v < 0x100) ? FromCp1252((unsigned char)v) : char16_t(v);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned v = unsigned(e - '0');
                        int n = 1;
                        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7' && n < 3) {
                            v = v * 8 + unsigned(s_[i_++] - '0');
                            ++n;
                        }
                        Flush(raw, t.str);
                        t.str += char16_t(v);
                    } else {
                        raw += '\\';
                        raw += e;
                    }
                }
                continue;
            }
            raw += c;
        }
        Flush(raw, t.str);
    }

    static void Flush(std::string& raw, std::u16string& out)
    {
        out += kestrel::ToUtf16(raw);
        raw.clear();
    }

    const std::string& s_;
    size_t i_ = 0;
    std::string where_;
};

// ---------------------------------------------------------------------------
// Preprocessor

class Preprocessor {
public:
    std::vector<std::string> includeDirs;
    std::set<std::string> dependencies;
    std::map<std::string, std::string> macros;

    Preprocessor() : macros(Builtins()) {}

    std::vector<Token> Run(const std::string& path)
    {
        std::vector<Token> out;
        ProcessFile(path, true, out, 0);
        return out;
    }

    // Expands macros in a token list (object-like macros, recursively).
    void Expand(std::vector<Token>& tokens, std::set<std::string>& active, std::vector<Token>& out)
    {
        for (Token& t : tokens) {
            auto it = t.kind == Kind::Ident ? macros.find(t.text) : macros.end();
            if (it == macros.end() || active.count(t.text)) {
                out.push_back(t);
                continue;
            }
            std::vector<Token> body = Tokenize(it->second, t.where);
            active.insert(t.text);
            Expand(body, active, out);
            active.erase(t.text);
        }
    }

    std::string FindFile(const std::string& name, const std::string& fromDir, bool quoted) const
    {
        std::string n = name;
        std::replace(n.begin(), n.end(), '\\', '/');
        if (!n.empty() && n[0] == '/')
            return FileExists(n) ? n : std::string();
        if (quoted && FileExists(fromDir + "/" + n))
            return fromDir + "/" + n;
        for (const std::string& dir : includeDirs) {
            if (FileExists(dir + "/" + n))
                return dir + "/" + n;
        }
        return std::string();
    }

    static std::vector<Token> Tokenize(const std::string& text, const std::string& where)
    {
        std::vector<Token> out;
        Lexer lex(text, where);
        Token t;
        while (lex.Next(t))
            out.push_back(t);
        return out;
    }

private:
    struct Cond {
        bool active;     // this branch is being read
        bool taken;      // some branch of this #if was taken
        bool parentOn;   // the enclosing region is being read
    };

    static std::string StripComments(const std::string& text, bool& inBlock)
    {
        std::string out;
        bool inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (inBlock) {
                if (text.compare(i, 2, "*/") == 0) {
                    inBlock = false;
                    ++i;
                    out += ' ';
                }
                continue;
            }
            char c = text[i];
            if (inString) {
                out += c;
                if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
                out += c;
            } else if (text.compare(i, 2, "//") == 0) {
                break;
            } else if (text.compare(i, 2, "/*") == 0) {
                inBlock = true;
                ++i;
            } else {
                out += c;
            }
        }
        return out;
    }

    bool Evaluate(const std::string& expr, const std::string& where);

    void ProcessFile(const std::string& path, bool script, std::vector<Token>& out, int depth)
    {
        if (depth > 32)
            throw Error(path + ": #include nested too deeply");
        std::string raw;
        if (!ReadFile(path, raw))
            throw Error("cannot read " + path);
        dependencies.insert(path);
        std::string text = DecodeSource(raw);
        std::vector<Cond> conds;
        auto on = [&] { return conds.empty() || conds.back().active; };
        std::istringstream lines(text);
        std::string line, pending;
        int number = 0, startLine = 0;
        bool inBlock = false;
        while (std::getline(lines, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (pending.empty())
                startLine = number;
            if (!line.empty() && line.back() == '\\') {
                pending += line.substr(0, line.size() - 1);
                continue;
            }
            std::string full = StripComments(pending + line, inBlock);
            pending.clear();
            std::string where = path + ":" + std::to_string(startLine);
            size_t first = full.find_first_not_of(" \t");
            if (first != std::string::npos && full[first] == '#') {
                Directive(full.substr(first + 1), where, path, conds, on(), out, depth);
                continue;
            }
            if (!script || !on() || first == std::string::npos)
                continue;
            std::vector<Token> tokens = Tokenize(full, where);
            std::set<std::string> active;
            Expand(tokens, active, out);
        }
        if (!conds.empty())
            throw Error(path + ": #if without #endif");
    }

    void Directive(const std::string& body, const std::string& where, const std::string& path,
                   std::vector<Cond>& conds, bool on, std::vector<Token>& out, int depth)
    {
        size_t i = body.find_first_not_of(" \t");
        if (i == std::string::npos)
            return;
        size_t j = i;
        while (j < body.size() && isalpha((unsigned char)body[j]))
            ++j;
        std::string name = body.substr(i, j - i);
        std::string rest = body.substr(j);
        auto trim = [](std::string s) {
            size_t a = s.find_first_not_of(" \t");
            size_t b = s.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        rest = trim(rest);
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool value = false;
            if (on) {
                if (name == "if")
                    value = Evaluate(rest, where);
                else
                    value = (macros.count(trim(rest)) != 0) == (name == "ifdef");
            }
            conds.push_back({on && value, on && value, on});
        } else if (name == "elif") {
            if (conds.empty())
                throw Error(where + ": #elif without #if");
            Cond& c = conds.back();
            bool value = c.parentOn && !c.taken && Evaluate(rest, where);
            c.active = value;
            c.taken = c.taken || value;
        } else if (name == "else") {
            if (conds.empty())
                throw Error(where + ": #else without #if");
            Cond& c = conds.back();
            c.active = c.parentOn && !c.taken;
            c.taken = true;
        } else if (name == "endif") {
            if (conds.empty())
                throw Error(where + ": #endif without #if");
            conds.pop_back();
        } else if (!on) {
            return;
        } else if (name == "define") {
            size_t k = 0;
            while (k < rest.size() && (isalnum((unsigned char)rest[k]) || rest[k] == '_'))
                ++k;
            std::string macro = rest.substr(0, k);
            if (macro.empty())
                throw Error(where + ": #define without a name");
            if (k < rest.size() && rest[k] == '(')
                return;  // function-like macros have no use in a script
            macros[macro] = trim(rest.substr(k));
        } else if (name == "undef") {
            macros.erase(trim(rest));
        } else if (name == "include") {
            bool quoted = !rest.empty() && rest[0] == '"';
            if (rest.size() < 2 || (rest[0] != '"' && rest[0] != '<'))
                throw Error(where + ": bad #include");
            size_t close = rest.find(quoted ? '"' : '>', 1);
            if (close == std::string::npos)
                throw Error(where + ": bad #include");
            std::string file = rest.substr(1, close - 1);
            std::string found = FindFile(file, DirName(path), quoted);
            if (found.empty()) {
                std::string base = file.substr(file.find_last_of("/\\") + 1);
                std::string lower = base;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                if (SystemHeaders().count(lower))
                    return;
                throw Error(where + ": cannot find include file " + file);
            }
            std::string lower = found;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            bool isScript = lower.size() > 3 && (lower.compare(lower.size() - 3, 3, ".rc") == 0 ||
                                                 lower.compare(lower.size() - 4, 4, ".rc2") == 0);
            ProcessFile(found, isScript, out, depth + 1);
        } else if (name == "error") {
            throw Error(where + ": #error " + rest);
        }
        // #pragma (code_page and the rest) and unknown directives are ignored.
    }
};

// ---------------------------------------------------------------------------
// Expressions

class Expr {
public:
    Expr(const std::vector<Token>& t, size_t& i, bool preprocessor) : t_(t), i_(i), pp_(preprocessor) {}

    int64_t Parse() { return Binary(0); }
    // One operand of a '|' list (a style term).
    int64_t ParseTerm() { return Binary(3); }

private:
    const Token& Peek() const
    {
        static const Token end;
        return i_ < t_.size() ? t_[i_] : end;
    }
    bool IsPunct(const char* p) const { return Peek().kind == Kind::Punct && Peek().text == p; }

    static int Precedence(const std::string& op)
    {
        static const std::map<std::string, int> p = {
            {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},
            {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10},
            {"/", 10}, {"%", 10},
        };
        auto it = p.find(op);
        return it == p.end() ? -1 : it->second;
    }

    int64_t Binary(int min)
    {
        int64_t left = Unary();
        for (;;) {
            const Token& t = Peek();
            int prec = t.kind == Kind::Punct ? Precedence(t.text) : -1;
            // Outside #if only the arithmetic and bit operators take part, so
            // "1 VERSIONINFO" style lists are not read as comparisons.
            if (prec < 0 || prec <= min || (!pp_ && (prec <= 2 || prec == 6 || prec == 7)))
                return left;
            std::string op = t.text;
            ++i_;
            int64_t right = Binary(prec);
            if (op == "||") left = left || right;
            else if (op == "&&") left = left && right;
            else if (op == "|") left |= right;
            else if (op == "^") left ^= right;
            else if (op == "&") left &= right;
            else if (op == "==") left = left == right;
            else if (op == "!=") left = left != right;
            else if (op == "<") left = left < right;
            else if (op == ">") left = left > right;
            else if (op == "<=") left = left <= right;
            else if (op == ">=") left = left >= right;
            else if (op == "<<") left <<= (right & 63);
            else if (op == ">>") left >>= (right & 63);
            else if (op == "+") left += right;
            else if (op == "-") left -= right;
            else if (op == "*") left *= right;
            else if (right == 0) throw Error(Peek().where + ": division by zero");
            else if (op == "/") left /= right;
            else left %= right;
        }
    }

    int64_t Unary()
    {
        const Token& t = Peek();
        if (t.kind == Kind::Punct && (t.text == "-" || t.text == "~" || t.text == "!" || t.text == "+")) {
            std::string op = t.text;
            ++i_;
            int64_t v = Unary();
            return op == "-" ? -v : op == "~" ? ~v : op == "!" ? !v : v;
        }
        if (t.kind == Kind::Ident && t.text == "NOT") {
            ++i_;
            return ~Unary();
        }
        if (t.kind == Kind::Number) {
            ++i_;
            return t.value;
        }
        if (IsPunct("(")) {
            ++i_;
            int64_t v = Binary(0);
            if (!IsPunct(")"))
                throw Error(Peek().where + ": ')' expected");
            ++i_;
            return v;
        }
        if (pp_ && t.kind == Kind::Ident) {
            ++i_;  // an unknown name in #if is 0; "defined" is handled before
            return 0;
        }
        throw Error(t.where + ": number expected" + (t.text.empty() ? "" : ", found '" + t.text + "'"));
    }

    const std::vector<Token>& t_;
    size_t& i_;
    bool pp_;
};

bool Preprocessor::Evaluate(const std::string& expr, const std::string& where)
{
    std::vector<Token> raw = Tokenize(expr, where), resolved;
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k].kind == Kind::Ident && raw[k].text == "defined") {
            bool paren = k + 1 < raw.size() && raw[k + 1].text == "(";
            size_t nameAt = k + (paren ? 2 : 1);
            if (nameAt >= raw.size())
                throw Error(where + ": bad defined()");
            Token v;
            v.kind = Kind::Number;
            v.value = macros.count(raw[nameAt].text) ? 1 : 0;
            v.where = where;
            resolved.push_back(v);
            k = nameAt + (paren ? 1 : 0);
            continue;
        }
        resolved.push_back(raw[k]);
    }
    std::vector<Token> expanded;
    std::set<std::string> active;
    Expand(resolved, active, expanded);
    size_t i = 0;
    int64_t v = Expr(expanded, i, true).Parse();
    if (i != expanded.size())
        throw Error(where + ": bad #if expression");
    return v != 0;
}

// ---------------------------------------------------------------------------
// Binary writers

struct Bytes {
    std::vector<unsigned char> b;
    void Word(uint32_t v)
    {
        b.push_back((unsigned char)v);
        b.push_back((unsigned char)(v >> 8));
    }
    void Dword(uint32_t v)
    {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Text(const std::u16string& s, bool terminate)
    {
        for (char16_t c : s)
            Word(c);
        if (terminate)
            Word(0);
    }
    void Align(size_t n)
    {
        while (b.size() % n)
            b.push_back(0);
    }
    void SetWord(size_t at, uint32_t v)
    {
        b[at] = (unsigned char)v;
        b[at + 1] = (unsigned char)(v >> 8);
    }
};

struct ResourceName {
    bool byName = false;
    uint32_t id = 0;
    std::u16string name;  // upper case
};

struct Resource {
    ResourceName type, name;
    uint32_t language = 0;
    std::vector<unsigned char> data;
    std::string where;
};

// A node of a VERSIONINFO tree, written as the platform's reader expects.
struct VersionNode {
    std::u16string key;
    bool text = true;
    std::u16string textValue;
    Bytes binaryValue;
    bool hasValue = false;
    std::vector<VersionNode> children;

    void Write(Bytes& out) const
    {
        out.Align(4);
        size_t start = out.b.size();
        out.Word(0);  // length, patched below
        uint32_t valueLength = 0;
        if (hasValue)
            valueLength = text ? uint32_t(textValue.size() + 1) : uint32_t(binaryValue.b.size());
        out.Word(valueLength);
        out.Word(text ? 1 : 0);
        out.Text(key, true);
        out.Align(4);
        if (hasValue) {
            if (text)
                out.Text(textValue, true);
            else
                out.b.insert(out.b.end(), binaryValue.b.begin(), binaryValue.b.end());
        }
        for (const VersionNode& child : children)
            child.Write(out);
        size_t length = out.b.size() - start;
        if (length > 0xFFFF)
            throw Error("version information too large");
        out.SetWord(start, uint32_t(length));
    }
};

// ---------------------------------------------------------------------------
// The compiler

class Compiler {
public:
    using Handler = std::function<void(const ResourceName&)>;

    Compiler(std::vector<Token> tokens, const Preprocessor& pp, std::string scriptDir)
        : t_(std::move(tokens)), pp_(pp), scriptDir_(std::move(scriptDir))
    {
        // Resource kinds by keyword. File or inline data with a number or
        // a name as the type is the generic case (GenericResource).
        handlers_["VERSIONINFO"] = [this](const ResourceName& n) { VersionInfo(n); };
        handlers_["HTML"] = [this](const ResourceName& n) { GenericResource(n, Numbered(23)); };
        handlers_["RCDATA"] = [this](const ResourceName& n) { GenericResource(n, Numbered(10)); };
        handlers_["MESSAGETABLE"] = [this](const ResourceName& n) { GenericResource(n, Numbered(11)); };
        handlers_["FONT"] = [this](const ResourceName& n) { GenericResource(n, Numbered(8)); };
        handlers_["DLGINIT"] = [this](const ResourceName& n) { GenericResource(n, Numbered(240)); };
        handlers_["MENU"] = [this](const ResourceName& n) { Menu(n, false); };
        handlers_["MENUEX"] = [this](const ResourceName& n) { Menu(n, true); };
        handlers_["DIALOG"] = [this](const ResourceName& n) { Dialog(n, false); };
        handlers_["DIALOGEX"] = [this](const ResourceName& n) { Dialog(n, true); };
        handlers_["TOOLBAR"] = [this](const ResourceName& n) { Toolbar(n); };
        // A kind with a syntax of its own that kres does not compile yet: it
        // is skipped with a warning, so its lookups fail at run time.
        handlers_["ACCELERATORS"] = [this](const ResourceName&) { SkipBlockStatement("ACCELERATORS"); };
        handlers_["BITMAP"] = [this](const ResourceName& n) { BitmapResource(n); };
        handlers_["ICON"] = [this](const ResourceName& n) { IconResource(n); };
        handlers_["CURSOR"] = [this](const ResourceName& n) { CursorResource(n); };
    }

    std::set<std::string> files;  // files the resources were read from
    std::vector<Resource> resources;

    void Run()
    {
        while (!AtEnd()) {
            const Token& t = Peek();
            if (IsIdent(t, "LANGUAGE")) {
                ++i_;
                language_ = ParseLanguage();
            } else if (IsIdent(t, "STRINGTABLE")) {
                ++i_;
                StringTable();
            } else if (IsIdent(t, "VERSION") || IsIdent(t, "CHARACTERISTICS")) {
                ++i_;
                Number();
            } else {
                ResourceName name = Name();
                const Token& type = Next();
                if (type.kind == Kind::Ident) {
                    auto it = handlers_.find(Upper(type.text));
                    if (it != handlers_.end()) {
                        it->second(name);
                    } else {
                        ResourceName custom;
                        custom.byName = true;
                        custom.name = kestrel::ToUtf16(Upper(type.text));
                        GenericResource(name, custom);
                    }
                } else if (type.kind == Kind::Number) {
                    GenericResource(name, Numbered(type.value));
                } else if (type.kind == Kind::String) {
                    ResourceName custom;
                    custom.byName = true;
                    custom.name = UpperWide(type.str);
                    GenericResource(name, custom);
                } else {
                    throw Error(type.where + ": resource type expected");
                }
            }
        }
        FlushStrings();
        CheckDuplicates();
    }

private:
    // --- token access -------------------------------------------------------
    bool AtEnd() const { return i_ >= t_.size(); }
    const Token& Peek() const
    {
        static const Token end;
        return AtEnd() ? end : t_[i_];
    }
    const Token& Next()
    {
        if (AtEnd())
            throw Error("unexpected end of script");
        return t_[i_++];
    }
    static bool IsIdent(const Token& t, const char* word) { return t.kind == Kind::Ident && Upper(t.text) == word; }
    static bool IsPunct(const Token& t, const char* p) { return t.kind == Kind::Punct && t.text == p; }
    bool IsBegin() const { return IsIdent(Peek(), "BEGIN") || IsPunct(Peek(), "{"); }
    bool IsEnd() const { return IsIdent(Peek(), "END") || IsPunct(Peek(), "}"); }
    void ExpectBegin()
    {
        if (!IsBegin())
            throw Error(Peek().where + ": BEGIN expected");
        ++i_;
    }
    void SkipComma()
    {
        if (IsPunct(Peek(), ","))
            ++i_;
    }
    uint32_t Number()
    {
        int64_t v = Expr(t_, i_, false).Parse();
        return uint32_t(v);
    }
    bool StartsNumber() const
    {
        const Token& t = Peek();
        return t.kind == Kind::Number || IsPunct(t, "(") || IsPunct(t, "-") || IsPunct(t, "~") || IsIdent(t, "NOT");
    }

    static ResourceName Numbered(uint32_t id)
    {
        ResourceName n;
        n.id = id;
        return n;
    }
    static std::u16string UpperWide(std::u16string s)
    {
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
        return s;
    }

    ResourceName Name()
    {
        const Token& t = Peek();
        if (StartsNumber())
            return Numbered(Number() & 0xFFFF);
        ++i_;
        ResourceName n;
        n.byName = true;
        if (t.kind == Kind::Ident)
            n.name = kestrel::ToUtf16(Upper(t.text));
        else if (t.kind == Kind::String)
            n.name = UpperWide(t.str);
        else
            throw Error(t.where + ": resource name expected");
        return n;
    }

    uint32_t ParseLanguage()
    {
        uint32_t primary = Number();
        SkipComma();
        uint32_t sub = Number();
        return ((sub & 0x3F) << 10) | (primary & 0x3FF);
    }

    // Memory flags are accepted and mean nothing here; per-resource options
    // (LANGUAGE, VERSION, CHARACTERISTICS) before the body are honoured.
    uint32_t Options()
    {
        static const std::set<std::string> flags = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE",
                                                    "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
        uint32_t language = language_;
        for (;;) {
            const Token& t = Peek();
            if (t.kind == Kind::Ident && flags.count(Upper(t.text))) {
                ++i_;
            } else if (IsIdent(t, "LANGUAGE")) {
                ++i_;
                language = ParseLanguage();
            } else if (IsIdent(t, "VERSION") || IsIdent(t, "CHARACTERISTICS")) {
                ++i_;
                Number();
            } else {
                return language;
            }
        }
    }

    std::string FindResourceFile(const Token& t)
    {
        std::string name = kestrel::ToUtf8(t.str);
        std::string found = pp_.FindFile(name, scriptDir_, true);
        if (found.empty())
            throw Error(t.where + ": cannot find file " + name);
        files.insert(found);
        return found;
    }

    void Add(const ResourceName& type, const ResourceName& name, uint32_t language, std::vector<unsigned char> data,
             const std::string& where)
    {
        Resource r;
        r.type = type;
        r.name = name;
        r.language = language;
        r.data = std::move(data);
        r.where = where;
        resources.push_back(std::move(r));
    }

    // --- statements ---------------------------------------------------------
    void GenericResource(const ResourceName& name, const ResourceName& type)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        if (Peek().kind == Kind::String) {
            std::string path = FindResourceFile(Next());
            std::string content;
            if (!ReadFile(path, content))
                throw Error(where + ": cannot read " + path);
            Add(type, name, language, std::vector<unsigned char>(content.begin(), content.end()), where);
            return;
        }
        if (!IsBegin())
            throw Error(where + ": a quoted file name or BEGIN expected");
        ++i_;
        Bytes data;
        while (!IsEnd()) {
            if (AtEnd())
                throw Error(where + ": END expected");
            const Token& t = Peek();
            if (t.kind == Kind::String) {
                ++i_;
                // Inline text: wide strings as UTF-16, narrow ones in 1252;
                // neither gets a terminator unless written as "\0".
                if (t.wide) {
                    data.Text(t.str, false);
                } else {
                    for (char16_t c : t.str)
                        data.b.push_back(c < 0x100 ? (unsigned char)c : '?');
                }
            } else {
                bool isLong = t.kind == Kind::Number && t.isLong;
                uint32_t v = Number();
                if (isLong)
                    data.Dword(v);
                else
                    data.Word(v & 0xFFFF);
            }
            SkipComma();
        }
        ++i_;
        Add(type, name, language, data.b, where);
    }

    void StringTable()
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        ExpectBegin();
        while (!IsEnd()) {
            if (AtEnd())
                throw Error(where + ": END expected");
            std::string at = Peek().where;
            uint32_t id = Number() & 0xFFFF;
            SkipComma();
            if (Peek().kind != Kind::String)
                throw Error(at + ": string expected");
            std::u16string text;
            while (Peek().kind == Kind::String)
                text += Next().str;
            auto key = std::make_pair(language, id);
            if (strings_.count(key))
                throw Error(at + ": string " + std::to_string(id) + " is defined twice");
            strings_[key] = text;
        }
        ++i_;
    }

    // Strings go out in blocks of 16: block n holds ids (n-1)*16 .. n*16-1,
    // each as a length word and that many characters.
    void FlushStrings()
    {
        std::map<std::pair<uint32_t, uint32_t>, std::vector<const std::u16string*>> blocks;
        for (const auto& s : strings_) {
            auto& block = blocks[{s.first.first, (s.first.second >> 4) + 1}];
            block.resize(16, nullptr);
            block[s.first.second & 15] = &s.second;
        }
        for (const auto& b : blocks) {
            Bytes data;
            for (const std::u16string* s : b.second) {
                data.Word(s ? uint32_t(s->size()) : 0);
                if (s)
                    data.Text(*s, false);
            }
            Add(Numbered(6), Numbered(b.first.second), b.first.first, data.b, "STRINGTABLE");
        }
    }

    void VersionInfo(const ResourceName& name)
    {
        std::string where = Peek().where;
        uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        uint32_t language = Options();
        auto quad = [&](uint32_t& ms, uint32_t& ls) {
            uint32_t v[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                v[k] = Number() & 0xFFFF;
                if (!IsPunct(Peek(), ","))
                    break;
                ++i_;
            }
            ms = (v[0] << 16) | v[1];
            ls = (v[2] << 16) | v[3];
        };
        while (!IsBegin()) {
            const Token& t = Next();
            std::string key = Upper(t.text);
            if (key == "FILEVERSION")
                quad(fixed[2], fixed[3]);
            else if (key == "PRODUCTVERSION")
                quad(fixed[4], fixed[5]);
            else if (key == "FILEFLAGSMASK")
                fixed[6] = Number();
            else if (key == "FILEFLAGS")
                fixed[7] = Number();
            else if (key == "FILEOS")
                fixed[8] = Number();
            else if (key == "FILETYPE")
                fixed[9] = Number();
            else if (key == "FILESUBTYPE")
                fixed[10] = Number();
            else
                throw Error(t.where + ": unknown VERSIONINFO statement '" + t.text + "'");
        }
        VersionNode root;
        root.key = u"VS_VERSION_INFO";
        root.text = false;
        root.hasValue = true;
        for (uint32_t v : fixed)
            root.binaryValue.Dword(v);
        VersionBlock(root);
        Bytes out;
        root.Write(out);
        Add(Numbered(16), name, language, out.b, where);
    }

    void VersionBlock(VersionNode& parent)
    {
        std::string where = Peek().where;
        ExpectBegin();
        while (!IsEnd()) {
            if (AtEnd())
                throw Error(where + ": END expected");
            const Token& t = Next();
            if (IsIdent(t, "BLOCK")) {
                const Token& key = Next();
                if (key.kind != Kind::String)
                    throw Error(key.where + ": block name expected");
                VersionNode child;
                child.key = key.str;
                VersionBlock(child);
                parent.children.push_back(std::move(child));
            } else if (IsIdent(t, "VALUE")) {
                const Token& key = Next();
                if (key.kind != Kind::String)
                    throw Error(key.where + ": value name expected");
                VersionNode value;
                value.key = key.str;
                value.hasValue = true;
                bool first = true;
                while (IsPunct(Peek(), ",")) {
                    ++i_;
                    if (Peek().kind == Kind::String) {
                        value.textValue += Next().str;
                    } else {
                        if (first)
                            value.text = false;
                        bool isLong = Peek().kind == Kind::Number && Peek().isLong;
                        uint32_t v = Number();
                        if (isLong)
                            value.binaryValue.Dword(v);
                        else
                            value.binaryValue.Word(v & 0xFFFF);
                    }
                    first = false;
                }
                parent.children.push_back(std::move(value));
            } else {
                throw Error(t.where + ": BLOCK or VALUE expected");
            }
        }
        ++i_;
    }

    // Menus, in the binary layout of a Windows menu template. MENU: a header
    // of two zero words, then per item its option word (MF_POPUP for a
    // popup, MF_END on the last item of a level), for a command item its id
    // word, and the text; a popup's items follow its text. MENUEX: version 1,
    // offset 4 and a help id, then per item type, state and id (32 bits), a
    // word with 0x01 for a popup and 0x80 for the last item, the text padded
    // to 32 bits and, for a popup, its help id before its items.
    struct MenuItem {
        bool popup = false;
        uint32_t type = 0;   // MENU: option word; MENUEX: type
        uint32_t state = 0;  // MENUEX only
        uint32_t id = 0;
        uint32_t helpId = 0;
        std::u16string text;
        std::vector<MenuItem> children;
    };

    void Menu(const ResourceName& name, bool extended)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        std::vector<MenuItem> items = MenuItems(extended);
        Bytes out;
        if (extended) {
            out.Word(1);
            out.Word(4);
            out.Dword(0);
        } else {
            out.Word(0);
            out.Word(0);
        }
        WriteMenuItems(out, items, extended);
        Add(Numbered(4), name, language, out.b, where);
    }

    // Option keywords of MENU items, with or without commas between them.
    uint32_t MenuOptions()
    {
        static const std::map<std::string, uint32_t> options = {
            {"GRAYED", 0x0001}, {"INACTIVE", 0x0002}, {"BITMAP", 0x0004}, {"OWNERDRAW", 0x0100},
            {"CHECKED", 0x0008}, {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000},
        };
        uint32_t flags = 0;
        for (;;) {
            SkipComma();
            const Token& t = Peek();
            auto it = t.kind == Kind::Ident ? options.find(Upper(t.text)) : options.end();
            if (it == options.end())
                return flags;
            flags |= it->second;
            ++i_;
        }
    }

    // The optional numbers after a MENUEX item's text, in order.
    std::vector<uint32_t> MenuExNumbers(size_t most)
    {
        std::vector<uint32_t> v;
        while (v.size() < most && IsPunct(Peek(), ",")) {
            ++i_;
            v.push_back(StartsNumber() || Peek().kind == Kind::Ident ? Number() : 0);
        }
        return v;
    }

    std::u16string MenuText()
    {
        const Token& t = Next();
        if (t.kind != Kind::String)
            throw Error(t.where + ": menu text expected");
        std::u16string text = t.str;
        while (Peek().kind == Kind::String)
            text += Next().str;
        return text;
    }

    std::vector<MenuItem> MenuItems(bool extended)
    {
        std::string where = Peek().where;
        ExpectBegin();
        std::vector<MenuItem> items;
        while (!IsEnd()) {
            if (AtEnd())
                throw Error(where + ": END expected");
            const Token& t = Next();
            MenuItem item;
            if (IsIdent(t, "MENUITEM")) {
                if (IsIdent(Peek(), "SEPARATOR")) {
                    ++i_;
                    item.type = extended ? 0x0800 : 0;  // MFT_SEPARATOR
                } else if (extended) {
                    item.text = MenuText();
                    std::vector<uint32_t> v = MenuExNumbers(3);
                    item.id = v.size() > 0 ? v[0] : 0;
                    item.type = v.size() > 1 ? v[1] : 0;
                    item.state = v.size() > 2 ? v[2] : 0;
                } else {
                    item.text = MenuText();
                    SkipComma();
                    item.id = Number() & 0xFFFF;
                    item.type = MenuOptions();
                }
            } else if (IsIdent(t, "POPUP")) {
                item.popup = true;
                item.text = MenuText();
                if (extended) {
                    std::vector<uint32_t> v = MenuExNumbers(4);
                    item.id = v.size() > 0 ? v[0] : 0;
                    item.type = v.size() > 1 ? v[1] : 0;
                    item.state = v.size() > 2 ? v[2] : 0;
                    item.helpId = v.size() > 3 ? v[3] : 0;
                } else {
                    item.type = MenuOptions() | 0x0010;  // MF_POPUP
                }
                item.children = MenuItems(extended);
            } else {
                throw Error(t.where + ": MENUITEM or POPUP expected");
            }
            items.push_back(std::move(item));
        }
        ++i_;
        return items;
    }

    void WriteMenuItems(Bytes& out, const std::vector<MenuItem>& items, bool extended)
    {
        for (size_t k = 0; k < items.size(); ++k) {
            const MenuItem& item = items[k];
            bool last = k + 1 == items.size();
            if (extended) {
                out.Dword(item.type);
                out.Dword(item.state);
                out.Dword(item.id);
                out.Word((item.popup ? 0x01 : 0) | (last ? 0x80 : 0));
                out.Text(item.text, true);
                out.Align(4);
                if (item.popup) {
                    out.Dword(item.helpId);
                    WriteMenuItems(out, item.children, extended);
                }
            } else {
                out.Word(item.type | (last ? 0x0080 : 0));  // MF_END
                if (!item.popup)
                    out.Word(item.id);
                out.Text(item.text, true);
                if (item.popup)
                    WriteMenuItems(out, item.children, extended);
            }
        }
    }

    // Dialogs, in the binary layout of a Windows dialog template. DIALOG: the
    // style, extended style, item count, x, y, cx, cy, then the menu, class
    // and title (a string, or 0xFFFF and an ordinal), the font (point size
    // and face) when DS_SETFONT is set; each item, on a 32-bit boundary:
    // style, extended style, x, y, cx, cy, a 16-bit id, class, title and a
    // word of creation data size. DIALOGEX starts with 1, 0xFFFF and a help
    // id, puts the extended style before the style, adds weight, italic and
    // charset to the font, and gives each item a help id first and a 32-bit
    // id.
    struct DialogItem {
        uint32_t style = 0, exStyle = 0, helpId = 0;
        int32_t x = 0, y = 0, cx = 0, cy = 0;
        uint32_t id = 0;
        uint16_t classAtom = 0;
        std::u16string className;
        bool titleIsId = false;
        uint32_t titleId = 0;
        std::u16string title;
        Bytes data;
    };

    // A style: terms joined by '|', NOT taking bits away from the default.
    uint32_t Style(uint32_t base)
    {
        uint32_t add = 0, remove = 0;
        for (;;) {
            bool negate = false;
            if (IsIdent(Peek(), "NOT")) {
                negate = true;
                ++i_;
            }
            uint32_t v = uint32_t(Expr(t_, i_, false).ParseTerm());
            if (negate) {
                remove |= v;
                add &= ~v;
            } else {
                add |= v;
                remove &= ~v;
            }
            if (!IsPunct(Peek(), "|"))
                break;
            ++i_;
        }
        return (base | add) & ~remove;
    }

    bool MoreArgs()
    {
        if (!IsPunct(Peek(), ","))
            return false;
        ++i_;
        return true;
    }

    int32_t Coord() { return int32_t(Number()); }

    static uint16_t ControlAtom(const std::string& upper)
    {
        if (upper == "BUTTON") return 0x80;
        if (upper == "EDIT") return 0x81;
        if (upper == "STATIC") return 0x82;
        if (upper == "LISTBOX") return 0x83;
        if (upper == "SCROLLBAR") return 0x84;
        if (upper == "COMBOBOX") return 0x85;
        return 0;
    }

    void ControlTitle(DialogItem& item)
    {
        if (Peek().kind == Kind::String) {
            item.title = Next().str;
        } else {
            item.titleIsId = true;
            item.titleId = Number() & 0xFFFF;
        }
    }

    DialogItem Control(const Token& keyword)
    {
        static const std::map<std::string, std::pair<uint16_t, uint32_t>> kinds = {
            {"LTEXT", {0x82, 0x00000000 | 0x00020000}},       // SS_LEFT | WS_GROUP
            {"RTEXT", {0x82, 0x00000002 | 0x00020000}},       // SS_RIGHT | WS_GROUP
            {"CTEXT", {0x82, 0x00000001 | 0x00020000}},       // SS_CENTER | WS_GROUP
            {"PUSHBUTTON", {0x80, 0x00000000 | 0x00010000}},  // BS_PUSHBUTTON | WS_TABSTOP
            {"DEFPUSHBUTTON", {0x80, 0x00000001 | 0x00010000}},
            {"PUSHBOX", {0x80, 0x0000000A | 0x00010000}},
            {"CHECKBOX", {0x80, 0x00000002 | 0x00010000}},
            {"AUTOCHECKBOX", {0x80, 0x00000003 | 0x00010000}},
            {"STATE3", {0x80, 0x00000005 | 0x00010000}},
            {"AUTO3STATE", {0x80, 0x00000006 | 0x00010000}},
            {"RADIOBUTTON", {0x80, 0x00000004}},
            {"AUTORADIOBUTTON", {0x80, 0x00000009}},
            {"GROUPBOX", {0x80, 0x00000007}},
            {"EDITTEXT", {0x81, 0x00000000 | 0x00800000 | 0x00010000}},  // ES_LEFT | WS_BORDER | WS_TABSTOP
            {"COMBOBOX", {0x85, 0x00000001 | 0x00010000}},               // CBS_SIMPLE | WS_TABSTOP
            {"LISTBOX", {0x83, 0x00000001 | 0x00800000}},                // LBS_NOTIFY | WS_BORDER
            {"SCROLLBAR", {0x84, 0x00000000}},
            {"ICON", {0x82, 0x00000003}},  // SS_ICON
        };
        const uint32_t childVisible = 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE
        std::string key = Upper(keyword.text);
        DialogItem item;
        if (key == "CONTROL") {
            ControlTitle(item);
            SkipComma();
            item.id = Number();
            SkipComma();
            const Token& cls = Next();
            if (cls.kind == Kind::String) {
                item.classAtom = ControlAtom(Upper(kestrel::ToUtf8(cls.str)));
                if (!item.classAtom)
                    item.className = cls.str;
            } else if (cls.kind == Kind::Ident && ControlAtom(Upper(cls.text))) {
                item.classAtom = ControlAtom(Upper(cls.text));
            } else {
                throw Error(cls.where + ": control class expected");
            }
            SkipComma();
            item.style = Style(childVisible);
            SkipComma();
            item.x = Coord();
            SkipComma();
            item.y = Coord();
            SkipComma();
            item.cx = Coord();
            SkipComma();
            item.cy = Coord();
            if (MoreArgs())
                item.exStyle = Style(0);
            if (MoreArgs())
                item.helpId = Number();
            return item;
        }
        auto it = kinds.find(key);
        if (it == kinds.end())
            throw Error(keyword.where + ": unknown dialog control '" + keyword.text + "'");
        item.classAtom = it->second.first;
        uint32_t base = it->second.second | childVisible;
        bool noText = key == "EDITTEXT" || key == "COMBOBOX" || key == "LISTBOX" || key == "SCROLLBAR";
        if (!noText) {
            ControlTitle(item);
            SkipComma();
        }
        item.id = Number();
        SkipComma();
        item.x = Coord();
        SkipComma();
        item.y = Coord();
        if (key == "ICON") {
            item.style = base;
            if (MoreArgs())
                item.cx = Coord();
            if (MoreArgs())
                item.cy = Coord();
        } else {
            SkipComma();
            item.cx = Coord();
            SkipComma();
            item.cy = Coord();
            item.style = base;
        }
        if (MoreArgs())
            item.style = Style(base);
        if (MoreArgs())
            item.exStyle = Style(0);
        if (MoreArgs())
            item.helpId = Number();
        return item;
    }

    static void NameOrOrdinal(Bytes& out, bool isOrdinal, uint32_t ordinal, const std::u16string& text)
    {
        if (isOrdinal) {
            out.Word(0xFFFF);
            out.Word(ordinal & 0xFFFF);
        } else {
            out.Text(text, true);
        }
    }

    void Dialog(const ResourceName& name, bool extended)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        int32_t x = Coord();
        SkipComma();
        int32_t y = Coord();
        SkipComma();
        int32_t cx = Coord();
        SkipComma();
        int32_t cy = Coord();
        uint32_t helpId = 0;
        if (extended && MoreArgs())
            helpId = Number();
        // WS_POPUP | WS_BORDER | WS_SYSMENU unless STYLE says otherwise.
        uint32_t style = 0x80000000 | 0x00800000 | 0x00080000, exStyle = 0;
        bool hasCaption = false, hasFont = false;
        std::u16string caption, className, face;
        bool menuIsId = false, classIsId = false, hasMenu = false;
        uint32_t menuId = 0, classId = 0, pointSize = 0, weight = 0, italic = 0, charset = 1;
        std::u16string menuName;
        while (!IsBegin()) {
            if (AtEnd())
                throw Error(where + ": BEGIN expected");
            const Token& t = Next();
            std::string key = Upper(t.text);
            if (t.kind != Kind::Ident)
                throw Error(t.where + ": dialog statement expected");
            if (key == "STYLE") {
                style = Style(0);
            } else if (key == "EXSTYLE") {
                exStyle = Style(0);
            } else if (key == "CAPTION") {
                const Token& s = Next();
                if (s.kind != Kind::String)
                    throw Error(s.where + ": caption text expected");
                caption = s.str;
                hasCaption = true;
            } else if (key == "MENU") {
                hasMenu = true;
                ResourceName m = Name();
                menuIsId = !m.byName;
                menuId = m.id;
                menuName = m.name;
            } else if (key == "CLASS") {
                if (Peek().kind == Kind::String) {
                    className = Next().str;
                } else {
                    classIsId = true;
                    classId = Number();
                }
            } else if (key == "FONT") {
                hasFont = true;
                pointSize = Number() & 0xFFFF;
                SkipComma();
                const Token& f = Next();
                if (f.kind != Kind::String)
                    throw Error(f.where + ": font name expected");
                face = f.str;
                if (MoreArgs())
                    weight = Number();
                if (MoreArgs())
                    italic = Number();
                if (MoreArgs())
                    charset = Number();
            } else if (key == "LANGUAGE") {
                language = ParseLanguage();
            } else if (key == "VERSION" || key == "CHARACTERISTICS") {
                Number();
            } else {
                throw Error(t.where + ": unknown dialog statement '" + t.text + "'");
            }
        }
        if (hasCaption)
            style |= 0x00C00000;  // WS_CAPTION
        if (hasFont)
            style |= 0x40;  // DS_SETFONT
        ++i_;  // BEGIN
        std::vector<DialogItem> items;
        while (!IsEnd()) {
            if (AtEnd())
                throw Error(where + ": END expected");
            const Token& t = Next();
            if (t.kind != Kind::Ident)
                throw Error(t.where + ": dialog control expected");
            DialogItem item = Control(t);
            // DIALOGEX items may carry creation data.
            if (extended && IsBegin()) {
                ++i_;
                while (!IsEnd()) {
                    if (AtEnd())
                        throw Error(where + ": END expected");
                    if (Peek().kind == Kind::String) {
                        item.data.Text(Next().str, false);
                    } else {
                        item.data.Word(Number() & 0xFFFF);
                    }
                    SkipComma();
                }
                ++i_;
            }
            items.push_back(std::move(item));
        }
        ++i_;
        if (items.size() > 0xFFFF)
            throw Error(where + ": too many dialog controls");

        Bytes out;
        if (extended) {
            out.Word(1);
            out.Word(0xFFFF);
            out.Dword(helpId);
            out.Dword(exStyle);
            out.Dword(style);
        } else {
            out.Dword(style);
            out.Dword(exStyle);
        }
        out.Word(uint32_t(items.size()));
        out.Word(uint32_t(x) & 0xFFFF);
        out.Word(uint32_t(y) & 0xFFFF);
        out.Word(uint32_t(cx) & 0xFFFF);
        out.Word(uint32_t(cy) & 0xFFFF);
        if (!hasMenu)
            out.Word(0);
        else
            NameOrOrdinal(out, menuIsId, menuId, menuName);
        if (!classIsId && className.empty())
            out.Word(0);
        else
            NameOrOrdinal(out, classIsId, classId, className);
        out.Text(caption, true);
        if (hasFont) {
            out.Word(pointSize);
            if (extended) {
                out.Word(weight & 0xFFFF);
                out.b.push_back((unsigned char)(italic & 0xFF));
                out.b.push_back((unsigned char)(charset & 0xFF));
            }
            out.Text(face, true);
        }
        for (const DialogItem& item : items) {
            out.Align(4);
            if (extended) {
                out.Dword(item.helpId);
                out.Dword(item.exStyle);
                out.Dword(item.style);
            } else {
                out.Dword(item.style);
                out.Dword(item.exStyle);
            }
            out.Word(uint32_t(item.x) & 0xFFFF);
            out.Word(uint32_t(item.y) & 0xFFFF);
            out.Word(uint32_t(item.cx) & 0xFFFF);
            out.Word(uint32_t(item.cy) & 0xFFFF);
            if (extended)
                out.Dword(item.id);
            else
                out.Word(item.id & 0xFFFF);
            if (item.classAtom)
                NameOrOrdinal(out, true, item.classAtom, {});
            else
                out.Text(item.className, true);
            NameOrOrdinal(out, item.titleIsId, item.titleId, item.title);
            out.Word(uint32_t(item.data.b.size()));
            out.b.insert(out.b.end(), item.data.b.begin(), item.data.b.end());
        }
        Add(Numbered(5), name, language, out.b, where);
    }

    void SkipBody()
    {
        int depth = 0;
        while (!AtEnd()) {
            if (IsBegin())
                ++depth;
            else if (IsEnd() && --depth == 0) {
                ++i_;
                return;
            }
            ++i_;
        }
        throw Error("END expected");
    }

    void SkipBlockStatement(const char* kind)
    {
        fprintf(stderr, "%s: warning: %s resources are not compiled yet; skipped\n", Peek().where.c_str(), kind);
        while (!AtEnd() && !IsBegin())
            ++i_;
        SkipBody();
    }

    // BITMAP "file.bmp": the file without its 14-byte file header (RT_BITMAP).
    // TOOLBAR width, height BEGIN BUTTON id | SEPARATOR ... END: version 1,
    // the image size and the command ids (0 for a separator), all words.
    void Toolbar(const ResourceName& name)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        uint32_t width = Number() & 0xFFFF;
        SkipComma();
        uint32_t height = Number() & 0xFFFF;
        ExpectBegin();
        std::vector<uint32_t> items;
        while (!IsEnd()) {
            if (AtEnd())
                throw Error(where + ": END expected");
            const Token& t = Next();
            if (IsIdent(t, "BUTTON"))
                items.push_back(Number() & 0xFFFF);
            else if (IsIdent(t, "SEPARATOR"))
                items.push_back(0);
            else
                throw Error(t.where + ": BUTTON or SEPARATOR expected");
        }
        ++i_;
        Bytes data;
        data.Word(1);
        data.Word(width);
        data.Word(height);
        data.Word(uint32_t(items.size()));
        for (uint32_t id : items)
            data.Word(id);
        Add(Numbered(241), name, language, data.b, where);
    }

    void BitmapResource(const ResourceName& name)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        if (Peek().kind != Kind::String)
            throw Error(where + ": a quoted bitmap file name expected");
        std::string path = FindResourceFile(Next());
        std::string content;
        if (!ReadFile(path, content))
            throw Error(where + ": cannot read " + path);
        if (content.size() < 14 + 40 || content[0] != 'B' || content[1] != 'M')
            throw Error(where + ": " + path + " is not a bitmap file");
        Add(Numbered(2), name, language, std::vector<unsigned char>(content.begin() + 14, content.end()), where);
    }

    // An icon (type 1) or cursor (type 2) file named next, checked: its bytes
    // and, per image, its directory entry.
    struct ImageFile {
        std::string content;
        uint32_t count = 0;
        unsigned char Byte(size_t at) const { return (unsigned char)content[at]; }
        uint32_t Word(size_t at) const { return uint32_t(Byte(at) | (Byte(at + 1) << 8)); }
        uint32_t Dword(size_t at) const { return Word(at) | (Word(at + 2) << 16); }
        static size_t Entry(uint32_t i) { return 6 + size_t(i) * 16; }
        uint32_t Size(uint32_t i) const { return Dword(Entry(i) + 8); }
        uint32_t Offset(uint32_t i) const { return Dword(Entry(i) + 12); }
        std::vector<unsigned char> Image(uint32_t i) const
        {
            return std::vector<unsigned char>(content.begin() + Offset(i), content.begin() + Offset(i) + Size(i));
        }
    };
    ImageFile ReadImageFile(const std::string& where, const std::string& what, uint32_t type, uint32_t minImage)
    {
        if (Peek().kind != Kind::String)
            throw Error(where + ": a quoted " + what + " file name expected");
        std::string path = FindResourceFile(Next());
        ImageFile f;
        if (!ReadFile(path, f.content))
            throw Error(where + ": cannot read " + path);
        if (f.content.size() < 6 || f.Word(0) != 0 || f.Word(2) != type)
            throw Error(where + ": " + path + " is not " + (what == "icon" ? "an " : "a ") + what + " file");
        f.count = f.Word(4);
        if (f.count == 0 || f.content.size() < ImageFile::Entry(f.count))
            throw Error(where + ": " + path + " is truncated");
        for (uint32_t i = 0; i < f.count; ++i)
            if (f.Offset(i) > f.content.size() || f.Size(i) > f.content.size() - f.Offset(i) || f.Size(i) < minImage)
                throw Error(where + ": " + path + " is truncated");
        return f;
    }

    // ICON "file.ico": each image becomes an RT_ICON of the next free number,
    // and the directory an RT_GROUP_ICON of the given name naming them.
    void IconResource(const ResourceName& name)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        ImageFile f = ReadImageFile(where, "icon", 1, 0);
        Bytes group;
        group.Word(0);
        group.Word(1);
        group.Word(f.count);
        for (uint32_t i = 0; i < f.count; ++i) {
            size_t e = ImageFile::Entry(i);
            uint32_t id = nextIconId_++;
            Add(Numbered(3), Numbered(id), language, f.Image(i), where);
            for (size_t k = 0; k < 4; ++k)
                group.b.push_back(f.Byte(e + k));  // width, height, colours, reserved
            group.Word(f.Word(e + 4));             // planes
            group.Word(f.Word(e + 6));             // bits per pixel
            group.Dword(f.Size(i));
            group.Word(id);
        }
        Add(Numbered(14), name, language, group.b, where);
    }
    uint32_t nextIconId_ = 1;

    // CURSOR "file.cur": as ICON, each image an RT_CURSOR that starts with
    // its hot spot, and the directory an RT_GROUP_CURSOR naming them.
    void CursorResource(const ResourceName& name)
    {
        std::string where = Peek().where;
        uint32_t language = Options();
        ImageFile f = ReadImageFile(where, "cursor", 2, 40);
        Bytes group;
        group.Word(0);
        group.Word(2);
        group.Word(f.count);
        for (uint32_t i = 0; i < f.count; ++i) {
            size_t e = ImageFile::Entry(i);
            uint32_t id = nextCursorId_++;
            Bytes image;
            image.Word(f.Word(e + 4));  // hot spot x
            image.Word(f.Word(e + 6));  // hot spot y
            std::vector<unsigned char> bits = f.Image(i);
            image.b.insert(image.b.end(), bits.begin(), bits.end());
            Add(Numbered(1), Numbered(id), language, image.b, where);
            uint32_t width = f.Byte(e) ? f.Byte(e) : 256, height = f.Byte(e + 1) ? f.Byte(e + 1) : 256;
            // The directory keeps the image's own planes and depth, and the
            // height of colour and mask together.
            size_t header = f.Offset(i);
            group.Word(width);
            group.Word(height * 2);
            group.Word(f.Word(header + 12));
            group.Word(f.Word(header + 14));
            group.Dword(f.Size(i) + 4);
            group.Word(id);
        }
        Add(Numbered(12), name, language, group.b, where);
    }
    uint32_t nextCursorId_ = 1;

    void CheckDuplicates() const
    {
        for (size_t a = 0; a < resources.size(); ++a) {
            for (size_t b = a + 1; b < resources.size(); ++b) {
                const Resource &x = resources[a], &y = resources[b];
                auto same = [](const ResourceName& p, const ResourceName& q) {
                    return p.byName == q.byName && p.id == q.id && p.name == q.name;
                };
                if (same(x.type, y.type) && same(x.name, y.name) && x.language == y.language)
                    throw Error(y.where + ": duplicate resource (first at " + x.where + ")");
            }
        }
    }

    std::vector<Token> t_;
    size_t i_ = 0;
    const Preprocessor& pp_;
    std::string scriptDir_;
    uint32_t language_ = 0x0409;
    std::map<std::string, Handler> handlers_;
    std::map<std::pair<uint32_t, uint32_t>, std::u16string> strings_;
};

// ---------------------------------------------------------------------------
// Output

std::vector<unsigned char> BuildBlob(const std::vector<Resource>& resources)
{
    Bytes head, tail;
    size_t count = resources.size();
    size_t tailStart = sizeof(kestrel::ResourceBlobHeader) + count * sizeof(kestrel::ResourceBlobEntry);
    auto place = [&](const std::vector<unsigned char>& bytes) {
        tail.Align(8);
        uint32_t at = uint32_t(tailStart + tail.b.size());
        tail.b.insert(tail.b.end(), bytes.begin(), bytes.end());
        return at;
    };
    auto placeName = [&](const std::u16string& s) {
        Bytes b;
        b.Text(s, true);
        return place(b.b);
    };
    std::vector<kestrel::ResourceBlobEntry> entries;
    for (const Resource& r : resources) {
        kestrel::ResourceBlobEntry e{};
        e.typeId = r.type.byName ? 0 : r.type.id;
        e.typeNameOffset = r.type.byName ? placeName(r.type.name) : 0;
        e.nameId = r.name.byName ? 0 : r.name.id;
        e.nameOffset = r.name.byName ? placeName(r.name.name) : 0;
        e.language = r.language;
        e.dataOffset = place(r.data);
        e.dataSize = uint32_t(r.data.size());
        entries.push_back(e);
    }
    tail.Align(8);
    uint64_t total = tailStart + tail.b.size();
    if (total > 0x7fffffff)
        throw Error("resources too large");
    head.Dword(kestrel::kResourceBlobMagic);
    head.Dword(kestrel::kResourceBlobVersion);
    head.Dword(uint32_t(total));
    head.Dword(uint32_t(count));
    for (const auto& e : entries) {
        for (uint32_t v : {e.typeId, e.typeNameOffset, e.nameId, e.nameOffset, e.language, e.dataOffset, e.dataSize,
                           e.reserved})
            head.Dword(v);
    }
    head.b.insert(head.b.end(), tail.b.begin(), tail.b.end());
    return head.b;
}

std::string CppSource(const std::vector<unsigned char>& blob, const std::string& scriptName)
{
    std::string out;
    out += "// Compiled by kres from " + scriptName + "; do not edit.\n";
    out += "#include \"kestrel/resource_table.h\"\n\nnamespace {\n\n";
    out += "alignas(8) __attribute__((section(\".kstres\"), used)) const unsigned char kResources[" +
           std::to_string(blob.size()) + "] = {\n";
    char buf[8];
    for (size_t i = 0; i < blob.size(); ++i) {
        snprintf(buf, sizeof buf, "0x%02x,", blob[i]);
        out += buf;
        if (i % 16 == 15)
            out += '\n';
    }
    out += "\n};\n\n";
    out += "struct Registration {\n"
           "    Registration() { kestrel_RegisterResources(kResources); }\n"
           "    ~Registration() { kestrel_UnregisterResources(kResources); }\n"
           "} registration;\n\n}  // namespace\n";
    return out;
}

std::string EscapeForMake(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

bool WriteIfChanged(const std::string& path, const std::string& content)
{
    std::string old;
    if (ReadFile(path, old) && old == content)
        return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return bool(out);
}

int Usage()
{
    fprintf(stderr, "usage: kres [-I dir]... [-D NAME[=value]]... [--depfile file] -o out.cpp in.rc\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Preprocessor pp;
    std::string output, depfile, input;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const std::string& flag) -> std::string {
            if (a.size() > flag.size())
                return a.substr(flag.size());
            if (i + 1 >= argc)
                return std::string();
            return argv[++i];
        };
        if (a.compare(0, 2, "-I") == 0) {
            pp.includeDirs.push_back(value("-I"));
        } else if (a.compare(0, 2, "-D") == 0) {
            std::string def = value("-D");
            size_t eq = def.find('=');
            pp.macros[def.substr(0, eq)] = eq == std::string::npos ? "1" : def.substr(eq + 1);
        } else if (a == "-o") {
            output = value("-o");
        } else if (a == "--depfile") {
            depfile = value("--depfile");
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            input = a;
        }
    }
    if (input.empty() || output.empty())
        return Usage();
    try {
        std::vector<Token> tokens = pp.Run(input);
        Compiler compiler(std::move(tokens), pp, DirName(input));
        compiler.Run();
        std::vector<unsigned char> blob = BuildBlob(compiler.resources);
        std::string name = input.substr(input.rfind('/') + 1);
        if (!WriteIfChanged(output, CppSource(blob, name)))
            throw Error("cannot write " + output);
        if (!depfile.empty()) {
            std::string deps = EscapeForMake(output) + ":";
            std::set<std::string> all = pp.dependencies;
            all.insert(compiler.files.begin(), compiler.files.end());
            for (const std::string& d : all)
                deps += " \\\n  " + EscapeForMake(d);
            deps += "\n";
            if (!WriteIfChanged(depfile, deps))
                throw Error("cannot write " + depfile);
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "kres: %s\n", e.what());
        return 1;
    }
    return 0;
}
