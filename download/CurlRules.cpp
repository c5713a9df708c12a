/*
 * Decision rules for CurlClient's transfer: accepted lengths, the retry budget, Content-Range
 * parsing, whether an answer fits the side file, how a 416 or a short body is judged, stall
 * detection and the progress percentage. None of them touches files or the network; RetryBudget
 * and StallRule are the only ones that keep state between calls.
 */
#include "download/CurlRules.h"

#include <charconv>

namespace CurlRules {

bool IsAcceptedLength(double length) {
    return length >= kMinimumLength && length <= kMaximumLength;
}

bool RetryBudget::Spend(int result) {
    // A partial file costs 1 and any other failure 2, so partial files get twice as many retries;
    // false once nothing is left.
    left_ -= result == kPartialFile ? 1 : 2;
    return left_ > 0;
}

// "bytes 1048576-2097151/4194304" gives 1048576; a missing "bytes " prefix, a missing or signed
// number, or no '-' after the number gives nullopt.
std::optional<int64_t> ContentRangeStart(std::string_view value) {
    constexpr std::string_view unit = "bytes ";
    if (value.substr(0, unit.size()) != unit) {
        return std::nullopt;
    }
    value.remove_prefix(unit.size());
    int64_t first = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), first);
    // from_chars takes a sign, which no byte position has.
    if (error != std::errc() || end == value.data() || end == value.data() + value.size() || *end != '-' ||
        first < 0) {
        return std::nullopt;
    }
    return first;
}

// With resumeFrom 500, a 206 starting at 500 fits, while a 200 is refused because it would append
// the whole body after the kept bytes.
bool AnswerFitsSideFile(long status, std::optional<int64_t> rangeStart, int64_t resumeFrom) {
    const int64_t offset = resumeFrom > 0 ? resumeFrom : 0;
    if (status == 0) {
        return true;
    }
    if (status == 206) {
        return rangeStart.has_value() && *rangeStart == offset;
    }
    return status == 200 && offset == 0;
}

int ResultAfterUnsatisfiable(int result, long status, int64_t resumeFrom, int64_t sideFileSize,
                             double fileLength) {
    if (status != kRangeNotSatisfiable || resumeFrom <= 0 || (result != 0 && result != kHttpError)) {
        return result;
    }
    return static_cast<double>(sideFileSize) == fileLength ? 0 : kRangeError;
}

void StallRule::Restart(uint64_t nowMs) {
    lastBytes_ = 0;
    lastBytesMs_ = nowMs;
    stalled_ = false;
}

// Once stalled, it stays stalled until Restart.
bool StallRule::Moving(int64_t received, uint64_t nowMs) {
    if (stalled_)
        return false;
    if (received > lastBytes_) {
        lastBytes_ = received;
        lastBytesMs_ = nowMs;
    } else if (nowMs - lastBytesMs_ >= static_cast<uint64_t>(kStallSeconds) * 1000u) {
        stalled_ = true;
    }
    return !stalled_;
}

// 9 MiB on disk of a 10 MiB length gives kPartialFile, and more than the length gives kRangeError.
int ResultAfterBody(int result, int64_t sideFileSize, double fileLength) {
    if (result != 0 || fileLength <= 0.0 || sideFileSize < 0)
        return result;
    const double size = static_cast<double>(sideFileSize);
    if (size < fileLength)
        return kPartialFile;
    return size > fileLength ? kRangeError : 0;
}

double ProgressPercent(double fileLength, int64_t resumeFrom, int64_t now, int64_t total) {
    // Above the minimum length, the probed length is the base; otherwise libcurl's own total is
    // used.
    if (fileLength > kMinimumLength) {
        const double earlier = resumeFrom > 0 ? static_cast<double>(resumeFrom) : 0.0;
        return (earlier + static_cast<double>(now)) / fileLength * 100.0;
    }
    if (now <= 0 || total <= 0) {
        return 0.0;
    }
    return static_cast<double>(now) * 100.0 / static_cast<double>(total);
}

}  // namespace CurlRules
