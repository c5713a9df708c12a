#include "download/MTCurlDownloader.h"

#include <share.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "download/CurlSupport.h"
#include "download/HttpHeaders.h"
#include "download/Md5.h"
#include "download/SystemProxy.h"
#include "utils/Log.h"
#include "utils/StringUtils.h"
#include "utils/TextConversion.h"
#include "utils/WorkerLifecycle.h"

using namespace CurlSupport;

namespace {

constexpr const wchar_t* kLibCurl = L"LibCurl";
constexpr const wchar_t* kDigestMismatch = L"mtcurl文件md5校验失败";
constexpr const wchar_t* kNoDigestInAddress = L"mtcurl获取url-md5失败";
constexpr const wchar_t* kPartThreadName = L"ABDEF part";

constexpr int kPartBudget = 12;
constexpr DWORD kPartRetryPauseMs = 400;
constexpr DWORD kPartLaunchGapMs = 100;
constexpr DWORD kProgressPollMs = 200;
constexpr size_t kJoinBlock = 64 * 1024;

int64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace

CMTCurlDownloader::CMTCurlDownloader(EventCallback callback, const std::wstring& url,
                                     const std::wstring& filePath)
    : callback(std::move(callback)),
      filePath(filePath),
      url(url),
      stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      attempts_([this] { RunAttempt(); },
                [this] { Send(DL_CODE_FAIL, static_cast<double>(kNoThread), kLibCurl); }) {
    EnsureCurlReady();
    // Every downloader object starts from nothing: part files of an earlier run may belong
    // to another package.
    if (!filePath.empty()) {
        ::DeleteFileW(filePath.c_str());
        deletePartFiles();
    }
}

CMTCurlDownloader::~CMTCurlDownloader() {
    stopping_ = true;
    if (stopEvent_)
        ::SetEvent(stopEvent_.get());
    attempts_.Stop();
    clearParts();
}

void CMTCurlDownloader::Start() {
    attempts_.Start();
}

void CMTCurlDownloader::Wait() {
    attempts_.Wait();
}

void CMTCurlDownloader::Send(int32_t code, double value, const wchar_t* text) {
    // The owner is tearing us down: its callback may already refer to freed state.
    if (stopping_ || !callback)
        return;
    callback(code, value, text);
}

bool CMTCurlDownloader::Pause(DWORD milliseconds) {
    if (!stopEvent_) {
        ::Sleep(milliseconds);
        return !stopping_;
    }
    return ::WaitForSingleObject(stopEvent_.get(), milliseconds) == WAIT_TIMEOUT && !stopping_;
}

void CMTCurlDownloader::deletePartFiles() {
    for (int i = 0; i < MultiPartRules::kMaximumParts; ++i)
        ::DeleteFileW((filePath + L"_" + Utils::SignedDecimalText(i)).c_str());
}

void CMTCurlDownloader::clearParts() {
    for (auto& part : parts) {
        if (part->curl)
            curl_easy_cleanup(part->curl);
        if (part->file)
            std::fclose(part->file);
    }
    parts.clear();
}

void CMTCurlDownloader::RunAttempt() {
    // A package held from an earlier success would keep this attempt from replacing it.
    verified_.Release();
    if (stopping_)
        return;
    Send(DL_CODE_START, 1.0, L"");
    UTILS_LOG_LINE(L"start download");
    if (stopping_)
        return;
    if (filePath.empty()) {
        Send(DL_CODE_FAIL, 0.0, kLibCurl);
        return;
    }
    // UTF-8 for every address: our libcurl is built for Unicode, so it reads file:// paths
    // as UTF-8 too.
    const std::string address = Utils::ToNarrow(url, Utils::kCodePageUtf8);
    ::DeleteFileW(filePath.c_str());
    if (!resumeParts_)
        deletePartFiles();
    if (!proxyKnown_) {
        proxy_ = SystemProxy::ForUrl(url);
        proxyKnown_ = true;
    }
    const bool known = !realUrl.empty() && MultiPartRules::IsAcceptedLength(fileLength);
    if (!known && !getRealDownloadUrl(address)) {
        Send(DL_CODE_FAIL, 0.0, kLibCurl);
        return;
    }
    if (!LayOutParts()) {
        clearParts();
        Send(DL_CODE_FAIL, 0.0, kLibCurl);
        return;
    }
    RunParts();
    if (stopping_) {
        clearParts();
        return;
    }
    int error = 0;
    for (const auto& part : parts) {
        if (part->status != 0) {
            error = part->status;
            break;
        }
    }
    if (error == 0) {
        FinishAttempt();
    } else {
        FailAttempt(error);
    }
}

DownloadFailure CMTCurlDownloader::LastFailure() const {
    return {probeResult_.load(), probeStatus_.load()};
}

bool CMTCurlDownloader::getRealDownloadUrl(const std::string& address) {
    probeResult_ = 0;
    probeStatus_ = 0;
    realUrl.clear();
    urlMd5.clear();
    fileLength = 0;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle)
        return false;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Connection: keep-alive"), &curl_slist_free_all);
    CURL* h = handle.get();
    int failed = curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    failed |= curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    failed |= curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    failed |= curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    failed |= curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CMTCurlDownloader::discardBody);
    // A server that accepts the connection and never answers would hold the probe, and the
    // installation with it, for good: the guards' low-speed check ends it.
    failed |= SetGuards(h, &CMTCurlDownloader::probeProgress, this);
    failed |= SetProxy(h, proxy_);
    if (failed != 0)
        return false;
    // The probe's failure is the only trace of why an address never downloads (a refused
    // certificate, a dead host): the attempt itself reports no code.
    const CURLcode performed = PerformThroughProxy(h, proxy_);
    probeResult_ = performed;
    if (performed != CURLE_OK) {
        UTILS_LOG_LINE(L"error:%d:%s", static_cast<int>(performed), CurlText(performed).c_str());
        return false;
    }
    char* effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective && *effective) {
        realUrl = effective;
        UTILS_LOG_LINE(L"Download File real url %s", Utils::ToWide(realUrl, Utils::kCodePageUtf8).c_str());
        urlMd5 = GetUrlMd5(realUrl);
    }
    curl_off_t length = -1;
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        probeStatus_ = status;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && status >= 200 &&
        status <= 399) {
        // A length beyond 32 bits cannot be addressed by our offsets: refused, not truncated.
        fileLength = MultiPartRules::IsAcceptedLength(length) ? static_cast<int32_t>(length) : 0;
        UTILS_LOG_LINE(L"Download File Length %lld", static_cast<long long>(length));
    }
    return !realUrl.empty() && MultiPartRules::IsAcceptedLength(fileLength);
}

bool CMTCurlDownloader::LayOutParts() {
    clearParts();
    const std::vector<MultiPartRules::ByteRange> ranges = MultiPartRules::SplitIntoParts(fileLength);
    for (size_t i = 0; i < ranges.size(); ++i) {
        auto part = std::make_unique<DownloadPartNode>();
        part->owner = this;
        part->range = ranges[i];
        part->partPath = filePath + L"_" + Utils::SignedDecimalText(static_cast<long long>(i));
        part->url = realUrl;
        part->proxy = proxy_;
        part->curl = curl_easy_init();
        if (!part->curl)
            return false;
        if (ResumeFromDisk(part.get()))
            part->status = 0;
        else
            part->status = part->file ? -1 : -2;
        parts.push_back(std::move(part));
    }
    return !parts.empty();
}

// Where a part goes on is decided by what its file holds, never by what was handed to the C
// library: bytes still in its buffer when a write failed never reached the disk, and a
// request past them would leave a hole in the package. True when the file already holds the
// whole range (then it stays closed, but for the first part's); otherwise the file is open
// for appending, or null when it cannot be opened.
// Part files are open to no other writer while open here (see PartFileOpen).
bool CMTCurlDownloader::ResumeFromDisk(DownloadPartNode* part) {
    if (part->file) {
        std::fclose(part->file);
        part->file = nullptr;
    }
    const int64_t existing = FileSize(part->partPath);
    const MultiPartRules::PartPlan plan = MultiPartRules::PlanPart(part->range, existing);
    part->downloaded = plan.existing;
    part->startPos = static_cast<int32_t>(plan.startPos);
    part->endPos = static_cast<int32_t>(plan.endPos);
    const bool first = part->range.first == 0;
    if (plan.complete && !first)
        return true;
    // A part file the plan did not keep (longer than its range) starts over. The first
    // part's file is opened even when complete: it stays open until the join, and what it
    // holds is hashed only once nobody else can write to it.
    part->file = PartFileOpen(part->partPath, plan.existing == existing ? L"ab+" : L"wb+");
    if (first)
        RehashFromDisk(part, plan.existing);
    return plan.complete;
}

// The digest is of the bytes as they arrive, so no other program may write to a part file
// while it is open here: the files lie in the installation folder, which may be writable
// by every user, and the elevated installer runs what they become.
FILE* CMTCurlDownloader::PartFileOpen(const std::wstring& path, const wchar_t* mode) {
    FILE* file = _wfsopen(path.c_str(), mode, _SH_DENYWR);
    if (file)
        std::setvbuf(file, nullptr, _IOFBF, kFileBufferBytes);
    return file;
}

// The first part's digest goes on only while its file stayed open here and the digest covers
// exactly the bytes the file holds; otherwise (a new attempt, a write that failed after its
// bytes were hashed, a file that was closed for a while) it is made anew from those bytes,
// read once.
void CMTCurlDownloader::KeepDigest(DownloadPartNode* part, int64_t bytesOnDisk) {
    const DigestKind kind = DigestKindOf(urlMd5);
    PackageDigest* digest = part->digest.get();
    if (part->file && digest && digest->Kind() == kind && !digest->Failed() &&
        static_cast<int64_t>(digest->Count()) == bytesOnDisk)
        return;
    RehashFromDisk(part, bytesOnDisk);
}

void CMTCurlDownloader::RehashFromDisk(DownloadPartNode* part, int64_t bytesOnDisk) {
    const DigestKind kind = DigestKindOf(urlMd5);
    part->digest = std::make_unique<PackageDigest>(kind);
    if (kind != DigestKind::None && bytesOnDisk > 0) {
        UTILS_LOG_LINE(L"hashing the %lld bytes already received", static_cast<long long>(bytesOnDisk));
        part->digest->UpdateFromFile(part->partPath, static_cast<uint64_t>(bytesOnDisk));
    }
}

// The part threads belong to this attempt: each runs on a lifecycle of its own, so that a
// thread the system refuses is seen the same way as for the attempt's worker, and all are
// joined before their parts are looked at. Meanwhile this worker reports the progress.
void CMTCurlDownloader::RunParts() {
    std::atomic<int> running{0};
    std::vector<std::unique_ptr<Utils::WorkerLifecycle>> threads;
    for (auto& part : parts) {
        if (part->status != -1)
            continue;
        if (stopping_)
            break;
        DownloadPartNode* node = part.get();
        auto thread = std::make_unique<Utils::WorkerLifecycle>();
        ++running;
        if (!thread->Start(kPartThreadName, [this, node, &running] {
                downloadThreadFun(node);
                --running;
            })) {
            --running;
            UTILS_LOG_LINE(L"no thread for %s", node->partPath.c_str());
            node->status = kNoThread;
            continue;
        }
        threads.push_back(std::move(thread));
        if (!Pause(kPartLaunchGapMs))
            break;
    }
    while (running > 0 && Pause(kProgressPollMs))
        ReportProgress();
    threads.clear();  // joins; after a stop every transfer and pause ends at once
}

void CMTCurlDownloader::ReportProgress() {
    const int64_t second = static_cast<int64_t>(std::time(nullptr));
    if (second <= lastProgressTime)
        return;
    lastProgressTime = second;
    std::vector<int64_t> downloaded;
    for (const auto& part : parts)
        downloaded.push_back(part->downloaded);
    const double percent = MultiPartRules::PercentDone(fileLength, downloaded);
    if (percent > 100.0 || percent - lastProgress < 1.0)
        return;
    lastProgress = percent;
    Send(DL_CODE_PROGRESS, percent / 100.0, L"");
}

int CMTCurlDownloader::SetPartOptions(DownloadPartNode* part, const std::string& range) {
    CURL* h = part->curl;
    int failed = curl_easy_setopt(h, CURLOPT_URL, part->url.c_str());
    failed |= curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    failed |= curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    failed |= curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CMTCurlDownloader::writeCallback);
    failed |= curl_easy_setopt(h, CURLOPT_WRITEDATA, part);
    failed |= curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CMTCurlDownloader::headerCallback);
    failed |= curl_easy_setopt(h, CURLOPT_HEADERDATA, part);
    failed |= curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    failed |= SetGuards(h, &CMTCurlDownloader::progressCallback, part);
    failed |= SetProxy(h, part->proxy);
    failed |= curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    // Few, large receives and writes: each receive is a round trip to the system.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    return failed;
}

int CMTCurlDownloader::downloadExe(DownloadPartNode* part) {
    part->asked = {part->startPos, part->endPos};
    const std::string range = MultiPartRules::RangeText(part->startPos, part->endPos);
    const int failed = SetPartOptions(part, range);
    if (failed != 0) {
        curl_easy_reset(part->curl);
        return failed;
    }
    part->contentRange.reset();
    part->answerChecked = false;
    part->answerRefused = false;
    part->answerEncoded = false;
    part->stall.Restart(::GetTickCount64());
    int result = PerformThroughProxy(part->curl, part->proxy);
    if (part->stall.Stalled())
        result = CurlRules::kStalled;
    const bool stored = part->file && std::fflush(part->file) == 0 && !std::ferror(part->file);
    if (!stored && result == CURLE_OK)
        result = CURLE_WRITE_ERROR;
    if (part->answerEncoded)
        result = CurlRules::kBadContentEncoding;
    // A body that ended cleanly but short (a server that lied about its length, or one that
    // sent none and closed early) is resumed.
    if (result == CURLE_OK && part->startPos <= part->endPos)
        result = CurlRules::kPartialFile;
    if (result != CURLE_OK) {
        UTILS_LOG_LINE(L"error:%d:%s", result, CurlText(result).c_str());
    } else {
        UTILS_LOG_LINE(L"curl_easy_cleanup");
    }
    curl_easy_reset(part->curl);
    // The first part's file stays open until the join (ResumeFromDisk).
    if (result == CURLE_OK && part->range.first != 0) {
        if (std::fclose(part->file) != 0)
            result = CURLE_WRITE_ERROR;
        part->file = nullptr;
    }
    if (result != CURLE_OK && ResumeFromDisk(part)) {
        UTILS_LOG_LINE(L"part complete on disk:%s", part->partPath.c_str());
        result = CURLE_OK;
    }
    part->status = result;
    return result;
}

void CMTCurlDownloader::downloadThreadFun(DownloadPartNode* part) {
    int budget = kPartBudget;
    int result = stopping_ ? CURLE_ABORTED_BY_CALLBACK : downloadExe(part);
    // A part file that could not be opened again ends the part with its last result.
    while (result != 0 && budget > 0 && !stopping_ && part->file) {
        budget -= result == CurlRules::kPartialFile ? 1 : 2;
        UTILS_LOG_LINE(L"CurlDownLoader Code=%d", result);
        if (!Pause(kPartRetryPauseMs))
            break;
        result = downloadExe(part);
    }
    if (part->file && (result != 0 || part->range.first != 0)) {
        std::fclose(part->file);
        part->file = nullptr;
    }
}

// Appends the other part files to the first, feeding the first part's digest with every
// block it copies: those bytes follow the first part's in the file.
int CMTCurlDownloader::JoinParts() {
    FILE* first = nullptr;
    if (!parts.empty()) {
        // Open since before its digest was taken (FinishAttempt).
        first = parts[0]->file;
        parts[0]->file = nullptr;
    }
    if (!first) {
        UTILS_LOG_LINE(L"partPath::%s", parts.empty() ? L"" : parts[0]->partPath.c_str());
        return kJoinFailed;
    }
    PackageDigest* digest = parts[0]->digest.get();
    bool joined = true;
    std::vector<char> block(kJoinBlock);
    for (size_t i = 1; i < parts.size(); ++i) {
        FILE* next = _wfopen(parts[i]->partPath.c_str(), L"rb");
        if (!next) {
            joined = false;
        } else {
            size_t read = 0;
            while (joined && (read = std::fread(block.data(), 1, block.size(), next)) > 0) {
                joined = std::fwrite(block.data(), 1, read, first) == read;
                if (digest)
                    digest->Update(block.data(), read);
            }
            joined = joined && !std::ferror(next);
            std::fclose(next);
        }
        UTILS_LOG_LINE(L"partPath::%s", parts[i]->partPath.c_str());
    }
    if (std::fclose(first) != 0)
        joined = false;
    return joined ? 0 : kJoinFailed;
}

void CMTCurlDownloader::FinishAttempt() {
    lastProgress = 0.0;
    resumeParts_ = false;
    if (!parts.empty()) {
        // Opened before it is hashed: from here on nobody else writes to it.
        DownloadPartNode* head = parts[0].get();
        const bool keptOpen = head->file != nullptr;
        if (!keptOpen)
            head->file = PartFileOpen(head->partPath, L"ab+");
        if (keptOpen)
            KeepDigest(head, FileSize(head->partPath));
        else
            RehashFromDisk(head, FileSize(head->partPath));
    }
    int error = JoinParts();
    if (error == 0 && !::MoveFileExW(parts[0]->partPath.c_str(), filePath.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        UTILS_LOG_LINE(L"move failed:%lu:%s", static_cast<unsigned long>(::GetLastError()), filePath.c_str());
        error = kRenameFailed;
    }
    deletePartFiles();
    if (error != 0) {
        // A missing or half-joined target is never the package.
        ::DeleteFileW(filePath.c_str());
        FailAttempt(error);
        return;
    }
    PackageDigest* digest = parts[0]->digest.get();
    const uint64_t hashed = digest ? digest->Count() : 0;
    const std::string computed = digest ? digest->Finish() : std::string();
    // Held before the comparison, so the file that matched is the file that will run. Until
    // now it was open to no other writer, but for the moment between closing and holding
    // it; its length tells that it holds exactly the bytes that were hashed.
    VerifiedFile package = VerifiedFile::Hold(filePath);
    if (IsDigestText(urlMd5)) {
        const bool asHashed = package.IsHeld() && package.Size() == static_cast<int64_t>(hashed);
        if (!asHashed || DigestMismatch(urlMd5, computed)) {
            package.Release();
            Send(DL_CODE_ERROR, 0.0, kDigestMismatch);
            ::DeleteFileW(filePath.c_str());
            clearParts();
            if (retried) {
                UTILS_LOG_LINE(L"finish recv, md5 chaek failed and retry failed.");
                Send(DL_CODE_FAIL, 0.0, kLibCurl);
            } else {
                retried = true;
                UTILS_LOG_LINE(L"finish recv, md5 chaek failed retry once.");
                Send(DL_CODE_RETRY, 0.0, kLibCurl);
            }
            return;
        }
    } else {
        Send(DL_CODE_ERROR, 0.0, kNoDigestInAddress);
    }
    UTILS_LOG_LINE(L"finish recv");
    clearParts();
    verified_ = std::move(package);
    Send(DL_CODE_SUCCESS, 0.0, kLibCurl);
}

void CMTCurlDownloader::FailAttempt(int error) {
    bool arrived = false;
    for (const auto& part : parts)
        arrived = arrived || part->downloaded > 0;
    clearParts();
    // What arrived stays for the next attempt to resume; after the final failure the next
    // Start begins from nothing.
    resumeParts_ = arrived && !retried;
    if (retried)
        lastProgress = 0.0;
    if (!arrived)
        deletePartFiles();
    if (retried) {
        Send(DL_CODE_FAIL, static_cast<double>(error), kLibCurl);
    } else {
        retried = true;
        Send(DL_CODE_RETRY, static_cast<double>(error), kLibCurl);
    }
}

// Runs on the part's thread: the stop flag and the part's stall rule. The attempt's worker
// reports the progress.
int CMTCurlDownloader::progressCallback(void* data, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* part = static_cast<DownloadPartNode*>(data);
    if (part->owner->stopping_)
        return 1;
    return part->stall.Moving(now, ::GetTickCount64()) ? 0 : 1;
}

int CMTCurlDownloader::probeProgress(void* downloader, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CMTCurlDownloader*>(downloader)->stopping_ ? 1 : 0;
}

size_t CMTCurlDownloader::discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

size_t CMTCurlDownloader::headerCallback(char* data, size_t size, size_t count, void* data2) {
    auto* part = static_cast<DownloadPartNode*>(data2);
    const std::string_view line(data, size * count);
    if (HttpHeaders::IsStatusLine(line)) {
        // A new answer (after a redirect or an interim one) says nothing yet.
        part->contentRange.reset();
        part->answerChecked = false;
        part->answerRefused = false;
        part->answerEncoded = false;
    } else if (HttpHeaders::HeaderNameIs(line, "content-range")) {
        part->contentRange = MultiPartRules::ParseContentRange(HttpHeaders::HeaderValue(line));
    } else if (HttpHeaders::HeaderNameIs(line, "content-encoding")) {
        // A compressed range is a piece of another file.
        part->answerEncoded = !HttpHeaders::IsIdentityEncoding(HttpHeaders::HeaderValue(line));
    }
    return size * count;
}

size_t CMTCurlDownloader::writeCallback(char* data, size_t size, size_t count, void* data2) {
    auto* part = static_cast<DownloadPartNode*>(data2);
    if (!part || !part->file)
        return 0;
    if (!part->answerChecked) {
        part->answerChecked = true;
        long status = 0;
        curl_easy_getinfo(part->curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        curl_easy_getinfo(part->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        part->answerRefused =
            !MultiPartRules::AnswerFitsPart(status, part->contentRange, part->asked) &&
            !MultiPartRules::WholeFileFitsPart(status, length, part->asked, part->owner->fileLength);
        if (part->answerRefused)
            UTILS_LOG_LINE(L"range refused:%ld:%s", status, part->partPath.c_str());
    }
    if (part->answerRefused || part->answerEncoded || part->startPos > part->endPos)
        return 0;
    const size_t room = static_cast<size_t>(part->endPos - part->startPos + 1);
    const size_t wanted = std::min(size * count, room);
    const size_t written = std::fwrite(data, 1, wanted, part->file);
    if (part->digest)
        part->digest->Update(data, written);
    part->startPos += static_cast<int32_t>(written);
    part->downloaded += static_cast<int64_t>(written);
    return written;
}
