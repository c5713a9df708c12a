#pragma once
// The decisions of the curl transfers that need no network: which lengths are fetched, how
// many attempts a failure pattern gets, what a resumed answer must look like, whether a
// finished body is whole, when a transfer has stalled, and how far along it is. Kept apart so
// that each rule is tested as a table. The stall rule serves both curl downloaders; the rest
// is the single-stream download's (the multi-part one has MultiPartRules).

#include <cstdint>
#include <optional>
#include <string_view>

namespace CurlRules {

// libcurl results the rules look at.
constexpr int kPartialFile = 18;         // CURLE_PARTIAL_FILE: the body ended early
constexpr int kRangeError = 33;          // CURLE_RANGE_ERROR: the server would not resume
constexpr int kHttpError = 22;           // CURLE_HTTP_RETURNED_ERROR
constexpr int kWriteError = 23;          // CURLE_WRITE_ERROR: the body could not be stored
constexpr int kStalled = 28;             // CURLE_OPERATION_TIMEDOUT: the result of a stalled transfer
constexpr int kBadContentEncoding = 61;  // CURLE_BAD_CONTENT_ENCODING: an encoded body
constexpr long kRangeNotSatisfiable = 416;

// The stall rule: a transfer that receives no new byte for five seconds ends with kStalled,
// so a server that stops sending hands control back to the retry budget instead of trapping
// the user on the progress page. libcurl's own low-speed check (below one byte per second
// over the same time, kept as a second guard) averages over a window and so notices a stall
// only several seconds late; this rule is measured from the progress calls.
constexpr long kStallBytesPerSecond = 1;
constexpr long kStallSeconds = 5;

class StallRule {
public:
    // A new transfer begins at nowMs (a millisecond tick).
    void Restart(uint64_t nowMs);
    // One progress call: `received` bytes so far. False, from then on, once no new byte has
    // come for kStallSeconds.
    bool Moving(int64_t received, uint64_t nowMs);
    bool Stalled() const { return stalled_; }

private:
    int64_t lastBytes_ = 0;
    uint64_t lastBytesMs_ = 0;
    bool stalled_ = false;
};

// A package below 1 MiB is an error page, not the package. The single-stream download counts
// in 64 bits throughout, so the ceiling of 2 GiB - 1 is no limit of its own: no package of
// ours comes near it, a server that claims more is lying and would fill the disk, and the
// multi-part download (whose offsets are 32-bit) cannot fetch more either. Such a length is
// refused before anything is written.
constexpr double kMinimumLength = 1048576.0;
constexpr double kMaximumLength = 2147483647.0;
bool IsAcceptedLength(double length);

// Twelve points; an early end of the body (which the next attempt resumes) costs one,
// anything else two. Spend answers whether another attempt may follow this failure.
class RetryBudget {
public:
    bool Spend(int result);
    int Left() const { return left_; }

private:
    int left_ = 12;
};

// The first byte of "bytes a-b/total" (or "bytes a-b/*"); nothing for anything else,
// "bytes */total" included.
std::optional<int64_t> ContentRangeStart(std::string_view value);

// Whether an answer's body may be appended to a side file that holds resumeFrom bytes:
// a fresh transfer takes a 200 or a 206 from byte 0; a resumed one only a 206 that starts
// exactly where the side file ends. Anything else would splice foreign bytes into the
// package. Status 0 is a "file:///" address, where libcurl seeks to the offset itself.
bool AnswerFitsSideFile(long status, std::optional<int64_t> rangeStart, int64_t resumeFrom);

// A resumed transfer answered 416 (libcurl reports it as 22, or as success): the side
// file is complete when it already holds the whole length, and 0 is the result; otherwise
// the server refused our offset, which is kRangeError. Other outcomes pass unchanged.
int ResultAfterUnsatisfiable(int result, long status, int64_t resumeFrom, int64_t sideFileSize,
                             double fileLength);

// A transfer that libcurl ended cleanly, measured against the length the probe found: a
// body that ended when the connection did (no Content-Length) may have been cut short, and
// such a file is never the package. Shorter than the length is an early end (kPartialFile,
// which the next attempt resumes); longer is not the package at all (kRangeError, which
// starts the side file over). Other results, and an unknown length, pass unchanged.
int ResultAfterBody(int result, int64_t sideFileSize, double fileLength);

// Percentage done for the progress report; 0 means "nothing to report". With a known
// length the side file's earlier bytes count; otherwise libcurl's own totals, which cover
// only the part still to come.
double ProgressPercent(double fileLength, int64_t resumeFrom, int64_t now, int64_t total);

}  // namespace CurlRules
