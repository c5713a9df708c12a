// The single-stream downloader end to end against nginx and the fault server: events and
// their order, the retry budget, resume after broken connections, the digest check with
// its one retry, bad input, and destruction while it runs.
#include "download/CurlDownloader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/Md5.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Notice text the digest test expects with DL_CODE_ERROR when the address carries a digest the
// received bytes do not match, as in its capitals and wrong-digest cases, once per attempt.
const std::wstring kMismatch = L"curl文件md5校验失败";
// Notice text expected with DL_CODE_ERROR when the address has no usable digest folder, as in the
// 31-character and no-folder cases; the download then still reaches DL_CODE_SUCCESS.
const std::wstring kNoDigest = L"curl获取url-md5失败";

// Keeps only the GET entries of the fault server log, in logged order, so the transfer counts and
// Range chains below leave out requests with any other method.
std::vector<FaultLogEntry> Gets() {
    std::vector<FaultLogEntry> found;
    for (const FaultLogEntry& entry : ReadFaultServerLog()) {
        if (entry.method == "GET")
            found.push_back(entry);
    }
    return found;
}

// The GETs of one address ("/path?query"): a transfer of an earlier case that the server
// is still finishing may log after the log was cleared.
std::vector<FaultLogEntry> GetsOf(const std::wstring& address) {
    // Each wide character is narrowed by value, which leaves the ASCII addresses these tests pass
    // unchanged.
    const std::string narrow(address.begin(), address.end());
    const size_t question = narrow.find('?');
    const std::string path = narrow.substr(0, question);
    // Without a '?' the query is empty; "/len1048576.bin?gzip=1" splits into path
    // "/len1048576.bin" and query "gzip=1", and an entry must match both to be kept.
    const std::string query = question == std::string::npos ? std::string() : narrow.substr(question + 1);
    std::vector<FaultLogEntry> found;
    for (const FaultLogEntry& entry : Gets()) {
        if (entry.path == path && entry.query == query)
            found.push_back(entry);
    }
    return found;
}

// The pipeline's part: answers a retry request with Start, as the pipeline does, and lets
// the test wait for the final event.
class Owner {
public:
    // A manual-reset event that starts unsignalled: once a final event sets it, it stays set, so
    // Run's wait succeeds even if the final event arrived before the wait began.
    Owner() : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    void Make(const std::wstring& url, const std::wstring& path) {
        // Each event is recorded before the owner reacts to it, so the recorder keeps the order in
        // which the downloader sent them.
        EventCallback record = recorder.Callback();
        downloader = std::make_unique<CCurlDownloader>(
            [this, record](int32_t code, double value, const wchar_t* text) {
                record(code, value, text);
                // Remembers the thread that delivered the latest event; the destruction test
                // checks that this thread has ended.
                lastThread = ::GetCurrentThreadId();
                if (code == DL_CODE_PROGRESS && onProgress)
                    onProgress();
                // Calling Start from inside the callback, on the thread that sent DL_CODE_RETRY,
                // is what gives the digest check its second attempt; without it the retried
                // download would never reach a final event and Run would time out.
                if (code == DL_CODE_RETRY)
                    downloader->Start();
                if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL)
                    ::SetEvent(done_.get());
            },
            url, path);
    }

    // Starts and waits for DL_CODE_SUCCESS or DL_CODE_FAIL; then ends the downloader.
    bool Run(DWORD limitMs = 90000) {
        // Start may run before the wait because done_ is manual-reset; the downloader is destroyed
        // whether or not a final event came, so a timed-out run still stops it.
        downloader->Start();
        const bool finished = ::WaitForSingleObject(done_.get(), limitMs) == WAIT_OBJECT_0;
        downloader.reset();
        return finished;
    }

    EventRecorder recorder;
    std::unique_ptr<CCurlDownloader> downloader;
    // Atomic because the worker writes it in the callback while the test thread reads it.
    std::atomic<DWORD> lastThread{0};
    std::function<void()> onProgress;  // on the downloader's worker, at each progress event

private:
    Utils::UniqueHandle done_;
};

class CurlDownloaderTest : public ::testing::Test {
protected:
    // SetUp runs once per TEST_F, so the tests that loop over cases clear the log again for each
    // case.
    void SetUp() override { ClearFaultServerLog(); }
    // The downloader's side file for this target is the same path with ".part" appended.
    std::wstring Target() const { return folder_.Join(L"package.exe"); }

    TempFolder folder_;
};

TEST_F(CurlDownloaderTest, ThePackageFromNginxArrivesWithItsDigestChecked) {
    Owner owner;
    owner.Make(NginxUrl(L"/software/155"), Target());
    ASSERT_TRUE(owner.Run());
    // Over nginx the expected outline is start then success with no error in between, and the
    // first event carries the value 1.0.
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_EQ(owner.recorder.Events().front().value, 1.0);
    const RecordedEvent success = owner.recorder.With(DL_CODE_SUCCESS).at(0);
    EXPECT_EQ(success.value, 0.0);
    EXPECT_EQ(success.text, L"LibCurl");
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
    // After success only the target remains; the side file is gone.
    EXPECT_FALSE(FileExists(Target() + L".part"));
}

TEST_F(CurlDownloaderTest, ProgressIsAFractionThatGrows) {
    Owner owner;
    // Throttling the fault server slows the body enough for several progress events to arrive.
    owner.Make(FaultServerUrl(L"/software/155?throttle=1500000"), Target());
    ASSERT_TRUE(owner.Run());
    const std::vector<RecordedEvent> progress = owner.recorder.With(DL_CODE_PROGRESS);
    ASSERT_FALSE(progress.empty());
    double previous = 0.0;
    for (const RecordedEvent& event : progress) {
        // Each progress value must rise strictly above the one before and never pass 1.0, so a
        // repeated or falling value fails.
        EXPECT_GT(event.value, previous);
        EXPECT_LE(event.value, 1.0);
        EXPECT_EQ(event.text, L"");
        previous = event.value;
    }
    EXPECT_EQ(owner.recorder.Outline().back(), DL_CODE_SUCCESS);
}

// The bytes are hashed as they arrive, so while the side file is open nobody else may write
// to it; reading it stays possible.
TEST_F(CurlDownloaderTest, TheSideFileIsOpenToNoOtherWriterDuringTheTransfer) {
    Owner owner;
    std::atomic<bool> checked{false};
    std::atomic<DWORD> writeError{0};
    std::atomic<bool> readable{false};
    const std::wstring side = Target() + L".part";
    owner.onProgress = [&] {
        // exchange lets only the first progress event run the check; every later one returns at
        // once.
        if (checked.exchange(true))
            return;
        // This open allows every kind of sharing, so a sharing violation can only come from the
        // downloader's own handle refusing other writers.
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const HANDLE writer = ::CreateFileW(side.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        writeError = writer == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
        if (writer != INVALID_HANDLE_VALUE)
            ::CloseHandle(writer);
        const HANDLE reader = ::CreateFileW(side.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        readable = reader != INVALID_HANDLE_VALUE;
        if (readable)
            ::CloseHandle(reader);
    };
    owner.Make(FaultServerUrl(L"/software/155?throttle=1500000"), Target());
    ASSERT_TRUE(owner.Run());
    ASSERT_TRUE(checked);
    // Writing is refused with a sharing violation while a read open of the same file succeeds.
    EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(readable);
    EXPECT_EQ(owner.recorder.Outline().back(), DL_CODE_SUCCESS);
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
}

TEST_F(CurlDownloaderTest, TheDigestComesFromTheFinalAddressAndIsRetriedOnce) {
    // The digest of the served file; the cases build correct, uppercased, shortened and wrong
    // folders from it.
    const std::string digest = FileMd5Hex(L"len1048576.bin");
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::wstring path;
        std::vector<int32_t> outline;
        std::vector<std::wstring> notices;
        int transfers;
    };
    // A mismatch reports DL_CODE_ERROR and asks for one retry; the owner's Start makes the second
    // attempt, whose mismatch ends in DL_CODE_FAIL with value 0.
    const std::vector<int32_t> retriedThenFailed = {DL_CODE_START, DL_CODE_ERROR, DL_CODE_RETRY,
                                                    DL_CODE_START, DL_CODE_ERROR, DL_CODE_FAIL};
    const std::vector<Case> cases = {
        {"matching digest",
         Utils::ToWide("/" + digest + "/len1048576.bin"),
         {DL_CODE_START, DL_CODE_SUCCESS},
         {},
         1},
        {"digest in capitals",
         Utils::ToWide("/" + upper + "/len1048576.bin"),
         retriedThenFailed,
         {kMismatch, kMismatch},
         2},
        {"wrong digest",
         L"/00000000000000000000000000000000/len1048576.bin",
         retriedThenFailed,
         {kMismatch, kMismatch},
         2},
        {"31 characters",
         Utils::ToWide("/" + digest.substr(1) + "/len1048576.bin"),
         {DL_CODE_START, DL_CODE_ERROR, DL_CODE_SUCCESS},
         {kNoDigest},
         1},
        {"no folder", L"/len1048576.bin", {DL_CODE_START, DL_CODE_ERROR, DL_CODE_SUCCESS}, {kNoDigest}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture cleared the log once for the whole test, so each case clears it again before
        // counting its own GETs.
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(c.path), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), c.outline);
        std::vector<std::wstring> notices;
        for (const RecordedEvent& event : owner.recorder.With(DL_CODE_ERROR))
            notices.push_back(event.text);
        EXPECT_EQ(notices, c.notices);
        for (const RecordedEvent& event : owner.recorder.With(DL_CODE_FAIL))
            EXPECT_EQ(event.value, 0.0);
        // A retry fetches the whole file again, from the start.
        const std::vector<FaultLogEntry> gets = Gets();
        // Two GETs for a mismatch, the first attempt and its retry, and one otherwise; none of
        // them may carry a Range header.
        ASSERT_EQ(gets.size(), static_cast<size_t>(c.transfers));
        for (const FaultLogEntry& get : gets)
            EXPECT_FALSE(get.hasRange);
        ::DeleteFileW(Target().c_str());
    }
}

// A body that ends when the connection does (no Content-Length) may have been cut short, and
// a compressed body is another file: neither is ever taken for the package, whether the
// address carries a digest or not. A cut body is resumed to the probed length; a compressed
// one fails every transfer (61) and so the download.
TEST_F(CurlDownloaderTest, TruncatedOrCompressedBodiesAreNeverThePackage) {
    // The digest of the served file, so the with-digest cases carry a folder that matches.
    const std::wstring digest = Utils::ToWide(FileMd5Hex(L"len1048576.bin"));
    struct Case {
        const char* name;
        std::wstring path;
        std::vector<int32_t> outline;
    };
    // As in the digest test's no-folder case, the cut address without a digest adds one
    // DL_CODE_ERROR before success, while the one carrying its digest has none.
    const std::vector<Case> cases = {
        {"cut short without a length, no digest",
         L"/len1048576.bin?no_length=get&close_after=400000",
         {DL_CODE_START, DL_CODE_ERROR, DL_CODE_SUCCESS}},
        {"cut short without a length, with its digest",
         L"/" + digest + L"/len1048576.bin?no_length=get&close_after=400000",
         {DL_CODE_START, DL_CODE_SUCCESS}},
        {"compressed, no digest", L"/len1048576.bin?gzip=1", {DL_CODE_START, DL_CODE_FAIL}},
        {"compressed, with its digest",
         L"/" + digest + L"/len1048576.bin?gzip=1",
         {DL_CODE_START, DL_CODE_FAIL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(c.path), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), c.outline);
        // GetsOf rather than Gets: a transfer from the previous case may still be logged after the
        // clear.
        const std::vector<FaultLogEntry> gets = GetsOf(c.path);
        if (c.outline.back() == DL_CODE_SUCCESS) {
            EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"len1048576.bin"));
            int64_t received = 0;
            for (const FaultLogEntry& get : gets) {
                // The first GET carries no Range; each later one asks for "bytes=N-", where N is
                // what earlier GETs sent, so with close_after=400000 the second asks for
                // "bytes=400000-".
                EXPECT_EQ(get.hasRange ? get.range : "",
                          received ? "bytes=" + std::to_string(received) + "-" : "");
                received += get.sent;
            }
            EXPECT_EQ(received, 1048576);
        } else {
            // Compressed cases fail with 61, leave neither target nor side file, and make six
            // GETs, the budget for failures that are not early ends.
            EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 61.0);
            EXPECT_FALSE(FileExists(Target()));
            EXPECT_FALSE(FileExists(Target() + L".part"));
            EXPECT_EQ(gets.size(), 6u);
        }
        ::DeleteFileW(Target().c_str());
    }
}

TEST_F(CurlDownloaderTest, ResumingAfterBrokenConnectionsFetchesNothingTwice) {
    const std::string package = PackageServerFileBytes(L"len1048576.bin");
    ASSERT_EQ(package.size(), 1048576u);
    // Cuts at 104858 bytes (about a tenth), 524288 (half) and 1038090 (10486 bytes before the
    // end); each must be resumed without an error or retry event reaching the owner.
    for (int64_t closeAfter : {int64_t{104858}, int64_t{524288}, int64_t{1038090}}) {
        SCOPED_TRACE(closeAfter);
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(L"/software/155?package=len1048576.bin&close_after=" +
                                  std::to_wstring(closeAfter)),
                   Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
        EXPECT_TRUE(ReadBytes(Target()) == package);
        // Each request starts where the bytes received so far end; together they are the file.
        int64_t received = 0;
        for (const FaultLogEntry& get : Gets()) {
            if (received == 0) {
                EXPECT_FALSE(get.hasRange);
            } else {
                EXPECT_EQ(get.range, "bytes=" + std::to_string(received) + "-");
            }
            received += get.sent;
        }
        EXPECT_EQ(received, 1048576);
        ::DeleteFileW(Target().c_str());
    }
}

TEST_F(CurlDownloaderTest, TheRedirectIsProbedOnceAcrossRetries) {
    Owner owner;
    // With close_after=400000 the 1048576 bytes take three GETs: 400000, 400000 and 248576.
    owner.Make(FaultServerUrl(L"/software/155?package=len1048576.bin&close_after=400000"), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline().back(), DL_CODE_SUCCESS);
    int redirects = 0;
    // Counts every logged request to the redirecting address, whatever its method; a single one
    // across three GETs shows that the retries skip it.
    for (const FaultLogEntry& entry : ReadFaultServerLog())
        redirects += entry.path == "/software/155";
    EXPECT_EQ(redirects, 1);
    EXPECT_EQ(Gets().size(), 3u);
}

TEST_F(CurlDownloaderTest, EarlyEndsGetTwelveTransfersOtherFailuresSix) {
    struct Case {
        const wchar_t* path;
        int32_t value;
        size_t transfers;  // counted as "start download" lines of the client
    };
    const std::vector<Case> cases = {
        {L"/len1048576.bin?close_after=1000", 18, 12},
        {L"/package.bin?status=500", -998, 6},
        {L"/missing.bin", -998, 6},
        {L"/package.bin?fake_length=10737418240", -998, 6},
        {L"/package.bin?redirect_loop=1", -998, 6},
        {L"/package.bin?close_before_headers=1", -998, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ClearFaultServerLog();
        // Made before the owner, so the log lines of every attempt are captured.
        LogCapture capture;
        Owner owner;
        owner.Make(FaultServerUrl(c.path), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_FAIL}));
        const RecordedEvent fail = owner.recorder.With(DL_CODE_FAIL).at(0);
        EXPECT_EQ(fail.value, static_cast<double>(c.value));
        EXPECT_EQ(fail.text, L"LibCurl");
        size_t starts = 0, retries = 0;
        for (const std::wstring& line : capture.Lines()) {
            // A transfer is counted by the client's start-download line and a retry by the
            // downloader thread's line naming this case's code; retries are one fewer than
            // transfers because the failure that spends the budget ends the download.
            starts += line.find(L"(CurlClient::Start)") != std::wstring::npos &&
                      line.ends_with(L": start download\r\n");
            retries += line.find(L"(CCurlDownloader::dlThreadFun)") != std::wstring::npos &&
                       line.ends_with(L": CurlDownLoader Code=" + std::to_wstring(c.value) + L"\r\n");
        }
        EXPECT_EQ(starts, c.transfers);
        EXPECT_EQ(retries, c.transfers - 1);
        EXPECT_FALSE(FileExists(Target()));
        if (c.value == -998) {
            // For the -998 cases the log holds no GET of the address at all, including the claimed
            // 10 GiB length.
            EXPECT_TRUE(GetsOf(c.path).empty());
        }
    }
}

TEST_F(CurlDownloaderTest, AStalledServerTimesOutAndTheRetryResumes) {
    LogCapture capture;
    Owner owner;
    // The server stalls at byte 600000 for 9 seconds, longer than the five-second stall rule, so
    // the first attempt ends with 28 and the retry resumes.
    owner.Make(FaultServerUrl(L"/software/155?package=len1048576.bin&stall_at=600000&stall_secs=9"),
               Target());
    ASSERT_TRUE(owner.Run());
    // The timeout is retried without any error or retry event reaching the owner.
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"len1048576.bin"));
    bool timedOut = false;
    for (const std::wstring& line : capture.Lines())
        timedOut |= line.ends_with(L": CurlDownLoader Code=28\r\n");
    EXPECT_TRUE(timedOut);
    // The stalled request is logged only when the server gives up on it, after the test;
    // the resumed one asks for exactly the rest.
    const std::vector<FaultLogEntry> gets = Gets();
    ASSERT_FALSE(gets.empty());
    // The last GET asks for "bytes=600000-" and receives the remaining 448576 bytes.
    EXPECT_EQ(gets.back().range, "bytes=600000-");
    EXPECT_EQ(gets.back().sent, 1048576 - 600000);
}

// Every request stalls after 1,000 bytes: the stall rule ends each with 28, which costs two
// of the twelve points, so exactly six attempts are made, each resuming where the last one
// stopped, and the failure reports 28. The server holds a stalled request a little longer
// than the rule needs and logs it only then, so the test waits for the sixth line.
TEST_F(CurlDownloaderTest, AServerThatStallsEveryRequestGetsSixAttempts) {
    const std::wstring path = Utils::ToWide("/" + FileMd5Hex(L"len1048576.bin")) + L"/len1048576.bin";
    // A fresh GUID makes the address unique, so GetsOf sees only this run's requests even if
    // earlier runs are still being logged.
    const std::wstring query = L"stall_at=1000&stall_secs=7&t=" + Utils::NewGuidText();
    Owner owner;
    owner.Make(FaultServerUrl(path + L"?" + query), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_FAIL}));
    EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 28.0);
    EXPECT_FALSE(FileExists(Target()));
    std::vector<FaultLogEntry> gets;
    // Polls up to 20 times at 500 ms, about ten seconds, for the sixth logged GET.
    for (int i = 0; i < 20 && (gets = GetsOf(path + L"?" + query)).size() < 6; ++i)
        ::Sleep(500);
    ASSERT_EQ(gets.size(), 6u);
    int64_t next = 0;
    for (const FaultLogEntry& get : gets) {
        // Each GET sends 1000 bytes, so the ranges run none, then "bytes=1000-", "bytes=2000-" and
        // so on up to "bytes=5000-".
        EXPECT_EQ(get.hasRange ? get.range : std::string(),
                  next ? "bytes=" + std::to_string(next) + "-" : "");
        EXPECT_EQ(get.sent, 1000);
        next += get.sent;
    }
}

TEST_F(CurlDownloaderTest, AddressesAndPathsOutOfTheOrdinary) {
    std::wstring fileUrl = L"file:///" + PackageServerFile(L"len1048576.bin");
    for (wchar_t& c : fileUrl) {
        if (c == L'\\')
            c = L'/';
    }
    // A correct digest folder plus 4950 padding characters gives an address of at least 5000
    // characters, which must still succeed.
    const std::wstring longUrl = FaultServerUrl(Utils::ToWide("/" + FileMd5Hex(L"len1048576.bin")) +
                                                L"/len1048576.bin?pad=" + std::wstring(4950, L'x'));
    ASSERT_GE(longUrl.size(), 5000u);
    // A folder named taken.exe.part sits where the side file for taken.exe would go, so creating
    // that side file fails.
    ASSERT_TRUE(::CreateDirectoryW(folder_.Join(L"taken.exe.part").c_str(), nullptr));
    struct Case {
        const char* name;
        std::wstring url;
        std::wstring target;
        std::vector<int32_t> outline;
        double failValue;
    };
    // An empty target fails with value 1.0 and no text; a missing folder or a blocked side file
    // fails with -996 and "LibCurl".
    const std::vector<Case> cases = {
        {"file address", fileUrl, Target(), {DL_CODE_START, DL_CODE_ERROR, DL_CODE_SUCCESS}, 0},
        {"address of 5,000 characters", longUrl, Target(), {DL_CODE_START, DL_CODE_SUCCESS}, 0},
        {"empty target path", FaultServerUrl(L"/len1048576.bin"), L"", {DL_CODE_START, DL_CODE_FAIL}, 1.0},
        {"target folder missing",
         FaultServerUrl(L"/len1048576.bin"),
         folder_.Join(L"none\\package.exe"),
         {DL_CODE_START, DL_CODE_FAIL},
         -996},
        {"side file cannot be created",
         FaultServerUrl(L"/len1048576.bin"),
         folder_.Join(L"taken.exe"),
         {DL_CODE_START, DL_CODE_FAIL},
         -996},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        owner.Make(c.url, c.target);
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), c.outline);
        for (const RecordedEvent& event : owner.recorder.With(DL_CODE_FAIL)) {
            EXPECT_EQ(event.value, c.failValue);
            EXPECT_EQ(event.text, c.target.empty() ? L"" : L"LibCurl");
        }
        // Only the successful cases check the written file.
        if (c.outline.back() == DL_CODE_SUCCESS) {
            EXPECT_TRUE(ReadBytes(c.target) == PackageServerFileBytes(L"len1048576.bin"));
        }
        ::DeleteFileW(Target().c_str());
    }
}

TEST_F(CurlDownloaderTest, TheConstructorRemovesAnOldSideFile) {
    // Written before the downloader is made; checking right after Make shows that the constructor,
    // not Start, removes it.
    WriteBytes(Target() + L".part", "left by another run");
    Owner owner;
    owner.Make(FaultServerUrl(L"/len1048576.bin"), Target());
    EXPECT_FALSE(FileExists(Target() + L".part"));
    ASSERT_TRUE(owner.Run());
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"len1048576.bin"));
}

// If no thread with this id can be opened, it counts as ended; otherwise a zero-timeout wait that
// finds the handle signalled means the thread has exited.
bool ThreadHasEnded(DWORD id) {
    HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, id);
    if (!thread)
        return true;
    const bool ended = ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    ::CloseHandle(thread);
    return ended;
}

TEST_F(CurlDownloaderTest, DestroyingARunningDownloaderStopsItsWorker) {
    struct Case {
        const char* name;
        const wchar_t* path;
        int32_t waitFor;  // the event after which the downloader is destroyed
    };
    const std::vector<Case> cases = {
        {"during the transfer", L"/package.bin?throttle=100000", DL_CODE_PROGRESS},
        {"between attempts", L"/package.bin?status=500", DL_CODE_START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        owner.Make(FaultServerUrl(c.path), Target());
        owner.downloader->Start();
        // Waits up to 500 times 20 ms for the chosen event, then 300 ms more before destroying the
        // downloader.
        for (int i = 0; i < 500 && owner.recorder.With(c.waitFor).empty(); ++i)
            ::Sleep(20);
        ASSERT_FALSE(owner.recorder.With(c.waitFor).empty());
        ::Sleep(300);
        // The thread that sent the latest event is taken as the worker.
        const DWORD worker = owner.lastThread;
        owner.downloader.reset();
        const size_t eventsAtEnd = owner.recorder.Events().size();
        EXPECT_TRUE(ThreadHasEnded(worker));
        // Destruction must send no final event, and after a further 200 ms no event of any kind;
        // neither the target nor the side file may remain.
        EXPECT_TRUE(owner.recorder.With(DL_CODE_SUCCESS).empty());
        EXPECT_TRUE(owner.recorder.With(DL_CODE_FAIL).empty());
        ::Sleep(200);
        EXPECT_EQ(owner.recorder.Events().size(), eventsAtEnd);
        EXPECT_FALSE(FileExists(Target() + L".part"));
        EXPECT_FALSE(FileExists(Target()));
    }
}

}  // namespace
