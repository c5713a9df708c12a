#pragma once
// The multi-part downloader: the package in at most two byte ranges fetched at once, each
// on its own thread into its own part file ("<target>_0", "<target>_1"), joined into the
// target and checked against the digest in the final address.
// Who runs what: the owner constructs, calls Start and destroys. One attempt is one worker
// of `attempts_` ("ABDEF"): it probes, lays out the parts, starts a thread for each part
// still to fetch, reports progress while they run, joins them, joins the part files,
// verifies, and reports the outcome as its last act. Every event comes from that worker; a
// Start from inside an event begins the next attempt when this one has returned
// (download/AttemptWorker.h).
// Who joins whom: the attempt joins its part threads before it looks at their results
// (nothing is detached); `attempts_` joins the attempts' workers.
// Stopping: destruction raises the stop flag and sets the stop event, which aborts every
// transfer at its next progress call and ends every pause; then it joins. Nothing is
// reported after destruction has begun.
//
// The digest (MD5 or SHA-256, as the final address asks) is computed in file order while the
// parts arrive out of order. The first part is the file's beginning, so its thread hashes
// its bytes as it writes them (a part file left by an earlier attempt is hashed once, before
// its rest is fetched). The second part's bytes cannot be hashed before the first part's
// last byte has been, and the join has to read them back anyway to append them to the first
// part file: the join hashes each block it copies. So every byte is hashed once, and the
// only bytes read back are those the join reads in any case; the joined file is never read
// again. The package that matched stays held (download/VerifiedFile.h) until the owner
// takes it or the next attempt begins.
// Hashing bytes as they arrive is sound only if nobody changes the file behind them: part
// files are open to no other writer, and the first part's file stays open from its
// transfer until the join. A file that was closed in between (a retry, a new attempt) is
// hashed again from the disk once it is open again.

#include <windows.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/AttemptWorker.h"
#include "download/CurlRules.h"
#include "download/Downloader.h"
#include "download/MultiPartRules.h"
#include "download/PackageDigest.h"
#include "download/ProxyRules.h"
#include "download/VerifiedFile.h"
#include "utils/InstallEvents.h"
#include "utils/UniqueHandle.h"

class CMTCurlDownloader : public CDownloader {
public:
    // One range of the file. Touched only by its own part thread while that runs, and by
    // the attempt's worker before the thread starts and after it has been joined; the
    // worker reads `downloaded` meanwhile for the progress.
    struct DownloadPartNode {
        FILE* file = nullptr;             // open for appending; null when closed
        MultiPartRules::ByteRange range;  // the whole part
        int32_t startPos = 0;             // next byte to fetch: always where the part file's bytes end
        int32_t endPos = -1;              // last byte of the range, inclusive
        CURL* curl = nullptr;             // reused for every attempt of this part
        std::string url;
        ProxyRules::Proxy proxy;  // the download's; Direct once this part could not reach it
        std::wstring partPath;
        // -1 to fetch, 0 complete, -2 no part file, kNoThread no thread, else curl's result
        int32_t status = -1;
        std::atomic<int64_t> downloaded{0};  // bytes of this part in its file
        // The first part only: the digest of the file's bytes so far, which are this
        // part's, in order. Null for the other part.
        std::unique_ptr<PackageDigest> digest;

        CMTCurlDownloader* owner = nullptr;
        // What the running transfer asked for and what the answer says about itself.
        MultiPartRules::ByteRange asked;
        std::optional<MultiPartRules::ByteRange> contentRange;
        bool answerChecked = false;
        bool answerRefused = false;
        bool answerEncoded = false;
        CurlRules::StallRule stall;
    };

    // Attempt errors besides libcurl's codes, the part states -1 and -2 and kNoThread.
    static constexpr int kJoinFailed = -3;    // the first part file could not take the others
    static constexpr int kRenameFailed = -4;  // the joined file could not become the target

    CMTCurlDownloader(EventCallback callback, const std::wstring& url, const std::wstring& filePath);
    ~CMTCurlDownloader() override;

    void Start() override;
    void Wait() override;
    DownloadFailure LastFailure() const override;
    VerifiedFile TakeVerifiedFile() override { return std::move(verified_); }

private:
    void RunAttempt();
    bool getRealDownloadUrl(const std::string& address);
    bool LayOutParts();
    bool OpenPartFile(DownloadPartNode* part);
    void RunParts();
    void ReportProgress();
    int downloadExe(DownloadPartNode* part);
    bool ResumeFromDisk(DownloadPartNode* part);
    void KeepDigest(DownloadPartNode* part, int64_t bytesOnDisk);
    void RehashFromDisk(DownloadPartNode* part, int64_t bytesOnDisk);
    static FILE* PartFileOpen(const std::wstring& path, const wchar_t* mode);
    int SetPartOptions(DownloadPartNode* part, const std::string& range);
    void downloadThreadFun(DownloadPartNode* part);
    void FinishAttempt();
    int JoinParts();
    void FailAttempt(int error);
    void deletePartFiles();
    void clearParts();
    bool Pause(DWORD milliseconds);
    void Send(int32_t code, double value, const wchar_t* text);

    static int progressCallback(void* part, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);
    static int probeProgress(void* downloader, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t writeCallback(char* data, size_t size, size_t count, void* part);
    static size_t headerCallback(char* data, size_t size, size_t count, void* part);
    static size_t discardBody(char* data, size_t size, size_t count, void* unused);

    // Touched only by attempts, one at a time (and by the destructor after the last).
    std::vector<std::unique_ptr<DownloadPartNode>> parts;
    EventCallback callback;
    std::wstring filePath;
    std::wstring url;
    std::string realUrl;
    std::atomic<int> probeResult_{0};   // the address probe's libcurl result and answer, for
    std::atomic<long> probeStatus_{0};  // the reason of a failure without a code of its own
    int32_t fileLength = 0;
    // The system's proxy for the address, looked up by the first attempt; Direct once the
    // probe could not reach it.
    ProxyRules::Proxy proxy_;
    bool proxyKnown_ = false;
    std::string urlMd5;
    double lastProgress = 0.0;
    int64_t lastProgressTime = 0;
    bool retried = false;
    VerifiedFile verified_;  // the attempts, and the owner in DL_CODE_SUCCESS or after Wait
    // The part files on disk hold what an earlier failed attempt of this object fetched, so
    // the next attempt resumes them; otherwise it deletes them first.
    bool resumeParts_ = false;

    std::atomic<bool> stopping_{false};
    Utils::UniqueHandle stopEvent_;
    AttemptWorker attempts_;  // last: its workers use everything above
};
