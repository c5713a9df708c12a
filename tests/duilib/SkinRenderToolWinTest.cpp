// lumivane-cli render, run as a real process: the PNG it writes shows what the window's
// controls paint, with tab pages selected and controls marked hot.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "duilib/ImagePixels.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

struct Rendered {
    int exitCode = -1;
    DuiLib::DecodedImage image;
};

class RenderTool : public testing::Test {
protected:
    Rendered Render(const std::wstring& arguments) {
        const std::wstring tool = ExecutableFolder() + L"\\lumivane-cli.exe";
        const std::wstring out = folder_.Join(L"out.png");
        ChildOptions options;
        options.captureDebugOutput = false;
        const ChildResult child =
            RunChild(tool, Quoted(tool) + L" render " + arguments + L" --out " + Quoted(out), options);
        Rendered result;
        EXPECT_TRUE(child.started) << SystemErrorText(child.startError);
        result.exitCode = child.ExitCode();
        const std::string png = ReadBytes(out);
        if (!png.empty())
            DuiLib::DecodeSkinImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, 0,
                                    result.image);
        return result;
    }
    static uint32_t Rgb(const DuiLib::DecodedImage& image, int x, int y) {
        return image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFF;
    }
    TempFolder folder_;
};

// An argument as the C run-time reads it back: in quotes, with inner quotes escaped.
std::wstring Argument(const std::wstring& text) {
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        if (c == L'"')
            quoted += L'\\';
        quoted += c;
    }
    return quoted + L"\"";
}

// Page 0 red, page 1 green; a button that turns blue while hot.
const std::wstring kSkin = Argument(
    L"<Window size=\"40,20\"><HorizontalLayout><TabLayout name=\"tab\" width=\"20\">"
    L"<Control bkcolor=\"#FFFF0000\"/><Control bkcolor=\"#FF00FF00\"/></TabLayout>"
    L"<Button name=\"btn\" bkcolor=\"#FF000000\" hotbkcolor=\"#FF0000FF\"/></HorizontalLayout></Window>");

TEST_F(RenderTool, WritesTheWindowAtItsSize) {
    const Rendered rendered = Render(L"--skin " + kSkin);
    ASSERT_EQ(rendered.exitCode, 0);
    ASSERT_EQ(rendered.image.width, 40);
    ASSERT_EQ(rendered.image.height, 20);
    EXPECT_EQ(Rgb(rendered.image, 5, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(rendered.image, 30, 5), 0x000000u);
    EXPECT_FALSE(rendered.image.alphaChannel);
}

TEST_F(RenderTool, SelectsPagesAndMarksControlsHot) {
    const Rendered rendered = Render(L"--skin " + kSkin + L" --select tab=1 --hot btn");
    ASSERT_EQ(rendered.exitCode, 0);
    EXPECT_EQ(Rgb(rendered.image, 5, 5), 0x00FF00u);
    EXPECT_EQ(Rgb(rendered.image, 30, 5), 0x0000FFu);
}

TEST_F(RenderTool, SetsAttributesBeforePainting) {
    const Rendered rendered = Render(
        L"--skin " + kSkin + L" --set btn.bkcolor=#FF00FFFF --set tab.width=30 --set btn.visible=true");
    ASSERT_EQ(rendered.exitCode, 0);
    EXPECT_EQ(Rgb(rendered.image, 25, 5), 0xFF0000u) << "the tab layout is wider";
    EXPECT_EQ(Rgb(rendered.image, 35, 5), 0x00FFFFu);
}

// A description that does not build is a failure (1); a request the description cannot
// answer or a malformed option is a usage error (2).
TEST_F(RenderTool, RefusesWhatItCannotDo) {
    EXPECT_EQ(Render(L"--skin NoSuchWindow.xml").exitCode, 1);
    EXPECT_EQ(Render(L"--skin \"<Window><Label></Window>\"").exitCode, 1);
    for (const wchar_t* bad :
         {L" --select tab=2", L" --select btn=0", L" --select nothing=0", L" --hot nothing",
          L" --set nothing.bkcolor=#FF000000", L" --select tab", L" --set btn=1", L" --set .bkcolor=1",
          L" --set btn.=1", L" --size 0x10", L" --size 9000x10", L" --colour red", L" --hot"})
        EXPECT_EQ(Render(L"--skin " + kSkin + bad).exitCode, 2) << bad;
    EXPECT_EQ(Render(L"--select tab=1").exitCode, 2);
}

TEST_F(RenderTool, RendersTheEmbeddedMainWindow) {
    const Rendered rendered = Render(L"--skin MainWnd.xml");
    ASSERT_EQ(rendered.exitCode, 0);
    EXPECT_EQ(rendered.image.width, 600);
    EXPECT_EQ(rendered.image.height, 400);
}

}  // namespace
