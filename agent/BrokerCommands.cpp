/*
 * Carries out the broker's four commands: write a setting, read one, resize a window and open the
 * download page. Both setting commands pass their key through ParseKeyPathArgument before they
 * build a store, so that check is the gate for registry access. The resize takes its numbers as
 * text and uses SplitString to take them apart. Nothing is kept between calls.
 */
#include "BrokerCommands.h"

#include <shellapi.h>

#include "SettingsStore.h"

const WCHAR kDownloadPageUrl[] = u"https://kestrel.osprey.example/download/";

// With "x" as separator, "800x600" and "x800x600" both give 800 and 600, "800xx600" gives three
// pieces with an empty one in the middle, and "800x" gives one.
int SplitString(const std::u16string& text, const std::u16string& separator, std::vector<std::u16string>& pieces)
{
    pieces.clear();
    if (separator.empty())
        return 0;
    size_t pos = text.compare(0, separator.size(), separator) == 0 ? separator.size() : 0;
    for (;;) {
        size_t next = text.find(separator, pos);
        if (next == std::u16string::npos) {
            if (pos < text.size())
                pieces.push_back(text.substr(pos));
            break;
        }
        if (next > pos || !pieces.empty())
            pieces.push_back(text.substr(pos, next - pos));
        pos = next + separator.size();
    }
    return static_cast<int>(pieces.size());
}

bool ParseKeyPathArgument(const std::u16string& key, std::u16string& path, std::u16string& name)
{
    static const std::u16string branch = KST_SETTINGS_BASE_KEY;
    if (key.compare(0, branch.size(), branch) != 0)
        return false;
    if (key.size() > branch.size() && key[branch.size()] != u'\\' && key[branch.size()] != u'|')
        return false;  // a sibling such as ...\v5Other
    // "Software\Osprey\Kestrel\v5\Options|UILocation" gives the path up to "Options" and the name
    // "UILocation". Without a bar, find returns npos, substr takes the whole key as path and the
    // name is empty.
    size_t bar = key.find(u'|');
    path = key.substr(0, bar);
    name = bar == std::u16string::npos ? std::u16string() : key.substr(bar + 1);
    return true;
}

HRESULT BrokerWriteSetting(const std::u16string& key, const std::u16string& value)
{
    std::u16string path, name;
    if (!ParseKeyPathArgument(key, path, name))
        return E_FAIL;
    CKSTSettingsStore store(path.c_str());
    return store.SetString(value.c_str(), u"", name.c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT BrokerReadSetting(const std::u16string& key, std::u16string& value)
{
    std::u16string path, name;
    if (!ParseKeyPathArgument(key, path, name))
        return E_FAIL;
    CKSTSettingsStore store(path.c_str());
    // S_OK says only that the key passed the check; whatever the store returns is handed on.
    value = store.GetString(u"", name.c_str());
    return S_OK;
}

HRESULT BrokerResizeWindow(const std::u16string& handleText, const std::u16string& sizeText, DWORD callerProcessId)
{
    // Text without a leading number converts to 0, which the next check refuses.
    HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(_wtol(handleText.c_str())));
    if (!window || !::IsWindow(window))
        return E_HANDLE;
    // Only a frame window of the process that asks: the broker runs with more
    // rights than its callers and must not move anybody else's windows.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != callerProcessId || ::GetAncestor(window, GA_ROOT) != window)
        return E_HANDLE;

    std::vector<std::u16string> pieces;
    if (SplitString(sizeText, u"x", pieces) != 2)
        return E_INVALIDARG;
    int width = _wtoi(pieces[0].c_str());
    int height = _wtoi(pieces[1].c_str());
    // _wtoi gives 0 for a piece that is no number, so "800xabc" ends here too; 101x101 is the
    // smallest size accepted.
    if (width <= 100 || height <= 100)
        return E_INVALIDARG;

    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(window, &placement))
        return E_FAIL;
    bool maximized = placement.showCmd == SW_SHOWMAXIMIZED;

    // Exactly the primary screen's size is taken as a request to maximize; S_FALSE tells the
    // caller that the window already was.
    if (width == ::GetSystemMetrics(SM_CXSCREEN) && height == ::GetSystemMetrics(SM_CYSCREEN)) {
        if (maximized)
            return S_FALSE;
        ::ShowWindow(window, SW_SHOWMAXIMIZED);
        return S_OK;
    }

    // Restored before its rectangle is read, so that the position kept below is that of the normal
    // window and not of the maximized one.
    if (maximized)
        ::ShowWindow(window, SW_SHOWNORMAL);
    RECT rect;
    if (!::GetWindowRect(window, &rect))
        return E_FAIL;
    if (rect.right - rect.left != width || rect.bottom - rect.top != height)
        ::MoveWindow(window, rect.left, rect.top, width, height, TRUE);
    return S_OK;
}

HRESULT BrokerOpenDownloadPage()
{
    ::ShellExecuteW(nullptr, u"open", kDownloadPageUrl, nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}
