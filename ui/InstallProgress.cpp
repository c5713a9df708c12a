/*
 * Progress-bar arithmetic and text formatting: callers turn download or install reports into a
 * percentage, pick a format, then fill it with FormatProgressText.
 */
#include "ui/InstallProgress.h"

#include <algorithm>

#include "utils/NumberText.h"
#include "utils/StringUtils.h"

namespace InstallProgress {

int DownloadPercent(double value, double downloadScale) {
    return Utils::TruncateToInt32(value * downloadScale * 100);
}

double NextInstallShare(double share, double value) {
    // Example: share 0.5, value 0.3 gives 0.65. Share 0.9 is capped at 0.95, and a value of 0.97
    // then wins.
    share = std::min(share + 0.15, 0.95);
    return value > share ? value : share;
}

int InstallPercent(double share, double downloadScale) {
    // Example: scale 0.3, share 0.5 gives (0.7 × 0.5 + 0.3) × 100 = 65.
    return Utils::TruncateToInt32(((1 - downloadScale) * share + downloadScale) * 100);
}

std::wstring_view ChooseProgressFormat(std::wstring_view skinFormat, double elapsedSeconds) {
    if (!skinFormat.empty())
        return skinFormat;
    return elapsedSeconds <= kPatienceSeconds ? kPatientFormat : kVeryPatientFormat;
}

std::wstring FormatProgressText(std::wstring_view format, int percent) {
    std::wstring text;
    for (std::size_t at = 0; at < format.size(); ++at) {
        // A lone "%" at the very end is not a directive and is copied as is.
        const bool directive = format[at] == L'%' && at + 1 < format.size();
        if (directive && format[at + 1] == L'%') {
            text += L'%';
            ++at;
        } else if (directive && (format[at + 1] == L'd' || format[at + 1] == L'i')) {
            text += Utils::SignedDecimalText(percent);
            ++at;
        } else {
            text += format[at];
        }
    }
    // Keeps at most 249 characters, leaving room for the terminating null.
    if (text.size() >= kTextBufferChars)
        text.resize(kTextBufferChars - 1);
    return text;
}

}  // namespace InstallProgress
