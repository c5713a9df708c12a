// The multi-part downloader end to end against nginx and the fault server: the ranges it
// asks for, resume from part files, answers that do not fit a part, the digest check with
// its one retry, and destruction while its threads run.
#include "download/MTCurlDownloader.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/Md5.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/PackageServer.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"
#include "utils/WorkerLifecycle.h"

namespace {

const std::wstring kMismatch = L"mtcurl文件md5校验失败";
const std::wstring kNoDigest = L"mtcurl获取url-md5失败";

std::vector<FaultLogEntry> Gets() {
    std::vector<FaultLogEntry> found;
    for (const FaultLogEntry& entry : ReadFaultServerLog()) {
        if (entry.method == "GET")
            found.push_back(entry);
    }
    return found;
}

int64_t RangeStart(const FaultLogEntry& entry) {
    // "bytes=a-b"
    return std::stoll(entry.range.substr(6));
}

// The pipeline's part: answers a retry request with Start (after the test's own step, if
// any) and lets the test wait for the final event.
class Owner {
public:
    Owner() : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    void Make(const std::wstring& url, const std::wstring& path) {
        EventCallback record = recorder.Callback();
        downloader = std::make_unique<CMTCurlDownloader>(
            [this, record](int32_t code, double value, const wchar_t* text) {
                record(code, value, text);
                if (onEvent)
                    onEvent(code);
                if (code == DL_CODE_RETRY) {
                    if (beforeRetry)
                        beforeRetry();
                    downloader->Start();
                }
                if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL)
                    ::SetEvent(done_.get());
            },
            url, path);
    }

    bool Run(DWORD limitMs = 90000) {
        downloader->Start();
        return WaitForEnd(limitMs);
    }

    // For a test that started the downloader itself.
    bool WaitForEnd(DWORD limitMs = 90000) {
        const bool finished = ::WaitForSingleObject(done_.get(), limitMs) == WAIT_OBJECT_0;
        downloader.reset();
        return finished;
    }

    EventRecorder recorder;
    std::unique_ptr<CMTCurlDownloader> downloader;
    std::function<void()> beforeRetry;
    std::function<void(int32_t code)> onEvent;  // first, on the downloader's thread

private:
    Utils::UniqueHandle done_;
};

class MTCurlDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ClearFaultServerLog(); }
    std::wstring Target() const { return folder_.Join(L"package.exe"); }

    void TearDown() override { Utils::WorkerLifecycle::FailNextStartsForTesting(0); }

    TempFolder folder_;
};

int64_t FileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

TEST_F(MTCurlDownloaderTest, ThePackageFromNginxArrivesWithItsDigestChecked) {
    Owner owner;
    owner.Make(NginxUrl(L"/software/155"), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_EQ(owner.recorder.Events().front().value, 1.0);
    EXPECT_EQ(owner.recorder.With(DL_CODE_SUCCESS).at(0).text, L"LibCurl");
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
    EXPECT_FALSE(FileExists(Target() + L"_0"));
}

TEST_F(MTCurlDownloaderTest, LengthsSplitIntoTheExactRangesAsked) {
    struct Case {
        std::wstring name;
        std::vector<std::string> ranges;
    };
    const std::vector<Case> cases = {
        {L"package.bin", {"bytes=0-4999999"}},
        {L"big.bin", {"bytes=0-12499999", "bytes=12500000-25000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utils::ToNarrow(c.name));
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(L"/" + Utils::ToWide(FileMd5Hex(c.name)) + L"/" + c.name), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
        std::vector<std::string> ranges;
        for (const FaultLogEntry& get : Gets())
            ranges.push_back(get.range);
        std::sort(ranges.begin(), ranges.end());
        EXPECT_EQ(ranges, c.ranges);
        EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(c.name));
        EXPECT_FALSE(FileExists(Target() + L"_0"));
        EXPECT_FALSE(FileExists(Target() + L"_1"));
        ::DeleteFileW(Target().c_str());
    }
}

// Every attempt of the first try ends after 500,000 bytes, so the first try fails with
// parts on disk. Before the second, the parts are set to "complete" and "one byte short":
// the second try must ask for that one byte only.
TEST_F(MTCurlDownloaderTest, ACompletePartGetsNoRequestAndAShortOneAsksForItsLastByte) {
    const std::string big = PackageServerFileBytes(L"big.bin");
    ASSERT_EQ(big.size(), 25000001u);
    Owner owner;
    owner.beforeRetry = [&] {
        EXPECT_TRUE(FileExists(Target() + L"_0"));
        WriteBytes(Target() + L"_0", big.substr(0, 12500000));
        WriteBytes(Target() + L"_1", big.substr(12500000, 12500000));
        ClearFaultServerLog();
    };
    owner.Make(FaultServerUrl(L"/" + Utils::ToWide(FileMd5Hex(L"big.bin")) + L"/big.bin?close_after=500000"),
               Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_EQ(owner.recorder.With(DL_CODE_RETRY).at(0).value, 18.0);
    const std::vector<FaultLogEntry> gets = Gets();
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, "bytes=25000000-25000000");
    EXPECT_EQ(gets[0].sent, 1);
    EXPECT_TRUE(ReadBytes(Target()) == big);
}

TEST_F(MTCurlDownloaderTest, ResumingAfterBrokenConnectionsFetchesNothingTwice) {
    const std::string package = PackageServerFileBytes(L"package.bin");
    const std::wstring digest = Utils::ToWide(FileMd5Hex(L"package.bin"));
    for (const wchar_t* closeAfter : {L"500000", L"2500000", L"4950000"}) {
        SCOPED_TRACE(Utils::ToNarrow(closeAfter));
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(L"/" + digest + L"/package.bin?close_after=" + closeAfter), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
        EXPECT_TRUE(ReadBytes(Target()) == package);
        const std::vector<FaultLogEntry> gets = Gets();
        ASSERT_GE(gets.size(), 2u);
        int64_t next = 0;
        for (const FaultLogEntry& get : gets) {
            ASSERT_TRUE(get.hasRange);
            EXPECT_EQ(RangeStart(get), next);
            next += get.sent;
        }
        EXPECT_EQ(next, static_cast<int64_t>(package.size()));
        ::DeleteFileW(Target().c_str());
    }
}

// A 200 with the whole file for one of two parts, or a 206 for another range, would put
// foreign bytes into a part: nothing is written, every attempt ends with 23, one retry, then
// the failure.
TEST_F(MTCurlDownloaderTest, AnAnswerForAnotherRangeIsNeverWritten) {
    struct Case {
        const wchar_t* fault;
        const wchar_t* file;
        size_t gets;  // seven attempts per part and try: two points of its budget of twelve each
    };
    for (const Case& c :
         {Case{L"ignore_range=1", L"big.bin", 28u}, Case{L"wrong_range=1", L"package.bin", 14u}}) {
        SCOPED_TRACE(Utils::ToNarrow(c.fault));
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(L"/x/") + c.file + L"?" + c.fault, Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(),
                  (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_FAIL}));
        EXPECT_EQ(owner.recorder.With(DL_CODE_RETRY).at(0).value, 23.0);
        EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 23.0);
        EXPECT_TRUE(owner.recorder.With(DL_CODE_PROGRESS).empty());
        EXPECT_FALSE(FileExists(Target()));
        EXPECT_EQ(Gets().size(), c.gets);
    }
}

// A server that ignores Range answers the one part of a file below 20 MiB with the whole
// file, which is that part exactly: it is the package. Once the part holds some bytes, the
// same answer would repeat them after those: it is refused, and the download fails.
TEST_F(MTCurlDownloaderTest, AWholeFileAnswerServesTheOnePartOfASmallFileFromItsStartOnly) {
    {
        Owner owner;
        owner.Make(FaultServerUrl(L"/software/155?ignore_range=1"), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
        EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
        const std::vector<FaultLogEntry> gets = Gets();
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].range, "bytes=0-4999999");
        EXPECT_EQ(gets[0].status, 200);
    }
    ClearFaultServerLog();
    ::DeleteFileW(Target().c_str());
    {
        // The first answer breaks off after 1,000,000 bytes; every resumption gets the whole
        // file again.
        Owner owner;
        owner.Make(FaultServerUrl(L"/software/155?ignore_range=1&close_after=1000000"), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(),
                  (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_FAIL}));
        EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 23.0);
        EXPECT_FALSE(FileExists(Target()));
        const std::vector<FaultLogEntry> gets = Gets();
        ASSERT_GE(gets.size(), 2u);
        EXPECT_EQ(gets[0].range, "bytes=0-4999999");
        for (size_t i = 1; i < gets.size(); ++i)
            EXPECT_EQ(RangeStart(gets[i]), 1000000) << i;
    }
}

TEST_F(MTCurlDownloaderTest, TheDigestComesFromTheFinalAddressAndIsRetriedOnce) {
    const std::string digest = FileMd5Hex(L"len1048576.bin");
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::wstring path;
        std::vector<int32_t> outline;
        std::vector<std::wstring> notices;
        bool delivered;
    };
    const std::vector<int32_t> retriedThenFailed = {DL_CODE_START, DL_CODE_ERROR, DL_CODE_RETRY,
                                                    DL_CODE_START, DL_CODE_ERROR, DL_CODE_FAIL};
    const std::vector<Case> cases = {
        {"matching digest, through the redirect",
         L"/software/155?package=len1048576.bin",
         {DL_CODE_START, DL_CODE_SUCCESS},
         {},
         true},
        {"digest in capitals",
         Utils::ToWide("/" + upper + "/len1048576.bin"),
         retriedThenFailed,
         {kMismatch, kMismatch},
         false},
        {"no digest folder",
         L"/len1048576.bin",
         {DL_CODE_START, DL_CODE_ERROR, DL_CODE_SUCCESS},
         {kNoDigest},
         true},
        // The probe fails: no retry is asked for.
        {"missing file", L"/nothing/here.bin", {DL_CODE_START, DL_CODE_FAIL}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        owner.Make(FaultServerUrl(c.path), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), c.outline);
        std::vector<std::wstring> notices;
        for (const RecordedEvent& event : owner.recorder.With(DL_CODE_ERROR))
            notices.push_back(event.text);
        EXPECT_EQ(notices, c.notices);
        for (const RecordedEvent& event : owner.recorder.With(DL_CODE_FAIL)) {
            EXPECT_EQ(event.value, 0.0);
            EXPECT_EQ(event.text, L"LibCurl");
        }
        EXPECT_EQ(FileExists(Target()), c.delivered);
        if (c.delivered) {
            EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"len1048576.bin"));
        }
        ::DeleteFileW(Target().c_str());
    }
}

// A folder in the target's place: the joined file cannot be moved there, which is a
// failure and never a success that leaves no package behind.
// A server that accepts the connection and never answers: the header-only probe gives up
// under the stall rule, and the installation hears of the failure instead of waiting for
// good (the server would stay silent for ten minutes).
TEST_F(MTCurlDownloaderTest, AServerThatNeverAnswersTheProbeFails) {
    Owner owner;
    owner.Make(FaultServerUrl(L"/x/len1048576.bin?silent_secs=600"), Target());
    ASSERT_TRUE(owner.Run(60000)) << "no final event while the server kept silent";
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_FAIL}));
    EXPECT_FALSE(FileExists(Target()));
}

TEST_F(MTCurlDownloaderTest, AJoinedFileThatCannotBecomeTheTargetFails) {
    ASSERT_TRUE(::CreateDirectoryW(Target().c_str(), nullptr));
    Owner owner;
    owner.Make(FaultServerUrl(L"/x/len1048576.bin"), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_FAIL}));
    EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value,
              static_cast<double>(CMTCurlDownloader::kRenameFailed));
    EXPECT_FALSE(FileExists(Target() + L"_0"));
    ::RemoveDirectoryW(Target().c_str());
}

// The first request of a part stalls: the stall rule ends it with 28 and the part tries
// again on its own, from where it stopped, while the other part goes on. One attempt of
// the downloader, no byte fetched twice. The server logs the stalled request only when it
// gives up on it, a little after the rule has ended it, so the test waits for that line.
TEST_F(MTCurlDownloaderTest, APartThatStallsIsRetriedAndResumes) {
    const std::string big = PackageServerFileBytes(L"big.bin");
    const std::wstring path = L"/" + Utils::ToWide(FileMd5Hex(L"big.bin")) + L"/big.bin";
    const std::string query =
        "stall_at=3000000&stall_secs=8&stall_first=1&t=" + Utils::ToNarrow(Utils::NewGuidText());
    Owner owner;
    owner.Make(FaultServerUrl(path + L"?" + Utils::ToWide(query)), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == big);
    std::vector<FaultLogEntry> gets;
    for (int i = 0; i < 30; ++i) {
        gets.clear();
        for (const FaultLogEntry& get : Gets()) {
            if (get.query == query)
                gets.push_back(get);
        }
        if (gets.size() >= 3)
            break;
        ::Sleep(500);
    }
    ASSERT_EQ(gets.size(), 3u);
    std::sort(gets.begin(), gets.end(),
              [](const FaultLogEntry& a, const FaultLogEntry& b) { return RangeStart(a) < RangeStart(b); });
    int64_t next = 0;
    for (const FaultLogEntry& get : gets) {
        EXPECT_EQ(RangeStart(get), next);
        next += get.sent;
    }
    EXPECT_EQ(next, static_cast<int64_t>(big.size()));
    const auto stalled =
        std::count_if(gets.begin(), gets.end(), [](const FaultLogEntry& get) { return get.sent == 3000000; });
    EXPECT_EQ(stalled, 1);
}

// The bytes are hashed as they arrive, so nobody else may change a part file behind them.
// The second part is slowed down; the first part's file, complete long before, stays open
// to no other writer until the join: another program can read it, but neither write to it
// nor take it for itself, and the package that comes out is the one the server sent.
TEST_F(MTCurlDownloaderTest, TheFirstPartFileIsOpenToNoOtherWriterUntilTheJoin) {
    const std::wstring firstPart = Target() + L"_0";
    Owner owner;
    owner.Make(FaultServerUrl(L"/" + Utils::ToWide(FileMd5Hex(L"big.bin")) +
                              L"/big.bin?throttle=6000000&from_byte=12500000"),
               Target());
    owner.downloader->Start();
    bool complete = false;
    for (int i = 0; i < 3000 && !complete; ++i, ::Sleep(5)) {
        Utils::UniqueHandle reader(::CreateFileW(firstPart.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size{};
        if (reader.get() != INVALID_HANDLE_VALUE && ::GetFileSizeEx(reader.get(), &size))
            complete = size.QuadPart == 12500000;
        if (reader.get() == INVALID_HANDLE_VALUE)
            reader.release();
    }
    ASSERT_TRUE(complete) << "the first part never arrived";
    ASSERT_TRUE(owner.recorder.With(DL_CODE_SUCCESS).empty()) << "the second part was not slow enough";
    for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}, DWORD{0}}) {
        const HANDLE writer = ::CreateFileW(firstPart.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = ::GetLastError();
        if (writer != INVALID_HANDLE_VALUE)
            ::CloseHandle(writer);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "share " << share;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "share " << share;
    }
    ASSERT_TRUE(owner.WaitForEnd());
    EXPECT_EQ(owner.recorder.Outline(), (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"big.bin"));
    EXPECT_FALSE(FileExists(firstPart));
}

// The system refuses the thread of the first part (the test arms the refusal inside the first
// DL_CODE_START, before the parts start). That part fails, the attempt still joins the other
// part's thread and asks for its retry, and the retry fetches only the part that is missing.
TEST_F(MTCurlDownloaderTest, APartWhoseThreadIsRefusedFailsTheAttemptWithAnEvent) {
    const std::string big = PackageServerFileBytes(L"big.bin");
    Owner owner;
    std::atomic<int> starts{0};
    owner.onEvent = [&](int32_t code) {
        if (code == DL_CODE_START && ++starts == 1)
            Utils::WorkerLifecycle::FailNextStartsForTesting(1);
    };
    owner.Make(FaultServerUrl(L"/" + Utils::ToWide(FileMd5Hex(L"big.bin")) + L"/big.bin"), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_EQ(owner.recorder.With(DL_CODE_RETRY).at(0).value, static_cast<double>(CDownloader::kNoThread));
    std::vector<std::string> ranges;
    for (const FaultLogEntry& get : Gets())
        ranges.push_back(get.range);
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=12500000-25000000", "bytes=0-12499999"}));
    EXPECT_TRUE(ReadBytes(Target()) == big);
}

// A compressed range is a piece of another file, and a range that ends with the connection
// (no length) may be cut short: neither is ever taken for the package. The cut ranges are
// resumed to the whole file; the compressed ones fail every attempt, with or without a
// digest to check them against.
TEST_F(MTCurlDownloaderTest, TruncatedOrCompressedRangesAreNeverThePackage) {
    const std::wstring digest = Utils::ToWide(FileMd5Hex(L"package.bin"));
    struct Case {
        const char* name;
        std::wstring path;
        std::vector<int32_t> outline;
        double failValue;
    };
    const std::vector<int32_t> failedTwice = {DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_FAIL};
    const std::vector<Case> cases = {
        {"cut short without a length",
         L"/x/package.bin?no_length=get&close_after=2000000",
         {DL_CODE_START, DL_CODE_ERROR, DL_CODE_SUCCESS},
         0},
        {"compressed", L"/x/package.bin?gzip=1", failedTwice, 61},
        {"compressed, with its digest", L"/" + digest + L"/package.bin?gzip=1", failedTwice, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearFaultServerLog();
        Owner owner;
        owner.Make(FaultServerUrl(c.path), Target());
        ASSERT_TRUE(owner.Run());
        EXPECT_EQ(owner.recorder.Outline(), c.outline);
        if (c.outline.back() == DL_CODE_SUCCESS) {
            EXPECT_TRUE(ReadBytes(Target()) == PackageServerFileBytes(L"package.bin"));
            int64_t next = 0;
            for (const FaultLogEntry& get : Gets()) {
                EXPECT_EQ(RangeStart(get), next);
                next += get.sent;
            }
            EXPECT_EQ(next, 5000000);
        } else {
            EXPECT_EQ(owner.recorder.With(DL_CODE_RETRY).at(0).value, c.failValue);
            EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, c.failValue);
            EXPECT_FALSE(FileExists(Target()));
            EXPECT_TRUE(owner.recorder.With(DL_CODE_PROGRESS).empty()) << "nothing of it was stored";
        }
        ::DeleteFileW(Target().c_str());
    }
}

// Runs where the test process may not make a file larger than LUMIVANE_FILE_SIZE_LIMIT
// bytes (ctest's windows_tests_file_size_limit; the system then refuses the write, as on a
// full disk): each part file of big.bin stops growing there. The C library has taken bytes
// into its buffer that never reach the file, so each later request of the part must start
// exactly where the file ends, never past it, or the package would have a hole.
TEST_F(MTCurlDownloaderTest, APartFileThatCannotGrowIsResumedFromWhatReachedIt) {
    const char* limitText = std::getenv("LUMIVANE_FILE_SIZE_LIMIT");
    if (!limitText || !*limitText)
        GTEST_SKIP() << "needs a file size limit: ctest runs it as windows_tests_file_size_limit";
    const int64_t limit = std::stoll(limitText);
    ASSERT_GT(limit, 1048576);
    ASSERT_LT(limit, 12500000);
    Owner owner;
    owner.Make(FaultServerUrl(L"/" + Utils::ToWide(FileMd5Hex(L"big.bin")) + L"/big.bin"), Target());
    ASSERT_TRUE(owner.Run());
    EXPECT_EQ(owner.recorder.Outline(),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_RETRY, DL_CODE_START, DL_CODE_FAIL}));
    EXPECT_EQ(owner.recorder.With(DL_CODE_FAIL).at(0).value, 23.0);
    int resumed[2] = {0, 0};
    for (const FaultLogEntry& get : Gets()) {
        const int64_t start = RangeStart(get);
        const int part = start < 12500000 ? 0 : 1;
        const int64_t offset = start - (part == 0 ? 0 : 12500000);
        EXPECT_TRUE(offset == 0 || offset == limit) << get.range;
        resumed[part] += offset == limit ? 1 : 0;
    }
    EXPECT_GE(resumed[0], 2);
    EXPECT_GE(resumed[1], 2);
    EXPECT_EQ(FileSizeOf(Target() + L"_0"), limit);
    EXPECT_EQ(FileSizeOf(Target() + L"_1"), limit);
    EXPECT_FALSE(FileExists(Target()));
}

TEST_F(MTCurlDownloaderTest, DestroyingARunningDownloaderStopsEveryThread) {
    // Wine keeps a network thread of its own once a transfer has been cut off, so the
    // baseline is taken after the first run; every later run must leave no more behind.
    int before = -1;
    for (const wchar_t* query :
         {L"throttle=300000", L"throttle=300000", L"stall_at=1000&stall_secs=30", L"close_after=1000"}) {
        SCOPED_TRACE(Utils::ToNarrow(query));
        std::atomic<int> afterDestruction{0};
        std::atomic<bool> destroyed{false};
        auto downloader = std::make_unique<CMTCurlDownloader>(
            [&](int32_t, double, const wchar_t*) { afterDestruction += destroyed ? 1 : 0; },
            FaultServerUrl(L"/x/big.bin?") + query, Target());
        downloader->Start();
        ::Sleep(1500);
        const ULONGLONG begin = ::GetTickCount64();
        destroyed = true;
        downloader.reset();
        EXPECT_LT(::GetTickCount64() - begin, 3000u);
        ::Sleep(500);
        EXPECT_EQ(afterDestruction, 0);
        // Ended threads leave the list a moment after they return.
        int now = ThreadsOfThisProcess();
        ASSERT_GT(now, 0);
        if (before < 0) {
            before = now;
            continue;
        }
        for (int i = 0; i < 20 && now > before; ++i) {
            ::Sleep(100);
            now = ThreadsOfThisProcess();
        }
        EXPECT_LE(now, before);
    }
}

}  // namespace
