#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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
