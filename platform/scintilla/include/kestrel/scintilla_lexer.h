// What a lexer module of the program includes: the lexer library's headers in
// the order they need each other, and the registration call.
//
//   static void Colourise(Sci_PositionU start, Sci_Position length, int initStyle,
//                         Lexilla::WordList *keywords[], Lexilla::Accessor &styler);
//   static const Lexilla::LexerModule lmMine(500, Colourise, "mine");
//   kestrel::RegisterLexerModule(&lmMine);   // then SCI_SETLEXER 500 picks it
#pragma once

#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ILexer.h"
#include "Scintilla.h"
#include "SciLexer.h"

#include "WordList.h"
#include "LexAccessor.h"
#include "Accessor.h"
#include "StyleContext.h"
#include "CharacterSet.h"
#include "LexerModule.h"

#include "kestrel/scintilla_engine.h"
