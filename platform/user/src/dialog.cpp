// Dialogs: templates (DIALOG and DIALOGEX layouts), dialog units from the
// template font, the dialog manager's default procedure, keyboard navigation
// (IsDialogMessage), modal loops and the dialog item helpers.
//
// A modal loop that runs out of messages asks the responder (kind "dialog")
// what a person would do: the answer's value is the id of the control to
// press (0: wait for the dialog to end by itself), its text lines "id=text"
// fill controls first. With nothing queued the default is Escape (IDCANCEL).
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrel/responder.h"
#include "kestrel/user_dialog.h"
#include "kestrel/utf.h"
#include "user_internal.h"

// The drawing layer may not be part of the runtime; without it dialogs get
// no font object, only its metrics.
extern "C" __attribute__((weak)) HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation,
                                                          int cWeight, DWORD bItalic, DWORD bUnderline,
                                                          DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                                                          DWORD iClipPrecision, DWORD iQuality,
                                                          DWORD iPitchAndFamily, LPCWSTR pszFaceName);
// Weak symbols have a null address when nothing defines them, so test `&DeleteObject` and the like
// before each call.
extern "C" __attribute__((weak)) BOOL WINAPI DeleteObject(HGDIOBJ ho);
extern "C" __attribute__((weak)) HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
extern "C" __attribute__((weak)) HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);

using namespace kestrel::user;
using kestrel::user::SameName;

namespace {

constexpr int kMsgfDialogBox = 0;

// What the dialog manager remembers about one dialog window, from creation until WM_NCDESTROY.
// Fields are read and written under Mutex(). The default units of 8 by 16 apply to templates that
// name no font.
struct DialogInfo {
    int unitX = 8;  // base units: average character width and height
    int unitY = 16;
    HFONT font = nullptr;
    // Set when the font was created here from the template, so it has to be deleted with the
    // dialog.
    bool ownFont = false;
    // Id of the default push button; 0 means none, and DM_GETDEFID then answers 0.
    int defId = 0;
    // The control that had the focus when the dialog was last deactivated or hidden. It may have
    // been destroyed since, so RestoreFocus checks it before use.
    HWND savedFocus = nullptr;
    bool modal = false;
    // EndDialog only sets this and the result. The window lives on until the modal loop has seen
    // the flag and RunModal destroys it.
    bool ended = false;
    INT_PTR result = 0;
    HWND owner = nullptr;
    bool ownerDisabled = false;  // the modal loop disabled the owner
    std::u16string templateName;
};

// Allocated once and never freed, so no destructor runs at exit while windows may still look up
// their records. References into the map survive a rehash but not the erase of their own entry.
std::unordered_map<HWND, DialogInfo>& Infos()
{
    static auto* m = new std::unordered_map<HWND, DialogInfo>();
    return *m;
}

// Callers hold Mutex(). A window made with a dialog class outside the
// dialog functions gets its record on first use.
DialogInfo& InfoLocked(HWND h) { return Infos()[h]; }

bool HasInfo(HWND h)
{
    std::lock_guard<std::mutex> lock(Mutex());
    return Infos().count(h) != 0;
}

thread_local std::vector<HWND> t_modal;  // modal dialogs of this thread, innermost last

// ---------------------------------------------------------------------------
// Templates

struct ItemTemplate {
    // One control of a template, with position and size still in dialog units. The class is given
    // by classAtom when that is nonzero, otherwise by className.
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::u16string className;
    WORD classAtom = 0;
    std::u16string text;
    WORD textId = 0;
    // Tells an ordinal title from a string one; textId alone could not, since 0 is also its
    // default.
    bool textIsId = false;
    std::vector<BYTE> data;
};

// A parsed template in one form for both layouts. Where a name and an id stand side by side (menu,
// class), a nonzero id wins.
struct Template {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string menu;
    WORD menuId = 0;
    std::u16string className;
    WORD classAtom = 0;
    std::u16string title;
    WORD pointSize = 0;
    WORD weight = 400;
    BYTE italic = 0;
    BYTE charset = 1;
    std::u16string face;
    std::vector<ItemTemplate> items;
};

// Cursor over the packed template bytes. A read past a known size clears ok_, which is never set
// again, and later reads give zero or nothing. The parser can therefore read on without testing
// each field and look at ok() at the end.
class Reader {
public:
    Reader(const BYTE* p, size_t size) : base_(p), size_(size) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    // Rounds the offset from the template's start up to a multiple of n: 30 becomes 32 for n = 4,
    // and 32 stays.
    void Align(size_t n) { pos_ = (pos_ + n - 1) / n * n; }
    WORD Word()
    {
        if (!Need(2))
            return 0;
        WORD v;
        // Copied rather than read through a WORD pointer, as the offset can be odd, for instance
        // after creation data of odd length.
        std::memcpy(&v, base_ + pos_, 2);
        pos_ += 2;
        return v;
    }
    DWORD Dword()
    {
        DWORD lo = Word();
        DWORD hi = Word();
        return lo | (hi << 16);
    }
    BYTE Byte()
    {
        if (!Need(1))
            return 0;
        return base_[pos_++];
    }
    std::u16string Sz()
    {
        std::u16string s;
        for (;;) {
            WORD c = Word();
            // Testing ok_ as well ends a string that has no terminator before the known end of the
            // data.
            if (!ok_ || c == 0)
                return s;
            s += static_cast<char16_t>(c);
        }
    }
    // A string or, after 0xFFFF, an ordinal.
    void SzOrOrd(std::u16string* s, WORD* ord, bool* isOrd = nullptr)
    {
        // The first word selects the form: 0xFFFF introduces an ordinal, 0 is an empty entry of
        // just that one word, and anything else is already the first character.
        WORD first = Word();
        if (first == 0xFFFF) {
            *ord = Word();
            if (isOrd)
                *isOrd = true;
            return;
        }
        // Nothing is written to the outputs, so name and ordinal keep their defaults, meaning not
        // given.
        if (first == 0)
            return;
        s->push_back(static_cast<char16_t>(first));
        *s += Sz();
    }
    void Bytes(size_t n, std::vector<BYTE>* out)
    {
        if (!Need(n))
            return;
        out->assign(base_ + pos_, base_ + pos_ + n);
        pos_ += n;
    }

private:
    bool Need(size_t n)
    {
        // With size 0 the limit is not applied and ok_ stays true; the Indirect entry points pass
        // 0, since they receive only a pointer.
        if (size_ && pos_ + n > size_)
            ok_ = false;
        return ok_;
    }
    const BYTE* base_;
    size_t size_;  // 0: not known
    size_t pos_ = 0;
    bool ok_ = true;
};

// Fills *t from either layout and returns false when the data ended early; *t is then only partly
// filled. The fields must be read in exactly this order, as none of them carries a tag.
bool ParseTemplate(const void* data, size_t size, Template* t)
{
    Reader r(static_cast<const BYTE*>(data), size);
    WORD first = r.Word();
    WORD second = r.Word();
    // DIALOGEX starts with the words 1 and 0xFFFF. In a plain DIALOG the same two words are the
    // style, low half first: 0x00C0 and 0x80C8 give 0x80C800C0.
    t->extended = first == 1 && second == 0xFFFF;
    WORD count;
    if (t->extended) {
        t->helpId = r.Dword();
        t->exStyle = r.Dword();
        t->style = r.Dword();
    } else {
        t->style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
        t->exStyle = r.Dword();
    }
    count = r.Word();
    t->x = static_cast<short>(r.Word());
    t->y = static_cast<short>(r.Word());
    t->cx = static_cast<short>(r.Word());
    t->cy = static_cast<short>(r.Word());
    r.SzOrOrd(&t->menu, &t->menuId);
    r.SzOrOrd(&t->className, &t->classAtom);
    t->title = r.Sz();
    // The font fields are present in the data only with this style bit; reading them without it
    // would shift everything after them.
    if (t->style & DS_SETFONT) {
        t->pointSize = r.Word();
        if (t->extended) {
            t->weight = r.Word();
            t->italic = r.Byte();
            t->charset = r.Byte();
        }
        t->face = r.Sz();
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        // Items start on a four-byte boundary, while the strings and data before them can end on
        // any offset.
        r.Align(4);
        ItemTemplate it;
        // The two layouts store the styles in opposite order, and only the extended one has a help
        // id.
        if (t->extended) {
            it.helpId = r.Dword();
            it.exStyle = r.Dword();
            it.style = r.Dword();
        } else {
            it.style = r.Dword();
            it.exStyle = r.Dword();
        }
        it.x = static_cast<short>(r.Word());
        it.y = static_cast<short>(r.Word());
        it.cx = static_cast<short>(r.Word());
        it.cy = static_cast<short>(r.Word());
        // Ids take 32 bits in DIALOGEX and 16 in DIALOG, so a wrong width here would misplace the
        // class that follows.
        it.id = t->extended ? r.Dword() : r.Word();
        r.SzOrOrd(&it.className, &it.classAtom);
        r.SzOrOrd(&it.text, &it.textId, &it.textIsId);
        WORD extra = r.Word();
        if (extra) {
            // DIALOGEX counts the data alone; DIALOG counts its size word too.
            size_t n = t->extended ? extra : (extra >= 2 ? extra - 2u : 0u);
            // A count of 6 thus means six bytes in DIALOGEX but four in DIALOG.
            r.Bytes(n, &it.data);
        }
        t->items.push_back(std::move(it));
    }
    return r.ok();
}

// Names for the predefined class ordinals that templates use. Null for other values, which the
// caller then passes on as a real class atom.
const char16_t* AtomClass(WORD atom)
{
    switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return nullptr;
    }
}

// Base units of a font of `points`, as the system font of that size
// measures: 8 points give 6 by 13 pixels.
void UnitsOfFont(int points, int* cx, int* cy)
{
    // Points become pixels at 96 dpi, then each unit is rounded and kept at 1 or more. 9 points
    // are 12 pixels: 6.75 rounds to 7 wide and 14.64 to 15 high.
    double px = points * 96.0 / 72.0;
    *cx = std::max(1, static_cast<int>(px * 9.0 / 16.0 + 0.5));
    *cy = std::max(1, static_cast<int>(px * 1.22 + 0.5));
}

// Four horizontal units make one character width and eight vertical units one height. The size is
// mapped apart from the position, so controls of equal units get equal pixels wherever they stand.
// With unitX 6, x 7 and cx 7 give left 11 and right 22, while mapping the right edge itself (14)
// would give 21.
RECT MapRect(const DialogInfo& d, short x, short y, short cx, short cy)
{
    RECT r;
    r.left = MulDiv(x, d.unitX, 4);
    r.top = MulDiv(y, d.unitY, 8);
    r.right = r.left + MulDiv(cx, d.unitX, 4);
    r.bottom = r.top + MulDiv(cy, d.unitY, 8);
    return r;
}

// Tells control kinds apart by class name. False also when the name cannot be read, as with a
// destroyed window.
bool IsClass(HWND h, const char16_t* name)
{
    WCHAR buf[64];
    int n = GetClassNameW(h, buf, 64);
    if (n <= 0)
        return false;
    std::u16string c(buf, static_cast<size_t>(n));
    return SameName(c, name);
}

// Asks a control which input it wants. With a message the control can decide for that one key;
// without one the answer describes the control in general.
LRESULT DlgCode(HWND h, MSG* msg = nullptr)
{
    return SendMessageW(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(HWND h) { return h && (DlgCode(h) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)); }

// The controls of a dialog in tab order, recursing into control parents.
void Controls(HWND parent, std::vector<HWND>* out)
{
    // Sibling order is the tab order. A container that is entered is not listed itself; a hidden
    // or disabled one is listed as a single entry, and its children stay out.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG ex = GetWindowLongW(c, GWL_EXSTYLE);
        DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
        if ((ex & WS_EX_CONTROLPARENT) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            Controls(c, out);
        else
            out->push_back(c);
    }
}

// A control that can take the focus, whether or not its dialog is shown yet.
bool Usable(HWND c)
{
    // Looks at the control's own style bits. IsWindowVisible would also ask the parents and so
    // reject every control while the dialog is still hidden, as it is during WM_INITDIALOG.
    DWORD style = static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Asks by message instead of reading the record, so a dialog procedure can give its own answer.
// Null when there is no default id or no control with it.
HWND DefaultButton(HWND dlg)
{
    LRESULT r = SendMessageW(dlg, DM_GETDEFID, 0, 0);
    if (HIWORD(r) != DC_HASDEFID)
        return nullptr;
    return GetDlgItem(dlg, LOWORD(r));
}

void SetButtonStyle(HWND b, DWORD type)
{
    if (!b)
        return;
    SendMessageW(b, BM_SETSTYLE, type, TRUE);
}

// The focus moves to `to` in the dialog: push buttons take the default look
// while they have the focus, the dialog's default button gets it back after.
void FocusControl(HWND dlg, HWND to)
{
    if (!to)
        return;
    HWND old = GetFocus();
    // With OK as default, moving from OK to Cancel makes OK plain and Cancel default. Moving on to
    // an edit field makes Cancel plain and gives OK the look back. The stored default id does not
    // change in any of this.
    bool oldPush = old && IsChild(dlg, old) && IsPushButton(old);
    bool newPush = IsPushButton(to);
    HWND def = DefaultButton(dlg);
    if (newPush) {
        if (oldPush && old != to)
            SetButtonStyle(old, BS_PUSHBUTTON);
        else if (def && def != to)
            SetButtonStyle(def, BS_PUSHBUTTON);
        SetButtonStyle(to, BS_DEFPUSHBUTTON);
    } else if (oldPush) {
        if (old != def)
            SetButtonStyle(old, BS_PUSHBUTTON);
        if (def)
            SetButtonStyle(def, BS_DEFPUSHBUTTON);
    }
    SetFocus(to);
    // Controls that support selection, such as edit fields, get all their text selected, so typing
    // replaces it.
    if (DlgCode(to) & DLGC_HASSETSEL)
        SendMessageW(to, EM_SETSEL, 0, -1);
}

HWND FirstTabItem(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

// Keeps the last saved control when the focus is outside the dialog, so a late call does not wipe
// a good value.
void SaveFocus(HWND dlg)
{
    HWND f = GetFocus();
    if (f && IsChild(dlg, f)) {
        std::lock_guard<std::mutex> lock(Mutex());
        InfoLocked(dlg).savedFocus = f;
    }
}

void RestoreFocus(HWND dlg)
{
    HWND f;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        f = InfoLocked(dlg).savedFocus;
    }
    // The saved control may have been destroyed, moved elsewhere, hidden or disabled since; the
    // first tab stop takes its place.
    if (!f || !IsWindow(f) || !IsChild(dlg, f) || !Usable(f))
        f = FirstTabItem(dlg);
    // Skipping a control that already has the focus avoids selecting its text again under the
    // user.
    if (f && f != GetFocus())
        FocusControl(dlg, f);
}

// Builds the window, its record and its controls, then runs WM_INITDIALOG and shows the result.
// Returns null when the template is bad, a window cannot be made or the dialog is destroyed on the
// way. Messages are sent throughout, so the dialog procedure can run during many of these steps,
// and the lock is held only for short record updates.
HWND CreateFromTemplate(HINSTANCE inst, const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal, const std::u16string& name)
{
    Template t;
    if (!data || !ParseTemplate(data, size, &t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DialogInfo info;
    info.modal = modal;
    info.templateName = name;
    if (t.style & DS_SETFONT) {
        // Point size 0x7FFF is treated as 8, here and for the font below, so that units and glyphs
        // agree.
        UnitsOfFont(t.pointSize == 0x7FFF ? 8 : t.pointSize, &info.unitX, &info.unitY);
        if (&CreateFontW) {
            // A negative height asks for character height rather than cell height: 8 points give
            // -11.
            int height = -MulDiv(t.pointSize == 0x7FFF ? 8 : t.pointSize, 96, 72);
            info.font = CreateFontW(height, 0, 0, 0, t.weight, t.italic, 0, 0, t.charset, 0, 0, 0, 0,
                                    t.face.empty() ? u"MS Shell Dlg" : t.face.c_str());
            info.ownFont = info.font != nullptr;
        }
    }
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // A dialog used as a page inside another has no caption of its own, and its controls join the
    // outer dialog's tab order, since Controls() enters WS_EX_CONTROLPARENT windows.
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    HWND owner = parent;
    // Disabling a child window would leave the rest of its top-level window usable, so a modal
    // dialog takes the root as owner.
    if (modal && parent)
        owner = GetAncestor(parent, GA_ROOT);
    info.owner = owner;

    HMENU menu = nullptr;
    if (t.menuId || !t.menu.empty())
        menu = LoadMenuW(inst, t.menuId ? MAKEINTRESOURCEW(t.menuId) : t.menu.c_str());

    RECT client = MapRect(info, t.x, t.y, t.cx, t.cy);
    RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
    // The template gives the client area; the frame is added around it. Its left and top come out
    // negative and shift the window so that the client corner lands on the template position.
    AdjustWindowRectEx(&frame, style, menu != nullptr, exStyle);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int x = client.left + frame.left, y = client.top + frame.top;
    if (!(style & WS_CHILD) && (style & DS_CENTER)) {
        RECT area;
        // The condition itself fills `area`; only when there is no owner, or its rectangle cannot
        // be read, does the work area serve instead.
        if (owner && GetWindowRect(owner, &area)) {
        } else {
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        }
        // An area from 0 to 1000 and a width of 400 give x = 300.
        x = area.left + (area.right - area.left - w) / 2;
        y = area.top + (area.bottom - area.top - h) / 2;
    } else if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && owner) {
        // Template positions count from the owner's client corner.
        POINT o{0, 0};
        ClientToScreen(owner, &o);
        x += o.x;
        y += o.y;
    }

    // A class atom travels in the pointer argument itself, with the atom as its numeric value.
    const char16_t* cls = t.classAtom ? reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(t.classAtom))
                          : t.className.empty() ? WC_DIALOG
                                                : t.className.c_str();
    // WS_VISIBLE is held back so that the dialog is not seen before its controls exist and
    // WM_INITDIALOG has run.
    HWND dlg = CreateWindowExW(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, w, h,
                               parent, menu, inst, nullptr);
    if (!dlg) {
        if (info.ownFont && &DeleteObject)
            DeleteObject(info.font);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // Replaces a record that messages during CreateWindowExW may already have created with
        // default values.
        Infos()[dlg] = info;
    }
    // Set only now, so the dialog procedure does not see the messages of window creation;
    // WM_SETFONT can be the first it hears.
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    // A modal dialog's owner is disabled before the dialog hears anything.
    if (modal && owner && IsWindowEnabled(owner)) {
        // Only an owner that was enabled is disabled and noted. One that was disabled before, for
        // instance by an outer modal dialog, must stay so when this one ends.
        EnableWindow(owner, FALSE);
        std::lock_guard<std::mutex> lock(Mutex());
        InfoLocked(dlg).ownerDisabled = true;
    }
    if (info.font)
        SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), 0);

    for (const ItemTemplate& it : t.items) {
        // Uses the units of the template font from the local copy, so controls scale in step with
        // the dialog's client area.
        RECT r = MapRect(info, it.x, it.y, it.cx, it.cy);
        const char16_t* itemClass = it.classAtom ? AtomClass(it.classAtom) : it.className.c_str();
        if (!itemClass)
            itemClass = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(it.classAtom));
        std::u16string text = it.text;
        if (it.textIsId) {
            // An ordinal title (an icon's resource id) travels as 0xFFFF, id.
            text = std::u16string(1, 0xFFFF) + static_cast<char16_t>(it.textId);
        }
        std::vector<BYTE> creation;
        if (!it.data.empty()) {
            // The block handed to the control starts with the byte count of the data, without the
            // count word itself: four bytes of data make a block of six that begins with 4. It is
            // a local buffer, so the control must copy what it wants to keep beyond creation.
            WORD n = static_cast<WORD>(it.data.size());
            creation.resize(2 + it.data.size());
            std::memcpy(creation.data(), &n, 2);
            std::memcpy(creation.data() + 2, it.data.data(), it.data.size());
        }
        HWND c = CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, it.textIsId ? u"" : text.c_str(),
                                 it.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, dlg,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(it.id)), inst,
                                 creation.empty() ? nullptr : creation.data());
        if (!c) {
            // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise the whole
            // dialog is given up.
            if (t.style & DS_NOFAILCREATE)
                continue;
            if (modal && owner)
                EndDialog(dlg, -1);  // gives the owner back
            DestroyWindow(dlg);
            // Set after DestroyWindow, since the calls made there could overwrite the error code.
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (it.textIsId && IsClass(c, u"Static")) {
            // An ordinal title names the picture a static shows.
            LPCWSTR res = MAKEINTRESOURCEW(it.textId);
            DWORD type = it.style & SS_TYPEMASK;
            if (type == SS_ICON && &LoadIconW) {
                HICON icon = LoadIconW(inst, res);
                if (icon)
                    SendMessageW(c, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
            } else if (type == SS_BITMAP && &LoadBitmapW) {
                HBITMAP bmp = LoadBitmapW(inst, res);
                if (bmp)
                    SendMessageW(c, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
            }
        }
        if (info.font)
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), 0);
        // The first default push button in the template sets the id; later ones do not replace it,
        // nor an id already set through DM_SETDEFID.
        if (IsClass(c, u"Button") && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            std::lock_guard<std::mutex> lock(Mutex());
            auto found = Infos().find(dlg);
            if (found != Infos().end() && !found->second.defId)
                found->second.defId = static_cast<int>(it.id);
        }
    }
    // Creating controls sends messages, and a handler may have destroyed the dialog meanwhile.
    if (!IsWindow(dlg))
        return nullptr;
    HWND first = FirstTabItem(dlg);
    // The procedure gets the proposed first control in wParam. A nonzero answer accepts the
    // default focus; zero means the procedure has dealt with the focus itself.
    LRESULT focusIt = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg))
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (InfoLocked(dlg).ended)
            return dlg;  // ended in WM_INITDIALOG: never shown
    }
    if (focusIt) {
        // Looked up again, because WM_INITDIALOG may have enabled, disabled, hidden or added
        // controls.
        first = FirstTabItem(dlg);
        if (first)
            FocusControl(dlg, first);
    }
    if (t.style & WS_VISIBLE) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (!(style & WS_CHILD))
            SetActiveWindow(dlg);
        if (!focusIt)
            SaveFocus(dlg);
    }
    return dlg;
}

// Finds and loads a dialog resource and makes the label by which the responder knows it: the name,
// or "#101" for the integer id 101. `size` and `label` stay untouched when the resource is not
// found.
const void* FindTemplate(HINSTANCE inst, LPCWSTR name, size_t* size, std::u16string* label)
{
    HRSRC res = FindResourceW(inst, name, RT_DIALOG);
    if (!res) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HGLOBAL g = LoadResource(inst, res);
    *size = SizeofResource(inst, res);
    if (IS_INTRESOURCE(name))
        *label = u"#" + kestrel::ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    else
        *label = name;
    return g ? LockResource(g) : nullptr;
}

void ApplyAnswerTexts(HWND dlg, const std::u16string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        // Each line is split at its first '=', so "12=a=b" puts "a=b" into control 12. Lines
        // without '=', with nothing before it or with anything but digits there are passed over;
        // "12=" clears the control.
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        size_t eq = line.find(u'=');
        if (eq != std::u16string::npos && eq > 0) {
            int id = 0;
            bool digits = true;
            for (size_t k = 0; k < eq; ++k) {
                if (line[k] < u'0' || line[k] > u'9')
                    digits = false;
                else
                    id = id * 10 + (line[k] - u'0');
            }
            if (digits)
                SetDlgItemTextW(dlg, id, line.substr(eq + 1).c_str());
        }
        start = end + 1;
    }
}

// A missing record counts as ended: it is erased at WM_NCDESTROY, and a loop on a destroyed dialog
// has to stop.
bool Ended(HWND dlg)
{
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = Infos().find(dlg);
    return it == Infos().end() || it->second.ended;
}

// What a person does in an idle modal dialog. False: nothing to do but wait.
bool AskPerson(HWND dlg, bool* usedDefault)
{
    kestrel::Prompt prompt;
    prompt.kind = "dialog";
    {
        // The record is copied out first, because Ask() and GetWindowTextW must not run with the
        // lock held.
        std::lock_guard<std::mutex> lock(Mutex());
        auto& d = InfoLocked(dlg);
        prompt.text = d.templateName;
        prompt.owner = ToHandle(d.owner);
    }
    WCHAR title[256] = {};
    GetWindowTextW(dlg, title, 256);
    prompt.caption = title;
    prompt.flags = GetWindowLongW(dlg, GWL_STYLE);
    bool byDefault = false;
    // The callback runs only when the responder has no answer of its own, which is how the loop
    // learns that the cancel was a default.
    kestrel::Answer answer = kestrel::Responder::Instance().Ask(prompt, [&byDefault] {
        byDefault = true;
        return kestrel::Answer{IDCANCEL, {}};
    });
    *usedDefault = byDefault;
    // The dialog may have ended while the question was open; the answer then has no target any
    // more.
    if (!IsWindow(dlg) || Ended(dlg))
        return true;
    if (!answer.text.empty())
        ApplyAnswerTexts(dlg, answer.text);
    int id = static_cast<int>(answer.value);
    if (id == 0)
        return false;
    HWND ctrl = GetDlgItem(dlg, id);
    // A button is clicked so that its own handling runs. Other controls, and ids without a control
    // such as a missing IDCANCEL, go straight to the dialog as WM_COMMAND. A disabled control gets
    // nothing.
    if (ctrl && IsClass(ctrl, u"Button") && IsWindowEnabled(ctrl))
        SendMessageW(ctrl, BM_CLICK, 0, 0);
    else if (!ctrl || IsWindowEnabled(ctrl))
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctrl));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The loop

INT_PTR kestrel::RunModalDialogLoop(HWND dlg)
{
    // Returns what EndDialog was given, or -1 for a window without a dialog record or one
    // destroyed before its result could be read. The window is left for the caller to destroy.
    if (!IsWindow(dlg) || !HasInfo(dlg))
        return -1;
    // A template without WS_VISIBLE has not been shown yet. A dialog that ended in WM_INITDIALOG
    // skips this and the loop, and its result is returned at once.
    if (!Ended(dlg) && !IsWindowVisible(dlg)) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        SetActiveWindow(dlg);
        RestoreFocus(dlg);
    }
    t_modal.push_back(dlg);
    // Set once the answer was to wait. It is not cleared again, so the responder is not asked a
    // second time and the loop sleeps in WaitMessage when idle.
    bool waiting = false;
    bool quit = false;
    int quitCode = 0;
    while (IsWindow(dlg) && !Ended(dlg)) {
        MSG msg;
        // No window filter: messages for all windows of the thread are served here, so modeless
        // windows stay alive behind the dialog.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            HWND owner;
            {
                std::lock_guard<std::mutex> lock(Mutex());
                owner = InfoLocked(dlg).owner;
            }
            // The owner hears of each idle moment, unless the dialog opted out with DS_NOIDLEMSG.
            if (owner && !(GetWindowLongW(dlg, GWL_STYLE) & DS_NOIDLEMSG))
                SendMessageW(owner, WM_ENTERIDLE, kMsgfDialogBox, reinterpret_cast<LPARAM>(dlg));
            // The owner's idle handler may have ended or destroyed the dialog.
            if (Ended(dlg))
                break;
            if (waiting) {
                WaitMessage();
                continue;
            }
            bool usedDefault = false;
            if (!AskPerson(dlg, &usedDefault))
                waiting = true;
            else if (usedDefault && IsWindow(dlg) && !Ended(dlg)) {
                // Escape did nothing here: nobody is left to close it.
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    // Noted here and posted again after the loop, as on the normal path. The
                    // dialog itself then ends with IDCANCEL just below.
                    if (msg.message == WM_QUIT) {
                        quit = true;
                        quitCode = static_cast<int>(msg.wParam);
                        break;
                    }
                    if (!IsDialogMessageW(dlg, &msg)) {
                        TranslateMessage(&msg);
                        DispatchMessageW(&msg);
                    }
                }
                // The queue was drained first because a handler may have posted the message that
                // closes the dialog. Without this forced end the loop could ask and cancel
                // forever.
                if (IsWindow(dlg) && !Ended(dlg))
                    EndDialog(dlg, IDCANCEL);
            }
            continue;
        }
        // Ends the dialog with result 0. PeekMessageW has taken the quit out of the queue, so it
        // must be posted again or the program's outer loop would never stop.
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            EndDialog(dlg, 0);
            break;
        }
        if (!IsDialogMessageW(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    t_modal.pop_back();
    if (quit)
        PostQuitMessage(quitCode);
    std::lock_guard<std::mutex> lock(Mutex());
    // Searched with find(), as InfoLocked() would create a fresh record for a window that is gone
    // and report 0 instead of -1.
    auto it = Infos().find(dlg);
    return it == Infos().end() ? -1 : it->second.result;
}

// The innermost modal dialog of the calling thread only; dialogs of other threads are not seen.
HWND kestrel::CurrentModalDialog() { return t_modal.empty() ? nullptr : t_modal.back(); }

namespace {

INT_PTR RunModal(HINSTANCE inst, const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                 const std::u16string& name)
{
    // A null parent is allowed and means no owner; only a stale handle is refused.
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    HWND dlg = CreateFromTemplate(inst, data, size, parent, proc, param, true, name);
    if (!dlg)
        return -1;
    INT_PTR result = kestrel::RunModalDialogLoop(dlg);
    // EndDialog merely hides the dialog, so the window is destroyed here, after the loop has read
    // the result from the record.
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

extern "C" HWND WINAPI CreateDialogIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc,
                                                  LPARAM param)
{
    return CreateFromTemplate(inst, tmpl, 0, parent, proc, param, false, u"");
}

extern "C" HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    size_t size = 0;
    std::u16string label;
    const void* data = FindTemplate(inst, name, &size, &label);
    if (!data)
        return nullptr;
    return CreateFromTemplate(inst, data, size, parent, proc, param, false, label);
}

extern "C" INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc,
                                                  LPARAM param)
{
    return RunModal(inst, tmpl, 0, parent, proc, param, u"");
}

extern "C" INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    size_t size = 0;
    std::u16string label;
    const void* data = FindTemplate(inst, name, &size, &label);
    if (!data)
        return -1;
    return RunModal(inst, data, size, parent, proc, param, label);
}

// Marks the dialog as ended and hides it, but does not destroy it: a handler that is still running
// can go on using its controls. Can be called from WM_INITDIALOG, before the loop has started.
extern "C" BOOL WINAPI EndDialog(HWND dlg, INT_PTR result)
{
    if (!IsWindow(dlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    HWND owner;
    bool reenable;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto& d = InfoLocked(dlg);
        d.ended = true;
        d.result = result;
        owner = d.owner;
        reenable = d.ownerDisabled;
        // Cleared so that a second EndDialog or WM_NCDESTROY does not enable the owner again after
        // somebody else has disabled it.
        d.ownerDisabled = false;
    }
    // The owner comes back before the dialog goes, so activation returns to it.
    if (reenable && owner)
        EnableWindow(owner, TRUE);
    // Read before hiding, since hiding the window can itself change which window is active.
    bool wasActive = GetActiveWindow() == dlg;
    if (IsWindowVisible(dlg))
        SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (wasActive && owner && IsWindow(owner))
        SetActiveWindow(owner);
    // A loop asleep in WaitMessage would not notice the flag by itself.
    PostMessageW(dlg, WM_NULL, 0, 0);  // wakes the loop
    return TRUE;
}

// ---------------------------------------------------------------------------
// The default dialog procedure

extern "C" LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Offers the message to the program's dialog procedure first and applies the dialog defaults
    // only when that returns 0. Without a procedure the defaults apply directly.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC));
    if (proc) {
        // Cleared before the call so that a result left by an earlier message is not returned for
        // this one.
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(dlg, msg, wParam, lParam);
        // The procedure may have destroyed the dialog, and its window data can then no longer be
        // read.
        if (!IsWindow(dlg))
            return 0;
        switch (msg) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            // For these messages the return value is the answer itself, for example a brush; for
            // the others it only says handled or not, and the answer is in DWLP_MSGRESULT.
            return r;
        default:
            break;
        }
        if (r)
            return GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
    }
    switch (msg) {
    case WM_INITDIALOG:
        return 0;
    case WM_SETFONT: {
        std::lock_guard<std::mutex> lock(Mutex());
        InfoLocked(dlg).font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard<std::mutex> lock(Mutex());
        // Uses find() so that a mere question does not create a record.
        auto it = Infos().find(dlg);
        return it == Infos().end() ? 0 : reinterpret_cast<LRESULT>(it->second.font);
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dlg, IDCANCEL);
        // Closing is treated as pressing Cancel, posted rather than sent, and does not destroy the
        // window. A disabled Cancel button also blocks closing.
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        std::lock_guard<std::mutex> lock(Mutex());
        int id = InfoLocked(dlg).defId;
        // The high word tells a real id from no answer; DefaultButton() and the Enter key both
        // test it.
        return id ? MAKELRESULT(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
        // Must come before the record changes, or it would find the new button and the old one
        // would keep its default look.
        HWND old = DefaultButton(dlg);
        {
            std::lock_guard<std::mutex> lock(Mutex());
            InfoLocked(dlg).defId = static_cast<int>(wParam);
        }
        HWND now = GetDlgItem(dlg, static_cast<int>(wParam));
        if (old && old != now && IsPushButton(old))
            SetButtonStyle(old, BS_PUSHBUTTON);
        if (now && IsPushButton(now))
            SetButtonStyle(now, BS_DEFPUSHBUTTON);
        return TRUE;
    }
    case DM_REPOSITION:
        return 0;
    case WM_NEXTDLGCTL: {
        HWND to;
        // A nonzero low word of lParam means wParam is the control's handle; otherwise wParam says
        // whether to step backwards from the focus.
        if (LOWORD(lParam))
            to = reinterpret_cast<HWND>(wParam);
        else
            to = GetNextDlgTabItem(dlg, GetFocus(), wParam != 0);
        if (to && IsChild(dlg, to))
            FocusControl(dlg, to);
        return 0;
    }
    case WM_ACTIVATE:
        // Save on leaving and restore on coming back keep the user in the same control across a
        // switch of windows.
        if (LOWORD(wParam) == WA_INACTIVE)
            SaveFocus(dlg);
        else
            RestoreFocus(dlg);
        return 0;
    case WM_SETFOCUS:
        // The dialog window does not keep the focus itself; it goes on to a control if there is
        // one to take it.
        RestoreFocus(dlg);
        return 0;
    case WM_SHOWWINDOW:
        if (!wParam)
            SaveFocus(dlg);
        return DefWindowProcW(dlg, msg, wParam, lParam);
    case WM_ERASEBKGND: {
        // The dialog face, whatever the class brush says.
        HDC dc = reinterpret_cast<HDC>(wParam);
        BOOL (*fill)(HWND, HDC, const RECT*, HBRUSH);
        {
            std::lock_guard<std::mutex> lock(Mutex());
            fill = St().paintHooks.fillBackground;
        }
        RECT r;
        // A system colour is passed as a brush by its index plus one, so that index 0 does not
        // look like a null brush.
        GetClientRect(dlg, &r);
        if (dc && fill)
            fill(dlg, dc, &r, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
        return 1;
    }
    case WM_NCDESTROY: {
        // Defaults run first and without the lock, since DefWindowProcW takes the same mutex.
        LRESULT r = DefWindowProcW(dlg, msg, wParam, lParam);
        HFONT font = nullptr;
        HWND owner = nullptr;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            auto it = Infos().find(dlg);
            if (it != Infos().end()) {
                if (it->second.ownFont)
                    font = it->second.font;
                // Destroyed without EndDialog: the owner must not stay disabled.
                if (it->second.ownerDisabled)
                    owner = it->second.owner;
                Infos().erase(it);
            }
        }
        // EnableWindow and DeleteObject are called after the record is gone and the lock released,
        // so messages they cause can look up dialogs.
        if (owner && IsWindow(owner))
            EnableWindow(owner, TRUE);
        if (font && &DeleteObject)
            DeleteObject(font);
        return r;
    }
    default:
        return DefWindowProcW(dlg, msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Keyboard navigation

extern "C" HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous)
{
    if (!IsWindow(dlg))
        return nullptr;
    std::vector<HWND> all;
    Controls(dlg, &all);
    auto tabbable = [](HWND c) { return (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && Usable(c); };
    // An empty list must leave here, because the index arithmetic below divides by n.
    if (all.empty())
        return nullptr;
    size_t n = all.size();
    size_t start;
    // A ctl that is not in the list, such as a window inside a composite control, counts as no
    // control given.
    auto at = ctl ? std::find(all.begin(), all.end(), ctl) : all.end();
    if (at == all.end())
        start = previous ? 0 : n - 1;  // no control: the first (or the last) one
    else
        start = static_cast<size_t>(at - all.begin());
    for (size_t step = 1; step <= n; ++step) {
        // Goes round the list and comes to the start last. With n = 4 and start = 1, forward tries
        // 2, 3, 0, 1 and backward 0, 3, 2, 1. Adding n before subtracting keeps the unsigned value
        // from wrapping.
        size_t k = previous ? (start + n - step % n) % n : (start + step) % n;
        if (tabbable(all[k]))
            return all[k];
    }
    // No tab stop was found: the caller gets its own control back, or null if it gave none.
    return ctl;
}

extern "C" HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous)
{
    if (!IsWindow(dlg))
        return nullptr;
    std::vector<HWND> all;
    Controls(dlg, &all);
    if (all.empty())
        return nullptr;
    auto at = ctl ? std::find(all.begin(), all.end(), ctl) : all.end();
    size_t i = at == all.end() ? 0 : static_cast<size_t>(at - all.begin());
    // The group runs from a WS_GROUP control to the one before the next.
    size_t first = i;
    // The group also ends at either end of the list and does not continue on the other side.
    while (first > 0 && !(GetWindowLongW(all[first], GWL_STYLE) & WS_GROUP))
        --first;
    size_t last = i;
    while (last + 1 < all.size() && !(GetWindowLongW(all[last + 1], GWL_STYLE) & WS_GROUP))
        ++last;
    size_t count = last - first + 1;
    for (size_t step = 1; step <= count; ++step) {
        size_t offset = i - first;
        // With groups starting at indexes 1 and 4 and i = 2, the group is 1 to 3. Forward from 2
        // tries 3, then 1, then 2 itself.
        size_t k = first + (previous ? (offset + count - step % count) % count : (offset + step) % count);
        if (Usable(all[k]))
            return all[k];
    }
    return ctl;
}

namespace {

// The control whose text marks `c` with '&' ("&&" is a plain ampersand).
bool HasMnemonic(HWND control, char16_t c)
{
    WCHAR buf[256] = {};
    GetWindowTextW(control, buf, 256);
    // Only the letters a to z are folded; other characters must match exactly.
    auto fold = [](char16_t x) { return (x >= u'a' && x <= u'z') ? static_cast<char16_t>(x - 32) : x; };
    for (const WCHAR* p = buf; *p; ++p) {
        if (*p != u'&')
            continue;
        if (p[1] == u'&') {
            ++p;
            continue;
        }
        // The first single '&' decides, so "Save && E&xit" answers to x alone. A '&' at the end of
        // the text marks nothing.
        return p[1] && fold(p[1]) == fold(c);
    }
    return false;
}

// Alt+letter, or a letter where the focus takes no characters: the control
// with that mnemonic acts. False when no control has it.
bool Mnemonic(HWND dlg, char16_t c)
{
    std::vector<HWND> all;
    Controls(dlg, &all);
    if (all.empty())
        return false;
    HWND focus = GetFocus();
    auto at = std::find(all.begin(), all.end(), focus);
    // The search starts after the focused control, so pressing the same letter again moves on
    // among controls that share it. Without a focused control, the last index makes it start at
    // the first one.
    size_t start = at == all.end() ? all.size() - 1 : static_cast<size_t>(at - all.begin());
    for (size_t step = 1; step <= all.size(); ++step) {
        size_t k = (start + step) % all.size();
        HWND control = all[k];
        if (!Usable(control) || !HasMnemonic(control, c))
            continue;
        LRESULT code = DlgCode(control);
        if (code & DLGC_STATIC) {
            // A label hands the focus to the control after it.
            for (size_t n = 1; n < all.size(); ++n) {
                HWND next = all[(k + n) % all.size()];
                if (Usable(next) && !(DlgCode(next) & DLGC_STATIC)) {
                    FocusControl(dlg, next);
                    break;
                }
            }
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            // A push button acts without taking the focus: the dialog gets the command directly.
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                         reinterpret_cast<LPARAM>(control));
        } else if (code & DLGC_BUTTON) {
            // Radio buttons and check boxes take the focus and are clicked, so their state changes
            // as with the mouse.
            FocusControl(dlg, control);
            SendMessageW(control, BM_CLICK, 0, 0);
        } else {
            FocusControl(dlg, control);
        }
        return true;
    }
    return false;
}

}  // namespace

extern "C" BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg)
{
    if (!msg || !dlg || !IsWindow(dlg))
        return FALSE;
    // Messages for windows outside the dialog are left to the caller, who must then translate and
    // dispatch them.
    if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))
        return FALSE;
    HWND target = msg->hwnd;
    if (msg->message == WM_KEYDOWN) {
        LRESULT code = DlgCode(target, msg);
        // A control that wants all keys, or this very message, gets it undisturbed through the
        // dispatch at the end.
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            switch (msg->wParam) {
            case VK_TAB:
                if (!(code & DLGC_WANTTAB)) {
                    // A negative key state means Shift is down, which reverses the direction.
                    HWND next = GetNextDlgTabItem(dlg, GetFocus(), GetKeyState(VK_SHIFT) < 0);
                    if (next)
                        SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), 1);
                    return TRUE;
                }
                break;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                if (!(code & DLGC_WANTARROWS)) {
                    bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND focus = GetFocus();
                    HWND next = GetNextDlgGroupItem(dlg, focus, back);
                    if (next && next != focus) {
                        FocusControl(dlg, next);
                        // Moving with the arrows inside a radio group also selects the button
                        // reached.
                        if (DlgCode(next) & DLGC_RADIOBUTTON)
                            SendMessageW(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                break;
            case VK_RETURN: {
                HWND focus = GetFocus();
                HWND button = nullptr;
                int id = IDOK;
                // A push button with the focus has the default look (see FocusControl), so Enter
                // presses it. Otherwise the dialog's default id counts, and IDOK when there is
                // none.
                if (focus && IsChild(dlg, focus) && (DlgCode(focus) & DLGC_DEFPUSHBUTTON)) {
                    button = focus;
                    id = GetDlgCtrlID(focus);
                } else {
                    LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
                    if (HIWORD(def) == DC_HASDEFID)
                        id = LOWORD(def);
                    button = GetDlgItem(dlg, id);
                }
                // A disabled button swallows Enter: nothing is sent, yet the key counts as
                // handled.
                if (!button || IsWindowEnabled(button))
                    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND cancel = GetDlgItem(dlg, IDCANCEL);
                if (!cancel || IsWindowEnabled(cancel))
                    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
                return TRUE;
            }
            default:
                break;
            }
        }
    }
    if (msg->message == WM_SYSCHAR || msg->message == WM_CHAR) {
        bool plain = msg->message == WM_CHAR;
        // Alt+letter searches the mnemonics in any case; a plain letter only when the control
        // takes no characters. Codes up to the space are left out, so the characters of Tab, Enter
        // and Escape are never looked up.
        if ((!plain || !(DlgCode(target, msg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) && msg->wParam > u' ' &&
            Mnemonic(dlg, static_cast<char16_t>(msg->wParam)))
            return TRUE;
    }
    // Messages for the dialog that were not used above are dispatched here, so a TRUE return means
    // the caller must not dispatch again.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Units and items

extern "C" BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rect)
{
    if (!rect || !IsWindow(dlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DialogInfo d;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // A window without a record is refused rather than given default units.
        auto it = Infos().find(dlg);
        if (it == Infos().end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        d = it->second;
    }
    // Each edge is mapped by itself as a coordinate. With units of 6 by 13, left 4 becomes 6 and
    // top 8 becomes 13.
    rect->left = MulDiv(rect->left, d.unitX, 4);
    rect->right = MulDiv(rect->right, d.unitX, 4);
    rect->top = MulDiv(rect->top, d.unitY, 8);
    rect->bottom = MulDiv(rect->bottom, d.unitY, 8);
    return TRUE;
}

// The same 8 by 16 that DialogInfo starts with; a dialog with its own font has other units, which
// MapDialogRect uses.
extern "C" LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

extern "C" BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text)
{
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return FALSE;
    return SetWindowTextW(c, text);
}

extern "C" UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR buffer, int size)
{
    HWND c = GetDlgItem(dlg, id);
    if (!c) {
        // A missing control still yields a terminated empty string, so the caller can read the
        // buffer without testing the result.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(c, buffer, size));
}

extern "C" BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned)
{
    // The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and "4294967295" when
    // not.
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextW(dlg, id, kestrel::ToUtf16(s).c_str());
}

// Reads the control's text as a decimal number. A return of 0 can be the value or a failure, and
// only `translated` tells them apart, so it starts as FALSE and turns TRUE once the whole text has
// been accepted.
extern "C" UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    WCHAR buf[64];
    if (!GetDlgItemTextW(dlg, id, buf, 64) && !GetDlgItem(dlg, id))
        return 0;
    const WCHAR* p = buf;
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = false;
    // A sign is accepted only for signed reading; "-5" read as unsigned fails at the digit test.
    if (isSigned && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    if (*p < u'0' || *p > u'9')
        return 0;
    unsigned long long v = 0;
    while (*p >= u'0' && *p <= u'9') {
        v = v * 10 + static_cast<unsigned>(*p - u'0');
        // Tested after every digit, so v cannot overflow its 64 bits. "-2147483648" is accepted
        // and "2147483648" is not when signed.
        if (v > 0xFFFFFFFFull || (isSigned && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)))
            return 0;  // out of range
        ++p;
    }
    while (*p == u' ' || *p == u'\t')
        ++p;
    // Anything but blanks after the digits makes the text invalid, so "12a" fails instead of
    // giving 12.
    if (*p)
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

extern "C" BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check)
{
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

extern "C" UINT WINAPI IsDlgButtonChecked(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

extern "C" BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check)
{
    bool any = false;
    // Both ends belong to the range, and ids without a control are passed over. A `check` outside
    // the range clears all the buttons. FALSE is returned only if no control was found at all.
    for (int id = first; id <= last; ++id) {
        HWND c = GetDlgItem(dlg, id);
        if (!c)
            continue;
        any = true;
        SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return any ? TRUE : FALSE;
}

namespace kestrel::user {

// Touches Infos() without locking, so the caller must already hold Mutex().
void ForgetDialogLocked(Handle h)
{
    // Normally gone at WM_NCDESTROY; a window that went with its thread did
    // not hear it. (Its font stays: the drawing layer may be gone too.)
    Infos().erase(ToHwnd(h));
}

void AddDialogClass(State& s)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcW;
    // Reserves the per-window slots behind DWLP_MSGRESULT and DWLP_DLGPROC, which DefDlgProcW uses
    // for every message. A class of a program's own that uses DefDlgProcW needs the same extra
    // bytes.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = WC_DIALOG;
    AddClassLocked(s, wc, true);
}

}  // namespace kestrel::user
