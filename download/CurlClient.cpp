/*
 * Drives one download of a CurlClient. Start probes the final address and the length once and
 * reuses them on later calls. RunTransfer then opens the side file, rebuilds the digest from any
 * bytes it already holds, and lets Transfer resume from its size, with WriteBody and ReadHeader as
 * libcurl's callbacks sharing answer_: ReadHeader resets it at each status line, and WriteBody
 * checks it once against the resume offset before writing. Finish moves a complete side file over
 * the target, or deletes it when the server would not continue it. stopRequested makes both
 * progress callbacks abort whatever transfer or probe is running.
 */
#include "download/CurlClient.h"

#include <windows.h>

#include <share.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "download/CurlRules.h"
#include "download/CurlSupport.h"
#include "download/HttpHeaders.h"
#include "download/Md5.h"
#include "download/SystemProxy.h"
#include "utils/Log.h"
#include "utils/TextConversion.h"

using namespace CurlSupport;

namespace {

constexpr size_t kErrorTextLimit = 200;

// Fills a buffer of kErrorTextLimit characters plus the terminator with the C runtime's message
// for an errno value; returns an empty string when _wcserror_s fails.
std::wstring SystemErrorText(int error) {
    wchar_t text[kErrorTextLimit + 1] = {};
    if (_wcserror_s(text, kErrorTextLimit + 1, error) != 0) {
        return std::wstring();
    }
    return text;
}

}  // namespace

CurlClient::CurlClient(std::wstring url, std::wstring filePath, void* owner)
    : url(std::move(url)), filePath(std::move(filePath)), owner(owner) {
    EnsureCurlReady();
}

// A finished side file was already moved away by Finish, so this delete only removes what an
// unfinished download left behind.
CurlClient::~CurlClient() {
    stopRequested = true;
    if (!filePath.empty()) {
        ::DeleteFileW(GetFilePath(true).c_str());
    }
}

// For a target of C:\a\pkg.exe the side file is C:\a\pkg.exe.part.
std::wstring CurlClient::GetFilePath(bool part) const {
    return part ? filePath + L".part" : filePath;
}

int CurlClient::Start() {
    UTILS_LOG_LINE(L"start download");
    // UTF-8 for every address: our libcurl is built for Unicode, so it reads file:// paths
    // as UTF-8 too.
    const std::string address = Utils::ToNarrow(url, Utils::kCodePageUtf8);
    // A stop before the transfer reports the same code as one aborted from the progress callback,
    // and Finish then keeps the side file for a later attempt.
    int result = CURLE_ABORTED_BY_CALLBACK;
    if (!stopRequested) {
        // The proxy is looked up once per client, so retries reuse it.
        if (!proxyKnown_) {
            proxy_ = SystemProxy::ForUrl(url);
            proxyKnown_ = true;
        }
        Probe(address);
        // An unknown length (-1) or one outside the accepted range gives kLengthRefused without
        // the side file ever being opened.
        result = CurlRules::IsAcceptedLength(fileLength) ? RunTransfer() : kLengthRefused;
    }
    UTILS_LOG_LINE(L"error:%d:%s", result, CurlText(result).c_str());
    result = Finish(result);
    UTILS_LOG_LINE(L"end download");
    return result;
}

void CurlClient::Probe(const std::string& address) {
    // Skipped when an earlier Start already found the final address and a length of at least the
    // minimum, so retries go straight to the transfer.
    if (realUrl.empty() || fileLength < CurlRules::kMinimumLength) {
        probeResult = 0;
        probeStatus = 0;
        realUrl.clear();
        // First way: a HEAD request that follows redirects, giving the effective address and the
        // length, which is kept only for a 2xx or 3xx status.
        CurlHandle handle = Head(address);
        if (handle) {
            char* effective = nullptr;
            if (curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
                realUrl = effective;
            fileLength = GetDownloadFileLength(handle.get());
        }
    }
    // Second way, when the first failed or found too short a length: one probe for the final
    // address (which falls back to the given one), then another for its length.
    if (realUrl.empty() || fileLength < CurlRules::kMinimumLength) {
        realUrl = GetRealUrl_Str(address);
        if (!realUrl.empty())
            fileLength = GetDownloadFileLength_Str(realUrl);
    }
}

int CurlClient::RunTransfer() {
    CurlHandle handle(curl_easy_init());
    if (!handle) {
        return kNoHandle;
    }
    // No other program writes to the side file while it is open here: its digest is of the
    // bytes as they arrive, and the elevated installer runs what the file becomes.
    UniqueFile sideFile(_wfsopen(GetFilePath(true).c_str(), L"ab+", _SH_DENYWR));
    // "ab+" appends, so every write continues the bytes already on disk; a refused open gives
    // kSideFileFailed, with the system's text in errorText.
    if (!sideFile) {
        errorText = SystemErrorText(errno);
        return kSideFileFailed;
    }
    // Large blocks to disk: the body arrives in receive-buffer sized pieces.
    std::setvbuf(sideFile.get(), nullptr, _IOFBF, kFileBufferBytes);
    curl = handle.get();
    sideFile_ = sideFile.get();
    PrepareDigest();
    const int result = Transfer();
    // Bytes that were hashed but never reached the disk (a failed write) would make the
    // digest describe another file: the next transfer starts it over from the disk.
    if (digest_ && static_cast<int64_t>(digest_->Count()) != SideFileSize())
        digest_.reset();
    // Both are cleared before the locals close the handle and the file, so neither pointer
    // outlives what it points to.
    curl = nullptr;
    sideFile_ = nullptr;
    return result;
}

// Called with the side file open. It was closed since the last transfer, so bytes it
// already holds are hashed again from the disk, now that nobody else can write to it.
void CurlClient::PrepareDigest() {
    // The kind comes from the digest text in the final address. A missing side file (size -1)
    // counts as 0 bytes, so nothing is read from disk.
    const DigestKind kind = DigestKindOf(GetUrlMd5(realUrl));
    const int64_t existing = std::max<int64_t>(SideFileSize(), 0);
    digest_ = std::make_unique<PackageDigest>(kind);
    if (kind != DigestKind::None && existing > 0) {
        UTILS_LOG_LINE(L"hashing the %lld bytes already received", static_cast<long long>(existing));
        digest_->UpdateFromFile(GetFilePath(true), static_cast<uint64_t>(existing));
    }
}

// The digest is finished once and then dropped, so a second call returns an empty string with
// count 0.
std::string CurlClient::TakeDigest(uint64_t& count) {
    count = 0;
    if (!digest_)
        return std::string();
    count = digest_->Count();
    const std::string digest = digest_->Finish();
    digest_.reset();
    return digest;
}

int CurlClient::Transfer() {
    CurlHeaderList headers(curl_slist_append(nullptr, "Connection: keep-alive"));
    // The package is stored as it arrives: a compressed body would be another file, which is
    // refused (ReadHeader), so none is asked for.
    curl_slist* all = headers ? curl_slist_append(headers.get(), "Accept-Encoding: identity") : nullptr;
    // If either line could not be allocated, the transfer is not tried; a failed second append
    // leaves the first line owned by headers.
    if (!all) {
        return CURLE_OUT_OF_MEMORY;
    }
    int failed = SetTransferOptions(headers.get());
    // For example, 3 MiB already on disk asks for bytes from 3145728 onward; a missing side file
    // gives -1 and a request from the start.
    resumeFrom = SideFileSize();
    if (resumeFrom > 0)
        failed |= curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
    // The OR'ed codes are nonzero when any setting failed, and that combined value is what gets
    // returned.
    if (failed != 0) {
        return failed;
    }
    // Each transfer starts with a fresh answer and a fresh stall clock.
    answer_ = Answer{};
    stall_.Restart(::GetTickCount64());
    int result = PerformThroughProxy(curl, proxy_);
    // A stall aborts from the progress callback; its own code replaces libcurl's
    // aborted-by-callback result.
    if (stall_.Stalled())
        result = CurlRules::kStalled;
    // A failed flush turns only a success into a write error.
    if (std::fflush(sideFile_) != 0 && result == CURLE_OK)
        result = CURLE_WRITE_ERROR;
    // WriteBody refuses these bodies by returning 0, and these codes replace the write error that
    // libcurl reports for it.
    if (answer_.encoded) {
        result = CurlRules::kBadContentEncoding;
    } else if (answer_.refused) {
        result = CurlRules::kRangeError;
    } else {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // A 416 on a resumed request counts as done when the side file already holds exactly the
        // probed length; for example, 10485760 bytes on disk of a 10485760-byte file gives
        // success.
        result = CurlRules::ResultAfterUnsatisfiable(result, status, resumeFrom, SideFileSize(), fileLength);
        // A body that simply stopped (no length to hold it to) is whole only at the length
        // the probe found.
        result = CurlRules::ResultAfterBody(result, SideFileSize(), fileLength);
    }
    return result;
}

int CurlClient::SetTransferOptions(curl_slist* headers) {
    // Headers and keep-alive only tune the connection; a failure there must not stop the
    // download, so only the settings from the address onward count.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 10L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 10L);
    // No overall time limit: a slow transfer is ended only by the stall rule in the progress
    // callback.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    int result = curl_easy_setopt(curl, CURLOPT_URL, realUrl.c_str());
    result |= curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    result |= curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlClient::WriteBody);
    result |= curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    result |= curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlClient::ReadHeader);
    result |= curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    result |= SetGuards(curl, &CurlClient::ProgressCallback, this);
    result |= SetProxy(curl, proxy_);
    // An HTTP status of 400 or above ends the transfer with an error, instead of writing the error
    // page into the side file.
    result |= curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Every receive costs a round trip to the system (under Wine, to its server): the
    // largest buffer libcurl allows keeps the calls few, as curl's own tool does.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    return result;
}

int CurlClient::Finish(int result) {
    const std::wstring sidePath = GetFilePath(true);
    if (result == CurlRules::kRangeError) {
        // The server would not continue our side file: keeping it would fail every later
        // attempt the same way, so the next one starts from zero.
        ::DeleteFileW(sidePath.c_str());
        return result;
    }
    if (result != CURLE_OK) {
        return result;
    }
    // COPY_ALLOWED lets the move cross volumes by copying, and REPLACE_EXISTING overwrites a
    // package already at the target.
    if (!::MoveFileExW(sidePath.c_str(), filePath.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        const DWORD error = ::GetLastError();
        UTILS_LOG_LINE(L"move failed:%lu:%s", static_cast<unsigned long>(error), filePath.c_str());
        return kMoveFailed;
    }
    return result;
}

// Flushes the open stream first, so the size includes buffered bytes; -1 when the file does not
// exist or cannot be queried.
int64_t CurlClient::SideFileSize() const {
    if (sideFile_)
        std::fflush(sideFile_);
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (!::GetFileAttributesExW(GetFilePath(true).c_str(), GetFileExInfoStandard, &status)) {
        return -1;
    }
    // For example, a high part of 1 and a low part of 0 give 4294967296.
    return static_cast<int64_t>((static_cast<uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow);
}

// Sets what every probe shares: no body, body bytes discarded, the stop check as progress
// callback, and the client's proxy. Without a handle, settingResult keeps the caller's initial
// value.
CurlHandle CurlClient::NewProbe(const std::string& address, int& settingResult) {
    CurlHandle handle(curl_easy_init());
    if (!handle) {
        return handle;
    }
    settingResult = curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    settingResult |= curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
    settingResult |= curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &CurlClient::DiscardBody);
    settingResult |= SetGuards(handle.get(), &CurlClient::ProbeProgress, this);
    settingResult |= SetProxy(handle.get(), proxy_);
    return handle;
}

// Returns the handle after the request, so the caller can read its effective address and length;
// probeResult is recorded only when every setting succeeded.
CurlHandle CurlClient::Head(const std::string& address) {
    int result = CURLE_OK;
    CurlHandle handle = NewProbe(address, result);
    if (handle) {
        result |= curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
        if (result == CURLE_OK) {
            result = PerformThroughProxy(handle.get(), proxy_);
            probeResult = result;
            if (result != CURLE_OK)
                UTILS_LOG(L"error:%d:%s", result, CurlText(result).c_str());
        }
    }
    UTILS_LOG_LINE(L"error:%d:%s", result, CurlText(result).c_str());
    return handle;
}

// Gives -1 when the status is outside 200 to 399 (an unread status stays 0) or the length could
// not be read; probeStatus keeps the status for the failure report.
double CurlClient::GetDownloadFileLength(CURL* handle) {
    curl_off_t length = -1;
    const CURLcode result = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    UTILS_LOG_LINE(L"error:%d:%s", static_cast<int>(result), CurlText(result).c_str());
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        probeStatus = status;
    if (status < 200 || status > 399) {
        return -1.0;
    }
    return result == CURLE_OK ? static_cast<double>(length) : -1.0;
}

// Falls back to the given address when the probe fails or yields no effective address.
std::string CurlClient::GetRealUrl_Str(const std::string& address) {
    int result = CURLE_FAILED_INIT;
    CurlHandle handle = NewProbe(address, result);
    std::string effectiveUrl;
    if (handle) {
        result |= curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
        if (result == CURLE_OK)
            result = PerformThroughProxy(handle.get(), proxy_);
        char* effective = nullptr;
        if (result != CURLE_OK) {
            UTILS_LOG(L"error:%d:%s", result, CurlText(result).c_str());
        } else if (curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
                   effective) {
            effectiveUrl = effective;
        }
    }
    return effectiveUrl.empty() ? address : effectiveUrl;
}

double CurlClient::GetDownloadFileLength_Str(const std::string& address) {
    int result = CURLE_FAILED_INIT;
    CurlHandle handle = NewProbe(address, result);
    if (!handle) {
        return -1.0;
    }
    // With headers included in the body stream, DiscardBody drops them along with the body. Here
    // the length is returned whatever the status.
    curl_easy_setopt(handle.get(), CURLOPT_HEADER, 1L);
    probeResult = PerformThroughProxy(handle.get(), proxy_);
    curl_off_t length = -1;
    result = curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    long status = 0;
    result = curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK)
        probeStatus = status;
    UTILS_LOG_LINE(L"error:%d:%s", result, CurlText(result).c_str());
    return static_cast<double>(length);
}

// Returning nonzero aborts the transfer, either on a stop or once the stall rule sees no new bytes
// for too long. Progress goes out at most once per wall-clock second, and never while the percent
// is 0.
int CurlClient::ProgressCallback(void* client, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* self = static_cast<CurlClient*>(client);
    if (self->stopRequested) {
        return 1;
    }
    if (!self->stall_.Moving(now, ::GetTickCount64())) {
        return 1;
    }
    const int64_t second = static_cast<int64_t>(std::time(nullptr));
    // A second call within the same second returns here without reporting.
    if (second <= self->lastProgressTime) {
        return 0;
    }
    self->lastProgressTime = second;
    curl_off_t speedValue = 0;
    const double speed = curl_easy_getinfo(self->curl, CURLINFO_SPEED_DOWNLOAD_T, &speedValue) == CURLE_OK
                             ? static_cast<double>(speedValue)
                             : 0.0;
    // Counts bytes from earlier attempts too: with resumeFrom at 4 MiB, 1 MiB received now and a
    // length of 10 MiB, the percent is 50.
    const double percent = CurlRules::ProgressPercent(self->fileLength, self->resumeFrom, now, total);
    if (percent == 0.0) {
        return 0;
    }
    if (self->progressFn)
        self->progressFn(self->owner, speed, percent);
    if (total != 0) {
        UTILS_LOG(L" %dM %dM   progress:%f%%  speed:%f \n", static_cast<int>(now / 1048576),
                  static_cast<int>(total / 1048576), static_cast<double>(static_cast<float>(percent)),
                  static_cast<double>(static_cast<float>(speed / 1024.0)));
    }
    return 0;
}

int CurlClient::ProbeProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlClient*>(client)->stopRequested ? 1 : 0;
}

// Returning the full count tells libcurl every byte was taken.
size_t CurlClient::DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Called for every header line, including the status lines of redirects and interim answers;
// returning the full size keeps the transfer going.
size_t CurlClient::ReadHeader(char* data, size_t size, size_t count, void* client) {
    auto* self = static_cast<CurlClient*>(client);
    const std::string_view line(data, size * count);
    if (HttpHeaders::IsStatusLine(line)) {
        self->answer_ = Answer{};  // a new answer (after a redirect or an interim one)
    } else if (HttpHeaders::HeaderNameIs(line, "content-range")) {
        self->answer_.rangeStart = CurlRules::ContentRangeStart(HttpHeaders::HeaderValue(line));
    } else if (HttpHeaders::HeaderNameIs(line, "content-encoding")) {
        self->answer_.encoded = !HttpHeaders::IsIdentityEncoding(HttpHeaders::HeaderValue(line));
    }
    return size * count;
}

// Decides once per answer, on its first body block, whether the answer continues the side file.
// Returning less than size*count (0 on refusal or encoding, or a short fwrite) makes libcurl end
// with a write error. Only the bytes that fwrite accepted go into the digest.
size_t CurlClient::WriteBody(char* data, size_t size, size_t count, void* client) {
    auto* self = static_cast<CurlClient*>(client);
    if (!self->answer_.checked) {
        self->answer_.checked = true;
        long status = 0;
        curl_easy_getinfo(self->curl, CURLINFO_RESPONSE_CODE, &status);
        self->answer_.refused =
            !CurlRules::AnswerFitsSideFile(status, self->answer_.rangeStart, self->resumeFrom);
    }
    if (self->answer_.refused || self->answer_.encoded) {
        return 0;
    }
    const size_t written = std::fwrite(data, 1, size * count, self->sideFile_);
    if (self->digest_)
        self->digest_->Update(data, written);
    return written;
}
