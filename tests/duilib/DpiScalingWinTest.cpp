// The installer's windows at the display densities users run: 100, 125, 150 and 200 %.
// Wine takes the monitors' DPI from LogPixels when a prefix's desktop starts and keeps it, so
// each density runs in a prefix of its own (tests/tools/dpi-scaling.sh), which names it in
// LUMIVANE_TEST_DPI; without it the prefix is the ordinary one at 96. A windows_tests child
// (--frame-dpi) opens the real frames as the installer does, aware of each monitor's DPI.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "duilib/ButtonUI.h"
#include "duilib/DuiFrame.h"
#include "duilib/LabelUI.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/WndShadow.h"
#include "tests/support/ChildProcess.h"

namespace {

struct FrameMeasures {
    int aware = 0, dpi = 0;
    long mainWidth = 0, mainHeight = 0, dialogWidth = 0, dialogHeight = 0;
    int font = 0;
    long band = 0, below = 0;
    int closeLeft = 0, closeTop = 0, closeRight = 0, closeBottom = 0, closed = 0;
    int shadowSize = 0, shadowX = 0, shadowY = 0;
    long shadowLeft = 0, shadowTop = 0, shadowWidth = 0, shadowHeight = 0;
};

bool Parse(const std::wstring& line, FrameMeasures& m) {
    const std::size_t at = line.find(L"frame-dpi ");
    if (at == std::wstring::npos)
        return false;
    return std::swscanf(line.c_str() + at,
                        L"frame-dpi aware=%d dpi=%d main=%ldx%ld dialog=%ldx%ld font=%d band=%ld below=%ld "
                        L"close=%d,%d,%d,%d closed=%d shadow=%d,%d,%d at=%ld,%ld size=%ldx%ld",
                        &m.aware, &m.dpi, &m.mainWidth, &m.mainHeight, &m.dialogWidth, &m.dialogHeight,
                        &m.font, &m.band, &m.below, &m.closeLeft, &m.closeTop, &m.closeRight, &m.closeBottom,
                        &m.closed, &m.shadowSize, &m.shadowX, &m.shadowY, &m.shadowLeft, &m.shadowTop,
                        &m.shadowWidth, &m.shadowHeight) == 21;
}

struct DpiCase {
    int dpi;
    long mainWidth, mainHeight;      // 600 by 400 units
    long dialogWidth, dialogHeight;  // 360 by 180 units
    int font;                        // the default font, 12 units high
    int closeLeft, closeBottom;      // the close button: 565..600 by 0..35 units
    int shadowSize, shadowOffset;    // 6 and 1 units
};

const DpiCase kCases[] = {
    {96, 600, 400, 360, 180, 12, 565, 35, 6, 1},
    {120, 750, 500, 450, 225, 15, 706, 44, 8, 1},
    {144, 900, 600, 540, 270, 18, 848, 53, 9, 2},
    {192, 1200, 800, 720, 360, 24, 1130, 70, 12, 2},
};

int SessionDpiOfThisRun() {
    const char* text = std::getenv("LUMIVANE_TEST_DPI");
    return text && *text ? std::atoi(text) : 96;
}

TEST(DpiScaling, WindowsDialogsCaptionCloseButtonAndShadowFollowTheDpi) {
    const int dpi = SessionDpiOfThisRun();
    const DpiCase* found = nullptr;
    for (const DpiCase& c : kCases) {
        if (c.dpi == dpi)
            found = &c;
    }
    ASSERT_NE(found, nullptr) << "no expectations for " << dpi << " DPI";
    const DpiCase& c = *found;
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ChildOptions options;
    options.timeoutMs = 120000;
    const ChildResult result = RunChild(self, Quoted(self) + L" --frame-dpi", options);
    ASSERT_TRUE(result.started) << SystemErrorText(result.startError);
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.ExitCode(), 0);
    FrameMeasures m;
    ASSERT_TRUE(Parse(result.LineWith(L"frame-dpi "), m)) << "no measures from the child";
    EXPECT_EQ(m.aware, 1);
    EXPECT_EQ(m.dpi, c.dpi);
    EXPECT_EQ(m.mainWidth, c.mainWidth);
    EXPECT_EQ(m.mainHeight, c.mainHeight);
    EXPECT_EQ(m.dialogWidth, c.dialogWidth);
    EXPECT_EQ(m.dialogHeight, c.dialogHeight);
    EXPECT_EQ(m.font, -c.font);
    EXPECT_EQ(m.band, HTCAPTION) << "the caption band's last rows";
    EXPECT_EQ(m.below, HTCLIENT) << "just below the caption band";
    EXPECT_EQ(m.closeLeft, c.closeLeft);
    EXPECT_EQ(m.closeTop, 0);
    EXPECT_EQ(m.closeRight, c.mainWidth);
    EXPECT_EQ(m.closeBottom, c.closeBottom);
    EXPECT_EQ(m.closed, 1) << "a click on the close button's centre closes the window";
    EXPECT_EQ(m.shadowSize, c.shadowSize);
    EXPECT_EQ(m.shadowX, c.shadowOffset);
    EXPECT_EQ(m.shadowY, c.shadowOffset);
    // The shadow window lies around the window by its size, moved by its offset.
    EXPECT_EQ(m.shadowLeft, c.shadowOffset - c.shadowSize);
    EXPECT_EQ(m.shadowTop, c.shadowOffset - c.shadowSize);
    EXPECT_EQ(m.shadowWidth, c.mainWidth + 2 * c.shadowSize);
    EXPECT_EQ(m.shadowHeight, c.mainHeight + 2 * c.shadowSize);
}

// A frame of the installer's kind, its animation controls drawn by their base classes.
class DpiFrame : public DuiLib::CDuiFrame {
public:
    explicit DpiFrame(const std::wstring& skin) : CDuiFrame(DuiLib::SkinDescription::ForSkinFile(skin)) {}
    std::unique_ptr<DuiLib::CControlUI> CreateCustomControl(std::wstring_view className) override {
        if (className == L"SequenceLabel")
            return std::make_unique<DuiLib::CLabelUI>();
        if (className == L"SequenceButton")
            return std::make_unique<DuiLib::CButtonUI>();
        return nullptr;
    }
    using WindowImplBase::HitTest;
};

struct Looks {
    long width, height;
    int font;
    DuiLib::UiRect close;
    int shadowSize, shadowOffset;
    LRESULT band;
};

Looks LooksOf(DpiFrame& frame) {
    DuiLib::CSkinManagerUI& manager = frame.GetManager();
    manager.UpdateLayout();
    RECT rect{};
    ::GetWindowRect(frame.GetHWND(), &rect);
    LOGFONTW font{};
    ::GetObjectW(manager.GetFont(0), sizeof(font), &font);
    const DuiLib::CControlUI* close = manager.FindControl(std::wstring_view(L"closebtn"));
    const DuiLib::DpiScale& scale = manager.GetDpiScale();
    return Looks{rect.right - rect.left,
                 rect.bottom - rect.top,
                 static_cast<int>(font.lfHeight),
                 close ? close->GetPos() : DuiLib::UiRect{},
                 frame.GetShadow().GetSettings().size,
                 frame.GetShadow().GetSettings().xOffset,
                 frame.HitTest(POINT{scale.Edge(300), scale.Edge(35) - 2})};
}

// The window moves to a monitor of another density: the system sends the new DPI and the
// rectangle it suggests. Fonts, layout, size, caption band and shadow follow, and back again.
TEST(DpiScaling, TheWindowFollowsWmDpiChangedAndComesBack) {
    DuiLib::CSkinManagerUI::SetResourceModule(::GetModuleHandleW(nullptr));
    DuiLib::CSkinManagerUI::SetArchiveFormat7z(true);
    DuiLib::CWndShadow::Initialize(::GetModuleHandleW(nullptr));
    DpiFrame frame(L"MainWnd.xml");
    ASSERT_TRUE(frame.Create(nullptr, L"Vanelume", 0x10CF0000 & ~WS_VISIBLE, 0));
    const int start = frame.GetManager().GetDpiScale().Dpi();
    // This process never declared itself DPI-aware: the system draws it at 96 and scales it.
    ASSERT_EQ(start, 96);
    const struct {
        int dpi;
        RECT suggested;
        Looks expected;
    } steps[] = {
        {192, {40, 30, 1240, 830}, {1200, 800, -24, {1130, 0, 1200, 70}, 12, 2, HTCAPTION}},
        {120, {40, 30, 790, 530}, {750, 500, -15, {706, 0, 750, 44}, 8, 1, HTCAPTION}},
        {96, {40, 30, 640, 430}, {600, 400, -12, {565, 0, 600, 35}, 6, 1, HTCAPTION}},
    };
    for (const auto& step : steps) {
        ::SendMessageW(frame.GetHWND(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(step.dpi, step.dpi),
                       reinterpret_cast<LPARAM>(&step.suggested));
        EXPECT_EQ(frame.GetManager().GetDpiScale().Dpi(), step.dpi);
        const Looks looks = LooksOf(frame);
        RECT rect{};
        ::GetWindowRect(frame.GetHWND(), &rect);
        EXPECT_EQ(rect.left, step.suggested.left) << step.dpi;
        EXPECT_EQ(rect.top, step.suggested.top) << step.dpi;
        EXPECT_EQ(looks.width, step.expected.width) << step.dpi;
        EXPECT_EQ(looks.height, step.expected.height) << step.dpi;
        EXPECT_EQ(looks.font, step.expected.font) << step.dpi;
        EXPECT_EQ(looks.close, step.expected.close) << step.dpi;
        EXPECT_EQ(looks.shadowSize, step.expected.shadowSize) << step.dpi;
        EXPECT_EQ(looks.shadowOffset, step.expected.shadowOffset) << step.dpi;
        EXPECT_EQ(looks.band, step.expected.band) << step.dpi;
    }
}

}  // namespace
