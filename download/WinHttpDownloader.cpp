/*
 * Runs one download attempt each time the worker calls Run: removes any leftover target file,
 * builds a WinHttpClient on the worker's stack, performs a GET straight into the file, then
 * reports success or a failure code through the owner's callback. The client is published in
 * activeClient_ under clientMutex_ for as long as Request runs, and the destructor sets stopping_
 * and calls Abort under the same lock before joining the workers. Either an attempt finds the flag
 * already set when it stores its client, or its client gets aborted. Progress events are limited
 * to one per wall-clock second.
 */
#include "download/WinHttpDownloader.h"

#include <windows.h>

#include <ctime>

#include "download/WinHttpClient.h"
#include "utils/Log.h"

WinHttpDownloader::WinHttpDownloader(EventCallback callback, std::wstring url, std::wstring filePath)
    : callback_(std::move(callback)),
      url_(std::move(url)),
      filePath_(std::move(filePath)),
      attempts_([this] { Run(); },
                [this] { Report(DL_CODE_FAIL, static_cast<double>(kNoThread), kEventText); }) {}

WinHttpDownloader::~WinHttpDownloader() {
    {
        // Under the lock: an attempt that has not stored its client yet sees the flag there.
        std::lock_guard<std::mutex> lock(clientMutex_);
        stopping_ = true;
        if (activeClient_)
            activeClient_->Abort();
    }
    // Abort comes first so that a Request blocked inside WinHTTP returns, and the join does not
    // sit out connect or receive timeouts.
    attempts_.Stop();
}

void WinHttpDownloader::Start() {
    attempts_.Start();
}

void WinHttpDownloader::Wait() {
    attempts_.Wait();
}

void WinHttpDownloader::Report(int32_t code, double value, const wchar_t* text) {
    // An owner that is destroying us no longer wants to hear about the transfer.
    if (!stopping_ && callback_)
        callback_(code, value, text);
}

void WinHttpDownloader::ReportProgress(uint64_t received, uint64_t total) {
    // Drops blocks with no known total, nothing received yet, or more than the total, so the
    // reported fraction always lies in (0, 1].
    if (total == 0 || received == 0 || received > total)
        return;
    const int64_t second = static_cast<int64_t>(std::time(nullptr));
    // Blocks at seconds 100, 100 and 101 give events for the first and third only; Run resets the
    // mark to 0, so each attempt's first block always reports.
    if (second <= lastProgressSecond_)
        return;
    lastProgressSecond_ = second;
    Report(DL_CODE_PROGRESS, static_cast<double>(received) / static_cast<double>(total), L"");
}

void WinHttpDownloader::Run() {
    if (stopping_)
        return;
    Report(DL_CODE_START, 1.0, L"");
    if (filePath_.empty()) {
        Report(DL_CODE_FAIL, 1.0, L"");
        return;
    }
    // A file left by an earlier run must not pass for this run's package, whatever happens
    // to the request.
    if (!::DeleteFileW(filePath_.c_str())) {
        const DWORD error = ::GetLastError();
        // A missing file or directory means there is nothing to remove; any other error ends the
        // attempt with that error as the event value.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            UTILS_LOG_LINE(L"stale file not removed, error:%d", static_cast<int>(error));
            Report(DL_CODE_FAIL, static_cast<double>(error), kEventText);
            return;
        }
    }

    WinHttpClient client(url_);
    client.responseFilePath = filePath_;
    lastProgressSecond_ = 0;
    client.progress = [this](uint64_t received, uint64_t total) { ReportProgress(received, total); };
    {
        std::lock_guard<std::mutex> lock(clientMutex_);
        activeClient_ = &client;
        // If destruction began before the client was stored, it is aborted here, so Request
        // returns without trying to send.
        if (stopping_)
            client.Abort();
    }
    const bool done = client.Request(L"GET");
    {
        std::lock_guard<std::mutex> lock(clientMutex_);
        // Cleared before the client leaves scope, so the destructor can never call Abort on a
        // destroyed client.
        activeClient_ = nullptr;
    }

    if (done) {
        Report(DL_CODE_SUCCESS, 0.0, kEventText);
        return;
    }
    // The HTTP status wins over the system error; when both are 0, ERROR_GEN_FAILURE is used, so a
    // failure never carries the 0.0 that success reports.
    uint32_t code = client.statusCode != 0 ? client.statusCode : client.lastError;
    if (code == 0)
        code = ERROR_GEN_FAILURE;
    UTILS_LOG_LINE(L"WinHttpDownLoader Code=%d", static_cast<int>(code));
    Report(DL_CODE_FAIL, static_cast<double>(code), kEventText);
}
