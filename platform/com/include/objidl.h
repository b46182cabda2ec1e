// Storage and enumeration interfaces: IMalloc, IEnumUnknown, IEnumString,
// ISequentialStream, IStream, IPersist, IPersistStream, IBindCtx, IMoniker,
// IRunningObjectTable.
#pragma once

#include "unknwn.h"

// Declares the memory, enumeration, stream, persistence, bind-context and moniker contracts as
// abstract classes, each followed by an IID constant and a KESTREL_UUIDOF line that must carry the
// same GUID. The moniker calls that bind or parse take an IBindCtx, which leads to the running
// object table; that table is in turn looked up by moniker. Monikers can be stored in a stream
// because IMoniker derives from IPersistStream. Method table slots follow declaration order after
// those of the base, so a method moved or inserted here breaks callers built against the old
// order. The forward declarations let interfaces that refer to each other do so by pointer.
struct IStream;
struct IStorage;
struct IMoniker;
struct IEnumMoniker;
struct IRunningObjectTable;
struct IEnumString;

// The three IUnknown methods take slots 0 to 2, so Alloc is slot 3 and HeapMinimize slot 8.
struct IMalloc : public IUnknown {
    STDMETHOD_(void*, Alloc)(SIZE_T cb) PURE;
    STDMETHOD_(void*, Realloc)(void* pv, SIZE_T cb) PURE;
    STDMETHOD_(void, Free)(void* pv) PURE;
    STDMETHOD_(SIZE_T, GetSize)(void* pv) PURE;
    // An int rather than a BOOL, because the contract has three answers: 1 for a block of this
    // allocator, 0 for a foreign one, -1 when it cannot tell.
    STDMETHOD_(int, DidAlloc)(void* pv) PURE;
    STDMETHOD_(void, HeapMinimize)() PURE;
};
typedef IMalloc* LPMALLOC;
// DEFINE_OLEGUID takes only the first three fields, since OLE's own IDs share the tail
// C000-000000000046. The text form in the next line has to agree with it.
DEFINE_OLEGUID(IID_IMalloc, 0x00000002, 0, 0);
KESTREL_UUIDOF(IMalloc, "00000002-0000-0000-C000-000000000046")

struct IEnumUnknown : public IUnknown {
    // Fewer than celt items is a success with S_FALSE, so loops must test for S_OK or use the
    // fetched count. The caller releases each pointer it receives.
    STDMETHOD(Next)(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumUnknown** ppenum) PURE;
};
typedef IEnumUnknown* LPENUMUNKNOWN;
DEFINE_OLEGUID(IID_IEnumUnknown, 0x00000100, 0, 0);
KESTREL_UUIDOF(IEnumUnknown, "00000100-0000-0000-C000-000000000046")

struct IEnumString : public IUnknown {
    // Each string handed out is the caller's to free with CoTaskMemFree.
    STDMETHOD(Next)(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumString** ppenum) PURE;
};
typedef IEnumString* LPENUMSTRING;
DEFINE_OLEGUID(IID_IEnumString, 0x00000101, 0, 0);
KESTREL_UUIDOF(IEnumString, "00000101-0000-0000-C000-000000000046")

struct ISequentialStream : public IUnknown {
    // Reaching the end of the data is not necessarily a failure code: the count in pcbRead, not
    // the HRESULT alone, tells how many bytes of pv are valid.
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) PURE;
};
// Spelled out in full because this ID lies outside the OLE range that DEFINE_OLEGUID covers.
DEFINE_GUID(IID_ISequentialStream, 0x0c733a30, 0x2a1c, 0x11ce, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d);
KESTREL_UUIDOF(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D")

typedef struct tagSTATSTG {
    // Allocated by Stat with the task allocator and freed by the caller; STATFLAG_NONAME asks Stat
    // to leave it out, which spares both steps.
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
} STATSTG;

typedef enum tagSTGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 } STGTY;
typedef enum tagSTREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 } STREAM_SEEK;
typedef enum tagSTATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 } STATFLAG;
typedef enum tagSTGC {
    STGC_DEFAULT = 0,
    STGC_OVERWRITE = 1,
    STGC_ONLYIFCURRENT = 2,
    STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4,
    STGC_CONSOLIDATE = 8
} STGC;

// Read and Write come from ISequentialStream in slots 3 and 4, so Seek starts this interface's own
// methods at slot 5.
struct IStream : public ISequentialStream {
    // The move is signed so that it can go backwards from the current position or the end. A move
    // of 0 from STREAM_SEEK_CUR changes nothing and reports the present position.
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) PURE;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) PURE;
    // Copies from this stream's current position to that of pstm and advances both, so a caller
    // that wants the whole content seeks to the start first.
    STDMETHOD(CopyTo)(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) PURE;
    STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
    // The clone shares the bytes but has a seek position of its own, which starts where this
    // stream's stands.
    STDMETHOD(Clone)(IStream** ppstm) PURE;
};
typedef IStream* LPSTREAM;
DEFINE_OLEGUID(IID_IStream, 0x0000000c, 0, 0);
KESTREL_UUIDOF(IStream, "0000000C-0000-0000-C000-000000000046")

struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) PURE;
};
typedef IPersist* LPPERSIST;
DEFINE_OLEGUID(IID_IPersist, 0x0000010c, 0, 0);
KESTREL_UUIDOF(IPersist, "0000010C-0000-0000-C000-000000000046")

struct IPersistStream : public IPersist {
    // Answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so SUCCEEDED
    // cannot tell them apart.
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(IStream* pStm) PURE;
    // fClearDirty is FALSE when saving a copy elsewhere, so that the object still counts as
    // changed against its own storage.
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) PURE;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) PURE;
};
typedef IPersistStream* LPPERSISTSTREAM;
DEFINE_OLEGUID(IID_IPersistStream, 0x00000109, 0, 0);
KESTREL_UUIDOF(IPersistStream, "00000109-0000-0000-C000-000000000046")

typedef struct tagBIND_OPTS {
    // Set by the caller to the size of its structure before GetBindOptions too, since it bounds
    // what may be written there.
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
} BIND_OPTS, *LPBIND_OPTS;

struct IBindCtx : public IUnknown {
    STDMETHOD(RegisterObjectBound)(IUnknown* punk) PURE;
    STDMETHOD(RevokeObjectBound)(IUnknown* punk) PURE;
    STDMETHOD(ReleaseBoundObjects)() PURE;
    STDMETHOD(SetBindOptions)(BIND_OPTS* pbindopts) PURE;
    STDMETHOD(GetBindOptions)(BIND_OPTS* pbindopts) PURE;
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** pprot) PURE;
    STDMETHOD(RegisterObjectParam)(LPOLESTR pszKey, IUnknown* punk) PURE;
    STDMETHOD(GetObjectParam)(LPOLESTR pszKey, IUnknown** ppunk) PURE;
    STDMETHOD(EnumObjectParam)(IEnumString** ppenum) PURE;
    STDMETHOD(RevokeObjectParam)(LPOLESTR pszKey) PURE;
};
typedef IBindCtx* LPBC;
typedef IBindCtx* LPBINDCTX;
DEFINE_OLEGUID(IID_IBindCtx, 0x0000000e, 0, 0);
KESTREL_UUIDOF(IBindCtx, "0000000E-0000-0000-C000-000000000046")

struct IEnumMoniker : public IUnknown {
    STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMoniker** ppenum) PURE;
};
DEFINE_OLEGUID(IID_IEnumMoniker, 0x00000102, 0, 0);
KESTREL_UUIDOF(IEnumMoniker, "00000102-0000-0000-C000-000000000046")

struct IRunningObjectTable : public IUnknown {
    // The value stored in pdwRegister is the key that Revoke and NoteChangeTime take later; the
    // registrant has to keep it.
    STDMETHOD(Register)(DWORD grfFlags, IUnknown* punkObject, IMoniker* pmkObjectName, DWORD* pdwRegister) PURE;
    STDMETHOD(Revoke)(DWORD dwRegister) PURE;
    STDMETHOD(IsRunning)(IMoniker* pmkObjectName) PURE;
    STDMETHOD(GetObject)(IMoniker* pmkObjectName, IUnknown** ppunkObject) PURE;
    STDMETHOD(NoteChangeTime)(DWORD dwRegister, FILETIME* pfiletime) PURE;
    STDMETHOD(GetTimeOfLastChange)(IMoniker* pmkObjectName, FILETIME* pfiletime) PURE;
    STDMETHOD(EnumRunning)(IEnumMoniker** ppenumMoniker) PURE;
};
DEFINE_OLEGUID(IID_IRunningObjectTable, 0x00000010, 0, 0);
KESTREL_UUIDOF(IRunningObjectTable, "00000010-0000-0000-C000-000000000046")

struct IMoniker : public IPersistStream {
    // Slot 8: three from IUnknown, one from IPersist and four from IPersistStream come before it.
    STDMETHOD(BindToObject)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) PURE;
    STDMETHOD(BindToStorage)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) PURE;
    // ppmkToLeft is both read and written: it brings in the moniker to the left and may come back
    // replaced by its reduced form.
    STDMETHOD(Reduce)(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) PURE;
    STDMETHOD(ComposeWith)(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) PURE;
    STDMETHOD(Enum)(BOOL fForward, IEnumMoniker** ppenumMoniker) PURE;
    STDMETHOD(IsEqual)(IMoniker* pmkOtherMoniker) PURE;
    STDMETHOD(Hash)(DWORD* pdwHash) PURE;
    STDMETHOD(IsRunning)(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) PURE;
    STDMETHOD(GetTimeOfLastChange)(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) PURE;
    STDMETHOD(Inverse)(IMoniker** ppmk) PURE;
    STDMETHOD(CommonPrefixWith)(IMoniker* pmkOther, IMoniker** ppmkPrefix) PURE;
    STDMETHOD(RelativePathTo)(IMoniker* pmkOther, IMoniker** ppmkRelPath) PURE;
    STDMETHOD(GetDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) PURE;
    // pchEaten counts the characters consumed, which lets a caller parse a composite name piece by
    // piece from where the last piece ended.
    STDMETHOD(ParseDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName, ULONG* pchEaten,
                                IMoniker** ppmkOut) PURE;
    STDMETHOD(IsSystemMoniker)(DWORD* pdwMksys) PURE;
};
typedef IMoniker* LPMONIKER;
DEFINE_OLEGUID(IID_IMoniker, 0x0000000f, 0, 0);
KESTREL_UUIDOF(IMoniker, "0000000F-0000-0000-C000-000000000046")
