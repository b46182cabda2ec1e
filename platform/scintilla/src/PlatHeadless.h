// Headless platform layer for the editor engine: what the engine's Window,
// Surface and ListBox objects stand on when nothing is drawn.
#pragma once

#include <functional>

namespace Scintilla::Internal {

// A WindowID points at one of these. The engine owns the one for its main
// window; call tips and lists get theirs from the layer, which frees them when
// the engine destroys the window.
struct HeadlessWindow {
	PRectangle rc;                       // screen coordinates
	bool visible = false;
	bool ownedByLayer = true;
	std::function<void()> invalidated;   // redraw request of the main window
};

inline HeadlessWindow *HeadlessFromID(WindowID wid) noexcept {
	return static_cast<HeadlessWindow *>(wid);
}

// The screen every window is on.
constexpr int headlessScreenWidth = 1920;
constexpr int headlessScreenHeight = 1080;

}
