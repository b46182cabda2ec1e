// Type-library registration under HKCR (or HKCU\Software\Classes for the
// per-user forms):
//   TypeLib\{libid}\<maj.min>          = help string (or name)
//   TypeLib\{libid}\<maj.min>\FLAGS    = library flags, decimal
//   TypeLib\{libid}\<maj.min>\HELPDIR  = help folder
//   TypeLib\{libid}\<maj.min>\<lcid>\win64 = path
//   Interface\{iid}                    = name, for each dual, [oleautomation]
//                                        or dispatch interface, with
//                                        ProxyStubClsid(32) and TypeLib
//                                        (= {libid}, "Version" = maj.min)
// Versions and locale ids are hexadecimal, as the registry keeps them.
#include <vector>

#include "com_util.h"

namespace kestrel::com {
// Writes and removes the registry entries through which COM finds a type library and the
// interfaces it describes. The four exported functions differ only in the registry root they pick,
// machine-wide or per user, and in whether they hand over to Register or Unregister. Registering
// writes the library's own keys first, then an Interface key for each type that qualifies.
// Unregistering deletes the matching Interface keys first, then climbs from platform to locale,
// version and library, removing a parent only when nothing that counts is left beneath it.
std::u16string HexText(unsigned long v);
bool ParseRegVersion(const std::u16string& text, WORD* major, WORD* minor);
} // namespace kestrel::com

using namespace kestrel::com;

namespace {

constexpr const char16_t kAutomationProxy[] = u"{00020424-0000-0000-C000-000000000046}";
constexpr const char16_t kDispatchProxy[] = u"{00020420-0000-0000-C000-000000000046}";

// Where a registration lives. The prefix is either empty or ends in a backslash, because key paths
// are built by plain concatenation.
struct Classes {
    HKEY root;
    std::u16string prefix; // "" or "Software\Classes\"
};

// Both halves are hexadecimal, so minor version 16 appears with the digits 10. Register and
// Unregister both build the key name here, which keeps them on the same key.
std::u16string VersionText(WORD major, WORD minor) { return HexText(major) + u"." + HexText(minor); }

// Accepts either kind of slash: C:\libs\a.tlb gives C:\libs, and a bare a.tlb gives an empty
// string.
std::u16string ParentFolder(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Collects the names into a list and closes the key before returning, so a caller can delete
// subkeys while looping over the result without upsetting the enumeration index. A key that can't
// be opened gives an empty list, just like one without subkeys.
std::vector<std::u16string> Subkeys(HKEY root, const std::u16string& path)
{
    std::vector<std::u16string> out;
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // Reset on every pass, because RegEnumKeyExW takes the buffer size in and overwrites it
        // with the length of the name, terminator excluded.
        DWORD len = 256;
        LSTATUS rc = RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA)
            continue; // longer than any key this looks for
        if (rc != ERROR_SUCCESS)
            break;
        out.emplace_back(name, len);
    }
    RegCloseKey(key);
    return out;
}

HRESULT Register(const Classes& c, ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir)
{
    if (!ptlib || !szFullPath || !*szFullPath)
        return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    // TLIBATTR holds plain values and no pointers, so this copy stays good after the original is
    // released.
    TLIBATTR lib = *attr;
    ptlib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 asks for the library itself rather than one of its types. The result isn't checked:
    // both strings start as null, which SysStringLen counts as length 0 and SysFreeString ignores.
    ptlib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    std::u16string title = SysStringLen(doc) ? BstrText(doc) : BstrText(name);
    SysFreeString(name);
    SysFreeString(doc);

    std::u16string libid = GuidText(lib.guid);
    std::u16string version = VersionText(lib.wMajorVerNum, lib.wMinorVerNum);
    std::u16string base = c.prefix + u"TypeLib\\" + libid + u"\\" + version;
    std::u16string path(szFullPath);
    // Only a null help folder is replaced by the library's own folder; an empty string from the
    // caller is written as given.
    std::u16string helpDir = szHelpDir ? std::u16string(szHelpDir) : ParentFolder(path);
    const char16_t* platform = lib.syskind == SYS_WIN32 ? u"win32" : u"win64";
    // The && chain stops at the first write that fails, so later values aren't attempted.
    bool ok = WriteRegString(c.root, base, nullptr, title) &&
              WriteRegString(c.root, base + u"\\FLAGS", nullptr, kestrel::ToUtf16(std::to_string(lib.wLibFlags))) &&
              WriteRegString(c.root, base + u"\\HELPDIR", nullptr, helpDir) &&
              WriteRegString(c.root, base + u"\\" + HexText(lib.lcid) + u"\\" + platform, nullptr, path);
    if (!ok)
        return TYPE_E_REGISTRYACCESS;

    UINT count = ptlib->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        ITypeInfo* info = nullptr;
        // A type that can't be fetched is passed over and doesn't fail the registration; only a
        // failed registry write does.
        if (FAILED(ptlib->GetTypeInfo(i, &info)))
            continue;
        TYPEATTR* ta = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&ta))) {
            // A dual may be reported as an interface or as a dispatch type with the dual flag;
            // both get the automation proxy. Only a dispatch type without that flag gets the
            // dispatch proxy, and other kinds, such as enums and coclasses, get no Interface key.
            bool automation = ta->typekind == TKIND_INTERFACE &&
                              (ta->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
            bool dual = ta->typekind == TKIND_DISPATCH && (ta->wTypeFlags & TYPEFLAG_FDUAL);
            bool dispatch = ta->typekind == TKIND_DISPATCH && !dual;
            if (automation || dual || dispatch) {
                BSTR typeName = nullptr;
                info->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr);
                std::u16string key = c.prefix + u"Interface\\" + GuidText(ta->guid);
                const char16_t* proxy = dispatch ? kDispatchProxy : kAutomationProxy;
                ok = WriteRegString(c.root, key, nullptr, BstrText(typeName)) &&
                     WriteRegString(c.root, key + u"\\ProxyStubClsid", nullptr, proxy) &&
                     WriteRegString(c.root, key + u"\\ProxyStubClsid32", nullptr, proxy) &&
                     WriteRegString(c.root, key + u"\\TypeLib", nullptr, libid) &&
                     WriteRegString(c.root, key + u"\\TypeLib", u"Version", version);
                SysFreeString(typeName);
            }
            info->ReleaseTypeAttr(ta);
        }
        info->Release();
        // Tested only after the name, attributes and type info have been released, so the early
        // return leaks nothing. A type that didn't qualify leaves ok true from before.
        if (!ok)
            return TYPE_E_REGISTRYACCESS;
    }
    return S_OK;
}

HRESULT Unregister(const Classes& c, REFGUID libID, WORD major, WORD minor, LCID lcid, SYSKIND syskind)
{
    std::u16string libid = GuidText(libID);
    std::u16string version = VersionText(major, minor);
    std::u16string libKey = c.prefix + u"TypeLib\\" + libid;
    std::u16string versionKey = libKey + u"\\" + version;
    HKEY probe;
    // An unregistered version is reported as an error here, before anything is deleted.
    if (RegOpenKeyExW(c.root, versionKey.c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    RegCloseKey(probe);

    // The interfaces that name this library and version.
    std::u16string interfaces = c.prefix + u"Interface";
    for (const std::u16string& iid : Subkeys(c.root, interfaces)) {
        std::u16string typeLib, typeLibVersion;
        std::u16string key = interfaces + u"\\" + iid;
        if (ReadRegString(c.root, key + u"\\TypeLib", nullptr, &typeLib) && EqualsNoCase(typeLib, libid)) {
            WORD a, b;
            // An Interface key with no Version value counts as a match on the libid alone. When
            // there is one, a and b are read only after ParseRegVersion succeeds, and numbers are
            // compared rather than text.
            bool sameVersion = !ReadRegString(c.root, key + u"\\TypeLib", u"Version", &typeLibVersion) ||
                               (ParseRegVersion(typeLibVersion, &a, &b) && a == major && b == minor);
            if (sameVersion)
                RegDeleteTreeW(c.root, key.c_str());
        }
    }

    std::u16string lcidKey = versionKey + u"\\" + HexText(lcid);
    const char16_t* platform = syskind == SYS_WIN32 ? u"win32" : u"win64";
    RegDeleteTreeW(c.root, (lcidKey + u"\\" + platform).c_str());
    // The locale key goes only when no platform is left: removing win64 while win32 is still
    // registered keeps it.
    if (Subkeys(c.root, lcidKey).empty())
        RegDeleteTreeW(c.root, lcidKey.c_str());
    // FLAGS and HELPDIR belong to the version as a whole, so they don't keep it alive. Any other
    // subkey counts as a locale. The check has to follow the removal above, or the locale just
    // emptied would still be seen.
    bool otherLocales = false;
    for (const std::u16string& sub : Subkeys(c.root, versionKey))
        if (!EqualsNoCase(sub, u"FLAGS") && !EqualsNoCase(sub, u"HELPDIR"))
            otherLocales = true;
    if (!otherLocales)
        RegDeleteTreeW(c.root, versionKey.c_str());
    // Another registered version, say 2.0 when 1.0 is being removed, shows up as a subkey and
    // keeps the library key.
    if (Subkeys(c.root, libKey).empty())
        RegDeleteTreeW(c.root, libKey.c_str());
    return S_OK;
}

const Classes kMachine{HKEY_CLASSES_ROOT, u""};
const Classes kUser{HKEY_CURRENT_USER, u"Software\\Classes\\"};

} // namespace

STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir)
{
    // Called ahead of Register's argument checks, so it runs even when the call then returns
    // E_INVALIDARG.
    kestrel::com::ForgetInterfaceDescriptions();
    return Register(kMachine, ptlib, szFullPath, szHelpDir);
}

STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind)
{
    kestrel::com::ForgetInterfaceDescriptions();
    return Unregister(kMachine, libID, wVerMajor, wVerMinor, lcid, syskind);
}

STDAPI RegisterTypeLibForUser(ITypeLib* ptlib, OLECHAR* szFullPath, OLECHAR* szHelpDir)
{
    kestrel::com::ForgetInterfaceDescriptions();
    return Register(kUser, ptlib, szFullPath, szHelpDir);
}

STDAPI UnRegisterTypeLibForUser(REFGUID libID, WORD wMajorVerNum, WORD wMinorVerNum, LCID lcid, SYSKIND syskind)
{
    kestrel::com::ForgetInterfaceDescriptions();
    return Unregister(kUser, libID, wMajorVerNum, wMinorVerNum, lcid, syskind);
}
