// Message boxes and beeps, answered by the responder.
#include <vector>

#include "kestrel/responder.h"
#include "user_internal.h"

namespace {

struct Button {
    int id;
    const char16_t* label;
};

std::vector<Button> Buttons(UINT type)
{
    static const Button kOk[] = {{IDOK, u"OK"}};
    static const Button kOkCancel[] = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    static const Button kAbortRetryIgnore[] = {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    static const Button kYesNoCancel[] = {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    static const Button kYesNo[] = {{IDYES, u"Yes"}, {IDNO, u"No"}};
    static const Button kRetryCancel[] = {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    static const Button kCancelTryContinue[] = {
        {IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"Try Again"}, {IDCONTINUE, u"Continue"}};
    struct Set {
        const Button* first;
        size_t count;
    };
    static const Set kSets[] = {{kOk, 1}, {kOkCancel, 2}, {kAbortRetryIgnore, 3}, {kYesNoCancel, 3},
                                {kYesNo, 2}, {kRetryCancel, 2}, {kCancelTryContinue, 3}};
    UINT kind = type & MB_TYPEMASK;
    std::vector<Button> b;
    if (kind >= sizeof(kSets) / sizeof(kSets[0]))
        return b;
    for (size_t i = 0; i < kSets[kind].count; ++i)
        b.push_back(kSets[kind].first[i]);
    if (type & MB_HELP)
        b.push_back({IDHELP, u"Help"});
    return b;
}

}  // namespace

extern "C" int WINAPI MessageBoxExW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type, WORD)
{
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::vector<Button> buttons = Buttons(type);
    if (buttons.empty()) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    kestrel::Prompt prompt;
    prompt.kind = "messagebox";
    prompt.text = text ? text : u"";
    prompt.caption = caption ? caption : u"Error";
    for (auto& b : buttons) {
        if (!prompt.extra.empty())
            prompt.extra += u',';
        prompt.extra += b.label;
    }
    prompt.flags = static_cast<long>(type);
    prompt.owner = kestrel::user::ToHandle(hwnd);
    // Enter presses the default button; Help does not close the box, so a
    // default on it (or past the last button) falls back to the first.
    size_t index = (type & MB_DEFMASK) >> 8;
    int byDefault = index < buttons.size() && buttons[index].id != IDHELP ? buttons[index].id : buttons[0].id;
    kestrel::Answer answer =
        kestrel::Responder::Instance().Ask(prompt, [byDefault] { return kestrel::Answer{byDefault, {}}; });
    return static_cast<int>(answer.value);
}

extern "C" int WINAPI MessageBoxW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return MessageBoxExW(hwnd, text, caption, type, 0);
}

extern "C" BOOL WINAPI MessageBeep(UINT type)
{
    kestrel::Prompt prompt;
    prompt.kind = "beep";
    prompt.flags = static_cast<long>(type);
    kestrel::Responder::Instance().Ask(prompt, [] { return kestrel::Answer{TRUE, {}}; });
    return TRUE;
}
