// How the multi-part download splits a length, resumes a part from its file, and which
// answers it lets into a part file.
#include "download/MultiPartRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using MultiPartRules::ByteRange;
using MultiPartRules::PartPlan;

// Lengths from 256 up to 20971519 become one inclusive range from 0 to length-1. From 20971520 on,
// they are cut in two, and the first part takes half the length rounded down: 25000001 gives
// 0-12499999 (12500000 bytes) and 12500000-25000000 (12500001 bytes). Lengths below 256, zero,
// negative lengths and 2147483648 or more give no parts.
TEST(MultiPartRulesTest, LengthsSplitIntoAtMostTwoExactRanges) {
    struct Case {
        int64_t length;
        std::vector<ByteRange> parts;
    };
    const std::vector<Case> cases = {
        {255, {}},
        {256, {{0, 255}}},
        {15000000, {{0, 14999999}}},
        {20971519, {{0, 20971518}}},
        {20971520, {{0, 10485759}, {10485760, 20971519}}},
        {25000001, {{0, 12499999}, {12500000, 25000000}}},
        {104857600, {{0, 52428799}, {52428800, 104857599}}},
        {2147483647, {{0, 1073741822}, {1073741823, 2147483646}}},
        {2147483648LL, {}},
        {-1, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultiPartRules::SplitIntoParts(c.length), c.parts) << c.length;
        // IsAcceptedLength must agree with SplitIntoParts: a length is accepted exactly when it
        // yields at least one range.
        EXPECT_EQ(MultiPartRules::IsAcceptedLength(c.length), !c.parts.empty()) << c.length;
    }
}

// Each expected plan holds four values: the byte to ask from (range start plus the bytes already
// in the file), the range's last byte, the bytes kept, and whether the part is complete. For
// 12500000-25000000 with 12500000 bytes held, only byte 25000000 is left; with 12500001 held, the
// start passes the end and the part is done. A negative count keeps nothing.
TEST(MultiPartRulesTest, APartResumesFromWhatItsFileHolds) {
    const ByteRange second{12500000, 25000000};
    struct Case {
        ByteRange range;
        int64_t existing;
        PartPlan plan;
    };
    const std::vector<Case> cases = {
        {{0, 999}, 0, {0, 999, 0, false}},
        {{0, 999}, 300, {300, 999, 300, false}},
        // One byte short asks for exactly the last byte.
        {{0, 999}, 999, {999, 999, 999, false}},
        {{0, 999}, 1000, {1000, 999, 1000, true}},
        // A file longer than its range belongs to another layout: start over.
        {{0, 999}, 1001, {0, 999, 0, false}},
        {second, 12500000, {25000000, 25000000, 12500000, false}},
        {second, 12500001, {25000001, 25000000, 12500001, true}},
        {second, -1, {12500000, 25000000, 0, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiPartRules::PlanPart(c.range, c.existing), c.plan)
            << c.range.first << " " << c.existing;
    // Both ends are written inclusive, so the single last byte reads 999-999.
    EXPECT_EQ(MultiPartRules::RangeText(999, 999), "999-999");
    EXPECT_EQ(MultiPartRules::RangeText(12500000, 25000000), "12500000-25000000");
}

// A 206 fits only when its Content-Range names exactly the asked first and last byte, and the
// total may be unknown (*). A missing, unparsable or differently bounded range is refused, and so
// is any other status, except status 0 with no header, which these cases accept.
TEST(MultiPartRulesTest, OnlyTheAskedRangeMayEnterAPartFile) {
    const ByteRange asked{100, 199};
    struct Case {
        long status;
        std::string contentRange;  // empty: no header
        bool fits;
    };
    const std::vector<Case> cases = {
        {206, "bytes 100-199/5000", true},
        {206, "bytes 100-199/*", true},
        {206, "bytes 0-99/5000", false},
        {206, "bytes 100-4999/5000", false},
        {206, "bytes 101-199/5000", false},
        {206, "bytes */5000", false},
        {206, "", false},
        {206, "bytes 100-199", false},
        {206, "items 100-199/5000", false},
        {200, "bytes 100-199/5000", false},
        {200, "", false},
        {416, "bytes */5000", false},
        {0, "", true},
    };
    for (const Case& c : cases) {
        // An empty string stands for a missing header and is passed as nullopt rather than parsed.
        const std::optional<ByteRange> range =
            c.contentRange.empty() ? std::nullopt : MultiPartRules::ParseContentRange(c.contentRange);
        EXPECT_EQ(MultiPartRules::AnswerFitsPart(c.status, range, asked), c.fits)
            << c.status << " " << c.contentRange;
    }
    // A range whose end comes before its start does not parse, and neither does a number too large
    // for 64 bits.
    EXPECT_EQ(MultiPartRules::ParseContentRange("bytes 5-4/10"), std::nullopt);
    EXPECT_EQ(MultiPartRules::ParseContentRange("bytes 99999999999999999999-1/10"), std::nullopt);
}

// A 200 fits only when the answer's length is known, equals the file length, and the part asks for
// every byte from 0. A 206, a 203, a resumed or partial part, and lengths SplitIntoParts rejects
// (100, 0) are all refused.
TEST(MultiPartRulesTest, AWholeFileAnswerFitsOnlyAPartAskingForTheWholeFile) {
    constexpr int64_t length = 5000000;
    const ByteRange whole{0, length - 1};
    struct Case {
        long status;
        int64_t answerLength;
        ByteRange asked;
        int64_t fileLength;
        bool fits;
    };
    const std::vector<Case> cases = {
        {200, length, whole, length, true},
        {200, -1, whole, length, false},          // no length: the body might run on
        {200, length + 1, whole, length, false},  // not this file
        {200, length - 1, whole, length, false},
        {200, length, {1000, length - 1}, length, false},   // a resumed part: the body starts at 0
        {200, length, {0, length / 2 - 1}, length, false},  // the first of two parts
        {200, 2 * length, {length, 2 * length - 1}, 2 * length, false},
        {206, length, whole, length, false},  // a 206 is judged by its Content-Range
        {203, length, whole, length, false},
        {200, 100, {0, 99}, 100, false},  // a length never fetched at all
        {200, 0, {0, -1}, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultiPartRules::WholeFileFitsPart(c.status, c.answerLength, c.asked, c.fileLength), c.fits)
            << c.status << " " << c.answerLength << " " << c.asked.first << "-" << c.asked.last;
    }
}

// The bytes of all parts are summed over the total, and a negative count adds nothing, so {-5,
// 100} of 1000 gives 10%. A zero total or no parts gives 0.
TEST(MultiPartRulesTest, PercentCountsEveryPartOnDisk) {
    EXPECT_DOUBLE_EQ(MultiPartRules::PercentDone(1000, {250, 0}), 25.0);
    EXPECT_DOUBLE_EQ(MultiPartRules::PercentDone(1000, {500, 250}), 75.0);
    EXPECT_DOUBLE_EQ(MultiPartRules::PercentDone(1000, {-5, 100}), 10.0);
    EXPECT_DOUBLE_EQ(MultiPartRules::PercentDone(0, {100}), 0.0);
    EXPECT_DOUBLE_EQ(MultiPartRules::PercentDone(1000, {}), 0.0);
}

}  // namespace
