// The shipping program as a user runs it: LumivaneSetup.exe started with a download address,
// "立即安装" clicked on its window, the sample package downloaded from the package server and
// installed into the default folder, "立即体验" on the finish page starting the product. Clicks are posted to
// the window from another thread of this test, at the places the skin lays the buttons out.
// tests/tools/dpi-scaling.sh also runs it in a prefix at 144 DPI (LUMIVANE_TEST_DPI), where
// the installer, aware of the monitor's DPI, lays its window out at 150 %.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/InstallerSettings.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/TabLayoutUI.h"
#include "install/DownloadInstaller.h"
#include "tests/duilib/SkinWinTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/InstallTestSupport.h"
#include "ui/InstallChecks.h"
#include "ui/MainWnd.h"
#include "utils/ProcessHelpers.h"
#include "utils/Registry.h"
#include "utils/TextConversion.h"

namespace {

// Centres of the buttons as the main window lays them out, from a window of our own built
// from the same embedded skin.
struct ButtonCentres {
    POINT install{};
    POINT start{};  // "立即体验" on the finish page
};

// The session's DPI as the installer sees it; this test process itself is drawn at 96.
int SessionDpi() {
    const char* text = std::getenv("LUMIVANE_TEST_DPI");
    return text && *text ? std::atoi(text) : 96;
}

ButtonCentres MeasureButtons() {
    SkinTest::UseEmbeddedSkin();
    ButtonCentres centres;
    ScopedInstallerValues noEarlierInstallation;
    InstallerSettings settings;
    CMainWnd window(settings);
    if (!window.Create(nullptr, L"measure", WS_POPUP, 0))
        return centres;
    // Laid out as the installer's window is at the session's density: told of it as a window
    // moved to such a monitor is.
    const DuiLib::DpiScale scale(SessionDpi());
    if (!scale.IsIdentity()) {
        RECT scaled{0, 0, scale.Length(600), scale.Length(400)};
        window.SendMessage(0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(scale.Dpi(), scale.Dpi()),
                           reinterpret_cast<LPARAM>(&scaled));
    }
    window.GetManager().UpdateLayout();
    auto centre = [&](const wchar_t* name) {
        const DuiLib::UiRect& pos = window.GetManager().FindControl(std::wstring_view(name))->GetPos();
        return POINT{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
    };
    centres.install = centre(L"defaultInstallBtn");
    dynamic_cast<DuiLib::CTabLayoutUI*>(window.GetManager().FindControl(std::wstring_view(L"mainTabLt")))
        ->SelectItem(CMainWnd::kFinishPage);
    window.GetManager().UpdateLayout();
    centres.start = centre(L"openProduceBtn");
    ::DestroyWindow(window.GetHWND());
    return centres;
}

// Where a one-click install goes on this system with no earlier installation.
std::wstring DefaultInstallFolder() {
    bool userIsAdmin = false;
    bool processIsAdmin = false;
    return InstallChecks::GetDefaultInstallDir(InstallChecks::SavedInstallation{}, userIsAdmin,
                                               processIsAdmin);
}

// The one-click installation from url, as the user sees it; the installer's log lines go to
// *log.
void OneClickInstall(const std::wstring& url, std::string* log) {
    const ButtonCentres buttons = MeasureButtons();
    ASSERT_GT(buttons.install.x, 0);
    ScopedInstallerValues registry;
    const std::wstring folder = DefaultInstallFolder();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    TempFolder copy;
    const std::wstring installer = copy.Join(L"LumivaneSetup.exe");
    ASSERT_TRUE(::CopyFileW((ExecutableFolder() + L"\\LumivaneSetup.exe").c_str(), installer.c_str(), FALSE));

    // The user's side: wait for the window, press "立即安装", wait for the records of the
    // finish, close the window.
    std::atomic<DWORD> processId{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> stop{false};
    std::thread user([&] {
        HWND window = nullptr;
        while (!stop && !window) {
            ::Sleep(100);
            if (processId)
                window = FindProcessWindow(processId, L"MainWnd");
        }
        ::Sleep(500);  // as long as a user takes to find the button
        SkinTest::PostClickAt(window, buttons.install);
        while (!stop && ScopedInstallerValues::Text(Utils::kInstallPathValue) != folder)
            ::Sleep(200);
        finished = !stop;
        ::Sleep(500);
        SkinTest::PostClickAt(window, buttons.start);
    });
    ChildOptions options;
    options.timeoutMs = 180000;
    options.onStart = [&](DWORD id) { processId = id; };
    const ChildResult run =
        RunChild(installer, Quoted(installer) + L" \"-downloadurl=" + url + L"\"", options);
    stop = true;
    user.join();

    for (const std::wstring& line : run.debugLines)
        *log += Utils::ToNarrow(line, Utils::kCodePageUtf8);
    EXPECT_TRUE(finished) << "the installation did not finish; the installer logged:\n" << *log;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.ExitCode(), 0);
    EXPECT_TRUE(FileExists(folder + L"\\lumivane.exe"));
    EXPECT_TRUE(FileExists(folder + L"\\set.ini"));
    EXPECT_FALSE(FileExists(CDownloadInstaller::PackagePathFor(folder)));
    EXPECT_FALSE(run.LineWith(L"INSTALL_SUCCESS").empty());
    // The package asked for a start on the user's request: "立即体验" started the product.
    uint32_t product = 0;
    for (int i = 0; i < 100 && !product; ++i, ::Sleep(100))
        product = Utils::FindProcessByName(L"lumivane.exe");
    EXPECT_NE(product, 0u) << "lumivane.exe was not started";
    if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, product)) {
        ::TerminateProcess(process, 0);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
    std::filesystem::remove_all(folder, ignored);
}

TEST(InstallerRunTest, OneClickInstallFromThePackageServer) {
    std::string log;
    OneClickInstall(SamplePackageUrl(), &log);
}

// The first address serves a package that does not match its digest: the window goes on with
// the second, and the user sees no failure.
TEST(InstallerRunTest, OneClickInstallFromTheSecondOfTwoAddresses) {
    const std::wstring wrong = FaultServerUrl(L"/0123456789abcdef0123456789abcdef/lumivane-package.exe");
    std::string log;
    OneClickInstall(wrong + L"|" + SamplePackageUrl(), &log);
    EXPECT_NE(log.find("address 1 of 2 [" + Utils::ToNarrow(wrong) +
                       "] left: its package did not match its digest"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("DL_CODE_FAIL"), std::string::npos) << log;
    EXPECT_NE(log.find("ended: installed"), std::string::npos) << log;
}

}  // namespace
