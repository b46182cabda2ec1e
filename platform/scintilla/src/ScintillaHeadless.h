// The engine subclass that stands where a platform's window class would: it
// turns the engine's requests (notify, clipboard, timers, idle) into calls on
// a kestrel::ScintillaHost.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "PlatHeadless.h"
#include "kestrel/scintilla_engine.h"

namespace Scintilla::Internal {

// What the older message set remembers per editor (see compat.cxx).
struct CompatState {
	int styleBits = 5;
	// SCI_SETLEXER with an id no lexer has: the null lexer styles, and
	// SCI_GETLEXER still answers the id, as it used to.
	std::optional<int> unknownLexerId;
	// Keyword lists and properties belonged to the editor, not to a lexer, so
	// they outlive a change of lexer.
	std::array<std::string, KEYWORDSET_MAX + 1> keywords;
	std::map<std::string, std::string> properties;
};

class ScintillaHeadless : public ScintillaBase {
public:
	ScintillaHeadless(kestrel::ScintillaEngine *owner, kestrel::ScintillaHost *host);
	~ScintillaHeadless() override;

	// The engine's own message procedure plus the calls only a window class
	// answers (the direct function).
	sptr_t WndProc(Message iMessage, uptr_t wParam, sptr_t lParam) override;

	CompatState compat;

	// Runs f as WndProc would be run by a window: what it throws becomes
	// SCI_GETSTATUS and a zero result.
	template <typename F>
	auto Guarded(F &&f) noexcept -> decltype(f()) {
		try {
			return f();
		} catch (const std::bad_alloc &) {
			errorStatus = Status::BadAlloc;
		} catch (...) {
			errorStatus = Status::Failure;
		}
		return decltype(f())();
	}

	void SetIdentity(void *hwndFrom_, uptr_t idFrom);
	void SetPosition(PRectangle rc);
	void Show(bool visible);
	bool Visible() const noexcept;
	void Focus(bool focused);
	void PaintNow();
	bool Tick();
	bool IdlePending() const noexcept;
	void Timer(kestrel::ScintillaTimer timer);
	bool TimerRunning(kestrel::ScintillaTimer timer) const noexcept;
	bool Key(int key, int modifiers);
	void Chars(std::string_view utf8);
	void Mouse(int what, int x, int y, unsigned int timeMs, int modifiers);

private:
	kestrel::ScintillaEngine *owner;
	kestrel::ScintillaHost defaultHost;
	kestrel::ScintillaHost *host;
	HeadlessWindow mainWindow;
	void *hwndFrom = nullptr;
	bool capture = false;
	bool idleWorkQueued = false;
	Sci::Line scrollMax = 0;
	Sci::Line scrollPage = 0;

	struct Ticker {
		bool running = false;
		std::chrono::milliseconds period{0};
		std::chrono::steady_clock::time_point due;
	};
	std::array<Ticker, 4> tickers;
	static std::optional<size_t> TickerIndex(TickReason reason) noexcept;

	void SetVerticalScrollPos() override {}
	void SetHorizontalScrollPos() override {}
	bool ModifyScrollBars(Sci::Line nMax, Sci::Line nPage) override;
	void Copy() override;
	void Paste() override;
	bool CanPaste() override;
	void ClaimSelection() override {}
	void NotifyChange() override;
	void NotifyFocus(bool focus) override;
	void NotifyParent(NotificationData scn) override;
	void CopyToClipboard(const SelectionText &selectedText) override;
	bool FineTickerRunning(TickReason reason) override;
	void FineTickerStart(TickReason reason, int millis, int tolerance) override;
	void FineTickerCancel(TickReason reason) override;
	bool SetIdle(bool on) override;
	void QueueIdleWork(WorkItems items, Sci::Position upTo) override;
	void SetMouseCapture(bool on) override { capture = on; }
	bool HaveMouseCapture() override { return capture; }
	std::unique_ptr<CaseFolder> CaseFolderForEncoding() override;
	std::string CaseMapString(const std::string &s, CaseMapping caseMapping) override;
	void CreateCallTipWindow(PRectangle rc) override;
	void AddToPopUp(const char *label, int cmd, bool enabled) override {}
	bool ValidCodePage(int codePage) const override;
	std::string UTF8FromEncoded(std::string_view encoded) const override;
	std::string EncodedFromUTF8(std::string_view utf8) const override;
	sptr_t DefWndProc(Message iMessage, uptr_t wParam, sptr_t lParam) override { return 0; }

	static sptr_t DirectStatusFunction(sptr_t ptr, unsigned int iMessage, uptr_t wParam, sptr_t lParam, int *pStatus);
};

// The older message set in front of WndProc; every message from outside goes
// through here, and failures become SCI_GETSTATUS.
sptr_t CompatSend(ScintillaHeadless &sci, unsigned int message, uptr_t wParam, sptr_t lParam);

}
