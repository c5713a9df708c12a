// The installer's main window built from the embedded skin, driven the way a user drives it:
// mouse clicks posted at the controls' centres, close requests, and the dialogs it opens
// answered by clicks too. The pipeline's events are either posted by hand (to see exactly
// how the window reacts) or come from a real installation served by the package servers.
//
// The dialogs run their own modal loops inside the window's handlers, so the test answers
// them from a thread timer: every dispatching loop of this thread, the dialogs' included,
// calls it.
#include "ui/MainWnd.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "duilib/ButtonUI.h"
#include "duilib/LabelUI.h"
#include "duilib/OptionUI.h"
#include "duilib/ProgressUI.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/TabLayoutUI.h"
#include "install/Installer.h"
#include "tests/duilib/SkinWinTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackageServer.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/InstallTestSupport.h"
#include "ui/InstallChecks.h"
#include "ui/MessageBoxWnd.h"
#include "utils/NetworkCheck.h"
#include "utils/NetworkVerdict.h"
#include "utils/Registry.h"
#include "utils/TextConversion.h"

using namespace DuiLib;
using namespace std::chrono_literals;

namespace {

// A dialog the window showed: its class (the skin's name), its texts, and what answered it.
struct SeenDialog {
    std::wstring className;
    std::wstring caption;
    std::wstring text;
};

// Answers the window's dialogs, in order, by clicking the named button of each.
class DialogAnswerer {
public:
    DialogAnswerer() {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 50, &DialogAnswerer::Tick);
    }
    ~DialogAnswerer() {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // The next dialog of class className is ended by a click on button.
    void Expect(const std::wstring& className, const wchar_t* button) {
        answers_.push_back({className, button});
    }
    const std::vector<SeenDialog>& Seen() const { return seen_; }
    bool AllAnswered() const { return answers_.empty() && (!answering_ || !::IsWindow(answering_)); }

private:
    struct Answer {
        std::wstring className;
        const wchar_t* button;
    };

    static BOOL CALLBACK Visit(HWND window, LPARAM context) {
        auto* self = reinterpret_cast<DialogAnswerer*>(context);
        auto* object = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        auto* dialog = dynamic_cast<CMessageBoxWnd*>(object);
        if (!dialog || !::IsWindowVisible(window))
            return TRUE;
        if (self->answering_ == window)
            return FALSE;  // still closing
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        SeenDialog seen{name, {}, {}};
        if (dialog->GetCaptionLabel())
            seen.caption = dialog->GetCaptionLabel()->GetText();
        if (dialog->GetTextLabel())
            seen.text = dialog->GetTextLabel()->GetText();
        self->seen_.push_back(seen);
        if (self->answers_.empty() || self->answers_.front().className != name) {
            ADD_FAILURE() << "unexpected dialog " << Utils::ToNarrow(name);
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        } else {
            SkinTest::PostClickOn(window, dialog->GetManager(), self->answers_.front().button);
            self->answers_.pop_front();
        }
        self->answering_ = window;
        return FALSE;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogAnswerer* self = current_;
        if (!self)
            return;
        if (self->answering_ && !::IsWindow(self->answering_))
            self->answering_ = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), &DialogAnswerer::Visit, reinterpret_cast<LPARAM>(self));
    }

    static inline DialogAnswerer* current_ = nullptr;
    UINT_PTR timer_ = 0;
    std::deque<Answer> answers_;
    std::vector<SeenDialog> seen_;
    HWND answering_ = nullptr;
};

// The window as the installer creates it, with settings of the test's own.
class MainWindow {
public:
    explicit MainWindow(InstallerSettings settings = {})
        : settings_(std::move(settings)), window_(settings_) {
        window_.SetShellOpener([this](const std::wstring& file, const std::wstring&, int show) {
            opened.push_back(file);
            openedShow.push_back(show);
        });
    }
    ~MainWindow() {
        if (::IsWindow(window_.GetHWND()))
            ::DestroyWindow(window_.GetHWND());
    }

    bool Create() { return window_.Create(nullptr, CMainWnd::kProductDisplayName, 0x10CF0000, 0) != nullptr; }
    CMainWnd& Window() { return window_; }
    HWND Handle() { return window_.GetHWND(); }
    bool Exists() { return ::IsWindow(window_.GetHWND()) != FALSE; }
    CSkinManagerUI& Manager() { return window_.GetManager(); }
    template <typename T>
    T* Find(const wchar_t* name) {
        return dynamic_cast<T*>(Manager().FindControl(std::wstring_view(name)));
    }
    void Click(const wchar_t* name) { SkinTest::PostClickOn(Handle(), Manager(), name); }
    // Begins a run as passed checks would, on the progress page; the events posted
    // afterwards are that run's, delivered as its pipeline would deliver them.
    void BeginRun() { runEvents_ = window_.BeginRunForTesting(); }
    const EventCallback& RunEvents() const { return runEvents_; }
    void PressKey(WPARAM key) {
        ::PostMessageW(Handle(), WM_KEYDOWN, key, 0);
        ::PostMessageW(Handle(), WM_KEYUP, key, 0);
        Settle();
    }
    void Post(int32_t code, double value = 0.0, const std::wstring& text = L"") {
        if (!runEvents_)
            BeginRun();
        runEvents_(code, value, text.c_str());
    }
    int Page() { return window_.CurrentPage(); }
    std::wstring Background() {
        CControlUI* root = Find<CControlUI>(L"winCtn");
        return root ? root->GetBkImage() : L"";
    }
    std::wstring ProgressText() { return Find<CLabelUI>(L"progressLb")->GetText(); }
    int ProgressValue() { return Find<CProgressUI>(L"installPrg")->GetValue(); }
    // Lets the window handle what was posted so far.
    void Settle() {
        SkinTest::PumpUntil([] { return false; }, 300ms);
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return SkinTest::PumpUntil(done, limit);
    }

    std::vector<std::wstring> opened;
    std::vector<int> openedShow;

private:
    InstallerSettings settings_;
    CMainWnd window_;
    EventCallback runEvents_;
};

class MainWndTest : public ::testing::Test {
protected:
    void SetUp() override { SkinTest::UseEmbeddedSkin(); }
    ScopedInstallerValues registry_;
    // Every test has one, so that a dialog nobody expected fails the test instead of
    // waiting for a click forever.
    DialogAnswerer answers;
};

TEST_F(MainWndTest, PagesCarryTheirBackgroundAndTitleButtons) {
    MainWindow main;
    ASSERT_TRUE(main.Create());
    EXPECT_EQ(main.Page(), CMainWnd::kStartPage);
    const LONG_PTR style = ::GetWindowLongPtrW(main.Handle(), GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    EXPECT_NE(::SendMessageW(main.Handle(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(main.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
    RECT client{};
    ::GetClientRect(main.Handle(), &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);

    // The product name is set and its labels fit it.
    for (const wchar_t* name : {L"bTitleLbl1", L"bTitleLbl2"}) {
        auto* title = main.Find<CLabelUI>(name);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetText(), L"Vanelume");
        EXPECT_GT(title->GetFixedWidth(), 100);
        EXPECT_LT(title->GetFixedWidth(), 300);
    }

    main.Click(L"customeBtn");
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kCustomPage; }));
    EXPECT_EQ(main.Background(), L"res\\mainWnd\\bg2.png");
    EXPECT_TRUE(main.Find<CControlUI>(L"backBtn")->IsVisible());
    EXPECT_EQ(main.Manager().GetFocus(), main.Find<CControlUI>(L"customeInstallBtn"));

    main.Click(L"backBtn");
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kStartPage; }));
    EXPECT_EQ(main.Background(), L"res\\mainWnd\\bg1.png");
    EXPECT_FALSE(main.Find<CControlUI>(L"backBtn")->IsVisible());

    // The progress page hides the title buttons and, while the run goes on, refuses a close
    // from the system.
    main.BeginRun();
    EXPECT_EQ(main.Background(), L"res\\mainWnd\\bg3.png");
    EXPECT_FALSE(main.Find<CControlUI>(L"titleGrpCtn")->IsVisible());
    ::PostMessageW(main.Handle(), WM_CLOSE, 0, 0);
    ::PostMessageW(main.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    main.Settle();
    EXPECT_TRUE(main.Exists());

    TempFolder folder;
    main.Post(RPT_INST_PATH, 0.0, folder.Path());
    main.Post(INSTALL_SUCCESS, 0.0);
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kFinishPage; }));
    EXPECT_EQ(main.Background(), L"res\\mainWnd\\bg4.png");
    EXPECT_TRUE(main.Find<CControlUI>(L"titleGrpCtn")->IsVisible());
    EXPECT_EQ(main.Find<CTabLayoutUI>(L"titleTabLt")->GetCurSel(), 2);
    // On the finish page the close button closes without a question.
    main.Click(L"closebtn");
    EXPECT_TRUE(main.WaitFor([&] { return !main.Exists(); }));
}

TEST_F(MainWndTest, CloseButtonAsksBeforeLeaving) {
    MainWindow main;
    ASSERT_TRUE(main.Create());
    answers.Expect(L"ExitTipWnd", L"cancelBtn");  // "否"
    main.Click(L"closebtn");
    ASSERT_TRUE(main.WaitFor([&] { return answers.Seen().size() == 1 && answers.AllAnswered(); }));
    answers.Expect(L"ExitTipWnd", L"closebtn");
    main.Click(L"closebtn");
    ASSERT_TRUE(main.WaitFor([&] { return answers.Seen().size() == 2 && answers.AllAnswered(); }));
    main.Settle();
    EXPECT_TRUE(main.Exists());

    answers.Expect(L"ExitTipWnd", L"okBtn");  // "是"
    main.Click(L"closebtn");
    EXPECT_TRUE(main.WaitFor([&] { return !main.Exists(); }));
    EXPECT_EQ(answers.Seen().size(), 3u);
}

TEST_F(MainWndTest, TermsLinkOpensTheTermsAndKeepsTheAcceptance) {
    MainWindow main;
    ASSERT_TRUE(main.Create());
    auto* accepted = main.Find<COptionUI>(L"treatyCb");
    auto* link = main.Find<COptionUI>(L"treatyBtn");
    // The row is hidden in this skin; a skin that shows it gets the same behaviour.
    link->GetParent()->SetVisible(true);
    main.Click(L"treatyBtn");
    ASSERT_TRUE(main.WaitFor([&] { return !main.opened.empty(); }));
    EXPECT_EQ(main.opened, std::vector<std::wstring>{CMainWnd::kTermsAddress});
    EXPECT_EQ(main.openedShow, std::vector<int>{SW_SHOWMAXIMIZED});
    EXPECT_TRUE(accepted->IsSelected());
    EXPECT_TRUE(link->IsSelected());

    // Without the acceptance the custom page is closed and the install button only hints.
    accepted->Selected(false);
    EXPECT_FALSE(link->IsSelected());
    EXPECT_FALSE(main.Find<CControlUI>(L"customeBtn")->IsEnabled());
    main.Click(L"defaultInstallBtn");
    ASSERT_TRUE(main.WaitFor([&] { return main.Find<CControlUI>(L"tipLbl")->IsVisible(); }));
    EXPECT_EQ(main.Page(), CMainWnd::kStartPage);
    accepted->Selected(true);
    EXPECT_TRUE(main.Find<CControlUI>(L"customeBtn")->IsEnabled());
    EXPECT_FALSE(main.Find<CControlUI>(L"tipLbl")->IsVisible());
}

// The folder and shortcut options of the command line pre-fill the custom page.
TEST_F(MainWndTest, CommandLineChoicesPrefillTheCustomPage) {
    InstallerSettings settings;
    settings.installDir = L"D:\\图片 工具\\Lumivane";
    settings.desktopShortcut = false;
    MainWindow main(settings);
    ASSERT_TRUE(main.Create());
    EXPECT_EQ(main.Find<CControlUI>(L"installDirEdit")->GetText(), settings.installDir);
    EXPECT_FALSE(main.Find<COptionUI>(L"createDSCb")->IsSelected());
    EXPECT_TRUE(main.Find<COptionUI>(L"createQSCb")->IsSelected());
}

TEST_F(MainWndTest, PickedFolderGetsTheProductFolder) {
    MainWindow main;
    std::optional<std::wstring> pick = L"D:\\Apps";
    main.Window().SetFolderPicker([&](HWND) { return pick; });
    ASSERT_TRUE(main.Create());
    auto* edit = main.Find<CControlUI>(L"installDirEdit");
    EXPECT_FALSE(edit->GetText().empty()) << "the default folder is proposed";
    main.Find<CTabLayoutUI>(L"mainTabLt")->SelectItem(CMainWnd::kCustomPage);
    main.Click(L"chDirBtn");
    ASSERT_TRUE(main.WaitFor([&] { return edit->GetText() == L"D:\\Apps\\Lumivane"; }));
    for (std::optional<std::wstring> cancelled :
         {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
        pick = cancelled;
        main.Click(L"chDirBtn");
        main.Settle();
        EXPECT_EQ(edit->GetText(), L"D:\\Apps\\Lumivane");
    }
}

TEST_F(MainWndTest, ProgressFollowsDownloadAndInstallationEvents) {
    InstallerSettings settings;
    settings.DownloadScale = 0.7;
    MainWindow main(settings);
    ASSERT_TRUE(main.Create());
    main.BeginRun();

    main.Post(DL_CODE_START);
    main.Post(DL_CODE_PROGRESS, 0.5);
    main.Settle();
    EXPECT_EQ(main.ProgressText(), L"正在安装中:35%，请稍候...");
    EXPECT_EQ(main.ProgressValue(), 35);

    std::vector<int> shown;
    for (int i = 0; i < 7; ++i) {
        main.Post(IST_CODE_PROGRESS, 0.0);
        main.Settle();
        shown.push_back(main.ProgressValue());
    }
    EXPECT_EQ(shown, (std::vector<int>{74, 78, 83, 88, 92, 97, 98}));
    EXPECT_EQ(main.ProgressText(), L"正在安装中:98%，请稍候...");

    // Codes the window does not know, a null record and reports it only stores change nothing.
    ::PostMessageW(main.Handle(), WM_INSTALL_EVENT, 0, 0);
    main.Post(4242, 1.0, L"x");
    main.Post(DL_CODE_SUCCESS, 1.0);
    main.Post(UNIST_CODE_PROGRESS, 0.3);
    main.Post(RPT_STARTUP_STYLE, 2.0);
    main.Post(RPT_TOP_SHOW_DETENTION, 0.0);
    main.Post(RPT_FINISH_CLOSE_DETENTION, -5.0);
    main.Settle();
    EXPECT_EQ(main.ProgressValue(), 98);
    EXPECT_EQ(main.Page(), CMainWnd::kProgressPage);
    EXPECT_EQ(main.Window().GetStartupStyle(), 2);
    EXPECT_EQ(main.Window().GetTopShowDelay(), 0u);
    EXPECT_EQ(main.Window().GetFinishCloseDelay(), 0u);
}

TEST_F(MainWndTest, FailuresShowTheirDialogAndReturnToAStartPage) {
    MainWindow main;
    ASSERT_TRUE(main.Create());

    // A failed installation with no text of its own; the bar went past 69, so it restarts.
    main.BeginRun();
    main.Find<CProgressUI>(L"installPrg")->SetValue(80);
    answers.Expect(L"MessageBox2Wnd", L"closebtn");
    main.Post(IST_CODE_FAIL, 0.0, L"");
    ASSERT_TRUE(main.WaitFor([&] { return answers.AllAnswered() && main.Page() == CMainWnd::kStartPage; }));
    EXPECT_EQ(answers.Seen().back().text, L"安装失败");
    EXPECT_EQ(answers.Seen().back().caption, L"温馨提示");
    EXPECT_EQ(main.ProgressValue(), 0);
    EXPECT_EQ(main.ProgressText(), L"正在安装中:0%，请稍候...");

    // Below 70 the bar stays. A failing package reports its error line, then its failed
    // state: the user sees one dialog, with the package's own text.
    main.BeginRun();
    main.Find<CProgressUI>(L"installPrg")->SetValue(60);
    answers.Expect(L"MessageBox2Wnd", L"closebtn");
    const std::size_t shownBefore = answers.Seen().size();
    main.Post(IST_CODE_FAIL, 1000.0, L"磁盘已满");
    main.Post(IST_CODE_FAIL, 0.0, L"");
    ASSERT_TRUE(main.WaitFor([&] { return answers.AllAnswered() && main.Page() == CMainWnd::kStartPage; }));
    main.Settle();
    EXPECT_EQ(answers.Seen().size(), shownBefore + 1);
    EXPECT_EQ(answers.Seen().back().text, L"磁盘已满");
    EXPECT_EQ(main.ProgressValue(), 60);

    // A failed download: "稍后再试" returns to the start page; nothing was installed before,
    // so the window stays.
    main.BeginRun();
    answers.Expect(L"NetworkTipWnd", L"cancelBtn");
    main.Post(DL_CODE_FAIL, 28.0);
    ASSERT_TRUE(main.WaitFor([&] { return answers.AllAnswered() && main.Page() == CMainWnd::kStartPage; }));

    // The package's own message is just shown, the page stays.
    main.BeginRun();
    answers.Expect(L"MessageBox1Wnd", L"closebtn");
    main.Post(RPT_MESSAGE, 0.0, L"来自安装包");
    ASSERT_TRUE(main.WaitFor([&] { return answers.AllAnswered(); }));
    EXPECT_EQ(answers.Seen().back().caption, L"消息");
    EXPECT_EQ(answers.Seen().back().text, L"来自安装包");
    EXPECT_EQ(main.Page(), CMainWnd::kProgressPage);

    // The old version could not be removed.
    answers.Expect(L"MessageBox1Wnd", L"closebtn");
    main.Post(UNIST_CODE_FAIL, 1.0, L"");
    ASSERT_TRUE(main.WaitFor([&] { return answers.AllAnswered() && main.Page() == CMainWnd::kStartPage; }));
    EXPECT_EQ(answers.Seen().back().text, L"安装程序检测到Vanelume\r\n正在运行，请退出程序后再安装");
    main.Settle();
    EXPECT_TRUE(main.Exists());
}

TEST_F(MainWndTest, FinishWritesTheRecordsAndStartsTheProgramOnRequest) {
    TempFolder folder;
    const std::wstring dir = folder.Join(L"Lumivane");
    ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring program = dir + L"\\lumivane.exe";
    WriteBytes(program, "MZ");
    WriteBytes(dir + L"\\uninst.ep", "MZ");

    MainWindow main;
    ASSERT_TRUE(main.Create());
    main.BeginRun();
    main.Post(IST_CODE_START);
    main.Post(RPT_INST_PATH, 0.0, dir);
    main.Post(RPT_EXE_PATH, 0.0, program);
    main.Post(RPT_UNINST_EP, 0.0, dir + L"\\uninst.ep");
    main.Post(RPT_START_URL, 0.0, L"a:/b");  // five characters: never opened
    main.Post(RPT_STARTUP_STYLE, 2.0);
    main.Post(INSTALL_SUCCESS, 0.0);
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kFinishPage; }));
    EXPECT_EQ(main.ProgressValue(), 100);
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kInstallPathValue), dir);
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kUnInstallEpValue), dir + L"\\uninst.ep");
    wchar_t appName[32] = {};
    ::GetPrivateProfileStringW(L"Install", L"AppName", L"", appName, 32, (dir + L"\\set.ini").c_str());
    EXPECT_STREQ(appName, L"Lumivane");
    EXPECT_TRUE(main.opened.empty()) << "style 2 waits for the user";

    // A double click: the second click arrives while the first one waits to start the
    // program, and starts nothing more.
    main.Click(L"openProduceBtn");
    main.Click(L"openProduceBtn");
    ASSERT_TRUE(main.WaitFor([&] { return !main.Exists(); }));
    EXPECT_EQ(main.opened, std::vector<std::wstring>{program});
}

TEST_F(MainWndTest, FinishWithStyleOneStartsTheAddressThenTheProgram) {
    TempFolder folder;
    const std::wstring program = folder.Join(L"lumivane.exe");
    WriteBytes(program, "MZ");
    MainWindow main;
    ASSERT_TRUE(main.Create());
    main.Post(RPT_INST_PATH, 0.0, folder.Path());
    main.Post(RPT_EXE_PATH, 0.0, program);
    main.Post(RPT_START_URL, 0.0, L"https://www.vanelume.com/welcome");
    main.Post(RPT_STARTUP_STYLE, 1.0);
    main.Post(RPT_FINISH_CLOSE_DETENTION, 200.0);
    main.Post(INSTALL_SUCCESS, 0.0);
    ASSERT_TRUE(main.WaitFor([&] { return main.opened.size() == 2; }));
    EXPECT_EQ(main.opened, (std::vector<std::wstring>{L"https://www.vanelume.com/welcome", program}));
    // The close timer of the package ends the window by itself.
    EXPECT_TRUE(main.WaitFor([&] { return !main.Exists(); }, 5s));
}

// The install button keeps the keyboard focus after its click, although its page is hidden
// from then on. Enter or Space on it starts nothing: not during the run, and not after it
// has finished.
TEST_F(MainWndTest, KeysOnAHiddenInstallButtonStartNoSecondRun) {
    LogCapture log;
    TempFolder folder;
    MainWindow main;
    ASSERT_TRUE(main.Create());
    auto* install = main.Find<CControlUI>(L"defaultInstallBtn");
    main.Post(RPT_INST_PATH, 0.0, folder.Path());
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}}) {
        main.Manager().SetFocus(install);
        main.PressKey(key);
    }
    EXPECT_EQ(main.Window().Run().Phase(), RunPhase::Downloading);
    main.Post(INSTALL_SUCCESS, 0.0);
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kFinishPage; }));
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}}) {
        main.Manager().SetFocus(install);
        main.PressKey(key);
    }
    EXPECT_EQ(main.Page(), CMainWnd::kFinishPage);
    EXPECT_EQ(main.Window().Run().Phase(), RunPhase::Finished);
    EXPECT_EQ(main.Window().Run().Number(), 1u);
    for (const std::wstring& line : log.Lines())
        EXPECT_EQ(line.find(L"DL_TYPE="), std::wstring::npos) << "a pipeline started";
}

// A package that prints a hundred thousand progress lines while the window takes nothing:
// the window's message queue (which holds 10,000 posted messages) never overflows, and the
// final event is not lost.
TEST_F(MainWndTest, AFloodOfProgressLinesCannotLoseTheFinalEvent) {
    TempFolder folder;
    MainWindow main;
    ASSERT_TRUE(main.Create());
    main.Post(RPT_INST_PATH, 0.0, folder.Path());
    {
        CInstaller package(main.RunEvents(),
                           PackageInto(Quoted(ExecutableFolder() + L"\\fake_child.exe") +
                                           L" outrep:100000:Progress=0.5\\n \"out:State=Success\\n\" --",
                                       folder.Path()));
        package.Start();
        package.Wait();  // the window's thread pumps nothing meanwhile
    }
    // Windows refuses posts beyond 10,000 waiting messages (Wine keeps them all), so count
    // the wake-ups waiting, then put one back.
    MSG message;
    int waiting = 0;
    while (::PeekMessageW(&message, main.Handle(), WM_INSTALL_EVENT, WM_INSTALL_EVENT, PM_REMOVE))
        ++waiting;
    EXPECT_GE(waiting, 1);
    EXPECT_LT(waiting, 10);
    ::PostMessageW(main.Handle(), WM_INSTALL_EVENT, 0, 0);
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kFinishPage; }));
    EXPECT_EQ(main.ProgressValue(), 100);
}

// The wake-up of the run's last event is lost (on Windows a post fails while the thread's
// message queue is full): the window still takes the event.
TEST_F(MainWndTest, AFinalEventWhoseWakeUpIsLostStillArrives) {
    TempFolder folder;
    MainWindow main;
    ASSERT_TRUE(main.Create());
    main.Post(RPT_INST_PATH, 0.0, folder.Path());
    main.Post(INSTALL_SUCCESS, 0.0);
    MSG message;
    int removed = 0;
    while (::PeekMessageW(&message, main.Handle(), WM_INSTALL_EVENT, WM_INSTALL_EVENT, PM_REMOVE))
        ++removed;
    ASSERT_EQ(removed, 1);
    EXPECT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kFinishPage; }, 5s));
}

TEST_F(MainWndTest, TwoQuickClicksStartOneInstallation) {
    bool userIsAdmin = false;
    bool processIsAdmin = false;
    const std::wstring defaultDir =
        InstallChecks::GetDefaultInstallDir(InstallChecks::SavedInstallation{}, userIsAdmin, processIsAdmin);
    InstallerSettings settings;
    // A download that stalls keeps the installation running while the test looks.
    settings.DownloadUrl = FaultServerUrl(L"/package.bin?stall_at=0&stall_secs=20");
    LogCapture log;
    {
        MainWindow main(settings);
        ASSERT_TRUE(main.Create());
        main.Click(L"defaultInstallBtn");
        main.Click(L"defaultInstallBtn");
        ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kProgressPage; }));
        main.Settle();
    }
    int starts = 0;
    for (const std::wstring& line : log.Lines())
        starts += line.find(L"DL_TYPE=") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(starts, 1);
    std::error_code ignored;
    std::filesystem::remove_all(defaultDir, ignored);
}

// The senders of the "click" notifications a recorder heard.
std::vector<std::wstring> ClickSenders(const SkinTest::NotifyRecorder& recorder) {
    std::vector<std::wstring> senders;
    for (const auto& record : recorder.records) {
        if (record.type == L"click")
            senders.push_back(record.sender);
    }
    return senders;
}

std::wstring FocusName(MainWindow& main) {
    CControlUI* focus = main.Manager().GetFocus();
    return focus ? focus->GetName() : L"(none)";
}

void PostKey(HWND window, WPARAM key) {
    ::PostMessageW(window, WM_KEYDOWN, key, 0);
    ::PostMessageW(window, WM_KEYUP, key, 0);
}

// Fault 1 of issue 11, the toolkit's part: a click on "立即安装" leaves the focus on it, and
// the run then shows other pages. The button of the page that is gone keeps no focus, so Enter
// and Space on the progress page reach nothing, and on the finish page they reach that page's
// own button, never "立即安装" again.
TEST_F(MainWndTest, EnterAndSpaceReachNoButtonOfAPageThatIsGone) {
    SkinTest::NotifyRecorder recorder;
    MainWindow main;
    ASSERT_TRUE(main.Create());
    main.Manager().AddNotifier(&recorder);
    auto* pages = main.Find<CTabLayoutUI>(L"mainTabLt");
    auto* install = main.Find<CButtonUI>(L"defaultInstallBtn");
    main.Manager().SetFocus(install);  // where the click on it leaves the focus
    ASSERT_EQ(FocusName(main), L"defaultInstallBtn");

    pages->SelectItem(CMainWnd::kProgressPage);  // what the run does next
    EXPECT_EQ(FocusName(main), L"(none)");
    EXPECT_FALSE(install->Activate());
    PostKey(main.Handle(), VK_RETURN);
    PostKey(main.Handle(), VK_SPACE);
    main.Settle();
    EXPECT_TRUE(ClickSenders(recorder).empty());
    EXPECT_EQ(main.Page(), CMainWnd::kProgressPage);

    pages->SelectItem(CMainWnd::kFinishPage);
    EXPECT_EQ(FocusName(main), L"openProduceBtn");
    EXPECT_FALSE(install->Activate());
    PostKey(main.Handle(), VK_RETURN);
    ASSERT_TRUE(main.WaitFor([&] { return !main.Exists(); })) << "Enter is \"立即体验\" on the finish page";
    EXPECT_EQ(ClickSenders(recorder), std::vector<std::wstring>{L"openProduceBtn"});
}

// The same through a real run: the mouse starts it (a stalled download keeps it running), the
// keys that follow start nothing.
TEST_F(MainWndTest, KeysAfterTheInstallClickStartNothingMore) {
    InstallerSettings settings;
    settings.DownloadUrl = FaultServerUrl(L"/package.bin?stall_at=0&stall_secs=20");
    bool userIsAdmin = false;
    bool processIsAdmin = false;
    const std::wstring defaultDir =
        InstallChecks::GetDefaultInstallDir(InstallChecks::SavedInstallation{}, userIsAdmin, processIsAdmin);
    SkinTest::NotifyRecorder recorder;
    LogCapture log;
    {
        MainWindow main(settings);
        ASSERT_TRUE(main.Create());
        main.Manager().AddNotifier(&recorder);
        main.Click(L"defaultInstallBtn");
        ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kProgressPage; }));
        EXPECT_EQ(FocusName(main), L"(none)");
        PostKey(main.Handle(), VK_RETURN);
        PostKey(main.Handle(), VK_SPACE);
        main.Settle();
        EXPECT_EQ(main.Page(), CMainWnd::kProgressPage);
    }
    EXPECT_EQ(ClickSenders(recorder), std::vector<std::wstring>{L"defaultInstallBtn"});
    int starts = 0;
    for (const std::wstring& line : log.Lines())
        starts += line.find(L"DL_TYPE=") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(starts, 1);
    std::error_code ignored;
    std::filesystem::remove_all(defaultDir, ignored);
}

// The keyboard alone: Tab walks the start page's controls in the skin's order, Enter on
// "自定义安装" opens the custom page with the focus on its "立即安装", Tab wraps round to
// "返回", and Escape does nothing anywhere.
TEST_F(MainWndTest, KeyboardAloneWalksThePages) {
    MainWindow main;
    ASSERT_TRUE(main.Create());
    std::vector<std::wstring> seen;
    for (int i = 0; i < 5; ++i) {
        ::SendMessageW(main.Handle(), WM_KEYDOWN, VK_TAB, 0);
        seen.push_back(FocusName(main));
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"minbtn", L"closebtn", L"defaultInstallBtn", L"customeBtn",
                                               L"minbtn"}));
    for (int i = 0; i < 3; ++i)
        ::SendMessageW(main.Handle(), WM_KEYDOWN, VK_TAB, 0);
    ASSERT_EQ(FocusName(main), L"customeBtn");
    PostKey(main.Handle(), VK_ESCAPE);
    PostKey(main.Handle(), VK_RETURN);
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kCustomPage; }));
    main.Settle();
    EXPECT_EQ(FocusName(main), L"customeInstallBtn");
    ::SendMessageW(main.Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(FocusName(main), L"backBtn");
    PostKey(main.Handle(), VK_ESCAPE);
    main.Settle();
    EXPECT_TRUE(main.Exists());
    EXPECT_EQ(main.Page(), CMainWnd::kCustomPage);
}

// The network check's verdict arrives from its worker thread through the asynchronous
// notification; a bad one is explained and stops the installation before it starts.
TEST_F(MainWndTest, BadNetworkVerdictStopsTheInstallation) {
    MainWindow main;
    ASSERT_TRUE(main.Create());
    main.Find<CControlUI>(L"customeInstallBtn")->SetEnabled(false);  // as StartInstall leaves it
    answers.Expect(L"MessageBox2Wnd", L"closebtn");
    CSkinManagerUI& manager = main.Manager();
    std::thread worker([&] { manager.SendNotify(manager.GetRoot(), L"checknet", 0x00010000, 0, true); });
    worker.join();
    ASSERT_TRUE(main.WaitFor([&] { return !answers.Seen().empty() && answers.AllAnswered(); }));
    EXPECT_EQ(answers.Seen().back().text, L"当前网络环境较差，请在网络通畅时进行安装");
    EXPECT_EQ(answers.Seen().back().caption, L"温馨提示");
    main.Settle();
    EXPECT_EQ(main.Page(), CMainWnd::kStartPage);
    EXPECT_TRUE(main.Find<CControlUI>(L"customeInstallBtn")->IsEnabled());
}

// With the network check on, the verdict comes from the real check on the window's worker
// thread: a usable network lets the installation start, a bad one shows the network message.
TEST_F(MainWndTest, NetworkCheckRunsOnItsWorkerBeforeTheInstallation) {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool usable = Utils::IsNetworkUsable(Utils::CheckNetwork());
    ::CoUninitialize();
    TempFolder folder;
    InstallerSettings settings;
    settings.IsCheckNet = true;
    // A download that stalls keeps the installation running while the test looks.
    settings.DownloadUrl = FaultServerUrl(L"/package.bin?stall_at=0&stall_secs=20");
    if (!usable)
        answers.Expect(L"MessageBox2Wnd", L"closebtn");
    MainWindow main(settings);
    ASSERT_TRUE(main.Create());
    ASSERT_TRUE(main.Window().StartInstall(folder.Join(L"Lumivane"), false, false));
    if (usable) {
        EXPECT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kProgressPage; }));
    } else {
        EXPECT_TRUE(main.WaitFor([&] { return !answers.Seen().empty() && answers.AllAnswered(); }));
        main.Settle();
        EXPECT_EQ(main.Page(), CMainWnd::kStartPage);
    }
}

// The system refuses the network check its thread: the installation goes on without the
// check rather than waiting for an answer that never comes.
TEST_F(MainWndTest, ANetworkCheckThatCannotStartDoesNotHoldTheInstallation) {
    TempFolder folder;
    InstallerSettings settings;
    settings.IsCheckNet = true;
    settings.DownloadUrl = FaultServerUrl(L"/package.bin?stall_at=0&stall_secs=20");
    MainWindow main(settings);
    ASSERT_TRUE(main.Create());
    Utils::WorkerLifecycle::FailNextStartsForTesting(1);
    ASSERT_TRUE(main.Window().StartInstall(folder.Join(L"Lumivane"), false, false));
    EXPECT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kProgressPage; }));
    EXPECT_EQ(main.Window().Run().Phase(), RunPhase::Downloading);
}

TEST_F(MainWndTest, AnUnusableFolderIsRefusedAndTheWindowStays) {
    MainWindow main;
    ASSERT_TRUE(main.Create());
    answers.Expect(L"MessageBox2Wnd", L"closebtn");
    const std::wstring tooLong = L"C:\\" + std::wstring(270, L'a');
    EXPECT_FALSE(main.Window().StartInstall(tooLong, true, true));
    EXPECT_TRUE(answers.AllAnswered());
    ASSERT_FALSE(answers.Seen().empty());
    EXPECT_EQ(answers.Seen().back().text, L"无效路径");
    EXPECT_EQ(main.Page(), CMainWnd::kStartPage);
    EXPECT_TRUE(main.Find<CControlUI>(L"customeInstallBtn")->IsEnabled());
}

TEST_F(MainWndTest, EarlierInstallationIsOfferedForUpdate) {
    TempFolder folder;
    WriteBytes(folder.Join(L"uninst.ep"), "MZ");
    Utils::WriteRegString(Utils::kInstallPathValue, folder.Path());

    struct Case {
        const wchar_t* button;
        bool opensProgram;
    };
    for (const Case c : {Case{L"cancelBtn", true}, Case{L"closebtn", false}}) {
        answers.Expect(L"InstalledPathTipWnd", c.button);
        MainWindow main;
        ASSERT_TRUE(main.Create());  // the question comes up while the window initialises
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_TRUE(main.Window().IsPreviousInstallFound());
        // The saved folder is proposed, since its uninstall entry is there.
        EXPECT_EQ(main.Find<CControlUI>(L"installDirEdit")->GetText(), folder.Path());
        EXPECT_TRUE(main.WaitFor([&] { return !main.Exists(); })) << "both answers close the installer";
        if (c.opensProgram)
            EXPECT_EQ(main.opened, std::vector<std::wstring>{folder.Join(L"lumivane.exe")});
        else
            EXPECT_TRUE(main.opened.empty());
    }
}

// "安装最新版本" starts the update at once, the old copy's uninstaller first. This one cannot
// run, so the user hears that the product is in use, and the installer, which was only
// there to update, closes.
TEST_F(MainWndTest, UpdateWhoseOldUninstallerFailsEndsTheInstaller) {
    TempFolder folder;
    WriteBytes(folder.Join(L"uninst.ep"), "not a program");
    Utils::WriteRegString(Utils::kInstallPathValue, folder.Path());
    answers.Expect(L"InstalledPathTipWnd", L"okBtn");
    answers.Expect(L"MessageBox1Wnd", L"closebtn");
    MainWindow main;
    ASSERT_TRUE(main.Create());
    EXPECT_TRUE(main.WaitFor([&] { return !main.Exists(); }, 30s));
    EXPECT_TRUE(answers.AllAnswered());
    ASSERT_EQ(answers.Seen().size(), 2u);
    EXPECT_EQ(answers.Seen().back().text, L"安装程序检测到Vanelume\r\n正在运行，请退出程序后再安装");
    EXPECT_EQ(main.Window().GetInstallDir(), folder.Path());
}

// The whole way through: a click on "立即安装" on the custom page, the sample package served
// by the fault server, the package run, the finish page and its records.
TEST_F(MainWndTest, CustomInstallRunsToTheFinishPage) {
    TempFolder folder;
    const std::wstring dir = folder.Join(L"Vanelume Test");
    InstallerSettings settings;
    settings.DownloadUrl = SamplePackageUrl();
    settings.DownloadType = 1;
    MainWindow main(settings);
    ASSERT_TRUE(main.Create());
    main.Click(L"customeBtn");
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kCustomPage; }));
    main.Find<CControlUI>(L"installDirEdit")->SetText(dir);
    main.Find<COptionUI>(L"createDSCb")->Selected(false);
    main.Find<COptionUI>(L"createQSCb")->Selected(false);
    main.Click(L"customeInstallBtn");
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() == CMainWnd::kProgressPage; }));
    ASSERT_TRUE(main.WaitFor([&] { return main.Page() != CMainWnd::kProgressPage; }, 180s));
    ASSERT_EQ(main.Page(), CMainWnd::kFinishPage);
    EXPECT_EQ(main.ProgressValue(), 100);
    EXPECT_TRUE(FileExists(dir + L"\\lumivane.exe"));
    // The window hears of the end first; the pipeline then removes the package.
    EXPECT_TRUE(main.WaitFor([&] { return !FileExists(dir + L"\\__Package_Lumivane.exe"); }));
    EXPECT_EQ(ScopedInstallerValues::Text(Utils::kInstallPathValue), dir);
    EXPECT_EQ(main.Window().GetExePath(), dir + L"\\lumivane.exe");
    EXPECT_TRUE(main.Find<CControlUI>(L"customeInstallBtn")->IsEnabled());
    // Let the package's uninstaller entry go before the folder is removed.
    main.Settle();
}

}  // namespace
