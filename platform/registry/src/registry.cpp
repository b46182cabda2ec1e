// The registry calls: handles, access rights, path rules and the merged
// HKEY_CLASSES_ROOT view, on top of the shared store.
#include "winreg.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestrel/utf.h"
#include "store.h"

using namespace kestrel::registry;

namespace {

constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::size_t kMaxValueNameChars = 16383;

constexpr std::uint32_t kClassesRoot = 0x80000000u;
constexpr std::uint32_t kCurrentUser = 0x80000001u;
constexpr std::uint32_t kLocalMachine = 0x80000002u;
constexpr std::uint32_t kUsers = 0x80000003u;

// What a handle stands for. A plain key is a row, so a handle notices when its
// key is deleted even if a key of the same name comes back. A key seen through
// HKEY_CLASSES_ROOT is a path below the two Classes keys, looked up on each call
// because either side may appear or go at any time.
struct KeyRef {
    bool merged = false;
    KeyId id = 0;
    std::vector<std::u16string> rel;
    REGSAM access = 0;
};

struct HandleTable {
    std::mutex mu;
    std::unordered_map<std::uint32_t, KeyRef> open;
    std::unordered_map<std::uint32_t, KeyRef> overrides;
    std::uint32_t next = 0x1000;
};

HandleTable& Table()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

bool IsPredefined(std::uint32_t v) { return v >= kClassesRoot && v <= kUsers; }

// Handle values fit 32 bits; a predefined key may arrive sign-extended (as
// Windows defines it) or zero-extended (after a trip through a DWORD).
bool HandleValue(HKEY h, std::uint32_t* out)
{
    auto raw = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
    std::uint32_t hi = static_cast<std::uint32_t>(raw >> 32);
    std::uint32_t lo = static_cast<std::uint32_t>(raw);
    if (hi != 0 && !(hi == 0xFFFFFFFFu && lo >= 0x80000000u))
        return false;
    if (lo == 0)
        return false;
    *out = lo;
    return true;
}

KeyRef DefaultPredefined(std::uint32_t v)
{
    KeyRef r;
    r.access = KEY_ALL_ACCESS;
    switch (v) {
    case kClassesRoot:
        r.merged = true;
        break;
    case kCurrentUser:
        r.id = kUserHive;
        break;
    case kLocalMachine:
        r.id = kMachineHive;
        break;
    default:
        r.id = kUsersHive;
        break;
    }
    return r;
}

LONG Lookup(HKEY h, KeyRef* out)
{
    std::uint32_t v;
    if (!HandleValue(h, &v))
        return ERROR_INVALID_HANDLE;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    if (IsPredefined(v)) {
        auto it = t.overrides.find(v);
        *out = it != t.overrides.end() ? it->second : DefaultPredefined(v);
        return ERROR_SUCCESS;
    }
    auto it = t.open.find(v);
    if (it == t.open.end())
        return ERROR_INVALID_HANDLE;
    *out = it->second;
    return ERROR_SUCCESS;
}

LONG Insert(KeyRef ref, HKEY* out)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    if (t.open.size() >= 0x1000000)
        return ERROR_NOT_ENOUGH_MEMORY;
    // Values climb so a closed handle is not soon reused by another key.
    std::uint32_t v;
    do {
        v = t.next;
        t.next = t.next >= 0x7FFFFFF0u ? 0x1000u : t.next + 4;
    } while (t.open.count(v));
    t.open.emplace(v, std::move(ref));
    *out = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(v));
    return ERROR_SUCCESS;
}

REGSAM Normalize(REGSAM sam)
{
    if (sam & (MAXIMUM_ALLOWED | GENERIC_ALL))
        return KEY_ALL_ACCESS;
    REGSAM r = sam & 0x00FFFFFFu & ~static_cast<REGSAM>(KEY_WOW64_RES);
    if (sam & GENERIC_READ)
        r |= KEY_READ;
    if (sam & GENERIC_WRITE)
        r |= KEY_WRITE;
    if (sam & GENERIC_EXECUTE)
        r |= KEY_EXECUTE;
    return r;
}

bool Allows(const KeyRef& r, REGSAM need) { return (r.access & need) == need; }

// A subkey path: backslashes separate names and nothing else is special. A
// leading backslash is refused as Windows does, one trailing backslash is
// tolerated, and an empty name in between is an error.
LONG ParsePath(LPCWSTR s, std::vector<std::u16string>* out)
{
    out->clear();
    if (!s || !*s)
        return ERROR_SUCCESS;
    if (*s == u'\\')
        return ERROR_BAD_PATHNAME;
    std::u16string cur;
    const char16_t* p = s;
    for (;; ++p) {
        if (*p == u'\\' || *p == 0) {
            if (cur.empty()) {
                if (*p == 0)
                    break; // the one trailing backslash
                return ERROR_INVALID_PARAMETER;
            }
            if (cur.size() > kMaxKeyNameChars)
                return ERROR_INVALID_PARAMETER;
            out->push_back(std::move(cur));
            cur.clear();
            if (*p == 0)
                break;
            if (p[1] == 0)
                break;
        } else {
            cur.push_back(*p);
        }
    }
    return ERROR_SUCCESS;
}

std::u16string ValueName(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

bool IsHiveRoot(const KeyRef& r)
{
    return r.merged ? r.rel.empty() : (r.id == kMachineHive || r.id == kUserHive || r.id == kUsersHive);
}

// ---- the classes view ----

std::vector<std::u16string> ClassesPath(const std::vector<std::u16string>& rel, std::size_t count)
{
    std::vector<std::u16string> p = { u"Software", u"Classes" };
    p.insert(p.end(), rel.begin(), rel.begin() + static_cast<std::ptrdiff_t>(count));
    return p;
}

// The id of one side's key, or 0 when that side lacks it.
LONG Side(Session& s, KeyId hive, const std::vector<std::u16string>& rel, std::size_t count, KeyId* out)
{
    LONG err = s.Walk(hive, ClassesPath(rel, count), count + 2, out);
    if (err == ERROR_FILE_NOT_FOUND) {
        *out = 0;
        return ERROR_SUCCESS;
    }
    return err;
}

// The key a handle reads and writes values of: for the classes view, the
// user's key when there is one, else the machine's.
LONG Resolve(Session& s, const KeyRef& r, KeyId* out)
{
    if (!r.merged) {
        LONG err = s.KeyExists(r.id);
        if (err == ERROR_SUCCESS)
            *out = r.id;
        return err;
    }
    KeyId id;
    LONG err = Side(s, kUserHive, r.rel, r.rel.size(), &id);
    if (err == ERROR_SUCCESS && id == 0)
        err = Side(s, kMachineHive, r.rel, r.rel.size(), &id);
    if (err != ERROR_SUCCESS)
        return err;
    if (id == 0)
        return ERROR_KEY_DELETED;
    *out = id;
    return ERROR_SUCCESS;
}

KeyRef Child(const KeyRef& parent, const std::vector<std::u16string>& path, REGSAM access)
{
    KeyRef r;
    r.merged = parent.merged;
    r.id = parent.id;
    r.access = access;
    if (parent.merged) {
        r.rel = parent.rel;
        r.rel.insert(r.rel.end(), path.begin(), path.end());
    }
    return r;
}

// Finds an existing subkey; *out names it (a row for plain keys, a path for the view).
LONG OpenExisting(Session& s, const KeyRef& parent, const std::vector<std::u16string>& path, KeyRef* out, KeyId* target)
{
    KeyId pid;
    LONG err = Resolve(s, parent, &pid);
    if (err != ERROR_SUCCESS)
        return err;
    if (!parent.merged) {
        err = s.Walk(pid, path, path.size(), target);
        if (err == ERROR_SUCCESS)
            out->id = *target;
        return err;
    }
    err = Resolve(s, *out, target);
    return err == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : err;
}

// A new key below the classes view goes where its nearest existing parent
// is, the user's side first; with no parent there, to the machine's side.
LONG CreateMerged(Session& s, const std::vector<std::u16string>& rel, KeyId* out)
{
    bool created;
    for (std::size_t level = rel.size() - 1; level >= 1; --level) {
        for (KeyId hive : { kUserHive, kMachineHive }) {
            KeyId id;
            LONG err = Side(s, hive, rel, level, &id);
            if (err != ERROR_SUCCESS)
                return err;
            if (id != 0)
                return s.CreatePath(id, rel, level, out, &created);
        }
    }
    KeyId id;
    LONG err = s.CreatePath(kMachineHive, ClassesPath(rel, 0), 0, &id, &created);
    if (err != ERROR_SUCCESS)
        return err;
    return s.CreatePath(id, rel, 0, out, &created);
}

LONG MergedSubkeys(Session& s, const KeyRef& r, std::vector<SubkeyInfo>* out)
{
    out->clear();
    KeyId user, machine;
    LONG err = Side(s, kUserHive, r.rel, r.rel.size(), &user);
    if (err == ERROR_SUCCESS)
        err = Side(s, kMachineHive, r.rel, r.rel.size(), &machine);
    if (err != ERROR_SUCCESS)
        return err;
    if (!user && !machine)
        return ERROR_KEY_DELETED;
    if (user) {
        err = s.ListSubkeys(user, out);
        if (err != ERROR_SUCCESS)
            return err;
    }
    if (machine) {
        std::unordered_set<std::u16string> seen;
        for (const auto& k : *out)
            seen.insert(k.fold);
        std::vector<SubkeyInfo> more;
        err = s.ListSubkeys(machine, &more);
        if (err != ERROR_SUCCESS)
            return err;
        for (auto& k : more)
            if (!seen.count(k.fold))
                out->push_back(std::move(k));
    }
    return ERROR_SUCCESS;
}

// Runs one registry call in its own transaction; a write is durable once it returns.
template <typename F> LONG Transact(bool write, F&& body)
{
    try {
        Session s;
        LONG err = s.Open();
        if (err == ERROR_SUCCESS)
            err = s.Begin(write);
        if (err == ERROR_SUCCESS)
            err = body(s);
        if (err == ERROR_SUCCESS)
            err = s.Commit();
        return err;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

// Copies a name into a caller's buffer of *cch characters (terminator
// included); on a short buffer, reports the size needed.
LONG PutName(const std::u16string& name, LPWSTR buf, LPDWORD cch)
{
    if (*cch <= name.size()) {
        *cch = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(buf, name.data(), name.size() * sizeof(char16_t));
    buf[name.size()] = 0;
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

void PutFiletime(std::int64_t t, PFILETIME ft)
{
    if (!ft)
        return;
    ft->dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(t));
    ft->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(t) >> 32);
}

void EmptyClass(LPWSTR cls, LPDWORD cch)
{
    if (!cch)
        return;
    if (cls && *cch > 0)
        cls[0] = 0;
    *cch = 0;
}

LONG OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, bool create, PHKEY phkResult, LPDWORD disposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyRef parent;
    LONG err = Lookup(hKey, &parent);
    if (err != ERROR_SUCCESS)
        return err;
    std::vector<std::u16string> path;
    err = ParsePath(lpSubKey, &path);
    if (err != ERROR_SUCCESS)
        return err;

    std::uint32_t hv = 0;
    HandleValue(hKey, &hv);
    KeyRef ref = Child(parent, path, Normalize(sam));
    bool created = false;
    err = Transact(create, [&](Session& s) {
        KeyId target;
        LONG e = OpenExisting(s, parent, path, &ref, &target);
        if (e != ERROR_FILE_NOT_FOUND || !create)
            return e;
        if (!Allows(parent, KEY_CREATE_SUB_KEY))
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
        created = true;
        if (parent.merged)
            return CreateMerged(s, ref.rel, &target);
        KeyId pid;
        e = Resolve(s, parent, &pid);
        if (e != ERROR_SUCCESS)
            return e;
        bool made;
        e = s.CreatePath(pid, path, 0, &target, &made);
        if (e == ERROR_SUCCESS)
            ref.id = target;
        return e;
    });
    if (err != ERROR_SUCCESS)
        return err;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // A predefined key opened with no subkey stays the predefined handle.
    if (path.empty() && IsPredefined(hv)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return Insert(std::move(ref), phkResult);
}

// %NAME% replaced from the environment; unknown names stay as written.
std::u16string ExpandEnvironment(const std::u16string& in)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t end;
        if (in[i] == u'%' && (end = in.find(u'%', i + 1)) != std::u16string::npos && end > i + 1) {
            std::string name = kestrel::ToUtf8(std::u16string_view(in).substr(i + 1, end - i - 1));
            if (const char* v = std::getenv(name.c_str())) {
                out += kestrel::ToUtf16(v);
                i = end + 1;
                continue;
            }
            out.append(in, i, end - i);
            i = end;
            continue;
        }
        out.push_back(in[i++]);
    }
    return out;
}

DWORD TypeFlag(DWORD type)
{
    switch (type) {
    case REG_NONE:
        return RRF_RT_REG_NONE;
    case REG_SZ:
        return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
        return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
        return RRF_RT_REG_BINARY;
    case REG_DWORD:
        return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
        return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
        return RRF_RT_REG_QWORD;
    default:
        return 0;
    }
}

// RegGetValue's reshaping of stored data: expansion, terminators, size checks.
LONG ShapeForGet(DWORD flags, ValueData* v)
{
    if (v->type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
        std::u16string s(v->bytes.size() / 2, u'\0');
        if (!s.empty())
            std::memcpy(&s[0], v->bytes.data(), s.size() * 2);
        s = s.substr(0, s.find(u'\0'));
        s = ExpandEnvironment(s);
        s.push_back(u'\0');
        v->bytes.assign(reinterpret_cast<const char*>(s.data()), s.size() * 2);
        v->type = REG_SZ;
    }
    DWORD restrict = flags & RRF_RT_ANY;
    if (restrict != RRF_RT_ANY && !(TypeFlag(v->type)& restrict))
        return ERROR_UNSUPPORTED_TYPE;
    std::size_t n = v->bytes.size();
    if ((v->type == REG_DWORD && n != 4) || (v->type == REG_QWORD && n != 8))
        return ERROR_DATATYPE_MISMATCH;
    if (v->type == REG_BINARY&& restrict == RRF_RT_DWORD && n != 4)
        return ERROR_DATATYPE_MISMATCH;
    if (v->type == REG_BINARY&& restrict == RRF_RT_QWORD && n != 8)
        return ERROR_DATATYPE_MISMATCH;
    if (v->type == REG_SZ || v->type == REG_EXPAND_SZ || v->type == REG_MULTI_SZ) {
        std::string& b = v->bytes;
        if (b.size() % 2)
            b.push_back('\0');
        auto lastIsNul = [&b](std::size_t back) {
            return b.size() >= 2 * back && b[b.size() - 2 * back] == 0 && b[b.size() - 2 * back + 1] == 0;
        };
        if (!lastIsNul(1))
            b.append(2, '\0');
        if (v->type == REG_MULTI_SZ && b.size() > 2 && !lastIsNul(2))
            b.append(2, '\0');
    }
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
    struct _SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult)
{
    return OpenOrCreate(hKey, lpSubKey, MAXIMUM_ALLOWED, true, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult)
{
    // With no subkey the old call hands back the handle it was given.
    if (phkResult && (!lpSubKey || !*lpSubKey)) {
        KeyRef r;
        LONG err = Lookup(hKey, &r);
        *phkResult = err == ERROR_SUCCESS ? hKey : nullptr;
        return err;
    }
    return OpenOrCreate(hKey, lpSubKey, MAXIMUM_ALLOWED, false, phkResult, nullptr);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    std::uint32_t v;
    if (!HandleValue(hKey, &v))
        return ERROR_INVALID_HANDLE;
    if (IsPredefined(v))
        return ERROR_SUCCESS;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    return t.open.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    std::u16string name = ValueName(lpValueName);
    if (name.size() > kMaxValueNameChars)
        return ERROR_INVALID_PARAMETER;
    if (!Allows(r, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return Transact(true, [&](Session& s) {
        KeyId id;
        LONG e = Resolve(s, r, &id);
        return e == ERROR_SUCCESS ? s.SetValue(id, name, dwType, lpData, cbData) : e;
    });
}

LSTATUS WINAPI RegQueryValueExW(
    HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    if (!Allows(r, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::u16string name = ValueName(lpValueName);
    ValueData v;
    err = Transact(false, [&](Session& s) {
        KeyId id;
        LONG e = Resolve(s, r, &id);
        return e == ERROR_SUCCESS ? s.GetValue(id, name, &v) : e;
    });
    if (err != ERROR_SUCCESS)
        return err;
    DWORD size = static_cast<DWORD>(v.bytes.size());
    if (lpType)
        *lpType = v.type;
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size)
            std::memcpy(lpData, v.bytes.data(), size);
    }
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegGetValueW(
    HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData, LPDWORD pcbData)
{
    DWORD restrict = dwFlags & RRF_RT_ANY;
    if ((pvData && !pcbData) || restrict == 0)
        return ERROR_INVALID_PARAMETER;
    if ((restrict & RRF_RT_REG_EXPAND_SZ)&& restrict != RRF_RT_ANY && !(dwFlags & RRF_NOEXPAND))
        return ERROR_INVALID_PARAMETER;
    DWORD cap = pcbData ? *pcbData : 0;
    auto fail = [&](LONG e) {
        if ((dwFlags & RRF_ZEROONFAILURE) && pvData && cap)
            std::memset(pvData, 0, cap);
        return e;
    };

    KeyRef r;
    LONG err = Lookup(hkey, &r);
    if (err != ERROR_SUCCESS)
        return fail(err);
    std::vector<std::u16string> path;
    err = ParsePath(lpSubKey, &path);
    if (err != ERROR_SUCCESS)
        return fail(err);
    // The subkey is opened for this call only, so its own rights are all that count.
    if (path.empty() && !Allows(r, KEY_QUERY_VALUE))
        return fail(ERROR_ACCESS_DENIED);
    KeyRef sub = Child(r, path, KEY_READ);
    std::u16string name = ValueName(lpValue);
    ValueData v;
    err = Transact(false, [&](Session& s) {
        KeyId id;
        LONG e = path.empty() ? Resolve(s, r, &id) : OpenExisting(s, r, path, &sub, &id);
        return e == ERROR_SUCCESS ? s.GetValue(id, name, &v) : e;
    });
    if (err == ERROR_SUCCESS)
        err = ShapeForGet(dwFlags, &v);
    if (err != ERROR_SUCCESS)
        return fail(err);

    DWORD size = static_cast<DWORD>(v.bytes.size());
    if (pdwType)
        *pdwType = v.type;
    if (pvData) {
        if (cap < size) {
            *pcbData = size;
            return fail(ERROR_MORE_DATA);
        }
        if (size)
            std::memcpy(pvData, v.bytes.data(), size);
    }
    if (pcbData)
        *pcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (!Allows(r, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::u16string name = ValueName(lpValueName);
    return Transact(true, [&](Session& s) {
        KeyId id;
        LONG e = Resolve(s, r, &id);
        return e == ERROR_SUCCESS ? s.DeleteValue(id, name) : e;
    });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> path;
    err = ParsePath(lpSubKey, &path);
    if (err != ERROR_SUCCESS)
        return err;
    // Deleting a named subkey does not depend on the parent handle's rights;
    // deleting the handle's own key needs DELETE on it.
    if (path.empty() && (!Allows(r, DELETE) || IsHiveRoot(r)))
        return ERROR_ACCESS_DENIED;
    KeyRef sub = Child(r, path, KEY_ALL_ACCESS);
    return Transact(true, [&](Session& s) {
        KeyId id;
        LONG e = path.empty() ? Resolve(s, r, &id) : OpenExisting(s, r, path, &sub, &id);
        if (e != ERROR_SUCCESS)
            return e;
        bool any;
        e = s.HasSubkeys(id, &any);
        if (e != ERROR_SUCCESS)
            return e;
        return any ? static_cast<LONG>(ERROR_ACCESS_DENIED) : s.DeleteKey(id);
    });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    std::vector<std::u16string> path;
    err = ParsePath(lpSubKey, &path);
    if (err != ERROR_SUCCESS)
        return err;
    if (path.empty() && !Allows(r, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    KeyRef sub = Child(r, path, KEY_ALL_ACCESS);
    return Transact(true, [&](Session& s) {
        KeyId id;
        if (path.empty()) {
            // No subkey: empty the key but keep it.
            LONG e = Resolve(s, r, &id);
            return e == ERROR_SUCCESS ? s.DeleteContents(id) : e;
        }
        LONG e = OpenExisting(s, r, path, &sub, &id);
        return e == ERROR_SUCCESS ? s.DeleteKey(id) : e;
    });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
    LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (!lpName || !lpcchName || lpReserved)
        return ERROR_INVALID_PARAMETER;
    if (!Allows(r, KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    SubkeyInfo k;
    err = Transact(false, [&](Session& s) {
        if (r.merged) {
            std::vector<SubkeyInfo> all;
            LONG e = MergedSubkeys(s, r, &all);
            if (e != ERROR_SUCCESS)
                return e;
            if (dwIndex >= all.size())
                return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
            k = std::move(all[dwIndex]);
            return static_cast<LONG>(ERROR_SUCCESS);
        }
        LONG e = s.KeyExists(r.id);
        return e == ERROR_SUCCESS ? s.SubkeyAt(r.id, dwIndex, &k) : e;
    });
    if (err != ERROR_SUCCESS)
        return err;
    err = PutName(k.name, lpName, lpcchName);
    if (err != ERROR_SUCCESS)
        return err;
    EmptyClass(lpClass, lpcchClass);
    PutFiletime(k.mtime, lpftLastWriteTime);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
    LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    if (!Allows(r, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    ValueInfo v;
    err = Transact(false, [&](Session& s) {
        KeyId id;
        LONG e = Resolve(s, r, &id);
        return e == ERROR_SUCCESS ? s.ValueAt(id, dwIndex, &v) : e;
    });
    if (err != ERROR_SUCCESS)
        return err;
    DWORD size = static_cast<DWORD>(v.data.bytes.size());
    if (lpType)
        *lpType = v.data.type;
    LONG nameErr = PutName(v.name, lpValueName, lpcchValueName);
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (nameErr != ERROR_SUCCESS)
        return nameErr;
    if (lpData && size)
        std::memcpy(lpData, v.data.bytes.data(), size);
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
    LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
    LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    KeyRef r;
    LONG err = Lookup(hKey, &r);
    if (err != ERROR_SUCCESS)
        return err;
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    if (!Allows(r, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    std::int64_t mtime = 0;
    err = Transact(false, [&](Session& s) {
        KeyId id;
        LONG e = Resolve(s, r, &id);
        if (e != ERROR_SUCCESS)
            return e;
        std::vector<SubkeyInfo> list;
        e = r.merged ? MergedSubkeys(s, r, &list) : s.ListSubkeys(id, &list);
        if (e != ERROR_SUCCESS)
            return e;
        subkeys = static_cast<DWORD>(list.size());
        for (const auto& k : list)
            if (k.name.size() > maxSubkey)
                maxSubkey = static_cast<DWORD>(k.name.size());
        e = s.ValueStats(id, &values, &maxName, &maxData);
        return e == ERROR_SUCCESS ? s.KeyTime(id, &mtime) : e;
    });
    if (err != ERROR_SUCCESS)
        return err;
    EmptyClass(lpClass, lpcchClass);
    if (lpcSubKeys)
        *lpcSubKeys = subkeys;
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = maxSubkey;
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = values;
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    PutFiletime(mtime, lpftLastWriteTime);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOverridePredefKey(HKEY hKey, HKEY hNewHKey)
{
    std::uint32_t v;
    if (!HandleValue(hKey, &v) || !IsPredefined(v))
        return ERROR_INVALID_HANDLE;
    KeyRef target;
    if (hNewHKey) {
        LONG err = Lookup(hNewHKey, &target);
        if (err != ERROR_SUCCESS)
            return err;
    }
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    if (hNewHKey)
        t.overrides[v] = std::move(target);
    else
        t.overrides.erase(v);
    return ERROR_SUCCESS;
}
