#pragma once
// The one contract of the three downloaders: built with (callback, address, target path),
// one operation that starts an attempt and returns at once. Outcomes reach the owner only as
// events (utils/InstallEvents.h).
// Who runs what: the owner constructs, calls Start and destroys; each attempt runs on a
// worker of the downloader's AttemptWorker (download/AttemptWorker.h), which reports every
// event of the attempt, DL_CODE_START first and one final event (DL_CODE_SUCCESS, DL_CODE_FAIL
// or DL_CODE_RETRY) last. The owner may call Start from inside any of those events; the new
// attempt begins once the current one has reported its outcome.
// Who joins whom and how it stops: Wait joins every attempt, a successor asked for from an
// event included, and stops nothing. Destruction wakes the running attempt (aborts its
// transfer, ends its pauses) and joins every thread the downloader started; nothing is
// reported once destruction has begun.
// A thread that cannot be started still ends in an event: DL_CODE_FAIL with kNoThread, on the
// thread that called Start.

#include "download/VerifiedFile.h"

// What the address's probe learnt when a download failed without a transfer result of its
// own (a length that could not be found is reported as such): the probe's libcurl result
// and the server's HTTP status. Read by the owner once DL_CODE_FAIL has arrived.
struct DownloadFailure {
    int probeResult = 0;  // libcurl's code of the probe, 0 when it completed
    long httpStatus = 0;  // the probe's answer, 0 when none came
};

class CDownloader {
public:
    // The value of DL_CODE_FAIL (and of DL_CODE_RETRY for a part of the multi-part downloader)
    // when the system refused to start a thread.
    static constexpr int kNoThread = -999;

    CDownloader() = default;
    virtual ~CDownloader() = default;
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    virtual void Start() = 0;

    // Waits until no worker of an earlier Start is left, without stopping anything; the
    // downloader can be started again afterwards. From the owner's thread only.
    virtual void Wait() = 0;

    // See DownloadFailure; empty for a downloader whose failure values say it all.
    virtual DownloadFailure LastFailure() const { return {}; }

    // The package of the attempt that ended in DL_CODE_SUCCESS, held open since its digest
    // matched (download/VerifiedFile.h); the caller keeps it until the package has started.
    // Empty for a downloader that checks no digest, and once taken. From inside
    // DL_CODE_SUCCESS, or on the owner's thread after Wait. The next attempt, and
    // destruction, close a package nobody took.
    virtual VerifiedFile TakeVerifiedFile() { return {}; }
};
