// The frame-sequence controls in real windows: built from the installer's skin or from
// inline descriptions with the same attributes, driven by the window's own timer messages,
// painted into real DIBs with the frames of the embedded skin archive.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "duilib/ContainerUI.h"
#include "duilib/GdiObjects.h"
#include "duilib/SkinHostWindow.h"
#include "duilib/SkinSnapshot.h"
#include "tests/duilib/SkinWinTestSupport.h"
#include "ui/SequenceButtonUI.h"
#include "ui/SequenceControlFactory.h"
#include "ui/SequenceLabelUI.h"

namespace {

using namespace std::chrono_literals;
using DuiLib::CSequenceButtonUI;
using DuiLib::CSequenceLabelUI;
using SkinTest::NotifyRecorder;
using SkinTest::Pixels;
using SkinTest::PumpUntil;

// Timer id the sequence controls use: every timer notification carries it in wParam, and killing
// the manager's timer under this id on a label stops its play.
constexpr UINT kTimerKey = 2100;

// Builds the path of one skin frame with the number zero-padded to three digits, so Frame(7) gives
// the path ending in 007.png and Frame(90) the one ending in 090.png.
std::wstring Frame(int number) {
    wchar_t digits[8];
    std::swprintf(digits, 8, L"%03d", number);
    return std::wstring(L"res\\mainWnd\\installBtnAnimate\\") + digits + L".png";
}

// The progress page's animation as mainWnd.xml writes it, with the options under test added.
std::wstring Description(const std::wstring& element, const std::wstring& options) {
    // Wraps one control named anim in a 160 by 160 window with frame 000 as its first background,
    // 91 frames and a 30 ms span; options go last, and the tests rely on a repeated attribute
    // taking the later value, as sequencecount 5 does in the once-only test.
    return L"<Window size=\"160,160\"><HorizontalLayout name=\"root\"><" + element +
           L" name=\"anim\" width=\"160\" height=\"160\" "
           L"bkimage=\"res\\mainWnd\\installBtnAnimate\\000.png\" "
           L"sequencebkimage=\"res\\mainWnd\\installBtnAnimate\\%.3d.png\" sequencecount=\"91\" "
           L"sequencespan=\"30\" " +
           options + L"/></HorizontalLayout></Window>";
}

// Delivers one timer event straight to the control, with no window timer, so a test can step
// frames exactly; with autostart off no real timer adds ticks of its own.
void Tick(DuiLib::CControlUI& control) {
    DuiLib::ControlEvent event;
    event.type = DuiLib::ControlEventType::Timer;
    event.sender = &control;
    event.wParam = kTimerKey;
    control.DoEvent(event);
}

class SequenceWindow : public testing::Test {
protected:
    // The frames are read from the skin archive embedded in the test executable, so painting fails
    // without it.
    void SetUp() override { ASSERT_TRUE(DuiLib::OpenEmbeddedSkinArchive(::GetModuleHandleW(nullptr))); }

    // Loading goes through the sequence factory so that Sequence elements become the real
    // controls. The recorder is attached only after loading, and every count starts from that
    // point.
    void Load(const std::wstring& skin, int width = 160, int height = 160) {
        ASSERT_TRUE(host_.Create(width, height));
        std::wstring error;
        ASSERT_TRUE(host_.Load(skin, &factory_, &error)) << error;
        host_.Manager().AddNotifier(&recorder_);
    }
    template <typename T = CSequenceLabelUI>
    T* Find(const wchar_t* name = L"anim") {
        // Gives null when no control has that name or when it is not a T, so each caller asserts
        // the result before using it.
        return dynamic_cast<T*>(host_.Manager().FindControl(name));
    }
    // Timer notifications the window received from the control named name.
    int Ticks(const std::wstring& name = L"anim") const {
        int count = 0;
        for (const auto& record : recorder_.records) {
            if (record.type == L"timer" && record.sender == name) {
                // Each counted notification must carry the controls' timer id, whichever way the
                // tick arrived.
                EXPECT_EQ(record.wParam, kTimerKey);
                ++count;
            }
        }
        return count;
    }
    // Lays out first so the controls have their final rectangles, then paints the whole client
    // area onto a white DIB whose pixels can be compared between calls.
    Pixels Paint() {
        RECT client{};
        ::GetClientRect(host_.GetHWND(), &client);
        host_.Manager().UpdateLayout();
        return SkinTest::PaintOnWhite(client.right, client.bottom, [this, &client](HDC dc) {
            host_.Manager().PaintTo(dc, DuiLib::UiRect{0, 0, client.right, client.bottom});
        });
    }

    DuiLib::CSequenceControlFactory factory_;
    DuiLib::CSkinHostWindow host_;
    NotifyRecorder recorder_;
};

// Element names match without regard to case, yet GetClass reports the canonical spelling; near
// misses, bare base-class names and the empty name all give null.
TEST(SequenceControlFactory, AnswersTheTwoElementNamesOnly) {
    auto label = DuiLib::CreateSequenceControl(L"SequenceLabel");
    auto button = DuiLib::CreateSequenceControl(L"sequencebutton");
    ASSERT_NE(dynamic_cast<CSequenceLabelUI*>(label.get()), nullptr);
    ASSERT_NE(dynamic_cast<CSequenceButtonUI*>(button.get()), nullptr);
    EXPECT_EQ(label->GetClass(), L"SequenceLabel");
    EXPECT_EQ(button->GetClass(), L"SequenceButton");
    for (const wchar_t* name : {L"Label", L"Button", L"SequenceLabels", L"Sequence", L"", L"Controsl"})
        EXPECT_EQ(DuiLib::CreateSequenceControl(name), nullptr) << testing::PrintToString(std::wstring(name));
}

// The real main window at its 600 by 400 size, with the label's settings taken from the skin file
// itself.
TEST_F(SequenceWindow, TheMainWindowsAnimationComesWithTheSkinsSettingsAndPlaysAtOnce) {
    Load(L"MainWnd.xml", 600, 400);
    CSequenceLabelUI* label = Find(L"progressAnLb");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetSequenceImage(), L"res\\mainWnd\\installBtnAnimate\\%.3d.png");
    EXPECT_EQ(label->GetFrameCount(), 91u);
    EXPECT_EQ(label->GetSpan(), 30);
    EXPECT_FALSE(label->GetSequenceSettings().bounce);
    EXPECT_TRUE(label->GetSequenceSettings().loop);
    EXPECT_TRUE(label->GetSequenceSettings().autostart);
    EXPECT_EQ(label->GetBkImage(), Frame(0));

    // autostart: the timer runs as soon as the tree belongs to the window. Each notification
    // comes before the tick's own frame, so it sees the previous tick's frame.
    std::vector<std::wstring> seen;
    // The handler records the background at the moment of the notification, before the tick
    // changes it.
    label->OnNotify.push_back([&](DuiLib::SkinNotify& notify) {
        if (notify.type == L"timer")
            seen.push_back(label->GetBkImage());
    });
    // At least twelve notifications come from the real window timer; seen[0] holds the first
    // background, and seen[i] holds frame i-1.
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 12; }, 10s));
    EXPECT_EQ(Ticks(L"progressAnLb"), static_cast<int>(seen.size()));
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], Frame(static_cast<int>(i - 1))) << "tick " << i;
    // Stopping before the fixture is destroyed keeps the timer from firing after the test.
    label->Stop();
}

TEST_F(SequenceWindow, TicksPaintSuccessiveFramesAndTheNinetySecondShowsFrameZeroAgain) {
    Load(Description(L"SequenceLabel", L"autostart=\"false\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    std::vector<Pixels> painted;
    // After tick t the background is frame (t-1) mod 91: tick 1 shows 000, tick 91 shows 090 and
    // tick 92 wraps back to 000.
    for (int tick = 1; tick <= 92; ++tick) {
        Tick(*label);
        ASSERT_EQ(label->GetBkImage(), Frame((tick - 1) % 91)) << "tick " << tick;
        // The three paintings capture frames 0, 45 and 0, so the first and last must match and the
        // middle must differ.
        if (tick == 1 || tick == 46 || tick == 92)
            painted.push_back(Paint());
    }
    ASSERT_EQ(painted.size(), 3u);
    // A frame that loads draws something, and the middle of the animation looks different.
    EXPECT_GT(painted[0].Count({0, 0, 160, 160}, [](uint32_t rgb) { return rgb != SkinTest::kWhite; }), 100);
    EXPECT_NE(painted[0].data, painted[1].data);
    EXPECT_EQ(painted[0].data, painted[2].data);
    EXPECT_EQ(Ticks(), 92);  // the base class notifies every tick
}

TEST_F(SequenceWindow, WithoutAutostartNothingPlaysUntilPlay) {
    Load(Description(L"SequenceLabel", L"autostart=\"false\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    // The condition is never true, so this only pumps messages for 200 ms, long enough for a
    // started timer to fire.
    PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(Ticks(), 0);
    EXPECT_EQ(label->GetBkImage(), Frame(0));

    label->Play();
    ASSERT_TRUE(PumpUntil([&] { return Ticks() >= 3; }, 10s));
    EXPECT_NE(label->GetBkImage(), Frame(0));
    label->Stop();
}

TEST_F(SequenceWindow, KillingTimerKey2100StopsThePlay) {
    Load(Description(L"SequenceLabel", L"autostart=\"true\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ticks() >= 3; }, 10s));

    // What the main window does when the finish page is selected.
    EXPECT_TRUE(host_.Manager().KillTimer(label, kTimerKey));
    const int ticks = Ticks();
    const std::wstring frame = label->GetBkImage();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Ticks(), ticks);
    EXPECT_EQ(label->GetBkImage(), frame);

    // Stop() is the same, after a Play().
    label->Play();
    ASSERT_TRUE(PumpUntil([&] { return Ticks() >= ticks + 2; }, 10s));
    label->Stop();
    const int afterStop = Ticks();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Ticks(), afterStop);
    // No timer of that key runs any more: starting one succeeds.
    EXPECT_TRUE(host_.Manager().SetTimer(label, kTimerKey, 1000));
    host_.Manager().KillTimer(label, kTimerKey);
}

TEST_F(SequenceWindow, AOnceOnlyPlayStopsWithTheLastFrameShown) {
    // Five frames at 10 ms with looping off: ticks 1 to 5 show frames 0 to 4, and tick 6 stops the
    // timer.
    Load(Description(L"SequenceLabel", L"sequencecount=\"5\" sequencespan=\"10\" sequenceloop=\"false\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    label->Play();
    // Frames 0 to 4, then the tick that stops the timer.
    ASSERT_TRUE(PumpUntil([&] { return Ticks() >= 6; }, 10s));
    // The extra pause shows that no seventh tick arrives and that the last frame stays shown.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(Ticks(), 6);
    EXPECT_EQ(label->GetBkImage(), Frame(4));
}

TEST_F(SequenceWindow, PlayWhilePlayingShowsFrameZeroOnTheNextTick) {
    Load(Description(L"SequenceLabel", L"autostart=\"false\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    // Ten direct ticks leave frame 9 shown; Play then restarts the count, so the next tick shows
    // frame 0 rather than frame 10.
    for (int i = 0; i < 10; ++i)
        Tick(*label);
    ASSERT_EQ(label->GetBkImage(), Frame(9));
    label->Play();
    Tick(*label);
    EXPECT_EQ(label->GetBkImage(), Frame(0));
    Tick(*label);
    EXPECT_EQ(label->GetBkImage(), Frame(1));
    label->Stop();
}

TEST_F(SequenceWindow, PatternsThatAreNotPlainFrameNumbersLeaveTheBackgroundAlone) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* shown;  // after two ticks
    } cases[] = {
        {L"", L"res\\mainWnd\\installBtnAnimate\\000.png"},
        {L"%s%s%s%n", L"res\\mainWnd\\installBtnAnimate\\000.png"},
        {L"res\\%d\\%d.png", L"res\\mainWnd\\installBtnAnimate\\000.png"},
        {L"%.9999d", L"res\\mainWnd\\installBtnAnimate\\000.png"},
        // No placeholder: the same image every tick.
        {L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg3.png"},
    };
    Load(Description(L"SequenceLabel", L"autostart=\"false\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    // Each case starts again from frame 000, so "shown" tells whether the two ticks replaced the
    // background or left it as it was.
    for (const auto& c : cases) {
        label->SetBkImage(Frame(0));
        label->ApplyAttribute(L"sequencebkimage", c.pattern);
        Tick(*label);
        Tick(*label);
        EXPECT_EQ(label->GetBkImage(), c.shown) << testing::PrintToString(std::wstring(c.pattern));
        // The result is not compared; the painting must only complete for every pattern.
        Paint();  // and painting it is harmless
    }
}

TEST_F(SequenceWindow, DestroyingTheLabelEndsItsTimer) {
    Load(Description(L"SequenceLabel", L"autostart=\"true\" sequencespan=\"10\""));
    CSequenceLabelUI* label = Find();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ticks() >= 2; }, 10s));
    auto* root = dynamic_cast<DuiLib::CContainerUI*>(host_.Manager().GetRoot());
    ASSERT_NE(root, nullptr);
    // Removing the label from the root destroys it, and with it the manager's entry for its timer.
    ASSERT_TRUE(root->Remove(label));
    // The manager forgot the timer together with the control.
    EXPECT_FALSE(host_.Manager().KillTimer(label, kTimerKey));
    const std::size_t records = recorder_.records.size();
    PumpUntil([] { return false; }, 300ms);
    // No record of any kind arrives after the removal, so no tick reaches the destroyed control.
    EXPECT_EQ(recorder_.records.size(), records);
}

TEST_F(SequenceWindow, ABuildThatNeverReachesTheWindowStartsNoTimer) {
    ASSERT_TRUE(host_.Create(160, 160));
    host_.Manager().AddNotifier(&recorder_);
    {
        // The tree is built with the window's manager but never attached as its root. It is
        // destroyed at the end of this block, and autostart has no effect before the tree is
        // attached.
        DuiLib::CSkinBuilder builder;
        std::unique_ptr<DuiLib::CControlUI> root =
            builder.Create(Description(L"SequenceLabel", L"autostart=\"true\" sequencespan=\"10\""),
                           &factory_, &host_.Manager());
        ASSERT_NE(root, nullptr);
        DuiLib::CControlUI* label = root->FindControl(L"anim");
        ASSERT_NE(dynamic_cast<CSequenceLabelUI*>(label), nullptr);
        // The manager knows no timer of the label: it has never started one.
        EXPECT_FALSE(host_.Manager().KillTimer(label, kTimerKey));
        PumpUntil([] { return false; }, 200ms);
    }
    // The pause after destruction checks that nothing fires late either.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_TRUE(recorder_.records.empty());
}

TEST_F(SequenceWindow, TheButtonPlaysBackAndForthByDefault) {
    // Three frames with no loop or bounce options given: the button bounces on its own, giving 0,
    // 1, 2, 1, 0, 1, 2 over seven ticks.
    Load(Description(L"SequenceButton", L"sequencecount=\"3\""));
    CSequenceButtonUI* button = Find<CSequenceButtonUI>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSpan(), 30);  // the description's
    EXPECT_TRUE(button->GetSequenceSettings().bounce);
    std::vector<std::wstring> shown;
    for (int i = 0; i < 7; ++i) {
        Tick(*button);
        shown.push_back(button->GetBkImage());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{Frame(0), Frame(1), Frame(2), Frame(1), Frame(0), Frame(1),
                                                Frame(2)}));
    EXPECT_EQ(Ticks(), 7);

    // Its defaults without a description.
    CSequenceButtonUI plain;
    EXPECT_EQ(plain.GetSpan(), 60);
    EXPECT_EQ(plain.GetFrameCount(), 0u);
    EXPECT_TRUE(plain.GetSequenceImage().empty());
}

TEST_F(SequenceWindow, TheButtonStillClicksAndAutostarts) {
    Load(Description(L"SequenceButton", L"autostart=\"true\" sequencespan=\"10\""));
    CSequenceButtonUI* button = Find<CSequenceButtonUI>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Ticks() >= 2; }, 10s));
    // Stopped first so that no timer notification lands after the click and becomes the last
    // record.
    button->Stop();
    EXPECT_TRUE(button->Activate());
    ASSERT_FALSE(recorder_.records.empty());
    EXPECT_EQ(recorder_.records.back().type, L"click");
}

TEST(SequenceButton, CopiesTheAlphaChannelOfSameSizedBitmaps) {
    DuiLib::DibSection source;
    DuiLib::DibSection target;
    DuiLib::DibSection other;
    ASSERT_TRUE(DuiLib::CreateDibSection(4, 3, source));
    ASSERT_TRUE(DuiLib::CreateDibSection(4, 3, target));
    ASSERT_TRUE(DuiLib::CreateDibSection(3, 4, other));
    for (uint32_t i = 0; i < 12; ++i) {
        // Source pixel i has alpha i*20 over a fixed colour; the target has alpha 0x7F over colour
        // i*0x010203. Copying must give, for example at i=2, 0x28 over 020406, that is 0x28020406.
        source.pixels[i] = (i * 20u) << 24 | 0x00ABCDEFu;
        target.pixels[i] = 0x7F000000u | (i * 0x010203u);
        other.pixels[i] = 0x11223344u;
    }
    ::GdiFlush();
    // A 3 by 4 bitmap does not match the 4 by 3 source even though both hold 12 pixels, so the
    // copy fails; a null source fails too, and the loop checks that the failed copy wrote nothing.
    EXPECT_FALSE(CSequenceButtonUI::CopyAlphaChannel(source.bitmap.get(), other.bitmap.get()));
    EXPECT_FALSE(CSequenceButtonUI::CopyAlphaChannel(nullptr, target.bitmap.get()));
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(other.pixels[i], 0x11223344u);

    ASSERT_TRUE(CSequenceButtonUI::CopyAlphaChannel(source.bitmap.get(), target.bitmap.get()));
    ::GdiFlush();
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(target.pixels[i], ((i * 20u) << 24) | (i * 0x010203u)) << i;
}

TEST_F(SequenceWindow, TheButtonKeepsItsExtraImagesAndPaddingWithoutChangingItsLook) {
    // The text and background colour give the button a picture to compare even before any frame is
    // drawn.
    Load(Description(L"SequenceButton", L"text=\"Go\" bkcolor=\"#FF336699\""));
    CSequenceButtonUI* button = Find<CSequenceButtonUI>();
    ASSERT_NE(button, nullptr);
    const Pixels before = Paint();
    button->SetSecondImage(L"a.png");
    button->SetThirdImage(L"b.png");
    button->SetExtraTextPadding({1, 2, 3, 4});
    EXPECT_EQ(button->GetSecondImage(), L"a.png");
    EXPECT_EQ(button->GetThirdImage(), L"b.png");
    EXPECT_EQ(button->GetExtraTextPadding(), (DuiLib::UiRect{1, 2, 3, 4}));
    // The two images and the padding are stored and read back, but the painting stays identical
    // pixel for pixel.
    EXPECT_EQ(Paint().data, before.data);
}

// lumivane-cli render builds with the real controls; before its first tick the label paints
// exactly what its base class would, frame 000 from the skin.
TEST(SequenceSnapshot, TheProgressPagePaintsFrameZeroThroughTheRealControl) {
    DuiLib::CSequenceControlFactory factory;
    DuiLib::SkinSnapshotRequest request;
    std::wstring error;
    // Selects tab 2 of mainTabLt, the page that holds the animated label.
    ASSERT_TRUE(DuiLib::ParseSkinSnapshotArguments({L"--skin", L"MainWnd.xml", L"--select", L"mainTabLt=2"},
                                                   request, error))
        << error;
    request.callback = &factory;
    {
        DuiLib::CSkinHostWindow window;
        // With the factory as callback the prepared window holds a real sequence label, still on
        // frame 000 because it has not ticked yet.
        ASSERT_EQ(DuiLib::PrepareSkinWindow(request, window, error), DuiLib::SkinSnapshotResult::kRendered)
            << error;
        auto* label = dynamic_cast<CSequenceLabelUI*>(window.Manager().FindControl(L"progressAnLb"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetBkImage(), Frame(0));
    }
    DuiLib::SkinSnapshot real;
    ASSERT_EQ(DuiLib::RenderSkinSnapshot(request, real, error), DuiLib::SkinSnapshotResult::kRendered)
        << error;
    // Without a callback the same skin is rendered without the factory, and its pixels must equal
    // those of the real render.
    request.callback = nullptr;
    DuiLib::SkinSnapshot standIn;
    ASSERT_EQ(DuiLib::RenderSkinSnapshot(request, standIn, error), DuiLib::SkinSnapshotResult::kRendered)
        << error;
    EXPECT_EQ(real.width, 600);
    EXPECT_EQ(real.pixels, standIn.pixels);
    // And that picture holds the frame: without its image the label leaves the page plain.
    request.callback = &factory;
    // Clearing only the label's background must change the picture, which shows that the equal
    // renders above really contain the frame.
    request.settings.push_back({L"progressAnLb", L"bkimage", L""});
    DuiLib::SkinSnapshot withoutFrame;
    ASSERT_EQ(DuiLib::RenderSkinSnapshot(request, withoutFrame, error), DuiLib::SkinSnapshotResult::kRendered)
        << error;
    EXPECT_NE(real.pixels, withoutFrame.pixels);
}

}  // namespace
