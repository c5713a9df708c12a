// Which digest an address's segment asks for, and how digest bytes are written.
#include "download/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/Md5.h"

namespace {

// Only the length decides: exactly 32 characters give Md5 and exactly 64 give Sha256, while one
// character short of or over either length, or 96, gives None.
TEST(DigestKindTest, TheSegmentsLengthAloneDecides) {
    struct Case {
        std::string segment;
        DigestKind kind;
    };
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const std::string sha256 = md5 + md5;
    const std::vector<Case> cases = {
        {"", DigestKind::None},
        {md5, DigestKind::Md5},
        {sha256, DigestKind::Sha256},
        {md5.substr(1), DigestKind::None},
        {md5 + "0", DigestKind::None},
        {sha256.substr(1), DigestKind::None},
        {sha256 + "0", DigestKind::None},
        {md5 + md5 + md5, DigestKind::None},
        // Not hexadecimal, or in capitals: still a digest of that kind, one that can never
        // match, so the package is refused instead of taken unchecked.
        {std::string(32, 'z'), DigestKind::Md5},
        {std::string(64, 'A'), DigestKind::Sha256},
        {std::string(64, '\0'), DigestKind::Sha256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestKindOf(c.segment), c.kind) << c.segment.size();
        EXPECT_EQ(IsDigestText(c.segment), c.kind != DigestKind::None) << c.segment.size();
        if (c.kind != DigestKind::None) {
            // Each kind's text length is the very length that chose it, for example 64 for Sha256,
            // and None's length is 0.
            EXPECT_EQ(DigestTextLength(c.kind), c.segment.size());
        }
    }
    EXPECT_EQ(DigestTextLength(DigestKind::None), 0u);
}

// The query after the file name holds a slash of its own, yet the folder before package.exe comes
// back whole, and its 64 digits make it a Sha256 digest.
TEST(DigestKindTest, ASha256FolderIsTakenFromTheFinalAddress) {
    const std::string sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const std::string address = "https://host/software/" + sha256 + "/package.exe?token=a/b";
    EXPECT_EQ(GetUrlMd5(address), sha256);
    EXPECT_EQ(DigestKindOf(GetUrlMd5(address)), DigestKind::Sha256);
    EXPECT_FALSE(DigestMismatch(sha256, sha256));
    // The whole texts are compared, so the first 32 digits of the right SHA-256 are a mismatch.
    EXPECT_TRUE(DigestMismatch(sha256, sha256.substr(0, 32)));
}

TEST(DigestTextTest, BytesAreTwoLowerCaseDigitsEach) {
    const unsigned char bytes[] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
    // Each byte gives two lowercase digits, with a leading zero where needed, so six bytes give
    // twelve characters and no bytes give the empty text.
    EXPECT_EQ(HexText(bytes, sizeof(bytes)), "00017f80abff");
    EXPECT_EQ(HexText(bytes, 0), "");
}

}  // namespace
