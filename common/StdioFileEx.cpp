// CStdioFileEx: text files in UTF-16 or a code page.
#include <cstring>
#include <string>

#include "StdioFileEx.h"

namespace {

const BYTE kUtf16Signature[] = {0xFF, 0xFE};
const BYTE kUtf8Signature[] = {0xEF, 0xBB, 0xBF};

// Units of a line read without growing the buffer (one more holds the end).
const size_t kLineUnits = 4096;
const size_t kGrowUnits = 128;

UINT ConversionCodePage(int codePage) { return codePage == -1 ? CP_ACP : UINT(codePage); }

}  // namespace

CStdioFileEx::CStdioFileEx()
    : m_unicode(FALSE),
      m_codePage(-1),
      m_defaultChar('#'),
      m_writeSignature(TRUE),
      m_checkSignature(TRUE),
      m_codePageFromSignature(false),
      m_openFlags(0),
      m_lineBuffer(kLineUnits * sizeof(WCHAR))
{
}

CStdioFileEx::CStdioFileEx(LPCTSTR fileName, UINT openFlags) : CStdioFileEx()
{
    CFileException e;
    if (!Open(fileName, openFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

BOOL CStdioFileEx::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    if (m_codePageFromSignature) {
        m_codePage = -1;
        m_codePageFromSignature = false;
    }
    m_unicode = (openFlags & CFILE_FLAG_UNICODE_WRITE) != 0;
    openFlags &= ~UINT(CFILE_FLAG_UNICODE_WRITE | typeText);
    openFlags |= typeBinary;
    m_openFlags = openFlags;
    if (!CStdioFile::Open(fileName, openFlags, error))
        return FALSE;
    m_checkSignature = TRUE;
    if ((openFlags & 3) != modeWrite && !(openFlags & modeCreate)) {
        BYTE head[3] = {};
        UINT n = CStdioFile::Read(head, sizeof head);
        m_unicode = n >= 2 && std::memcmp(head, kUtf16Signature, 2) == 0;
        if (!m_unicode && m_codePage == -1 && n == 3 && std::memcmp(head, kUtf8Signature, 3) == 0) {
            m_codePage = CP_UTF8;
            m_codePageFromSignature = true;
        }
        Seek(0, begin);
    }
    return TRUE;
}

ULONGLONG CStdioFileEx::Seek(LONGLONG offset, UINT from)
{
    m_checkSignature = TRUE;
    return CStdioFile::Seek(offset, from);
}

void CStdioFileEx::SkipSignature()
{
    // Only a real signature is skipped: text that merely starts at position 0
    // stays whole.
    const BYTE* signature = nullptr;
    UINT size = 0;
    if (m_unicode) {
        signature = kUtf16Signature;
        size = sizeof kUtf16Signature;
    } else if (m_codePage == CP_UTF8) {
        signature = kUtf8Signature;
        size = sizeof kUtf8Signature;
    } else {
        return;
    }
    BYTE head[3] = {};
    UINT n = CStdioFile::Read(head, size);
    if (n != size || std::memcmp(head, signature, size) != 0)
        CStdioFile::Seek(0, begin);
}

size_t CStdioFileEx::ReadLineUnits(size_t unitSize)
{
    size_t have = 0;  // bytes in the buffer
    size_t chunk = (kLineUnits - 1) * unitSize;
    for (;;) {
        if (m_lineBuffer.size() < have + chunk + unitSize)
            m_lineBuffer.resize(have + chunk + unitSize);
        UINT n = CStdioFile::Read(m_lineBuffer.data() + have, UINT(chunk));
        for (size_t at = have; at + unitSize <= have + n; at += unitSize) {
            bool lineFeed = m_lineBuffer[at] == '\n' && (unitSize == 1 || m_lineBuffer[at + 1] == 0);
            if (lineFeed) {
                size_t end = at + unitSize;
                // Give back what was read past the line.
                if (have + n > end)
                    CStdioFile::Seek(-LONGLONG(have + n - end), current);
                return end / unitSize;
            }
        }
        have += n;
        if (n < chunk)
            return have / unitSize;  // the end of the file; a lone odd byte is no character
        chunk = kGrowUnits * unitSize;
    }
}

BOOL CStdioFileEx::ReadString(CString& line)
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (m_checkSignature && GetPosition() == 0)
        SkipSignature();

    const size_t unitSize = m_unicode ? sizeof(WCHAR) : 1;
    size_t units = ReadLineUnits(unitSize);
    if (units == 0) {
        line.Empty();
        return FALSE;
    }
    const BYTE* data = m_lineBuffer.data();
    if (m_unicode && data[(units - 1) * 2] == '\n' && data[(units - 1) * 2 + 1] == 0)
        --units;
    else if (!m_unicode && data[units - 1] == '\n')
        --units;

    std::u16string text;
    if (m_unicode) {
        text.resize(units);
        for (size_t i = 0; i < units; ++i)
            text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    } else if (units > 0) {
        UINT codePage = ConversionCodePage(m_codePage);
        DWORD flags = codePage == CP_UTF8 ? 0 : MB_PRECOMPOSED;
        const char* bytes = reinterpret_cast<const char*>(data);
        int n = MultiByteToWideChar(codePage, flags, bytes, int(units), nullptr, 0);
        if (n > 0) {
            text.resize(size_t(n));
            n = MultiByteToWideChar(codePage, flags, bytes, int(units), &text[0], n);
            text.resize(n > 0 ? size_t(n) : 0);
        }
    }
    if (!text.empty() && text.back() == u'\r')
        text.pop_back();
    line = CString(text);
    m_checkSignature = FALSE;
    return TRUE;
}

void CStdioFileEx::WriteString(LPCTSTR text)
{
    if (!text)
        AfxThrowInvalidArgException();
    if (m_writeSignature && GetPosition() == 0) {
        if (m_unicode)
            Write(kUtf16Signature, sizeof kUtf16Signature);
        else if (m_codePage == CP_UTF8)
            Write(kUtf8Signature, sizeof kUtf8Signature);
    }
    size_t length = wcslen(text);
    if (length == 0)
        return;
    if (m_unicode) {
        std::string bytes(length * 2, '\0');
        for (size_t i = 0; i < length; ++i) {
            bytes[2 * i] = char(text[i] & 0xFF);
            bytes[2 * i + 1] = char(text[i] >> 8);
        }
        Write(bytes.data(), UINT(bytes.size()));
        return;
    }
    UINT codePage = ConversionCodePage(m_codePage);
    const bool utf8 = codePage == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_COMPOSITECHECK | WC_SEPCHARS;
    const char defaultChar[2] = {m_defaultChar, 0};
    LPCSTR useDefault = utf8 ? nullptr : defaultChar;
    int n = WideCharToMultiByte(codePage, flags, text, int(length), nullptr, 0, useDefault, nullptr);
    if (n <= 0)
        return;
    std::string bytes(size_t(n), '\0');
    n = WideCharToMultiByte(codePage, flags, text, int(length), &bytes[0], n, useDefault, nullptr);
    if (n > 0)
        Write(bytes.data(), UINT(n));
}

BOOL CStdioFileEx::IsFileUnicode(LPCTSTR fileName)
{
    CFile file;
    if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    BYTE head[2] = {};
    UINT n = 0;
    try {
        n = file.Read(head, sizeof head);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return n == 2 && std::memcmp(head, kUtf16Signature, 2) == 0;
}
