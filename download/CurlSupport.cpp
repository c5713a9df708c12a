#include "download/CurlSupport.h"

#include <mutex>

#include "download/CurlRules.h"
#include "utils/TextConversion.h"

namespace CurlSupport {

namespace {

std::mutex testCaMutex;
std::string testCaFile;  // under testCaMutex

}  // namespace

CURLcode SetCertificateChecks(CURL* handle) {
    int result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    result |= curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    std::lock_guard<std::mutex> lock(testCaMutex);
    // libcurl keeps its own copy of the text.
    if (!testCaFile.empty())
        result |= curl_easy_setopt(handle, CURLOPT_CAINFO, testCaFile.c_str());
    return static_cast<CURLcode>(result);
}

int SetGuards(CURL* handle, curl_xferinfo_callback progress, void* data) {
    constexpr long kConnectTimeoutSeconds = 60;
    int result = SetCertificateChecks(handle);
    result |= curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaximumRedirects);
    result |= curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    result |= curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    result |= curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, CurlRules::kStallBytesPerSecond);
    result |= curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, CurlRules::kStallSeconds);
    result |= curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    result |= curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    result |= curl_easy_setopt(handle, CURLOPT_XFERINFODATA, data);
    return result;
}

void SetTestCaFile(const std::string& pemPath) {
    std::lock_guard<std::mutex> lock(testCaMutex);
    testCaFile = pemPath;
}

void EnsureCurlReady() {
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)ready;
}

std::wstring CurlText(int result) {
    return Utils::ToWide(curl_easy_strerror(static_cast<CURLcode>(result)), Utils::kCodePageUtf8);
}

}  // namespace CurlSupport
