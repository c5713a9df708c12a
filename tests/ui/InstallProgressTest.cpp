// The percentages and texts of the main window's progress display.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ui/InstallProgress.h"

using namespace InstallProgress;

TEST(InstallProgressTest, DownloadFillsItsShareOfTheBar) {
    struct Case {
        double value;
        double scale;
        int percent;
    };
    const Case cases[] = {
        {0.5, 0.7, 35},
        {1.0, 0.7, 70},
        {0.0, 0.7, 0},
        {0.999, 0.7, 69},
        {0.5, 0.0, 0},
        {1.0, 0.0, 0},
        {1.0, 1.0, 100},
        {0.5, 1.5, 75},
        {0.5, -1.0, -50},
        // Reports no int holds stay defined.
        {1e300, 0.7, std::numeric_limits<int>::max()},
        {-1e300, 0.7, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0.7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadPercent(c.value, c.scale), c.percent) << c.value << " x " << c.scale;
}

TEST(InstallProgressTest, InstallationReportsStepTheShareUpToNinetyFivePercent) {
    // Reports with value 0, as a package sends them: 74, 78, 83, 88, 92, 97, then 98 for good.
    double share = 0.0;
    std::vector<int> shown;
    for (int i = 0; i < 9; ++i) {
        share = NextInstallShare(share, 0.0);
        shown.push_back(InstallPercent(share, 0.7));
    }
    EXPECT_EQ(shown, (std::vector<int>{74, 78, 83, 88, 92, 97, 98, 98, 98}));

    // A reported value further on wins, a smaller one does not pull the share back.
    EXPECT_DOUBLE_EQ(NextInstallShare(0.15, 0.8), 0.8);
    EXPECT_DOUBLE_EQ(NextInstallShare(0.8, 0.1), 0.95);
    EXPECT_EQ(InstallPercent(NextInstallShare(0.3, 1.0), 0.7), 100);
    // Without a download share the installation alone fills the bar.
    EXPECT_EQ(InstallPercent(NextInstallShare(0.0, 0.0), 0.0), 15);
    EXPECT_EQ(InstallPercent(1.0, 0.0), 100);
}

TEST(InstallProgressTest, FormatFollowsTheSkinThenTheElapsedTime) {
    EXPECT_EQ(ChooseProgressFormat(L"", 0.0), kPatientFormat);
    EXPECT_EQ(ChooseProgressFormat(L"", 60.0), kPatientFormat);
    EXPECT_EQ(ChooseProgressFormat(L"", 60.001), kVeryPatientFormat);
    EXPECT_EQ(ChooseProgressFormat(L"%d", 90.0), L"%d");
}

TEST(InstallProgressTest, FormattingReplacesOnlyThePercentDirectives) {
    struct Case {
        const wchar_t* format;
        int percent;
        const wchar_t* text;
    };
    const Case cases[] = {
        {kPatientFormat, 35, L"正在安装中:35%，请稍候..."},
        {kVeryPatientFormat, 98, L"正在安装中:98%，请耐心等待..."},
        {L"%i / %d%%", 7, L"7 / 7%"},
        // A skin's format can name arguments that do not exist: they are left as written.
        {L"%s %n %x %5d %", 1, L"%s %n %x %5d %"},
        {L"", 4, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatProgressText(c.format, c.percent), c.text);
}

TEST(InstallProgressTest, LongTextIsCutToTheWindowsBuffer) {
    const std::wstring format(1000, L'x');
    EXPECT_EQ(FormatProgressText(format, 1), std::wstring(kTextBufferChars - 1, L'x'));
    const std::wstring manyPercents = L"%d" + std::wstring(300, L'y');
    EXPECT_EQ(FormatProgressText(manyPercents, 100).size(), kTextBufferChars - 1);
}
