// Module state, resource strings, message boxes, runtime classes, files and
// their exceptions.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <afxwin.h>

#include "Harness.h"
#include "MfcTestIds.h"
#include "kestrel/responder.h"

// CCircle derives from CShape, while CAbstractish stands apart under CObject. It is declared
// DYNAMIC only, so it has type information but no factory.
class CShape : public CObject {
    DECLARE_DYNCREATE(CShape)
};
IMPLEMENT_DYNCREATE(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CAbstractish : public CObject {
    DECLARE_DYNAMIC(CAbstractish)
};
IMPLEMENT_DYNAMIC(CAbstractish, CObject)

namespace {

TEST(RuntimeClass, CreateByNameAndKinds)
{
    // The class is looked up by its name and the new object comes back on the heap, so the test
    // owns it and deletes it below.
    CObject* made = CRuntimeClass::CreateObject("CCircle");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CAbstractish)));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, made), made);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CAbstractish, made), nullptr);
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CCircle");
    delete made;
    EXPECT_EQ(CRuntimeClass::FromName(u"CShape"), RUNTIME_CLASS(CShape));
    EXPECT_EQ(RUNTIME_CLASS(CAbstractish)->CreateObject(), nullptr);  // not DYNCREATE
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
    // The library's own classes are known by name too.
    CObject* wnd = CRuntimeClass::CreateObject("CWnd");
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    delete wnd;
}

TEST(ModuleState, ResourceHandleAndManagedState)
{
    HINSTANCE self = AfxGetInstanceHandle();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), self);
    CString text;
    ASSERT_TRUE(text.LoadString(IDS_GREETING));
    EXPECT_EQ(text, u"Hello from the table");
    EXPECT_FALSE(text.LoadString(9999));

    {
        // The macro switches the module state until the enclosing block ends, which is why it has
        // a block of its own.
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetResourceHandle(), self);
    }
    // A resource module that has none of the strings.
    HMODULE other = ::GetModuleHandleW(u"kplatform");
    // Skipped when that module is not loaded or is the test module itself. GetModuleHandleW adds
    // no reference, so there is nothing to free.
    if (other && other != self) {
        AfxSetResourceHandle(other);
        EXPECT_FALSE(text.LoadString(IDS_GREETING));
        // The resource handle outlives this test, so it is put back before other tests load
        // strings.
        AfxSetResourceHandle(self);
    }
    AfxSetResourceHandle(nullptr);  // ignored
    EXPECT_EQ(AfxGetResourceHandle(), self);
}

TEST(ModuleState, FormatFromTheStringTable)
{
    CString s;
    s.Format(IDS_FORMAT, u"The list", 3);
    EXPECT_EQ(s, u"The list has 3 items");
    // The greeting has no place for a parameter, so "x" is dropped and the text comes out
    // unchanged.
    AfxFormatString1(s, IDS_GREETING, u"x");
    EXPECT_EQ(s, u"Hello from the table");
}

TEST(ModuleState, MessageBoxesGoThroughTheResponder)
{
    auto& responder = kestrel::Responder::Instance();
    // The responder is a single shared object. Clearing it before and after keeps answers and
    // records from passing between tests.
    responder.Clear();
    responder.QueueAnswer("messagebox", IDNO);
    EXPECT_EQ(AfxMessageBox(IDS_PROMPT, MB_YESNO | MB_ICONQUESTION), IDNO);
    auto records = responder.Records("messagebox");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].prompt.text, u"Are you sure?");
    responder.Clear();
}

TEST(Files, OpenFailureFillsTheFileException)
{
    CFile file;
    CFileException error;
    // Neither the directory nor the file is there, so both fileNotFound and badPath are accepted
    // as the cause.
    std::string missing = harness::StateRoot() + "/no/such/file.txt";
    CString path(missing.c_str());
    EXPECT_FALSE(file.Open(path, CFile::modeRead, &error));
    EXPECT_TRUE(error.m_cause == CFileException::fileNotFound || error.m_cause == CFileException::badPath);
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);

    bool caught = false;
    try {
        // A constructor has no result to report failure with, so it throws a pointer to the
        // exception.
        CFile thrower(path, CFile::modeRead);
    } catch (CFileException* e) {
        caught = true;
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        // Whoever catches an MFC exception by pointer ends it with Delete(), which frees the
        // object only if it was made on the heap.
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

TEST(Files, StdioTextRoundTrip)
{
    std::string where = harness::StateRoot() + "/lines.txt";
    CString path(where.c_str());
    {
        CStdioFile out(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        out.WriteString(u"first\nsecond caf\u00e9\n\nlast");
        // Closing writes out the buffered text before the raw read below opens the same file.
        out.Close();
    }
    // Binary mode, so that the line ends are seen as they are stored.
    FILE* raw = std::fopen(where.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    char bytes[64] = {};
    size_t n = std::fread(bytes, 1, sizeof bytes, raw);
    std::fclose(raw);
    // Each \n was stored as \r\n, and U+00E9 as the single byte E9, so the text went out in a
    // one-byte code page. That makes 26 bytes, which fit the buffer of 64.
    EXPECT_EQ(std::string(bytes, n), std::string("first\r\nsecond caf\xe9\r\n\r\nlast"));

    CStdioFile in;
    ASSERT_TRUE(in.Open(path, CFile::modeRead | CFile::typeText));
    CString line;
    std::vector<std::u16string> lines;
    while (in.ReadString(line)) lines.push_back(line.Str());
    // The empty line counts as a line, and so does the last one, which has no line end.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"first", u"second caf\u00e9", u"", u"last"}));
}

TEST(Exceptions, TryCatchMacrosDeleteTheException)
{
    bool caught = false;
    // These macros delete the exception themselves at the end of the block, so there is no
    // e->Delete() here, unlike in the plain catch blocks below.
    TRY
    {
        AfxThrowInvalidArgException();
    }
    CATCH(CInvalidArgException, e)
    {
        caught = true;
        TCHAR text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, 64));
    }
    END_CATCH
    EXPECT_TRUE(caught);

    caught = false;
    try {
        AfxThrowOleException(E_NOINTERFACE);
    } catch (COleException* e) {
        caught = e->m_sc == E_NOINTERFACE;
        e->Delete();
    }
    EXPECT_TRUE(caught);
    caught = false;
    try {
        // An empty string has no index 3, and GetAt reports that by throwing.
        CString().GetAt(3);
    } catch (CInvalidArgException* e) {
        caught = true;
        e->Delete();
    }
    EXPECT_TRUE(caught);
}

}  // namespace
