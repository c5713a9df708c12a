/*
 * Checks the frame-sequence helpers. StepSequence advances one tick at a time through frame
 * numbers according to the bounce and loop options. The SequenceSettings defaults differ for
 * labels and buttons, and ApplySequenceAttribute maps attribute text onto the settings. The
 * pattern helpers turn a frame number into a file name. Tick calls StepSequence over and over on
 * one settings object, so index and forward carry from one tick to the next, and several tests
 * change fields in the middle of a play to check how it recovers. Only patterns with at most one
 * integer placeholder are accepted, and names of 260 characters or more are refused.
 */
#include "ui/SequenceFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DuiLib;

namespace {

// Both markers are negative, so they cannot collide with the small frame numbers these tests
// expect.
constexpr int kStop = -1;     // the tick stopped the play
constexpr int kNothing = -2;  // the tick showed nothing

// What ticks do until the play stops (a stopped timer sends no more ticks) or ticks run out.
std::vector<int> Tick(SequenceSettings& settings, int ticks) {
    // One entry per tick that ran, so a stop makes the result shorter than the tick count.
    std::vector<int> shown;
    for (int i = 0; i < ticks; ++i) {
        // StepSequence updates index and forward inside settings, which is why the same object is
        // passed by reference each time.
        const SequenceStep step = StepSequence(settings);
        // A stop is recorded and ends the loop. For example, four frames without bounce or loop
        // give five entries, not nine.
        if (step.kind == SequenceStep::kStop) {
            shown.push_back(kStop);
            break;
        }
        // Any step that neither shows nor stops is recorded as kNothing, as happens with zero
        // frames.
        shown.push_back(step.kind == SequenceStep::kShow ? static_cast<int>(step.frame) : kNothing);
    }
    return shown;
}

// Only the pattern, count and options are set, so index and forward keep their defaults and the
// first tick shows frame 0.
SequenceSettings Make(uint32_t count, bool bounce, bool loop) {
    SequenceSettings settings;
    settings.image = L"%d.png";
    settings.count = count;
    settings.bounce = bounce;
    settings.loop = loop;
    return settings;
}

// With bounce the end frames are not repeated at the turn: four frames go 0,1,2,3,2,1,0,1. Without
// loop, the tick that would show frame 0 again stops the play instead.
TEST(SequenceFramesTest, FrameOrdersFollowBounceAndLoop) {
    const struct {
        uint32_t count;
        bool bounce;
        bool loop;
        int ticks;
        std::vector<int> shown;
    } cases[] = {
        {4, false, true, 9, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        {4, false, false, 9, {0, 1, 2, 3, kStop}},
        {4, true, true, 11, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
        {4, true, false, 9, {0, 1, 2, 3, 2, 1, kStop}},
        {2, true, true, 5, {0, 1, 0, 1, 0}},
        {2, true, false, 5, {0, 1, kStop}},
        {2, false, false, 5, {0, 1, kStop}},
        // One frame: nothing to bounce between, so it is simply shown again.
        {1, false, true, 3, {0, 0, 0}},
        {1, false, false, 3, {0, kStop}},
        {1, true, true, 3, {0, 0, 0}},
        {1, true, false, 3, {0, kStop}},
        // No frames: ticks show nothing and never stop or run away.
        {0, false, true, 3, {kNothing, kNothing, kNothing}},
        {0, true, false, 3, {kNothing, kNothing, kNothing}},
    };
    // The streamed text names the failing case, because the table gives no other label.
    for (const auto& c : cases) {
        SequenceSettings settings = Make(c.count, c.bounce, c.loop);
        EXPECT_EQ(Tick(settings, c.ticks), c.shown)
            << "count " << c.count << " bounce " << c.bounce << " loop " << c.loop;
    }
}

// Ninety-one frames are numbered 0 to 90, so tick 92 (index 91 in shown) is the first that wraps
// back to frame 0.
TEST(SequenceFramesTest, TheSkinsNinetyOneFramesWrapOnTheNinetySecondTick) {
    SequenceSettings settings = Make(91, false, true);
    const std::vector<int> shown = Tick(settings, 92);
    for (int i = 0; i < 91; ++i)
        EXPECT_EQ(shown[i], i);
    EXPECT_EQ(shown[91], 0);
}

// One bouncing turn shows 0 to 90 (91 frames) and then 89 down to 1 (89 frames), 180 ticks in all.
// Two turns plus the final frame 0 make 361 ticks.
TEST(SequenceFramesTest, BouncingShowsEachEndFrameOncePerTurn) {
    SequenceSettings settings = Make(91, true, true);
    std::vector<int> expected;
    for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i <= 90; ++i)
            expected.push_back(i);
        for (int i = 89; i >= 1; --i)
            expected.push_back(i);
    }
    expected.push_back(0);
    EXPECT_EQ(Tick(settings, static_cast<int>(expected.size())), expected);
}

// Expected length: 91 frames forward, 89 frames back to frame 1, and one stop entry, so the tick
// that would show frame 0 is the one that stops.
TEST(SequenceFramesTest, ANonLoopingBounceStopsWithFrameOneShownAndReplaysFromTheStart) {
    SequenceSettings settings = Make(91, true, false);
    const std::vector<int> shown = Tick(settings, 500);
    ASSERT_EQ(shown.size(), 91u + 89u + 1u);
    EXPECT_EQ(shown[shown.size() - 2], 1);
    EXPECT_EQ(shown.back(), kStop);
    // After the stop, forward is already true, so a replay that only resets index starts from the
    // beginning.
    EXPECT_TRUE(settings.forward);
    // Only index is reset here. The replay depends on the stop having left forward set.
    settings.index = 0;  // what Play() does
    EXPECT_EQ(Tick(settings, 3), (std::vector<int>{0, 1, 2}));
}

// After 12 ticks the play is moving backward. Setting index to 0 there must make the next step
// turn forward at frame 0 rather than step below it.
TEST(SequenceFramesTest, ReplayOnABackwardPassTurnsForwardAtFrameZero) {
    SequenceSettings settings = Make(10, true, true);
    Tick(settings, 12);  // 0..9, then 8, 7: now going backwards
    ASSERT_FALSE(settings.forward);
    settings.index = 0;  // Play()
    EXPECT_EQ(Tick(settings, 3), (std::vector<int>{0, 1, 2}));
}

// Turning bounce off during a backward pass used to count down below frame 0 through the
// whole 32-bit range; the play turns forward instead.
TEST(SequenceFramesTest, ABackwardPassWithoutBounceTurnsForwardAtFrameZero) {
    // Seven ticks show 0 to 4 and then 3 and 2, leaving the play moving backward.
    SequenceSettings settings = Make(5, true, true);
    Tick(settings, 7);  // 0..4, 3, 2
    ASSERT_FALSE(settings.forward);
    settings.bounce = false;
    // With bounce off, the backward pass still runs down to frame 0 and then moves forward 1,2,3,4
    // instead of wrapping to the last frame.
    EXPECT_EQ(Tick(settings, 6), (std::vector<int>{1, 0, 1, 2, 3, 4}));
}

// After a shrink, a forward index past the new count wraps to frame 0, and a backward index is
// brought down to the last frame (4 for five frames) and keeps counting down. With one frame,
// every tick shows frame 0.
TEST(SequenceFramesTest, ACountThatShrinksMidPlayKeepsFramesInRange) {
    SequenceSettings forward = Make(50, false, true);
    Tick(forward, 40);
    forward.count = 5;
    EXPECT_EQ(Tick(forward, 3), (std::vector<int>{0, 1, 2}));

    SequenceSettings backward = Make(50, true, true);
    Tick(backward, 55);  // 0..49, then 48..45
    ASSERT_FALSE(backward.forward);
    backward.count = 5;
    EXPECT_EQ(Tick(backward, 6), (std::vector<int>{4, 3, 2, 1, 0, 1}));

    SequenceSettings single = Make(50, true, true);
    Tick(single, 55);
    single.count = 1;
    EXPECT_EQ(Tick(single, 3), (std::vector<int>{0, 0, 0}));
}

// The two factories share most defaults. The button bounces and has twice the label's span, and
// neither starts on its own or has any frames.
TEST(SequenceFramesTest, LabelAndButtonDefaultsDiffer) {
    const SequenceSettings label = SequenceSettings::ForLabel();
    const SequenceSettings button = SequenceSettings::ForButton();
    EXPECT_TRUE(label.image.empty());
    EXPECT_FALSE(label.autostart);
    EXPECT_TRUE(label.loop);
    EXPECT_TRUE(label.forward);
    EXPECT_FALSE(label.bounce);
    EXPECT_EQ(label.index, 0u);
    EXPECT_EQ(label.count, 0u);
    EXPECT_EQ(label.span, 30);
    EXPECT_TRUE(button.bounce);
    EXPECT_EQ(button.span, 60);
    EXPECT_EQ(button.count, 0u);
    EXPECT_FALSE(button.autostart);
}

// Each accepted attribute returns true: sequencebkimage sets image, sequenceround sets bounce, and
// the other names set the field they match. The pattern text is stored as given, backslashes
// included.
TEST(SequenceFramesTest, AttributesSetTheirOptions) {
    SequenceSettings settings;
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"sequencebkimage", L"res\\a\\%.3d.png"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"sequencecount", L"91"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"sequencespan", L"45"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"sequenceround", L"true"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"autostart", L"true"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"sequenceloop", L"false"));
    EXPECT_EQ(settings.image, L"res\\a\\%.3d.png");
    EXPECT_EQ(settings.count, 91u);
    EXPECT_EQ(settings.span, 45);
    EXPECT_TRUE(settings.bounce);
    EXPECT_TRUE(settings.autostart);
    EXPECT_FALSE(settings.loop);
}

// For all three options, only the exact lowercase "false" turns them off. Other case variants, a
// trailing space, the empty string, "0" and "no" all turn them on.
TEST(SequenceFramesTest, OnlyTheExactTextFalseTurnsAnOptionOff) {
    const struct {
        const wchar_t* value;
        bool on;
    } cases[] = {
        {L"false", false}, {L"False", true}, {L"FALSE", true}, {L"false ", true},
        {L"", true},       {L"0", true},     {L"true", true},  {L"no", true},
    };
    for (const wchar_t* name : {L"sequenceloop", L"autostart", L"sequenceround"}) {
        for (const auto& c : cases) {
            SequenceSettings settings;
            // Each option starts at the opposite of the expected result, so the assignment is
            // visible whichever way it goes.
            settings.loop = settings.autostart = settings.bounce = !c.on;
            ASSERT_TRUE(ApplySequenceAttribute(settings, name, c.value));
            // Reads back the field that belongs to the attribute being tried.
            const bool value = std::wstring(name) == L"sequenceloop" ? settings.loop
                               : std::wstring(name) == L"autostart"  ? settings.autostart
                                                                     : settings.bounce;
            EXPECT_EQ(value, c.on) << name << "=\"" << testing::PrintToString(std::wstring(c.value)) << "\"";
        }
    }
}

// Option names match in any letter case, but the image pattern is taken only as lowercase
// sequencebkimage. Other spellings return false and leave image untouched.
TEST(SequenceFramesTest, AttributeNamesIgnoreCaseExceptTheImagePattern) {
    SequenceSettings settings;
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"SequenceCount", L"12"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"SEQUENCESPAN", L"70"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"AutoStart", L"true"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"SequenceLoop", L"false"));
    EXPECT_TRUE(ApplySequenceAttribute(settings, L"SequenceRound", L"true"));
    EXPECT_EQ(settings.count, 12u);
    EXPECT_EQ(settings.span, 70);
    EXPECT_TRUE(settings.autostart);
    EXPECT_FALSE(settings.loop);
    EXPECT_TRUE(settings.bounce);
    // Written any other way the pattern is someone else's attribute.
    EXPECT_FALSE(ApplySequenceAttribute(settings, L"SequenceBkImage", L"x%d.png"));
    // Names the sequence code does not handle are refused, not silently consumed.
    EXPECT_FALSE(ApplySequenceAttribute(settings, L"bkimage", L"x.png"));
    EXPECT_FALSE(ApplySequenceAttribute(settings, L"name", L"progressAnLb"));
    EXPECT_TRUE(settings.image.empty());
}

// ParseSequenceCount reads a leading integer. Trailing text is ignored, and empty, non-numeric and
// negative text give 0. An overflow is clamped to 2147483647, not wrapped.
TEST(SequenceFramesTest, CountsAndSpansReadAsIntegers) {
    const struct {
        const wchar_t* text;
        uint32_t count;
    } counts[] = {{L"91", 91}, {L"91frames", 91}, {L"", 0},
                  {L"x", 0},   {L"-5", 0},        {L"99999999999", 2147483647u}};
    for (const auto& c : counts)
        EXPECT_EQ(ParseSequenceCount(c.text), c.count) << testing::PrintToString(std::wstring(c.text));

    SequenceSettings settings;
    const struct {
        const wchar_t* text;
        unsigned period;
    } spans[] = {{L"30", 30}, {L"0", 1}, {L"-40", 1}, {L"1", 1}, {L"2500", 2500}};
    for (const auto& c : spans) {
        ApplySequenceAttribute(settings, L"sequencespan", c.text);
        EXPECT_EQ(SequenceTimerPeriod(settings), c.period) << testing::PrintToString(std::wstring(c.text));
    }
}

// Accepted patterns hold at most one d, i, u, x, X or o conversion with printf flags, width and
// precision, plus literal %%. The name equals printf's output. The frame is unsigned, so %d of
// 4294967295 prints no minus sign.
TEST(SequenceFramesTest, PatternsWithOneIntegerPlaceholderFormatLikePrintf) {
    const struct {
        const wchar_t* pattern;
        uint32_t frame;
        const wchar_t* name;
    } cases[] = {
        {L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 0, L"res\\mainWnd\\installBtnAnimate\\000.png"},
        {L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 7, L"res\\mainWnd\\installBtnAnimate\\007.png"},
        {L"res\\mainWnd\\installBtnAnimate\\%.3d.png", 90, L"res\\mainWnd\\installBtnAnimate\\090.png"},
        {L"f%.3d.png", 1234, L"f1234.png"},
        {L"f%d.png", 4294967295u, L"f4294967295.png"},  // never negative
        {L"f%i.png", 12, L"f12.png"},
        {L"f%u.png", 12, L"f12.png"},
        {L"f%05d.png", 42, L"f00042.png"},
        {L"f%-4d|", 42, L"f42  |"},
        {L"f%4d|", 42, L"f  42|"},
        {L"f%+d", 42, L"f+42"},
        {L"f% d", 42, L"f 42"},
        {L"f%x", 255, L"fff"},
        {L"f%X", 255, L"fFF"},
        {L"f%#x", 255, L"f0xff"},
        {L"f%o", 8, L"f10"},
        {L"f%.0d|", 0, L"f|"},
        {L"100%%_%d.png", 7, L"100%_7.png"},
        {L"帧\\%02d.png", 3, L"帧\\03.png"},
        // Without a placeholder every frame has the same name.
        {L"res\\mainWnd\\bg3.png", 5, L"res\\mainWnd\\bg3.png"},
        {L"50%%.png", 5, L"50%.png"},
    };
    for (const auto& c : cases) {
        std::wstring name;
        // The check and the formatter must agree: every pattern the formatter handles is reported
        // as usable.
        EXPECT_TRUE(IsUsableSequencePattern(c.pattern)) << testing::PrintToString(std::wstring(c.pattern));
        EXPECT_TRUE(FormatSequenceFrameName(c.pattern, c.frame, name))
            << testing::PrintToString(std::wstring(c.pattern));
        EXPECT_EQ(name, c.name);
    }
}

// Refused patterns include any non-integer conversion, %n, two conversions, a dangling %, length
// modifiers, * widths, positional arguments, # with d or u, and widths or precisions too large to
// fit (999, 300, 260).
TEST(SequenceFramesTest, HostilePatternsGiveNoName) {
    const wchar_t* patterns[] = {
        L"%s",       L"a%s.png", L"%n",  L"a%d%n",   L"%d%d",   L"%s%d",  L"%d%s",
        L"%",        L"abc%",    L"%.3", L"%-",      L"%ld",    L"%lld",  L"%hd",
        L"%hhd",     L"%I64d",   L"%zd", L"%jd",     L"%*d",    L"%.*d",  L"%c",
        L"%C",       L"%S",      L"%f",  L"%e",      L"%g",     L"%a",    L"%p",
        L"%%%s",     L"%#d",     L"%#u", L"%999d",   L"%.300d", L"%260d", L"%99999999999999999999d",
        L"%------d", L"%1$d",    L"%q",  L"%\u4e00",
    };
    for (const wchar_t* pattern : patterns) {
        // The name is prefilled, so the test shows that a refusal clears it.
        std::wstring name = L"left over";
        EXPECT_FALSE(IsUsableSequencePattern(pattern)) << testing::PrintToString(std::wstring(pattern));
        EXPECT_FALSE(FormatSequenceFrameName(pattern, 7, name))
            << testing::PrintToString(std::wstring(pattern));
        EXPECT_TRUE(name.empty());
    }
}

// 252 characters plus "%.3d.png" give 259 characters for frame 1. Frame 1000 needs four digits, so
// the name reaches 260 and is refused. One more folder letter does the same.
TEST(SequenceFramesTest, NamesMustFitTheBufferWithTheirNull) {
    std::wstring name;
    // 256 characters of folder and ".png"... the frame number takes the rest.
    const std::wstring folder(252, L'a');
    EXPECT_TRUE(FormatSequenceFrameName(folder + L"%.3d.png", 1, name));  // 259 characters
    EXPECT_EQ(name.size(), 259u);
    EXPECT_FALSE(FormatSequenceFrameName(folder + L"%.3d.png", 1000, name));  // 260: no room for the null
    EXPECT_TRUE(name.empty());
    EXPECT_FALSE(FormatSequenceFrameName(folder + L"a%.3d.png", 1, name));
    EXPECT_TRUE(FormatSequenceFrameName(std::wstring(259, L'b'), 1, name));
    EXPECT_FALSE(FormatSequenceFrameName(std::wstring(260, L'b'), 1, name));
    EXPECT_FALSE(FormatSequenceFrameName(std::wstring(100000, L'b') + L"%d", 1, name));
    // %259d is the widest width that fits: 258 spaces and the digit make 259 characters. Any
    // literal before it pushes the name to 260.
    EXPECT_TRUE(FormatSequenceFrameName(L"%259d", 1, name));
    EXPECT_EQ(name, std::wstring(258, L' ') + L"1");
    EXPECT_FALSE(FormatSequenceFrameName(L"x%259d", 1, name));
}

}  // namespace
