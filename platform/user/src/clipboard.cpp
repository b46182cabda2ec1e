// The clipboard (one per process here) and the global memory blocks its
// data travel in.
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "user_internal.h"

// Keeps blocks of bytes behind numeric handles, and a board that maps format numbers to such
// handles, guarded by two separate mutexes. A writer allocates and fills a block, opens the board,
// empties it and hands the block to SetClipboardData; from then on the board frees it when it is
// replaced or emptied. Readers get the stored handle itself, and a missing text format is
// converted from the other one on first request and then kept. Functions holding the board mutex
// call the memory functions, so the memory mutex is the inner one and must not be held while
// taking the board's.
extern "C" __attribute__((weak)) BOOL WINAPI DeleteObject(HGDIOBJ ho);

using namespace kestrel::user;

namespace {

struct Block {
    std::vector<BYTE> bytes;
    // GlobalLock calls not yet undone by GlobalUnlock. While it is above zero, callers may hold
    // raw pointers into `bytes`, so the vector must not be resized.
    int locks = 0;
};

std::mutex& MemoryMutex()
{
    // Allocated once and never deleted, so it stays usable while static destructors run at process
    // exit. The other accessors here do the same.
    static auto* m = new std::mutex();
    return *m;
}

std::unordered_map<std::uintptr_t, Block>& Blocks()
{
    static auto* m = new std::unordered_map<std::uintptr_t, Block>();
    return *m;
}

// Handles are counter values, not addresses, so the bytes are reached through GlobalLock. The
// counter only goes up, so a stale handle misses in Blocks() instead of finding a newer block.
std::uintptr_t g_nextBlock = 0x7D000004;

struct Clipboard {
    // Zero means closed. Test this and not openWindow, which is also null when the clipboard was
    // opened without a window.
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    // Set by EmptyClipboard alone and kept after CloseClipboard, so it can name a window that no
    // longer exists.
    HWND owner = nullptr;
    bool emptied = false;  // EmptyClipboard ran since OpenClipboard
    std::map<UINT, HANDLE> data;  // in the order formats are numbered
    // Goes up when the contents are emptied or set, but not when Synthesize adds a converted text.
    DWORD sequence = 1;
    std::vector<std::u16string> names;  // registered formats from 0xC000
};

Clipboard& Board()
{
    static auto* c = new Clipboard();
    return *c;
}

std::mutex& BoardMutex()
{
    static auto* m = new std::mutex();
    return *m;
}

bool IsOpenHere(const Clipboard& c) { return c.openThread == GetCurrentThreadId(); }

void FreeData(UINT format, HANDLE h)
{
    if (!h)
        return;
    // These formats hold drawing objects, not memory blocks; GlobalFree would not find their
    // handles in Blocks().
    if (format == CF_BITMAP || format == CF_PALETTE || (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST)) {
        // The symbol is weak: its address is null when nothing in the process defines it, and
        // calling it then would crash.
        if (&DeleteObject)
            DeleteObject(h);
    } else {
        GlobalFree(h);
    }
}

// Text in the other text format, made on demand (CF_TEXT as code page 1252's
// Latin-1 part).
HANDLE Synthesize(Clipboard& c, UINT format)
{
    // The caller holds the board mutex. The result goes into c.data, so the board owns it, and the
    // next request finds it there without converting again.
    if (format == CF_UNICODETEXT && c.data.count(CF_TEXT)) {
        HANDLE src = c.data[CF_TEXT];
        auto* p = static_cast<const char*>(GlobalLock(src));
        if (!p)
            return nullptr;
        // Bounded by the block size, so text without a terminator is not read past its end.
        size_t n = strnlen(p, GlobalSize(src));
        // Two bytes per character plus the terminator: "abc" has n = 3 and takes 8 bytes.
        HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * 2);
        auto* q = static_cast<char16_t*>(GlobalLock(out));
        // The cast to unsigned char stops sign extension: byte 0xE9 becomes U+00E9 and not U+FFE9.
        for (size_t i = 0; i < n; ++i)
            q[i] = static_cast<unsigned char>(p[i]);
        q[n] = 0;
        GlobalUnlock(out);
        GlobalUnlock(src);
        c.data[CF_UNICODETEXT] = out;
        return out;
    }
    if (format == CF_TEXT && c.data.count(CF_UNICODETEXT)) {
        HANDLE src = c.data[CF_UNICODETEXT];
        auto* p = static_cast<const char16_t*>(GlobalLock(src));
        if (!p)
            return nullptr;
        // Counted in whole 16-bit units, so an odd last byte is ignored.
        size_t max = GlobalSize(src) / 2, n = 0;
        while (n < max && p[n])
            ++n;
        HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, n + 1);
        auto* q = static_cast<char*>(GlobalLock(out));
        // Units below 0x100 keep their value as one byte and others become '?', so U+00E9 gives
        // 0xE9 and U+20AC gives '?'.
        for (size_t i = 0; i < n; ++i)
            q[i] = p[i] < 0x100 ? static_cast<char>(p[i]) : '?';
        q[n] = 0;
        GlobalUnlock(out);
        GlobalUnlock(src);
        c.data[CF_TEXT] = out;
        return out;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Global memory

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes)
{
    std::lock_guard<std::mutex> lock(MemoryMutex());
    std::uintptr_t h = g_nextBlock;
    g_nextBlock += 4;
    // The size is kept exactly as asked, without rounding, and the bytes start as zero. A size of
    // 0 still makes a valid block.
    Blocks()[h].bytes.assign(bytes, 0);
    return reinterpret_cast<HGLOBAL>(h);
}

extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags)
{
    std::lock_guard<std::mutex> lock(MemoryMutex());
    auto it = Blocks().find(reinterpret_cast<std::uintptr_t>(mem));
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second.locks) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a locked block cannot move
        return nullptr;
    }
    size_t old = it->second.bytes.size();
    it->second.bytes.resize(bytes);
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(it->second.bytes.data() + old, 0, bytes - old);
    return mem;
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL mem)
{
    std::lock_guard<std::mutex> lock(MemoryMutex());
    auto it = Blocks().find(reinterpret_cast<std::uintptr_t>(mem));
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++it->second.locks;
    // An empty vector may have a null data(), which callers would take for failure, so empty
    // blocks share this one byte.
    static BYTE empty = 0;
    return it->second.bytes.empty() ? &empty : it->second.bytes.data();
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL mem)
{
    std::lock_guard<std::mutex> lock(MemoryMutex());
    auto it = Blocks().find(reinterpret_cast<std::uintptr_t>(mem));
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.locks > 0)
        --it->second.locks;
    SetLastError(ERROR_SUCCESS);
    // TRUE means the block is still locked. After two locks the first unlock gives TRUE and the
    // second FALSE; the cleared last error tells that FALSE from the one for an unknown handle.
    return it->second.locks > 0 ? TRUE : FALSE;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL mem)
{
    std::lock_guard<std::mutex> lock(MemoryMutex());
    auto it = Blocks().find(reinterpret_cast<std::uintptr_t>(mem));
    return it == Blocks().end() ? 0 : it->second.bytes.size();
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    std::lock_guard<std::mutex> lock(MemoryMutex());
    auto it = Blocks().find(reinterpret_cast<std::uintptr_t>(mem));
    if (it == Blocks().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Failure is shown by handing the handle back; null means the block was freed.
        return mem;
    }
    Blocks().erase(it);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Clipboard

extern "C" BOOL WINAPI OpenClipboard(HWND owner)
{
    if (owner && !IsWindow(owner))
        return FALSE;
    std::lock_guard<std::mutex> lock(BoardMutex());
    Clipboard& c = Board();
    // The same thread may open again with the same window. Another thread, or the same thread with
    // a different window, is refused until CloseClipboard.
    if (c.openThread && (c.openThread != GetCurrentThreadId() || c.openWindow != owner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openThread = GetCurrentThreadId();
    c.openWindow = owner;
    c.emptied = false;
    return TRUE;
}

extern "C" BOOL WINAPI CloseClipboard(void)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    Clipboard& c = Board();
    if (!IsOpenHere(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    c.openThread = 0;
    c.openWindow = nullptr;
    return TRUE;
}

extern "C" BOOL WINAPI EmptyClipboard(void)
{
    HWND oldOwner;
    std::map<UINT, HANDLE> old;
    {
        std::lock_guard<std::mutex> lock(BoardMutex());
        Clipboard& c = Board();
        if (!IsOpenHere(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        oldOwner = c.owner;
        // The old contents leave the board under the lock but are freed later, so no reader can
        // fetch a handle that is being freed.
        old.swap(c.data);
        c.owner = c.openWindow;
        c.emptied = true;
        ++c.sequence;
    }
    // Sent with the mutex released: the owner's handler may call clipboard functions, and
    // std::mutex cannot be taken twice by one thread. The old data are still allocated at this
    // point.
    if (oldOwner && IsWindow(oldOwner))
        SendMessageW(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    for (auto& entry : old)
        FreeData(entry.first, entry.second);
    return TRUE;
}

extern "C" HANDLE WINAPI SetClipboardData(UINT format, HANDLE mem)
{
    HANDLE old = nullptr;
    {
        std::lock_guard<std::mutex> lock(BoardMutex());
        Clipboard& c = Board();
        if (!IsOpenHere(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        // Zero is kept out of the map because EnumClipboardFormats uses it as both the start and
        // the end mark.
        if (!format) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto it = c.data.find(format);
        if (it != c.data.end())
            old = it->second;
        c.data[format] = mem;
        // The synthesized other text format no longer matches.
        if (format == CF_UNICODETEXT || format == CF_TEXT) {
            UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
            auto o = c.data.find(other);
            if (o != c.data.end() && o->second != mem) {
                FreeData(other, o->second);
                c.data.erase(o);
            }
        }
        ++c.sequence;
    }
    // Setting the handle that is already stored must not free it, since the board still refers to
    // it.
    if (old && old != mem)
        FreeData(format, old);
    return mem;
}

extern "C" HANDLE WINAPI GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    Clipboard& c = Board();
    if (!IsOpenHere(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = c.data.find(format);
    // The handle stays the board's; a caller that freed it would leave a dead entry in the map.
    if (it != c.data.end())
        return it->second;
    return Synthesize(c, format);
}

extern "C" BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    Clipboard& c = Board();
    if (c.data.count(format))
        return TRUE;
    // Answers for text that could be converted without converting it, and does not need the
    // clipboard to be open.
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        return c.data.count(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT) ? TRUE : FALSE;
    return FALSE;
}

extern "C" int WINAPI CountClipboardFormats(void)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    Clipboard& c = Board();
    int n = static_cast<int>(c.data.size());
    // Exactly one text format is stored, so the other can be synthesized and counts too: CF_BITMAP
    // with CF_UNICODETEXT gives 3.
    if (c.data.count(CF_TEXT) != c.data.count(CF_UNICODETEXT))
        ++n;
    return n;
}

extern "C" UINT WINAPI EnumClipboardFormats(UINT format)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    Clipboard& c = Board();
    if (!IsOpenHere(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    std::vector<UINT> formats;
    for (auto& entry : c.data)
        formats.push_back(entry.first);
    // A format that can be synthesized comes after the stored ones, whatever its number. With only
    // CF_UNICODETEXT (13) stored, the calls 0, 13 and 1 return 13, 1 and 0.
    if (c.data.count(CF_UNICODETEXT) && !c.data.count(CF_TEXT))
        formats.push_back(CF_TEXT);
    if (c.data.count(CF_TEXT) && !c.data.count(CF_UNICODETEXT))
        formats.push_back(CF_UNICODETEXT);
    // A 0 returned from here on means the end of the list; the cleared error tells it from the 0
    // returned when the clipboard is not open.
    SetLastError(ERROR_SUCCESS);
    if (!format)
        return formats.empty() ? 0 : formats.front();
    for (size_t i = 0; i + 1 < formats.size(); ++i)
        if (formats[i] == format)
            return formats[i + 1];
    return 0;
}

extern "C" HWND WINAPI GetClipboardOwner(void)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    return Board().owner;
}

extern "C" HWND WINAPI GetOpenClipboardWindow(void)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    return Board().openThread ? Board().openWindow : nullptr;
}

extern "C" UINT WINAPI RegisterClipboardFormatW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Formats share the window-message name space, as on Windows.
    return RegisterWindowMessageW(name);
}

extern "C" DWORD WINAPI GetClipboardSequenceNumber(void)
{
    std::lock_guard<std::mutex> lock(BoardMutex());
    return Board().sequence;
}
