// The program's editor: a language mode per text, the program's fonts and
// colours, line numbers, word wrap, a context menu and the Ctrl+Enter run
// request to the parent window.
#pragma once

#include "ScintillaCtrl.h"

// Messages the editor sends to its parent window.
#define WM_KST_EDITOR_RUN (WM_USER + 103)      // wParam: LPCWSTR whole text, lParam: the CKSTEditor
#define WM_KST_EDITOR_MARGINS (WM_USER + 104)  // the line numbers were shown or hidden
#define WM_KST_EDITOR_WRAP (WM_USER + 105)     // the wrap mode was set

// The context menu (its first submenu) and its commands.
#ifndef IDR_KST_EDITOR_MENU
#define IDR_KST_EDITOR_MENU 1001
#endif
#define ID_KST_EDITOR_COPY 32773
#define ID_KST_EDITOR_SHOWLINES 32776
#define ID_KST_EDITOR_WORDWRAP 32777
#define ID_KST_EDITOR_SELECTALL 32778
#define ID_KST_EDITOR_CUT 32791
#define ID_KST_EDITOR_PASTE 32792
#define ID_KST_EDITOR_DELETE 32793
#define ID_KST_EDITOR_UNDO 32794
#define ID_KST_EDITOR_REDO 32795

// The language mode of a text: the lexer's id, except -1.
enum EditorLanguage {
    EDITOR_LANGUAGE_MESSAGE = -1,        // plain message text, rose and bold
    EDITOR_LANGUAGE_TEXT = 1,            // uncoloured text
    EDITOR_LANGUAGE_JAVASCRIPT = 3,
    EDITOR_LANGUAGE_HTML = 4,            // with embedded script
    EDITOR_LANGUAGE_CSS = 38,
    EDITOR_LANGUAGE_HTTP_GET = 500,
    EDITOR_LANGUAGE_HTTP_POST = 501,
    EDITOR_LANGUAGE_NAME_COLON_VALUE = 502,
    EDITOR_LANGUAGE_NAME_EQUALS_VALUE = 503,
    EDITOR_LANGUAGE_STYLE_ATTRIBUTE = 504,
    EDITOR_LANGUAGE_TAG_INFO = 505,
};

// The word lists of the language modes, blank separated.
extern const char* const kEditorJavaScriptWords;
extern const char* const kEditorHtmlWords;
extern const char* const kEditorCss1Properties;
extern const char* const kEditorPseudoClasses;
extern const char* const kEditorCss2Properties;
extern const char* const kEditorCss3Properties;
extern const char* const kEditorBrowserProperties;

class CKSTEditor : public CScintillaCtrl {
public:
    CKSTEditor();

    // Once, after the window is attached.
    void Initialize(BOOL lineNumbers, BOOL editable, int wrapMode);
    // Replaces the whole text and its colouring.
    void SetContent(LPCWSTR text, int language, BOOL editable, BOOL clearUndo, COLORREF background);
    void ShowLineNumbers(BOOL show);
    // 0 none, 1 word wrap.
    void SetWordWrap(int mode);
    // The foreground always; the background when hasBack, the size when above
    // 0, the face when given, the bold state when not -1.
    void DefineStyle(int style, COLORREF fore, BOOL hasBack = FALSE, COLORREF back = RGB(255, 255, 255),
                     int size = 0, const char* face = nullptr, int bold = -1);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // When FALSE, the matching context-menu entry is greyed.
    BOOL m_bWordWrapAllowed;
    BOOL m_bShowLinesAllowed;

protected:
    void ApplyLanguageStyles(int language, COLORREF background);
    void ApplyJavaScriptStyles(BOOL embedded);
    void ApplyHtmlStyles();
    void ApplyCssStyles();
    void ApplyHttpHeaderStyles();
    void ApplyNameValueStyles();
    void ApplyTagInfoStyles();

    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void NotifyParent(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
};
