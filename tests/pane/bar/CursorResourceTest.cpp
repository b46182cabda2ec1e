// The picker's cursor as the resource compiler lays it out and the window
// manager loads it from the module.
#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

const BYTE* Resource(LPCWSTR name, LPCWSTR type, DWORD* size)
{
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC res = ::FindResourceW(inst, name, type);
    HGLOBAL g = res ? ::LoadResource(inst, res) : nullptr;
    *size = res ? ::SizeofResource(inst, res) : 0;
    return g ? static_cast<const BYTE*>(::LockResource(g)) : nullptr;
}

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

TEST(PickerCursor, IsAGroupNamingItsImageWithTheHotSpotFirst)
{
    DWORD size = 0;
    const BYTE* group = Resource(MAKEINTRESOURCEW(220), RT_GROUP_CURSOR, &size);
    ASSERT_TRUE(group);
    ASSERT_EQ(size, 6u + 14u);
    EXPECT_EQ(Word(group + 2), 2);  // cursors
    EXPECT_EQ(Word(group + 4), 1);
    EXPECT_EQ(Word(group + 6), 32);   // width
    EXPECT_EQ(Word(group + 8), 64);   // colour and mask rows
    EXPECT_EQ(Word(group + 12), 1);   // bits per pixel
    WORD id = Word(group + 18);
    DWORD imageSize = 0;
    const BYTE* image = Resource(MAKEINTRESOURCEW(id), RT_CURSOR, &imageSize);
    ASSERT_TRUE(image);
    EXPECT_EQ(imageSize, group[14] | (group[15] << 8) | (group[16] << 16) | (group[17] << 24));
    EXPECT_EQ(Word(image), 0);       // hot spot x
    EXPECT_EQ(Word(image + 2), 0);   // hot spot y
    EXPECT_EQ(Word(image + 4), 40);  // the bitmap header follows
}

TEST(PickerCursor, LoadsAsOneSharedHandleAndOthersAreMissing)
{
    HINSTANCE inst = AfxGetResourceHandle();
    HCURSOR picker = ::LoadCursorW(inst, MAKEINTRESOURCEW(220));
    ASSERT_TRUE(picker);
    EXPECT_EQ(::LoadCursorW(inst, MAKEINTRESOURCEW(220)), picker);
    EXPECT_NE(picker, ::LoadCursorW(NULL, IDC_ARROW));
    ::SetLastError(0);
    EXPECT_FALSE(::LoadCursorW(inst, MAKEINTRESOURCEW(221)));
    EXPECT_EQ(::GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_FALSE(::LoadCursorW(NULL, MAKEINTRESOURCEW(220)));
}

}  // namespace
