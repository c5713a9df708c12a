#pragma once
// The downloader of DownloadType 2: one GET through WinHTTP (three send attempts) straight
// into the target file, reporting like the other downloaders. No resume, no digest check;
// an answer without Content-Length, cut short or compressed is a failure (WinHttpClient).
// Who runs what: the owner constructs, calls Start and destroys; every attempt runs on a
// worker of `attempts_` ("ABDEF") with its WinHttpClient on that worker's stack, and sends
// every event; a Start from inside an event begins the next attempt when this one has
// returned (download/AttemptWorker.h). Who joins whom: `attempts_` joins every worker.
// Stopping: destruction aborts the running client, then joins; nothing is reported after
// destruction has begun.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "download/AttemptWorker.h"
#include "download/Downloader.h"
#include "utils/InstallEvents.h"

class WinHttpClient;

class WinHttpDownloader : public CDownloader {
public:
    // Text of its success and failure events, telling the owner which downloader spoke.
    static constexpr const wchar_t* kEventText = L"WinHttp";

    WinHttpDownloader(EventCallback callback, std::wstring url, std::wstring filePath);
    // Aborts a running transfer and waits for the worker; reports nothing more.
    ~WinHttpDownloader() override;
    WinHttpDownloader(const WinHttpDownloader&) = delete;
    WinHttpDownloader& operator=(const WinHttpDownloader&) = delete;

    void Start() override;
    void Wait() override;

private:
    void Run();
    void Report(int32_t code, double value, const wchar_t* text);
    void ReportProgress(uint64_t received, uint64_t total);

    EventCallback callback_;
    std::wstring url_;
    std::wstring filePath_;
    std::atomic<bool> stopping_{false};
    std::mutex clientMutex_;
    WinHttpClient* activeClient_ = nullptr;  // guarded; lives on the attempt's stack
    int64_t lastProgressSecond_ = 0;         // only attempts touch it, one at a time
    AttemptWorker attempts_;                 // last: its workers use everything above
};
