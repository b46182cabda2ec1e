#include <algorithm>
#include <string>
#include <vector>

#include "ScintillaCtrl.h"

CString Utf8ToWide(const char* bytes, int count)
{
    if (!bytes || count == 0)
        return CString();
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
    if (length <= 0)
        return CString();
    std::u16string wide(static_cast<size_t>(length), u'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, bytes, count, wide.data(), length) <= 0)
        return CString();
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return CString(wide);
}

CStringA WideToUtf8(LPCWSTR text, int count)
{
    if (!text || count == 0)
        return CStringA();
    int length = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return CStringA();
    std::string bytes(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, count, bytes.data(), length, nullptr, nullptr) <= 0)
        return CStringA();
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return CStringA(bytes);
}

CScintillaCtrl::CScintillaCtrl() : m_DirectFunction(nullptr), m_DirectPointer(nullptr) {}

CScintillaCtrl::~CScintillaCtrl()
{
    DestroyWindow();
}

void CScintillaCtrl::SetupDirectAccess()
{
    m_DirectFunction = reinterpret_cast<SciFnDirect>(::SendMessageW(m_hWnd, SCI_GETDIRECTFUNCTION, 0, 0));
    m_DirectPointer = reinterpret_cast<void*>(::SendMessageW(m_hWnd, SCI_GETDIRECTPOINTER, 0, 0));
}

LRESULT CScintillaCtrl::Call(UINT message, WPARAM wParam, LPARAM lParam, BOOL direct)
{
    // The direct entry is used only once it is set up, and only on the
    // window's own thread.
    if (direct && m_DirectFunction && m_DirectPointer)
        return m_DirectFunction(reinterpret_cast<sptr_t>(m_DirectPointer), message, wParam, lParam);
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

namespace {

LPARAM Text(const char* text)
{
    return reinterpret_cast<LPARAM>(text);
}

}  // namespace

LRESULT CScintillaCtrl::AddText(int length, const char* text, BOOL direct)
{
    return Call(SCI_ADDTEXT, static_cast<WPARAM>(length), Text(text), direct);
}

void CScintillaCtrl::SetText(const char* text, BOOL direct) { Call(SCI_SETTEXT, 0, Text(text), direct); }

int CScintillaCtrl::GetText(int length, char* text, BOOL direct)
{
    return static_cast<int>(Call(SCI_GETTEXT, static_cast<WPARAM>(length), reinterpret_cast<LPARAM>(text), direct));
}

int CScintillaCtrl::GetTextLength(BOOL direct) { return static_cast<int>(Call(SCI_GETTEXTLENGTH, 0, 0, direct)); }
void CScintillaCtrl::Clear(BOOL direct) { Call(SCI_CLEAR, 0, 0, direct); }
void CScintillaCtrl::SetCodePage(int codePage, BOOL direct) { Call(SCI_SETCODEPAGE, static_cast<WPARAM>(codePage), 0, direct); }
BOOL CScintillaCtrl::GetReadOnly(BOOL direct) { return Call(SCI_GETREADONLY, 0, 0, direct) != 0; }
void CScintillaCtrl::SetReadOnly(BOOL readOnly, BOOL direct) { Call(SCI_SETREADONLY, readOnly ? 1 : 0, 0, direct); }
BOOL CScintillaCtrl::GetModify(BOOL direct) { return Call(SCI_GETMODIFY, 0, 0, direct) != 0; }

void CScintillaCtrl::Undo(BOOL direct) { Call(SCI_UNDO, 0, 0, direct); }
void CScintillaCtrl::Redo(BOOL direct) { Call(SCI_REDO, 0, 0, direct); }
BOOL CScintillaCtrl::CanUndo(BOOL direct) { return Call(SCI_CANUNDO, 0, 0, direct) != 0; }
BOOL CScintillaCtrl::CanRedo(BOOL direct) { return Call(SCI_CANREDO, 0, 0, direct) != 0; }
void CScintillaCtrl::EmptyUndoBuffer(BOOL direct) { Call(SCI_EMPTYUNDOBUFFER, 0, 0, direct); }
void CScintillaCtrl::Cut(BOOL direct) { Call(SCI_CUT, 0, 0, direct); }
void CScintillaCtrl::Copy(BOOL direct) { Call(SCI_COPY, 0, 0, direct); }
void CScintillaCtrl::Paste(BOOL direct) { Call(SCI_PASTE, 0, 0, direct); }

int CScintillaCtrl::GetSelectionStart(BOOL direct) { return static_cast<int>(Call(SCI_GETSELECTIONSTART, 0, 0, direct)); }
int CScintillaCtrl::GetSelectionEnd(BOOL direct) { return static_cast<int>(Call(SCI_GETSELECTIONEND, 0, 0, direct)); }

void CScintillaCtrl::SetSel(int anchor, int caret, BOOL direct)
{
    Call(SCI_SETSEL, static_cast<WPARAM>(anchor), caret, direct);
}

int CScintillaCtrl::GetLineCount(BOOL direct) { return static_cast<int>(Call(SCI_GETLINECOUNT, 0, 0, direct)); }

int CScintillaCtrl::PositionFromLine(int line, BOOL direct)
{
    return static_cast<int>(Call(SCI_POSITIONFROMLINE, static_cast<WPARAM>(line), 0, direct));
}

void CScintillaCtrl::SetTargetStart(int position, BOOL direct)
{
    Call(SCI_SETTARGETSTART, static_cast<WPARAM>(position), 0, direct);
}

void CScintillaCtrl::SetTargetEnd(int position, BOOL direct)
{
    Call(SCI_SETTARGETEND, static_cast<WPARAM>(position), 0, direct);
}

int CScintillaCtrl::SearchInTarget(int length, const char* text, BOOL direct)
{
    return static_cast<int>(Call(SCI_SEARCHINTARGET, static_cast<WPARAM>(length), Text(text), direct));
}

void CScintillaCtrl::SetMarginWidthN(int margin, int pixelWidth, BOOL direct)
{
    Call(SCI_SETMARGINWIDTHN, static_cast<WPARAM>(margin), pixelWidth, direct);
}

int CScintillaCtrl::GetMarginWidthN(int margin, BOOL direct)
{
    return static_cast<int>(Call(SCI_GETMARGINWIDTHN, static_cast<WPARAM>(margin), 0, direct));
}

void CScintillaCtrl::SetMarginMaskN(int margin, int mask, BOOL direct)
{
    Call(SCI_SETMARGINMASKN, static_cast<WPARAM>(margin), mask, direct);
}

int CScintillaCtrl::GetMarginLeft(BOOL direct) { return static_cast<int>(Call(SCI_GETMARGINLEFT, 0, 0, direct)); }
int CScintillaCtrl::GetMarginRight(BOOL direct) { return static_cast<int>(Call(SCI_GETMARGINRIGHT, 0, 0, direct)); }
void CScintillaCtrl::SetHScrollBar(BOOL visible, BOOL direct) { Call(SCI_SETHSCROLLBAR, visible ? 1 : 0, 0, direct); }
void CScintillaCtrl::SetVScrollBar(BOOL visible, BOOL direct) { Call(SCI_SETVSCROLLBAR, visible ? 1 : 0, 0, direct); }

void CScintillaCtrl::SetCaretWidth(int pixelWidth, BOOL direct)
{
    Call(SCI_SETCARETWIDTH, static_cast<WPARAM>(pixelWidth), 0, direct);
}

void CScintillaCtrl::SetWrapMode(int mode, BOOL direct) { Call(SCI_SETWRAPMODE, static_cast<WPARAM>(mode), 0, direct); }
int CScintillaCtrl::GetWrapMode(BOOL direct) { return static_cast<int>(Call(SCI_GETWRAPMODE, 0, 0, direct)); }

void CScintillaCtrl::StyleClearAll(BOOL direct) { Call(SCI_STYLECLEARALL, 0, 0, direct); }

void CScintillaCtrl::StyleSetFore(int style, COLORREF fore, BOOL direct)
{
    Call(SCI_STYLESETFORE, static_cast<WPARAM>(style), static_cast<LPARAM>(fore), direct);
}

void CScintillaCtrl::StyleSetBack(int style, COLORREF back, BOOL direct)
{
    Call(SCI_STYLESETBACK, static_cast<WPARAM>(style), static_cast<LPARAM>(back), direct);
}

void CScintillaCtrl::StyleSetBold(int style, BOOL bold, BOOL direct)
{
    Call(SCI_STYLESETBOLD, static_cast<WPARAM>(style), bold ? 1 : 0, direct);
}

void CScintillaCtrl::StyleSetSize(int style, int sizePoints, BOOL direct)
{
    Call(SCI_STYLESETSIZE, static_cast<WPARAM>(style), sizePoints, direct);
}

void CScintillaCtrl::StyleSetFont(int style, const char* fontName, BOOL direct)
{
    Call(SCI_STYLESETFONT, static_cast<WPARAM>(style), Text(fontName), direct);
}

void CScintillaCtrl::SetStyleBits(int bits, BOOL direct) { Call(SCI_SETSTYLEBITS, static_cast<WPARAM>(bits), 0, direct); }

int CScintillaCtrl::TextWidth(int style, const char* text, BOOL direct)
{
    return static_cast<int>(Call(SCI_TEXTWIDTH, static_cast<WPARAM>(style), Text(text), direct));
}

int CScintillaCtrl::TextHeight(int line, BOOL direct)
{
    return static_cast<int>(Call(SCI_TEXTHEIGHT, static_cast<WPARAM>(line), 0, direct));
}

void CScintillaCtrl::SetLexer(int lexer, BOOL direct) { Call(SCI_SETLEXER, static_cast<WPARAM>(lexer), 0, direct); }

void CScintillaCtrl::SetKeyWords(int keywordSet, const char* keyWords, BOOL direct)
{
    Call(SCI_SETKEYWORDS, static_cast<WPARAM>(keywordSet), Text(keyWords), direct);
}

int CScintillaCtrl::GetStyleBitsNeeded(BOOL direct)
{
    return static_cast<int>(Call(SCI_GETSTYLEBITSNEEDED, 0, 0, direct));
}

void CScintillaCtrl::AddTextW(int count, LPCWSTR text)
{
    CStringA bytes = WideToUtf8(text, count);
    AddText(bytes.GetLength(), bytes, TRUE);
}

void CScintillaCtrl::SetTextW(LPCWSTR text)
{
    CStringA bytes = WideToUtf8(text, -1);
    SetText(bytes, TRUE);
}

CString CScintillaCtrl::GetTextW(int count)
{
    if (count <= 0)
        return CString();
    // A character takes at most four bytes; no more than the text has is
    // asked for, so a huge count cannot overflow the byte count.
    const int bytes = static_cast<int>(std::min<long long>(4LL * count, GetTextLength() + 1LL));
    std::vector<char> buffer(static_cast<size_t>(bytes) + 1, '\0');
    GetText(bytes, buffer.data(), TRUE);
    CString text = Utf8ToWide(buffer.data(), -1);
    if (text.GetLength() > count - 1)
        text.Truncate(count - 1);
    return text;
}

int CScintillaCtrl::SearchInTargetW(int count, LPCWSTR text)
{
    CStringA bytes = WideToUtf8(text, count);
    return SearchInTarget(bytes.GetLength(), bytes, TRUE);
}

int CScintillaCtrl::TextWidthW(int style, LPCWSTR text)
{
    CStringA bytes = WideToUtf8(text, -1);
    return TextWidth(style, bytes, TRUE);
}
