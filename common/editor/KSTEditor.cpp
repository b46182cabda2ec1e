/*
 * Turns a Scintilla control into a colouring text editor with its own context menu and a
 * Ctrl+Enter run request. Initialize sets the code page, wrapping and margins; SetContent then
 * loads a text, first choosing lexer, word lists and colours by language through
 * ApplyLanguageStyles. Read-only state, wrap mode and the width of margin 0 live in the control
 * itself, and the menu reads them back from there. Changes of margins or wrapping and the run
 * request go to the parent window as messages.
 */
#include "KSTEditor.h"

#include "DialogBase.h"
#include "Language.h"

namespace {

const COLORREF kRose = RGB(196, 72, 116);
const COLORREF kGrey = RGB(153, 153, 153);
const COLORREF kGreen = RGB(0, 153, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kPurple = RGB(175, 0, 175);
const COLORREF kTeal = RGB(0, 153, 153);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kPaleYellow = RGB(255, 255, 194);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kLineNumberFore = RGB(146, 146, 180);
const COLORREF kLineNumberBack = RGB(228, 228, 228);

const char kFace[] = "Courier New";
const int kPointSize = 9;

// Styles the editor itself uses.
const int kStyleDefault = 32;
const int kStyleLineNumber = 33;

struct StyleColour {
    int style;
    COLORREF fore;
};

bool ControlHeld()
{
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool IsEnter(UINT ch)
{
    // Enter arrives as 13 in a key-down message, while Ctrl+Enter arrives as 10 in the character
    // message, so both count.
    return ch == '\r' || ch == '\n';
}

}  // namespace

BEGIN_MESSAGE_MAP(CKSTEditor, CScintillaCtrl)
    ON_WM_CONTEXTMENU()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CKSTEditor::CKSTEditor() : m_bWordWrapAllowed(TRUE), m_bShowLinesAllowed(TRUE) {}

void CKSTEditor::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageW(parent, message, wParam, lParam);
}

void CKSTEditor::Initialize(BOOL lineNumbers, BOOL editable, int wrapMode)
{
    SetupDirectAccess();
    SetCodePage(65001);
    SetWordWrap(wrapMode);
    ShowLineNumbers(lineNumbers);
    if (!editable)
        SetReadOnly(TRUE);
    // Margin 1 shows marker 25 only.
    SetMarginMaskN(1, 0x2000000);
}

void CKSTEditor::ShowLineNumbers(BOOL show)
{
    // One of margins 0 and 1 has a width and the other has none. A width above 0 in margin 0 is
    // what SetContent and OnContextMenu take as line numbers being shown.
    SetMarginWidthN(0, show ? 32 : 0);
    // A narrow blank strip takes the line numbers' place.
    SetMarginWidthN(1, show ? 0 : 10);
    NotifyParent(WM_KST_EDITOR_MARGINS);
}

void CKSTEditor::SetWordWrap(int mode)
{
    SetWrapMode(mode);
    NotifyParent(WM_KST_EDITOR_WRAP);
}

// Each attribute but the text colour has a value that leaves it alone: hasBack FALSE, size 0, a
// null face and bold -1, which is why bold is an int. The style then keeps what StyleClearAll
// copied to it from the default style.
void CKSTEditor::DefineStyle(int style, COLORREF fore, BOOL hasBack, COLORREF back, int size, const char* face,
                             int bold)
{
    StyleSetFore(style, fore);
    if (hasBack)
        StyleSetBack(style, back);
    if (size > 0)
        StyleSetSize(style, size);
    if (face)
        StyleSetFont(style, face);
    if (bold != -1)
        StyleSetBold(style, bold);
}

void CKSTEditor::SetContent(LPCWSTR text, int language, BOOL editable, BOOL clearUndo, COLORREF background)
{
    SetText("");
    // A language of 0 or more picks a lexer and its colours; a negative one other than the message
    // value leaves the lexer and the text styles as they are.
    if (language >= 0) {
        ApplyLanguageStyles(language, background);
    } else if (language == EDITOR_LANGUAGE_MESSAGE) {
        // The lexer stays; every style is the rose, bold message style.
        DefineStyle(kStyleDefault, kRose, TRUE, kWhite, kPointSize, kFace, TRUE);
        StyleClearAll();
    }
    // Set after the branches above, since StyleClearAll copies the default style over the others,
    // this one included.
    DefineStyle(kStyleLineNumber, kLineNumberFore, TRUE, kLineNumberBack, kPointSize, kFace, -1);

    // Scintilla ignores text changes while read-only, so the flag goes off for the load and comes
    // back after it.
    SetReadOnly(FALSE);
    SetTextW(text);
    if (!editable)
        SetReadOnly(TRUE);
    // Emptied after the load, else an undo could take the new text away again.
    if (clearUndo)
        EmptyUndoBuffer();

    if (GetMarginWidthN(0) > 0) {
        CString widest;
        // Measured in the line number style: 120 lines give "_120", the underscore adding some
        // room beside the digits. If measuring gives nothing, 16 is used, which also keeps the
        // width above 0 and so the numbers shown.
        widest.Format(u"_%d", GetLineCount());
        int width = TextWidthW(kStyleLineNumber, widest);
        SetMarginWidthN(0, width > 0 ? width : 16);
    }
}

void CKSTEditor::ApplyLanguageStyles(int language, COLORREF background)
{
    // The lexer first: choosing one makes a lexer with empty keyword lists, so
    // lists set before it would be lost.
    SetLexer(language);
    for (int set = 0; set <= 8; set++)
        SetKeyWords(set, "");
    // StyleClearAll copies this style to the others, so the language's colours must come after it;
    // styles they do not name stay black on the given background.
    DefineStyle(kStyleDefault, kBlack, TRUE, background, kPointSize, kFace, FALSE);
    StyleClearAll();

    switch (language) {
    case EDITOR_LANGUAGE_JAVASCRIPT:
        ApplyJavaScriptStyles(FALSE);
        break;
    case EDITOR_LANGUAGE_HTML:
        ApplyHtmlStyles();
        break;
    case EDITOR_LANGUAGE_CSS:
    case EDITOR_LANGUAGE_STYLE_ATTRIBUTE:
        ApplyCssStyles();
        break;
    case EDITOR_LANGUAGE_HTTP_GET:
    case EDITOR_LANGUAGE_HTTP_POST:
        ApplyHttpHeaderStyles();
        break;
    case EDITOR_LANGUAGE_NAME_COLON_VALUE:
    case EDITOR_LANGUAGE_NAME_EQUALS_VALUE:
        ApplyNameValueStyles();
        break;
    case EDITOR_LANGUAGE_TAG_INFO:
        ApplyTagInfoStyles();
        break;
    default:
        break;
    }
    // With five style bits the highest style is 31, but the HTML lexer's script styles set here
    // run up to 52, so the control gets as many bits as the chosen lexer asks for.
    SetStyleBits(GetStyleBitsNeeded());
}

void CKSTEditor::ApplyJavaScriptStyles(BOOL embedded)
{
    // Styles of the script lexer (3), and of the HTML lexer's client script.
    static const struct {
        int plain;
        int embedded;
        COLORREF fore;
    } kStyles[] = {
        {1, 42, kGrey},     // comment
        {2, 43, kGrey},     // line comment
        {3, 44, kGrey},     // doc comment
        {4, 45, kGreen},    // number
        {5, 47, kBlue},     // keyword
        {6, 48, kPurple},   // double-quoted string
        {7, 49, kPurple},   // single-quoted string
        {12, 51, kPurple},  // unterminated string
        {14, 52, kRose},    // regular expression
    };
    // Inside HTML set 0 holds the tag names, so ApplyHtmlStyles loads the script words as set 1,
    // and setting them here would overwrite the tags.
    if (!embedded)
        SetKeyWords(0, kEditorJavaScriptWords);
    for (const auto& s : kStyles)
        DefineStyle(embedded ? s.embedded : s.plain, s.fore);
}

void CKSTEditor::ApplyHtmlStyles()
{
    static const StyleColour kStyles[] = {
        {1, kTeal},   // tag
        {3, kTeal},   // attribute
        {7, kBlue},   // single-quoted value
        {6, kBlue},   // double-quoted value
        {19, kBlue},  // unquoted value
        {9, kGrey},   // comment
    };
    SetKeyWords(0, kEditorHtmlWords);
    SetKeyWords(1, kEditorJavaScriptWords);
    for (const StyleColour& s : kStyles)
        DefineStyle(s.style, s.fore);
    ApplyJavaScriptStyles(TRUE);
}

void CKSTEditor::ApplyCssStyles()
{
    static const StyleColour kStyles[] = {
        {1, kRose},     // tag
        {2, kRose},     // class
        {3, kBlue},     // pseudo-class
        {4, kRose},     // unknown pseudo-class
        {5, kRose},     // operator
        {6, kBlue},     // property
        {7, kRose},     // unknown property
        {8, kGreen},    // value
        {9, kGrey},     // comment
        {10, kRose},    // id
        {11, kRed},     // important
        {12, kRose},    // at-rule
        {13, kPurple},  // double-quoted string
        {14, kPurple},  // single-quoted string
        {15, kBlue},    // CSS2 property
        {16, kBlue},    // attribute selector
        {17, kBlue},    // CSS3 property
        {19, kBlue},    // browser-specific property
    };
    SetKeyWords(0, kEditorCss1Properties);
    SetKeyWords(1, kEditorPseudoClasses);
    SetKeyWords(2, kEditorCss2Properties);
    SetKeyWords(3, kEditorCss3Properties);
    SetKeyWords(5, kEditorBrowserProperties);
    for (const StyleColour& s : kStyles)
        DefineStyle(s.style, s.fore);
}

void CKSTEditor::ApplyHttpHeaderStyles()
{
    static const StyleColour kStyles[] = {
        {0, kRose}, {1, kRose}, {2, kRose}, {3, kBlue}, {4, kGreen}, {5, kTeal},
        {6, kRose}, {7, kRose}, {8, kRose}, {9, kBlue}, {10, kGreen},
    };
    for (const StyleColour& s : kStyles)
        DefineStyle(s.style, s.fore);
}

void CKSTEditor::ApplyNameValueStyles()
{
    DefineStyle(0, kBlue);   // name
    DefineStyle(1, kGreen);  // value
}

void CKSTEditor::ApplyTagInfoStyles()
{
    static const StyleColour kStyles[] = {
        {0, kPurple}, {1, kGreen}, {2, kBlue}, {3, kBlack},  {4, kGrey},   {5, kBlack}, {6, kRose},
        {7, kRose},   {8, kBlack}, {9, kGrey}, {10, kRose},  {11, kBlack}, {12, kGrey},
    };
    for (const StyleColour& s : kStyles)
        DefineStyle(s.style, s.fore, TRUE, kPaleYellow);
    // The area after the text.
    StyleSetBack(kStyleDefault, kPaleYellow);
}

void CKSTEditor::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // Switches MFC to this DLL's own resources until the function returns; otherwise resource
    // lookups could go to the host program.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CXPStyleContext xpStyle;
    CMenu menu;
    if (!LoadTranslatedMenu(&menu, IDR_KST_EDITOR_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;

    auto grey = [popup](UINT id) { popup->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED); };
    const int wrap = GetWrapMode();
    const BOOL linesShown = GetMarginWidthN(0) > 0;
    popup->CheckMenuItem(ID_KST_EDITOR_WORDWRAP, MF_BYCOMMAND | (wrap != 0 ? MF_CHECKED : MF_UNCHECKED));
    if (!m_bWordWrapAllowed)
        grey(ID_KST_EDITOR_WORDWRAP);
    popup->CheckMenuItem(ID_KST_EDITOR_SHOWLINES, MF_BYCOMMAND | (linesShown ? MF_CHECKED : MF_UNCHECKED));
    if (!m_bShowLinesAllowed)
        grey(ID_KST_EDITOR_SHOWLINES);

    if (GetTextLength() > 0) {
        if (GetSelectionStart() == GetSelectionEnd())
            grey(ID_KST_EDITOR_COPY);
    } else {
        grey(ID_KST_EDITOR_COPY);
        grey(ID_KST_EDITOR_SELECTALL);
    }
    if (GetReadOnly()) {
        for (UINT id : {ID_KST_EDITOR_CUT, ID_KST_EDITOR_PASTE, ID_KST_EDITOR_DELETE, ID_KST_EDITOR_UNDO,
                        ID_KST_EDITOR_REDO})
            grey(id);
    } else {
        if (!CanUndo())
            grey(ID_KST_EDITOR_UNDO);
        if (!CanRedo())
            grey(ID_KST_EDITOR_REDO);
    }

    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message; 0,
    // for a menu closed without a choice, falls to default.
    const UINT command = static_cast<UINT>(
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, this));
    switch (command) {
    case ID_KST_EDITOR_COPY:
        Copy();
        break;
    case ID_KST_EDITOR_CUT:
        Cut();
        break;
    case ID_KST_EDITOR_PASTE:
        Paste();
        break;
    case ID_KST_EDITOR_DELETE:
        Clear();
        break;
    case ID_KST_EDITOR_UNDO:
        Undo();
        break;
    case ID_KST_EDITOR_REDO:
        Redo();
        break;
    case ID_KST_EDITOR_SELECTALL:
        SetSel(0, GetTextLength());
        break;
    case ID_KST_EDITOR_SHOWLINES:
        ShowLineNumbers(GetMarginWidthN(0) <= 0);
        break;
    case ID_KST_EDITOR_WORDWRAP:
        SetWordWrap(GetWrapMode() == 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

// Stopping the key here does not stop its character message, which OnChar then turns into the run
// request. A read-only editor passes the keys on and sends no request.
void CKSTEditor::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Ctrl+Enter is the run request (OnChar), never a line break.
    if (!GetReadOnly() && IsEnter(nChar) && ControlHeld())
        return;
    CScintillaCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CKSTEditor::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!GetReadOnly() && IsEnter(nChar) && ControlHeld()) {
        CString text;
        GetWindowText(text);
        // The message is sent, not posted, so the text pointer stays valid while the parent
        // handles it; to keep the text longer, the parent must copy it.
        NotifyParent(WM_KST_EDITOR_RUN, reinterpret_cast<WPARAM>(static_cast<LPCWSTR>(text)),
                     reinterpret_cast<LPARAM>(this));
        return;
    }
    CScintillaCtrl::OnChar(nChar, nRepCnt, nFlags);
}

// TRUE means handled: the message is neither translated nor dispatched, so no character message
// follows and OnChar does not see the key. Unlike the two handlers above, this test does not look
// at the read-only state.
BOOL CKSTEditor::PreTranslateMessage(MSG* pMsg)
{
    // Inside the program's modal dialogs Ctrl+Enter does nothing.
    if (pMsg->message == WM_KEYDOWN && IsEnter(static_cast<UINT>(pMsg->wParam)) && ControlHeld())
        return TRUE;
    return CScintillaCtrl::PreTranslateMessage(pMsg);
}
