// Real installer frames built from the skins embedded in this program: style, size, region,
// caption band, drop shadow, key filter, modal loop, and the failure when a description is
// missing (in a child process, because it ends its process).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "duilib/ButtonUI.h"
#include "duilib/DuiFrame.h"
#include "duilib/LabelUI.h"
#include "duilib/SkinHostWindow.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/WndShadow.h"
#include "tests/duilib/SkinWinTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace DuiLib;

namespace {

// Style given to every Create call in this file, always with WS_VISIBLE masked off. The style test
// then checks what the frame's window keeps: no caption or maximize box, but WS_CLIPCHILDREN.
constexpr DWORD kInstallerWindowStyle = 0x10CF0000;
// Private message that a test posts to one of its windows, so that the step lambda runs from that
// window's own message loop, usually the loop that ShowModal starts.
constexpr UINT kRunStep = WM_APP + 50;

// The static local's initializer runs its setup once per process, so every test's SetUp can call
// this cheaply. The result is whether the shadow window class can be used.
bool ShadowClassRegistered() {
    static const bool registered = [] {
        CSkinManagerUI::SetResourceModule(::GetModuleHandleW(nullptr));
        CSkinManagerUI::SetArchiveFormat7z(true);
        // Another suite of this program may have made the class first.
        CWndShadow::Initialize(::GetModuleHandleW(nullptr));
        // Initialize returns false when the class already exists, as ShadowClassIsRegisteredOnce
        // checks. Availability is therefore asked separately rather than taken from Initialize.
        return CWndShadow::IsAvailable();
    }();
    return registered;
}

// A frame as the installer's window classes use it, with the hooks the tests need.
class TestFrame : public CDuiFrame {
public:
    // ForSkinFile builds the description from the skin file name alone. For L"ExitTipWnd.xml` the
    // style test finds the window class named ExitTipWnd.
    explicit TestFrame(const std::wstring& skin) : CDuiFrame(SkinDescription::ForSkinFile(skin)) {}

    // Created hidden: under Wine without a window manager, every window that was ever mapped
    // costs seconds to destroy, so only the tests that need a visible window show one.
    bool Open(HWND owner = nullptr) {
        // Reports only whether a handle came back. A non-null owner makes this window owned by it,
        // which the modal test relies on to watch the owner being disabled.
        return Create(owner, L"消息框", kInstallerWindowStyle & ~WS_VISIBLE, 0) != nullptr;
    }
    using WindowImplBase::HitTest;

    // Maps the custom class names that skins use to stock controls, so skins that contain
    // SequenceLabel or SequenceButton still build. Any other name yields nullptr.
    std::unique_ptr<CControlUI> CreateCustomControl(std::wstring_view className) override {
        if (className == L"SequenceLabel")
            return std::make_unique<CLabelUI>();
        if (className == L"SequenceButton")
            return std::make_unique<CButtonUI>();
        return nullptr;
    }

    // Runs inside the window's own loop when kRunStep arrives.
    std::function<void()> step;
    // Raised in OnInitWindow. The style test expects exactly 1 after a single Open, which would
    // expose a second initialisation pass.
    int initCount = 0;

protected:
    void OnInitWindow() override {
        // The base runs first, so the count rises only after the frame's own initialisation has
        // finished.
        CDuiFrame::OnInitWindow();
        ++initCount;
    }
    LRESULT OnCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
        // Without a step, kRunStep goes on to CDuiFrame like any other custom message.
        if (message == kRunStep && step) {
            handled = true;
            step();
            return 0;
        }
        return CDuiFrame::OnCustomMessage(message, wParam, lParam, handled);
    }
};

// A frame whose description is the XML itself, for window attributes no skin carries.
class InlineFrame : public CDuiFrame {
public:
    // The attributes are spliced into the Window element's opening tag. For example,
    // showshadow="true" gives <Window size="200,100" showshadow="true">. The fixed 200 by 100 size
    // is what the image-shadow test's numbers rest on.
    explicit InlineFrame(const std::wstring& windowAttributes)
        : CDuiFrame(Inline(L"<Window size=\"200,100\" " + windowAttributes + L"><Control /></Window>")) {}

    bool Open() { return Create(nullptr, L"消息框", kInstallerWindowStyle & ~WS_VISIBLE, 0) != nullptr; }

private:
    static SkinDescription Inline(const std::wstring& xml) {
        SkinDescription description;
        // skinFile holds the markup itself here, not a file name. Every InlineFrame shares the one
        // fixed class name.
        description.skinFile = xml;
        description.windowClassName = L"InlineFrameTestWnd";
        return description;
    }
};

// The window base without the frame: Escape closes it with 1.
class BaseWindow : public WindowImplBase {
public:
    std::function<void()> step;

protected:
    std::wstring GetWindowClassName() const override { return L"LumivaneBaseWindowTest"; }
    std::wstring GetSkinFolder() const override { return L""; }
    // Same skin as the ExitTip frames, so the Escape test compares the plain base window and the
    // frame on identical content.
    std::wstring GetSkinFile() const override { return L"ExitTipWnd.xml"; }
    int GetResourceKind() const override { return kSkinResourceArchive; }
    int GetResourceId() const override { return 147; }
    // Returns 0 for every message. Only kRunStep with a step set is marked handled; everything
    // else leaves handled as it came in.
    LRESULT OnCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
        if (message == kRunStep && step) {
            handled = true;
            step();
        }
        return 0;
    }
};

RECT WindowRect(HWND window) {
    // Zeroed first, so a failed GetWindowRect (for example on a destroyed window) gives an
    // all-zero rectangle.
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

std::wstring ClassOf(HWND window) {
    // GetClassNameW truncates names longer than the 64-character buffer. The class names compared
    // in these tests are shorter.
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// Lets the frame paint (the shadow's deferred redraw waits for that) and settle.
void Settle() {
    // The predicate never succeeds, so this always pumps messages for the full 150 ms.
    SkinTest::PumpUntil([] { return false; }, std::chrono::milliseconds(150));
}

POINT CentreOf(CControlUI* control) {
    // The position comes from layout, so callers run UpdateLayout before taking a centre. Halving
    // is integer: a control spanning 320..351 by 5..30 gives (335, 17).
    const UiRect& pos = control->GetPos();
    return POINT{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
}

LRESULT HitTestAt(HWND window, POINT client) {
    // WM_NCHITTEST carries screen coordinates, so the client point is shifted by the window's
    // current origin before sending.
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

class DuiFrameTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops each test before its body when no shadow window class could be
    // made.
    void SetUp() override { ASSERT_TRUE(ShadowClassRegistered()) << "no layered-window support"; }
};

TEST_F(DuiFrameTest, ShadowClassIsRegisteredOnce) {
    EXPECT_TRUE(CWndShadow::IsAvailable());
    // A second Initialize reports false because the class already exists, while IsAvailable stays
    // true.
    EXPECT_FALSE(CWndShadow::Initialize(::GetModuleHandleW(nullptr)));
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), L"DuiShadowWnd", &info));
}

TEST_F(DuiFrameTest, ExitTipBecomesABorderlessRoundedWindowOfItsSkinSize) {
    TestFrame frame(L"ExitTipWnd.xml");
    ASSERT_TRUE(frame.Open());
    HWND window = frame.GetHWND();
    EXPECT_EQ(frame.initCount, 1);
    EXPECT_EQ(ClassOf(window), L"ExitTipWnd");
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_CLIPCHILDREN, 0);
    RECT client{};
    ::GetClientRect(window, &client);
    // The client area and the window rectangle are both 360 by 180, so the frame adds no
    // non-client border around its skin size.
    EXPECT_EQ(client.right - client.left, 360);
    EXPECT_EQ(client.bottom - client.top, 180);
    const RECT rect = WindowRect(window);
    EXPECT_EQ(rect.right - rect.left, 360);
    EXPECT_EQ(rect.bottom - rect.top, 180);

    // "roundcorner" 8,8: the corners are cut off, the edges' middles are not.
    DuiLib::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(window, region.get()), ERROR);
    const struct {
        int x;
        int y;
        bool inside;
    } points[] = {
        {0, 0, false}, {359, 0, false}, {0, 179, false},  {359, 179, false}, {180, 0, true},
        {0, 90, true}, {359, 90, true}, {180, 179, true}, {180, 90, true},
    };
    // Corner pixels fall outside the region, while mid-edge pixels and the centre fall inside.
    // Each failure prints the point it was checking.
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(region.get(), p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
}

TEST_F(DuiFrameTest, CaptionBandDragsExceptOverButtons) {
    for (const wchar_t* skin : {L"ExitTipWnd.xml", L"MainWnd.xml"}) {
        SCOPED_TRACE(skin);
        TestFrame frame(skin);
        ASSERT_TRUE(frame.Open());
        // Layout must run before FindControl's positions and the hit tests mean anything on a
        // window that was never shown.
        frame.GetManager().UpdateLayout();
        HWND window = frame.GetHWND();
        CControlUI* close = frame.GetManager().FindControl(std::wstring_view(L"closebtn"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(HitTestAt(window, CentreOf(close)), HTCLIENT);
        // The band's empty part and its labels drag the window.
        EXPECT_EQ(HitTestAt(window, POINT{150, 17}), HTCAPTION);
        EXPECT_EQ(HitTestAt(window, POINT{150, 0}), HTCAPTION);
        EXPECT_EQ(HitTestAt(window, POINT{150, 34}), HTCAPTION);
        EXPECT_EQ(HitTestAt(window, POINT{150, 35}), HTCLIENT);  // below the band
        EXPECT_EQ(HitTestAt(window, POINT{150, 120}), HTCLIENT);
    }
    // This part calls HitTest directly instead of sending WM_NCHITTEST. A label inside the band
    // drags the window, while the ok button stays a client hit.
    TestFrame exitTip(L"ExitTipWnd.xml");
    ASSERT_TRUE(exitTip.Open());
    exitTip.GetManager().UpdateLayout();
    CControlUI* caption = exitTip.GetManager().FindControl(std::wstring_view(L"captionLbl"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(exitTip.HitTest(CentreOf(caption)), HTCAPTION);
    CControlUI* ok = exitTip.GetManager().FindControl(std::wstring_view(L"okBtn"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(exitTip.HitTest(CentreOf(ok)), HTCLIENT);
}

TEST_F(DuiFrameTest, ShadowTakesTheSkinSettings) {
    const struct {
        const wchar_t* skin;
        int darkness;
        uint32_t color;
    } cases[] = {
        {L"ExitTipWnd.xml", 20, 0x26003B76},
        {L"InstalledPathTipWnd.xml", 10, 0xFFEDF0F4},
        {L"MainWnd.xml", 20, 0x26003B76},
    };
    // InstalledPathTipWnd differs only in darkness and colour. Size 6, sharpness 10 and offset 1,1
    // are shared by all three skins, and none uses an image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        TestFrame frame(c.skin);
        ASSERT_TRUE(frame.Open());
        const ShadowSettings& s = frame.GetShadow().GetSettings();
        EXPECT_EQ(s.size, 6);
        EXPECT_EQ(s.sharpness, 10);
        EXPECT_EQ(s.darkness, c.darkness);
        EXPECT_EQ(s.xOffset, 1);
        EXPECT_EQ(s.yOffset, 1);
        EXPECT_EQ(s.color, c.color);
        EXPECT_FALSE(frame.GetShadow().IsImageMode());
    }
}

TEST_F(DuiFrameTest, ShadowAttributesAreReadWithTheirRanges) {
    const struct {
        const wchar_t* attributes;
        bool shadow;
        ShadowSettings expected;
    } cases[] = {
        {L"showshadow=\"TRUE\" shadowsize=\"-3\" shadowposition=\"-4,20\" shadowcolor=\"FF102030\"", true,
         ShadowSettings{-3, 5, 150, -4, 20, 0xFF102030}},
        // Out of range: refused, the defaults stay.
        {L"showshadow=\"true\" shadowsize=\"21\" shadowsharpness=\"21\" shadowdarkness=\"256\" "
         L"shadowposition=\"1,21\"",
         true, ShadowSettings{}},
        {L"showshadow=\"true\" shadowsize=\"20\" shadowsharpness=\"0\" shadowdarkness=\"255\"", true,
         ShadowSettings{20, 0, 255, 5, 5, 0}},
        {L"showshadow=\"yes\" shadowsize=\"6\"", false, ShadowSettings{}},
        {L"shadowsize=\"6\"", false, ShadowSettings{}},
    };
    // Defaults seen in these cases: size 0, sharpness 5, darkness 150, offsets 5,5, colour 0.
    // Bounds are accepted (20, 0, 255) and values past them are refused. Position 1,21 is refused
    // as a pair, so xOffset stays 5 even though 1 is in range. showshadow matches true in any
    // letter case, but yes makes no shadow window, and then even shadowsize stays at its default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        InlineFrame frame(c.attributes);
        ASSERT_TRUE(frame.Open());
        // A shadow window exists only when showshadow was accepted, even for a frame that was
        // never shown.
        EXPECT_EQ(::IsWindow(frame.GetShadow().GetHWND()) != FALSE, c.shadow);
        const ShadowSettings& s = frame.GetShadow().GetSettings();
        EXPECT_EQ(s.size, c.expected.size);
        EXPECT_EQ(s.sharpness, c.expected.sharpness);
        EXPECT_EQ(s.darkness, c.expected.darkness);
        EXPECT_EQ(s.xOffset, c.expected.xOffset);
        EXPECT_EQ(s.yOffset, c.expected.yOffset);
        EXPECT_EQ(s.color, c.expected.color);
    }
}

TEST_F(DuiFrameTest, ShadowImageIsDrawnAroundTheWindowByItsCorners) {
    {
        InlineFrame missing(
            L"showshadow=\"true\" shadowimage=\"res\\no\\such.png\" shadowcorner=\"4,4,4,4\"");
        ASSERT_TRUE(missing.Open());
        // The image file does not exist, so SetImage fails and the shadow stays in plain mode.
        EXPECT_FALSE(missing.GetShadow().IsImageMode());
    }
    {
        InlineFrame withHole(
            L"showshadow=\"true\" shadowimage=\"res\\common\\closebtnM_1.png\" "
            L"shadowcorner=\"10,12,14,16\" shadowholeoffset=\"1,2,3,4\"");
        ASSERT_TRUE(withHole.Open());
        EXPECT_TRUE(withHole.GetShadow().IsImageMode());
        // An explicit hole offset is kept as given, independent of the corners.
        EXPECT_EQ(withHole.GetShadow().GetImageHoleOffset(), (UiRect{1, 2, 3, 4}));
    }
    InlineFrame frame(
        L"showshadow=\"true\" shadowimage=\"res\\common\\closebtnM_1.png\" "
        L"shadowcorner=\"10,12,14,16\"");
    ASSERT_TRUE(frame.Open());
    ASSERT_TRUE(frame.GetShadow().IsImageMode());
    EXPECT_EQ(frame.GetShadow().GetImageCorners(), (UiRect{10, 12, 14, 16}));
    EXPECT_EQ(frame.GetShadow().GetImageHoleOffset(), (UiRect{10, 12, 14, 16}));  // none given: the corners
    ::SetWindowPos(frame.GetHWND(), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    frame.ShowWindow();
    Settle();
    const RECT rect = WindowRect(frame.GetShadow().GetHWND());
    // The window is 200 by 100 at (100, 100) with corners left 10, top 12, right 14, bottom 16.
    // Left is 100 - 10 = 90, top is 100 - 12 = 88, width is 200 + 10 + 14 = 224, height is 100 +
    // 12 + 16 = 128.
    EXPECT_EQ(rect.left, 90);
    EXPECT_EQ(rect.top, 88);
    EXPECT_EQ(rect.right - rect.left, 224);
    EXPECT_EQ(rect.bottom - rect.top, 128);
}

TEST_F(DuiFrameTest, ShadowDestroyedBeforeItsParentGivesTheProcedureBack) {
    CSkinHostWindow host;
    ASSERT_TRUE(host.Create(120, 80));
    // The host's own window procedure, read before any shadow attaches.
    const LONG_PTR own = ::GetWindowLongPtrW(host.GetHWND(), GWLP_WNDPROC);
    HWND shadowWindow = nullptr;
    {
        CWndShadow shadow;
        shadow.Create(host.GetHWND());
        shadowWindow = shadow.GetHWND();
        EXPECT_TRUE(::IsWindow(shadowWindow));
        // Create replaces the host's procedure with the shadow's, so the shadow sees the host's
        // moves and shows.
        EXPECT_NE(::GetWindowLongPtrW(host.GetHWND(), GWLP_WNDPROC), own);
    }
    // Leaving the scope ends the shadow object before the host. Its procedure is put back and its
    // own window destroyed, while the host lives on.
    EXPECT_EQ(::GetWindowLongPtrW(host.GetHWND(), GWLP_WNDPROC), own);
    EXPECT_FALSE(::IsWindow(shadowWindow));
    // Messages that the shadow would have seen now go to the window alone.
    ::SetWindowPos(host.GetHWND(), nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
    ::ShowWindow(host.GetHWND(), SW_HIDE);
}

TEST_F(DuiFrameTest, ShadowSettersRefuseValuesOutsideTheirRanges) {
    CWndShadow shadow;
    EXPECT_FALSE(shadow.SetSize(21));
    EXPECT_FALSE(shadow.SetSharpness(21));
    EXPECT_FALSE(shadow.SetDarkness(256));
    EXPECT_FALSE(shadow.SetPosition(0, -21));
    EXPECT_FALSE(shadow.SetImage(L"res\\no\\such.png", UiRect{4, 4, 4, 4}, UiRect{}));
    // s is a reference, so it shows later setter changes too. After only refused calls it still
    // holds the defaults 0, 5, 150, 5, 5.
    const ShadowSettings& s = shadow.GetSettings();
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.sharpness, 5);
    EXPECT_EQ(s.darkness, 150);
    EXPECT_EQ(s.xOffset, 5);
    EXPECT_EQ(s.yOffset, 5);
    EXPECT_FALSE(shadow.IsImageMode());
    // The bounds themselves pass: size and offsets span -20 to 20, and sharpness goes up to 20.
    EXPECT_TRUE(shadow.SetSize(-20));
    EXPECT_TRUE(shadow.SetSharpness(20));
    EXPECT_TRUE(shadow.SetPosition(20, -20));
    EXPECT_EQ(s.size, -20);
    EXPECT_EQ(s.xOffset, 20);
    EXPECT_EQ(s.yOffset, -20);
}

TEST_F(DuiFrameTest, ShadowSurroundsTheWindowAndFollowsIt) {
    TestFrame frame(L"ExitTipWnd.xml");
    ASSERT_TRUE(frame.Open());
    HWND window = frame.GetHWND();
    ::SetWindowPos(window, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    frame.ShowWindow();
    Settle();
    HWND shadow = frame.GetShadow().GetHWND();
    ASSERT_TRUE(::IsWindow(shadow));
    EXPECT_EQ(ClassOf(shadow), L"DuiShadowWnd");
    const LONG_PTR exStyle = ::GetWindowLongPtrW(shadow, GWL_EXSTYLE);
    EXPECT_NE(exStyle & WS_EX_LAYERED, 0);
    EXPECT_NE(exStyle & WS_EX_TRANSPARENT, 0);
    // Owned by the frame rather than a child of it, so the shadow can extend past the frame's
    // rectangle.
    EXPECT_EQ(::GetWindow(shadow, GW_OWNER), window);
    EXPECT_TRUE(::IsWindowVisible(shadow));
    // The flags combine: enabled, currently shown, and the parent visible.
    EXPECT_EQ(frame.GetShadow().GetStatus(),
              CWndShadow::kEnabled | CWndShadow::kShown | CWndShadow::kParentVisible);

    // Size 6 and position 1,1 around 360 by 180: 372 by 192 at (L - 5, T - 5).
    RECT rect = WindowRect(shadow);
    // The offset shifts the shadow and the size widens each side. Left is 100 + 1 - 6 = 95, top is
    // 120 + 1 - 6 = 115, and width is 360 + 2 × 6 = 372.
    EXPECT_EQ(rect.left, 95);
    EXPECT_EQ(rect.top, 115);
    EXPECT_EQ(rect.right - rect.left, 372);
    EXPECT_EQ(rect.bottom - rect.top, 192);

    ::SetWindowPos(window, nullptr, 300, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    rect = WindowRect(shadow);
    // A move shifts the shadow straight away, without Settle: 300 - 5 = 295 and 40 - 5 = 35, with
    // the width unchanged.
    EXPECT_EQ(rect.left, 295);
    EXPECT_EQ(rect.top, 35);
    EXPECT_EQ(rect.right - rect.left, 372);

    // Shrinking redraws at once; growing waits for the window's paint.
    ::SetWindowPos(window, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
    rect = WindowRect(shadow);
    // Shrinking to 300 by 150 gives 312 by 162 with no pumping in between.
    EXPECT_EQ(rect.right - rect.left, 312);
    EXPECT_EQ(rect.bottom - rect.top, 162);
    ::SetWindowPos(window, nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
    Settle();
    rect = WindowRect(shadow);
    EXPECT_EQ(rect.right - rect.left, 412);
    EXPECT_EQ(rect.bottom - rect.top, 212);

    // Hiding the frame hides the shadow at once. Showing it again only takes effect for the shadow
    // after Settle.
    frame.ShowWindow(false);
    EXPECT_FALSE(::IsWindowVisible(shadow));
    frame.ShowWindow(true);
    Settle();
    EXPECT_TRUE(::IsWindowVisible(shadow));

    ::ShowWindow(window, SW_MINIMIZE);
    Settle();
    // Minimizing hides the shadow. After the restore, the shadow sits at the same -5, -5 offset
    // from wherever the window ended up.
    EXPECT_FALSE(::IsWindowVisible(shadow));
    ::ShowWindow(window, SW_RESTORE);
    Settle();
    EXPECT_TRUE(::IsWindowVisible(shadow));
    rect = WindowRect(shadow);
    const RECT parent = WindowRect(window);
    EXPECT_EQ(rect.left, parent.left - 5);
    EXPECT_EQ(rect.top, parent.top - 5);

    ::DestroyWindow(window);
    // Destroying the frame's window also takes its owned shadow window with it.
    EXPECT_FALSE(::IsWindow(shadow));
}

TEST_F(DuiFrameTest, ShadowOfAFrameCreatedHiddenWaitsForTheShow) {
    TestFrame frame(L"ExitTipWnd.xml");
    ASSERT_TRUE(frame.Open());
    HWND shadow = frame.GetShadow().GetHWND();
    ASSERT_TRUE(::IsWindow(shadow));
    // A frame created hidden already has its shadow window, but the status is kEnabled alone and
    // the shadow stays hidden until the frame is shown.
    EXPECT_EQ(frame.GetShadow().GetStatus(), CWndShadow::kEnabled);
    EXPECT_FALSE(::IsWindowVisible(shadow));
    frame.ShowWindow();
    Settle();
    EXPECT_TRUE(::IsWindowVisible(shadow));
    const RECT rect = WindowRect(shadow);
    // Once shown, the shadow takes the usual 360 + 12 width.
    EXPECT_EQ(rect.right - rect.left, 372);
}

TEST_F(DuiFrameTest, ModalLoopReturnsTheCloseResultAndDisablesTheOwner) {
    TestFrame owner(L"MainWnd.xml");
    ASSERT_TRUE(owner.Open());
    TestFrame dialog(L"ExitTipWnd.xml");
    ASSERT_TRUE(dialog.Open(owner.GetHWND()));
    bool ownerDisabled = false;
    dialog.step = [&] {
        ownerDisabled = !::IsWindowEnabled(owner.GetHWND());
        dialog.Close(42);
    };
    // Posted before ShowModal, so it is dispatched from inside the modal loop, where the owner
    // should be disabled.
    dialog.PostMessage(kRunStep);
    // ShowModal returns exactly the value passed to Close.
    EXPECT_EQ(dialog.ShowModal(), 42u);
    EXPECT_TRUE(ownerDisabled);
    // After the loop the owner is enabled again and the dialog window is gone.
    EXPECT_TRUE(::IsWindowEnabled(owner.GetHWND()));
    EXPECT_FALSE(::IsWindow(dialog.GetHWND()));
}

TEST_F(DuiFrameTest, StandardButtonsAndSystemCloseEndTheWindow) {
    {
        TestFrame frame(L"ExitTipWnd.xml");
        ASSERT_TRUE(frame.Open());
        frame.step = [&] {
            // A click notification on closebtn ends the modal loop with 1.
            frame.GetManager().SendNotify(frame.GetManager().FindControl(std::wstring_view(L"closebtn")),
                                          L"click");
        };
        frame.PostMessage(kRunStep);
        EXPECT_EQ(frame.ShowModal(), 1u);
    }
    {
        TestFrame frame(L"ExitTipWnd.xml");
        ASSERT_TRUE(frame.Open());
        frame.step = [&] { frame.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); };
        frame.PostMessage(kRunStep);
        // A system close ends the loop with 0 and destroys the window.
        EXPECT_EQ(frame.ShowModal(), 0u);
        EXPECT_FALSE(::IsWindow(frame.GetHWND()));
    }
    {
        TestFrame frame(L"MainWnd.xml");
        ASSERT_TRUE(frame.Open());
        // The notification is sent synchronously outside any loop. minbtn minimises even a hidden
        // window at once, so IsIconic is checked without pumping.
        frame.GetManager().SendNotify(frame.GetManager().FindControl(std::wstring_view(L"minbtn")), L"click");
        EXPECT_TRUE(::IsIconic(frame.GetHWND()));
    }
}

TEST_F(DuiFrameTest, QuitMessageEndsTheModalLoopAndIsPostedAgain) {
    TestFrame frame(L"ExitTipWnd.xml");
    ASSERT_TRUE(frame.Open());
    frame.step = [] { ::PostQuitMessage(7); };
    frame.PostMessage(kRunStep);
    // The return value is left unchecked. The point is that WM_QUIT ends the loop while the window
    // survives.
    frame.ShowModal();
    EXPECT_TRUE(::IsWindow(frame.GetHWND()));
    MSG message{};
    // Removing the reposted WM_QUIT here also keeps it from ending later message pumps in this
    // process.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
}

// Escape reaches the key filter through the modal loop. After it, the step posts a close with
// 9: a window that Escape closed would have posted its close with 1 first.
TEST_F(DuiFrameTest, EscapeClosesTheBaseWindowButNotAFrame) {
    {
        TestFrame frame(L"ExitTipWnd.xml");
        ASSERT_TRUE(frame.Open());
        frame.step = [&] { frame.Close(9); };
        // The Escape key is dispatched before the step. The frame ignores it, so the step's
        // Close(9) decides the result.
        frame.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        frame.PostMessage(kRunStep);
        EXPECT_EQ(frame.ShowModal(), 9u);
    }
    {
        BaseWindow base;
        ASSERT_TRUE(base.Create(nullptr, L"消息框", kInstallerWindowStyle & ~WS_VISIBLE, 0));
        base.step = [&] { base.Close(9); };
        base.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        base.PostMessage(kRunStep);
        // The base window closes on the earlier Escape with 1, before the step's 9 can count.
        EXPECT_EQ(base.ShowModal(), 1u);
    }
}

TEST_F(DuiFrameTest, DestroyingTheFrameObjectTakesItsWindowAndShadowAlong) {
    HWND window = nullptr;
    HWND shadow = nullptr;
    {
        TestFrame frame(L"ExitTipWnd.xml");
        ASSERT_TRUE(frame.Open());
        window = frame.GetHWND();
        shadow = frame.GetShadow().GetHWND();
    }
    // The frame object's destructor destroys both the window and its shadow.
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(::IsWindow(shadow));
}

HWND FindMessageBox(const wchar_t* title, std::chrono::milliseconds limit) {
    // Pumps messages while polling for a top-level window of the standard dialog class "#32770"
    // with this title. Returns nullptr if none appears within limit.
    HWND box = nullptr;
    SkinTest::PumpUntil(
        [&] {
            box = ::FindWindowW(L"#32770", title);
            return box != nullptr;
        },
        limit);
    return box;
}

BOOL CALLBACK AppendChildText(HWND child, LPARAM context) {
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    ::SendMessageTimeoutW(child, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                          &length);
    reinterpret_cast<std::wstring*>(context)->append(text).append(L"|");
    return TRUE;
}

std::wstring TextOfChildren(HWND window) {
    // Yields one "|"-terminated entry per child control of the window.
    std::wstring texts;
    ::EnumChildWindows(window, &AppendChildText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

TEST_F(DuiFrameTest, MissingDescriptionShowsTheFailureAndEndsWithOne) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ChildOptions options;
    options.captureDebugOutput = false;
    options.timeoutMs = 60000;
    ChildResult result;
    // RunChild blocks until the child ends, so it runs on its own thread while this thread finds
    // and answers the box. The child is this same executable with an extra command-line flag.
    std::thread child([&] { result = RunChild(self, Quoted(self) + L" --frame-missing-skin", options); });
    // The 30 s search gives up well inside the child's 60 s timeout.
    HWND box = FindMessageBox(WindowImplBase::kLoadFailedTitle, std::chrono::seconds(30));
    std::wstring texts;
    if (box) {
        texts = TextOfChildren(box);
        // The child waits on its message box until it is answered.
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // Joined before any ASSERT can leave the test. Destroying a still-joinable std::thread would
    // call std::terminate.
    child.join();
    ASSERT_NE(box, nullptr) << "no message box titled Duilib";
    EXPECT_NE(texts.find(WindowImplBase::kLoadFailedText), std::wstring::npos) << texts;
    ASSERT_TRUE(result.started) << SystemErrorText(result.startError);
    EXPECT_FALSE(result.timedOut);
    // Once the box is answered, the child's process ends with exit code 1.
    EXPECT_EQ(result.ExitCode(), 1);
}

}  // namespace
