// Registration of the program's lexers with the editor engine.

#include "OwnLexers.h"

#include <mutex>

#include "LexerModules.h"

void LinkOwnLexers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The engine's catalogue first, so the stock lexers are in place
        // before ours take their ids.
        kestrel::ScintillaWarmUp();
        for (const Lexilla::LexerModule *module : {&lmKstCss, &lmKstHttpGet, &lmKstHttpPost, &lmKstNameValueColon,
                                                   &lmKstNameValueEquals, &lmKstCssStyleText, &lmKstTagInfo})
            kestrel::RegisterLexerModule(module);
    });
}
