// The list of addresses in DownloadUrl: how the text splits, what a single address stays,
// where long lists and cut values end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/MirrorList.h"

namespace {

using Addresses = std::vector<std::wstring>;

TEST(MirrorListTest, SplitsTrimsAndSkipsEmptyItems) {
    const struct {
        const wchar_t* text;
        Addresses addresses;
    } cases[] = {
        // Without a separator the text is the one address, untouched, as DownloadUrl always was.
        {L"http://a/x/p.exe", {L"http://a/x/p.exe"}},
        {L"  http://a/p.exe ", {L"  http://a/p.exe "}},
        {L"", {L""}},
        {L"   ", {L"   "}},
        {L"http://a/${ROUTE}/p.exe", {L"http://a/${ROUTE}/p.exe"}},
        // Lists.
        {L"http://a/p|http://b/p", {L"http://a/p", L"http://b/p"}},
        {L" http://a/p |\thttp://b/p\t| http://c/p", {L"http://a/p", L"http://b/p", L"http://c/p"}},
        {L"http://a/p|", {L"http://a/p"}},
        {L"|http://a/p", {L"http://a/p"}},
        {L"http://a/p||  |http://b/p", {L"http://a/p", L"http://b/p"}},
        {L"http://a/p|http://a/p", {L"http://a/p", L"http://a/p"}},
        {L"http://a/p?x=1 2|b", {L"http://a/p?x=1 2", L"b"}},
        // A list without any address fails as an empty address does.
        {L"|", {L""}},
        {L" | \t |", {L""}},
    };
    for (const auto& c : cases) {
        const MirrorList::Addresses split = MirrorList::Split(c.text);
        EXPECT_EQ(split.addresses, c.addresses) << "[" << testing::PrintToString(std::wstring(c.text)) << "]";
        EXPECT_EQ(split.dropped, 0u);
    }
}

TEST(MirrorListTest, KeepsTheFirstAddressesOfALongList) {
    std::wstring text;
    Addresses all;
    for (int i = 0; i < 1000; ++i) {
        all.push_back(L"http://mirror" + std::to_wstring(i) + L"/p.exe");
        text += all.back() + (i % 3 == 0 ? L" | |" : L"|");
    }
    const MirrorList::Addresses split = MirrorList::Split(text);
    ASSERT_EQ(split.addresses.size(), MirrorList::kMaxAddresses);
    EXPECT_EQ(split.addresses, Addresses(all.begin(), all.begin() + MirrorList::kMaxAddresses));
    EXPECT_EQ(split.dropped, all.size() - MirrorList::kMaxAddresses);

    // Exactly the cap: nothing dropped.
    text.clear();
    for (std::size_t i = 0; i < MirrorList::kMaxAddresses; ++i)
        text += L"|http://m/" + std::to_wstring(i);
    EXPECT_EQ(MirrorList::Split(text).addresses.size(), MirrorList::kMaxAddresses);
    EXPECT_EQ(MirrorList::Split(text).dropped, 0u);

    // One very long address is still one address.
    const std::wstring longAddress = L"http://a/" + std::wstring(100000, L'x');
    EXPECT_EQ(MirrorList::Split(longAddress + L"|b").addresses, (Addresses{longAddress, L"b"}));
}

TEST(MirrorListTest, ACutListEndsWithItsLastWholeAddress) {
    const struct {
        const wchar_t* text;
        std::size_t limit;
        const wchar_t* cut;
    } cases[] = {
        {L"http://a/p", 100, L"http://a/p"},
        {L"http://a/p", 10, L"http://a/p"},
        // A single address is cut where the buffer ends, as before.
        {L"http://a/pppp", 10, L"http://a/p"},
        // A list loses the fragment, and the separator before it.
        {L"http://a/p|http://b/p", 15, L"http://a/p"},
        {L"http://a/p|http://b/p|http://c/p", 25, L"http://a/p|http://b/p"},
        // The cut right before a separator keeps every address before it.
        {L"http://a/p|http://b/p", 10, L"http://a/p"},
        {L"http://a/p|http://b/p", 11, L"http://a/p"},
        // A first address that does not fit is cut as a single one would be.
        {L"http://aaaaaa/p|http://b/p", 10, L"http://aaa"},
        {L"", 0, L""},
        {L"abc", 0, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MirrorList::CutToWholeAddresses(c.text, c.limit), c.cut)
            << testing::PrintToString(std::wstring(c.text)) << " at " << c.limit;
    }
}

}  // namespace
