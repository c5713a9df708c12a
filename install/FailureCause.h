#pragma once
// Why an installation run failed, classified once from its final event: the download's
// result (a libcurl code, a WinHTTP error or an HTTP status, by downloader), whether the
// package failed its digest check, and the runners' events. Silent installations turn the
// cause into their exit code; both modes log it. Platform-neutral: no <windows.h>.

#include <cstdint>
#include <string>
#include <string_view>

enum class FailureCause {
    None,               // the product was installed
    ProductRunning,     // the product (or an old uninstaller) runs
    FolderUnusable,     // the install folder cannot be made or is no folder
    DiskFull,           // less free space than the product needs
    NoNetwork,          // the network check found no usable connection
    ServerUnreachable,  // name, connection, proxy or TLS failure
    HttpError,          // the server answered with an HTTP error status
    Stalled,            // the transfer stopped moving (the stall rule)
    DigestMismatch,     // the package did not match its digest, twice
    DownloadFailed,     // any other download failure
    OldVersionStays,    // the old version's uninstaller could not be run or failed
    PackageFailed,      // the package reported a failure or could not be started
    LogUnwritable,      // silent mode: the log file cannot be opened
    AnotherInstaller,   // another installer instance runs
};

// The stable exit codes of silent mode, one per cause (0 for None).
int ExitCodeOf(FailureCause cause);
// "product running" and so on: the cause as the log names it.
const char* FailureCauseName(FailureCause cause);

// What the run's final event said, with what came before it that matters.
struct RunEnd {
    int32_t finalCode = 0;        // the run's deciding event
    double value = 0.0;           // its value: the downloader's result for a failed download
    long downloadType = 1;        // 2 WinHTTP, 3 multi-part libcurl, else single-stream libcurl
    bool digestMismatch = false;  // a digest check failed during the run
    // For a download that failed without a code of its own (a length that could not be
    // found, a multi-part probe that failed): what the address's probe saw.
    int probeResult = 0;  // libcurl's code
    long httpStatus = 0;  // the answer's status
};

// Notes one event of the run in end: a failed digest check, and the run's first final
// event with its value (later ones do not change it). True when this event was that one.
bool NoteRunEvent(RunEnd& end, int32_t code, double value, std::wstring_view text);

FailureCause ClassifyRunEnd(const RunEnd& end);

// Whether a downloader's error text (DL_CODE_ERROR) tells of a package that did not match
// its digest, rather than of an address without one.
bool IsDigestMismatchText(std::wstring_view text);
