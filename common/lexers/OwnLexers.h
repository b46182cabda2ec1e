// The program's own lexers for the editor's language modes, and the call that
// makes them known to the editor engine.
#pragma once

enum KSTLexerId {
    KST_LEXER_CSS = 38,               // the engine's CSS lexer, replaced by ours
    KST_LEXER_HTTP_GET = 500,         // request headers, then the response
    KST_LEXER_HTTP_POST = 501,        // the same with a request body
    KST_LEXER_NAME_VALUE_COLON = 502, // "name: value" lines
    KST_LEXER_NAME_VALUE_EQUALS = 503,// "name=value" lines
    KST_LEXER_CSS_STYLE_TEXT = 504,   // the declarations of one style attribute
    KST_LEXER_TAG_INFO = 505,         // an element's tag information
};

// Registers the seven modules with the editor engine (once; later calls do
// nothing). The module start calls it before any editor is made.
void LinkOwnLexers();
