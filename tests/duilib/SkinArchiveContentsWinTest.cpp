// The skin archive this program really carries (resource ZIPRES 147, packed from res/skin at
// build time): every description is found under the name the windows ask for, every image
// the descriptions name is found as written (backslashes, any letter case) and decodes, and
// the process opens it once for all its windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "duilib/ImageAttribute.h"
#include "duilib/ImagePixels.h"
#include "duilib/SkinArchive.h"
#include "duilib/SkinDescriptionLoader.h"
#include "duilib/SkinHostWindow.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinMarkup.h"
#include "duilib/SkinSnapshot.h"
#include "utils/TextConversion.h"

namespace {

using DuiLib::CSkinArchive;
using DuiLib::CSkinManagerUI;

// The names the installer's windows give their descriptions.
const wchar_t* const kDescriptions[] = {L"MainWnd.xml",        L"ExitTipWnd.xml",
                                        L"MessageBox1Wnd.xml", L"MessageBox2Wnd.xml",
                                        L"NetworkTipWnd.xml",  L"InstalledPathTipWnd.xml"};

// The frame-sequence label formats its frame names from this pattern, 0 to count - 1.
constexpr wchar_t kFramePattern[] = L"res\\mainWnd\\installBtnAnimate\\%.3d.png";
constexpr int kFrameCount = 91;

std::string Narrow(const std::wstring& text) {
    return Utils::ToNarrow(text, Utils::kCodePageUtf8);
}

// An archive of its own over the resource bytes, apart from the process-wide one.
std::unique_ptr<CSkinArchive> OpenOwnResource() {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(DuiLib::kSkinArchiveResourceId),
                                     DuiLib::kSkinArchiveResourceType);
    if (!resource)
        return nullptr;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, resource);
    return bytes && size > 0 ? CSkinArchive::OpenMemory(bytes, size) : nullptr;
}

bool IsImageAttribute(const std::wstring& name) {
    return name.size() >= 5 && name.compare(name.size() - 5, 5, L"image") == 0;
}

// The file names of every image the description's elements name, frame names expanded.
void CollectImageNames(const DuiLib::MarkupNode& node, std::set<std::wstring>& names) {
    for (const auto& [name, value] : node.attributes) {
        if (!IsImageAttribute(name) || value.empty())
            continue;
        if (name == L"sequencebkimage") {
            const std::wstring* count = node.FindAttribute(L"sequencecount");
            const int frames = count ? std::stoi(*count) : 0;
            for (int frame = 0; frame < frames; ++frame) {
                wchar_t formatted[MAX_PATH];
                std::swprintf(formatted, MAX_PATH, value.c_str(), frame);
                names.insert(formatted);
            }
            continue;
        }
        const DuiLib::ImageAttribute attr = DuiLib::ParseImageAttribute(value);
        if (!attr.isColor && attr.resType.empty() && !attr.file.empty())
            names.insert(attr.file);
    }
    for (const DuiLib::MarkupNode& child : node.children)
        CollectImageNames(child, names);
}

class EmbeddedSkinArchive : public testing::Test {
protected:
    static void SetUpTestSuite() { archive_ = OpenOwnResource().release(); }
    static void TearDownTestSuite() {
        delete archive_;
        archive_ = nullptr;
    }
    static CSkinArchive* archive_;
};

CSkinArchive* EmbeddedSkinArchive::archive_ = nullptr;

TEST_F(EmbeddedSkinArchive, FindsEveryDescriptionByTheNameItsWindowUses) {
    ASSERT_NE(archive_, nullptr) << "no readable ZIPRES 147 resource in windows_tests.exe";
    for (const wchar_t* name : kDescriptions) {
        DuiLib::CSkinMarkup markup;
        EXPECT_TRUE(DuiLib::LoadSkinDescription(archive_, L"", name, DuiLib::SkinTextEncoding::kUtf8, markup))
            << Narrow(name) << ": " << Narrow(markup.GetLastErrorMessage());
        EXPECT_EQ(markup.Root().name, L"Window") << Narrow(name);
    }
}

TEST_F(EmbeddedSkinArchive, HoldsEveryImageTheDescriptionsNameAsWritten) {
    ASSERT_NE(archive_, nullptr);
    std::set<std::wstring> names;
    for (const wchar_t* description : kDescriptions) {
        DuiLib::CSkinMarkup markup;
        ASSERT_TRUE(
            DuiLib::LoadSkinDescription(archive_, L"", description, DuiLib::SkinTextEncoding::kUtf8, markup))
            << Narrow(description);
        CollectImageNames(markup.Root(), names);
    }
    // The frames of the progress animation come from its pattern, not from image attributes.
    for (int frame = 0; frame < kFrameCount; ++frame) {
        wchar_t formatted[MAX_PATH];
        std::swprintf(formatted, MAX_PATH, kFramePattern, frame);
        EXPECT_EQ(names.count(formatted), 1u) << Narrow(formatted) << " is not a frame of the skin's pattern";
    }
    for (const std::wstring& name : names) {
        EXPECT_NE(name.find(L'\\'), std::wstring::npos)
            << Narrow(name) << " is not written as the skins write";
        uint32_t index = 0;
        uint64_t size = 0;
        if (archive_->Find(name, index, size) != 0) {
            ADD_FAILURE() << Narrow(name) << " is not in the archive";
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
        ASSERT_EQ(archive_->Read(index, bytes.data(), bytes.size()), 0) << Narrow(name);
        DuiLib::DecodedImage image;
        EXPECT_TRUE(DuiLib::DecodeSkinImage(bytes.data(), bytes.size(), false, 0, image))
            << Narrow(name) << " does not decode";
    }
}

// The process opens the archive once; every later window uses that one table.
TEST(EmbeddedSkinArchiveSharing, ASecondWindowNeitherCopiesNorReopensTheArchive) {
    ASSERT_TRUE(DuiLib::OpenEmbeddedSkinArchive(::GetModuleHandleW(nullptr)));
    const CSkinArchive* opened = CSkinManagerUI::GetArchive();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(CSkinManagerUI::GetArchiveName(), L"membuffer");
    EXPECT_TRUE(CSkinManagerUI::IsArchiveKeptOpen());
    const std::size_t entries = opened->Entries().size();

    // Bytes that are no archive at all: were they opened, the archive would be gone.
    const char notAnArchive[] = "not a 7z archive";
    EXPECT_TRUE(CSkinManagerUI::SetArchiveMemory(notAnArchive, sizeof notAnArchive));
    EXPECT_TRUE(DuiLib::OpenEmbeddedSkinArchive(::GetModuleHandleW(nullptr)));
    EXPECT_EQ(CSkinManagerUI::GetArchive(), opened);
    EXPECT_EQ(opened->Entries().size(), entries);

    // Two windows at once; each loads the icon into its own cache from the one archive.
    const DuiLib::ImageAttribute icon = DuiLib::ParseImageAttribute(L"res\\MessageBoxWnd\\question.png");
    std::vector<uint8_t> stored;
    uint32_t index = 0;
    uint64_t size = 0;
    ASSERT_EQ(opened->Find(icon.file, index, size), 0);
    stored.resize(static_cast<std::size_t>(size));
    ASSERT_EQ(opened->Read(index, stored.data(), stored.size()), 0);
    DuiLib::DecodedImage expected;
    ASSERT_TRUE(DuiLib::DecodeSkinImage(stored.data(), stored.size(), false, 0, expected));

    DuiLib::CSkinHostWindow first;
    DuiLib::CSkinHostWindow second;
    ASSERT_TRUE(first.Create(1, 1) && first.Load(L"ExitTipWnd.xml"));
    ASSERT_TRUE(second.Create(1, 1) && second.Load(L"ExitTipWnd.xml"));
    EXPECT_EQ(CSkinManagerUI::GetArchive(), opened);
    const DuiLib::SkinImage* firstIcon = first.Manager().GetImage(icon);
    const DuiLib::SkinImage* secondIcon = second.Manager().GetImage(icon);
    ASSERT_NE(firstIcon, nullptr);
    ASSERT_NE(secondIcon, nullptr);
    EXPECT_NE(firstIcon, secondIcon) << "image caches belong to their windows";
    for (const DuiLib::SkinImage* image : {firstIcon, secondIcon}) {
        DIBSECTION section{};
        ASSERT_EQ(::GetObjectW(image->bitmap.get(), sizeof(section), &section),
                  static_cast<int>(sizeof(section)));
        ASSERT_EQ(image->width, expected.width);
        ASSERT_EQ(image->height, expected.height);
        const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
        EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(), pixels));
    }
}

}  // namespace
