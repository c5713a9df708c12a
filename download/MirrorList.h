#pragma once
// A distributor may give several addresses of the same package in DownloadUrl, separated by
// '|', to be tried in order: a server that is down, blocked or serving a damaged file then
// no longer ends the installation. This is where that text becomes the list of addresses.
// Platform-neutral: no <windows.h>.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace MirrorList {

constexpr wchar_t kSeparator = L'|';
// Each address that fails costs the user its whole retry budget (up to a minute for a
// stalling server), so a longer list only prolongs a hopeless wait; the rest is dropped.
constexpr std::size_t kMaxAddresses = 8;

struct Addresses {
    std::vector<std::wstring> addresses;  // never empty
    std::size_t dropped = 0;              // addresses beyond kMaxAddresses, left out
};

// Text without a separator is one address, exactly as given (spaces included), which is
// what DownloadUrl always meant. Otherwise each item is trimmed of white space, empty items
// are skipped and at most kMaxAddresses are kept; a list without any address gives the one
// empty address, which fails as an empty DownloadUrl does.
Addresses Split(std::wstring_view text);

// A value that a fixed buffer had to cut to `limit` characters: with a list, the last
// address would be a fragment (another host, another file), so the cut goes back to the
// separator before it. A single address is only cut, as before lists existed.
std::wstring CutToWholeAddresses(std::wstring_view text, std::size_t limit);

}  // namespace MirrorList
