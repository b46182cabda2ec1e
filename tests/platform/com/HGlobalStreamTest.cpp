// Streams on global memory blocks: growth, a given block's contents, clones
// that share the block, and the block behind a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include <objbase.h>

namespace {

std::string ReadAll(IStream* stream)
{
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string out;
    char buffer[3];  // small, so that reads end inside the data
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read)
        out.append(buffer, read);
    return out;
}

ULONGLONG Size(IStream* stream)
{
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    return stat.cbSize.QuadPart;
}

TEST(HGlobalStream, WritesGrowTheBlockThatTheStreamHandsOut)
{
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    EXPECT_EQ(0u, Size(stream));
    ULONG written = 0;
    ASSERT_EQ(S_OK, stream->Write("hello world", 11, &written));
    EXPECT_EQ(11u, written);
    EXPECT_EQ("hello world", ReadAll(stream));

    // A write after a seek past the end leaves zeros between.
    LARGE_INTEGER at{};
    at.QuadPart = 13;
    ASSERT_EQ(S_OK, stream->Seek(at, STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, stream->Write("!", 1, nullptr));
    EXPECT_EQ(std::string("hello world\0\0!", 14), ReadAll(stream));

    HGLOBAL memory = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromStream(stream, &memory));
    ASSERT_GE(GlobalSize(memory), 14u);
    auto* bytes = static_cast<const char*>(GlobalLock(memory));
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, std::memcmp(bytes, "hello", 5));
    GlobalUnlock(memory);

    ULARGE_INTEGER size{};
    size.QuadPart = 5;
    ASSERT_EQ(S_OK, stream->SetSize(size));
    EXPECT_EQ("hello", ReadAll(stream));
    at.QuadPart = -1;
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(at, STREAM_SEEK_SET, nullptr));
    stream->Release();
}

TEST(HGlobalStream, AGivenBlockIsTheContentAndClonesShareIt)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(memory), "abcd", 4);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(memory, FALSE, &stream));
    EXPECT_EQ(4u, Size(stream));
    EXPECT_EQ("abcd", ReadAll(stream));

    IStream* clone = nullptr;
    ASSERT_EQ(S_OK, stream->Clone(&clone));
    // The clone keeps the position; what either writes the other reads.
    ASSERT_EQ(S_OK, clone->Write("ef", 2, nullptr));
    EXPECT_EQ(6u, Size(stream));
    EXPECT_EQ("abcdef", ReadAll(stream));
    HGLOBAL behind = nullptr;
    ASSERT_EQ(S_OK, GetHGlobalFromStream(clone, &behind));
    EXPECT_EQ(memory, behind);
    clone->Release();
    stream->Release();

    // Without delete-on-release the block outlives its streams.
    auto* bytes = static_cast<const char*>(GlobalLock(memory));
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, std::memcmp(bytes, "abcdef", 6));
    GlobalUnlock(memory);
    GlobalFree(memory);
}

// A stream of someone else's.
class OtherStream final : public IStream {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }
};

TEST(HGlobalStream, OnlyItsOwnStreamsHaveABlock)
{
    OtherStream other;
    HGLOBAL found = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(E_INVALIDARG, GetHGlobalFromStream(&other, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(E_INVALIDARG, CreateStreamOnHGlobal(nullptr, TRUE, nullptr));
    HGLOBAL memory = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(E_INVALIDARG, GetHGlobalFromStream(nullptr, &memory));
    EXPECT_EQ(nullptr, memory);
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    EXPECT_EQ(E_INVALIDARG, GetHGlobalFromStream(stream, nullptr));
    stream->Release();
}

}  // namespace
