/*
 * Configures the libcurl handles of both curl downloaders and runs their requests. SetGuards
 * applies SetCertificateChecks plus the redirect, connection and low-speed limits and the progress
 * hook. SetProxy adds the proxy address and any stored proxy credentials. PerformThroughProxy
 * performs the request and, once, repeats it without the proxy when the proxy could not be
 * reached. The test authority path is process-wide state read under a mutex each time certificate
 * checks are set, so a change reaches only handles configured afterwards.
 */
#include "download/CurlSupport.h"

#include <mutex>
#include <optional>

#include "download/CurlRules.h"
#include "download/SystemProxy.h"
#include "utils/Log.h"
#include "utils/TextConversion.h"

namespace CurlSupport {

namespace {

std::mutex testCaMutex;
std::string testCaFile;  // under testCaMutex

}  // namespace

CURLcode SetCertificateChecks(CURL* handle) {
    // Results are OR-ed together, so a non-zero value only says that some setting failed; it need
    // not equal any one code (1 | 2 gives 3).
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
    // Unless NOPROGRESS is off, libcurl never calls the transfer-info callback, so neither the
    // caller's stall rule nor its abort would run.
    result |= curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    result |= curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    result |= curl_easy_setopt(handle, CURLOPT_XFERINFODATA, data);
    return result;
}

int SetProxy(CURL* handle, const ProxyRules::Proxy& proxy) {
    const std::string address = proxy.CurlAddress();
    // libcurl keeps its own copies of the texts.
    int result = curl_easy_setopt(handle, CURLOPT_PROXY, address.c_str());
    // Credentials are added only when the settings hold some for this proxy; they are passed as
    // UTF-8 and offered with Basic authentication only.
    if (const std::optional<SystemProxy::Credentials> credentials = SystemProxy::CredentialsFor(proxy)) {
        const std::string user = Utils::ToNarrow(credentials->user, Utils::kCodePageUtf8);
        const std::string password = Utils::ToNarrow(credentials->password, Utils::kCodePageUtf8);
        result |= curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, user.c_str());
        result |= curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, password.c_str());
        result |= curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
    }
    return result;
}

CURLcode PerformThroughProxy(CURL* handle, ProxyRules::Proxy& proxy) {
    CURLcode result = curl_easy_perform(handle);
    // Only an unresolved proxy name or a refused connection counts as unreachable; every other
    // failure, and any failure of a request that was already direct, is returned as it is.
    const bool unreachable = result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_COULDNT_CONNECT;
    if (!unreachable || proxy.kind == ProxyRules::ProxyKind::Direct)
        return result;
    UTILS_LOG_LINE(L"proxy %s unreachable (%d): direct connection",
                   Utils::ToWide(proxy.CurlAddress(), Utils::kCodePageUtf8).c_str(),
                   static_cast<int>(result));
    // The caller's proxy is replaced before the retry, so later requests of the same download skip
    // it too, even when switching the handle below fails.
    proxy = ProxyRules::Proxy{};
    // When the handle cannot be switched, the proxy's own failure is reported, not the setting's.
    if (SetProxy(handle, proxy) != CURLE_OK)
        return result;
    return curl_easy_perform(handle);
}

void SetTestCaFile(const std::string& pemPath) {
    std::lock_guard<std::mutex> lock(testCaMutex);
    testCaFile = pemPath;
}

void EnsureCurlReady() {
    // A function-local static is initialised once even under concurrent first calls, so
    // curl_global_init runs only on the first call; its result is not checked.
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)ready;
}

std::wstring CurlText(int result) {
    return Utils::ToWide(curl_easy_strerror(static_cast<CURLcode>(result)), Utils::kCodePageUtf8);
}

}  // namespace CurlSupport
