// The class library's core: objects and runtime classes, exceptions, files,
// strings and collections, and the module-state calls they rest on.
#pragma once

#include <cstdio>

#include <windows.h>

#include "afxstr.h"

#define AFXAPI
#define AFX_CDECL
#define AFX_API
#define AFX_EXT_CLASS
#define AFX_STATIC_DATA
#define AFX_NOVTABLE
#define AFX_MSG_CALL
#define PASCAL
#ifndef afx_msg
#define afx_msg
#endif
#ifndef UNUSED_ALWAYS
// The cast to void counts as a use, which quiets unused-parameter warnings; the argument is still
// evaluated.
#define UNUSED_ALWAYS(x) (void)(x)
#endif
#ifndef UNUSED
#define UNUSED(x) (void)(x)
#endif

// Diagnostics are compiled out, as in a release build of the class library:
// ASSERT does not evaluate, VERIFY evaluates and ignores, TRACE prints nothing.
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
// The arguments vanish before compilation, so a side effect placed in any of these macros does not
// happen.
#define ASSERT_VALID(pOb) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define DEBUG_ONLY(f) ((void)0)
// A real function with an empty body: unlike the TRACE macros, its arguments are evaluated at each
// call.
inline void AFX_CDECL AfxTrace(LPCTSTR, ...) {}
#define TRACE(...) ((void)0)
#define TRACE0(sz) ((void)0)
#define TRACE1(sz, p1) ((void)0)
#define TRACE2(sz, p1, p2) ((void)0)
#define TRACE3(sz, p1, p2, p3) ((void)0)
// Unlike ASSERT this stays active: the condition is evaluated once and a false one throws. The
// do/while makes it a single statement, so it can stand unbraced between if and else.
#define ENSURE(cond) do { if (!(cond)) AfxThrowInvalidArgException(); } while (0)
#define ENSURE_ARG(cond) ENSURE(cond)
#define ENSURE_VALID(p) ENSURE((p) != NULL)

// An empty type that exists only so POSITION is a pointer type of its own; a POSITION is a token
// to hand back, not something to read through.
struct __POSITION {};
typedef __POSITION* POSITION;
// Differs from NULL, so the two can serve as separate markers.
#define BEFORE_START_POSITION ((POSITION)-1L)

class CObject;
class CArchive;
class CDumpContext;

// ---------------------------------------------------------------------------
// Runtime classes

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF for classes implemented as DYNAMIC or DYNCREATE; IMPLEMENT_SERIAL stores the number
    // it is given.
    UINT m_wSchema;
    // NULL for classes implemented with IMPLEMENT_DYNAMIC, so test it before calling through it.
    CObject*(PASCAL* m_pfnCreateObject)();
    // Links each class to the one named as its base in the IMPLEMENT macro, which need not be the
    // direct C++ base.
    CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Every class given an IMPLEMENT_DYNAMIC/DYNCREATE/SERIAL in this module
    // is found by its name.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    static CRuntimeClass* PASCAL FromName(LPCWSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCWSTR lpszClassName);

    // IMPLEMENT_RUNTIMECLASS fills the six data members by position and sets this one to NULL, so
    // adding or reordering members means changing that macro too.
    CRuntimeClass* m_pNextClass;
};

// Each IMPLEMENT macro defines one static object of this type, whose constructor receives the
// class during static initialisation. The order across source files is not fixed, so a derived
// class may arrive before its base.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

// Pastes the name, so RUNTIME_CLASS(CFile) becomes &CFile::classCFile with const cast away. A
// class without its own DECLARE macro has no such member, and a qualified name such as ns::CFoo
// cannot be pasted.
#define RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))

// Leaves the access at public, so members after it are public until the next specifier. The
// override needs a base that already declares GetRuntimeClass, which means deriving from CObject.
#define DECLARE_DYNAMIC(class_name)                     \
public:                                                 \
    static const CRuntimeClass class##class_name;       \
    virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* PASCAL CreateObject();

// Declares the same members as DECLARE_DYNCREATE; the two kinds differ only in the schema their
// IMPLEMENT macros store.
#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// Defines the static class object, its registration and GetRuntimeClass, so it belongs in exactly
// one source file. IMPLEMENT_DYNAMIC(CFile, CObject) yields the name "CFile", schema 0xFFFF, no
// creator and CObject::classCObject as base.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                              \
    const CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class class_name), \
                                                         wSchema, pfnNew, RUNTIME_CLASS(base_class_name), \
                                                         NULL};                                           \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                            \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

// The creator uses plain new, so the class must be concrete and have a default constructor.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                        \
    CObject* PASCAL class_name::CreateObject() { return new class_name; }       \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                  \
    CObject* PASCAL class_name::CreateObject() { return new class_name; }       \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// The top bit of a 32-bit schema, to be combined with a version: VERSIONABLE_SCHEMA | 2 is
// 0x80000002.
#define VERSIONABLE_SCHEMA (0x80000000)

// Root of the runtime-class chain. GetRuntimeClass is virtual, so an object reports the most
// derived class that used the macros; a subclass without them reports its nearest base that did.
// Construction and copying are protected, so a bare CObject cannot be created or copied from
// outside.
class CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;
    virtual void Serialize(CArchive& ar) {}
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext& dc) const {}

    // Declared by hand, because the override in DECLARE_DYNAMIC has nothing to override at the
    // root.
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
// Both casts are C-style and compile even for unrelated or merely forward-declared types, so the
// full class definition should be visible where this is used.
#define DYNAMIC_DOWNCAST(class_name, object) \
    ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), (CObject*)(object)))
// No check at run time: the caller must already know the object's type.
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// ---------------------------------------------------------------------------
// Exceptions: thrown as pointers; the catcher calls Delete().

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    void Delete();
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

// Subclasses replace only DefaultMessage; GetErrorMessage is overridden once, here.
class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

protected:
    virtual LPCTSTR DefaultMessage() const { return u"An unknown error has occurred."; }
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
protected:
    // A string literal, so supplying this text needs no allocation while memory is short.
    LPCTSTR DefaultMessage() const override { return u"Out of memory."; }
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    explicit CNotSupportedException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
protected:
    LPCTSTR DefaultMessage() const override { return u"An unsupported operation was attempted."; }
};

class CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
protected:
    LPCTSTR DefaultMessage() const override { return u"Encountered an improper argument."; }
};

class CResourceException : public CSimpleException {
    DECLARE_DYNAMIC(CResourceException)
public:
    explicit CResourceException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
protected:
    LPCTSTR DefaultMessage() const override { return u"A required resource was unavailable."; }
};

// Does not override DefaultMessage, so its default text is the general one from CSimpleException.
class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    explicit CUserException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    // The library's own numbering, kept in m_cause; the system's error number goes separately in
    // m_lOsError, where -1 is the default when none is supplied.
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };
    explicit CFileException(int cause = CFileException::none, LONG lOsError = -1, LPCTSTR lpszArchiveName = NULL)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
    {
    }
    static int PASCAL OsErrorToException(LONG lOsError);
    static int PASCAL ErrnoToException(int nErrno);
    static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);
    static void PASCAL ThrowErrno(int nErrno, LPCTSTR lpszFileName = NULL);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    COleException() : m_sc(S_OK) {}
    static SCODE PASCAL Process(const CException* pAnyException);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

    SCODE m_sc;
};

// The compiler treats code after a call to these as unreachable, so their definitions must throw
// or end the process on every path.
[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] void AFXAPI AfxThrowResourceException();
[[noreturn]] void AFXAPI AfxThrowUserException();
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = NULL);
[[noreturn]] void AFXAPI AfxThrowOleException(SCODE sc);
[[noreturn]] void AFXAPI AfxAbort();

// The exception caught by CATCH is deleted at END_CATCH unless it is
// thrown on with THROW_LAST.
struct AFX_EXCEPTION_LINK {
    CException* m_pException = nullptr;
    // Runs when the block opened by TRY is left, also by a return or a new exception from the
    // handler. The object therefore stays valid throughout the handler but must not be kept beyond
    // it.
    ~AFX_EXCEPTION_LINK()
    {
        if (m_pException) m_pException->Delete();
    }
};

// Opens two scopes, which END_CATCH or END_TRY closes. The link sits outside the try so that it is
// still alive in the handlers.
#define TRY                                 \
    {                                       \
        AFX_EXCEPTION_LINK _afxExceptionLink; \
        try {
// Catches by pointer, so a base class also takes derived exceptions; put the most derived class
// first and wider ones in later AND_CATCH blocks.
#define CATCH(class, e)                     \
        }                                   \
        catch (class* e)                    \
        {                                   \
            _afxExceptionLink.m_pException = e;
#define AND_CATCH(class, e)                 \
        }                                   \
        catch (class* e)                    \
        {                                   \
            _afxExceptionLink.m_pException = e;
#define END_CATCH \
        }         \
    }
// Covers pointers to CException and its subclasses only; a std::exception passes through.
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) AND_CATCH(CException, e)
#define END_CATCH_ALL END_CATCH
// Ends a TRY that has no handler: a CException is swallowed and deleted, and execution continues
// after the block.
#define END_TRY                   \
        }                         \
        catch (CException * e)    \
        {                         \
            _afxExceptionLink.m_pException = e; \
        }                         \
    }
// Throws with the static type of e: a CFileException held in a CException* variable is then caught
// by CATCH_ALL but not by CATCH(CFileException, e).
#define THROW(e) throw e
// Clears the link first, or its destructor would delete the exception while it travels on. The
// bare throw keeps the original pointer type, which THROW(e) may lose. It works only within a
// handler, where the link is in scope.
#define THROW_LAST()                          \
    do {                                      \
        _afxExceptionLink.m_pException = nullptr; \
        throw;                                \
    } while (0)

// ---------------------------------------------------------------------------
// Files. Paths are Linux paths in UTF-16; a backslash is taken as '/'.

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    // Access is a value in the low two bits and sharing a value in bits 4 to 6, not separate
    // flags: shareDenyRead (0x30) contains the bits of shareExclusive and shareDenyWrite, so mask
    // with 0x70 and compare. modeRead and shareCompat are zero and cannot be tested with &.
    // modeCreate | modeWrite is 0x1001.
    enum OpenFlags {
        modeRead = 0x00000,
        modeWrite = 0x00001,
        modeReadWrite = 0x00002,
        shareCompat = 0x00000,
        shareExclusive = 0x00010,
        shareDenyWrite = 0x00020,
        shareDenyRead = 0x00030,
        shareDenyNone = 0x00040,
        modeNoInherit = 0x00080,
        typeUnicode = 0x00400,
        modeCreate = 0x01000,
        modeNoTruncate = 0x02000,
        typeText = 0x04000,
        typeBinary = 0x08000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE hFile);
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);  // throws CFileException
    ~CFile() override;

    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    // Goes through the virtual Seek, so CStdioFile and CMemFile use their own versions.
    ULONGLONG SeekToEnd() { return Seek(0, CFile::end); }
    void SeekToBegin() { Seek(0, CFile::begin); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual void Close();
    virtual void Abort();
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileTitle() const;
    virtual void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }
    // Lets a CFile be passed where a HANDLE is expected; ownership does not move with it.
    operator HANDLE() const { return m_hFile; }

    static void PASCAL Remove(LPCTSTR lpszFileName);

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// Line-oriented text files. typeText (the default): bytes in the ANSI code
// page, "\r\n" read as "\n" and "\n" written as "\r\n". typeBinary: the
// characters are stored as 16-bit units as they stand. ReadString(CString&)
// gives the line without its "\n" and FALSE only when nothing was left.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    virtual BOOL ReadString(CString& rString);
    virtual void WriteString(LPCTSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream;  // always NULL: the file is read through m_hFile

private:
    // Private to this class, like the buffer below, so derived classes must read through the
    // public methods.
    bool ReadUnit(WCHAR& ch);
    void DropReadAhead();
    // Starts as text, matching typeText as the default.
    bool m_bText = true;
    // Holds bytes taken from m_hFile ahead of the caller, so the handle's own position can differ
    // from the one the caller sees; mixing direct handle calls with these methods would lose the
    // place.
    unsigned char m_buffer[4096];
    UINT m_nBufPos = 0;
    UINT m_nBufLen = 0;
};

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    BYTE* Detach();

    // A memory file has no path to open, so this fails every time and leaves any CFileException
    // passed in untouched.
    BOOL Open(LPCTSTR, UINT, CFileException* = NULL) override { return FALSE; }
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    void Close() override;
    // Nothing separates giving up from closing here, so Abort has the same effect on the buffer as
    // Close.
    void Abort() override { Close(); }

private:
    void Grow(SIZE_T nNewSize);
    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    // Capacity of the buffer, kept apart from m_nFileSize, the length GetLength reports, so a file
    // can be shorter than its storage.
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};

// ---------------------------------------------------------------------------
// Module state (the full set is in afxwin.h)

HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AFXAPI AfxGetInstanceHandle();
// Items count from 0: with the default separator, item 1 of "New\nOpen\nSave" is "Open".
BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep = u'\n');

#include "afxcoll.h"
