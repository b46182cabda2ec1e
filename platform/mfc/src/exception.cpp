/*
 * Implements the exception classes: their message texts, the mapping of system errors to file
 * exception causes, and the functions that throw them. Exceptions travel as pointers, so a handler
 * catches a pointer and finishes with Delete(). ReportError asks GetErrorMessage for a text and
 * shows it in a message box, and the classes with a text of their own pass it through CopyMessage
 * into the caller's buffer. File errors keep both the general cause and the original error number.
 */
#include <afxwin.h>

#include <cerrno>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

namespace {

// Copies as much as fits and always ends the text with a null. Ten characters into a buffer of 5
// give 4 and the null, and the result is still TRUE; FALSE means there was no buffer to write to.
BOOL CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0) return FALSE;
    UINT n = (UINT)text.GetLength();
    if (n >= nMaxError) n = nMaxError - 1;
    for (UINT i = 0; i < n; ++i) lpszError[i] = text[(int)i];
    lpszError[n] = u'\0';
    return TRUE;
}

}  // namespace

void CException::Delete()
{
    // Just objects flagged for automatic deletion are freed, so handlers can call this on static
    // exceptions too. The pointer must not be used afterwards.
    if (m_bAutoDelete > 0) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // There is no text at this level: the outputs are cleared and FALSE sends ReportError on to
    // its fallbacks.
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = u'\0';
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    TCHAR text[512];
    // The exception's own text comes first, then the caller's message ID, then a fixed sentence.
    if (GetErrorMessage(text, 512)) return AfxMessageBox(text, nType);
    if (nMessageID) return AfxMessageBox(nMessageID, nType);
    return AfxMessageBox(u"No error message is available.", nType);
}

BOOL CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    return CopyMessage(DefaultMessage(), lpszError, nMaxError);
}

int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    // Many system codes fold into one cause, such as an existing file into accessDenied. Codes
    // without a case become genericException, so callers needing the detail must look at
    // m_lOsError.
    switch (lOsError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_ACCESS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case 16 /* ERROR_CURRENT_DIRECTORY */: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK:
    case 25 /* ERROR_SEEK */: return badSeek;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case 33 /* ERROR_LOCK_VIOLATION */: return lockViolation;
    case ERROR_DISK_FULL:
    case 39 /* ERROR_HANDLE_DISK_FULL */: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

int PASCAL CFileException::ErrnoToException(int nErrno)
{
    // The counterpart for C runtime error numbers; these are a separate numbering and must not be
    // passed to OsErrorToException.
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case EACCES:
    case EPERM:
    case EEXIST: return accessDenied;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EBADF: return invalidFile;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case ENOSPC: return diskFull;
    case EINVAL:
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    default: return genericException;
    }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    // Zero means success and returns normally, so the result of a call can be passed in without a
    // test.
    if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    // The errno value itself is passed in the system error argument, so that number is not a
    // Windows code here.
    if (nErrno != 0) AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    // Indexed by the cause, so the order must match the cause values: cause 2 picks "%1 was not
    // found." A new cause needs its text at the same place, and the range check below must cover
    // it.
    static const char16_t* const kText[] = {
        u"No error occurred.",
        u"An unexpected error occurred while accessing %1.",
        u"%1 was not found.",
        u"%1 contains an invalid path.",
        u"%1 could not be opened because there are too many open files.",
        u"Access to %1 was denied.",
        u"An invalid file handle was associated with %1.",
        u"%1 could not be removed because it is the current directory.",
        u"%1 could not be created because the directory is full.",
        u"Seek failed on %1.",
        u"A hardware I/O error was reported while accessing %1.",
        u"A sharing violation occurred while accessing %1.",
        u"A locking violation occurred while accessing %1.",
        u"Disk full while accessing %1.",
        u"An attempt was made to access %1 past its end.",
    };
    // A cause outside the table is reported as the generic error instead of reading past the
    // array.
    int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
    CString text = kText[cause];
    text.Replace(u"%1", m_strFileName.IsEmpty() ? u"an unnamed file" : m_strFileName.GetString());
    return CopyMessage(text, lpszError, nMaxError);
}

SCODE PASCAL COleException::Process(const CException* pAnyException)
{
    // An OLE exception keeps its own code and three other kinds have a fitting one. A null
    // pointer, a file exception or another kind gives E_UNEXPECTED.
    if (!pAnyException) return E_UNEXPECTED;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(COleException))) return ((const COleException*)pAnyException)->m_sc;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
    if (pAnyException->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
    return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    CString text;
    // Going through ULONG first makes a negative code unsigned before it is widened, so
    // E_OUTOFMEMORY prints as 0x8007000E.
    text.Format(u"OLE error 0x%08lX.", (unsigned long)(ULONG)m_sc);
    return CopyMessage(text, lpszError, nMaxError);
}

// The class library keeps one static object per kind for out-of-memory, so
// that reporting it needs no memory; its Delete() does nothing.
void AFXAPI AfxThrowMemoryException()
{
    static CMemoryException s_memory(FALSE);
    throw &s_memory;
}

void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AFXAPI AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AFXAPI AfxThrowResourceException() { throw new CResourceException; }
void AFXAPI AfxThrowUserException() { throw new CUserException; }

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AFXAPI AfxThrowOleException(SCODE sc)
{
    COleException* e = new COleException;
    // The code is set before the throw, as Process and GetErrorMessage read it from the object.
    e->m_sc = sc;
    throw e;
}

// Ends the process at once: no stack unwinding, no destructors and no exit handlers.
void AFXAPI AfxAbort() { std::abort(); }
