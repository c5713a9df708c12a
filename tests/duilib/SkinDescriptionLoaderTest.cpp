/*
 * Checks how skin description files become markup. DecodeSkinText turns raw bytes into wide text
 * according to a declared encoding. LoadSkinDescription reads a file from an in-memory
 * CSkinArchive, or from a folder on disk when the archive pointer is null, and parses it into
 * CSkinMarkup. LoadSkinData returns the raw bytes of an archive entry under the same size limit.
 * Every failure case is pinned to the exact text GetLastErrorMessage reports afterwards, so a
 * change to a message or to the limit shows up here.
 */
#include "duilib/SkinDescriptionLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "duilib/SkinArchive.h"
#include "duilib/SkinMarkup.h"
#include "tests/duilib/SkinFixtureArchive.h"

using namespace DuiLib;

namespace {

// Opens the compiled-in fixture archive from memory as a fresh instance on each call; every test
// checks the result against nullptr before using it.
std::unique_ptr<CSkinArchive> OpenFixture() {
    return CSkinArchive::OpenMemory(TestFixtures::kSkinArchive, TestFixtures::kSkinArchiveSize);
}

// Copies the characters byte for byte, so escaped high bytes in a literal reach the decoder
// unchanged rather than being reinterpreted.
std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(SkinDescriptionLoaderTest, DecodesUtf8WithOrWithoutByteOrderMark) {
    std::wstring text;
    // A leading UTF-8 byte order mark is stripped, and a multi-byte sequence becomes a single wide
    // character.
    ASSERT_TRUE(DecodeSkinText(Bytes("\xEF\xBB\xBF<a t=\"\xE5\xBE\xAE\"/>"), SkinTextEncoding::kUtf8, text));
    EXPECT_EQ(text, L"<a t=\"微\"/>");
    ASSERT_TRUE(DecodeSkinText(Bytes("<a/>"), SkinTextEncoding::kUtf8, text));
    EXPECT_EQ(text, L"<a/>");
    // Plain ASCII decodes to the same text whether it is declared UTF-8 or ANSI.
    ASSERT_TRUE(DecodeSkinText(Bytes("<a/>"), SkinTextEncoding::kAnsi, text));
    EXPECT_EQ(text, L"<a/>");
}

TEST(SkinDescriptionLoaderTest, Utf16NeedsAByteOrderMark) {
    std::wstring text;
    // The FF FE mark means little-endian, so each following pair is read low byte first; the mark
    // itself does not appear in the text.
    ASSERT_TRUE(DecodeSkinText({0xFF, 0xFE, '<', 0, 'a', 0, 0x2E, 0x5F}, SkinTextEncoding::kUtf16, text));
    EXPECT_EQ(text, L"<a\u5F2E");
    ASSERT_TRUE(DecodeSkinText({0xFE, 0xFF, 0, '<', 0x5F, 0xAE, 0}, SkinTextEncoding::kUtf16, text));
    EXPECT_EQ(text, L"<\u5FAE");  // the odd last byte is dropped
    // The two surrogate units survive decoding and compare equal to the literal for one
    // supplementary code point.
    ASSERT_TRUE(DecodeSkinText({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, SkinTextEncoding::kUtf16, text));
    EXPECT_EQ(text, L"\U0001F600");
    // Without a byte order mark the bytes are rejected rather than guessed at, and empty input
    // fails the same way.
    EXPECT_FALSE(DecodeSkinText({'<', 0, 'a', 0}, SkinTextEncoding::kUtf16, text));
    EXPECT_FALSE(DecodeSkinText({}, SkinTextEncoding::kUtf16, text));
}

TEST(SkinDescriptionLoaderTest, LoadsFromTheArchiveUpToTheSizeLimit) {
    const auto archive = OpenFixture();
    ASSERT_NE(archive, nullptr);
    CSkinMarkup markup;
    ASSERT_TRUE(LoadSkinDescription(archive.get(), L"", L"ExitTipWnd.xml", SkinTextEncoding::kUtf8, markup));
    EXPECT_EQ(markup.Root().name, L"Window");
    ASSERT_FALSE(markup.Root().children.empty());
    // The first child's name attribute shows that non-ASCII UTF-8 text inside the archive survives
    // both decoding and parsing.
    EXPECT_EQ(*markup.Root().children[0].FindAttribute(L"name"), L"微软雅黑");

    // 4194304 bytes, exactly the limit, still loads; the 4194305-byte file below fails, so a size
    // equal to the limit is allowed.
    EXPECT_TRUE(LoadSkinDescription(archive.get(), L"", L"big4194304.xml", SkinTextEncoding::kUtf8, markup));
    EXPECT_EQ(markup.Root().name, L"Window");

    // Each failing name with the message the markup must hold afterwards; a name with a leading
    // slash does not match the archive entry.
    const struct {
        const wchar_t* name;
        const wchar_t* error;
    } failures[] = {
        {L"big4194305.xml", L"File too large"},
        {L"missing.xml", L"Could not find ziped file"},
        {L"/mainWnd.xml", L"Could not find ziped file"},
        {L"res/mainWnd/logo.png", L"Expected start tag"},  // found, but not a description
    };
    for (const auto& c : failures) {
        EXPECT_FALSE(LoadSkinDescription(archive.get(), L"", c.name, SkinTextEncoding::kUtf8, markup))
            << c.name;
        // The same markup object is reused, and each case expects a different message, so every
        // failed load overwrites the previous error.
        EXPECT_EQ(markup.GetLastErrorMessage(), c.error) << c.name;
    }
}

TEST(SkinDescriptionLoaderTest, DataFilesAreLimitedLikeDescriptions) {
    const auto archive = OpenFixture();
    ASSERT_NE(archive, nullptr);
    std::vector<uint8_t> bytes;
    // Backslash separators still find the entry listed under res/mainWnd, and all 75 bytes of the
    // PNG come back.
    ASSERT_TRUE(LoadSkinData(*archive, L"res\\mainWnd\\logo.png", bytes));
    EXPECT_EQ(bytes.size(), 75u);
    ASSERT_TRUE(LoadSkinData(*archive, L"big4194304.xml", bytes));
    EXPECT_EQ(bytes.size(), 4194304u);
    EXPECT_FALSE(LoadSkinData(*archive, L"big4194305.xml", bytes));
    // A failed load clears the buffer, even though the previous call left 4194304 bytes in it.
    EXPECT_TRUE(bytes.empty());
    // An entry that is not in the archive is also a failure.
    EXPECT_FALSE(LoadSkinData(*archive, L"language.json", bytes));
}

class SkinDiskFileTest : public ::testing::Test {
protected:
    // Removes any folder left over from an earlier run before recreating it, so every test starts
    // with an empty folder.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / "lumivane_skin_loader_test";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& name, const std::string& content) {
        // Binary mode writes the bytes exactly as given, keeping the BOM and avoiding newline
        // translation.
        std::ofstream(folder_ / name, std::ios::binary) << content;
    }
    // Appending an empty component makes the returned folder string end in a separator.
    std::wstring Folder() const { return (folder_ / "").wstring(); }

    std::filesystem::path folder_;
};

TEST_F(SkinDiskFileTest, LoadsFromTheResourceFolderUpToTheSizeLimit) {
    Write("ok.xml", "\xEF\xBB\xBF<Window caption=\"0,0,0,40\"/>");
    Write("empty.xml", "");
    // 8 bytes of <Window> plus kMaxSkinFileSize − 17 spaces plus 9 bytes of </Window> add up to
    // exactly kMaxSkinFileSize; over.xml is one byte longer.
    Write("limit.xml", "<Window>" + std::string(kMaxSkinFileSize - 17, ' ') + "</Window>");
    Write("over.xml", "<Window>" + std::string(kMaxSkinFileSize - 16, ' ') + "</Window>");
    Write("bad.xml", "<Window>");

    CSkinMarkup markup;
    // A null archive makes the loader read the file from the given folder on disk.
    ASSERT_TRUE(LoadSkinDescription(nullptr, Folder(), L"ok.xml", SkinTextEncoding::kUtf8, markup));
    EXPECT_EQ(*markup.Root().FindAttribute(L"caption"), L"0,0,0,40");
    EXPECT_TRUE(LoadSkinDescription(nullptr, Folder(), L"limit.xml", SkinTextEncoding::kUtf8, markup));

    // Disk failures report their own messages: a missing file is "Error opening file" rather than
    // the archive's not-found text, and an unclosed root fails while parsing.
    const struct {
        const wchar_t* name;
        const wchar_t* error;
    } failures[] = {
        {L"missing.xml", L"Error opening file"},
        {L"empty.xml", L"File is empty"},
        {L"over.xml", L"File too large"},
        {L"bad.xml", L"Expected end-tag start"},
    };
    for (const auto& c : failures) {
        EXPECT_FALSE(LoadSkinDescription(nullptr, Folder(), c.name, SkinTextEncoding::kUtf8, markup))
            << c.name;
        EXPECT_EQ(markup.GetLastErrorMessage(), c.error) << c.name;
    }
}

}  // namespace
