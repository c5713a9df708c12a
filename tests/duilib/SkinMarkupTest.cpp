/*
 * Tests for CSkinMarkup: Load parses a wide-string document into a tree of MarkupNode values
 * (name, attribute pairs in document order, children) read through Root(). A failed Load returns
 * false, leaves IsValid false and Root's name empty, and sets GetLastErrorMessage to a fixed text.
 * Each Load replaces the tree of the one before, and depth and attribute length are capped by
 * kMaxDepth and kMaxAttributeLength.
 */
#include "duilib/SkinMarkup.h"

#include <gtest/gtest.h>

#include <string>

using namespace DuiLib;

namespace {

// A byte-order mark, an XML declaration, a comment, CRLF line ends and spaces around '=' are all
// accepted. Text between tags is dropped. Attributes keep their document order. FindAttribute
// matches names case-sensitively, so "Name" finds nothing where "name" exists.
TEST(SkinMarkupTest, ReadsElementsAttributesAndNesting) {
    CSkinMarkup markup;
    ASSERT_TRUE(
        markup.Load(L"\uFEFF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    L"<!-- the main window -->\r\n"
                    L"<Window size=\"600,400\" caption = \"0,0,0,40\">\r\n"
                    L"  <Font id=\"0\" name=\"微软雅黑\"/>\r\n"
                    L"  <VerticalLayout>text is ignored<Label text=\"a\" /></VerticalLayout>\r\n"
                    L"</Window>\r\n"));
    EXPECT_TRUE(markup.IsValid());
    const MarkupNode& root = markup.Root();
    EXPECT_EQ(root.name, L"Window");
    ASSERT_EQ(root.attributes.size(), 2u);
    EXPECT_EQ(root.attributes[0], (std::pair<std::wstring, std::wstring>{L"size", L"600,400"}));
    EXPECT_EQ(root.attributes[1], (std::pair<std::wstring, std::wstring>{L"caption", L"0,0,0,40"}));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, L"Font");
    ASSERT_NE(root.children[0].FindAttribute(L"name"), nullptr);
    EXPECT_EQ(*root.children[0].FindAttribute(L"name"), L"微软雅黑");
    EXPECT_EQ(root.children[0].FindAttribute(L"Name"), nullptr);
    ASSERT_EQ(root.children[1].children.size(), 1u);
    EXPECT_EQ(root.children[1].children[0].name, L"Label");
}

// Single quotes inside a double-quoted value stay as they are. Only the five named entities are
// decoded, so "&copy;" and a bare '&' pass through literally. Attribute names may hold '_', digits
// and ':'. An empty value is found as an empty string, not as nullptr.
TEST(SkinMarkupTest, AttributeValuesKeepSingleQuotesAndReplaceKnownEntities) {
    CSkinMarkup markup;
    ASSERT_TRUE(
        markup.Load(L"<Button normalimage=\"file='a.png' corner='1,2,3,4'\" "
                    L"text=\"&lt;&amp;&gt;&quot;&apos; &copy; & x\" w_1:x=\"\"/>"));
    const MarkupNode& root = markup.Root();
    EXPECT_EQ(*root.FindAttribute(L"normalimage"), L"file='a.png' corner='1,2,3,4'");
    EXPECT_EQ(*root.FindAttribute(L"text"), L"<&>\"' &copy; & x");
    ASSERT_NE(root.FindAttribute(L"w_1:x"), nullptr);
    EXPECT_EQ(*root.FindAttribute(L"w_1:x"), L"");
}

// The parser ends a comment at the first "->", so the " b -->" left over is text and is ignored.
TEST(SkinMarkupTest, CommentEndsAtItsFirstArrow) {
    CSkinMarkup markup;
    // "a -> b" ends the comment early; what follows is text, which is ignored.
    ASSERT_TRUE(markup.Load(L"<Window><!-- a -> b --><Label/></Window>"));
    // Only the Label remains as a child.
    ASSERT_EQ(markup.Root().children.size(), 1u);
    // The early end matters when the rest looks like markup.
    EXPECT_FALSE(markup.Load(L"<Window><!-- a -> <b --></Window>"));
}

// Each row pairs a malformed input with its exact error text. Text after the root fails as
// "Expected start tag", and so does a declaration alone. A space after '<' is a name error.
// Closing tags must match exactly, including case. Single-quoted or unquoted values fail as
// "Expected attribute value".
TEST(SkinMarkupTest, MalformedDocumentsGiveTheirErrorText) {
    const struct {
        const wchar_t* text;
        const wchar_t* error;
    } cases[] = {
        {L"", L"Expected start tag"},
        {L"   ", L"Expected start tag"},
        {L"Window", L"Expected start tag"},
        {L"x<Window/>", L"Expected start tag"},
        {L"<Window/>x", L"Expected start tag"},
        {L"<?xml?>", L"Expected start tag"},
        {L"< Window/>", L"Error parsing element name"},
        {L"<Window><!-- x --><></Window>", L"Error parsing element name"},
        {L"<Window", L"Expected start-tag closing"},
        {L"<Window a=\"1\"/ >", L"Expected start-tag closing"},
        {L"<Window>", L"Expected end-tag start"},
        {L"<Window><Label>", L"Expected end-tag start"},
        {L"<Window></Windows>", L"Unmatched closing tag"},
        {L"<Window></window>", L"Unmatched closing tag"},
        {L"<Window><Label></Window></Label>", L"Unmatched closing tag"},
        {L"</Window>", L"Unmatched closing tag"},
        {L"<Window></Window", L"Unmatched closing tag"},
        {L"<Window a/>", L"Error while parsing attributes"},
        {L"<Window -a=\"1\"/>", L"Error while parsing attributes"},
        {L"<Window a='1'/>", L"Expected attribute value"},
        {L"<Window a=1/>", L"Expected attribute value"},
        {L"<Window a=\"1/>", L"Error while parsing attribute string"},
    };
    // A new CSkinMarkup for each row keeps one case's tree or error from carrying into the next.
    for (const auto& c : cases) {
        CSkinMarkup markup;
        EXPECT_FALSE(markup.Load(c.text)) << c.text;
        EXPECT_FALSE(markup.IsValid()) << c.text;
        EXPECT_EQ(markup.GetLastErrorMessage(), c.error) << c.text;
        EXPECT_TRUE(markup.Root().name.empty()) << c.text;
    }
}

// After the failed second Load the Label from the first tree is gone. A later success clears the
// error text. SetLastErrorMessage on its own makes IsValid false.
TEST(SkinMarkupTest, FailedLoadDropsTheEarlierTree) {
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(L"<Window><Label/></Window>"));
    EXPECT_FALSE(markup.Load(L"<Window>"));
    EXPECT_TRUE(markup.Root().children.empty());
    ASSERT_TRUE(markup.Load(L"<Window/>"));
    EXPECT_TRUE(markup.GetLastErrorMessage().empty());
    markup.SetLastErrorMessage(L"File is empty");
    EXPECT_FALSE(markup.IsValid());
    EXPECT_EQ(markup.GetLastErrorMessage(), L"File is empty");
}

// Builds depth nested elements: Nested(2) is "<a><a></a></a>".
std::wstring Nested(std::size_t depth) {
    std::wstring text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += L"<a>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        text += L"</a>";
    }
    return text;
}

// The walk counts the root as level 1, so exactly kMaxDepth levels load. One more level, or 100000
// levels, fails with the depth message.
TEST(SkinMarkupTest, NestingIsLimitedAndDeepTreesAreReleased) {
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(Nested(CSkinMarkup::kMaxDepth)));
    const MarkupNode* node = &markup.Root();
    std::size_t depth = 1;
    while (!node->children.empty()) {
        node = &node->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, CSkinMarkup::kMaxDepth);
    // Release frees the deep tree before the failing loads.
    markup.Release();

    for (const std::size_t depth : {CSkinMarkup::kMaxDepth + 1, std::size_t{100000}}) {
        EXPECT_FALSE(markup.Load(Nested(depth))) << depth;
        EXPECT_EQ(markup.GetLastErrorMessage(), L"Elements nested too deeply") << depth;
    }
    // Unclosed elements are refused the same way, before running out of text.
    std::wstring unclosed;
    // 100000 open tags that are never closed fail on depth rather than with "Expected end-tag
    // start", so depth is checked on the way down.
    for (int i = 0; i < 100000; ++i) {
        unclosed += L"<a x=\"1\">";
    }
    EXPECT_FALSE(markup.Load(unclosed));
    EXPECT_EQ(markup.GetLastErrorMessage(), L"Elements nested too deeply");
}

// A value of exactly kMaxAttributeLength characters loads. One character more fails, and so does 4
// << 20 (4194304) characters.
TEST(SkinMarkupTest, AttributeValuesAreLimitedInLength) {
    CSkinMarkup markup;
    const std::wstring longest(CSkinMarkup::kMaxAttributeLength, L'x');
    ASSERT_TRUE(markup.Load(L"<Window a=\"" + longest + L"\"/>"));
    EXPECT_EQ(markup.Root().FindAttribute(L"a")->size(), CSkinMarkup::kMaxAttributeLength);

    for (const std::size_t length : {CSkinMarkup::kMaxAttributeLength + 1, std::size_t{4} << 20}) {
        EXPECT_FALSE(markup.Load(L"<Window a=\"" + std::wstring(length, L'x') + L"\"/>")) << length;
        EXPECT_EQ(markup.GetLastErrorMessage(), L"Attribute value too long") << length;
    }
}

// A second top-level element must still be well formed, or the whole Load fails, but Root() stays
// the first element.
TEST(SkinMarkupTest, LaterTopLevelElementsMustParseButAreNotTheDocument) {
    CSkinMarkup markup;
    ASSERT_TRUE(markup.Load(L"<Window/>\n<Other a=\"1\"/>"));
    EXPECT_EQ(markup.Root().name, L"Window");
    EXPECT_FALSE(markup.Load(L"<Window/>\n<Other a=1/>"));
    EXPECT_EQ(markup.GetLastErrorMessage(), L"Expected attribute value");
}

}  // namespace
