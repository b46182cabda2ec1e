#include "ValidatorEngine.h"

#include "Language.h"

HMODULE CSEValidatorModule = NULL;

PFN_CSEFreeHandle pfnCSEFreeHandle = NULL;
FARPROC pfnCSEGetFlag = NULL;
FARPROC pfnCSEGetFlag2 = NULL;
FARPROC pfnCSEGetInteger = NULL;
PFN_CSEGetIntegerEZ pfnCSEGetIntegerEZ = NULL;
FARPROC pfnCSEGetInteger2 = NULL;
PFN_CSEGetInteger2EZ pfnCSEGetInteger2EZ = NULL;
FARPROC pfnCSEGetInteger3 = NULL;
FARPROC pfnCSEGetInteger3EZ = NULL;
FARPROC pfnCSEGetInteger4 = NULL;
FARPROC pfnCSEGetInteger4EZ = NULL;
FARPROC pfnCSEGetInteger5 = NULL;
FARPROC pfnCSEGetInteger5EZ = NULL;
PFN_CSEGetNewHandle pfnCSEGetNewHandle = NULL;
FARPROC pfnCSEGetNumberOfHandles = NULL;
FARPROC pfnCSEGetString = NULL;
PFN_CSEGetString2 pfnCSEGetString2 = NULL;
FARPROC pfnCSEGetString3 = NULL;
FARPROC pfnCSEGetString4 = NULL;
FARPROC pfnCSEGetString5 = NULL;
FARPROC pfnCSEGetString6 = NULL;
PFN_CSEHTMLConfiguration pfnCSEHTMLConfiguration = NULL;
PFN_CSEOpenConfigurationEditor pfnCSEOpenConfigurationEditor = NULL;
PFN_CSEOpenValidatorOptions pfnCSEOpenValidatorOptions = NULL;
FARPROC pfnCSEReadFromRegistry = NULL;
PFN_CSERunJob pfnCSERunJob = NULL;
PFN_CSESetFlag pfnCSESetFlag = NULL;
FARPROC pfnCSESetFlag2 = NULL;
PFN_CSESetInteger pfnCSESetInteger = NULL;
FARPROC pfnCSESetInteger2 = NULL;
FARPROC pfnCSESetInteger3 = NULL;
PFN_CSESetString pfnCSESetString = NULL;
FARPROC pfnCSESetString3 = NULL;
FARPROC pfnCSEWriteToRegistry = NULL;

namespace {

// Every typed pointer has the size and representation of FARPROC, so the
// table can store through one type.
template <typename T>
FARPROC* Slot(T& pointer)
{
    static_assert(sizeof(T) == sizeof(FARPROC), "function pointers of one size");
    return reinterpret_cast<FARPROC*>(&pointer);
}

struct EngineExport {
    const char* name;
    FARPROC* pointer;
};

// In the order they are bound.
const EngineExport kEngineExports[] = {
    {"CSEFreeHandle", Slot(pfnCSEFreeHandle)},
    {"CSEGetFlag", Slot(pfnCSEGetFlag)},
    {"CSEGetFlag2", Slot(pfnCSEGetFlag2)},
    {"CSEGetInteger", Slot(pfnCSEGetInteger)},
    {"CSEGetIntegerEZ", Slot(pfnCSEGetIntegerEZ)},
    {"CSEGetInteger2", Slot(pfnCSEGetInteger2)},
    {"CSEGetInteger2EZ", Slot(pfnCSEGetInteger2EZ)},
    {"CSEGetInteger3", Slot(pfnCSEGetInteger3)},
    {"CSEGetInteger3EZ", Slot(pfnCSEGetInteger3EZ)},
    {"CSEGetInteger4", Slot(pfnCSEGetInteger4)},
    {"CSEGetInteger4EZ", Slot(pfnCSEGetInteger4EZ)},
    {"CSEGetInteger5", Slot(pfnCSEGetInteger5)},
    {"CSEGetInteger5EZ", Slot(pfnCSEGetInteger5EZ)},
    {"CSEGetNewHandle", Slot(pfnCSEGetNewHandle)},
    {"CSEGetNumberOfHandles", Slot(pfnCSEGetNumberOfHandles)},
    {"CSEGetString", Slot(pfnCSEGetString)},
    {"CSEGetString2", Slot(pfnCSEGetString2)},
    {"CSEGetString3", Slot(pfnCSEGetString3)},
    {"CSEGetString4", Slot(pfnCSEGetString4)},
    {"CSEGetString5", Slot(pfnCSEGetString5)},
    {"CSEGetString6", Slot(pfnCSEGetString6)},
    {"CSEHTMLConfiguration", Slot(pfnCSEHTMLConfiguration)},
    {"CSEOpenConfigurationEditor", Slot(pfnCSEOpenConfigurationEditor)},
    {"CSEOpenValidatorOptions", Slot(pfnCSEOpenValidatorOptions)},
    {"CSEReadFromRegistry", Slot(pfnCSEReadFromRegistry)},
    {"CSERunJob", Slot(pfnCSERunJob)},
    {"CSESetFlag", Slot(pfnCSESetFlag)},
    {"CSESetFlag2", Slot(pfnCSESetFlag2)},
    {"CSESetInteger", Slot(pfnCSESetInteger)},
    {"CSESetInteger2", Slot(pfnCSESetInteger2)},
    {"CSESetInteger3", Slot(pfnCSESetInteger3)},
    {"CSESetString", Slot(pfnCSESetString)},
    {"CSESetString3", Slot(pfnCSESetString3)},
    {"CSEWriteToRegistry", Slot(pfnCSEWriteToRegistry)},
};
static_assert(sizeof(kEngineExports) / sizeof(kEngineExports[0]) == 34, "the engine has 34 exports");

const WCHAR kEngineFile[] = u"csevalidator.dll";
const WCHAR kEngineMask[] = u"\\csevalidator*.dll";
const WCHAR kInstallDirValue[] = u"InstallDir";

// The editions' keys under HKEY_CURRENT_USER, newest and full editions first.
const LPCWSTR kEngineKeys[] = {
    u"Software\\AI Internet Solutions\\CSE HTML Validator v6",
    u"Software\\AI Internet Solutions\\CSE HTML Validator Lite v6",
    u"Software\\AI Internet Solutions\\CSE HTML Validator v4",
    u"Software\\AI Internet Solutions\\CSE HTML Validator Lite v4",
};

enum : UINT {
    IDS_CSE_CLOSE = 124,
    IDS_CSE_VISIT = 162,
    IDS_CSE_TITLE = 163,
    IDS_CSE_DESCRIPTION = 164,
    IDS_CSE_NOT_FOUND = 268,
};

const COLORREF kNoticeRed = RGB(255, 0, 0);

void ClearEngineExports()
{
    for (const EngineExport& e : kEngineExports)
        *e.pointer = NULL;
}

// The folder an edition's key names; empty when the key or its value is
// missing or not a text.
CString ReadInstallDir(LPCWSTR keyName)
{
    CString folder;
    HKEY key = NULL;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return folder;
    // One character more than the value may fill, so the text always ends.
    WCHAR buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH * sizeof(WCHAR);
    DWORD type = 0;
    if (::RegQueryValueExW(key, kInstallDirValue, NULL, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
        folder = buffer;
    ::RegCloseKey(key);
    return folder;
}

// The first "csevalidator*.dll" of the folder, loaded; NULL when there is
// none or it does not load.
HMODULE LoadFromFolder(const CString& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW(folder + kEngineMask, &found);
    if (find == INVALID_HANDLE_VALUE)
        return NULL;
    ::FindClose(find);
    return ::LoadLibraryW(folder + u"\\" + found.cFileName);
}

HMODULE FindEngine()
{
    // The system's search only, never the current folder: a page's download
    // folder must not be able to plant an engine.
    if (HMODULE module = ::LoadLibraryExW(kEngineFile, NULL, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return module;
    for (LPCWSTR key : kEngineKeys) {
        CString folder = ReadInstallDir(key);
        if (folder.IsEmpty())
            continue;
        if (HMODULE module = LoadFromFolder(folder))
            return module;
    }
    return NULL;
}

}  // namespace

int BindCSEEngine(HMODULE module)
{
    int result = 0;
    for (const EngineExport& e : kEngineExports) {
        *e.pointer = ::GetProcAddress(module, e.name);
        if (!*e.pointer)
            result = -1;
    }
    return result;
}

BOOL LoadCSEValidator()
{
    if (CSEValidatorModule)
        return TRUE;
    HMODULE module = NULL;
    try {
        module = FindEngine();
        if (!module)
            return TRUE;
        if (BindCSEEngine(module) == -1) {
            ClearEngineExports();
            ::FreeLibrary(module);
            return FALSE;
        }
        CSEValidatorModule = module;
        return TRUE;
    } catch (...) {
        ClearEngineExports();
        if (module)
            ::FreeLibrary(module);
        CSEValidatorModule = NULL;
        return FALSE;
    }
}

void FreeCSEValidator()
{
    HMODULE module = CSEValidatorModule;
    CSEValidatorModule = NULL;
    ClearEngineExports();
    if (!module)
        return;
    try {
        ::FreeLibrary(module);
    } catch (...) {
        // The engine's own unload failing must not stop the module's.
    }
}

BEGIN_MESSAGE_MAP(CDialogCSEInfo, CDialogKST)
    ON_BN_CLICKED(CDialogCSEInfo::IDC_VISIT, &CDialogCSEInfo::OnVisit)
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDialogCSEInfo::CDialogCSEInfo(CWnd* pParent) : CDialogKST(IDD, pParent), m_bVisit(FALSE) {}

BOOL CDialogCSEInfo::OnInitDialog()
{
    CDialogKST::OnInitDialog();

    if (CWnd* notice = GetDlgItem(IDC_NOTICE)) {
        LOGFONT lf = {};
        CFont* font = notice->GetFont();
        if (font && font->GetLogFont(&lf)) {
            lf.lfWeight = FW_BOLD;
            if (m_fontNotice.CreateFontIndirect(&lf))
                notice->SetFont(&m_fontNotice);
        }
    }

    const struct {
        int control;
        UINT text;
    } texts[] = {
        {IDOK, IDS_CSE_CLOSE},
        {IDC_VISIT, IDS_CSE_VISIT},
        {IDC_TITLE, IDS_CSE_TITLE},
        {IDC_DESCRIPTION, IDS_CSE_DESCRIPTION},
        {IDC_NOTICE, IDS_CSE_NOT_FOUND},
    };
    for (const auto& t : texts) {
        CWnd* control = GetDlgItem(t.control);
        CString text;
        if (control && LoadTranslatedString(text, t.text))
            control->SetWindowText(text);
    }
    return TRUE;
}

void CDialogCSEInfo::OnVisit()
{
    m_bVisit = TRUE;
    EndDialog(0);
}

HBRUSH CDialogCSEInfo::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CDialogKST::OnCtlColor(pDC, pWnd, nCtlColor);
    if (!pWnd || pWnd->GetDlgCtrlID() != IDC_NOTICE)
        return brush;
    if (!m_brushRed.GetSafeHandle() && !m_brushRed.CreateSolidBrush(kNoticeRed))
        return brush;
    pDC->SetBkColor(kNoticeRed);
    return m_brushRed;
}

void CDialogCSEInfo::OnDestroy()
{
    CDialogKST::OnDestroy();
    if (m_brushRed.GetSafeHandle())
        m_brushRed.DeleteObject();
}
