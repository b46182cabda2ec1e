// Headless platform layer: surfaces that measure by one fixed rule and draw
// nothing, windows that are rectangles with a visible flag, a list box that
// keeps its items, menus that show nothing.

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ScintillaTypes.h"

#include "Debugging.h"
#include "Geometry.h"
#include "Platform.h"
#include "UniConversion.h"
#include "DBCS.h"

#include "PlatHeadless.h"
#include "kestrel/scintilla_engine.h"

namespace Scintilla::Internal {

namespace {

// Stands in for the engine's fonts, surfaces, windows, list boxes and menus without a display. The
// width and position calls of a surface all end in Measure, which advances one cell per character,
// so layout depends on the text and its code page and not on a font. Window methods reach their
// state through the window ID, a pointer to a HeadlessWindow, and do nothing or return an empty
// rectangle when it is null. The list box is such a window too and adds items and a selection that
// the engine fills and queries.
constexpr XYPOSITION cell = kestrel::kScintillaCellWidth;

// Carries no data, because the surface ignores the font it is given and returns the same metrics
// for any of them.
class FontHeadless : public Font {};

class SurfaceHeadless : public Surface {
	// Its code page decides how MeasureWidths and WidthText group bytes into characters.
	SurfaceMode mode;
	// Only reported back by Initialised(); measuring works whatever its value.
	bool initialised = false;

	// Cumulative x after each byte; every byte of a character gets the
	// position after the whole character, as the layout code expects.
	void Measure(std::string_view text, XYPOSITION *positions, bool utf8) const noexcept {
		XYPOSITION x = 0;
		size_t i = 0;
		while (i < text.length()) {
			// One byte is the fallback for single-byte text, for an invalid UTF-8 byte and for a
			// double-byte lead byte that ends the text.
			size_t len = 1;
			if (utf8) {
				const int cls = UTF8Classify(text.substr(i));
				if (!(cls & UTF8MaskInvalid))
					len = cls & UTF8MaskWidth;
			} else if (IsDBCSCodePage(mode.codePage) && i + 1 < text.length() &&
				DBCSIsLeadByte(mode.codePage, text[i])) {
				len = 2;
			}
			x += cell;
			// In UTF-8 the bytes 61 C3 A9 get the positions cell, 2 * cell, 2 * cell. The second
			// bound keeps the writes inside the array, which has one entry per byte of text.
			for (size_t b = 0; b < len && i < text.length(); b++)
				positions[i++] = x;
		}
	}

	// Takes the last cumulative position, so a width agrees with what Measure reports for the same
	// text. Empty text is answered separately because back() on an empty vector is undefined.
	XYPOSITION Width(std::string_view text, bool utf8) const {
		std::vector<XYPOSITION> positions(text.length());
		Measure(text, positions.data(), utf8);
		return text.empty() ? 0 : positions.back();
	}

public:
	void Init(WindowID) override { initialised = true; }
	void Init(SurfaceID, WindowID) override { initialised = true; }
	// The pixmap takes over this surface's mode, so text measures the same on both; the requested
	// size is not needed.
	std::unique_ptr<Surface> AllocatePixMap(int, int) override {
		auto pixmap = std::make_unique<SurfaceHeadless>();
		pixmap->mode = mode;
		pixmap->initialised = true;
		return pixmap;
	}
	void SetMode(SurfaceMode mode_) override { mode = mode_; }
	void Release() noexcept override { initialised = false; }
	int SupportsFeature(Supports feature) noexcept override {
		// Measuring is a pure function of the text, so any thread may do it.
		return feature == Supports::ThreadSafeMeasureWidths ? 1 : 0;
	}
	bool Initialised() override { return initialised; }
	int LogPixelsY() override { return 96; }
	int PixelDivisions() override { return 1; }
	// Adding 36, half of 72, rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11,
	// where plain division would give 10.
	int DeviceHeightFont(int points) override { return (points * LogPixelsY() + 36) / 72; }

	void LineDraw(Point, Point, Stroke) override {}
	void PolyLine(const Point *, size_t, Stroke) override {}
	void Polygon(const Point *, size_t, FillStroke) override {}
	void RectangleDraw(PRectangle, FillStroke) override {}
	void RectangleFrame(PRectangle, Stroke) override {}
	void FillRectangle(PRectangle, Fill) override {}
	void FillRectangleAligned(PRectangle, Fill) override {}
	void FillRectangle(PRectangle, Surface &) override {}
	void RoundedRectangle(PRectangle, FillStroke) override {}
	void AlphaRectangle(PRectangle, XYPOSITION, FillStroke) override {}
	void GradientRectangle(PRectangle, const std::vector<ColourStop> &, GradientOptions) override {}
	void DrawRGBAImage(PRectangle, int, int, const unsigned char *) override {}
	void Ellipse(PRectangle, FillStroke) override {}
	void Stadium(PRectangle, FillStroke, Ends) override {}
	void Copy(PRectangle, Point, Surface &) override {}

	// No bidirectional layout: the engine falls back to its own.
	std::unique_ptr<IScreenLineLayout> Layout(const IScreenLine *) override { return {}; }

	void DrawTextNoClip(PRectangle, const Font *, XYPOSITION, std::string_view, ColourRGBA, ColourRGBA) override {}
	void DrawTextClipped(PRectangle, const Font *, XYPOSITION, std::string_view, ColourRGBA, ColourRGBA) override {}
	void DrawTextTransparent(PRectangle, const Font *, XYPOSITION, std::string_view, ColourRGBA) override {}
	// The caller supplies room for one position per byte of text.
	void MeasureWidths(const Font *, std::string_view text, XYPOSITION *positions) override {
		Measure(text, positions, mode.codePage == SC_CP_UTF8);
	}
	XYPOSITION WidthText(const Font *, std::string_view text) override {
		return Width(text, mode.codePage == SC_CP_UTF8);
	}

	void DrawTextNoClipUTF8(PRectangle, const Font *, XYPOSITION, std::string_view, ColourRGBA, ColourRGBA) override {}
	void DrawTextClippedUTF8(PRectangle, const Font *, XYPOSITION, std::string_view, ColourRGBA, ColourRGBA) override {}
	void DrawTextTransparentUTF8(PRectangle, const Font *, XYPOSITION, std::string_view, ColourRGBA) override {}
	// Reads the text as UTF-8 whatever code page the mode holds.
	void MeasureWidthsUTF8(const Font *, std::string_view text, XYPOSITION *positions) override {
		Measure(text, positions, true);
	}
	XYPOSITION WidthTextUTF8(const Font *, std::string_view text) override {
		return Width(text, true);
	}

	XYPOSITION Ascent(const Font *) override { return kestrel::kScintillaAscent; }
	XYPOSITION Descent(const Font *) override { return kestrel::kScintillaDescent; }
	XYPOSITION InternalLeading(const Font *) override { return 0; }
	XYPOSITION Height(const Font *) override { return kestrel::kScintillaLineHeight; }
	XYPOSITION AverageCharWidth(const Font *) override { return cell; }

	void SetClip(PRectangle) override {}
	void PopClip() override {}
	void FlushCachedState() override {}
	void FlushDrawing() override {}
};

}

std::shared_ptr<Font> Font::Allocate(const FontParameters &) {
	return std::make_shared<FontHeadless>();
}

std::unique_ptr<Surface> Surface::Allocate(Technology) {
	return std::make_unique<SurfaceHeadless>();
}

// Window

Window::~Window() noexcept = default;

// Deletes the HeadlessWindow only when the layer owns it; the engine's main window is merely
// detached. Clearing wid makes a second call harmless. The destructor of Window frees nothing, so
// an owner has to call this itself.
void Window::Destroy() noexcept {
	HeadlessWindow *hw = HeadlessFromID(wid);
	if (hw && hw->ownedByLayer)
		delete hw;
	wid = nullptr;
}

PRectangle Window::GetPosition() const {
	const HeadlessWindow *hw = HeadlessFromID(wid);
	return hw ? hw->rc : PRectangle();
}

void Window::SetPosition(PRectangle rc) {
	if (HeadlessWindow *hw = HeadlessFromID(wid))
		hw->rc = rc;
}

void Window::SetPositionRelative(PRectangle rc, const Window *relativeTo) {
	// rc is in relativeTo's client coordinates.
	if (relativeTo) {
		// With relativeTo at (100, 50), an rc starting at (10, 20) ends up starting at (110, 70)
		// on the screen. Without relativeTo, rc is taken as screen coordinates already.
		const PRectangle origin = relativeTo->GetPosition();
		rc.Move(origin.left, origin.top);
	}
	SetPosition(rc);
}

// There is no border or title bar, so the client area is the whole window moved to the origin.
PRectangle Window::GetClientPosition() const {
	const PRectangle rc = GetPosition();
	return PRectangle(0, 0, rc.Width(), rc.Height());
}

void Window::Show(bool show) {
	if (HeadlessWindow *hw = HeadlessFromID(wid))
		hw->visible = show;
}

void Window::InvalidateAll() {
	HeadlessWindow *hw = HeadlessFromID(wid);
	// Windows made for call tips and lists leave the callback empty, and calling an empty
	// std::function throws.
	if (hw && hw->invalidated)
		hw->invalidated();
}

// The rectangle is dropped and a redraw of everything is asked for, which suits an engine that
// repaints its whole client area each time.
void Window::InvalidateRectangle(PRectangle) {
	InvalidateAll();
}

void Window::SetCursor(Cursor curs) {
	cursorLast = curs;
}

PRectangle Window::GetMonitorRect(Point) {
	// The one screen, in this window's coordinates.
	const PRectangle rc = GetPosition();
	// For a window at (300, 200) this is (-300, -200, 1620, 880).
	return PRectangle(-rc.left, -rc.top, headlessScreenWidth - rc.left, headlessScreenHeight - rc.top);
}

// ListBox

namespace {

// Item storage and the window are independent: Create replaces the window and leaves the items,
// while Clear and SetList change the items and leave the window.
class ListBoxHeadless : public ListBox {
	struct Item {
		std::string text;
		int type;
	};
	std::vector<Item> items;
	// -1 means no selection; otherwise an index into items.
	int selection = -1;
	int visibleRows = 5;
	int lineHeight = kestrel::kScintillaLineHeight;
	int averageCharWidth = kestrel::kScintillaCellWidth;
	// Not owned. May be null, in which case selection changes are not reported.
	IListBoxDelegate *delegate = nullptr;

public:
	~ListBoxHeadless() noexcept override {
		// The base destructor does not free the HeadlessWindow, so it has to happen here.
		Destroy();
	}
	void SetFont(const Font *) override {}
	void Create(Window &parent, int, Point location, int lineHeight_, bool, Technology) override {
		// Frees the window of an earlier Create before wid is overwritten.
		Destroy();
		auto hw = std::make_unique<HeadlessWindow>();
		const PRectangle origin = parent.GetPosition();
		// Starts with no width or height at the parent's origin plus location; a later SetPosition
		// gives it a size.
		hw->rc = PRectangle(origin.left + location.x, origin.top + location.y,
			origin.left + location.x, origin.top + location.y);
		// Ownership passes to wid, and the default ownedByLayer = true lets Destroy delete it.
		wid = hw.release();
		if (lineHeight_ > 0)
			lineHeight = lineHeight_;
	}
	void SetAverageCharWidth(int width) override {
		if (width > 0)
			averageCharWidth = width;
	}
	void SetVisibleRows(int rows) override {
		if (rows > 0)
			visibleRows = rows;
	}
	int GetVisibleRows() const override { return visibleRows; }
	// Width is the longest item in bytes plus three characters; height is the item count limited
	// to visibleRows, but at least one row. Twelve items, the longest of 5 bytes, with 5 visible
	// rows give 8 character widths by 5 line heights.
	PRectangle GetDesiredRect() override {
		size_t widest = 0;
		for (const Item &item : items)
			widest = std::max(widest, item.text.length());
		const int rows = std::min(static_cast<int>(items.size()), visibleRows);
		return PRectangle(0, 0, static_cast<XYPOSITION>((widest + 3) * averageCharWidth),
			static_cast<XYPOSITION>(std::max(rows, 1) * lineHeight));
	}
	int CaretFromEdge() override { return 0; }
	void Clear() noexcept override {
		items.clear();
		selection = -1;
	}
	void Append(char *s, int type) override {
		items.push_back({s ? s : "", type});
	}
	int Length() override { return static_cast<int>(items.size()); }
	// An index out of range clears the selection. The delegate is told on each call, even when the
	// selection stays the same, whereas Clear resets it silently.
	void Select(int n) override {
		selection = (n >= 0 && n < Length()) ? n : -1;
		if (delegate) {
			ListBoxEvent event(ListBoxEvent::EventType::selectionChange);
			delegate->ListNotify(&event);
		}
	}
	int GetSelection() override { return selection; }
	// Returns the first item that starts with prefix, comparing bytes with case, or -1. An empty
	// prefix matches the first item if there is one.
	int Find(const char *prefix) override {
		if (!prefix)
			return -1;
		const std::string_view wanted(prefix);
		for (size_t i = 0; i < items.size(); i++) {
			if (std::string_view(items[i].text).substr(0, wanted.length()) == wanted)
				return static_cast<int>(i);
		}
		return -1;
	}
	std::string GetValue(int n) override {
		return (n >= 0 && n < Length()) ? items[n].text : std::string();
	}
	void RegisterImage(int, const char *) override {}
	void RegisterRGBAImage(int, int, int, const unsigned char *) override {}
	void ClearRegisteredImages() override {}
	void SetDelegate(IListBoxDelegate *lbDelegate) override { delegate = lbDelegate; }
	// Replaces all items; a null list just empties the box. With a space as separator and '?' as
	// typesep, "foo?2 bar" becomes "foo" of type 2 and "bar" of type -1. Two separators in a row
	// give an empty item, one at the very end does not.
	void SetList(const char *list, char separator, char typesep) override {
		Clear();
		if (!list)
			return;
		std::string_view rest(list);
		while (!rest.empty()) {
			const size_t end = rest.find(separator);
			std::string_view entry = rest.substr(0, end);
			int type = -1;
			const size_t mark = entry.find(typesep);
			if (typesep && mark != std::string_view::npos) {
				type = std::atoi(std::string(entry.substr(mark + 1)).c_str());
				entry = entry.substr(0, mark);
			}
			items.push_back({std::string(entry), type});
			// Needed for the last entry: npos + 1 wraps to 0, so remove_prefix would take nothing
			// off and the loop would never end.
			if (end == std::string_view::npos)
				break;
			rest.remove_prefix(end + 1);
		}
	}
	void SetOptions(ListOptions) override {}
};

}

ListBox::ListBox() noexcept = default;

ListBox::~ListBox() noexcept = default;

std::unique_ptr<ListBox> ListBox::Allocate() {
	return std::make_unique<ListBoxHeadless>();
}

// Menu: a popup has nobody to show itself to.

namespace {
// Exists only so that a created menu has a non-null mid.
struct HeadlessMenu {};
}

Menu::Menu() noexcept : mid(nullptr) {
}

void Menu::CreatePopUp() {
	Destroy();
	mid = new HeadlessMenu();
}

void Menu::Destroy() noexcept {
	// The cast restores the type that CreatePopUp allocated, since deleting through a void pointer
	// is undefined. Deleting null does nothing, so destroying twice is allowed.
	delete static_cast<HeadlessMenu *>(mid);
	mid = nullptr;
}

void Menu::Show(Point, const Window &) {
}

// Platform

ColourRGBA Platform::Chrome() {
	return ColourRGBA(0xf0, 0xf0, 0xf0);
}

ColourRGBA Platform::ChromeHighlight() {
	return ColourRGBA(0xff, 0xff, 0xff);
}

const char *Platform::DefaultFont() {
	return "Verdana";
}

int Platform::DefaultFontSize() {
	return 8;
}

// A fixed time in milliseconds, so click handling does not vary with the settings of the machine.
unsigned int Platform::DoubleClickTime() {
	return 500;
}

void Platform::DebugDisplay(const char *s) noexcept {
	std::fputs(s, stderr);
}

void Platform::DebugPrintf(const char *format, ...) noexcept {
	char buffer[2000];
	va_list args;
	va_start(args, format);
	// Longer output is cut to 1999 characters plus the terminating zero.
	std::vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	DebugDisplay(buffer);
}

bool Platform::ShowAssertionPopUps(bool) noexcept {
	// Nobody to show a pop-up to.
	return false;
}

// Does not return: the message goes to stderr and the process aborts.
void Platform::Assert(const char *c, const char *file, int line) noexcept {
	std::fprintf(stderr, "editor engine assertion [%s] failed at %s %d\n", c, file, line);
	std::abort();
}

}
