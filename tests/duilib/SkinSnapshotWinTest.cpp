// Off-screen pictures of descriptions, in-process: option parsing, attributes set after the
// build and before layout, and the reasons given for requests a description cannot answer.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duilib/SkinSnapshot.h"

namespace {

using DuiLib::SkinSnapshot;
using DuiLib::SkinSnapshotRequest;
using DuiLib::SkinSnapshotResult;

// Page 0 red, page 1 green, beside a black button.
const std::wstring kSkin =
    L"<Window size=\"40,20\"><HorizontalLayout><TabLayout name=\"tab\" width=\"20\">"
    L"<Control bkcolor=\"#FFFF0000\"/><Control bkcolor=\"#FF00FF00\"/></TabLayout>"
    L"<Button name=\"btn\" bkcolor=\"#FF000000\"/></HorizontalLayout></Window>";

// Raw snapshot pixels keep their alpha byte, unlike SkinTest::Pixels, so the expectations below
// include the 0xFF alpha.
uint32_t At(const SkinSnapshot& snapshot, int x, int y) {
    return snapshot.pixels[static_cast<std::size_t>(y) * snapshot.width + x];
}

// Every call gets "--skin kSkin" in front, so the cases list only their own options. A parse
// failure returns kBadRequest without rendering and leaves the parser's message in error.
SkinSnapshotResult Render(std::vector<std::wstring> arguments, SkinSnapshot& snapshot, std::wstring& error) {
    arguments.insert(arguments.begin(), {L"--skin", kSkin});
    SkinSnapshotRequest request;
    if (!DuiLib::ParseSkinSnapshotArguments(arguments, request, error))
        return SkinSnapshotResult::kBadRequest;
    return DuiLib::RenderSkinSnapshot(request, snapshot, error);
}

// Page 1 is selected and the tab layout is widened to 30, so column 25 shows green. Of the two
// colours set on btn, the later one (yellow) is the one painted at column 35.
TEST(SkinSnapshot, SettingsApplyInOrderAfterSelectionAndBeforeLayout) {
    SkinSnapshot snapshot;
    std::wstring error;
    ASSERT_EQ(Render({L"--select", L"tab=1", L"--set", L"tab.width=30", L"--set", L"btn.bkcolor=#FF0000FF",
                      L"--set", L"btn.bkcolor=#FFFFFF00"},
                     snapshot, error),
              SkinSnapshotResult::kRendered)
        << error;
    ASSERT_EQ(snapshot.width, 40);
    ASSERT_EQ(snapshot.height, 20);
    EXPECT_EQ(At(snapshot, 25, 10), 0xFF00FF00u);
    EXPECT_EQ(At(snapshot, 35, 10), 0xFFFFFF00u);
}

// Only the first "=" after the attribute splits the option, so the image value keeps its own "="
// signs. A value that is empty after "=" is accepted.
TEST(SkinSnapshot, ImageValuesKeepTheirEqualsSigns) {
    SkinSnapshotRequest request;
    std::wstring error;
    ASSERT_TRUE(DuiLib::ParseSkinSnapshotArguments(
        {L"--skin", L"MainWnd.xml", L"--set", L"winCtn.bkimage=file='res\\mainWnd\\bg2.png' corner='1,1,1,1'",
         L"--set", L"tipLbl.text="},
        request, error))
        << error;
    ASSERT_EQ(request.settings.size(), 2u);
    EXPECT_EQ(request.settings[0].control, L"winCtn");
    EXPECT_EQ(request.settings[0].attribute, L"bkimage");
    EXPECT_EQ(request.settings[0].value, L"file='res\\mainWnd\\bg2.png' corner='1,1,1,1'");
    EXPECT_EQ(request.settings[1].value, L"");
}

// A selected page is pictured without the keyboard focus its selection gives: the install
// folder's edit, the first control of the main window's custom page, paints its own text.
TEST(SkinSnapshot, TheFirstEditOfASelectedPageShowsItsText) {
    // The same page is rendered twice, differing only in the edit's text. If that text is painted,
    // more than 100 pixels differ between the two pictures.
    std::vector<uint32_t> pictures[2];
    const wchar_t* texts[2] = {L"installDirEdit.text=", L"installDirEdit.text=C:\\Program Files\\Lumivane"};
    for (int i = 0; i < 2; ++i) {
        SkinSnapshotRequest request;
        std::wstring error;
        ASSERT_TRUE(DuiLib::ParseSkinSnapshotArguments(
            {L"--skin", L"MainWnd.xml", L"--select", L"mainTabLt=1", L"--set", texts[i]}, request, error))
            << error;
        SkinSnapshot snapshot;
        ASSERT_EQ(DuiLib::RenderSkinSnapshot(request, snapshot, error), SkinSnapshotResult::kRendered)
            << error;
        pictures[i] = snapshot.pixels;
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pictures[0].size(); ++i)
        differing += pictures[0][i] != pictures[1][i] ? 1 : 0;
    EXPECT_GT(differing, 100u);
}

// A picture at another density is the window as that density makes it: 1.5 and 2 times
// the description's size, text and all, not a stretched copy of the 96-DPI picture.
TEST(SkinSnapshot, ADensityDrawsTheWindowAtItsScale) {
    // At 96 DPI the window is 360x180. 144 and 192 DPI give 1.5 and 2 times that size.
    const struct {
        const wchar_t* dpi;
        int width, height;
    } cases[] = {{L"96", 360, 180}, {L"144", 540, 270}, {L"192", 720, 360}};
    std::vector<uint32_t> at96;
    for (const auto& c : cases) {
        SkinSnapshotRequest request;
        std::wstring error;
        ASSERT_TRUE(DuiLib::ParseSkinSnapshotArguments({L"--skin", L"ExitTipWnd.xml", L"--dpi", c.dpi},
                                                       request, error))
            << error;
        SkinSnapshot snapshot;
        ASSERT_EQ(DuiLib::RenderSkinSnapshot(request, snapshot, error), SkinSnapshotResult::kRendered)
            << error;
        ASSERT_EQ(snapshot.width, c.width) << c.dpi;
        ASSERT_EQ(snapshot.height, c.height) << c.dpi;
        // The first case (96 DPI) is kept as the reference for the later ones.
        if (at96.empty()) {
            at96 = snapshot.pixels;
            continue;
        }
        // Each 96-DPI pixel's block at 192 DPI: sharp text differs from a block copy somewhere.
        if (c.width == 720) {
            std::size_t differing = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    // The copy pixel is the 96-DPI pixel under the 2x2 block, for example (7,5)
                    // maps to (3,2). More than 1000 mismatches show the picture was drawn again,
                    // not enlarged.
                    const uint32_t copy = at96[static_cast<std::size_t>(y / 2) * 360 + x / 2];
                    differing += snapshot.pixels[static_cast<std::size_t>(y) * c.width + x] != copy ? 1 : 0;
                }
            }
            EXPECT_GT(differing, 1000u);
        }
    }
}

struct BadOption {
    std::vector<std::wstring> arguments;
    const wchar_t* reason;  // part of the message
};

// Each case must fail in parsing and its error must contain the reason. The match is a search for
// the reason within the message, not an exact comparison.
TEST(SkinSnapshot, MalformedOptionsAreRefusedWithTheirReason) {
    const BadOption cases[] = {
        {{L"--select", L"tab"}, L"expected CONTROL=PAGE"},
        {{L"--select", L"tab=-1"}, L"expected CONTROL=PAGE"},
        {{L"--select", L"=1"}, L"expected CONTROL=PAGE"},
        {{L"--set", L"btn=1"}, L"expected CONTROL.ATTRIBUTE=VALUE"},
        {{L"--set", L".bkcolor=1"}, L"expected CONTROL.ATTRIBUTE=VALUE"},
        {{L"--set", L"btn.=1"}, L"expected CONTROL.ATTRIBUTE=VALUE"},
        {{L"--size", L"0x10"}, L"expected WIDTHxHEIGHT"},
        {{L"--size", L"10x9000"}, L"expected WIDTHxHEIGHT"},
        {{L"--dpi", L"47"}, L"expected a DPI from 48 to 768"},
        {{L"--dpi", L"769"}, L"expected a DPI from 48 to 768"},
        {{L"--dpi", L"1.5"}, L"expected a DPI from 48 to 768"},
        {{L"--hot", L""}, L"expected a name"},
        {{L"--colour", L"red"}, L"unknown option --colour"},
        {{L"--hot"}, L"--hot needs a value"},
        {{L"--hot", L"--select", L"tab=1"}, L"--hot needs a value"},
    };
    for (const BadOption& bad : cases) {
        SkinSnapshot snapshot;
        std::wstring error;
        EXPECT_EQ(Render(bad.arguments, snapshot, error), SkinSnapshotResult::kBadRequest) << bad.reason;
        EXPECT_NE(error.find(bad.reason), std::wstring::npos) << error;
    }
    SkinSnapshotRequest request;
    std::wstring error;
    // Without --skin the request is refused with exactly this message, even when the other options
    // are well formed.
    EXPECT_FALSE(DuiLib::ParseSkinSnapshotArguments({L"--select", L"tab=1"}, request, error));
    EXPECT_EQ(error, L"--skin NAME is missing");
}

// These requests parse but name controls or pages the built tree lacks. Rendering refuses them
// with exactly the given message and paints no pixels.
TEST(SkinSnapshot, RequestsTheDescriptionCannotAnswerNameWhatIsMissing) {
    const BadOption cases[] = {
        {{L"--select", L"tab=2"}, L"tab layout \"tab\" has no page 2"},
        {{L"--select", L"btn=0"}, L"\"btn\" is a Button, not a tab layout"},
        {{L"--select", L"nothing=0"}, L"no control \"nothing\" to select a page of"},
        {{L"--set", L"nothing.bkcolor=#FF000000"}, L"no control \"nothing\" to set bkcolor"},
        {{L"--hot", L"nothing"}, L"no control \"nothing\" to mark hot"},
    };
    for (const BadOption& bad : cases) {
        SkinSnapshot snapshot;
        std::wstring error;
        EXPECT_EQ(Render(bad.arguments, snapshot, error), SkinSnapshotResult::kBadRequest) << bad.reason;
        EXPECT_EQ(error, bad.reason);
        EXPECT_TRUE(snapshot.pixels.empty());
    }
}

// The request's skin field is filled in directly, bypassing the parser. A missing file and
// malformed XML both give kFailed.
TEST(SkinSnapshot, DescriptionsThatDoNotBuildFail) {
    for (const wchar_t* skin : {L"NoSuchWindow.xml", L"<Window><Label></Window>"}) {
        SkinSnapshotRequest request;
        request.skin = skin;
        SkinSnapshot snapshot;
        std::wstring error;
        EXPECT_EQ(DuiLib::RenderSkinSnapshot(request, snapshot, error), SkinSnapshotResult::kFailed) << skin;
        // rfind at position 0 checks that the message starts with "cannot build ".
        EXPECT_EQ(error.rfind(L"cannot build ", 0), 0u) << error;
    }
}

}  // namespace
