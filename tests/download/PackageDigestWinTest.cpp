// The incremental digest through the system's hash provider: known answers, any split of
// the bytes giving the same digest, a file prefix taken from disk, and failures that leave
// it empty (never a digest that could match).
#include "download/PackageDigest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(PackageDigestTest, KnownAnswers) {
    struct Case {
        DigestKind kind;
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {DigestKind::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestKind::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DigestKind::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestKind::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestKind::Sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        PackageDigest digest(c.kind);
        digest.Update(c.input.data(), c.input.size());
        EXPECT_EQ(digest.Count(), c.input.size());
        EXPECT_FALSE(digest.Failed());
        EXPECT_EQ(digest.Finish(), c.digest);
    }
}

// The downloaders feed the digest in whatever pieces the network delivers.
TEST(PackageDigestTest, AnySplitOfTheServedFileGivesTheListedDigest) {
    const std::string bytes = PackageServerFileBytes(L"len1048576.bin");
    ASSERT_EQ(bytes.size(), 1048576u);
    const std::string md5 = FileMd5Hex(L"len1048576.bin");
    const std::string sha256 = FileSha256Hex(L"len1048576.bin");
    ASSERT_EQ(sha256.size(), 64u);
    for (size_t piece : {size_t{1048576}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{16385}}) {
        SCOPED_TRACE(piece);
        PackageDigest first(DigestKind::Sha256);
        PackageDigest second(DigestKind::Md5);
        // Single bytes only at the start: a million calls would only slow the test.
        const size_t singleBytesUntil = piece == 1 ? 4096 : 0;
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t count =
                at < singleBytesUntil ? piece : std::min<size_t>(bytes.size() - at, piece * 997);
            first.Update(bytes.data() + at, count);
            second.Update(bytes.data() + at, count);
            at += count;
        }
        EXPECT_EQ(first.Count(), bytes.size());
        EXPECT_EQ(first.Finish(), sha256);
        EXPECT_EQ(second.Finish(), md5);
    }
}

// A resumed side file: its bytes are taken from disk once, the rest as it arrives.
TEST(PackageDigestTest, AFilePrefixThenTheRestGivesTheWholeFilesDigest) {
    const std::wstring served = PackageServerFile(L"len1048576.bin");
    const std::string bytes = PackageServerFileBytes(L"len1048576.bin");
    ASSERT_EQ(bytes.size(), 1048576u);
    for (uint64_t prefix : {uint64_t{0}, uint64_t{1}, uint64_t{65536}, uint64_t{65537}, uint64_t{1048576}}) {
        SCOPED_TRACE(prefix);
        PackageDigest digest(DigestKind::Sha256);
        ASSERT_TRUE(digest.UpdateFromFile(served, prefix));
        EXPECT_EQ(digest.Count(), prefix);
        digest.Update(bytes.data() + prefix, bytes.size() - prefix);
        EXPECT_EQ(digest.Finish(), FileSha256Hex(L"len1048576.bin"));
    }
    EXPECT_EQ(FileDigest(served, DigestKind::Sha256), FileSha256Hex(L"len1048576.bin"));
    EXPECT_EQ(FileDigest(served, DigestKind::Md5), FileMd5Hex(L"len1048576.bin"));
}

TEST(PackageDigestTest, WhatCannotBeHashedFinishesEmpty) {
    TempFolder folder;
    const std::wstring shortFile = folder.Join(L"short.bin");
    WriteBytes(shortFile, std::string(100, 'x'));
    {
        PackageDigest digest(DigestKind::Sha256);
        EXPECT_FALSE(digest.UpdateFromFile(shortFile, 101));
        EXPECT_TRUE(digest.Failed());
        digest.Update("more", 4);
        EXPECT_EQ(digest.Finish(), "");
    }
    {
        PackageDigest digest(DigestKind::Md5);
        EXPECT_FALSE(digest.UpdateFromFile(folder.Join(L"missing.bin"), 1));
        EXPECT_EQ(digest.Finish(), "");
    }
    {
        // No digest asked for: the bytes are counted, nothing is computed.
        PackageDigest digest(DigestKind::None);
        digest.Update("abc", 3);
        EXPECT_EQ(digest.Count(), 3u);
        EXPECT_EQ(digest.Finish(), "");
    }
    {
        // Finished once: a second Finish gives nothing that could match.
        PackageDigest digest(DigestKind::Sha256);
        EXPECT_EQ(digest.Finish().size(), 64u);
        EXPECT_EQ(digest.Finish(), "");
    }
    EXPECT_EQ(FileDigest(folder.Join(L"missing.bin"), DigestKind::Sha256), "");
    EXPECT_EQ(FileDigest(shortFile, DigestKind::None), "");
}

}  // namespace
