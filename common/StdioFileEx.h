// Text files read and written line by line as UTF-16 (little-endian, with
// byte-order mark) or as narrow text in a code page. The file itself is always
// opened in binary mode; this class does the conversions.
#pragma once

#include <vector>

#include <afx.h>

// Open flag of this class: write UTF-16. Taken out before the flags reach the
// file.
#define CFILE_FLAG_UNICODE_WRITE 0x200000

class CStdioFileEx : public CStdioFile {
public:
    enum { modeWriteUnicode = CFILE_FLAG_UNICODE_WRITE };

    CStdioFileEx();
    CStdioFileEx(LPCTSTR fileName, UINT openFlags);  // throws CFileException

    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = NULL) override;

    // The next line without its line end (one carriage return before it is
    // dropped too); FALSE, with the line emptied, at the end of the file.
    BOOL ReadString(CString& line) override;
    using CStdioFile::ReadString;
    // Writes the text as it stands, line ends included as given. The first
    // write at the start of the file puts the signature first.
    void WriteString(LPCTSTR text) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;

    // Code page of narrow text; -1 (the default) is the ANSI code page. A file
    // opened for reading that starts with the UTF-8 signature is read as UTF-8
    // unless a code page was set before.
    void SetCodePage(int codePage) { m_codePage = codePage; }
    int GetCodePage() const { return m_codePage; }
    // Written for a character the code page cannot hold.
    void SetDefaultChar(char ch) { m_defaultChar = ch; }
    void SetWriteSignature(BOOL write) { m_writeSignature = write; }
    BOOL IsFileUnicodeText() const { return m_unicode; }

    // TRUE when the file starts with the UTF-16 little-endian mark FF FE;
    // FALSE when it is shorter or cannot be opened.
    static BOOL IsFileUnicode(LPCTSTR fileName);

private:
    // Reads one line's units, up to and including a line feed, into the line
    // buffer; the count of units read (0 at the end of the file).
    size_t ReadLineUnits(size_t unitSize);
    void SkipSignature();

    BOOL m_unicode;
    int m_codePage;
    char m_defaultChar;
    BOOL m_writeSignature;
    BOOL m_checkSignature;
    // The code page came from the file's signature, not from the caller.
    bool m_codePageFromSignature;
    UINT m_openFlags;
    // Reused for every line; longer lines grow it in steps of 128 units.
    std::vector<BYTE> m_lineBuffer;
};
