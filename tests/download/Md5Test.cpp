// The package digest taken from the address, and how it is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "download/Md5.h"

namespace {

// A 32-character lowercase hex text, used below both as the digest folder in addresses and as each
// side of a comparison.
const std::string kDigest = "0123456789abcdef0123456789abcdef";

// Each expectation takes the segment just before the last one once the query and fragment are
// dropped, even a host name or a drive folder; the addresses without a scheme here give an empty
// result.
TEST(Md5UrlTest, DigestIsTheSecondToLastPathSegment) {
    struct Case {
        std::string address;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"package.bin", ""},
        {"/package.bin", ""},
        {"a/package.bin", ""},
        {"http://host/" + kDigest + "/package.bin", kDigest},
        {"http://host/x/" + kDigest + "/package.bin", kDigest},
        {"http://host/" + kDigest + "/package.bin?close_after=10", kDigest},
        // A "/" in the query is not a path separator.
        {"http://host/" + kDigest + "/package.bin?next=/a/b", kDigest},
        {"http://host/" + kDigest + "/package.bin#part/2", kDigest},
        {"http://host/package.bin", "host"},
        {"http://host/" + kDigest + "/", kDigest},
        {"file:///Z:/files/package.bin", "files"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetUrlMd5(c.address), c.expected) << c.address;
    }
}

// Only exactly 32 characters count as digest text (31, 33 and none do not); a mismatch is reported
// unless the texts are equal, so capitals against lowercase differ.
TEST(Md5UrlTest, ThirtyTwoCharactersCountAsADigestAndCapitalsNeverMatch) {
    struct Case {
        std::string expected;
        std::string computed;
        bool digestText;
        bool mismatch;
    };
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    const std::vector<Case> cases = {
        {kDigest, kDigest, true, false},
        {upper, kDigest, true, true},
        {kDigest, "ffffffffffffffffffffffffffffffff", true, true},
        // An unreadable file gives no digest: unverified, so a mismatch (bounded by the retry).
        {kDigest, "", true, true},
        {kDigest.substr(1), kDigest, false, true},
        {kDigest + "0", kDigest, false, true},
        {"", kDigest, false, true},
    };
    // Each row pins both verdicts at once, so changing one function's rule shows up against the
    // other's.
    for (const Case& c : cases) {
        EXPECT_EQ(IsDigestText(c.expected), c.digestText) << c.expected;
        EXPECT_EQ(DigestMismatch(c.expected, c.computed), c.mismatch) << c.expected << " / " << c.computed;
    }
}

}  // namespace
