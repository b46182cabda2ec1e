// The CSS colouring routine behind lexer 38 (the engine's CSS lexer, which ours
// replaces and must colour alike) and lexer 504 (a style attribute's text: a
// list of declarations without a selector or braces).

#include "LexerModules.h"

namespace {

using Lexilla::Accessor;
using Lexilla::StyleContext;
using Lexilla::WordList;

constexpr int kUnknown = -1;

constexpr unsigned Bit(int style) noexcept {
    return 1u << style;
}

constexpr bool In(unsigned set, int style) noexcept {
    return style >= 0 && style < 32 && (set & Bit(style)) != 0;
}

// Where a selector part may follow.
constexpr unsigned kSelectorStates = Bit(SCE_CSS_TAG) | Bit(SCE_CSS_DEFAULT) | Bit(SCE_CSS_CLASS) |
                                     Bit(SCE_CSS_ID) | Bit(SCE_CSS_PSEUDOCLASS) |
                                     Bit(SCE_CSS_EXTENDED_PSEUDOCLASS) | Bit(SCE_CSS_UNKNOWN_PSEUDOCLASS);
constexpr unsigned kPseudoStates = Bit(SCE_CSS_PSEUDOCLASS) | Bit(SCE_CSS_PSEUDOELEMENT) |
                                   Bit(SCE_CSS_EXTENDED_PSEUDOCLASS) | Bit(SCE_CSS_EXTENDED_PSEUDOELEMENT) |
                                   Bit(SCE_CSS_UNKNOWN_PSEUDOCLASS);
constexpr unsigned kPropertyStates = Bit(SCE_CSS_IDENTIFIER) | Bit(SCE_CSS_IDENTIFIER2) |
                                     Bit(SCE_CSS_IDENTIFIER3) | Bit(SCE_CSS_EXTENDED_IDENTIFIER) |
                                     Bit(SCE_CSS_UNKNOWN_IDENTIFIER);
// States whose word is looked up when it ends.
constexpr unsigned kWordStates = kPropertyStates | kPseudoStates | Bit(SCE_CSS_IMPORTANT) | Bit(SCE_CSS_DIRECTIVE);

// What the state after an operator becomes, by the operator and the state
// before it; the first rule that fits applies, none leaves the operator state.
constexpr int kKeepBefore = -2;  // back to the state before the operator
struct OperatorRule {
    char op;
    unsigned before;
    int after;
};
constexpr OperatorRule kOperatorRules[] = {
    {'@', Bit(SCE_CSS_DEFAULT), SCE_CSS_DIRECTIVE},
    {'>', kSelectorStates & ~Bit(SCE_CSS_DEFAULT), SCE_CSS_DEFAULT},
    {'+', kSelectorStates & ~Bit(SCE_CSS_DEFAULT), SCE_CSS_DEFAULT},
    {'[', kSelectorStates, SCE_CSS_ATTRIBUTE},
    {']', Bit(SCE_CSS_ATTRIBUTE), SCE_CSS_TAG},
    {'{', Bit(SCE_CSS_GROUP_RULE), SCE_CSS_DEFAULT},
    {'{', Bit(SCE_CSS_TAG) | Bit(SCE_CSS_DIRECTIVE), SCE_CSS_IDENTIFIER},
    {'}', Bit(SCE_CSS_DEFAULT) | Bit(SCE_CSS_VALUE) | Bit(SCE_CSS_IMPORTANT) | Bit(SCE_CSS_IDENTIFIER) |
              Bit(SCE_CSS_IDENTIFIER2) | Bit(SCE_CSS_IDENTIFIER3),
     SCE_CSS_DEFAULT},
    {'(', Bit(SCE_CSS_PSEUDOCLASS), SCE_CSS_TAG},
    {'(', Bit(SCE_CSS_EXTENDED_PSEUDOCLASS), SCE_CSS_EXTENDED_PSEUDOCLASS},
    {')', kSelectorStates | Bit(SCE_CSS_PSEUDOELEMENT) | Bit(SCE_CSS_EXTENDED_PSEUDOELEMENT), SCE_CSS_TAG},
    {':', kSelectorStates | Bit(SCE_CSS_PSEUDOELEMENT) | Bit(SCE_CSS_EXTENDED_PSEUDOELEMENT), SCE_CSS_PSEUDOCLASS},
    {':', kPropertyStates | Bit(SCE_CSS_VARIABLE), SCE_CSS_VALUE},
    {'.', kSelectorStates, SCE_CSS_CLASS},
    {'#', kSelectorStates, SCE_CSS_ID},
    {',', Bit(SCE_CSS_TAG), SCE_CSS_DEFAULT},
    {'|', Bit(SCE_CSS_TAG), SCE_CSS_DEFAULT},
    {'~', Bit(SCE_CSS_TAG), SCE_CSS_DEFAULT},
    {';', Bit(SCE_CSS_DIRECTIVE) | Bit(SCE_CSS_VARIABLE), SCE_CSS_DEFAULT},
    {';', Bit(SCE_CSS_VALUE) | Bit(SCE_CSS_IMPORTANT), SCE_CSS_IDENTIFIER},
    {'!', Bit(SCE_CSS_VALUE), SCE_CSS_IMPORTANT},
};

bool IsWordChar(int ch) noexcept {
    // Anything above ASCII may be a letter in the document's code page.
    return ch >= 0x80 || Lexilla::IsAlphaNumeric(ch) || ch == '-' || ch == '_';
}

bool IsOperator(int ch) noexcept {
    switch (ch) {
    case '{': case '}': case ':': case ',': case ';': case '.': case '#': case '!': case '@':
    case '*': case '>': case '+': case '=': case '~': case '|': case '[': case ']': case '(': case ')':
        return true;
    default:
        return false;
    }
}

class CssColouriser {
public:
    CssColouriser(Sci_PositionU startPos, Sci_Position length, int initStyle, WordList *keywordLists[],
                  Accessor &styler, int styleBeforeOperator, int styleBeforeComment)
        : sc_(startPos, static_cast<Sci_PositionU>(length), initStyle, styler),
          styler_(styler),
          lists_(keywordLists),
          startPos_(startPos),
          beforeOperator_(styleBeforeOperator),
          beforeComment_(styleBeforeComment) {}

    void Run();

private:
    bool EndOfComment();
    bool EndOfString();
    Sci_PositionU FindOperatorBefore(Sci_PositionU i);
    void FindStateBeforeComment();
    void AfterOperator();
    void ClassifyWord();
    void StartToken();

    StyleContext sc_;
    Accessor &styler_;
    WordList **lists_;
    const Sci_PositionU startPos_;
    int beforeOperator_;
    int beforeComment_;
    int beforeString_ = kUnknown;
    // The last operator and the character before it; a blank until one is
    // known, then looked for before the start when needed.
    int op_ = ' ';
    int opPrev_ = ' ';
    bool inParens_ = false;  // between "(" and ")", where ";" does not end a value
};

void CssColouriser::Run() {
    for (; sc_.More(); sc_.Forward()) {
        if (sc_.state == SCE_CSS_COMMENT && !EndOfComment())
            continue;
        if ((sc_.state == SCE_CSS_DOUBLESTRING || sc_.state == SCE_CSS_SINGLESTRING) && !EndOfString())
            continue;
        if (sc_.state == SCE_CSS_OPERATOR) {
            if (op_ == ' ')
                FindOperatorBefore(startPos_);
            AfterOperator();
        }
        if (sc_.ch == '*' && sc_.state == SCE_CSS_DEFAULT) {
            // The universal selector.
            sc_.SetState(SCE_CSS_TAG);
            continue;
        }
        if (sc_.ch == '(')
            inParens_ = true;
        else if (sc_.ch == ')')
            inParens_ = false;
        if (IsWordChar(sc_.ch)) {
            if (sc_.state == SCE_CSS_DEFAULT)
                sc_.SetState(SCE_CSS_TAG);
            continue;
        }
        if (IsWordChar(sc_.chPrev) && In(kWordStates, sc_.state))
            ClassifyWord();
        // A class, id or pseudo-class ends at anything that does not continue
        // the selector; the rest of it reads as a tag.
        const bool selectorGoesOn = sc_.ch == '.' || sc_.ch == ':' || sc_.ch == '#';
        if (!selectorGoesOn && (sc_.state == SCE_CSS_CLASS || sc_.state == SCE_CSS_ID ||
                                (sc_.ch != '(' && sc_.ch != ')' && In(kPseudoStates, sc_.state))))
            sc_.SetState(SCE_CSS_TAG);
        StartToken();
    }
    sc_.Complete();
}

// At a comment character: false while the comment goes on. At its end the
// comment's last two characters are taken and the state before it comes back.
bool CssColouriser::EndOfComment() {
    if (!sc_.Match('*', '/'))
        return false;
    if (beforeComment_ == kUnknown)
        FindStateBeforeComment();
    sc_.Forward();
    sc_.ForwardSetState(beforeComment_);
    return sc_.state != SCE_CSS_COMMENT;
}

// At a string character: false while the string goes on; its closing quote is
// one not escaped by an odd number of backslashes.
bool CssColouriser::EndOfString() {
    if (sc_.ch != (sc_.state == SCE_CSS_DOUBLESTRING ? '"' : '\''))
        return false;
    Sci_PositionU backslashes = 0;
    while (backslashes < sc_.currentPos &&
           styler_[static_cast<Sci_Position>(sc_.currentPos - backslashes) - 1] == '\\')
        backslashes++;
    if (backslashes % 2 == 1)
        return false;
    sc_.ForwardSetState(beforeString_);
    return true;
}

// Started just after an operator: the operator, the character before it, and
// the state before the run of operators and comments that ends at i. Answers
// where that state was found, 0 when the run goes back to the start.
Sci_PositionU CssColouriser::FindOperatorBefore(Sci_PositionU i) {
    op_ = styler_.SafeGetCharAt(static_cast<Sci_Position>(i) - 1);
    opPrev_ = styler_.SafeGetCharAt(static_cast<Sci_Position>(i) - 2);
    while (i > 1) {
        i--;
        beforeOperator_ = styler_.StyleAt(static_cast<Sci_Position>(i) - 1);
        if (beforeOperator_ != SCE_CSS_OPERATOR && beforeOperator_ != SCE_CSS_COMMENT)
            return i;
    }
    return 0;
}

// Started inside a comment: the state before it is the style before the
// comment, found with what an operator there left behind.
void CssColouriser::FindStateBeforeComment() {
    Sci_PositionU i = startPos_;
    for (; i > 0; i--) {
        beforeComment_ = styler_.StyleAt(static_cast<Sci_Position>(i) - 1);
        if (beforeComment_ == SCE_CSS_COMMENT)
            continue;
        if (beforeComment_ == SCE_CSS_OPERATOR) {
            i = FindOperatorBefore(i);
            if (i == 0)
                beforeOperator_ = SCE_CSS_DEFAULT;
        }
        break;
    }
    if (i == 0)
        beforeComment_ = SCE_CSS_DEFAULT;
}

void CssColouriser::AfterOperator() {
    for (const OperatorRule &rule : kOperatorRules) {
        if (rule.op != op_ || !In(rule.before, beforeOperator_))
            continue;
        int after = rule.after;
        // A ";" inside a value's parentheses (a data URL) does not end it.
        if (rule.op == ';' && after == SCE_CSS_IDENTIFIER && inParens_)
            after = beforeOperator_;
        sc_.SetState(after);
        return;
    }
}

void CssColouriser::ClassifyWord() {
    char text[100];
    sc_.GetCurrentLowered(text, sizeof(text));
    const char *word = text;
    while (*word && !IsWordChar(static_cast<unsigned char>(*word)))
        word++;
    const WordList &css1 = *lists_[0];
    const WordList &pseudoClasses = *lists_[1];
    const WordList &css2 = *lists_[2];
    const WordList &css3 = *lists_[3];
    const WordList &pseudoElements = *lists_[4];
    const WordList &otherProperties = *lists_[5];
    const WordList &otherPseudoClasses = *lists_[6];
    const WordList &otherPseudoElements = *lists_[7];

    if (In(kPropertyStates, sc_.state)) {
        sc_.ChangeState(css1.InList(word)              ? SCE_CSS_IDENTIFIER
                        : css2.InList(word)            ? SCE_CSS_IDENTIFIER2
                        : css3.InList(word)            ? SCE_CSS_IDENTIFIER3
                        : otherProperties.InList(word) ? SCE_CSS_EXTENDED_IDENTIFIER
                                                       : SCE_CSS_UNKNOWN_IDENTIFIER);
    } else if (In(kPseudoStates, sc_.state)) {
        // One colon before a pseudo-class, two before a pseudo-element.
        const bool single = op_ == ':' && opPrev_ != ':';
        const bool twice = opPrev_ == ':';
        const bool inArguments = op_ == '(' && beforeOperator_ == SCE_CSS_EXTENDED_PSEUDOCLASS && opPrev_ != ':';
        if (single && pseudoClasses.InList(word))
            sc_.ChangeState(SCE_CSS_PSEUDOCLASS);
        else if (twice && pseudoElements.InList(word))
            sc_.ChangeState(SCE_CSS_PSEUDOELEMENT);
        else if ((single || inArguments) && otherPseudoClasses.InList(word))
            sc_.ChangeState(SCE_CSS_EXTENDED_PSEUDOCLASS);
        else if (twice && otherPseudoElements.InList(word))
            sc_.ChangeState(SCE_CSS_EXTENDED_PSEUDOELEMENT);
        else
            sc_.ChangeState(SCE_CSS_UNKNOWN_PSEUDOCLASS);
    } else if (sc_.state == SCE_CSS_IMPORTANT) {
        if (std::strcmp(word, "important") != 0)
            sc_.ChangeState(SCE_CSS_VALUE);
    } else if (sc_.state == SCE_CSS_DIRECTIVE && op_ == '@') {
        // The at-rules that hold rules of their own.
        static const char *const groupRules[] = {"media", "supports", "document", "-moz-document"};
        for (const char *name : groupRules) {
            if (std::strcmp(word, name) == 0) {
                sc_.ChangeState(SCE_CSS_GROUP_RULE);
                break;
            }
        }
    }
}

void CssColouriser::StartToken() {
    if (sc_.Match('/', '*')) {
        beforeComment_ = sc_.state;
        sc_.SetState(SCE_CSS_COMMENT);
        sc_.Forward();
        return;
    }
    if ((sc_.state == SCE_CSS_VALUE || sc_.state == SCE_CSS_ATTRIBUTE) && (sc_.ch == '"' || sc_.ch == '\'')) {
        beforeString_ = sc_.state;
        sc_.SetState(sc_.ch == '"' ? SCE_CSS_DOUBLESTRING : SCE_CSS_SINGLESTRING);
        return;
    }
    if (!IsOperator(sc_.ch))
        return;
    // Inside an attribute selector only "]" is an operator, inside a value only
    // the ends of a declaration and "!", in an at-rule's prelude only its ends.
    if (sc_.state == SCE_CSS_ATTRIBUTE && sc_.ch != ']')
        return;
    if (sc_.state == SCE_CSS_VALUE && sc_.ch != ';' && sc_.ch != '}' && sc_.ch != '!')
        return;
    if ((sc_.state == SCE_CSS_DIRECTIVE || sc_.state == SCE_CSS_GROUP_RULE) && sc_.ch != ';' && sc_.ch != '{')
        return;
    if (sc_.state != SCE_CSS_OPERATOR)
        beforeOperator_ = sc_.state;
    sc_.SetState(SCE_CSS_OPERATOR);
    op_ = sc_.ch;
    opPrev_ = sc_.chPrev;
}

const char *const kCssWordLists[] = {
    "CSS1 Properties",
    "Pseudo-classes",
    "CSS2 Properties",
    "CSS3 Properties",
    "Pseudo-elements",
    "Browser-Specific CSS Properties",
    "Browser-Specific Pseudo-classes",
    "Browser-Specific Pseudo-elements",
    nullptr,
};

void ColouriseStyleSheet(Sci_PositionU startPos, Sci_Position length, int initStyle, WordList *keywordLists[],
                         Accessor &styler) {
    kst_lexers::ColouriseCss(startPos, length, initStyle, keywordLists, styler, kUnknown, kUnknown);
}

// A style attribute's text is read as if inside a rule's braces: it starts
// with a property name. It is short, and what the routine remembers
// (operators, comments, strings, parentheses) is only sure from its start, so
// every piece is coloured from there.
void ColouriseStyleText(Sci_PositionU startPos, Sci_Position length, int initStyle, WordList *keywordLists[],
                        Accessor &styler) {
    length += static_cast<Sci_Position>(startPos);
    startPos = 0;
    initStyle = SCE_CSS_IDENTIFIER;
    kst_lexers::ColouriseCss(startPos, length, initStyle, keywordLists, styler, SCE_CSS_OPERATOR, kUnknown);
}

}  // namespace

namespace kst_lexers {

void ColouriseCss(Sci_PositionU startPos, Sci_Position length, int initStyle, WordList *keywordLists[],
                  Accessor &styler, int styleBeforeOperator, int styleBeforeComment) {
    CssColouriser(startPos, length, initStyle, keywordLists, styler, styleBeforeOperator, styleBeforeComment).Run();
}

}  // namespace kst_lexers

extern const Lexilla::LexerModule lmKstCss(SCLEX_CSS, ColouriseStyleSheet, "css", nullptr, kCssWordLists);
extern const Lexilla::LexerModule lmKstCssStyleText(504, ColouriseStyleText, "css style text", nullptr,
                                                    kCssWordLists);
