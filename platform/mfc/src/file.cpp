/*
 * Implements three file classes with one interface. CFile works straight on a system handle and
 * turns failures into file exceptions, while Open reports them through its result. CStdioFile adds
 * line and text handling on top with a read-ahead buffer, so the handle can stand further on than
 * the caller's position; writing and seeking first call DropReadAhead to bring the two together.
 * CMemFile keeps the contents in a memory block instead, which it grows itself or borrows from the
 * caller through Attach.
 */
#include <afx.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

[[noreturn]] void ThrowLast(const CString& name)
{
    LONG err = (LONG)::GetLastError();
    // A failure without an error code must not be reported as success, so it gets a code that maps
    // to genericException.
    if (err == 0) err = ERROR_INVALID_FUNCTION;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, name);
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// A handle handed in is not closed by the destructor, though Close and Abort do close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
    CFileException e;
    // Open fills the local object, and its values go into a new exception, as the local one
    // doesn't outlive the throw.
    if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

// Returns FALSE on failure instead of throwing, with the reason in pError if one is given. A file
// already open is closed first, even when the new open then fails.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (pError) {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = 0;
        pError->m_strFileName = lpszFileName;
    }
    if (m_hFile != hFileNull) Abort();
    m_strFileName = lpszFileName;

    auto fail = [&](LONG err) {
        if (pError) {
            pError->m_lOsError = err;
            pError->m_cause = CFileException::OsErrorToException(err);
        }
        return FALSE;
    };
    if (!lpszFileName || !*lpszFileName) return fail(ERROR_INVALID_NAME);

    DWORD access = 0;
    // The low two bits hold one access mode, not separate flags; the value 3 is none of them and
    // is refused.
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
    }
    DWORD share = 0;
    // The share flags name what others are denied, whereas Windows wants what they are allowed, so
    // denying writes becomes FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone empties an existing file; with modeNoTruncate its contents stay. Without
    // modeCreate a missing file is an error.
    if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osNoBuffer) flags |= FILE_FLAG_NO_BUFFERING;
    if (nOpenFlags & osWriteThrough) flags |= FILE_FLAG_WRITE_THROUGH;
    if (nOpenFlags & osRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
    if (nOpenFlags & osSequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE h = ::CreateFileW(lpszFileName, access, share, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail((LONG)::GetLastError());
    m_hFile = h;
    // This handle was opened here, so the destructor must close it.
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// May return fewer bytes than asked for near the end of the file, and 0 at the end; only real
// failures throw.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    DWORD read = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) ThrowLast(m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    DWORD written = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) ThrowLast(m_strFileName);
    // A write that succeeds but comes up short is treated as a full disk.
    if (written != nCount) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (nFrom > end) AfxThrowInvalidArgException();
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LARGE_INTEGER distance, result;
    distance.QuadPart = lOff;
    result.QuadPart = 0;
    // nFrom is passed on unchanged, so begin, current and end must keep the values of FILE_BEGIN,
    // FILE_CURRENT and FILE_END.
    if (!::SetFilePointerEx(m_hFile, distance, &result, nFrom)) ThrowLast(m_strFileName);
    return (ULONGLONG)result.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LARGE_INTEGER distance, result;
    distance.QuadPart = 0;
    result.QuadPart = 0;
    // Moving by zero from the current place changes nothing and yields the position.
    if (!::SetFilePointerEx(m_hFile, distance, &result, FILE_CURRENT)) ThrowLast(m_strFileName);
    return (ULONGLONG)result.QuadPart;
}

ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!::GetFileSizeEx(m_hFile, &size)) ThrowLast(m_strFileName);
    return (ULONGLONG)size.QuadPart;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // Growing by writing is all the kernel layer offers; shrinking is not.
    ULONGLONG length = GetLength();
    if (dwNewLen < length) AfxThrowNotSupportedException();
    if (dwNewLen == length) return;
    // The position is saved because the zeros are appended at the end. Growing from 1000 to 10000
    // bytes writes 4096, 4096 and 808.
    ULONGLONG pos = GetPosition();
    Seek(0, end);
    static const char zeros[4096] = {};
    ULONGLONG left = dwNewLen - length;
    while (left) {
        UINT n = (UINT)std::min<ULONGLONG>(left, sizeof zeros);
        CFile::Write(zeros, n);
        left -= n;
    }
    Seek((LONGLONG)pos, begin);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull) return;
}

void CFile::Close()
{
    BOOL ok = TRUE;
    if (m_hFile != hFileNull) ok = ::CloseHandle(m_hFile);
    // The members are reset before a possible throw, so the destructor won't close the handle
    // again; the name is cleared last, since the exception needs it.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (!ok) ThrowLast(m_strFileName);
    m_strFileName.Empty();
}

// Like Close, but a failing CloseHandle is ignored, which lets destructors use it without
// throwing.
void CFile::Abort()
{
    if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    // ReverseFind gives -1 when a separator is absent, so a bare name starts at 0 and comes back
    // whole.
    int slash = std::max(m_strFileName.ReverseFind(u'\\'), m_strFileName.ReverseFind(u'/'));
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    // Only the last extension goes: "a.tar.gz" becomes "a.tar", and ".profile" becomes empty.
    int dot = name.ReverseFind(u'.');
    return dot >= 0 ? name.Left(dot) : name;
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName)
{
    if (!::DeleteFileW(lpszFileName)) ThrowLast(lpszFileName);
}

// ---------------------------------------------------------------------------

namespace {

// Maps single ANSI bytes to UTF-16 units. The table is filled once, on the first call, so that
// ReadUnit needs no conversion call per character.
const char16_t* AnsiTable()
{
    static char16_t table[256];
    static bool ready = [] {
        for (int i = 0; i < 256; ++i) {
            char b = (char)i;
            WCHAR w = 0;
            if (::MultiByteToWideChar(CP_ACP, 0, &b, 1, &w, 1) != 1) w = (WCHAR)i;
            table[i] = w;
        }
        return true;
    }();
    (void)ready;
    return table;
}

}  // namespace

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    // Closes here while the object is still a CStdioFile; the base destructor then finds no open
    // handle.
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_nBufPos = m_nBufLen = 0;
    // Text mode is the default; only typeBinary turns it off. It decides how ReadUnit and
    // WriteString treat characters and line ends.
    m_bText = !(nOpenFlags & typeBinary);
    return CFile::Open(lpszFileName, nOpenFlags & ~(UINT)(typeText | typeBinary | typeUnicode), pError);
}

// Moves the handle back over bytes read ahead but not yet used: with 1000 buffered and 100
// consumed it goes back 900. The base Seek is named explicitly, because this class's own Seek
// calls this method. The cast comes before the minus, as negating the unsigned difference would
// wrap.
void CStdioFile::DropReadAhead()
{
    if (m_nBufPos < m_nBufLen) CFile::Seek(-(LONGLONG)(m_nBufLen - m_nBufPos), current);
    m_nBufPos = m_nBufLen = 0;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    // Buffered bytes come first, as they precede the handle's position in the file. The rest is
    // read directly, and the bytes are raw, without text conversion.
    UINT fromBuffer = std::min(nCount, m_nBufLen - m_nBufPos);
    std::memcpy(lpBuf, m_buffer + m_nBufPos, fromBuffer);
    m_nBufPos += fromBuffer;
    if (fromBuffer == nCount) return nCount;
    return fromBuffer + CFile::Read((char*)lpBuf + fromBuffer, nCount - fromBuffer);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    // Without this the data would land after the bytes read ahead instead of at the caller's
    // position.
    DropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // An offset relative to current must count from the caller's position, not from the handle's.
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

// With the handle at 1000 and 900 bytes unread, the caller stands at 100.
ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - (m_nBufLen - m_nBufPos); }

ULONGLONG CStdioFile::GetLength() const { return CFile::GetLength(); }

void CStdioFile::Flush()
{
    if (m_hFile != hFileNull) DropReadAhead();
}

void CStdioFile::Close()
{
    m_nBufPos = m_nBufLen = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_nBufPos = m_nBufLen = 0;
    CFile::Abort();
}

// Delivers the next UTF-16 unit, or false at the end of the file. Binary files hold two bytes a
// unit, text files one ANSI byte a character.
bool CStdioFile::ReadUnit(WCHAR& ch)
{
    auto next = [this](unsigned char& b) {
        // Refills only when the buffer is used up; a read of 0 bytes is the end of the file.
        if (m_nBufPos == m_nBufLen) {
            m_nBufPos = 0;
            m_nBufLen = CFile::Read(m_buffer, sizeof m_buffer);
            if (m_nBufLen == 0) return false;
        }
        b = m_buffer[m_nBufPos++];
        return true;
    };
    unsigned char b0, b1;
    if (!m_bText) {
        if (!next(b0)) return false;
        if (!next(b1)) return false;  // a lone trailing byte is no character
        // Low byte first: 0x41 0x00 is 'A'.
        ch = (WCHAR)(b0 | (b1 << 8));
        return true;
    }
    if (!next(b0)) return false;
    if (b0 == '\r') {
        // "\r\n" reads as "\n"; a lone CR stays.
        if (next(b1)) {
            if (b1 == '\n') {
                ch = u'\n';
                return true;
            }
            // The byte after a lone CR belongs to the next call. The position is at least 1 here,
            // even right after a refill, so stepping back stays in the buffer.
            --m_nBufPos;
        }
    }
    ch = AnsiTable()[b0];
    return true;
}

// Keeps the newline in the text, unlike the CString form. nMax counts the null, so a longer line
// continues with the next call; nullptr means that nothing was read.
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0) AfxThrowInvalidArgException();
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    UINT n = 0;
    WCHAR ch;
    while (n + 1 < nMax && ReadUnit(ch)) {
        lpsz[n++] = ch;
        if (ch == u'\n') break;
    }
    lpsz[n] = u'\0';
    return n ? lpsz : nullptr;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    std::u16string line;
    // Tells an empty line, which returns TRUE with an empty string, from the end of the file. A
    // last line without a newline also counts.
    bool any = false;
    WCHAR ch;
    while (ReadUnit(ch)) {
        any = true;
        if (ch == u'\n') break;
        line += ch;
    }
    rString = CString(line);
    return any;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (!lpsz) AfxThrowInvalidArgException();
    // Binary mode writes the UTF-16 units as they are, without the null and without adding a CR.
    if (!m_bText) {
        Write(lpsz, (UINT)(wcslen(lpsz) * sizeof(WCHAR)));
        return;
    }
    std::u16string text;
    for (const WCHAR* p = lpsz; *p; ++p) {
        // The reverse of ReadUnit: "a\nb" is stored as "a\r\nb".
        if (*p == u'\n') text += u'\r';
        text += *p;
    }
    if (text.empty()) return;
    // The first call only measures, for a line may need more bytes than it has characters.
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    std::string bytes((size_t)n, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
    Write(bytes.data(), (UINT)bytes.size());
}

// ---------------------------------------------------------------------------

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes ? nGrowBytes : 1024) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { Close(); }

// Borrows the caller's block, which is neither freed nor enlarged here. With nGrowBytes 0 its
// contents count as the file and can be read at once; otherwise the file starts empty and writes
// fill the block up to its size.
void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

// Hands the block to the caller, who must release it from now on; one allocated by Grow comes from
// realloc and needs std::free. The object is left empty.
BYTE* CMemFile::Detach()
{
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return p;
}

void CMemFile::Grow(SIZE_T nNewSize)
{
    if (nNewSize <= m_nBufferSize) return;
    // A block that is borrowed, or has no growth step, can't be enlarged, so running out of room
    // throws.
    if (m_nGrowBytes == 0 || !m_bAutoDelete) AfxThrowMemoryException();
    SIZE_T size = m_nBufferSize;
    while (size < nNewSize) size += m_nGrowBytes;
    // Sizes rise in whole steps: from 1024 with a step of 1024, a need of 2500 gives 3072. The
    // result goes to a separate pointer, as the old block stays valid when realloc fails.
    BYTE* p = (BYTE*)std::realloc(m_lpBuffer, size);
    if (!p) AfxThrowMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    // Seek may leave the position beyond the end; this test also keeps the subtraction below from
    // wrapping.
    if (m_nPosition >= m_nFileSize) return 0;
    UINT n = (UINT)std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    Grow(m_nPosition + nCount);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition += nCount;
    // Overwriting in the middle must not shorten the file.
    m_nFileSize = std::max(m_nFileSize, m_nPosition);
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // -1 marks an unknown origin and is refused below.
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? (LONGLONG)m_nPosition : nFrom == end ? (LONGLONG)m_nFileSize : -1;
    if (base < 0) AfxThrowInvalidArgException();
    if (base + lOff < 0) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
    // Going past the end is allowed and changes neither size nor block.
    m_nPosition = (SIZE_T)(base + lOff);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    Grow((SIZE_T)dwNewLen);
    // The new part is cleared because the block may still hold old bytes from before a shrink.
    // Going from 100 to 300 clears 200 bytes.
    if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, (SIZE_T)dwNewLen - m_nFileSize);
    m_nFileSize = (SIZE_T)dwNewLen;
    // Shrinking keeps the block but pulls the position back to the new end.
    if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
}

void CMemFile::Close()
{
    // A borrowed block is left to its owner. Calling this again does no harm, since the pointer is
    // null by then.
    if (m_bAutoDelete) std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}
