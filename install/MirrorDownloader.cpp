#include "install/MirrorDownloader.h"

#include "download/DownloaderFactory.h"
#include "download/MirrorList.h"
#include "install/FailureCause.h"
#include "utils/Log.h"
#include "utils/WideFormat.h"

namespace {

constexpr wchar_t kHandoverThreadName[] = L"Mirror";

unsigned Ordinal(std::size_t index) {
    return static_cast<unsigned>(index + 1);
}

}  // namespace

CMirrorDownloader::CMirrorDownloader(long downloadType, EventCallback callback,
                                     const std::wstring& downloadUrl, std::wstring filePath)
    : downloadType_(downloadType), callback_(std::move(callback)), filePath_(std::move(filePath)) {
    MirrorList::Addresses list = MirrorList::Split(downloadUrl);
    addresses_ = std::move(list.addresses);
    if (list.dropped > 0)
        UTILS_LOG_LINE(L"%u addresses beyond the first %u are left out", static_cast<unsigned>(list.dropped),
                       static_cast<unsigned>(MirrorList::kMaxAddresses));
    if (addresses_.size() > 1)
        UTILS_LOG_LINE(L"address 1 of %u [%s]", static_cast<unsigned>(addresses_.size()),
                       addresses_[0].c_str());
    current_ = MakeFor(0);
}

CMirrorDownloader::~CMirrorDownloader() {
    stopping_ = true;
    handover_.Stop();
    std::unique_ptr<CDownloader> current;
    std::vector<std::unique_ptr<CDownloader>> leftBehind;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current = std::move(current_);
        leftBehind.swap(leftBehind_);
    }
    // Outside the lock: a worker that is reporting may need it before it can end.
    current.reset();
    leftBehind.clear();
}

std::unique_ptr<CDownloader> CMirrorDownloader::MakeFor(std::size_t index) {
    return DownloaderFactory::Make(downloadType_, StepFor(index), addresses_[index], filePath_);
}

EventCallback CMirrorDownloader::StepFor(std::size_t index) {
    return
        [this, index](int32_t code, double value, const wchar_t* text) { OnEvent(index, code, value, text); };
}

void CMirrorDownloader::Start() {
    CDownloader* downloader = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (exhausted_ && addresses_.size() > 1) {
            leftBehind_.push_back(std::move(current_));
            current_ = MakeFor(0);
            index_ = 0;
            ++generation_;
            UTILS_LOG_LINE(L"again from address 1 of %u [%s]", static_cast<unsigned>(addresses_.size()),
                           addresses_[0].c_str());
        }
        exhausted_ = false;
        downloader = current_.get();
    }
    // Outside the lock: a Start from another thread waits for the running attempt, whose
    // events need the lock.
    downloader->Start();
}

void CMirrorDownloader::Wait() {
    for (;;) {
        handover_.Join();
        CDownloader* downloader = nullptr;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            downloader = current_.get();
            generation = generation_;
        }
        downloader->Wait();
        // Its last attempt may have handed over meanwhile: then wait for the next address too.
        handover_.Join();
        std::vector<std::unique_ptr<CDownloader>> leftBehind;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation != generation_)
                continue;
            leftBehind.swap(leftBehind_);
        }
        return;
    }
}

DownloadFailure CMirrorDownloader::LastFailure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_ ? current_->LastFailure() : DownloadFailure{};
}

VerifiedFile CMirrorDownloader::TakeVerifiedFile() {
    // Success is passed on without the lock held, so the owner may take the file from
    // inside that event.
    std::lock_guard<std::mutex> lock(mutex_);
    return current_ ? current_->TakeVerifiedFile() : VerifiedFile{};
}

void CMirrorDownloader::OnEvent(std::size_t index, int32_t code, double value, const wchar_t* text) {
    if (stopping_)
        return;
    if (code == DL_CODE_ERROR && text && IsDigestMismatchText(text))
        mismatchSeen_ = true;
    if (code == DL_CODE_SUCCESS)
        mismatchSeen_ = false;
    if (code != DL_CODE_FAIL) {
        callback_(code, value, text);
        return;
    }
    // The run that follows a final event is a new one: its notices are its own.
    const bool mismatch = mismatchSeen_.exchange(false);
    const std::wstring why = WhyLeft(index, value, text, mismatch);
    if (index + 1 < addresses_.size()) {
        // Logged first, so that the log reads in the order of events.
        UTILS_LOG_LINE(L"address %u of %u [%s] left: %s", Ordinal(index),
                       static_cast<unsigned>(addresses_.size()), addresses_[index].c_str(), why.c_str());
        if (HandOver(index))
            return;
        UTILS_LOG_LINE(L"no thread for the next address");
    }
    UTILS_LOG_LINE(L"address %u of %u [%s] failed: %s; no address left", Ordinal(index),
                   static_cast<unsigned>(addresses_.size()), addresses_[index].c_str(), why.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exhausted_ = true;
    }
    lastAddressMismatch_ = mismatch;
    callback_(code, value, text);
}

std::wstring CMirrorDownloader::WhyLeft(std::size_t index, double value, const wchar_t* text,
                                        bool mismatch) const {
    if (mismatch)
        return L"its package did not match its digest";
    DownloadFailure probe;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (current_ && index_ == index)
            probe = current_->LastFailure();
    }
    return Utils::FormatWide(L"%s result %g, HTTP status %ld, probe result %d", text ? text : L"", value,
                             probe.httpStatus, probe.probeResult)
        .value_or(L"failed");
}

// On the failed address's worker, inside its report: the next downloader cannot start from
// here, since the failed one's worker must end first (both write the same file).
bool CMirrorDownloader::HandOver(std::size_t failed) {
    if (handover_.Start(kHandoverThreadName, [this, failed] { MoveTo(failed + 1); }))
        return true;
    // Refused during destruction: nothing is reported any more. Refused by the system: the
    // failure stays final.
    return handover_.Stopping();
}

void CMirrorDownloader::MoveTo(std::size_t next) {
    CDownloader* failed = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed = current_.get();
    }
    failed->Wait();  // its worker reported the failure as its last act
    if (handover_.Stopping())
        return;
    CDownloader* started = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        leftBehind_.push_back(std::move(current_));
        current_ = MakeFor(next);
        index_ = next;
        ++generation_;
        started = current_.get();
    }
    UTILS_LOG_LINE(L"address %u of %u [%s]", Ordinal(next), static_cast<unsigned>(addresses_.size()),
                   addresses_[next].c_str());
    started->Start();
}
