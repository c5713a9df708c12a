#pragma once
// The download of a package that several addresses offer (DownloadUrl "a|b|c"): one
// downloader of the chosen DownloadType per address, tried in order. An address is left when
// its downloader gives up (its retry budget spent, or its package failed the digest check
// twice); the owner sees the events of every attempt as they come, but a final failure only
// from the last address. A single address behaves as its downloader alone.
// Who runs what: the owner constructs, calls Start and Wait and destroys. Each address's
// downloader reports on its own workers; the final failure of an address with a successor is
// handed to `handover_`, whose worker waits until the failed downloader's worker has ended,
// makes the next address's downloader and starts it.
// Who joins whom: `handover_` joins its workers, each downloader its own. A downloader that
// was left stays alive until the owner's next Wait or the destruction, so that nobody frees
// one that another thread may still be waiting for.
// Stopping: destruction refuses further handovers and joins one in flight, then destroys the
// current downloader (which stops its transfer) and those left before; nothing is reported
// once destruction has begun.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/Downloader.h"
#include "utils/InstallEvents.h"
#include "utils/WorkerLifecycle.h"

class CMirrorDownloader : public CDownloader {
public:
    // downloadUrl: one address or a '|'-separated list (download/MirrorList.h).
    CMirrorDownloader(long downloadType, EventCallback callback, const std::wstring& downloadUrl,
                      std::wstring filePath);
    ~CMirrorDownloader() override;

    // From the owner, or from inside an event (DL_CODE_RETRY). Once every address has failed,
    // the next Start begins again with the first one, from nothing.
    void Start() override;
    void Wait() override;
    // What the probe of the address that failed last saw.
    DownloadFailure LastFailure() const override;
    // The checked package of the address that delivered it, held until the caller lets go.
    VerifiedFile TakeVerifiedFile() override;

    // Whether the address that ended the download with DL_CODE_FAIL had a package that did not
    // match its digest. Earlier addresses do not count: their failures were not final.
    bool LastAddressDigestMismatch() const { return lastAddressMismatch_; }

private:
    EventCallback StepFor(std::size_t index);
    void OnEvent(std::size_t index, int32_t code, double value, const wchar_t* text);
    std::wstring WhyLeft(std::size_t index, double value, const wchar_t* text, bool mismatch) const;
    bool HandOver(std::size_t failed);
    void MoveTo(std::size_t next);
    std::unique_ptr<CDownloader> MakeFor(std::size_t index);

    const long downloadType_;
    const EventCallback callback_;
    std::vector<std::wstring> addresses_;  // never empty
    const std::wstring filePath_;

    mutable std::mutex mutex_;
    std::unique_ptr<CDownloader> current_;                  // the address being tried
    std::size_t index_ = 0;                                 // its place in addresses_
    uint64_t generation_ = 0;                               // counts the changes of current_
    bool exhausted_ = false;                                // the last address failed for good
    std::vector<std::unique_ptr<CDownloader>> leftBehind_;  // released on the owner's thread

    std::atomic<bool> stopping_{false};
    std::atomic<bool> mismatchSeen_{false};  // a digest notice from the current address
    std::atomic<bool> lastAddressMismatch_{false};
    Utils::WorkerLifecycle handover_;  // last: its worker uses everything above
};
