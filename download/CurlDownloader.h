#pragma once
// The single-stream downloader: CurlClient on the attempt's worker, with a retry budget
// across failed transfers and a check against the digest in the final address (MD5 or
// SHA-256, computed while the bytes arrive). The package that matched stays held
// (download/VerifiedFile.h) until the owner takes it or the next attempt begins.
// Who runs what: the owner constructs, calls Start and destroys; every attempt runs on a
// worker of `attempts_` ("ABDEF"), which sends every event; the owner's answer to
// DL_CODE_RETRY (a new Start) begins the next attempt when this one has returned
// (download/AttemptWorker.h). Who joins whom: `attempts_` joins every worker. Stopping:
// destruction aborts the transfer and ends the pause between transfers, then joins; nothing
// is reported after destruction has begun.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "download/AttemptWorker.h"
#include "download/CurlClient.h"
#include "download/Downloader.h"
#include "utils/InstallEvents.h"
#include "utils/UniqueHandle.h"

class CCurlDownloader : public CDownloader {
public:
    CCurlDownloader(EventCallback callback, const std::wstring& url, const std::wstring& filePath);
    ~CCurlDownloader() override;

    void Start() override;
    void Wait() override;
    DownloadFailure LastFailure() const override {
        return {client.probeResult.load(), client.probeStatus.load()};
    }
    VerifiedFile TakeVerifiedFile() override { return std::move(verified_); }

    // Pause between failed attempts, so a server that refuses quickly is not hammered.
    static constexpr DWORD kRetryPauseMs = 500;

private:
    void dlThreadFun();
    static void OnProgress(void* owner, double speed, double percent);
    void Send(int32_t code, double value, const wchar_t* text);
    bool PauseBeforeRetry();
    void CheckDigestAndReport();

    EventCallback callback;
    std::wstring filePath;
    std::wstring url;
    CurlClient client;
    bool retried = false;    // only attempts touch it, one at a time
    VerifiedFile verified_;  // the attempts, and the owner in DL_CODE_SUCCESS or after Wait

    std::atomic<bool> stopping_{false};
    Utils::UniqueHandle stopEvent_;
    AttemptWorker attempts_;  // last: its workers use everything above
};
