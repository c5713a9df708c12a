/*
 * Turns a '|'-separated DownloadUrl into at most kMaxAddresses trimmed addresses, and cuts an
 * overlong value back to whole addresses.
 */
#include "download/MirrorList.h"

#include "utils/StringUtils.h"

namespace MirrorList {

Addresses Split(std::wstring_view text) {
    Addresses result;
    if (text.find(kSeparator) == std::wstring_view::npos) {
        result.addresses.emplace_back(text);
        return result;
    }
    std::size_t begin = 0;
    // The loop runs until begin passes the size, so a trailing separator yields one last empty
    // item, which is skipped; e.g. "a||b|" gives just a and b.
    while (begin <= text.size()) {
        std::size_t end = text.find(kSeparator, begin);
        if (end == std::wstring_view::npos)
            end = text.size();
        std::wstring address = Utils::Trim(text.substr(begin, end - begin));
        if (!address.empty()) {
            if (result.addresses.size() < kMaxAddresses)
                result.addresses.push_back(std::move(address));
            else
                ++result.dropped;
        }
        begin = end + 1;
    }
    // Reached only when every item was blank, e.g. " | "; the one empty address keeps the list
    // non-empty.
    if (result.addresses.empty())
        result.addresses.emplace_back();
    return result;
}

std::wstring CutToWholeAddresses(std::wstring_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::wstring(text);
    const std::wstring_view kept = text.substr(0, limit);
    // A separator right at the cut means the next address was lost whole, not cut.
    if (text[limit] == kSeparator)
        return std::wstring(kept);
    const std::size_t separator = kept.rfind(kSeparator);
    if (separator == std::wstring_view::npos)
        return std::wstring(kept);
    return std::wstring(kept.substr(0, separator));
}

}  // namespace MirrorList
