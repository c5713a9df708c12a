/*
 * Tests CSkinArchive against a fixture archive that is compiled into the test as a byte array. The
 * tests cover opening from memory and from disk, listing entries, lookup that ignores letter case
 * and the kind of separator, reading an entry into a buffer the caller supplies, and closing. Each
 * test opens its own archive from a fresh copy of the fixture bytes, so no archive state passes
 * from one test to another. The last tests feed in non-archive, truncated, corrupted and
 * oversize-item inputs. Opening must then either return null or give only entries whose data agree
 * with the untouched fixture.
 */
#include "duilib/SkinArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/duilib/SkinFixtureArchive.h"

using namespace DuiLib;

namespace {

// Takes a private copy of the fixture, so a test can flip or cut bytes without touching the shared
// array.
std::vector<uint8_t> FixtureBytes() {
    return std::vector<uint8_t>(TestFixtures::kSkinArchive,
                                TestFixtures::kSkinArchive + TestFixtures::kSkinArchiveSize);
}

// Returns null if the fixture cannot be opened; every caller checks for that with ASSERT_NE before
// using the archive.
std::unique_ptr<CSkinArchive> OpenFixture() {
    const std::vector<uint8_t> bytes = FixtureBytes();
    return CSkinArchive::OpenMemory(bytes.data(), bytes.size());
}

// Matches names exactly as stored, letter case and '/' included, unlike Find. Returns null when no
// entry matches, so the callers that dereference the result at once rely on the name being
// present.
const SkinArchiveEntry* EntryNamed(const CSkinArchive& archive, const std::wstring& name) {
    for (const SkinArchiveEntry& entry : archive.Entries()) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

TEST(SkinArchiveTest, ListsEveryFileButNoFolder) {
    const auto archive = OpenFixture();
    ASSERT_NE(archive, nullptr);
    std::vector<std::wstring> names;
    for (const SkinArchiveEntry& entry : archive->Entries()) {
        names.push_back(entry.name);
        // nameLength counts the terminating null: "mainWnd.xml" has 11 characters, so its
        // nameLength is 12.
        EXPECT_EQ(entry.nameLength, entry.name.size() + 1) << entry.name;
        EXPECT_EQ(entry.size, entry.data.size()) << entry.name;
    }
    // Sorting makes the comparison independent of the order in which the archive stores its
    // entries. Only the five files appear, so folders such as res/mainWnd get no entry.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"big4194304.xml", L"big4194305.xml", L"exitTipWnd.xml",
                                                L"mainWnd.xml", L"res/mainWnd/logo.png"}));
    // The two large entries sit on either side of 4194304 bytes (4 MiB). The 4194305-byte one must
    // arrive whole, so its last 9 bytes are the closing "</Window>".
    const SkinArchiveEntry* big = EntryNamed(*archive, L"big4194305.xml");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->size, 4194305u);
    EXPECT_EQ(std::string(big->data.end() - 9, big->data.end()), "</Window>");
    const SkinArchiveEntry* logo = EntryNamed(*archive, L"res/mainWnd/logo.png");
    ASSERT_NE(logo, nullptr);
    // Bytes 1 to 3 of a PNG file are the letters of its signature, so this shows the entry holds
    // the image data and not some other entry's bytes.
    EXPECT_EQ(std::string(logo->data.begin() + 1, logo->data.begin() + 4), "PNG");
}

TEST(SkinArchiveTest, FindComparesWholeNamesIgnoringCaseAndSeparator) {
    const auto archive = OpenFixture();
    ASSERT_NE(archive, nullptr);
    const uint32_t exitIndex = EntryNamed(*archive, L"exitTipWnd.xml")->index;
    const uint32_t logoIndex = EntryNamed(*archive, L"res/mainWnd/logo.png")->index;
    // A lookup must match a whole stored name after only letter case is folded and '\\' is treated
    // as '/'. A leading "/" or "./", a doubled separator, a name cut short or with a trailing
    // space, a folder path and the empty name all miss.
    const struct {
        const wchar_t* name;
        bool found;
        uint32_t index;
    } cases[] = {
        {L"exitTipWnd.xml", true, exitIndex},
        {L"ExitTipWnd.xml", true, exitIndex},
        {L"EXITTIPWND.XML", true, exitIndex},
        {L"res/mainWnd/logo.png", true, logoIndex},
        {L"res\\mainWnd\\logo.png", true, logoIndex},
        {L"RES\\MAINWND/LOGO.PNG", true, logoIndex},
        {L"/exitTipWnd.xml", false, 0},
        {L"./exitTipWnd.xml", false, 0},
        {L"res//mainWnd/logo.png", false, 0},
        {L"exitTipWnd.xm", false, 0},
        {L"exitTipWnd.xml ", false, 0},
        {L"res/mainWnd", false, 0},
        {L"res/emptyFolder", false, 0},
        {L"", false, 0},
    };
    for (const auto& c : cases) {
        // The index is compared only when the lookup succeeds, so the starting value matters only
        // if Find reports success without setting it.
        uint32_t index = 12345;
        uint64_t size = 0;
        // Find returns 0 on success and a nonzero value on failure, and fills in index and size
        // only on success.
        const int result = archive->Find(c.name, index, size);
        EXPECT_EQ(result == 0, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.name;
            EXPECT_GT(size, 0u) << c.name;
        }
    }
}

TEST(SkinArchiveTest, ReadCopiesTheWholeEntry) {
    const auto archive = OpenFixture();
    ASSERT_NE(archive, nullptr);
    uint32_t index = 0;
    uint64_t size = 0;
    // This asks for "MainWnd.xml" while the stored name is "mainWnd.xml", so reading also goes
    // through the case-folding lookup.
    ASSERT_EQ(archive->Find(L"MainWnd.xml", index, size), 0);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(size));
    ASSERT_EQ(archive->Read(index, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(buffer, EntryNamed(*archive, L"mainWnd.xml")->data);
    EXPECT_NE(std::string(buffer.begin(), buffer.end()).find("<Window size=\"600,400\">"), std::string::npos);

    EXPECT_NE(archive->Read(index, buffer.data(), buffer.size() - 1), 0);  // too small: refused
    // Index 9999 is far past the five entries and must fail rather than read out of range.
    EXPECT_NE(archive->Read(9999, buffer.data(), buffer.size()), 0);

    // After Close the table is empty and lookups fail, even for a name that was found before.
    archive->Close();
    EXPECT_TRUE(archive->Entries().empty());
    EXPECT_NE(archive->Find(L"mainWnd.xml", index, size), 0);
}

TEST(SkinArchiveTest, OpenFileReadsTheSameArchiveFromDisk) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "lumivane_skin_archive_test.7z";
    {
        // The inner scope closes the stream, so all the bytes are on disk before OpenFile reads
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(TestFixtures::kSkinArchive),
                  static_cast<std::streamsize>(TestFixtures::kSkinArchiveSize));
    }
    const auto archive = CSkinArchive::OpenFile(path.wstring());
    // The file is removed straight after opening, yet the table still lists all five entries.
    // Opening the same path again then fails because the file is gone.
    std::filesystem::remove(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->Entries().size(), 5u);
    EXPECT_EQ(CSkinArchive::OpenFile(path.wstring()), nullptr);  // gone now
}

TEST(SkinArchiveTest, NotAnArchiveFailsToOpen) {
    // Plain text, a null pointer with size 0, and valid bytes with size 0 must all give null.
    const std::string text = "just some text, not 7z";
    EXPECT_EQ(CSkinArchive::OpenMemory(text.data(), text.size()), nullptr);
    EXPECT_EQ(CSkinArchive::OpenMemory(nullptr, 0), nullptr);
    const std::vector<uint8_t> bytes = FixtureBytes();
    EXPECT_EQ(CSkinArchive::OpenMemory(bytes.data(), 0), nullptr);
}

TEST(SkinArchiveTest, TruncatedArchivesFailOrStopWithoutCrashing) {
    const std::vector<uint8_t> bytes = FixtureBytes();
    // Kept lengths of 31 and 32 bytes fall just inside and exactly at the end of the 32-byte
    // signature header that the corruption test treats separately. The half-length and
    // one-byte-short cuts lose the end of the archive.
    for (std::size_t keep : {std::size_t{1}, std::size_t{6}, std::size_t{31}, std::size_t{32},
                             bytes.size() / 2, bytes.size() - 1}) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        const auto archive = CSkinArchive::OpenMemory(cut.data(), cut.size());
        // The header sits at the end, so a cut archive has no database.
        EXPECT_EQ(archive, nullptr) << keep;
    }
}

TEST(SkinArchiveTest, CorruptedBytesFailOrStopWithoutCrashing) {
    const std::vector<uint8_t> good = FixtureBytes();
    const auto reference = OpenFixture();
    ASSERT_NE(reference, nullptr);
    // Every byte of the signature header and of the trailing database, and a sample of the
    // packed data (each of those costs a decode of the whole solid block), flipped in all bits.
    const std::size_t databaseStart = good.size() > 256 ? good.size() - 256 : 0;
    // Chosen positions: all of bytes 0 to 31, the last 256 bytes (or every byte if the archive is
    // no longer than that) and each multiple of 61. For a 10000-byte archive that gives 0 to 31,
    // 9744 to 9999, and 0, 61, 122 and so on in between.
    std::vector<std::size_t> positions;
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        if (pos < 32 || pos >= databaseStart || pos % 61 == 0) {
            positions.push_back(pos);
        }
    }
    for (const std::size_t pos : positions) {
        std::vector<uint8_t> bad = good;
        // XOR with 0xFF flips all eight bits of the chosen byte.
        bad[pos] ^= 0xFF;
        const auto archive = CSkinArchive::OpenMemory(bad.data(), bad.size());
        // Refusing to open is an accepted outcome; only archives that do open are checked further.
        if (!archive) {
            continue;
        }
        // Whatever opened must be real content: the packed data is checked by CRC.
        for (const SkinArchiveEntry& entry : archive->Entries()) {
            EXPECT_EQ(entry.size, entry.data.size()) << pos;
            const SkinArchiveEntry* same = EntryNamed(*reference, entry.name);
            // Only an entry whose name and size both match the reference is compared byte for
            // byte. An entry whose name was damaged is still checked for size matching its data.
            if (same != nullptr && same->size == entry.size) {
                EXPECT_EQ(entry.data, same->data)
                    << pos << " " << std::string(entry.name.begin(), entry.name.end());
            }
        }
    }
}

// The listing stops at the oversize item. The entry before it, first.txt, is kept whole, and the
// oversize entry is neither listed nor found by Find.
TEST(SkinArchiveTest, OversizeItemEndsTheTableBeforeAnythingIsAllocatedForIt) {
    const auto archive =
        CSkinArchive::OpenMemory(TestFixtures::kOversizeArchive, TestFixtures::kOversizeArchiveSize);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Entries().size(), 1u);
    EXPECT_EQ(archive->Entries()[0].name, L"first.txt");
    EXPECT_EQ(std::string(archive->Entries()[0].data.begin(), archive->Entries()[0].data.end()), "first");
    uint32_t index = 0;
    uint64_t size = 0;
    EXPECT_NE(archive->Find(L"huge.bin", index, size), 0);
}

}  // namespace
