// The older message set, in front of the engine's own message procedure.
//
// Callers were written against the 2.x engine. What changed since, and is
// kept here as it was:
// - SCI_SETLEXER (4001) by number, SCI_SETLEXERLANGUAGE (4006) by name and
//   SCI_LOADLEXERLIBRARY (4007) are gone; they choose a lexer object (our own
//   registered modules first, then loaded libraries, then the built-in ones)
//   and hand it over with SCI_SETILEXER. An unknown number styles nothing and
//   SCI_GETLEXER still answers it; an unknown name gives the null lexer.
// - Keyword lists and lexer properties belonged to the editor, so a list set
//   before SCI_SETLEXER applied to the lexer chosen after it. Now they belong
//   to the lexer object; they are kept here and given to each lexer chosen
//   through the older messages.
// - SCI_SETSTYLEBITS, SCI_GETSTYLEBITS and SCI_GETSTYLEBITSNEEDED are gone
//   (all 8 bits style now): accepted and answered as before.
// - SCI_GETTEXT, SCI_GETSELTEXT and SCI_GETCURLINE counted the terminating
//   zero: the buffer size included it and the NULL-buffer query answered
//   length + 1.
// - Null text pointers fail with SC_STATUS_FAILURE instead of crashing.

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ScintillaInternals.h"
#include "ScintillaHeadless.h"

#include "Lexilla.h"
#include "LexillaAccess.h"
#include "LexerModule.h"

using namespace Scintilla;
using namespace Scintilla::Internal;

namespace {

struct LexerRegistry {
	std::mutex mutex;
	std::vector<const Lexilla::LexerModule *> modules;   // our own, latest last
	std::vector<std::string> libraries;                  // loaded, in order
	std::vector<std::pair<int, std::string>> libraryLexers;  // id and name of each lexer in them
};

LexerRegistry &Registry() {
	static LexerRegistry registry;
	return registry;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const char *BuiltInNameFromID(int id) {
	return LexerNameFromID(id);
}
#pragma GCC diagnostic pop

ILexer5 *NullLexer() {
	return CreateLexer("null");
}

ILexer5 *LexerForId(int id) {
	LexerRegistry &registry = Registry();
	const std::lock_guard<std::mutex> lock(registry.mutex);
	for (auto it = registry.modules.rbegin(); it != registry.modules.rend(); ++it) {
		if ((*it)->GetLanguage() == id)
			return (*it)->Create();
	}
	for (const auto &[lexerId, name] : registry.libraryLexers) {
		if (lexerId == id) {
			if (ILexer5 *lexer = Lexilla::MakeLexer(name))
				return lexer;
		}
	}
	if (const char *name = BuiltInNameFromID(id))
		return CreateLexer(name);
	return nullptr;
}

ILexer5 *LexerForName(const char *name) {
	LexerRegistry &registry = Registry();
	const std::lock_guard<std::mutex> lock(registry.mutex);
	for (auto it = registry.modules.rbegin(); it != registry.modules.rend(); ++it) {
		if ((*it)->languageName && std::strcmp((*it)->languageName, name) == 0)
			return (*it)->Create();
	}
	if (!registry.libraries.empty()) {
		if (ILexer5 *lexer = Lexilla::MakeLexer(name))
			return lexer;
	}
	return CreateLexer(name);
}

// Adds a library to the loaded ones; false when it does not load. Libraries
// stay loaded for the life of the process.
bool LoadLexerLibrary(std::string path) {
	if (path.empty() || path.find(';') != std::string::npos)
		return false;
	// A name without an extension gets the platform's one, as the loader does.
	const size_t slash = path.find_last_of('/');
	if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
		path += LEXILLA_EXTENSION;

	LexerRegistry &registry = Registry();
	const std::lock_guard<std::mutex> lock(registry.mutex);
	if (std::find(registry.libraries.begin(), registry.libraries.end(), path) != registry.libraries.end())
		return true;
	void *module = dlopen(path.c_str(), RTLD_LAZY);
	if (!module || !dlsym(module, LEXILLA_CREATELEXER))
		return false;
	registry.libraries.push_back(path);

	std::string all;
	for (const std::string &library : registry.libraries) {
		if (!all.empty())
			all += ';';
		all += library;
	}
	Lexilla::Load(all);

	// Lexers are asked for their number, which is how SCI_SETLEXER finds them.
	registry.libraryLexers.clear();
	for (const std::string &name : Lexilla::Lexers()) {
		if (ILexer5 *lexer = Lexilla::MakeLexer(name)) {
			registry.libraryLexers.emplace_back(lexer->GetIdentifier(), name);
			lexer->Release();
		}
	}
	return true;
}

sptr_t Native(ScintillaHeadless &sci, unsigned int message, uptr_t wParam = 0, sptr_t lParam = 0) {
	return sci.WndProc(static_cast<Message>(message), wParam, lParam);
}

sptr_t Fail(ScintillaHeadless &sci, sptr_t result = 0) {
	sci.errorStatus = Status::Failure;
	return result;
}

void InstallLexer(ScintillaHeadless &sci, ILexer5 *lexer) {
	Native(sci, SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(lexer));
	if (!lexer)
		return;
	for (size_t i = 0; i < sci.compat.keywords.size(); i++) {
		if (!sci.compat.keywords[i].empty())
			Native(sci, SCI_SETKEYWORDS, i, reinterpret_cast<sptr_t>(sci.compat.keywords[i].c_str()));
	}
	for (const auto &[key, value] : sci.compat.properties)
		Native(sci, SCI_SETPROPERTY, reinterpret_cast<uptr_t>(key.c_str()), reinterpret_cast<sptr_t>(value.c_str()));
}

// Messages whose text argument may not be null.
bool NeedsText(unsigned int message) noexcept {
	switch (message) {
	case SCI_SEARCHINTARGET:
	case SCI_REPLACETARGET:
	case SCI_REPLACETARGETRE:
	case SCI_REPLACETARGETMINIMAL:
	case SCI_CHANGEINSERTION:
	case SCI_FINDTEXT:
	case SCI_FINDTEXTFULL:
	case SCI_SETKEYWORDS:
	case SCI_SETLEXERLANGUAGE:
	case SCI_LOADLEXERLIBRARY:
		return true;
	default:
		return false;
	}
}

sptr_t Dispatch(ScintillaHeadless &sci, unsigned int message, uptr_t wParam, sptr_t lParam) {
	CompatState &compat = sci.compat;
	if (NeedsText(message) && !lParam)
		return Fail(sci, (message == SCI_SEARCHINTARGET || message == SCI_FINDTEXT || message == SCI_FINDTEXTFULL) ? -1 : 0);

	switch (message) {
	case SCI_SETLEXER: {
		const int id = static_cast<int>(wParam);
		compat.unknownLexerId.reset();
		if (id == SCLEX_CONTAINER) {
			InstallLexer(sci, nullptr);
			return 0;
		}
		ILexer5 *lexer = LexerForId(id);
		if (!lexer) {
			lexer = NullLexer();
			compat.unknownLexerId = id;
		}
		InstallLexer(sci, lexer);
		return 0;
	}

	case SCI_SETLEXERLANGUAGE: {
		compat.unknownLexerId.reset();
		ILexer5 *lexer = LexerForName(reinterpret_cast<const char *>(lParam));
		InstallLexer(sci, lexer ? lexer : NullLexer());
		return 0;
	}

	case SCI_LOADLEXERLIBRARY:
		if (!LoadLexerLibrary(reinterpret_cast<const char *>(lParam)))
			return Fail(sci);
		return 0;

	case SCI_GETLEXER: {
		const sptr_t id = Native(sci, message, wParam, lParam);
		if (compat.unknownLexerId && id == SCLEX_NULL)
			return *compat.unknownLexerId;
		return id;
	}

	case SCI_SETILEXER:
	case SCI_SETDOCPOINTER:
		compat.unknownLexerId.reset();
		break;

	case SCI_SETKEYWORDS:
		if (wParam > KEYWORDSET_MAX)
			return 0;
		compat.keywords[wParam] = reinterpret_cast<const char *>(lParam);
		break;

	case SCI_SETPROPERTY:
		if (!wParam)
			return Fail(sci);
		compat.properties[reinterpret_cast<const char *>(wParam)] =
			lParam ? reinterpret_cast<const char *>(lParam) : "";
		break;

	case SCI_SETSTYLEBITS:
		if (wParam < 1 || wParam > 8)
			return Fail(sci);
		compat.styleBits = static_cast<int>(wParam);
		return 0;

	case SCI_GETSTYLEBITS:
		return compat.styleBits;

	case SCI_GETSTYLEBITSNEEDED:
		return 8;

	case SCI_GETTEXT:
		// wParam is the buffer size, the zero included.
		if (!lParam)
			return Native(sci, message) + 1;
		if (wParam == 0)
			return 0;
		return Native(sci, message, wParam - 1, lParam);

	case SCI_GETCURLINE:
		if (!lParam)
			return Native(sci, message) + 1;
		if (wParam == 0)
			return 0;
		return Native(sci, message, wParam - 1, lParam);

	case SCI_GETSELTEXT: {
		if (!lParam)
			return Native(sci, message) + 1;
		const sptr_t length = Native(sci, message, 0, lParam);
		return length ? length + 1 : 0;
	}

	case SCI_ADDTEXT:
	case SCI_APPENDTEXT:
	case SCI_COPYTEXT:
		if (!lParam && wParam != 0)
			return Fail(sci);
		break;

	default:
		break;
	}
	return Native(sci, message, wParam, lParam);
}

}

namespace Scintilla::Internal {

sptr_t CompatSend(ScintillaHeadless &sci, unsigned int message, uptr_t wParam, sptr_t lParam) {
	return sci.Guarded([&]() -> sptr_t { return Dispatch(sci, message, wParam, lParam); });
}

}

namespace kestrel {

void RegisterLexerModule(const Lexilla::LexerModule *module) {
	if (!module)
		return;
	LexerRegistry &registry = Registry();
	const std::lock_guard<std::mutex> lock(registry.mutex);
	registry.modules.erase(std::remove_if(registry.modules.begin(), registry.modules.end(),
		[module](const Lexilla::LexerModule *known) {
			return known == module || known->GetLanguage() == module->GetLanguage();
		}), registry.modules.end());
	registry.modules.push_back(module);
}

void ScintillaWarmUp() {
	static std::once_flag once;
	std::call_once(once, [] {
		// Lexilla builds its catalogue on first use, the engine its case
		// tables; both without locks.
		GetLexerCount();
		ConverterFor(CaseConversion::fold);
		ConverterFor(CaseConversion::upper);
		ConverterFor(CaseConversion::lower);
	});
}

}
