#include "install/DownloadInstaller.h"

#include <windows.h>

#include "utils/Folders.h"
#include "utils/Log.h"
#include "utils/ProcessHelpers.h"

std::wstring CDownloadInstaller::lastRemovedPackage;

namespace {

bool firstStartDone = false;

constexpr wchar_t kProductExe[] = L"lumivane.exe";

bool IsExistingFile(const std::wstring& path) {
    if (path.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring WithoutLastComponent(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The package reports its final line while it is still running, and a running program's
// file cannot be deleted: give it a moment to end. Runs on a producer's worker, never on
// the UI thread; any other failure is left alone.
void DeletePackageFile(const std::wstring& path, bool packageMayRun) {
    const int kAttempts = packageMayRun ? 50 : 1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::DeleteFileW(path.c_str()))
            return;
        const DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return;
        ::Sleep(100);
    }
}

}  // namespace

CDownloadInstaller::CDownloadInstaller(EventCallback windowCallback, Options options)
    : options(std::move(options)), windowCallback(std::move(windowCallback)) {}

CDownloadInstaller::~CDownloadInstaller() {
    ReleaseProducers(true);
}

void CDownloadInstaller::ReleaseProducers(bool releaseDownloader) {
    {
        std::lock_guard<std::mutex> lock(downloaderMutex_);
        stopping_ = true;
    }
    // The downloader first: its worker may be about to start the installer runner, which
    // must still exist then; the uninstaller last, since its step may start the download.
    // Between runs the downloader is kept, so that a retry resumes what arrived; waiting
    // for its worker ends its last step (which may be removing the package).
    if (releaseDownloader) {
        downloader.reset();
        activeDownloader_ = nullptr;
    } else if (downloader) {
        downloader->Wait();
    }
    installerRunner.reset();
    uninstallerRunner.reset();
    std::lock_guard<std::mutex> lock(downloaderMutex_);
    stopping_ = false;
    downloadStarted_ = false;
}

void CDownloadInstaller::SetParams(const std::wstring& downloadUrl, const std::wstring& oldUninstallerPath,
                                   const std::wstring& installDir, bool desktopShortcut,
                                   bool quickLaunchShortcut, bool userIsAdmin, bool processIsAdmin,
                                   const std::wstring& installLanguage) {
    ReleaseProducers(false);
    this->downloadUrl = downloadUrl;
    this->oldUninstallerPath = oldUninstallerPath;
    this->installDir = installDir;
    this->desktopShortcut = desktopShortcut;
    this->quickLaunchShortcut = quickLaunchShortcut;
    this->userIsAdmin = userIsAdmin;
    this->processIsAdmin = processIsAdmin;
    this->installLanguage = installLanguage;
}

std::wstring CDownloadInstaller::PackagePathFor(const std::wstring& installDir) {
    return installDir + L"\\__Package_Lumivane.exe";
}

// The three steps are defined here, so that their log lines carry this function's name
// ("CDownloadInstaller::Start::<lambda>") whichever producer's thread reports.
void CDownloadInstaller::Start(EventCallback callbackOfThisRun) {
    ReleaseProducers(false);
    windowCallback = std::move(callbackOfThisRun);
    Start();
}

void CDownloadInstaller::Start() {
    ReleaseProducers(false);
    if (!firstStartDone) {
        firstStartDone = true;
        lastRemovedPackage.clear();
    }
    packagePath = PackagePathFor(installDir);
    if (firstPackagePath_.empty())
        firstPackagePath_ = packagePath;
    UTILS_LOG(L"DL_TYPE=%d\r\n", static_cast<int>(options.downloadType));

    auto downloadStep = [this](int32_t code, double value, const wchar_t* text) {
        windowCallback(code, value, text);
        switch (code) {
            case DL_CODE_START:
                Utils::CreateDirectoryTree(installDir);
                UTILS_LOG(L"DL_CODE_START\r\n");
                break;
            case DL_CODE_PROGRESS:
                UTILS_LOG(L"DL_CODE_PROGRESS\r\n");
                break;
            case DL_CODE_SUCCESS: {
                UTILS_LOG(L"DOWNLOAD_SUCCESS\r\n");
                // Held from its check until the runner has started it; closed here when
                // nothing will run it.
                VerifiedFile package = activeDownloader_->TakeVerifiedFile();
                if (!stopping_)
                    installerRunner->Start(std::move(package));
                UTILS_LOG(L"DL_CODE_SUCCESS\r\n");
                break;
            }
            case DL_CODE_FAIL:
                RemovePackage(false);
                UTILS_LOG(L"DL_CODE_FAIL\r\n");
                break;
            case DL_CODE_RETRY:
                UTILS_LOG(L"DL_CODE_RETRY\r\n");
                if (!stopping_)
                    activeDownloader_->Start();
                break;
            default:
                break;
        }
    };
    auto installStep = [this](int32_t code, double value, const wchar_t* text) {
        windowCallback(code, value, text);
        switch (code) {
            case IST_CODE_START:
                UTILS_LOG(L"IST_CODE_START\r\n");
                break;
            case IST_CODE_PROGRESS:
                UTILS_LOG(L"IST_CODE_PROGRESS %g\r\n", value);
                break;
            case INSTALL_SUCCESS:
                RemovePackage(true);
                UTILS_LOG(L"INSTALL_SUCCESS\r\n");
                break;
            case IST_CODE_FAIL:
                RemovePackage(true);
                UTILS_LOG(L"IST_CODE_FAIL\r\n");
                break;
            default:
                break;
        }
    };
    auto uninstallStep = [this](int32_t code, double value, const wchar_t* text) {
        windowCallback(code, value, text);
        switch (code) {
            case UNIST_CODE_PROGRESS:
                UTILS_LOG(L"UNIST_CODE_PROGRESS\r\n");
                break;
            case UNIST_CODE_SUCCESS:
                UTILS_LOG(L"UNIST_CODE_SUCCESS\r\n");
                StartDownloadAfterUninstall();
                break;
            case UNIST_CODE_FAIL:
                UTILS_LOG(L"UNIST_CODE_FAIL\r\n");
                break;
            case UNIST_CODE_ERROR:
                UTILS_LOG(L"UNIST_CODE_ERROR\r\n");
                break;
            default:
                break;
        }
    };

    CreateProducers(std::move(downloadStep), std::move(installStep));
    if (IsExistingFile(oldUninstallerPath))
        StartUninstall(std::move(uninstallStep));
    else
        downloader->Start();
}

// The downloader is made once, with the first run's package path and address; the runner
// anew for each run, with that run's choices.
void CDownloadInstaller::CreateProducers(EventCallback downloadStep, EventCallback installStep) {
    if (!downloader) {
        downloader = std::make_unique<CMirrorDownloader>(options.downloadType, std::move(downloadStep),
                                                         downloadUrl, firstPackagePath_);
        activeDownloader_ = downloader.get();
    }
    InstallerCommand command;
    command.packageCommand = L"\"" + firstPackagePath_ + L"\"";
    command.installDir = installDir;
    command.desktopShortcut = desktopShortcut;
    command.quickLaunchShortcut = quickLaunchShortcut;
    command.userIsAdmin = userIsAdmin;
    command.processIsAdmin = processIsAdmin;
    command.installLanguage = installLanguage;
    command.extraArguments = options.extraArguments;
    installerRunner = std::make_unique<CInstaller>(std::move(installStep), std::move(command));
}

void CDownloadInstaller::StartUninstall(EventCallback uninstallStep) {
    // The folder ends in a backslash already; the doubled one is accepted by the file system.
    const std::wstring tempFolder = Utils::GetTempFolder();
    const std::wstring copyPath = tempFolder.empty() ? std::wstring() : tempFolder + L"\\Lumivane_un_asa.exe";
    const std::wstring uninstallDir = WithoutLastComponent(oldUninstallerPath);
    // A failed copy shows up as the runner's "missing copy" failure.
    if (!copyPath.empty())
        ::CopyFileW(oldUninstallerPath.c_str(), copyPath.c_str(), FALSE);

    uninstallerRunner = std::make_unique<CUnInstaller>(std::move(uninstallStep), copyPath, uninstallDir);
    if (options.installNew)
        WaitWhileProductRuns();
    uninstallerRunner->Start();
}

// Runs on the uninstaller's worker; destruction may be releasing the downloader meanwhile.
void CDownloadInstaller::StartDownloadAfterUninstall() {
    std::lock_guard<std::mutex> lock(downloaderMutex_);
    if (downloadStarted_) {
        UTILS_LOG_LINE(L"the download of this run has already started");
        return;
    }
    if (!stopping_ && installerRunner && downloader) {
        downloadStarted_ = true;
        downloader->Start();
    }
}

// Blocks the UI thread as the install-new mode requires, but keeps its window painting.
void CDownloadInstaller::WaitWhileProductRuns() {
    bool quit = false;
    WPARAM quitCode = 0;
    while (Utils::FindProcessByName(kProductExe) != 0) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = message.wParam;
                continue;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(100);
    }
    // The message loop that owns this thread must still see a quit taken off its queue here.
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
}

void CDownloadInstaller::RemovePackage(bool packageMayRun) {
    // Every run downloads to the first run's path, which differs from this run's own when
    // the folder changed in between.
    if (firstPackagePath_ != packagePath)
        DeletePackageFile(firstPackagePath_, packageMayRun);
    DeletePackageFile(packagePath, packageMayRun);
    if (!lastRemovedPackage.empty())
        DeletePackageFile(lastRemovedPackage, packageMayRun);
    lastRemovedPackage = packagePath;
}
