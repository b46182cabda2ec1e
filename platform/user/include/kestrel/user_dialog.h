// Modal dialogs without a person: the loop that DialogBox runs, for class
// libraries that make their dialogs with CreateDialogIndirectParam and run
// them modally themselves.
#pragma once

#include <winuser.h>

namespace kestrel {

// Shows the dialog (when hidden) and runs its modal loop until EndDialog;
// returns EndDialog's result, -1 for a window that is not a dialog. When the
// thread's queue is idle the responder is asked (kind "dialog", text the
// template name such as "#215", caption the dialog's title, flags its style,
// owner its owner's handle): the answer's value is the id of the control to
// press (BM_CLICK on a button, else WM_COMMAND), 0 to wait for the dialog to
// end by itself; its text, lines of "id=text", fills controls first. With no
// answer Escape is pressed (IDCANCEL), and a dialog that does not end on it is
// ended with IDCANCEL. The caller disables and enables the owner and
// destroys the dialog.
INT_PTR RunModalDialogLoop(HWND dialog);

// The innermost dialog of this thread whose modal loop runs, or null: an
// answerer looks at it to see what was shown.
HWND CurrentModalDialog();

}  // namespace kestrel
