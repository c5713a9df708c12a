// Building control trees from inline descriptions: resources, window attributes, control
// elements, attribute order, unknown elements and the failures of a build.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "duilib/ButtonUI.h"
#include "duilib/ContainerUI.h"
#include "duilib/LabelUI.h"
#include "duilib/OptionUI.h"
#include "duilib/ProgressUI.h"
#include "duilib/SkinBuilder.h"
#include "duilib/TabLayoutUI.h"
#include "tests/duilib/SkinWinTestSupport.h"

namespace {

using DuiLib::UiRect;
using SkinTest::NotifyRecorder;
using SkinTest::SkinWindow;

// Builds a 300 by 35 row: a 100-wide title with 10 pixels of left padding, the extra markup, a gap
// with no width, a 20 by 20 minimize button and a 20-wide close button.
std::wstring TitleBar(const std::wstring& extra) {
    return L"<Window size=\"300,35\"><HorizontalLayout name=\"bar\">"
           L"<Label name=\"title\" width=\"100\" padding=\"10,0,0,0\"/>" +
           extra + L"<Control name=\"gap\"/><Button name=\"minbtn\" width=\"20\" height=\"20\"/>" +
           L"<Button name=\"closebtn\" width=\"20\"/></HorizontalLayout></Window>";
}

// The misspelt element carries a width and a child button. Neither takes space nor gets built, so
// each known control must land exactly where it does in the plain row.
TEST(SkinBuilder, UnknownElementIsSkippedWithItsChildren) {
    SkinWindow plain(TitleBar(L""), 300, 35);
    SkinWindow misspelt(TitleBar(L"<Controsl width=\"50\"><Button name=\"inner\" width=\"30\"/></Controsl>"),
                        300, 35);
    ASSERT_TRUE(plain.Ready()) << plain.Error();
    ASSERT_TRUE(misspelt.Ready()) << misspelt.Error();
    plain.Paint();
    misspelt.Paint();
    // The child of the unknown element is skipped too, so its name cannot be found.
    EXPECT_EQ(misspelt.Manager().FindControl(L"inner"), nullptr);
    for (const wchar_t* name : {L"bar", L"title", L"gap", L"minbtn", L"closebtn"}) {
        EXPECT_EQ(misspelt.Manager().FindControl(name)->GetPos(), plain.Manager().FindControl(name)->GetPos())
            << name;
    }
    // The title starts at its 10-pixel padding and is 100 wide, giving 10 to 110. The two buttons
    // take 40 pixels at the right, so the gap gets 300 - 110 - 40 = 150, which is 110 to 260. The
    // minimize button keeps its own height of 20 instead of the row's 35.
    EXPECT_EQ(plain.Manager().FindControl(L"title")->GetPos(), (UiRect{10, 0, 110, 35}));
    EXPECT_EQ(plain.Manager().FindControl(L"gap")->GetPos(), (UiRect{110, 0, 260, 35}));
    EXPECT_EQ(plain.Manager().FindControl(L"minbtn")->GetPos(), (UiRect{260, 0, 280, 20}));
}

// Element names match whatever their letter case, while the class reported for the check box keeps
// its own spelling, "CheckBox".
TEST(SkinBuilder, ElementNamesIgnoreLetterCase) {
    SkinWindow window(
        L"<window size=\"50,20\"><horizontallayout><LABEL name=\"a\"/><checkbox name=\"b\"/>"
        L"</horizontallayout></window>",
        50, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_NE(window.Find<DuiLib::CLabelUI>(L"a"), nullptr);
    ASSERT_NE(window.Find<DuiLib::CCheckBoxUI>(L"b"), nullptr);
    EXPECT_EQ(window.Manager().FindControl(L"b")->GetClass(), L"CheckBox");
}

// One row width and the widths expected for the two controls that have no width of their own.
struct StretchCase {
    int width;
    int third;
    int fourth;
};

class HorizontalStretchTest : public testing::TestWithParam<StretchCase> {};

// The first two children are fixed: 10, plus the label's 10 padding and 100 width, makes 120.
// Whatever is left is shared equally between s1 and s2, and any odd pixel goes to the last one.
TEST_P(HorizontalStretchTest, FixedFirstThenEqualSharesAndTheRestToTheLast) {
    const int width = GetParam().width;
    SkinWindow window(
        L"<Window><HorizontalLayout><Control width=\"10\"/><Label width=\"100\" padding=\"10,0,0,0\"/>"
        L"<Control name=\"s1\"/><Control name=\"s2\"/></HorizontalLayout></Window>",
        width, 30);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Paint();
    EXPECT_EQ(window.Manager().FindControl(L"s1")->GetPos().Width(), GetParam().third);
    EXPECT_EQ(window.Manager().FindControl(L"s2")->GetPos().Width(), GetParam().fourth);
    // The fixed children need 120 pixels; a narrower row lets them run past its edge.
    EXPECT_EQ(window.Manager().FindControl(L"s2")->GetPos().right, std::max(width, 120));
}

// At 400, the 280 left over gives 140 each. At 401, 281 gives 140 and 141. At 100 there is no
// room, so both get 0 and the row ends at 120, past the window edge.
INSTANTIATE_TEST_SUITE_P(Widths, HorizontalStretchTest,
                         testing::Values(StretchCase{400, 140, 140}, StretchCase{401, 140, 141},
                                         StretchCase{100, 0, 0}));

TEST(SkinBuilder, SelectedInTheFileSendsNoNotification) {
    DuiLib::CSkinHostWindow host;
    ASSERT_TRUE(host.Create(100, 30));
    NotifyRecorder recorder;
    // The recorder is attached before Load, so any notification sent while the tree is built would
    // be recorded.
    host.Manager().AddNotifier(&recorder);
    ASSERT_TRUE(
        host.Load(L"<Window><HorizontalLayout><CheckBox name=\"c\" selected=\"true\"/>"
                  L"<Option name=\"o\" group=\"g\" selected=\"true\"/></HorizontalLayout></Window>"));
    auto* check = dynamic_cast<DuiLib::CCheckBoxUI*>(host.Manager().FindControl(L"c"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->IsSelected());
    EXPECT_TRUE(dynamic_cast<DuiLib::COptionUI*>(host.Manager().FindControl(L"o"))->IsSelected());
    EXPECT_TRUE(recorder.records.empty());
    // Only a change made after loading notifies, and exactly once.
    check->Selected(false);
    EXPECT_EQ(recorder.Types(), (std::vector<std::wstring>{L"selectchanged"}));
}

// One alignment attribute and its value. The mask picks out one group of DT_ flags from the
// label's text style, and expectedBits is what must remain after masking.
struct AlignCase {
    const wchar_t* attribute;
    const wchar_t* value;
    UINT expectedBits;
    UINT mask;
};

class LabelAlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(LabelAlignTest, WordsAreSearchedAndLaterWordsWin) {
    const AlignCase& param = GetParam();
    SkinWindow window(std::wstring(L"<Window size=\"50,20\"><Label name=\"l\" ") + param.attribute + L"=\"" +
                          param.value + L"\"/></Window>",
                      50, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_EQ(window.Find<DuiLib::CLabelUI>(L"l")->GetTextStyle() & param.mask, param.expectedBits)
        << param.value;
}

// DT_LEFT and DT_TOP are zero, so expecting them means no bit of the group is set.
constexpr UINT kHorizontal = DT_LEFT | DT_CENTER | DT_RIGHT;
constexpr UINT kVertical = DT_TOP | DT_VCENTER | DT_BOTTOM;

// "right left" still ends as DT_RIGHT, and "middle" is not a horizontal word, so it leaves the
// default DT_LEFT. "vcenter" gives DT_VCENTER just as "center" does. For multiline only "true" in
// lower case switches from DT_SINGLELINE to DT_WORDBREAK; "TRUE" leaves single-line.
INSTANTIATE_TEST_SUITE_P(
    Words, LabelAlignTest,
    testing::Values(AlignCase{L"align", L"center", DT_CENTER, kHorizontal},
                    AlignCase{L"align", L"right", DT_RIGHT, kHorizontal},
                    AlignCase{L"align", L"right left", DT_RIGHT, kHorizontal},
                    AlignCase{L"align", L"middle", DT_LEFT, kHorizontal},
                    AlignCase{L"valign", L"center", DT_VCENTER, kVertical},
                    AlignCase{L"valign", L"top", DT_TOP, kVertical},
                    AlignCase{L"valign", L"bottom", DT_BOTTOM, kVertical},
                    AlignCase{L"valign", L"vcenter", DT_VCENTER, kVertical},
                    AlignCase{L"multiline", L"true", DT_WORDBREAK, DT_WORDBREAK | DT_SINGLELINE},
                    AlignCase{L"multiline", L"TRUE", DT_SINGLELINE, DT_WORDBREAK | DT_SINGLELINE},
                    AlignCase{L"endellipsis", L"true", DT_END_ELLIPSIS, DT_END_ELLIPSIS}));

// Where the text's ink sits in a 120 by 60 label.
UiRect TextInk(const std::wstring& attributes) {
    // Draws "Hg" in black 14-pixel Arial filling a 120 by 60 window and returns the bounding box
    // of the drawn ink. EXPECT is used instead of ASSERT because gtest's fatal assertions can only
    // be used in functions that return void.
    SkinWindow window(
        L"<Window size=\"120,60\"><Font id=\"0\" name=\"Arial\" size=\"14\"/>"
        L"<Label font=\"0\" text=\"Hg\" textcolor=\"#FF000000\" " +
            attributes + L"/></Window>",
        120, 60);
    EXPECT_TRUE(window.Ready()) << window.Error();
    return window.Paint().InkBounds();
}

// The default vertical alignment gives the same ink as valign="center", with its midpoint within 4
// pixels of 30. Top and bottom alignment move the ink within 6 pixels of the label's edges. Left
// alignment is the default, and right alignment pushes the ink past 114.
TEST(LabelText, ValignCenterKeepsTheTextVerticallyCentred) {
    const UiRect centred = TextInk(L"valign=\"center\"");
    ASSERT_FALSE(centred.IsEmpty());
    EXPECT_EQ(centred, TextInk(L""));
    EXPECT_NEAR((centred.top + centred.bottom) / 2.0, 30.0, 4.0);
    EXPECT_LT(TextInk(L"valign=\"top\"").top, 6);
    EXPECT_GT(TextInk(L"valign=\"bottom\"").bottom, 54);
    EXPECT_LT(centred.left, 6);
    EXPECT_GT(TextInk(L"align=\"right\"").right, 114);
}

TEST(LabelText, MultiLineTextCanBeCentredToo) {
    // Turning on word break does not drop the vertical centring.
    const UiRect ink = TextInk(L"multiline=\"true\"");
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30.0, 4.0);
}

TEST(LabelText, TextPaddingMovesTheText) {
    // A left text padding of 40 keeps all the ink at x = 40 or beyond.
    const UiRect ink = TextInk(L"textpadding=\"40,0,0,0\"");
    EXPECT_GE(ink.left, 40);
}

// The result of GetObjectW is not checked; on failure the caller receives an all-zero LOGFONTW.
LOGFONTW FontOf(HFONT font) {
    LOGFONTW logFont{};
    ::GetObjectW(font, sizeof(logFont), &logFont);
    return logFont;
}

// Every font starts from the LOGFONT of DEFAULT_GUI_FONT. The name replaces the face, the size
// becomes a negative lfHeight, bold adds 700 to the GUI font's weight (capped at 1000), and italic
// accepts "TRUE". The charset is DEFAULT_CHARSET.
TEST(SkinFonts, FontsCopyTheGuiFontWithFaceNegativeHeightAndStyle) {
    SkinWindow window(
        L"<Window size=\"10,10\">"
        L"<Font id=\"1\" name=\"Arial\" size=\"20\" bold=\"true\" italic=\"TRUE\"/>"
        L"<Font id=\"2\" name=\"Tahoma\"/>"
        L"<Font id=\"3\" name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\" size=\"9\"/>"
        L"<Font name=\"NoId\" size=\"30\"/><Font id=\"4\" size=\"30\"/>"
        L"<Control/></Window>",
        10, 10);
    ASSERT_TRUE(window.Ready()) << window.Error();
    DuiLib::CSkinManagerUI& manager = window.Manager();
    LOGFONTW gui{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);

    const LOGFONTW bold = FontOf(manager.GetFont(1));
    EXPECT_EQ(std::wstring(bold.lfFaceName), L"Arial");
    EXPECT_EQ(bold.lfHeight, -20);
    EXPECT_EQ(bold.lfWeight, std::min<LONG>(gui.lfWeight + 700, 1000));
    EXPECT_TRUE(bold.lfItalic);
    EXPECT_FALSE(bold.lfUnderline);
    EXPECT_EQ(bold.lfCharSet, DEFAULT_CHARSET);

    const LOGFONTW plain = FontOf(manager.GetFont(2));
    // A font with no size has lfHeight -12.
    EXPECT_EQ(plain.lfHeight, -12);  // size 12 unless given
    EXPECT_EQ(plain.lfWeight, gui.lfWeight);

    // A face name longer than LOGFONTW's 32-character buffer keeps only its first 31 characters,
    // leaving room for the null.
    EXPECT_EQ(std::wstring(FontOf(manager.GetFont(3)).lfFaceName), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    // No id, or no face: ignored, and an unknown id is the default font.
    EXPECT_EQ(manager.GetFontInfo(4), nullptr);
    EXPECT_EQ(manager.GetFont(4), manager.GetDefaultFont());
    EXPECT_EQ(manager.GetFont(-1), manager.GetDefaultFont());
}

// The second font with id 1 replaces the first. Its default="true" also makes it the default font,
// so both lookups give -30.
TEST(SkinFonts, SecondFontWithTheSameIdReplacesTheFirstAndDefaultIsUsedWithoutFont) {
    SkinWindow window(
        L"<Window size=\"10,10\"><Font id=\"1\" name=\"Arial\" size=\"10\"/>"
        L"<Font id=\"1\" name=\"Arial\" size=\"30\" default=\"true\"/><Control/></Window>",
        10, 10);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_EQ(FontOf(window.Manager().GetFont(1)).lfHeight, -30);
    EXPECT_EQ(FontOf(window.Manager().GetDefaultFont()).lfHeight, -30);
}

// Shared tables live as long as the process; the test leaves the default font alone.
TEST(SkinFonts, SharedFontsTakeTheHeightOfEachWindowsScale) {
    // A shared font declared in one window can be found from another. Each window scales the
    // font's height by its own dpi: 192 / 96 = 2 gives -40 and 144 / 96 = 1.5 gives -30. The first
    // window keeps -20, unaffected by the second window's changes.
    SkinWindow first(
        L"<Window size=\"10,10\"><Font id=\"57\" name=\"Arial\" size=\"20\" shared=\"true\"/>"
        L"<Control/></Window>",
        10, 10);
    SkinWindow second(L"<Window size=\"10,10\"><Control/></Window>", 10, 10);
    ASSERT_TRUE(first.Ready() && second.Ready()) << first.Error() << second.Error();
    second.Manager().SetDpi(192);  // on a monitor at 200 %
    EXPECT_EQ(FontOf(first.Manager().GetFont(57)).lfHeight, -20);
    EXPECT_EQ(FontOf(second.Manager().GetFont(57)).lfHeight, -40);
    // Moving on to 150 % makes the window's copy again.
    second.Manager().SetDpi(144);
    EXPECT_EQ(FontOf(second.Manager().GetFont(57)).lfHeight, -30);
    EXPECT_EQ(FontOf(first.Manager().GetFont(57)).lfHeight, -20);
}

TEST(SkinFonts, ALabelsFontChangesItsTextSize) {
    SkinWindow window(
        L"<Window size=\"200,100\"><Font id=\"0\" name=\"Arial\" size=\"12\"/>"
        L"<Font id=\"1\" name=\"Arial\" size=\"40\"/><VerticalLayout>"
        L"<Label name=\"small\" font=\"0\" text=\"H\" height=\"50\"/>"
        L"<Label name=\"big\" font=\"1\" text=\"H\" height=\"50\"/></VerticalLayout></Window>",
        200, 100);
    ASSERT_TRUE(window.Ready()) << window.Error();
    const SkinTest::Pixels pixels = window.Paint();
    // Counts the rows, within a 50-pixel band, that hold any non-white pixel, which gives the
    // height of the drawn "H".
    auto inkRows = [&](int top) {
        int rows = 0;
        for (int y = top; y < top + 50; ++y)
            rows +=
                pixels.Count(UiRect{0, y, 200, y + 1}, [](uint32_t p) { return p != SkinTest::kWhite; }) > 0;
        return rows;
    };
    // The 40-pixel font must cover more than twice as many rows as the 12-pixel one, and the small
    // font more than 4 rows.
    EXPECT_GT(inkRows(50), 2 * inkRows(0));
    EXPECT_GT(inkRows(0), 4);
}

// The size attribute resizes the 10 by 10 window it was created as to 321 by 123. Known window
// attributes go to the manager's getters. Names the builder does not know, such as showShadow and
// shadowsize, are kept as custom attributes looked up without regard to case; caption is known, so
// it is not kept as custom.
TEST(SkinBuilder, WindowAttributesSizeTheWindowAndKeepCustomNames) {
    SkinWindow window(
        L"<Window size=\"321,123\" caption=\"0,0,0,35\" roundcorner=\"4,4\" mininfo=\"100,50\" "
        L"opacity=\"255\" defaultfontcolor=\"#FF112233\" showShadow=\"true\" shadowsize=\"6\">"
        L"<Control/></Window>",
        10, 10);
    ASSERT_TRUE(window.Ready()) << window.Error();
    RECT rect{};
    ::GetWindowRect(window.Window(), &rect);
    EXPECT_EQ(rect.right - rect.left, 321);
    EXPECT_EQ(rect.bottom - rect.top, 123);
    DuiLib::CSkinManagerUI& manager = window.Manager();
    EXPECT_EQ(manager.GetInitSize(), (DuiLib::UiSize{321, 123}));
    EXPECT_EQ(manager.GetCaptionRect(), (UiRect{0, 0, 0, 35}));
    EXPECT_EQ(manager.GetRoundCorner(), (DuiLib::UiSize{4, 4}));
    EXPECT_EQ(manager.GetMinInfo(), (DuiLib::UiSize{100, 50}));
    EXPECT_EQ(manager.GetDefaultFontColor(), 0xFF112233u);
    ASSERT_NE(manager.GetWindowCustomAttribute(L"showshadow"), nullptr);
    EXPECT_EQ(*manager.GetWindowCustomAttribute(L"SHOWSHADOW"), L"true");
    EXPECT_EQ(*manager.GetWindowCustomAttribute(L"shadowsize"), L"6");
    EXPECT_EQ(manager.GetWindowCustomAttribute(L"caption"), nullptr);
}

TEST(SkinBuilder, AnotherRootNameAppliesNoWindowAttributes) {
    // With a root other than Window, size is ignored and the window stays 40 wide, yet the
    // controls are still built.
    SkinWindow window(L"<Dialog size=\"321,123\"><Label name=\"l\"/></Dialog>", 40, 30);
    ASSERT_TRUE(window.Ready()) << window.Error();
    RECT rect{};
    ::GetWindowRect(window.Window(), &rect);
    EXPECT_EQ(rect.right - rect.left, 40);
    EXPECT_NE(window.Manager().FindControl(L"l"), nullptr);
}

// The Default element's value (markup escaped with &quot;) is applied to every button before the
// button's own attributes. Button b's width of 40 therefore beats the default's 30, and the label,
// not being a button, gets nothing and keeps width 0.
TEST(SkinBuilder, DefaultsComeFirstAndTheElementsOwnAttributesWin) {
    SkinWindow window(
        L"<Window size=\"100,20\">"
        L"<Default name=\"button\" value=\"width=&quot;30&quot; bkcolor=&quot;#FF00FF00&quot;\"/>"
        L"<HorizontalLayout><Button name=\"a\"/><Button name=\"b\" width=\"40\"/><Label name=\"c\"/>"
        L"</HorizontalLayout></Window>",
        100, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Paint();
    EXPECT_EQ(window.Manager().FindControl(L"a")->GetFixedWidth(), 30);
    EXPECT_EQ(window.Manager().FindControl(L"a")->GetBkColor(), 0xFF00FF00u);
    EXPECT_EQ(window.Manager().FindControl(L"b")->GetFixedWidth(), 40);
    EXPECT_EQ(window.Manager().FindControl(L"c")->GetFixedWidth(), 0);
}

TEST(SkinBuilder, LaterAttributesOverrideEarlierOnes) {
    // With text given twice, the second value wins, because attributes are applied in order.
    SkinWindow window(
        L"<Window size=\"100,20\"><Label name=\"l\" text=\"one\" width=\"10\" text=\"two\"/></Window>", 100,
        20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_EQ(window.Manager().FindControl(L"l")->GetText(), L"two");
}

TEST(SkinBuilder, MultiLanguageTextsReplacePlaceholders) {
    // "%{41}" is replaced by the MultiLanguage value with that id; "%{42}" has no entry, so it is
    // left unchanged.
    SkinWindow window(
        L"<Window size=\"100,20\"><MultiLanguage id=\"41\" value=\"立即安装\"/>"
        L"<HorizontalLayout><Label name=\"a\" text=\"%{41}\"/><Label name=\"b\" text=\"%{42}\"/>"
        L"</HorizontalLayout></Window>",
        100, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_EQ(window.Manager().FindControl(L"a")->GetText(), L"立即安装");
    EXPECT_EQ(window.Manager().FindControl(L"b")->GetText(), L"%{42}");
}

TEST(SkinBuilder, UnknownAttributesAreKeptAsCustomAttributes) {
    // isstretchfore is unknown to the progress bar and is kept as a custom attribute. value is
    // known, so it sets the progress value and is not stored as custom.
    SkinWindow window(
        L"<Window size=\"100,20\"><Progress name=\"p\" isstretchfore=\"false\" value=\"30\"/></Window>", 100,
        20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    auto* progress = window.Find<DuiLib::CProgressUI>(L"p");
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(progress->GetCustomAttribute(L"isstretchfore"), nullptr);
    EXPECT_EQ(*progress->GetCustomAttribute(L"isstretchfore"), L"false");
    EXPECT_EQ(progress->GetValue(), 30);
    EXPECT_EQ(progress->GetCustomAttribute(L"value"), nullptr);
}

TEST(SkinBuilder, TabLayoutShowsTheFirstPageAndHidesTheOthers) {
    SkinWindow window(
        L"<Window size=\"20,20\"><TabLayout name=\"t\"><Control name=\"p0\"/><Control name=\"p1\"/>"
        L"<Control name=\"p2\"/></TabLayout></Window>",
        20, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    EXPECT_TRUE(window.Manager().FindControl(L"p0")->IsVisible());
    EXPECT_FALSE(window.Manager().FindControl(L"p1")->IsVisible());
    EXPECT_FALSE(window.Manager().FindControl(L"p2")->IsVisible());
}

// Records every class name it is asked for, and builds a label only for "SequenceLabel"; any other
// name gets null.
class SequenceFactory : public DuiLib::IDialogBuilderCallback {
public:
    std::unique_ptr<DuiLib::CControlUI> CreateCustomControl(std::wstring_view className) override {
        asked.emplace_back(className);
        if (className == L"SequenceLabel")
            return std::make_unique<DuiLib::CLabelUI>();
        return nullptr;
    }
    std::vector<std::wstring> asked;
};

// Label is built in, so the callback is never asked about it. SequenceButton gets null, so no
// control named n exists, yet the load still succeeds. The control from the callback still
// receives the element's text attribute.
TEST(SkinBuilder, CallbackIsAskedOnlyForNamesTheBuilderDoesNotKnow) {
    DuiLib::CSkinHostWindow host;
    ASSERT_TRUE(host.Create(100, 30));
    SequenceFactory factory;
    ASSERT_TRUE(
        host.Load(L"<Window><HorizontalLayout><SequenceLabel name=\"s\" text=\"x\"/><Label/>"
                  L"<SequenceButton name=\"n\"/></HorizontalLayout></Window>",
                  &factory));
    EXPECT_EQ(factory.asked, (std::vector<std::wstring>{L"SequenceLabel", L"SequenceButton"}));
    ASSERT_NE(host.Manager().FindControl(L"s"), nullptr);
    EXPECT_EQ(host.Manager().FindControl(L"s")->GetText(), L"x");
    EXPECT_EQ(host.Manager().FindControl(L"n"), nullptr);
}

TEST(SkinBuilder, IncludeBuildsAnotherDescriptionCountTimesIntoTheParent) {
    // The inline source (escaped markup) is built twice into the row, and the Include naming a
    // missing file adds nothing without failing the build. The row's 90 pixels are split among
    // three stretching children, 30 each, so the second part spans 60 to 90.
    SkinWindow window(
        L"<Window size=\"90,20\"><HorizontalLayout name=\"row\"><Label name=\"first\"/>"
        L"<Include source=\"&lt;Window&gt;&lt;Label name=&quot;part&quot;/&gt;&lt;/Window&gt;\" "
        L"count=\"2\"/><Include source=\"NoSuchPart-91c3.xml\"/></HorizontalLayout></Window>",
        90, 20);
    ASSERT_TRUE(window.Ready()) << window.Error();
    auto* row = dynamic_cast<DuiLib::CContainerUI*>(window.Manager().FindControl(L"row"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetCount(), 3);
    EXPECT_EQ(row->GetItemAt(1)->GetName(), L"part");
    EXPECT_EQ(row->GetItemAt(2)->GetName(), L"part");
    window.Paint();
    EXPECT_EQ(row->GetItemAt(2)->GetPos(), (UiRect{60, 0, 90, 20}));
}

TEST(SkinBuilder, FloatingControlsSitAtTheirPosAndTakeNoSpace) {
    // The floating button takes its pos as given and no share of the row, so a and b split the
    // full 100 pixels, 50 each.
    SkinWindow window(
        L"<Window size=\"100,40\"><HorizontalLayout><Control name=\"a\"/>"
        L"<Button name=\"f\" float=\"true\" pos=\"5,6,25,16\"/><Control name=\"b\"/>"
        L"</HorizontalLayout></Window>",
        100, 40);
    ASSERT_TRUE(window.Ready()) << window.Error();
    window.Paint();
    EXPECT_EQ(window.Manager().FindControl(L"f")->GetPos(), (UiRect{5, 6, 25, 16}));
    EXPECT_EQ(window.Manager().FindControl(L"a")->GetPos().Width(), 50);
    EXPECT_EQ(window.Manager().FindControl(L"b")->GetPos().Width(), 50);
}

// label only names the case in failure output.
struct BadDescription {
    const char* label;
    const wchar_t* xml;
};

class SkinBuilderFailure : public testing::TestWithParam<BadDescription> {};

// Each bad description must make Create return null and leave a non-empty error message.
TEST_P(SkinBuilderFailure, GivesNoTreeAndSaysWhy) {
    DuiLib::CSkinHostWindow host;
    ASSERT_TRUE(host.Create(100, 30));
    DuiLib::CSkinBuilder builder;
    EXPECT_EQ(builder.Create(GetParam().xml, nullptr, &host.Manager()), nullptr) << GetParam().label;
    EXPECT_FALSE(builder.GetLastErrorMessage().empty()) << GetParam().label;
}

// The "only unknown" case fails because the unknown element is skipped together with its Label
// child, leaving no control. "no controls" holds only a Font, and "missing file" is a name that
// loads nothing.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, SkinBuilderFailure,
    testing::Values(BadDescription{"unclosed", L"<Window><Label></Window>"},
                    BadDescription{"unquoted", L"<Window size=300><Label/></Window>"},
                    BadDescription{"no controls",
                                   L"<Window size=\"10,10\"><Font id=\"1\" name=\"Arial\"/></Window>"},
                    BadDescription{"only unknown", L"<Window><Nothing><Label/></Nothing></Window>"},
                    BadDescription{"leaf with children", L"<Window><Label><Button/></Label></Window>"},
                    BadDescription{"missing file", L"NoSuchDescription-4f2a.xml"}));

// With no manager and markup that cannot be parsed, the builder's error is exactly the markup
// reader's own text.
TEST(SkinBuilder, UnparsableDescriptionKeepsTheReadersErrorText) {
    DuiLib::CSkinBuilder builder;
    EXPECT_EQ(builder.Create(L"<Window><Label></Window>", nullptr, nullptr), nullptr);
    EXPECT_EQ(builder.GetLastErrorMessage(), builder.GetMarkup().GetLastErrorMessage());
}

}  // namespace
