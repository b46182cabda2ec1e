// An outside lexer library, loaded with SCI_LOADLEXERLIBRARY: one lexer,
// number 501.

#include <cstring>

#include "sample_lexer.h"

namespace {

const Lexilla::LexerModule lmSample501(501, editor_test::ColouriseSample, "kestrelsample501", nullptr,
                                        editor_test::kSampleWordLists);

}

extern "C" {

__attribute__((visibility("default"))) int GetLexerCount() {
    return 1;
}

// The length must also cover the zero: the 16-character name needs a buffer of at least 17. With
// less room, or an index other than 0, the caller gets an empty string rather than a cut name.
__attribute__((visibility("default"))) void GetLexerName(unsigned int index, char *name, int buflength) {
    if (buflength <= 0)
        return;
    *name = '\0';
    if (index == 0 && static_cast<size_t>(buflength) > std::strlen(lmSample501.languageName))
        std::strcpy(name, lmSample501.languageName);
}

// A null or unknown name yields null; otherwise each call creates a lexer.
__attribute__((visibility("default"))) Scintilla::ILexer5 *CreateLexer(const char *name) {
    if (name && std::strcmp(name, lmSample501.languageName) == 0)
        return lmSample501.Create();
    return nullptr;
}

}
