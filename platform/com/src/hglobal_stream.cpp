// Streams on global memory blocks. A stream and its clones share the block
// and its size, each with a position of its own; the block grows as the
// streams write past its end.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "objbase.h"
#include "winuser.h"

#ifndef STG_E_MEDIUMFULL
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#endif
#ifndef STG_E_INVALIDPOINTER
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)
#endif

namespace {

// Held through a shared_ptr by a stream and its clones, and destroyed with the last of them.
struct Block {
    // An existing block's whole size counts as stream content from the start.
    Block(HGLOBAL h, bool deleteOnRelease) : memory(h), size(GlobalSize(h)), owned(deleteOnRelease) {}
    ~Block()
    {
        if (owned)
            GlobalFree(memory);
    }
    // Makes room for `bytes`; the block must not be locked meanwhile.
    bool Reserve(ULONGLONG bytes)
    {
        // Never shrinks the block, so a smaller request succeeds without touching it.
        if (bytes <= GlobalSize(memory))
            return true;
        if (bytes > SIZE_T(-1) / 2)
            return false;
        // The memory may move, so a pointer from an earlier GlobalLock must not be used
        // afterwards.
        return GlobalReAlloc(memory, SIZE_T(bytes), GMEM_MOVEABLE) != nullptr;
    }

    // Guards the contents and size, and also the position of each stream on the block. It is not
    // recursive: a method holding it must not call another that takes it.
    std::mutex lock;
    HGLOBAL memory;
    ULONGLONG size;  // of the stream, not more than the block's
    bool owned;
};

class HGlobalStream final : public IStream {
public:
    HGlobalStream(std::shared_ptr<Block> block, ULONGLONG position) : block_(std::move(block)), position_(position)
    {
    }
    HGLOBAL Memory() const { return block_->memory; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* read) override
    {
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(block_->lock);
        // The position may lie past the end after a Seek or a shrinking SetSize, where the
        // unsigned subtraction would wrap. With size 10, a 5-byte read at 8 gives 2 bytes and one
        // at 12 gives 0.
        ULONGLONG n = position_ < block_->size ? std::min<ULONGLONG>(cb, block_->size - position_) : 0;
        if (n) {
            auto* bytes = static_cast<BYTE*>(GlobalLock(block_->memory));
            if (!bytes)
                return E_OUTOFMEMORY;
            std::memcpy(pv, bytes + position_, size_t(n));
            GlobalUnlock(block_->memory);
        }
        position_ += n;
        if (read)
            *read = ULONG(n);
        // Reaching the end is still S_OK; the caller sees it from the count.
        return S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* written) override
    {
        // Cleared first, so each failure below reports zero bytes.
        if (written)
            *written = 0;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(block_->lock);
        // An empty write changes nothing, even with the position past the end.
        if (cb) {
            ULONGLONG end = position_ + cb;
            // Must come before GlobalLock, as growing may move the memory. With size 4 and
            // position 10, writing 3 bytes reserves 13, zeroes bytes 4 to 9 and stores at 10 to
            // 12.
            if (!block_->Reserve(end))
                return STG_E_MEDIUMFULL;
            auto* bytes = static_cast<BYTE*>(GlobalLock(block_->memory));
            if (!bytes)
                return E_OUTOFMEMORY;
            // A write after a seek past the end leaves zeros in the gap.
            if (position_ > block_->size)
                std::memset(bytes + block_->size, 0, size_t(position_ - block_->size));
            std::memcpy(bytes + position_, pv, cb);
            GlobalUnlock(block_->memory);
            position_ = end;
            // Overwriting in the middle must not shorten the stream.
            block_->size = std::max(block_->size, end);
        }
        if (written)
            *written = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        std::lock_guard<std::mutex> guard(block_->lock);
        // -1 marks an unknown origin, refused below.
        LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                        : origin == STREAM_SEEK_CUR ? LONGLONG(position_)
                        : origin == STREAM_SEEK_END ? LONGLONG(block_->size)
                                                    : -1;
        if (base < 0)
            return STG_E_INVALIDFUNCTION;
        LONGLONG target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        // A position past the end is allowed, and the block does not grow until something is
        // written there. From the end of 10 bytes, a move of -3 gives 7.
        position_ = ULONGLONG(target);
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override
    {
        std::lock_guard<std::mutex> guard(block_->lock);
        if (!block_->Reserve(size.QuadPart))
            return STG_E_MEDIUMFULL;
        // Bytes of the block beyond the old size may hold leftovers from before a shrink, so the
        // added range is cleared.
        if (size.QuadPart > block_->size) {
            auto* bytes = static_cast<BYTE*>(GlobalLock(block_->memory));
            if (!bytes)
                return E_OUTOFMEMORY;
            std::memset(bytes + block_->size, 0, size_t(size.QuadPart - block_->size));
            GlobalUnlock(block_->memory);
        }
        // Shrinking changes just this number; the memory and the streams' positions stay as they
        // are.
        block_->size = size.QuadPart;
        return S_OK;
    }
    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        ULONGLONG done = 0, put = 0;
        BYTE chunk[8192];
        HRESULT hr = S_OK;
        // The lock is not held across the loop: Read and Write take it in turn, so the target may
        // be a clone on the same block without a deadlock. A 20000-byte copy goes as 8192, 8192
        // and 3616.
        while (done < cb.QuadPart) {
            ULONG got = 0;
            hr = Read(chunk, ULONG(std::min<ULONGLONG>(sizeof chunk, cb.QuadPart - done)), &got);
            // No bytes means the source has ended, which is a success even if fewer than cb were
            // copied.
            if (FAILED(hr) || got == 0)
                break;
            done += got;
            ULONG wrote = 0;
            hr = target->Write(chunk, got, &wrote);
            // Added before the check, so a partly failed write still counts what it stored.
            put += wrote;
            if (FAILED(hr))
                break;
        }
        if (read)
            read->QuadPart = done;
        if (written)
            written->QuadPart = put;
        return FAILED(hr) ? hr : S_OK;
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(block_->lock);
        // Leaves the name null, so the caller has none to free.
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = block_->size;
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }
    STDMETHODIMP Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        // Needed to read position_ steadily. The clone starts at this position and then moves
        // independently.
        std::lock_guard<std::mutex> guard(block_->lock);
        *out = new HGlobalStream(block_, position_);
        return S_OK;
    }

private:
    // Private, so that streams are destroyed through Release alone.
    ~HGlobalStream() = default;
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<Block> block_;
    ULONGLONG position_;
};

}  // namespace

// With fDeleteOnRelease false, the block outlives the streams and the caller must free it, even
// one allocated here; GetHGlobalFromStream gives its handle.
STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    if (!hGlobal) {
        hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!hGlobal)
            return E_OUTOFMEMORY;
    } else if (!GlobalLock(hGlobal)) {
        return E_INVALIDARG;  // not a block
    } else {
        // The lock was just a test of the handle; it is undone because Reserve needs the block
        // unlocked.
        GlobalUnlock(hGlobal);
    }
    *ppstm = new HGlobalStream(std::make_shared<Block>(hGlobal, fDeleteOnRelease != FALSE), 0);
    return S_OK;
}

STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal)
{
    if (!phglobal)
        return E_INVALIDARG;
    *phglobal = nullptr;
    // Gives null for a null pointer or another kind of IStream, and both are refused.
    auto* stream = dynamic_cast<HGlobalStream*>(pstm);
    if (!stream)
        return E_INVALIDARG;
    *phglobal = stream->Memory();
    return S_OK;
}
