// A distributor's DownloadUrl as a list of addresses, and the cut of a long settings value.
#include <cstdlib>
#include <string>

#include "download/MirrorList.h"
#include "tests/fuzz/FuzzText.h"

namespace {

bool HasOuterSpace(const std::wstring& address) {
    auto space = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
    };
    return !address.empty() && (space(address.front()) || space(address.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::wstring text = FuzzText(data, size);
    const MirrorList::Addresses split = MirrorList::Split(text);
    if (split.addresses.empty() || split.addresses.size() > MirrorList::kMaxAddresses)
        std::abort();
    const bool isList = text.find(MirrorList::kSeparator) != std::wstring::npos;
    if (!isList && (split.addresses.size() != 1 || split.addresses[0] != text))
        std::abort();
    if (isList) {
        for (const std::wstring& address : split.addresses) {
            if (address.find(MirrorList::kSeparator) != std::wstring::npos || HasOuterSpace(address) ||
                address.size() > text.size())
                std::abort();
        }
    }

    // The cut never grows the text, keeps a prefix of it and ends before a separator.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{259}, size / 2}) {
        const std::wstring cut = MirrorList::CutToWholeAddresses(text, limit);
        if (text.compare(0, cut.size(), cut) != 0)
            std::abort();
        if (text.size() > limit && cut.size() > limit)
            std::abort();
    }
    return 0;
}
