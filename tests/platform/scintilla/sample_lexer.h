// A small lexer of the kind the program registers: words, numbers and
// keywords from list 0.
#pragma once

#include "kestrel/scintilla_lexer.h"

namespace editor_test {

// The tests compare these numbers as style bytes, so changing one changes their expected strings.
enum SampleStyle { kSampleDefault = 0, kSampleNumber = 1, kSampleWord = 2, kSampleKeyword = 3 };

// The null entry ends the list.
inline const char *const kSampleWordLists[] = {"Keywords", nullptr};

inline void ColouriseSample(Sci_PositionU startPos, Sci_Position length, int initStyle,
                            Lexilla::WordList *keywordLists[], Lexilla::Accessor &styler) {
    const Lexilla::WordList &keywords = *keywordLists[0];
    Lexilla::StyleContext sc(startPos, length, initStyle, styler);
    // ChangeState relabels the run from its start, so a finished word can still become a keyword.
    auto endWord = [&] {
        char word[64];
        sc.GetCurrent(word, sizeof(word));
        if (keywords.InList(word))
            sc.ChangeState(kSampleKeyword);
    };
    for (; sc.More(); sc.Forward()) {
        if (sc.state == kSampleWord && !Lexilla::IsAlphaNumeric(sc.ch)) {
            endWord();
            sc.SetState(kSampleDefault);
        } else if (sc.state == kSampleNumber && !Lexilla::IsADigit(sc.ch)) {
            sc.SetState(kSampleDefault);
        }
        // Tested after the endings above, so the character that closes one run can open the next:
        // in "7a" the a ends the number and starts a word.
        if (sc.state == kSampleDefault) {
            if (Lexilla::IsUpperOrLowerCase(sc.ch))
                sc.SetState(kSampleWord);
            else if (Lexilla::IsADigit(sc.ch))
                sc.SetState(kSampleNumber);
        }
    }
    // A word at the very end meets no closing character, so its keyword check happens here.
    if (sc.state == kSampleWord)
        endWord();
    sc.Complete();
}

}  // namespace editor_test
