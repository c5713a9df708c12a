#pragma once
// The one contract of the three downloaders: built with (callback, address, target path),
// one operation that starts an attempt on the downloader's own worker and returns at once.
// Outcomes reach the owner only as events (utils/InstallEvents.h), on that worker.

class CDownloader {
public:
    CDownloader() = default;
    virtual ~CDownloader() = default;
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    virtual void Start() = 0;

    // Waits until no worker of an earlier Start is left, without stopping anything; the
    // downloader can be started again afterwards. From the owner's thread only.
    virtual void Wait() {}
};
