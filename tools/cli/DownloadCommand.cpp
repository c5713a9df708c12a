/*
 * Implements the download command. The arguments are parsed into Options, a downloader is made for
 * the chosen type and started, and the main thread blocks until an event reports success or
 * failure. EventPrinter receives each event on the downloader's worker and prints it under its
 * mutex. It restarts the downloader on a retry event and hands the outcome to WaitForOutcome
 * through a condition variable. The printer must outlive the downloader, because the callback
 * holds a pointer to the printer.
 */
#include "tools/cli/DownloadCommand.h"

#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include "download/DownloaderFactory.h"
#include "utils/TextConversion.h"

namespace Cli {

namespace {

struct Options {
    // The type used when --type is not given.
    long type = 1;
    std::wstring url;
    std::wstring out;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    bool haveUrl = false, haveOut = false;
    // Reads name/value pairs. With an odd argc the last name is never read, and the check at the
    // end rejects the call. A repeated option keeps its last value. For example, "--url u --out o"
    // (argc 4) gives true with type 1.
    for (int i = 0; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        if (name == L"--type") {
            if (!ParseDownloadType(argv[i + 1], options.type))
                return false;
        } else if (name == L"--url") {
            options.url = argv[i + 1];
            haveUrl = true;
        } else if (name == L"--out") {
            options.out = argv[i + 1];
            haveOut = true;
        } else {
            return false;
        }
    }
    return argc % 2 == 0 && haveUrl && haveOut;
}

// Events come on the downloader's worker; the main thread only waits for the outcome.
class EventPrinter {
public:
    void SetDownloader(CDownloader* downloader) { downloader_ = downloader; }

    EventCallback Callback() {
        return [this](int32_t code, double value, const wchar_t* text) { OnEvent(code, value, text); };
    }

    int WaitForOutcome() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers an outcome that arrives before the wait starts, and spurious
        // wakeups. A value of -1 means no outcome yet.
        finished_.wait(lock, [this] { return exitCode_ >= 0; });
        return exitCode_;
    }

private:
    void OnEvent(int32_t code, double value, const wchar_t* text) {
        const std::string utf8 = Utils::ToNarrow(text ? text : L"", Utils::kCodePageUtf8);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::printf("%d\t%g\t%s\n", static_cast<int>(code), value, utf8.c_str());
            std::fflush(stdout);
        }
        // As the pipeline does: the retry is answered on the worker, from inside the event.
        if (code == DL_CODE_RETRY && downloader_)
            downloader_->Start();
        if (code == DL_CODE_SUCCESS || code == DL_CODE_FAIL) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only success and failure end the wait. A retry or any other event just prints.
            exitCode_ = code == DL_CODE_SUCCESS ? kExitSuccess : kExitDownloadFailed;
            finished_.notify_all();
        }
    }

    CDownloader* downloader_ = nullptr;
    std::mutex mutex_;
    std::condition_variable finished_;
    int exitCode_ = -1;
};

}  // namespace

int RunDownload(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: lumivane-cli download --type N --url URL --out PATH\n");
        return kExitUsage;
    }
    EventPrinter printer;
    std::unique_ptr<CDownloader> downloader =
        DownloaderFactory::Make(options.type, printer.Callback(), options.url, options.out);
    // Set before Start, so that a retry event can already reach the downloader.
    printer.SetDownloader(downloader.get());
    downloader->Start();
    const int exitCode = printer.WaitForOutcome();
    // The downloader's destruction waits for its worker, which may still be leaving.
    downloader.reset();
    return exitCode;
}

}  // namespace Cli

bool ParseDownloadType(const wchar_t* text, long& type) {
    wchar_t* end = nullptr;
    type = std::wcstol(text, &end, 10);
    // Checking end against text rejects empty or non-numeric text, and checking *end rejects
    // trailing characters. So "3" gives true, while "3x" and "" give false. wcstol skips leading
    // white space and accepts a sign, so " -2" is accepted.
    return end != text && *end == L'\0';
}
