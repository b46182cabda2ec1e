// Message maps, reflection, handle maps and subclassing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

// Lies in the range from WM_USER up, which a window class may use for its own messages. CBaseWnd,
// CHooked and ForeignProc all answer this one value, so the tests can tell from the result which
// of them replied.
constexpr UINT WM_TEST_PING = WM_USER + 10;
// The number is handed out at run time, from 0xC000 to 0xFFFF, so it cannot be a constant.
// ON_REGISTERED_MESSAGE therefore takes a variable, where ON_MESSAGE takes a fixed value.
UINT g_registered = ::RegisterWindowMessageW(u"MfcTest.Registered");

class CBaseWnd : public CWnd {
public:
    // Handlers append here in the order they run, so comparing the whole vector checks both which
    // handlers ran and their sequence.
    std::vector<std::string> seen;
    CPoint lastPoint;
    int created = 0;
    BOOL ok = TRUE;

    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        ++created;
        seen.push_back("create");
        // The base result must be passed on: 0 lets creation continue, while -1 makes CreateEx
        // fail, which is what CRefusing relies on.
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        seen.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg void OnLButtonDown(UINT flags, CPoint point)
    {
        lastPoint = point;
        seen.push_back("base lbutton");
    }
    // The sum shows that both parameters and the result make the trip through the map: 3 and 4
    // must come back from SendMessage as 7.
    afx_msg LRESULT OnPing(WPARAM w, LPARAM l)
    {
        seen.push_back("ping");
        return (LRESULT)(w + l);
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM)
    {
        seen.push_back("registered");
        return 77;
    }
    afx_msg void OnFirst() { seen.push_back("first"); }
    // One handler serves ids 200 to 210, so it is given the id; OnFirst is bound to the single id
    // 100 and needs none.
    afx_msg void OnRange(UINT id) { seen.push_back("range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_TEST_PING, &CBaseWnd::OnPing)
    ON_REGISTERED_MESSAGE(g_registered, &CBaseWnd::OnRegistered)
    ON_COMMAND(100, &CBaseWnd::OnFirst)
    ON_COMMAND_RANGE(200, 210, &CBaseWnd::OnRange)
END_MESSAGE_MAP()

// A derived map comes first; what it lacks is found in the base's.
class CDerivedWnd : public CBaseWnd {
public:
    afx_msg void OnLButtonDown(UINT flags, CPoint point)
    {
        // Logged before the base call, which fixes the order the test expects. The base handler
        // runs only because of the explicit call; the map stops at the first match.
        seen.push_back("derived lbutton");
        CBaseWnd::OnLButtonDown(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};

// Holds one entry. The second macro argument links to the map of CBaseWnd, where WM_SIZE, the ping
// and the commands are found.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    // Searches for one exact entry anywhere, since creating a window may send further messages
    // whose number and order the test does not fix.
    for (auto& x : v)
        if (x == s) return true;
    return false;
}

TEST(MessageMap, CreateSizeMessagesAndCommands)
{
    CDerivedWnd wnd;
    // A bare WS_POPUP window has no caption or border, so its client area equals the requested
    // size and OnSize reports exactly 120x80.
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), u"Test", WS_POPUP, 0, 0, 120, 80, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.created, 1);
    EXPECT_TRUE(Has(wnd.seen, "create"));
    EXPECT_TRUE(Has(wnd.seen, "size 120x80"));

    // Drops what creation logged, so that the comparison below sees the click alone.
    wnd.seen.clear();
    // The low word becomes 0xFFFB. The map must read it as a signed 16-bit number to give -5; read
    // as unsigned it would be 65531. Negative coordinates are normal when the mouse is captured.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((WORD)(short)-5, 7));
    EXPECT_EQ(wnd.seen, (std::vector<std::string>{"derived lbutton", "base lbutton"}));
    EXPECT_EQ(wnd.lastPoint, CPoint(-5, 7));

    EXPECT_EQ(wnd.SendMessage(WM_TEST_PING, 3, 4), 7);
    EXPECT_EQ(wnd.SendMessage(g_registered, 0, 0), 77);

    // Menu commands (no control) by id and by range; unknown ids fall through.
    wnd.seen.clear();
    // A zero lParam marks a command with no control behind it. The result is 1 when a map entry
    // took the command and 0 when none did, as with id 999 below.
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0), 1);
    // The high word 1 marks an accelerator instead of a menu item; both must reach the same range
    // handler.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(205, 1), 0);
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(999, 0), 0), 0);
    EXPECT_EQ(wnd.seen, (std::vector<std::string>{"first", "range 205"}));

    // Unmapped messages reach the default procedure.
    wnd.SetWindowText(u"Renamed");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, u"Renamed");
    EXPECT_TRUE(wnd.DestroyWindow());
    // Destruction detaches the object, so the destructor at the end of the test finds no window
    // left to destroy.
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

// A child that handles some of its own notifications (reflection).
class CChild : public CButton {
public:
    std::vector<std::string> seen;
    // Read inverted by OnReflectedFocus: FALSE makes it return TRUE, meaning handled, and TRUE
    // lets the notification go on to the parent.
    BOOL passOn = FALSE;
    afx_msg void OnReflectedClick() { seen.push_back("clicked"); }
    afx_msg BOOL OnReflectedFocus()
    {
        seen.push_back("focus");
        return !passOn;
    }
    // What is stored through result becomes the return value of the parent's SendMessage, hence
    // the 55 in the test.
    afx_msg void OnReflectedNotify(NMHDR* nm, LRESULT* result)
    {
        seen.push_back("notify " + std::to_string(nm->code));
        *result = 55;
    }
    // A non-null brush is the final answer. Returning null would hand the question on to the
    // parent.
    afx_msg HBRUSH CtlColor(CDC*, UINT nCtlColor)
    {
        seen.push_back("ctlcolor " + std::to_string(nCtlColor));
        return (HBRUSH)::GetStockObject(BLACK_BRUSH);
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override { seen.push_back("draw " + std::to_string(dis->CtlID)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CChild, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CChild::OnReflectedClick)
    ON_CONTROL_REFLECT_EX(BN_SETFOCUS, &CChild::OnReflectedFocus)
    ON_NOTIFY_REFLECT(7, &CChild::OnReflectedNotify)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    std::vector<std::string> seen;
    afx_msg void OnChildFocus() { seen.push_back("parent focus"); }
    afx_msg void OnChildNotify8(NMHDR* nm, LRESULT* result)
    {
        seen.push_back("parent notify " + std::to_string(nm->code));
        *result = 9;
    }
    DECLARE_MESSAGE_MAP()
};

// The 5 in both entries is the control id and must match the id that the test gives the child in
// CreateEx.
BEGIN_MESSAGE_MAP(CParent, CWnd)
    ON_BN_SETFOCUS(5, &CParent::OnChildFocus)
    ON_NOTIFY(8, 5, &CParent::OnChildNotify8)
END_MESSAGE_MAP()

TEST(MessageMap, NotificationsAreReflectedToTheChild)
{
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    CChild child;
    // Made from a plain window class, not BUTTON, so the test sends the notifications itself. The
    // reflection depends on the CChild object attached to the handle, not on the window's class.
    ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), u"", WS_CHILD, CRect(0, 0, 50, 20), &parent, 5));
    HWND hc = child.m_hWnd;

    // The low word holds the control id, the high word the notification code. BN_CLICKED is 0, so
    // only the handle in lParam sets this apart from a menu command.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), (LPARAM)hc);
    EXPECT_EQ(child.seen, (std::vector<std::string>{"clicked"}));

    // An _EX reflection that answers FALSE lets the parent see it as well.
    child.seen.clear();
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_SETFOCUS), (LPARAM)hc);
    // The child answered TRUE the first time, so nothing may have reached the parent yet.
    EXPECT_TRUE(parent.seen.empty());
    child.passOn = TRUE;
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_SETFOCUS), (LPARAM)hc);
    EXPECT_EQ(parent.seen, (std::vector<std::string>{"parent focus"}));

    // The fields are the sending window, its id and the code. The window handle is what leads the
    // parent to the child object.
    NMHDR nm{hc, 5, 7};
    child.seen.clear();
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 5, (LPARAM)&nm), 55);
    EXPECT_EQ(child.seen, (std::vector<std::string>{"notify 7"}));
    // The child reflects code 7 only, so code 8 falls through to the parent's ON_NOTIFY entry and
    // its result of 9.
    nm.code = 8;
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 5, (LPARAM)&nm), 9);

    child.seen.clear();
    LRESULT brush = parent.SendMessage(WM_CTLCOLORSTATIC, 0, (LPARAM)hc);
    EXPECT_EQ((HBRUSH)brush, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    // The number is the message's distance from WM_CTLCOLORMSGBOX: 0x138 - 0x132 = 6 for a static
    // control.
    EXPECT_EQ(child.seen, (std::vector<std::string>{"ctlcolor 6"}));

    // WM_DRAWITEM goes to the owner-drawn button's DrawItem.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 5;
    dis.hwndItem = hc;
    child.seen.clear();
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 5, (LPARAM)&dis), TRUE);
    EXPECT_EQ(child.seen, (std::vector<std::string>{"draw 5"}));
    parent.DestroyWindow();
}

// Deletes itself when its window is gone, as frame windows do.
class CSelfDeleting : public CWnd {
public:
    explicit CSelfDeleting(bool* deleted) : deleted_(deleted) {}
    ~CSelfDeleting() override { *deleted_ = true; }
    // The last call an object gets for its window, so it may delete itself here. This demands an
    // object made with new, and nothing may touch a member afterwards.
    void PostNcDestroy() override { delete this; }

private:
    // Points to a flag owned by the test, which must outlive the object because the destructor
    // writes through it.
    bool* deleted_;
};

TEST(HandleMap, PermanentTemporaryAndDestruction)
{
    bool deleted = false;
    auto* wnd = new CSelfDeleting(&deleted);
    ASSERT_TRUE(wnd->CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Copied out now, because wnd must not be used once the window has been destroyed.
    HWND h = wnd->m_hWnd;

    // Created through the plain API, so no CWnd object is attached: the permanent map has no
    // entry, and FromHandle has to make a temporary wrapper.
    HWND plain = ::CreateWindowExW(0, AfxRegisterWndClass(0), u"plain", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, plain);
    EXPECT_EQ(CWnd::FromHandle(plain), temp);
    // Frees the temporary wrappers, so temp must not be used from here on; only the raw handle
    // stays good.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(plain));  // a temporary wrapper never destroys

    // Destroyed from outside: the object is detached and PostNcDestroy runs.
    ::DestroyWindow(h);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    ::DestroyWindow(plain);

    // An object going out of scope destroys its window.
    HWND scoped;
    {
        CWnd w;
        ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        // Kept outside the block so that the window can be checked after w, and the window with
        // it, has gone.
        scoped = w.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(scoped));
    CWnd* none = CWnd::FromHandle(nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(none->GetSafeHwnd(), nullptr);  // the class library's idiom
}

class CRefusing : public CWnd {
public:
    bool ended = false;
    // Returning -1 from WM_CREATE makes the system give up the window, so CreateEx reports
    // failure.
    afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
    void PostNcDestroy() override { ended = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusing, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(HandleMap, RefusedCreationLeavesNothingAttached)
{
    CRefusing wnd;
    EXPECT_FALSE(wnd.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    // PostNcDestroy runs even for a failed creation, so a class that deletes itself there is
    // already gone when CreateEx returns FALSE.
    EXPECT_TRUE(wnd.ended);
    // A class nobody registered: never attached, still ended.
    CRefusing other;
    EXPECT_FALSE(other.CreateEx(0, u"MfcTestNoSuchClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(other.ended);
}

LRESULT CALLBACK ForeignProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // The offset of 1000 marks answers from this procedure: 5 gives 1005.
    if (msg == WM_TEST_PING) return 1000 + (LRESULT)w;
    return ::DefWindowProcW(h, msg, w, l);
}

class CHooked : public CWnd {
public:
    int pings = 0;
    afx_msg LRESULT OnPing(WPARAM w, LPARAM l)
    {
        ++pings;
        // Default passes the current message on to the procedure that was there before
        // subclassing: 5 gives 1005 there, and adding 1 gives the 1006 the test expects.
        return Default() + 1;  // the window's own procedure answers first
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHooked, CWnd)
    ON_MESSAGE(WM_TEST_PING, &CHooked::OnPing)
END_MESSAGE_MAP()

TEST(HandleMap, SubclassingAForeignWindowKeepsItsProcedure)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = u"MfcTestForeign";
    // AfxRegisterClass also succeeds when the class is already registered, so the test can be
    // repeated within one process.
    ASSERT_TRUE(AfxRegisterClass(&wc));
    HWND h = ::CreateWindowExW(0, u"MfcTestForeign", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                               AfxGetInstanceHandle(), nullptr);
    ASSERT_NE(h, nullptr);
    CHooked hooked;
    ASSERT_TRUE(hooked.SubclassWindow(h));
    EXPECT_FALSE(hooked.SubclassWindow(h));  // one object per window
    EXPECT_EQ(::SendMessageW(h, WM_TEST_PING, 5, 0), 1006);
    EXPECT_EQ(hooked.pings, 1);
    // Puts ForeignProc back and detaches the object. The window then no longer belongs to hooked,
    // whose destructor leaves it alone, so the test destroys it by hand.
    EXPECT_EQ(hooked.UnsubclassWindow(), h);
    EXPECT_EQ(::SendMessageW(h, WM_TEST_PING, 5, 0), 1005);
    EXPECT_EQ(hooked.pings, 1);
    ::DestroyWindow(h);
}

}  // namespace
