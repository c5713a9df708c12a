#include "download/CurlDownloader.h"

#include "download/CurlRules.h"
#include "download/Md5.h"
#include "utils/Log.h"
#include "utils/TextConversion.h"

namespace {

constexpr const wchar_t* kLibCurl = L"LibCurl";
constexpr const wchar_t* kDigestMismatch = L"curl文件md5校验失败";
constexpr const wchar_t* kNoDigestInAddress = L"curl获取url-md5失败";

}  // namespace

CCurlDownloader::CCurlDownloader(EventCallback callback, const std::wstring& url,
                                 const std::wstring& filePath)
    : callback(std::move(callback)),
      filePath(filePath),
      url(url),
      client(url, filePath, this),
      stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      attempts_([this] { dlThreadFun(); },
                [this] { Send(DL_CODE_FAIL, static_cast<double>(kNoThread), kLibCurl); }) {
    client.progressFn = &CCurlDownloader::OnProgress;
    // Every downloader object starts from nothing: a side file of an earlier run may
    // belong to another package.
    if (!filePath.empty())
        ::DeleteFileW(client.GetFilePath(true).c_str());
}

CCurlDownloader::~CCurlDownloader() {
    stopping_ = true;
    client.RequestStop();
    if (stopEvent_)
        ::SetEvent(stopEvent_.get());
    attempts_.Stop();
}

void CCurlDownloader::Start() {
    attempts_.Start();
}

void CCurlDownloader::Wait() {
    attempts_.Wait();
}

void CCurlDownloader::dlThreadFun() {
    // The package of an earlier success is no longer what this attempt will deliver; held,
    // it would also keep the transfer from putting the new one in its place.
    verified_.Release();
    client.ForgetDigest();
    if (stopping_)
        return;
    Send(DL_CODE_START, 1.0, L"");
    if (filePath.empty()) {
        Send(DL_CODE_FAIL, 1.0, L"");
        return;
    }
    int result = client.Start();
    CurlRules::RetryBudget budget;
    while (result != 0) {
        if (stopping_)
            return;
        if (!budget.Spend(result)) {
            Send(DL_CODE_FAIL, static_cast<double>(result), kLibCurl);
            return;
        }
        UTILS_LOG_LINE(L"CurlDownLoader Code=%d", result);
        if (!PauseBeforeRetry())
            return;
        result = client.Start();
    }
    CheckDigestAndReport();
}

void CCurlDownloader::CheckDigestAndReport() {
    uint64_t hashed = 0;
    const std::string computed = client.TakeDigest(hashed);
    // Held before the comparison, so the file that matched is the file that will run. Until
    // now it was open to no other writer, but for the moment between closing and holding
    // it; its length tells that it holds exactly the bytes that were hashed.
    VerifiedFile package = VerifiedFile::Hold(filePath);
    const std::string expected = GetUrlMd5(client.realUrl);
    if (!IsDigestText(expected)) {
        verified_ = std::move(package);
        Send(DL_CODE_ERROR, 0.0, kNoDigestInAddress);
        Send(DL_CODE_SUCCESS, 0.0, kLibCurl);
        return;
    }
    const bool asHashed = package.IsHeld() && package.Size() == static_cast<int64_t>(hashed);
    if (!asHashed || DigestMismatch(expected, computed)) {
        package.Release();
        Send(DL_CODE_ERROR, 0.0, kDigestMismatch);
        if (retried) {
            Send(DL_CODE_FAIL, 0.0, kLibCurl);
        } else {
            retried = true;
            Send(DL_CODE_RETRY, 0.0, kLibCurl);
        }
        return;
    }
    verified_ = std::move(package);
    Send(DL_CODE_SUCCESS, 0.0, kLibCurl);
}

bool CCurlDownloader::PauseBeforeRetry() {
    if (!stopEvent_) {
        ::Sleep(kRetryPauseMs);
        return !stopping_;
    }
    return ::WaitForSingleObject(stopEvent_.get(), kRetryPauseMs) == WAIT_TIMEOUT && !stopping_;
}

void CCurlDownloader::Send(int32_t code, double value, const wchar_t* text) {
    // The owner is tearing us down: its callback may already refer to freed state.
    if (stopping_ || !callback)
        return;
    callback(code, value, text);
}

void CCurlDownloader::OnProgress(void* owner, double speed, double percent) {
    if (speed > 0.0 && percent <= 100.0)
        static_cast<CCurlDownloader*>(owner)->Send(DL_CODE_PROGRESS, percent / 100.0, L"");
}
