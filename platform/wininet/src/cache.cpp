// The URL cache: one data file and one description file per URL in
// <state root>/urlcache, named by a hash of the URL. Both are written to a
// temporary name and renamed, so a reader in another process sees the old
// entry or the new one, never half of one. An opened stream reads a copy
// taken at open, so a later replacement does not change it.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kestrel/state_root.h"
#include "kestrel/utf.h"
#include "wininet.h"

namespace {

// The form an entry takes between Load or Store and the API functions. localFile and size are not
// written to the description: Load derives them from the data file each time.
struct Entry {
    std::u16string url;
    std::u16string localFile;
    std::u16string extension;
    std::u16string headers;
    // Holds for entries made by StoreUrlCacheEntry, which sets no type of its own.
    DWORD type = NORMAL_CACHE_ENTRY;
    FILETIME modified{};
    FILETIME expires{};
    FILETIME synced{};
    uint64_t size = 0;
};

// Runs before every access, so the folder normally exists already and the result of mkdir is
// ignored; a real failure shows up when a file in it cannot be opened. Only the last level is
// created, so the state root must exist. Mode 0700 keeps other users out.
std::string CacheFolder()
{
    std::string dir = kestrel::StateRoot() + "/urlcache";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Mixes in each character as two bytes, low then high, with the product wrapping at 64 bits. The
// result is a file name on disk shared between processes, so changing a constant or the byte order
// makes existing entries unreachable. Nothing is normalized: URLs that differ only in case are
// separate entries.
std::string KeyOf(const std::u16string& url)
{
    uint64_t h = 1469598103934665603ull;
    for (char16_t c : url) {
        h = (h ^ (c & 0xFF)) * 1099511628211ull;
        h = (h ^ (c >> 8)) * 1099511628211ull;
    }
    // Sixteen zero-padded hex digits and the terminator.
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

bool WriteAtomically(const std::string& path, const std::string& bytes)
{
    // The process id keeps temporary names apart between processes, and this counter keeps them
    // apart between threads of one process. The temporary file sits beside its target because
    // rename cannot cross file systems.
    static std::atomic<unsigned> serial{0};
    std::string temp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
    {
        // The inner block closes the stream before the rename, so buffered bytes reach the file
        // before it gets its final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.good())
            return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Leaves out untouched when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    // For an empty file this sets the fail bit on s, but str() still gives an empty string, so an
    // empty file counts as read.
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Packs both halves into one number so a time can be stored as plain decimal; FileTimeOf reverses
// it. High 1 and low 2 give 4294967298.
uint64_t FileTimeValue(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }
FILETIME FileTimeOf(uint64_t v) { return FILETIME{DWORD(v & 0xFFFFFFFF), DWORD(v >> 32)}; }

// The description: URL, extension, type, three times and the header length on
// their own lines, then the headers (UTF-8).
bool Store(const Entry& e, const std::string& data)
{
    std::string dir = CacheFolder();
    std::string key = KeyOf(e.url);
    std::string dataPath = dir + "/" + key + ".data";
    std::ostringstream meta;
    // Converted first because the length line before the headers counts UTF-8 bytes, not
    // characters: a header text of one "é" has length 2.
    std::string headers = kestrel::ToUtf8(e.headers);
    meta << kestrel::ToUtf8(e.url) << '\n'
         << kestrel::ToUtf8(e.extension) << '\n'
         << e.type << '\n'
         << FileTimeValue(e.modified) << ' ' << FileTimeValue(e.expires) << ' ' << FileTimeValue(e.synced) << '\n'
         << headers.size() << '\n'
         << headers;
    // Data first: a description is only ever seen with its data in place.
    return WriteAtomically(dataPath, data) && WriteAtomically(dir + "/" + key + ".meta", meta.str());
}

// Finds the entry by hash, confirms the URL, then parses the description in exactly the order
// Store writes it. With data null the data file is only checked and measured, not read. On failure
// e may be partly filled, so callers must discard it.
bool Load(const std::u16string& url, Entry& e, std::string* data)
{
    std::string dir = CacheFolder();
    std::string key = KeyOf(url);
    std::string meta;
    if (!ReadFile(dir + "/" + key + ".meta", meta))
        return false;
    std::istringstream in(meta);
    std::string line, extension;
    if (!std::getline(in, line) || kestrel::ToUtf16(line) != url)
        return false;  // another URL with the same hash
    // Read as a whole line because the extension may be empty; >> would skip the blank line and
    // take the type in its place.
    std::getline(in, extension);
    uint64_t modified = 0, expires = 0, synced = 0;
    size_t headerLength = 0;
    in >> e.type >> modified >> expires >> synced >> headerLength;
    // Drops the line break that >> leaves after the length; otherwise the headers would start one
    // byte early and lose their last byte.
    in.get();
    // Taken by count because headers contain line breaks of their own.
    std::string headers(headerLength, '\0');
    in.read(&headers[0], static_cast<std::streamsize>(headerLength));
    std::string dataPath = dir + "/" + key + ".data";
    struct stat st;
    // A description without its data file counts as no entry.
    if (stat(dataPath.c_str(), &st) != 0)
        return false;
    if (data && !ReadFile(dataPath, *data))
        return false;
    e.url = url;
    e.extension = kestrel::ToUtf16(extension);
    e.headers = kestrel::ToUtf16(headers);
    e.localFile = kestrel::ToUtf16(dataPath);
    e.modified = FileTimeOf(modified);
    e.expires = FileTimeOf(expires);
    e.synced = FileTimeOf(synced);
    // When the bytes were read, their own count is used, so size and content agree even if the
    // file was replaced after the stat.
    e.size = data ? data->size() : static_cast<uint64_t>(st.st_size);
    return true;
}

// Lays the entry out as the structure followed by its strings.
BOOL FillInfo(const Entry& e, LPINTERNET_CACHE_ENTRY_INFOW info, LPDWORD size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string* strings[] = {&e.url, &e.localFile, &e.headers, &e.extension};
    // In bytes, with a terminator for each string. Lengths of 20, 40, 0 and 3 characters add (21 +
    // 41 + 1 + 4) * 2 = 134 bytes to the structure.
    size_t needed = sizeof(INTERNET_CACHE_ENTRY_INFOW);
    for (auto* s : strings)
        needed += (s->size() + 1) * sizeof(char16_t);
    if (!info || *size < needed) {
        *size = static_cast<DWORD>(needed);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(info, 0, sizeof *info);
    info->dwStructSize = sizeof *info;
    char16_t* p = reinterpret_cast<char16_t*>(info + 1);
    // This order must match the order in strings above, since the loop pairs the two arrays by
    // index.
    LPWSTR* targets[] = {&info->lpszSourceUrlName, &info->lpszLocalFileName, &info->lpHeaderInfo,
                         &info->lpszFileExtension};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(p, strings[i]->c_str(), (strings[i]->size() + 1) * sizeof(char16_t));
        *targets[i] = p;
        p += strings[i]->size() + 1;
    }
    info->CacheEntryType = e.type;
    info->dwSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFF);
    info->dwSizeHigh = static_cast<DWORD>(e.size >> 32);
    info->LastModifiedTime = e.modified;
    info->ExpireTime = e.expires;
    info->LastSyncTime = e.synced;
    GetSystemTimeAsFileTime(&info->LastAccessTime);
    info->dwHeaderInfoSize = static_cast<DWORD>(e.headers.size() * sizeof(char16_t));
    *size = static_cast<DWORD>(needed);
    return TRUE;
}

// The whole data of an entry, held in memory until the stream is unlocked.
struct OpenStream {
    std::string bytes;
};

// Guards both the table and nextStream.
std::mutex streamsLock;
std::map<uintptr_t, std::shared_ptr<OpenStream>> streams;
// Only counts up, so the value of an unlocked handle is not given to the next stream and a stale
// handle is rejected.
uintptr_t nextStream = 0x7C000001;

// Returns shared ownership, so a read in progress keeps its bytes alive even if another thread
// unlocks the handle meanwhile.
std::shared_ptr<OpenStream> StreamOf(HANDLE h)
{
    std::lock_guard<std::mutex> lock(streamsLock);
    auto it = streams.find(reinterpret_cast<uintptr_t>(h));
    return it == streams.end() ? nullptr : it->second;
}

}  // namespace

namespace kestrel {

std::u16string StoreUrlCacheEntry(const std::u16string& url, const void* data, size_t size,
                                  const std::string& headers)
{
    Entry e;
    e.url = url;
    e.headers = ToUtf16(headers);
    GetSystemTimeAsFileTime(&e.synced);
    size_t dot = url.find_last_of(u"./?#");
    if (dot != std::u16string::npos && url[dot] == '.')
        e.extension = url.substr(dot + 1);
    if (!Store(e, std::string(static_cast<const char*>(data), size)))
        return {};
    return ToUtf16(CacheFolder() + "/" + KeyOf(url) + ".data");
}

}  // namespace kestrel

INTERNETAPI_(BOOL) CommitUrlCacheEntryW(LPCWSTR url, LPCWSTR localFile, FILETIME expires, FILETIME modified,
                                       DWORD type, LPWSTR headers, DWORD cchHeaders, LPCWSTR extension,
                                       LPCWSTR originalUrl)
{
    if (!url || !*url) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string data;
    // The file's content is copied into the cache, and the caller's own file is left in place. A
    // null or empty name commits an entry with no data.
    if (localFile && *localFile && !ReadFile(kestrel::ToUtf8(localFile), data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    Entry e;
    e.url = url;
    e.type = type ? type : NORMAL_CACHE_ENTRY;
    e.modified = modified;
    e.expires = expires;
    GetSystemTimeAsFileTime(&e.synced);
    // A count of zero means the headers are null-terminated; otherwise exactly cchHeaders
    // characters are taken.
    if (headers)
        e.headers = cchHeaders ? std::u16string(headers, cchHeaders) : std::u16string(headers);
    if (extension)
        e.extension = extension;
    if (!Store(e, data)) {
        // Store does not say why it failed, so every write failure is reported with this one code.
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

INTERNETAPI_(BOOL) GetUrlCacheEntryInfoW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW info, LPDWORD size)
{
    Entry e;
    if (!url || !Load(url, e, nullptr)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return FillInfo(e, info, size);
}

INTERNETAPI_(BOOL) DeleteUrlCacheEntryW(LPCWSTR url)
{
    Entry e;
    // Loading first confirms the URL, so an entry of another URL with the same hash is not
    // deleted.
    if (!url || !Load(url, e, nullptr)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::string base = CacheFolder() + "/" + KeyOf(url);
    // The reverse of the order in Store: with the description gone first, no reader finds a
    // description whose data has been removed.
    unlink((base + ".meta").c_str());
    unlink((base + ".data").c_str());
    return TRUE;
}

INTERNETAPI_(HANDLE) RetrieveUrlCacheEntryStreamW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW info, LPDWORD size,
                                                 BOOL randomRead, DWORD reserved)
{
    Entry e;
    auto stream = std::make_shared<OpenStream>();
    if (!url || !Load(url, e, &stream->bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Comes before the handle is made, so a size query or a short buffer leaves no stream to
    // unlock. The info buffer is therefore required here, not optional.
    if (!FillInfo(e, info, size))
        return nullptr;
    std::lock_guard<std::mutex> lock(streamsLock);
    uintptr_t h = nextStream++;
    streams[h] = stream;
    return reinterpret_cast<HANDLE>(h);
}

INTERNETAPI_(BOOL) ReadUrlCacheEntryStream(HANDLE h, DWORD location, LPVOID buffer, LPDWORD length, DWORD reserved)
{
    auto stream = StreamOf(h);
    if (!stream) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A location equal to the size is allowed and reads 0 bytes. Rejecting larger ones keeps the
    // unsigned subtraction below from wrapping.
    if (!length || (!buffer && *length) || location > stream->bytes.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // At location 8 of a 10-byte stream, a request for 4 bytes gives 2.
    size_t n = std::min<size_t>(*length, stream->bytes.size() - location);
    if (n)
        std::memcpy(buffer, stream->bytes.data() + location, n);
    *length = static_cast<DWORD>(n);
    return TRUE;
}

INTERNETAPI_(BOOL) UnlockUrlCacheEntryStream(HANDLE h, DWORD reserved)
{
    std::lock_guard<std::mutex> lock(streamsLock);
    // Erasing drops the table's reference; the bytes are freed once no read still holds them. A
    // second unlock of the same handle finds nothing and fails.
    if (!streams.erase(reinterpret_cast<uintptr_t>(h))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
