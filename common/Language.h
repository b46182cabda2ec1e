// Translated texts: every shown text is asked for by its string-table id and
// comes from the chosen language's file when that has the id, else from the
// module's own string table. Each DLL keeps its own table.
#pragma once

#include <afx.h>

class CMenu;

// One language and its file, relative to the installation folder.
struct LanguageFileEntry {
    DWORD id;  // 16 bits compared
    LPCWSTR path;
};
extern const LanguageFileEntry LanguageFileTable[];
extern const int LanguageFileTableSize;

// Takes one use; the first loads the translations of the language (0: the
// user's default language) from the "Languages" folder of the installation
// folder. Callers pass the setting "langID" with -1 (absent) turned into 0.
// Two threads starting at once both return with the table loaded.
void InitLanguage(LPCTSTR installFolder, DWORD langId);
// Gives one use back; the last one deletes the translations.
void ReleaseLanguage();

// Reads one language file into the translations (each line "id:text", later
// ids replacing earlier ones); FALSE when the file cannot be opened. The file
// is UTF-16 with its mark FF FE, UTF-8 with its signature EF BB BF, or else
// text in the ANSI code page.
BOOL LoadLanguageFile(LPCTSTR path);

// The translation of the id, else the string of the current resource module;
// FALSE, with text left as it was, when neither has it.
BOOL LoadTranslatedString(CString& text, UINT id);

// Gives each command item of the menu and its submenus the translation of its
// command id; separators, submenu captions and item states stay.
BOOL TranslateMenu(CMenu* menu);
// Loads the menu resource from the resource module and translates it.
BOOL LoadTranslatedMenu(CMenu* menu, UINT menuId);
