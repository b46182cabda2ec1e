// A dialog made from a template with one "scintilla" control (267), attached
// to a CKSTEditor as the owning dialogs do, and what the dialog received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KSTEditor.h"
#include "OwnLexers.h"
#include "kestrel/scintilla_window.h"

#include "Harness.h"
#include "dialog_template.h"

namespace editor_test {

constexpr int kEditorId = 267;

struct ParentMessage {
    UINT message;
    std::u16string text;  // WM_KST_EDITOR_RUN's text
    LPARAM lParam;
};

// EditorDialogProc gets no fixture pointer, so the log it writes to is found through this
// per-thread slot. SetUp points it at the fixture's vector and TearDown sets it back to null;
// messages arriving while it is null are answered but not recorded.
inline std::vector<ParentMessage> *&ParentLogSlot() {
    static thread_local std::vector<ParentMessage> *log = nullptr;
    return log;
}

inline INT_PTR CALLBACK EditorDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message >= WM_KST_EDITOR_RUN && message <= WM_KST_EDITOR_WRAP) {
        if (std::vector<ParentMessage> *log = ParentLogSlot()) {
            std::u16string text;
            // wParam is read as a string for the run message only; the copy is made here so that
            // the log keeps the text after the sender's buffer is gone.
            if (message == WM_KST_EDITOR_RUN && wParam)
                text = reinterpret_cast<const char16_t *>(wParam);
            log->push_back({message, text, lParam});
        }
        return TRUE;
    }
    return FALSE;
}

inline std::u16string Wide(const char *utf8) {
    return std::u16string(Utf8ToWide(utf8, -1));
}

class EditorTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // gtest calls SetUpTestSuite once for each suite that uses or derives from this fixture.
        // The function-local static runs the registration on the first call and repeats its result
        // for later suites.
        static const bool once = [] {
            harness::FreshStateRoot();
            LinkOwnLexers();
            return Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
        }();
        ASSERT_TRUE(once);
    }

    void SetUp() override {
        ParentLogSlot() = &log_;
        Recreate(TRUE, TRUE, 0);
    }

    // The editor goes before its window, and the slot is cleared last, so a message sent during
    // destruction still finds a live vector.
    void TearDown() override {
        editor_.reset();
        if (dialog_)
            DestroyWindow(dialog_);
        ParentLogSlot() = nullptr;
    }

    // A new dialog and editor, initialised with these arguments; the parent's
    // log starts empty.
    void Recreate(BOOL lineNumbers, BOOL editable, int wrapMode) {
        editor_.reset();
        if (dialog_)
            DestroyWindow(dialog_);
        dialog_test::DialogTemplate dialog(WS_POPUP | WS_CAPTION, 300, 200, u"Editor");
        // Dialog templates name the class in any case.
        dialog.Control(kEditorId, u"scintilla", WS_TABSTOP, 5, 5, 290, 190);
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), nullptr, EditorDialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        // Cleared between creating the dialog and Initialize, so the log holds what attaching and
        // initialising the editor sent.
        log_.clear();
        editor_ = std::make_unique<CKSTEditor>();
        ASSERT_TRUE(editor_->SubclassDlgItem(kEditorId, CWnd::FromHandle(dialog_)));
        editor_->Initialize(lineNumbers, editable, wrapMode);
    }

    CKSTEditor &editor() { return *editor_; }
    std::vector<ParentMessage> &parentLog() { return log_; }

    std::vector<UINT> ParentMessages() const {
        std::vector<UINT> messages;
        for (const ParentMessage &m : log_)
            messages.push_back(m.message);
        return messages;
    }
    std::u16string runText() const { return log_.empty() ? std::u16string() : log_.back().text; }
    LPARAM runEditor() const { return log_.empty() ? 0 : log_.back().lParam; }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageW(editor_->m_hWnd, message, wParam, lParam);
    }
    void SendToEditor(UINT message, WPARAM wParam, LPARAM lParam) { Send(message, wParam, lParam); }

    // The first call, with no buffer, returns the size including the closing zero: "abc" gives 4.
    // The second call fills those 4 bytes and the resize drops the zero, leaving 3.
    std::string Text() {
        const LRESULT size = Send(SCI_GETTEXT, 0, 0);
        std::string buffer(static_cast<size_t>(size), '\0');
        Send(SCI_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<size_t>(size > 0 ? size - 1 : 0));
        return buffer;
    }

    std::string Font(int style) {
        char face[64] = {};
        Send(SCI_STYLEGETFONT, static_cast<WPARAM>(style), reinterpret_cast<LPARAM>(face));
        return face;
    }

    // The thread's key state, as if Ctrl were held or released.
    static void HoldControl(bool down) {
        BYTE keys[256] = {};
        // The whole table is read first because SetKeyboardState replaces all 256 entries; other
        // keys keep their state.
        GetKeyboardState(keys);
        // The high bit of an entry marks the key as down.
        keys[VK_CONTROL] = down ? 0x80 : 0;
        keys[VK_LCONTROL] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

private:
    HWND dialog_ = nullptr;
    std::unique_ptr<CKSTEditor> editor_;
    std::vector<ParentMessage> log_;
};

}  // namespace editor_test
