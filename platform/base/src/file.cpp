#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_internal.h"
#include "kestrel/errors.h"
#include "kestrel/kernel_object.h"
#include "kestrel/paths.h"
#include "kestrel/utf.h"
#include "winbase.h"

namespace kestrel {

std::string PathFromWide(std::u16string_view path)
{
    std::string out = ToUtf8(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

FileObject::~FileObject()
{
    if (fd >= 0)
        close(fd);
    if (deleteOnClose && !path.empty())
        unlink(path.c_str());
}

namespace {

// A missing file whose folder is missing too is "path not found", as Windows
// tells the two apart.
DWORD MissingError(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    std::string parent = path.substr(0, slash);
    return (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

DWORD ErrorForPath(int err, const std::string& path)
{
    if (err == ENOENT || err == ENOTDIR)
        return MissingError(path);
    return Win32ErrorFromErrno(err);
}

std::shared_ptr<FileObject> FileOf(HANDLE h)
{
    auto file = LookupHandleAs<FileObject>(h);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

bool ValidPath(LPCWSTR name, std::string& path)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    path = PathFromWide(name);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

}  // namespace

}  // namespace kestrel

using namespace kestrel;

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                                     DWORD flags, HANDLE)
{
    std::string path;
    if (!ValidPath(name, path))
        return INVALID_HANDLE_VALUE;
    bool read = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    bool write = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    int mode = (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    int extra;
    switch (disposition) {
    case CREATE_NEW: extra = O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: extra = O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: extra = 0; break;
    case OPEN_ALWAYS: extra = O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        extra = O_TRUNC;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if ((extra & (O_CREAT | O_TRUNC)) && mode == O_RDONLY)
        mode = O_RDWR;  // Windows creates and truncates whatever the access
    struct stat before;
    bool existed = stat(path.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path.c_str(), mode | extra | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        SetLastError(err == EEXIST ? DWORD(ERROR_FILE_EXISTS) : ErrorForPath(err, path));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->path = path;
    file->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    HANDLE h = InsertHandle(file);
    if (!h)
        return INVALID_HANDLE_VALUE;
    bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

extern "C" BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD n, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (read)
        *read = 0;
    if (overlapped || !read || (!buffer && n)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = FileOf(h);
    if (!file)
        return FALSE;
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::read(file->fd, static_cast<char*>(buffer) + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            *read = DWORD(done);
            return FailWithErrno(errno == EBADF ? EACCES : errno);
        }
        if (r == 0)
            break;
        done += size_t(r);
    }
    *read = DWORD(done);
    return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD n, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (written)
        *written = 0;
    if (overlapped || !written || (!buffer && n)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = FileOf(h);
    if (!file)
        return FALSE;
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(file->fd, static_cast<const char*>(buffer) + done, n - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            *written = DWORD(done);
            return FailWithErrno(errno == EBADF ? EACCES : errno);
        }
        done += size_t(w);
    }
    *written = DWORD(done);
    return TRUE;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = FileOf(h);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0)
        return FailWithErrno(errno);
    size->QuadPart = st.st_size;
    return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE h, LPDWORD high)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size))
        return INVALID_FILE_SIZE;
    if (high)
        *high = DWORD(ULONGLONG(size.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);  // lets a caller tell 0xFFFFFFFF from failure
    return DWORD(size.QuadPart);
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method)
{
    auto file = FileOf(h);
    if (!file)
        return FALSE;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
    if (base < 0 || (distance.QuadPart < 0 && base + distance.QuadPart < 0)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    off_t at = lseek(file->fd, base + distance.QuadPart, SEEK_SET);
    if (at < 0)
        return FailWithErrno(errno);
    if (newPosition)
        newPosition->QuadPart = at;
    return TRUE;
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG high, DWORD method)
{
    LARGE_INTEGER d, at;
    // Without a high part the distance is a signed 32-bit value.
    d.QuadPart = high ? LONGLONG((ULONGLONG(ULONG(*high)) << 32) | ULONG(distance)) : LONGLONG(distance);
    if (!SetFilePointerEx(h, d, &at, method))
        return INVALID_SET_FILE_POINTER;
    if (high)
        *high = LONG(ULONGLONG(at.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(at.QuadPart);
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR name)
{
    std::string path;
    if (!ValidPath(name, path))
        return FALSE;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(ErrorForPath(errno, path));
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR name)
{
    std::string path;
    if (!ValidPath(name, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(ErrorForPath(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

extern "C" BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES)
{
    std::string path;
    if (!ValidPath(name, path))
        return FALSE;
    if (mkdir(path.c_str(), 0777) != 0) {
        int err = errno;
        SetLastError(err == EEXIST ? DWORD(ERROR_ALREADY_EXISTS)
                     : err == ENOENT ? DWORD(ERROR_PATH_NOT_FOUND)
                                     : Win32ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

namespace kestrel {
namespace {

// A folder listing taken whole at FindFirstFile, handed out one entry a call.
class FindObject : public KernelObject {
public:
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// '*' any run, '?' one character; letters match without regard to case.
bool MatchesMask(std::u16string_view name, std::u16string_view mask)
{
    size_t n = 0, m = 0, starM = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == u'?' || FoldAscii(mask[m]) == FoldAscii(name[n]))) {
            ++m;
            ++n;
        } else if (starM != std::u16string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

bool FillFindData(const FindObject& find, const std::string& name, LPWIN32_FIND_DATAW data)
{
    struct stat st;
    if (stat((find.folder + "/" + name).c_str(), &st) != 0)
        return false;
    std::u16string wide = ToUtf16(name);
    if (wide.size() >= MAX_PATH)
        return false;
    memset(data, 0, sizeof(*data));
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    data->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : ULONGLONG(st.st_size);
    data->nFileSizeHigh = DWORD(size >> 32);
    data->nFileSizeLow = DWORD(size);
    // 100 ns steps since 1601.
    ULONGLONG written = (ULONGLONG(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL + st.st_mtim.tv_nsec / 100;
    data->ftLastWriteTime.dwLowDateTime = DWORD(written);
    data->ftLastWriteTime.dwHighDateTime = DWORD(written >> 32);
    memcpy(data->cFileName, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return true;
}

// The next entry that can still be described; entries removed since the
// listing are passed over.
bool HandOutNext(FindObject& find, LPWIN32_FIND_DATAW data)
{
    while (find.next < find.names.size()) {
        if (FillFindData(find, find.names[find.next++], data))
            return true;
    }
    return false;
}

}  // namespace
}  // namespace kestrel

extern "C" HANDLE WINAPI FindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data)
{
    std::string path;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!ValidPath(name, path))
        return INVALID_HANDLE_VALUE;
    auto find = std::make_shared<FindObject>();
    size_t slash = path.rfind('/');
    find->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::u16string mask = ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
    DIR* dir = opendir(find->folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? DWORD(ERROR_PATH_NOT_FOUND) : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    while (dirent* e = readdir(dir)) {
        if (MatchesMask(ToUtf16(e->d_name), mask))
            find->names.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(find->names.begin(), find->names.end(), [](const std::string& a, const std::string& b) {
        std::u16string x = ToUtf16(a), y = ToUtf16(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [](char16_t l, char16_t r) { return FoldAscii(l) < FoldAscii(r); });
    });
    if (!HandOutNext(*find, data)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return InsertHandle(find);
}

extern "C" BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data)
{
    auto find = LookupHandleAs<FindObject>(handle);
    if (!find || !data) {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!HandOutNext(*find, data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE handle)
{
    if (!LookupHandleAs<FindObject>(handle) || !RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
