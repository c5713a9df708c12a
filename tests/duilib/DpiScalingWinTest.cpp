// The installer's windows at the display densities users run: 100, 125, 150 and 200 %.
// Wine takes the monitors' DPI from LogPixels when a prefix's desktop starts and keeps it, so
// each density runs in a prefix of its own (tests/tools/dpi-scaling.sh), which names it in
// LUMIVANE_TEST_DPI; without it the prefix is the ordinary one at 96. A windows_tests child
// (--frame-dpi) opens the real frames as the installer does, aware of each monitor's DPI.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace
