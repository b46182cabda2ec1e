// The language table, the language-file reader and the translated strings.
#include <mutex>
#include <shared_mutex>

#include "Language.h"
#include "StdioFileEx.h"

const LanguageFileEntry LanguageFileTable[] = {
    {54, u"Languages\\AFRIKAANS.lang"},
    {28, u"Languages\\ALBANIAN.lang"},
    {1, u"Languages\\ARABIC.lang"},
    {43, u"Languages\\ARMENIAN.lang"},
    {44, u"Languages\\AZERBAIJANI.lang"},
    {45, u"Languages\\BASQUE.lang"},
    {35, u"Languages\\BELARUSIAN.lang"},
    {69, u"Languages\\BENGALI.lang"},
    {2, u"Languages\\BULGARIAN.lang"},
    {3, u"Languages\\CATALAN.lang"},
    {4, u"Languages\\CHINESE.lang"},
    {1028, u"Languages\\TCHINESE.lang"},
    {26, u"Languages\\CROATIAN.lang"},
    {5, u"Languages\\CZECH.lang"},
    {6, u"Languages\\DANISH.lang"},
    {19, u"Languages\\DUTCH.lang"},
    {9, u"Languages\\ENGLISH.lang"},
    {37, u"Languages\\ESTONIAN.lang"},
    {56, u"Languages\\FAEROESE.lang"},
    {41, u"Languages\\FARSI.lang"},
    {11, u"Languages\\FINNISH.lang"},
    {12, u"Languages\\FRENCH.lang"},
    {7, u"Languages\\GERMAN.lang"},
    {8, u"Languages\\GREEK.lang"},
    {13, u"Languages\\HEBREW.lang"},
    {14, u"Languages\\HUNGARIAN.lang"},
    {15, u"Languages\\ICELANDIC.lang"},
    {33, u"Languages\\INDONESIAN.lang"},
    {16, u"Languages\\ITALIAN.lang"},
    {17, u"Languages\\JAPANESE.lang"},
    {18, u"Languages\\KOREAN.lang"},
    {38, u"Languages\\LATVIAN.lang"},
    {39, u"Languages\\LITHUANIAN.lang"},
    {47, u"Languages\\MACEDONIAN.lang"},
    {20, u"Languages\\NORWEGIAN.lang"},
    {99, u"Languages\\PASHTO.lang"},
    {21, u"Languages\\POLISH.lang"},
    {22, u"Languages\\PORTUGUESE.lang"},
    {24, u"Languages\\ROMANIAN.lang"},
    {25, u"Languages\\RUSSIAN.lang"},
    {26, u"Languages\\SERBIAN.lang"},
    {27, u"Languages\\SLOVAK.lang"},
    {36, u"Languages\\SLOVENIAN.lang"},
    {10, u"Languages\\SPANISH.lang"},
    {11274, u"Languages\\SPANISH_ARGENTINA.lang"},
    {10250, u"Languages\\SPANISH_PERU.lang"},
    {29, u"Languages\\SWEDISH.lang"},
    {30, u"Languages\\THAI.lang"},
    {31, u"Languages\\TURKISH.lang"},
    {66, u"Languages\\TURKMEN.lang"},
    {128, u"Languages\\UIGHUR.lang"},
    {34, u"Languages\\UKRAINIAN.lang"},
    {42, u"Languages\\VIETNAMESE.lang"},
};
const int LanguageFileTableSize = int(_countof(LanguageFileTable));

namespace {

typedef CMap<UINT, UINT, CString, LPCTSTR> TranslationMap;

// Loading and deleting take the lock alone; lookups share it, so a thread
// that starts while another loads waits for the whole table.
std::shared_mutex g_lock;
volatile LONG g_useCount = 0;
CString g_installFolder;
WORD g_requestedId = 0;
WORD g_activeId = 0;
TranslationMap* g_translations = nullptr;

// Reads the file into map (the caller holds the lock); map may be null.
BOOL ReadLanguageFile(LPCTSTR path, TranslationMap* map)
{
    CStdioFileEx file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
        return FALSE;
    try {
        CString line;
        while (file.ReadString(line)) {
            line.TrimLeft(u" \t");
            if (line.IsEmpty() || line[0] == u'#')
                continue;
            int start = 0;
            while (start < line.GetLength() && line[start] == u':')
                ++start;
            int stop = line.Find(u':', start);
            if (stop < 0)
                stop = line.GetLength();
            CString idRun = line.Mid(start, stop - start);
            LONG id = wcstol(idRun, nullptr, 10);
            if (id == 0)
                continue;
            // The text is what follows the id run and one character after it.
            int textLength = line.GetLength() - idRun.GetLength() - 1;
            CString text = textLength > 0 ? line.Right(textLength) : CString();
            text.Replace(u"\\r\\n", u"\r\n");
            text.Replace(u"\\n", u"\n");
            text.Replace(u"\\t", u"\t");
            if (map)
                map->SetAt(UINT(id), text);
        }
    } catch (CException* e) {
        // A file that cannot be read to its end keeps what was read.
        e->Delete();
    }
    return TRUE;
}

}  // namespace

void InitLanguage(LPCTSTR installFolder, DWORD langId)
{
    std::unique_lock<std::shared_mutex> lock(g_lock);
    g_installFolder = installFolder ? installFolder : u"";
    if (InterlockedIncrement(&g_useCount) != 1 || g_translations)
        return;
    g_translations = new TranslationMap(10);
    g_translations->InitHashTable(1000);

    WORD requested = WORD(langId);
    if (requested == 0)
        requested = PRIMARYLANGID(GetUserDefaultLangID());
    g_requestedId = requested;

    const LanguageFileEntry* row = nullptr;
    for (const LanguageFileEntry& entry : LanguageFileTable) {
        if (WORD(entry.id) == requested) {
            row = &entry;
            break;
        }
    }
    if (!row) {
        g_activeId = requested;
        return;
    }
    // Only the installation folder is searched: a file elsewhere (the
    // process's current folder, say) must not replace the program's texts.
    if (g_installFolder.IsEmpty())
        return;
    CString path = g_installFolder;
    WCHAR last = path[path.GetLength() - 1];
    if (last != u'\\' && last != u'/')
        path += u'\\';
    path += row->path;
    if (ReadLanguageFile(path, g_translations))
        g_activeId = requested;
}

void ReleaseLanguage()
{
    std::unique_lock<std::shared_mutex> lock(g_lock);
    if (g_useCount <= 0)
        return;  // an unmatched release must not stop the next first use from loading
    if (InterlockedDecrement(&g_useCount) == 0) {
        delete g_translations;
        g_translations = nullptr;
    }
}

BOOL LoadLanguageFile(LPCTSTR path)
{
    std::unique_lock<std::shared_mutex> lock(g_lock);
    return ReadLanguageFile(path, g_translations);
}

BOOL LoadTranslatedString(CString& text, UINT id)
{
    {
        std::shared_lock<std::shared_mutex> lock(g_lock);
        CString translation;
        if (g_translations && g_activeId != 0 && g_translations->Lookup(id, translation)) {
            text = translation;
            return TRUE;
        }
    }
    CString fromTable;
    if (!fromTable.LoadString(id))
        return FALSE;
    text = fromTable;
    return TRUE;
}
