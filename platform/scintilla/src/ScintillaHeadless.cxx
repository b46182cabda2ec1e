// The engine subclass behind kestrel::ScintillaEngine.

#include "ScintillaInternals.h"
#include "ScintillaHeadless.h"

using namespace Scintilla;
using namespace Scintilla::Internal;

// Notifications go out as the public structure; the two must agree.
static_assert(sizeof(NotificationData) == sizeof(SCNotification));
// Equal size alone would not notice two fields that traded places, so the offsets of fields spread
// over the structure are compared as well. NotifyParent copies the bytes across and depends on
// this.
static_assert(offsetof(NotificationData, nmhdr) == offsetof(SCNotification, nmhdr));
static_assert(offsetof(NotificationData, position) == offsetof(SCNotification, position));
static_assert(offsetof(NotificationData, text) == offsetof(SCNotification, text));
static_assert(offsetof(NotificationData, length) == offsetof(SCNotification, length));
static_assert(offsetof(NotificationData, characterSource) == offsetof(SCNotification, characterSource));

namespace {

// Windows code page 1252, bytes 0x80-0x9F; the rest is Latin-1. The five
// unassigned bytes map to the same code point, as the system conversion does.
constexpr std::array<char16_t, 32> cp1252High = {
	0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
	0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
	0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
	0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code page 0 is treated as 1252 here, so both share one conversion table and one case folder.
bool IsSingleByte(int codePage) noexcept {
	return codePage == 0 || codePage == 1252;
}

// Adds the accented capitals of code page 1252 to the base table, so that searches ignoring case
// match them.
class CaseFolder1252 : public CaseFolderTable {
public:
	CaseFolder1252() noexcept {
		for (int ch = 0xC0; ch <= 0xDE; ch++) {
			// Capitals 0xC0 to 0xDE have their small letters 0x20 higher, as 0xC9 and 0xE9. 0xD7
			// is the multiplication sign, and 0xF7, the division sign, is not its small form.
			if (ch != 0xD7)
				SetTranslation(static_cast<char>(ch), static_cast<char>(ch + 0x20));
		}
		// These four pairs do not follow the 0x20 rule. In the table above 0x8A is U+0160 and 0x9A
		// is U+0161, its small letter.
		SetTranslation('\x8A', '\x9A');
		SetTranslation('\x8C', '\x9C');
		SetTranslation('\x8E', '\x9E');
		SetTranslation('\x9F', '\xFF');
	}
};

// Guards clipboardText, which is shared by the whole process. Both functions copy the text under
// the lock, so no caller holds a reference into it.
std::mutex clipboardMutex;
std::optional<kestrel::ScintillaClipboardText> clipboardText;

}

namespace kestrel {

bool SetDefaultScintillaClipboard(const ScintillaClipboardText &text) {
	const std::lock_guard<std::mutex> lock(clipboardMutex);
	clipboardText = text;
	return true;
}

std::optional<ScintillaClipboardText> GetDefaultScintillaClipboard() {
	const std::lock_guard<std::mutex> lock(clipboardMutex);
	return clipboardText;
}

// The host's own clipboard methods use the process-wide text, so what one engine copies another
// can paste.
bool ScintillaHost::SetClipboard(const ScintillaClipboardText &text) {
	return SetDefaultScintillaClipboard(text);
}

std::optional<ScintillaClipboardText> ScintillaHost::GetClipboard() {
	return GetDefaultScintillaClipboard();
}

}

// Without a host the engine talks to defaultHost, so host is never null and the calls below need
// no check.
ScintillaHeadless::ScintillaHeadless(kestrel::ScintillaEngine *owner_, kestrel::ScintillaHost *host_) :
	owner(owner_), host(host_ ? host_ : &defaultHost) {
	// mainWindow is a member of this object, so Window::Destroy must not delete it.
	mainWindow.ownedByLayer = false;
	// Reads host when called, not when set up, so the switch to defaultHost in the destructor
	// applies to redraw requests too.
	mainWindow.invalidated = [this]() { host->Invalidate(); };
	wMain = &mainWindow;
	// Text measuring needs a surface even before the first paint.
	technology = Technology::Default;
}

ScintillaHeadless::~ScintillaHeadless() {
	// Nobody listens to a dying engine.
	host = &defaultHost;
	// Called here rather than left to a base destructor, where virtual calls would no longer reach
	// the overrides of this class.
	Finalise();
	// mainWindow dies before the base classes do.
	wMain = nullptr;
}

// Maps a reason to its slot in tickers, or to nothing when it lies outside the array. A negative
// reason becomes a huge size_t and is refused by the same test.
std::optional<size_t> ScintillaHeadless::TickerIndex(TickReason reason) noexcept {
	const size_t index = static_cast<size_t>(reason);
	if (index < std::tuple_size<decltype(tickers)>::value)
		return index;
	return std::nullopt;
}

// Here ptr is the value GetDirectPointer returned, a ScintillaEngine. The status is fetched by a
// second message after the first has run, and only if the caller wants it.
sptr_t ScintillaHeadless::DirectStatusFunction(sptr_t ptr, unsigned int iMessage, uptr_t wParam, sptr_t lParam, int *pStatus) {
	kestrel::ScintillaEngine *engine = reinterpret_cast<kestrel::ScintillaEngine *>(ptr);
	const sptr_t result = engine->Send(iMessage, wParam, lParam);
	if (pStatus)
		*pStatus = static_cast<int>(engine->Send(SCI_GETSTATUS));
	return result;
}

// Answers the direct-access messages itself, turns away style numbers and text pointers the engine
// could not use, and passes everything else to ScintillaBase.
sptr_t ScintillaHeadless::WndProc(Message iMessage, uptr_t wParam, sptr_t lParam) {
	switch (iMessage) {
	case Message::GetDirectFunction:
		return reinterpret_cast<sptr_t>(&kestrel::ScintillaEngine::DirectFunction);
	case Message::GetDirectStatusFunction:
		return reinterpret_cast<sptr_t>(&DirectStatusFunction);
	case Message::GetDirectPointer:
		// The owner and not this object, because both direct functions cast the pointer back to
		// ScintillaEngine.
		return reinterpret_cast<sptr_t>(owner);

	case Message::TextWidth:
		// The style number indexes vs.styles and the text is read through lParam, so a bad value
		// of either is refused before the engine uses it.
		if (!lParam || wParam >= vs.styles.size()) {
			errorStatus = Status::Failure;
			return 0;
		}
		break;

	case Message::StyleSetFore: case Message::StyleSetBack: case Message::StyleSetBold:
	case Message::StyleSetWeight: case Message::StyleSetItalic: case Message::StyleSetEOLFilled:
	case Message::StyleSetSize: case Message::StyleSetSizeFractional: case Message::StyleSetFont:
	case Message::StyleSetUnderline: case Message::StyleSetCase: case Message::StyleSetCharacterSet:
	case Message::StyleSetVisible: case Message::StyleSetChangeable: case Message::StyleSetHotSpot:
	case Message::StyleSetCheckMonospaced: case Message::StyleSetInvisibleRepresentation:
	case Message::StyleGetFore: case Message::StyleGetBack: case Message::StyleGetBold:
	case Message::StyleGetWeight: case Message::StyleGetItalic: case Message::StyleGetEOLFilled:
	case Message::StyleGetSize: case Message::StyleGetSizeFractional: case Message::StyleGetFont:
	case Message::StyleGetUnderline: case Message::StyleGetCase: case Message::StyleGetCharacterSet:
	case Message::StyleGetVisible: case Message::StyleGetChangeable: case Message::StyleGetHotSpot:
	case Message::StyleGetCheckMonospaced: case Message::StyleGetInvisibleRepresentation:
		// A style number is a byte; a larger one would grow the style table
		// to that size.
		if (wParam > STYLE_MAX) {
			errorStatus = Status::Failure;
			return 0;
		}
		break;

	default:
		break;
	}
	return ScintillaBase::WndProc(iMessage, wParam, lParam);
}

void ScintillaHeadless::SetIdentity(void *hwndFrom_, uptr_t idFrom) {
	hwndFrom = hwndFrom_;
	ctrlID = static_cast<int>(idFrom);
}

void ScintillaHeadless::SetPosition(PRectangle rc) {
	// Stored first, because ChangeSize works from the window's current rectangle.
	mainWindow.rc = rc;
	ChangeSize();
}

void ScintillaHeadless::Show(bool visible) {
	wMain.Show(visible);
}

bool ScintillaHeadless::Visible() const noexcept {
	return mainWindow.visible;
}

void ScintillaHeadless::Focus(bool focused) {
	SetFocusState(focused);
}

// Runs a full paint on a measuring surface. Nothing is drawn, but the engine does the layout and
// styling a paint brings with it.
void ScintillaHeadless::PaintNow() {
	std::unique_ptr<Surface> surface = CreateMeasurementSurface();
	if (!surface)
		return;
	paintState = PaintState::painting;
	rcPaint = GetClientRectangle();
	// The whole client area every time, so a paint is never abandoned.
	paintingAllText = true;
	Paint(surface.get(), rcPaint);
	paintState = PaintState::notPainting;
}

// Does the work a message loop would otherwise drive: timers that are due, then queued work, then
// idle work. Returns true while idle work remains, so a caller can keep calling until it gets
// false.
bool ScintillaHeadless::Tick() {
	const auto now = std::chrono::steady_clock::now();
	for (size_t i = 0; i < tickers.size(); i++) {
		Ticker &ticker = tickers[i];
		if (ticker.running && ticker.due <= now) {
			// Set before TickFor, so a handler that restarts its ticker keeps its own due time.
			// Counting from now drops missed periods: with a period of 100 ms and due at 1000, a
			// call at 1350 fires once and the next is due at 1450.
			ticker.due = now + ticker.period;
			TickFor(static_cast<TickReason>(i));
		}
	}
	if (idleWorkQueued) {
		// Cleared first, so work queued while IdleWork runs sets the flag again and is not lost.
		idleWorkQueued = false;
		IdleWork();
	}
	// Idle() returns false once nothing is left to do, which ends the idle state until
	// SetIdle(true).
	if (idler.state && !Idle())
		idler.state = false;
	return IdlePending();
}

bool ScintillaHeadless::IdlePending() const noexcept {
	return idler.state || idleWorkQueued;
}

// Fires a running timer at once, due or not, for hosts that keep their own timers. Moving due a
// full period ahead stops Tick from firing it again right away. A timer that is not running is
// ignored.
void ScintillaHeadless::Timer(kestrel::ScintillaTimer timer) {
	// The cast is direct, so ScintillaTimer and TickReason must number their timers alike.
	const TickReason reason = static_cast<TickReason>(timer);
	const std::optional<size_t> index = TickerIndex(reason);
	if (index && tickers[*index].running) {
		tickers[*index].due = std::chrono::steady_clock::now() + tickers[*index].period;
		TickFor(reason);
	}
}

bool ScintillaHeadless::TimerRunning(kestrel::ScintillaTimer timer) const noexcept {
	const std::optional<size_t> index = TickerIndex(static_cast<TickReason>(timer));
	return index && tickers[*index].running;
}

// The result tells the caller whether the engine used the key.
bool ScintillaHeadless::Key(int key, int modifiers) {
	bool consumed = false;
	KeyDownWithModifiers(static_cast<Keys>(key), static_cast<KeyMod>(modifiers), &consumed);
	return consumed;
}

void ScintillaHeadless::Chars(std::string_view utf8) {
	// One character at a time, as typing delivers them, so each one gets its
	// own SCN_CHARADDED.
	while (!utf8.empty()) {
		// An invalid byte counts as a character of length 1, so the loop advances on any input.
		// The minimum keeps remove_prefix within the text.
		const size_t len = std::min<size_t>(UTF8DrawBytes(utf8.data(), utf8.length()), utf8.length());
		const std::string_view ch = utf8.substr(0, len);
		if (IsUnicodeMode()) {
			InsertCharacter(ch, CharacterSource::DirectInput);
		} else {
			// The document stores its own encoding. In a 1252 document the bytes C3 A9 are
			// inserted as the single byte E9.
			const std::string encoded = EncodedFromUTF8(ch);
			InsertCharacter(encoded, CharacterSource::DirectInput);
		}
		utf8.remove_prefix(len);
	}
}

// what is 0 for a press and 1 for a move; any other value is a release.
void ScintillaHeadless::Mouse(int what, int x, int y, unsigned int timeMs, int modifiers) {
	const Point pt = Point::FromInts(x, y);
	const KeyMod mods = static_cast<KeyMod>(modifiers);
	switch (what) {
	case 0:
		ButtonDownWithModifiers(pt, timeMs, mods);
		break;
	case 1:
		ButtonMoveWithModifiers(pt, timeMs, mods);
		break;
	default:
		ButtonUpWithModifiers(pt, timeMs, mods);
		break;
	}
}

// Only records the range and page; the result says whether either differs from the previous call.
bool ScintillaHeadless::ModifyScrollBars(Sci::Line nMax, Sci::Line nPage) {
	const bool changed = nMax != scrollMax || nPage != scrollPage;
	scrollMax = nMax;
	scrollPage = nPage;
	return changed;
}

void ScintillaHeadless::Copy() {
	// An empty selection leaves the clipboard as it was.
	if (!sel.Empty()) {
		SelectionText selectedText;
		CopySelectionRange(&selectedText);
		CopyToClipboard(selectedText);
	}
}

void ScintillaHeadless::CopyToClipboard(const SelectionText &selectedText) {
	kestrel::ScintillaClipboardText text;
	const std::string_view data(selectedText.Data(), selectedText.Length());
	// Clipboard text is held as UTF-8, so documents of different encodings can exchange it.
	text.utf8 = selectedText.codePage == SC_CP_UTF8 ? std::string(data) : UTF8FromEncoded(data);
	text.rectangular = selectedText.rectangular;
	text.line = selectedText.lineCopy;
	host->SetClipboard(text);
}

bool ScintillaHeadless::CanPaste() {
	// The engine's own refusal comes first, so the host is not asked for its clipboard in vain.
	if (!Editor::CanPaste())
		return false;
	const std::optional<kestrel::ScintillaClipboardText> text = host->GetClipboard();
	return text && !text->utf8.empty();
}

void ScintillaHeadless::Paste() {
	// Fetched before anything changes: without clipboard text the selection stays as it is.
	const std::optional<kestrel::ScintillaClipboardText> text = host->GetClipboard();
	if (!text)
		return;
	// Joins the removal of the selection and the insertion into one undo step.
	UndoGroup ug(pdoc);
	ClearSelection(multiPasteMode == MultiPaste::Each);
	const std::string encoded = IsUnicodeMode() ? text->utf8 : EncodedFromUTF8(text->utf8);
	// Rectangular takes precedence when both flags are set.
	const PasteShape shape = text->rectangular ? PasteShape::rectangular :
		(text->line ? PasteShape::line : PasteShape::stream);
	InsertPasteShape(encoded.c_str(), encoded.length(), shape);
	Redraw();
}

void ScintillaHeadless::NotifyChange() {
	if (commandEvents)
		host->Command(SCEN_CHANGE);
}

void ScintillaHeadless::NotifyFocus(bool focus) {
	// The command goes to the host before the base class sends its own focus notification.
	if (commandEvents)
		host->Command(focus ? SCEN_SETFOCUS : SCEN_KILLFOCUS);
	Editor::NotifyFocus(focus);
}

// scn is a private copy, so filling in the sender's identity does not touch the caller's
// structure.
void ScintillaHeadless::NotifyParent(NotificationData scn) {
	scn.nmhdr.hwndFrom = hwndFrom;
	scn.nmhdr.idFrom = GetCtrlID();
	SCNotification out;
	// The two structures are distinct types with the same layout, as asserted at the top, so the
	// bytes are copied instead of casting a pointer.
	std::memcpy(&out, &scn, sizeof(out));
	host->Notify(out);
}

bool ScintillaHeadless::FineTickerRunning(TickReason reason) {
	const std::optional<size_t> index = TickerIndex(reason);
	return index && tickers[*index].running;
}

// Starting a timer that already runs replaces its period and begins it anew. The last parameter, a
// tolerance, is not needed because Tick compares exact times.
void ScintillaHeadless::FineTickerStart(TickReason reason, int millis, int) {
	const std::optional<size_t> index = TickerIndex(reason);
	if (!index)
		return;
	Ticker &ticker = tickers[*index];
	ticker.running = true;
	// At least 1 ms, so a period of 0 or less still puts the next due time in the future.
	ticker.period = std::chrono::milliseconds(std::max(millis, 1));
	ticker.due = std::chrono::steady_clock::now() + ticker.period;
	host->TimerStart(static_cast<kestrel::ScintillaTimer>(*index), millis);
}

void ScintillaHeadless::FineTickerCancel(TickReason reason) {
	const std::optional<size_t> index = TickerIndex(reason);
	// The host hears of a stop only for a timer that was running, so cancelling twice is silent.
	if (index && tickers[*index].running) {
		tickers[*index].running = false;
		host->TimerStop(static_cast<kestrel::ScintillaTimer>(*index));
	}
}

bool ScintillaHeadless::SetIdle(bool on) {
	if (on && !idler.state) {
		// Set before the host is called, so a host that asks IdlePending() from IdleWanted gets
		// true.
		idler.state = true;
		host->IdleWanted();
	} else if (!on) {
		idler.state = false;
	}
	// Idle work is supported: wrapping waits for Tick().
	return true;
}

void ScintillaHeadless::QueueIdleWork(WorkItems items, Sci::Position upTo) {
	Editor::QueueIdleWork(items, upTo);
	// Asks the host once per batch: further items join the work already queued until Tick takes
	// it.
	if (!idleWorkQueued) {
		idleWorkQueued = true;
		host->IdleWanted();
	}
}

// The folder must match the document's encoding, since it works on the document's bytes.
// Double-byte code pages get the plain base table.
std::unique_ptr<CaseFolder> ScintillaHeadless::CaseFolderForEncoding() {
	if (pdoc->dbcsCodePage == SC_CP_UTF8)
		return std::make_unique<CaseFolderUnicode>();
	if (IsSingleByte(pdoc->dbcsCodePage))
		return std::make_unique<CaseFolder1252>();
	return std::make_unique<CaseFolderTable>();
}

std::string ScintillaHeadless::CaseMapString(const std::string &s, CaseMapping caseMapping) {
	// CaseConvertString expects UTF-8, so text in other encodings goes to the base class.
	if (s.empty() || caseMapping == CaseMapping::same || !IsUnicodeMode())
		return Editor::CaseMapString(s, caseMapping);
	return CaseConvertString(s, caseMapping == CaseMapping::upper ? CaseConversion::upper : CaseConversion::lower);
}

void ScintillaHeadless::CreateCallTipWindow(PRectangle rc) {
	// Reuses a call tip window that still exists, rather than allocating a second one over it.
	if (!ct.wCallTip.Created()) {
		HeadlessWindow *window = new HeadlessWindow();
		window->rc = rc;
		// Both handles point at the same object and neither frees it when destructed, so exactly
		// one of them must have Destroy called.
		ct.wCallTip = window;
		ct.wDraw = window;
	}
}

// Accepts the code pages that the conversions and case folders in this file distinguish.
bool ScintillaHeadless::ValidCodePage(int codePage) const {
	return codePage == 0 || codePage == SC_CP_UTF8 || codePage == 1252 ||
		IsDBCSCodePage(codePage);
}

std::string ScintillaHeadless::UTF8FromEncoded(std::string_view encoded) const {
	const int codePage = CodePage();
	if (!IsSingleByte(codePage))
		return std::string(encoded);  // UTF-8 already; double-byte text passes as it is
	std::string utf8;
	utf8.reserve(encoded.length() * 2);
	for (const char ch : encoded) {
		// char may be signed, and then 0x80 and above would be negative and fail the range test.
		const unsigned char byte = ch;
		// Byte 0x80 is looked up as U+20AC and written as E2 82 AC; byte 0xE9 is its own code
		// point and becomes C3 A9.
		const unsigned int cp = (byte >= 0x80 && byte < 0xA0) ? cp1252High[byte - 0x80] : byte;
		char buffer[UTF8MaxBytes + 1] = {};
		UTF8FromUTF32Character(static_cast<int>(cp), buffer);
		utf8 += buffer;
	}
	return utf8;
}

// The reverse of UTF8FromEncoded for code pages 0 and 1252; for others the text passes unchanged.
// Characters that 1252 lacks become '?'.
std::string ScintillaHeadless::EncodedFromUTF8(std::string_view utf8) const {
	const int codePage = CodePage();
	if (!IsSingleByte(codePage))
		return std::string(utf8);
	std::string encoded;
	encoded.reserve(utf8.length());
	size_t i = 0;
	while (i < utf8.length()) {
		const int cls = UTF8Classify(utf8.substr(i));
		size_t len = 1;
		// Kept for an invalid byte: it gives one '?' and the scan moves on by one byte.
		unsigned int cp = '?';
		if (!(cls & UTF8MaskInvalid)) {
			len = cls & UTF8MaskWidth;
			cp = static_cast<unsigned int>(UnicodeFromUTF8(reinterpret_cast<const unsigned char *>(utf8.data() + i)));
		}
		char out = '?';
		// These code points equal their byte value. The rest are searched for in the table, so
		// U+20AC is found at k = 0 and becomes 0x80, while U+4E00 is not found and stays '?'.
		if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
			out = static_cast<char>(cp);
		} else {
			for (size_t k = 0; k < cp1252High.size(); k++) {
				if (cp1252High[k] == cp)
					out = static_cast<char>(0x80 + k);
			}
		}
		encoded += out;
		i += len;
	}
	return encoded;
}

// The public engine

namespace kestrel {

ScintillaEngine::ScintillaEngine(ScintillaHost *host) {
	ScintillaWarmUp();
	sci_ = std::make_unique<ScintillaHeadless>(this, host);
}

// Defaulted in this file, where ScintillaHeadless is a complete type, as deleting it requires.
ScintillaEngine::~ScintillaEngine() = default;

sptr_t ScintillaEngine::Send(unsigned int message, uptr_t wParam, sptr_t lParam) {
	return CompatSend(*sci_, message, wParam, lParam);
}

// The first argument must be the value of SCI_GETDIRECTPOINTER; it is cast back without a check.
sptr_t ScintillaEngine::DirectFunction(sptr_t engine, unsigned int message, uptr_t wParam, sptr_t lParam) {
	return reinterpret_cast<ScintillaEngine *>(engine)->Send(message, wParam, lParam);
}

void ScintillaEngine::SetIdentity(void *hwndFrom, uptr_t idFrom) {
	sci_->SetIdentity(hwndFrom, idFrom);
}

void ScintillaEngine::SetPosition(int left, int top, int width, int height) {
	// A negative size counts as 0, so the right edge never lies left of the left one: left 10 and
	// width -5 give right 10.
	const PRectangle rc = PRectangle::FromInts(left, top, left + std::max(width, 0), top + std::max(height, 0));
	sci_->Guarded([&] { sci_->SetPosition(rc); });
}

void ScintillaEngine::Show(bool visible) {
	sci_->Show(visible);
}

bool ScintillaEngine::Visible() const {
	return sci_->Visible();
}

void ScintillaEngine::SetFocus(bool focused) {
	sci_->Guarded([&] { sci_->Focus(focused); });
}

void ScintillaEngine::Paint() {
	sci_->Guarded([&] { sci_->PaintNow(); });
}

bool ScintillaEngine::Tick() {
	// Guarded hands back the result of the lambda, here whether idle work remains.
	return sci_->Guarded([&] { return sci_->Tick(); });
}

bool ScintillaEngine::IdlePending() const {
	return sci_->IdlePending();
}

void ScintillaEngine::Timer(ScintillaTimer timer) {
	sci_->Guarded([&] { sci_->Timer(timer); });
}

bool ScintillaEngine::TimerRunning(ScintillaTimer timer) const {
	return sci_->TimerRunning(timer);
}

bool ScintillaEngine::KeyDown(int key, int modifiers) {
	return sci_->Guarded([&] { return sci_->Key(key, modifiers); });
}

void ScintillaEngine::Char(std::string_view utf8) {
	sci_->Guarded([&] { sci_->Chars(utf8); });
}

void ScintillaEngine::MouseDown(int x, int y, unsigned int timeMs, int modifiers) {
	sci_->Guarded([&] { sci_->Mouse(0, x, y, timeMs, modifiers); });
}

void ScintillaEngine::MouseMove(int x, int y, unsigned int timeMs, int modifiers) {
	sci_->Guarded([&] { sci_->Mouse(1, x, y, timeMs, modifiers); });
}

void ScintillaEngine::MouseUp(int x, int y, unsigned int timeMs, int modifiers) {
	sci_->Guarded([&] { sci_->Mouse(2, x, y, timeMs, modifiers); });
}

}
