/*
 * Tests ParseImageAttribute, which turns a skin image string into an ImageAttribute, and that
 * value's CacheKey. Input is either a bare file name or a list of key='value' pairs filling file,
 * res with restype, color, rectangles, mask, fade and flags. A malformed pair or text glued to a
 * closing quote ends the list, but pairs read before it are kept. If no naming key is found, the
 * whole input becomes the file name. The cache key separates file, resource type, mask and colour,
 * while dest and fade leave it unchanged.
 */
#include "duilib/ImageAttribute.h"

#include <gtest/gtest.h>

#include <string>

using namespace DuiLib;

namespace {

TEST(ImageAttributeTest, ValueWithoutEqualsSignIsAFileName) {
    const ImageAttribute attr = ParseImageAttribute(L"res\\common\\closebtnM_1.png");
    EXPECT_EQ(attr.file, L"res\\common\\closebtnM_1.png");
    EXPECT_TRUE(attr.resType.empty());
    EXPECT_FALSE(attr.isColor);
    EXPECT_TRUE(attr.dest.IsZero());
    // Defaults: fade 255, no mask, zero dest, no resource type.
    EXPECT_EQ(attr.fade, 255);
    EXPECT_FALSE(attr.hasMask);
}

TEST(ImageAttributeTest, ReadsEveryKey) {
    const ImageAttribute attr = ParseImageAttribute(
        L"file='res\\mainWnd\\bg1.png' dest='1,2,3,4' source='5,6,7,8' corner='9,10,11,12' mask='FF00FF00' "
        L"fade='128' hole='true' xtiled='true' ytiled='true' hsl='true'");
    EXPECT_EQ(attr.file, L"res\\mainWnd\\bg1.png");
    EXPECT_EQ(attr.dest, (UiRect{1, 2, 3, 4}));
    EXPECT_EQ(attr.source, (UiRect{5, 6, 7, 8}));
    EXPECT_EQ(attr.corner, (UiRect{9, 10, 11, 12}));
    EXPECT_TRUE(attr.hasMask);
    EXPECT_EQ(attr.mask, 0xFF00FF00u);
    EXPECT_EQ(attr.fade, 128);
    EXPECT_TRUE(attr.hole);
    EXPECT_TRUE(attr.xTiled);
    EXPECT_TRUE(attr.yTiled);
    EXPECT_TRUE(attr.hsl);
}

TEST(ImageAttributeTest, KeyVariants) {
    EXPECT_EQ(ParseImageAttribute(L"file='a.png' scale9='1,1,1,1'").corner, (UiRect{1, 1, 1, 1}));
    // A six-digit mask after '#' reads as 0x00FF0000, with the top byte left zero rather than
    // filled in.
    EXPECT_EQ(ParseImageAttribute(L"file='a.png' mask='#FF0000'").mask, 0x00FF0000u);
    EXPECT_FALSE(ParseImageAttribute(L"file='a.png' hole='TRUE'").hole);  // booleans are the exact "true"

    // res puts its value in file, and restype fills resType.
    const ImageAttribute resource = ParseImageAttribute(L"res='147' restype='PNG'");
    EXPECT_EQ(resource.file, L"147");
    EXPECT_EQ(resource.resType, L"PNG");

    const ImageAttribute colour = ParseImageAttribute(L"color='#FF464251' dest='0,0,10,1'");
    // A colour sets isColor and marks resType with "*COLOR*", while dest is still read.
    EXPECT_TRUE(colour.isColor);
    EXPECT_EQ(colour.color, 0xFF464251u);
    EXPECT_EQ(colour.resType, L"*COLOR*");
    EXPECT_EQ(colour.dest, (UiRect{0, 0, 10, 1}));

    const struct {
        const wchar_t* text;
        int fade;
    } fades[] = {{L"file='a' fade='0'", 0}, {L"file='a' fade='300'", 255}, {L"file='a' fade='-5'", 0}};
    // Fade is clamped into 0..255: 300 becomes 255, -5 becomes 0, and 0 stays 0.
    for (const auto& c : fades) {
        EXPECT_EQ(ParseImageAttribute(c.text).fade, c.fade) << c.text;
    }
}

TEST(ImageAttributeTest, BlanksAroundTheEqualsSignAndEmptyValues) {
    const ImageAttribute attr =
        ParseImageAttribute(L"  file = 'a.png'   dest ='1,1,2,2' source='' fade= '7'");
    EXPECT_EQ(attr.file, L"a.png");
    EXPECT_EQ(attr.dest, (UiRect{1, 1, 2, 2}));
    // source='' is skipped, so source keeps its zero default while the later fade='7' is still
    // read.
    EXPECT_TRUE(attr.source.IsZero());  // empty values are ignored
    EXPECT_EQ(attr.fade, 7);
}

TEST(ImageAttributeTest, TextGluedToAClosingQuoteStopsTheList) {
    const ImageAttribute attr = ParseImageAttribute(L"file='a.png' dest='1,2,3,4'x fade='10'");
    EXPECT_EQ(attr.file, L"a.png");
    EXPECT_EQ(attr.dest, (UiRect{1, 2, 3, 4}));  // read before the stop
    EXPECT_EQ(attr.fade, 255);                   // never reached

    // Malformed pairs stop the list the same way.
    const struct {
        const wchar_t* text;
        UiRect dest;
    } cases[] = {
        {L"file='a.png' dest '1,1,1,1'", {}},
        {L"file='a.png' dest=1,1,1,1", {}},
        {L"file='a.png' dest='1,1,1,1", {}},
        {L"dest='1,1,1,1' file='a.png'", {1, 1, 1, 1}},
    };
    // The first three cases break right after file, so dest stays zero. The last shows that, when
    // well formed, key order does not matter.
    for (const auto& c : cases) {
        const ImageAttribute malformed = ParseImageAttribute(c.text);
        EXPECT_EQ(malformed.file, L"a.png") << c.text;
        EXPECT_EQ(malformed.dest, c.dest) << c.text;
    }
}

TEST(ImageAttributeTest, WithoutANamingKeyTheWholeValueIsTheFileName) {
    const struct {
        const wchar_t* text;
    } cases[] = {{L"dest='1,1,1,1' fade='5'"}, {L"a=b"}, {L"res\\x=y.png"}, {L"file=''"}};
    // "a=b" has an unquoted value and is malformed. "file=''" names a file, but the empty value is
    // ignored. Both leave no file name, so the raw text is used.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseImageAttribute(c.text).file, c.text) << c.text;
    }
}

TEST(ImageAttributeTest, CacheKeyTellsFilesTypesAndMasksApart) {
    const std::wstring plain = ParseImageAttribute(L"file='a.png'").CacheKey();
    EXPECT_EQ(plain, ParseImageAttribute(L"a.png").CacheKey());
    // dest and fade are placement, not identity, so adding them leaves the key equal to the plain
    // one.
    EXPECT_EQ(plain, ParseImageAttribute(L"file='a.png' dest='1,1,2,2' fade='9'").CacheKey());
    EXPECT_NE(plain, ParseImageAttribute(L"file='b.png'").CacheKey());
    EXPECT_NE(plain, ParseImageAttribute(L"res='a.png' restype='PNG'").CacheKey());
    EXPECT_NE(plain, ParseImageAttribute(L"file='a.png' mask='#FF0000'").CacheKey());
    EXPECT_NE(ParseImageAttribute(L"file='a.png' mask='#FF0000'").CacheKey(),
              ParseImageAttribute(L"file='a.png' mask='#00FF00'").CacheKey());
    EXPECT_NE(ParseImageAttribute(L"color='#FF000000'").CacheKey(),
              ParseImageAttribute(L"color='#FF000001'").CacheKey());
}

}  // namespace
