// The editor window ("Scintilla" class) as a class-library window: one method
// per editor message the program uses, and the program's wide strings
// converted to and from the editor's UTF-8.
#pragma once

#include "Scintilla.h"

#include <afxwin.h>

// Messages of the older editor that the program still sends.
#ifndef SCI_SETSTYLEBITS
#define SCI_SETSTYLEBITS 2090
#endif
#ifndef SCI_SETLEXER
#define SCI_SETLEXER 4001
#endif
#ifndef SCI_GETSTYLEBITSNEEDED
#define SCI_GETSTYLEBITSNEEDED 4011
#endif

// The editor's direct entry: its message procedure without the window.
typedef sptr_t(*SciFnDirect)(sptr_t ptr, unsigned int iMessage, uptr_t wParam, sptr_t lParam);

// The wide text of UTF-8 bytes (count -1: up to the first zero), and the UTF-8
// bytes of wide text (count -1: up to the first zero); each result ends at its
// first zero character. Text that does not convert gives an empty result.
CString Utf8ToWide(const char* bytes, int count);
CStringA WideToUtf8(LPCWSTR text, int count);

class CScintillaCtrl : public CWnd {
public:
    CScintillaCtrl();
    ~CScintillaCtrl() override;

    // Keeps the editor's direct function and pointer; every method passed
    // direct = TRUE uses them from then on (SendMessage before).
    void SetupDirectAccess();

    // Text
    LRESULT AddText(int length, const char* text, BOOL direct = TRUE);
    void SetText(const char* text, BOOL direct = TRUE);
    int GetText(int length, char* text, BOOL direct = TRUE);
    int GetTextLength(BOOL direct = TRUE);
    void Clear(BOOL direct = TRUE);
    void SetCodePage(int codePage, BOOL direct = TRUE);
    BOOL GetReadOnly(BOOL direct = TRUE);
    void SetReadOnly(BOOL readOnly, BOOL direct = TRUE);
    BOOL GetModify(BOOL direct = TRUE);

    // Undo and the clipboard
    void Undo(BOOL direct = TRUE);
    void Redo(BOOL direct = TRUE);
    BOOL CanUndo(BOOL direct = TRUE);
    BOOL CanRedo(BOOL direct = TRUE);
    void EmptyUndoBuffer(BOOL direct = TRUE);
    void Cut(BOOL direct = TRUE);
    void Copy(BOOL direct = TRUE);
    void Paste(BOOL direct = TRUE);

    // Selection, lines and target
    int GetSelectionStart(BOOL direct = TRUE);
    int GetSelectionEnd(BOOL direct = TRUE);
    void SetSel(int anchor, int caret, BOOL direct = TRUE);
    int GetLineCount(BOOL direct = TRUE);
    int PositionFromLine(int line, BOOL direct = TRUE);
    void SetTargetStart(int position, BOOL direct = TRUE);
    void SetTargetEnd(int position, BOOL direct = TRUE);
    int SearchInTarget(int length, const char* text, BOOL direct = TRUE);

    // Margins, scroll bars, caret and wrapping
    void SetMarginWidthN(int margin, int pixelWidth, BOOL direct = TRUE);
    int GetMarginWidthN(int margin, BOOL direct = TRUE);
    void SetMarginMaskN(int margin, int mask, BOOL direct = TRUE);
    int GetMarginLeft(BOOL direct = TRUE);
    int GetMarginRight(BOOL direct = TRUE);
    void SetHScrollBar(BOOL visible, BOOL direct = TRUE);
    void SetVScrollBar(BOOL visible, BOOL direct = TRUE);
    void SetCaretWidth(int pixelWidth, BOOL direct = TRUE);
    void SetWrapMode(int mode, BOOL direct = TRUE);
    int GetWrapMode(BOOL direct = TRUE);

    // Styles and measuring
    void StyleClearAll(BOOL direct = TRUE);
    void StyleSetFore(int style, COLORREF fore, BOOL direct = TRUE);
    void StyleSetBack(int style, COLORREF back, BOOL direct = TRUE);
    void StyleSetBold(int style, BOOL bold, BOOL direct = TRUE);
    void StyleSetSize(int style, int sizePoints, BOOL direct = TRUE);
    void StyleSetFont(int style, const char* fontName, BOOL direct = TRUE);
    void SetStyleBits(int bits, BOOL direct = TRUE);
    int TextWidth(int style, const char* text, BOOL direct = TRUE);
    int TextHeight(int line, BOOL direct = TRUE);

    // Lexers
    void SetLexer(int lexer, BOOL direct = TRUE);
    void SetKeyWords(int keywordSet, const char* keyWords, BOOL direct = TRUE);
    int GetStyleBitsNeeded(BOOL direct = TRUE);

    // The same in wide text.
    void AddTextW(int count, LPCWSTR text);
    void SetTextW(LPCWSTR text);
    // At most count - 1 characters of the text.
    CString GetTextW(int count);
    int SearchInTargetW(int count, LPCWSTR text);
    int TextWidthW(int style, LPCWSTR text);

protected:
    LRESULT Call(UINT message, WPARAM wParam, LPARAM lParam, BOOL direct);

    SciFnDirect m_DirectFunction;
    void* m_DirectPointer;
};
