// Skin images from real PNG files: loading by path, alpha, mask, nine-grid, tiling,
// dest/source, fade, the five-state picture of a button, and the "@2x" twins of dense displays.

#include <windows.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "duilib/ButtonUI.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinRender.h"
#include "duilib/WndShadow.h"
#include "tests/duilib/SkinWinTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using DuiLib::UiRect;
using SkinTest::Pixels;
using SkinTest::SkinWindow;

// RGBA bytes as 0xRRGGBBAA values, one per pixel, rows top to bottom.
std::string PngBytes(int width, int height, const std::vector<uint32_t>& rgba) {
    // Splits each 0xRRGGBBAA value high byte first into R, G, B and A, the order of a four-channel
    // image for stb.
    std::vector<unsigned char> bytes;
    for (uint32_t pixel : rgba) {
        for (int shift : {24, 16, 8, 0})
            bytes.push_back(static_cast<unsigned char>(pixel >> shift));
    }
    std::string png;
    // The non-capturing lambda converts to the plain function pointer stb needs; the output string
    // travels as the context pointer and collects each chunk as it is written, with a row stride
    // of width × 4 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, width, height, 4, bytes.data(), width * 4);
    return png;
}

class SkinImages : public testing::Test {
protected:
    // Writes the PNG and returns its full path, for image attributes.
    std::wstring Png(const wchar_t* name, int width, int height, const std::vector<uint32_t>& rgba) {
        // The file goes in the per-fixture temporary folder, so each test's images disappear with
        // it.
        const std::wstring path = folder_.Join(name);
        WriteBytes(path, PngBytes(width, height, rgba));
        return path;
    }
    // Builds a throwaway window with a single Label using bkimage and returns the pixels of its
    // paint; a failed window is reported, but painting still goes ahead.
    Pixels PaintLabel(const std::wstring& bkimage, int width, int height) {
        SkinWindow window(L"<Window><Label bkimage=\"" + bkimage + L"\"/></Window>", width, height);
        EXPECT_TRUE(window.Ready()) << window.Error();
        return window.Paint();
    }
    TempFolder folder_;
};

// RGBA constants in the 0xRRGGBBAA form PngBytes takes; Pixels reads colours back as 0xRRGGBB
// without alpha.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF;

TEST_F(SkinImages, AFileNameOutsideTheArchiveIsLoadedAsAPathAndStretched) {
    // A 2 by 2 image stretched to 20 by 20 gives 10-pixel quadrants; samples at 2 and 17 sit
    // inside them, away from the boundaries.
    const std::wstring path = Png(L"quad.png", 2, 2, {kRed, kGreen, kBlue, 0xFFFFFFFF});
    const Pixels pixels = PaintLabel(path, 20, 20);
    EXPECT_EQ(pixels.At(2, 2), 0xFF0000u);
    EXPECT_EQ(pixels.At(17, 2), 0x00FF00u);
    EXPECT_EQ(pixels.At(2, 17), 0x0000FFu);
    EXPECT_EQ(pixels.At(17, 17), 0xFFFFFFu);
}

TEST_F(SkinImages, TranslucentPixelsBlendOverTheBackground) {
    // Blue at alpha 0x80 over white: red and green come out near 255 × (1 − 128/255) ≈ 127, and
    // blue stays at full.
    const std::wstring path = Png(L"half.png", 1, 1, {0x0000FF80});
    const Pixels pixels = PaintLabel(L"file='" + path + L"'", 10, 10);
    const uint32_t pixel = pixels.At(5, 5);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 127, 2);
    EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 127, 2);
    EXPECT_EQ(pixel & 0xFF, 0xFFu);
}

TEST_F(SkinImages, MaskColourMakesItsPixelsTransparent) {
    const std::wstring path = Png(L"mask.png", 2, 1, {kRed, kGreen});
    // The mask names opaque red with alpha FF, so the red left half shows the white background
    // while the green right half is untouched.
    const Pixels masked = PaintLabel(L"file='" + path + L"' mask='#FFFF0000'", 20, 10);
    EXPECT_EQ(masked.At(3, 5), SkinTest::kWhite);
    EXPECT_EQ(masked.At(15, 5), 0x00FF00u);
    // Without alpha in the mask it never equals an opaque pixel.
    const Pixels unmasked = PaintLabel(L"file='" + path + L"' mask='#FF0000'", 20, 10);
    EXPECT_EQ(unmasked.At(3, 5), 0xFF0000u);
}

TEST_F(SkinImages, NineGridKeepsCornersAndHoleLeavesTheCentre) {
    const uint32_t c = kRed, e = kGreen, m = kBlue;
    const std::wstring path = Png(L"nine.png", 3, 3, {c, e, c, e, m, e, c, e, c});
    // With 1-pixel corners on a 30 by 30 label, the four corner pixels stay red, the edges stretch
    // green along each side, and only the inside is blue.
    const Pixels pixels = PaintLabel(L"file='" + path + L"' corner='1,1,1,1'", 30, 30);
    EXPECT_EQ(pixels.At(0, 0), 0xFF0000u);
    EXPECT_EQ(pixels.At(29, 29), 0xFF0000u);
    EXPECT_EQ(pixels.At(1, 0), 0x00FF00u);
    EXPECT_EQ(pixels.At(28, 0), 0x00FF00u);
    EXPECT_EQ(pixels.At(0, 15), 0x00FF00u);
    EXPECT_EQ(pixels.At(1, 1), 0x0000FFu);
    EXPECT_EQ(pixels.At(28, 28), 0x0000FFu);
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 30, 30}, 0xFF0000), 4);
    // hole skips the centre cell, so white shows there while the edges are still drawn.
    const Pixels holed = PaintLabel(L"file='" + path + L"' corner='1,1,1,1' hole='true'", 30, 30);
    EXPECT_EQ(holed.At(15, 15), SkinTest::kWhite);
    EXPECT_EQ(holed.At(0, 15), 0x00FF00u);
}

TEST_F(SkinImages, TiledImagesRepeatInsteadOfStretching) {
    const std::wstring path = Png(L"tile.png", 2, 1, {kRed, kBlue});
    // A 2-pixel tile across 10 pixels alternates red and blue, starting with red at x = 0.
    const Pixels tiled = PaintLabel(L"file='" + path + L"' xtiled='true'", 10, 4);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(tiled.At(x, 2), x % 2 == 0 ? 0xFF0000u : 0x0000FFu) << x;
    const Pixels stretched = PaintLabel(L"file='" + path + L"'", 10, 4);
    // Stretched instead, the left half is red and the right half blue.
    EXPECT_EQ(stretched.At(1, 2), 0xFF0000u);
    EXPECT_EQ(stretched.At(8, 2), 0x0000FFu);
}

TEST_F(SkinImages, DestAndSourcePickWhereAndWhat) {
    const std::wstring path = Png(L"pair.png", 2, 1, {kRed, kBlue});
    // source picks the right-hand blue pixel, and dest places it over the 5 by 5 square from 5,5
    // to 10,10, giving 25 blue pixels.
    const Pixels pixels = PaintLabel(L"file='" + path + L"' dest='5,5,10,10' source='1,0,2,1'", 20, 20);
    EXPECT_EQ(pixels.InkBounds(), (UiRect{5, 5, 10, 10}));
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 20, 20}, 0x0000FF), 25);
    // A dest beyond the control is cut at its edge.
    const Pixels cut = PaintLabel(L"file='" + path + L"' dest='15,0,40,5'", 20, 20);
    EXPECT_EQ(cut.InkBounds(), (UiRect{15, 0, 20, 5}));
}

TEST_F(SkinImages, FadeBlendsAnOpaqueImage) {
    const std::wstring path = Png(L"red.png", 1, 1, {kRed});
    // fade 128 over white keeps red at 255, while blue rises to about 127.
    const uint32_t pixel = PaintLabel(L"file='" + path + L"' fade='128'", 10, 10).At(5, 5);
    EXPECT_EQ((pixel >> 16) & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 127, 2);
}

TEST_F(SkinImages, MissingImagesDrawNothing) {
    // Neither a missing file nor a file that is not a PNG draws anything, so the ink bounds stay
    // empty.
    EXPECT_EQ(PaintLabel(L"file='" + folder_.Join(L"absent.png") + L"'", 10, 10).InkBounds(), UiRect{});
    WriteBytes(folder_.Join(L"broken.png"), "not a picture");
    EXPECT_EQ(PaintLabel(folder_.Join(L"broken.png"), 10, 10).InkBounds(), UiRect{});
}

TEST_F(SkinImages, ColourResourceTypeIsAOnePixelImage) {
    // The colour resource fills all 100 pixels of the 10 by 10 label.
    EXPECT_EQ(
        PaintLabel(L"res='FF0000FF' restype='*COLOR*'", 10, 10).CountColor(UiRect{0, 0, 10, 10}, 0x0000FF),
        100);
}

TEST_F(SkinImages, FiveStatusImageShowsThePartOfTheState) {
    // Parts from left to right: normal, pushed, hot, focused, disabled.
    const std::wstring path =
        Png(L"five.png", 5, 1, {0x000001FF, 0x000002FF, 0x000003FF, 0x000004FF, 0x000005FF});
    SkinWindow window(
        L"<Window size=\"30,20\"><Button name=\"b\" fivestatusimage=\"" + path + L"\"/></Window>", 30, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    // Sampled at the window centre; with no state set, the first part, normal, is shown.
    EXPECT_EQ(window.Paint().At(15, 10), 0x000001u);
    auto* button = window.Find<DuiLib::CButtonUI>(L"b");
    window.Manager().SetHot(button);
    // Hot selects the third part.
    EXPECT_EQ(window.Paint().At(15, 10), 0x000003u);
    window.Manager().SetFocus(button);
    // With hot cleared while the button is focused, the fourth part shows.
    window.Manager().SetHot(nullptr);
    EXPECT_EQ(window.Paint().At(15, 10), 0x000004u);
    button->SetEnabled(false);
    // A disabled button shows the fifth part.
    EXPECT_EQ(window.Paint().At(15, 10), 0x000005u);
}

TEST_F(SkinImages, AnImageIsLoadedOncePerWindow) {
    const std::wstring path = Png(L"once.png", 1, 1, {kRed});
    SkinWindow window(L"<Window size=\"10,10\"><Control/></Window>", 10, 10);
    ASSERT_TRUE(window.Ready()) << window.Error();
    DuiLib::ImageAttribute attr = DuiLib::ParseImageAttribute(path);
    const DuiLib::SkinImage* first = window.Manager().GetImage(attr);
    ASSERT_NE(first, nullptr);
    // An attribute naming the same file with an added dest returns the same pointer, so attributes
    // that differ only in dest share one loaded image.
    EXPECT_EQ(window.Manager().GetImage(DuiLib::ParseImageAttribute(L"file='" + path + L"' dest='0,0,1,1'")),
              first);
    EXPECT_EQ(first->width, 1);
    // A fully opaque PNG is loaded without an alpha channel.
    EXPECT_FALSE(first->alphaChannel);
}

// ---- dense displays: the "@2x" twin and images made for the window's scale

using DuiLib::DpiScale;

TEST_F(SkinImages, AboveNinetySixDpiTheTwinIsTakenAndMadeForTheScale) {
    // The base image is red and its @2x twin blue, so the drawn colour tells which file was used.
    const std::wstring path = Png(L"pic.png", 2, 2, std::vector<uint32_t>(4, kRed));
    Png(L"pic@2x.png", 4, 4, std::vector<uint32_t>(16, kBlue));
    const struct {
        int dpi;
        int side;
        uint32_t colour;  // 0xRRGGBB as the DIB holds it
    } cases[] = {{96, 2, 0xFF0000}, {120, 3, 0x0000FF}, {144, 3, 0x0000FF}, {192, 4, 0x0000FF}};
    for (const auto& c : cases) {
        const auto image = DuiLib::CSkinRender::LoadImage(DuiLib::ParseImageAttribute(path), DpiScale(c.dpi));
        ASSERT_NE(image, nullptr) << c.dpi;
        EXPECT_EQ(image->width, c.side) << c.dpi;
        EXPECT_EQ(image->height, c.side) << c.dpi;
        EXPECT_EQ(image->dpi, c.dpi);
        // Drawn at the image's own size onto white, every pixel must carry the expected file's
        // colour.
        const Pixels drawn = SkinTest::PaintOnWhite(c.side, c.side, [&](HDC dc) {
            DuiLib::CSkinRender::DrawImage(dc, *image, UiRect{0, 0, c.side, c.side},
                                           UiRect{0, 0, c.side, c.side}, DuiLib::ImageAttribute{},
                                           DpiScale(c.dpi));
        });
        EXPECT_EQ(drawn.CountColor(UiRect{0, 0, c.side, c.side}, c.colour), c.side * c.side) << c.dpi;
    }
}

TEST_F(SkinImages, WithoutATwinTheImageIsInterpolatedNotRepeated) {
    const std::wstring path = Png(L"pair.png", 2, 1, {kRed, kBlue});
    // A 2 by 1 image at 192 dpi doubles to 4 by 2.
    const auto image = DuiLib::CSkinRender::LoadImage(DuiLib::ParseImageAttribute(path), DpiScale(192));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 2);
    const Pixels drawn = SkinTest::PaintOnWhite(4, 2, [&](HDC dc) {
        DuiLib::CSkinRender::DrawImage(dc, *image, UiRect{0, 0, 4, 2}, UiRect{0, 0, 4, 2},
                                       DuiLib::ImageAttribute{}, DpiScale(192));
    });
    EXPECT_EQ(drawn.At(0, 0), 0xFF0000u);
    EXPECT_EQ(drawn.At(3, 0), 0x0000FFu);
    // Pixel copies would give pure red and pure blue here.
    EXPECT_EQ(drawn.At(1, 0), 0xBF0040u);
    EXPECT_EQ(drawn.At(2, 0), 0x4000BFu);
}

TEST_F(SkinImages, AnImageTooLargeToScaleIsKeptAsItIs) {
    // 5000 pixels at 200 % would be 10000, past the largest image side.
    const std::wstring path = Png(L"wide.png", 5000, 1, std::vector<uint32_t>(5000, kGreen));
    const auto image = DuiLib::CSkinRender::LoadImage(DuiLib::ParseImageAttribute(path), DpiScale(192));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 5000);
    EXPECT_EQ(image->dpi, 96);  // its source and corners stay its own pixels
}

TEST_F(SkinImages, NineGridCornersComeFromTheTwinPixelForPixel) {
    // Corners of 1 unit: 1 pixel in the image, 2 in its twin. The twin's corner holds a pattern
    // that a stretched 1-pixel corner could not give.
    const uint32_t c = kRed, e = kGreen, m = kBlue, d = 0x000080FF;
    const std::wstring path = Png(L"nine.png", 3, 3, {c, e, c, e, m, e, c, e, c});
    // The 6 by 6 twin starts all blue; rows and columns 0–1 and 4–5 form 2-pixel corners and edges
    // around a 2 by 2 centre.
    std::vector<uint32_t> twin(36, m);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // A pixel in the corner band on both axes is a corner: red at the outermost pixel and
            // dark blue at the other three; in the band on one axis only, it is green edge.
            const bool cornerX = x < 2 || x >= 4, cornerY = y < 2 || y >= 4;
            if (cornerX && cornerY)
                twin[y * 6 + x] = (x == 0 || x == 5) && (y == 0 || y == 5) ? c : d;
            else if (cornerX || cornerY)
                twin[y * 6 + x] = e;
        }
    Png(L"nine@2x.png", 6, 6, twin);
    SkinWindow window(L"<Window><Label bkimage=\"file='" + path + L"' corner='1,1,1,1'\"/></Window>", 40, 40);
    ASSERT_TRUE(window.Ready()) << window.Error();
    // At 192 dpi a 1-unit corner is 2 device pixels, matching the twin's corner exactly.
    window.Manager().SetDpi(192);
    const Pixels pixels = window.Paint();
    EXPECT_EQ(pixels.CountColor(UiRect{0, 0, 40, 40}, 0xFF0000), 4);  // the outermost pixels only
    // (1,1) and (1,0) are the dark inner corner pixels, which a stretched red corner could not
    // produce; (2,0) is the first edge pixel.
    EXPECT_EQ(pixels.At(1, 1), 0x000080u);
    EXPECT_EQ(pixels.At(1, 0), 0x000080u);
    EXPECT_EQ(pixels.At(38, 38), 0x000080u);
    EXPECT_EQ(pixels.At(2, 0), 0x00FF00u);
    EXPECT_EQ(pixels.At(20, 20), 0x0000FFu);
}

TEST_F(SkinImages, AProgressBarsCornersKeepTheirSizeAtTheScale) {
    // Round ends of 2 units: red on the left, green on the right, blue between.
    const auto bar = [](int width, int height, int corner) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(x < corner ? kRed : x >= width - corner ? kGreen : kBlue);
        return pixels;
    };
    const std::wstring path = Png(L"bar.png", 8, 2, bar(8, 2, 2));
    Png(L"bar@2x.png", 16, 4, bar(16, 4, 4));
    SkinWindow window(
        L"<Window><Progress foreimage=\"file='" + path + L"' corner='2,0,2,0'\" value=\"100\"/></Window>", 80,
        8);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Manager().SetDpi(192);
    const Pixels pixels = window.Paint();
    // On row 4 the 2-unit ends become 4 pixels each at 192 dpi, leaving 80 − 8 = 72 blue pixels.
    EXPECT_EQ(pixels.CountColor(UiRect{0, 4, 80, 5}, 0xFF0000), 4);
    EXPECT_EQ(pixels.CountColor(UiRect{0, 4, 80, 5}, 0x00FF00), 4);
    EXPECT_EQ(pixels.CountColor(UiRect{0, 4, 80, 5}, 0x0000FF), 72);
}

TEST_F(SkinImages, FiveStatusPicturesAreFoundInAScaledImage) {
    const std::wstring path =
        Png(L"five2.png", 5, 1, {0x000001FF, 0x000002FF, 0x000003FF, 0x000004FF, 0x000005FF});
    SkinWindow window(
        L"<Window size=\"30,20\"><Button name=\"b\" fivestatusimage=\"" + path + L"\"/></Window>", 30, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    // With no twin, the 5 by 1 image is interpolated to 10 by 2, so each part is 2 pixels wide.
    window.Manager().SetDpi(192);
    EXPECT_EQ(window.Paint().At(15, 10), 0x000001u);
    auto* button = window.Find<DuiLib::CButtonUI>(L"b");
    button->SetEnabled(false);
    EXPECT_EQ(window.Paint().At(15, 10), 0x000005u);  // the last picture, not past the image
}

TEST_F(SkinImages, EachScaleHasItsOwnImage) {
    const std::wstring path = Png(L"scaled.png", 2, 2, std::vector<uint32_t>(4, kRed));
    const DuiLib::ImageAttribute attr = DuiLib::ParseImageAttribute(path);
    SkinWindow normal(L"<Window><Control/></Window>", 10, 10);
    SkinWindow dense(L"<Window><Control/></Window>", 10, 10);
    ASSERT_TRUE(normal.Ready() && dense.Ready());
    dense.Manager().SetDpi(144);
    // Shared images serve every window, whatever monitor it is on.
    const DuiLib::SkinImage* small = normal.Manager().AddImage(attr, true);
    const DuiLib::SkinImage* large = dense.Manager().GetImage(attr);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->width, 2);
    EXPECT_EQ(large->width, 3);
    // A window moved to another monitor draws from images made for the new scale.
    normal.Manager().SetDpi(192);
    const DuiLib::SkinImage* moved = normal.Manager().GetImage(attr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->width, 4);
    normal.Manager().SetDpi(96);
    EXPECT_EQ(normal.Manager().GetImage(attr)->width, 2);
}

TEST_F(SkinImages, AnImageShadowReachesItsScaledCorners) {
    // An 8 by 8 half-transparent black image gives the shadow window content to show.
    const std::wstring path = Png(L"shadow.png", 8, 8, std::vector<uint32_t>(64, 0x00000080));
    DuiLib::CWndShadow::Initialize(::GetModuleHandleW(nullptr));
    // The shadow needs layered windows; the test is skipped where they are not available.
    if (!DuiLib::CWndShadow::IsAvailable())
        GTEST_SKIP() << "no layered windows";
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    {
        DuiLib::CWndShadow shadow;
        shadow.Create(parent);
        // The margins 2,3,2,3 are doubled at 192 dpi to 4 on the left and right and 6 on the top
        // and bottom.
        ASSERT_TRUE(shadow.SetImage(path, UiRect{2, 3, 2, 3}, UiRect{2, 3, 2, 3}, DpiScale(192)));
        shadow.Update(parent);
        RECT rect{};
        ::GetWindowRect(shadow.GetHWND(), &rect);
        // The parent is at 100,100 and 200 by 100: left 100 − 4 = 96, top 100 − 6 = 94, width 200
        // + 8 = 208, height 100 + 12 = 112.
        EXPECT_EQ(rect.left, 96);
        EXPECT_EQ(rect.top, 94);
        EXPECT_EQ(rect.right - rect.left, 208);
        EXPECT_EQ(rect.bottom - rect.top, 112);
    }
    ::DestroyWindow(parent);
}

TEST(SkinResourceSettings, ResourceFolderEndsInASeparator) {
    // The folder is a process-wide setting, so it is saved here and restored at the end to keep
    // later tests unaffected.
    const std::wstring saved = DuiLib::CSkinManagerUI::GetResourceFolder();
    struct Case {
        const wchar_t* given;
        const wchar_t* kept;
    };
    // A missing separator is added as a backslash, an existing slash or backslash is kept as it
    // is, and an empty folder stays empty.
    for (const Case& c : {Case{L"C:\\skin", L"C:\\skin\\"}, Case{L"C:\\skin\\", L"C:\\skin\\"},
                          Case{L"C:/skin/", L"C:/skin/"}, Case{L"", L""}}) {
        DuiLib::CSkinManagerUI::SetResourceFolder(c.given);
        EXPECT_EQ(DuiLib::CSkinManagerUI::GetResourceFolder(), c.kept);
    }
    DuiLib::CSkinManagerUI::SetResourceFolder(saved);
}

}  // namespace
