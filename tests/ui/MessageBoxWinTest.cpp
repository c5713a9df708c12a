// The installer's message and tip dialogs, built from the skins embedded in this program and
// shown the way the installer shows them: ShowMessageBox with its own modal loop, ended by
// mouse clicks posted at the buttons' centres, by close requests and by keys.
//
// The script of each dialog runs inside that loop: it is posted to the owner before the call,
// and the dialog's loop dispatches the owner's messages. Every shown dialog costs about two
// seconds under Wine without a window manager, so checks that need no loop use hidden ones.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <deque>
#include <functional>
#include <future>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "duilib/GdiObjects.h"
#include "duilib/LabelUI.h"
#include "duilib/SkinManagerUI.h"
#include "tests/duilib/SkinWinTestSupport.h"
#include "ui/MessageBoxWnd.h"

using namespace DuiLib;

namespace {

constexpr UINT kRunStep = WM_APP + 60;
constexpr wchar_t kOwnerClass[] = L"LumivaneDialogOwnerTest";

// The steps the owner runs, in order, one per kRunStep it receives. A deque, because a running
// step may add the next one.
std::deque<std::function<void()>> g_steps;
std::size_t g_nextStep = 0;

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunStep) {
        if (g_nextStep < g_steps.size())
            g_steps[g_nextStep++]();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A plain top-level window standing in for the main window.
class Owner {
public:
    explicit Owner(bool visible = false, RECT rect = RECT{100, 80, 700, 480}) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &OwnerProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kOwnerClass;
        ::RegisterClassExW(&windowClass);  // already registered after the first owner
        window_ = ::CreateWindowExW(0, kOwnerClass, L"owner", WS_POPUP | (visible ? WS_VISIBLE : 0),
                                    rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~Owner() {
        if (window_)
            ::DestroyWindow(window_);
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

struct FindContext {
    HWND owner;
    std::wstring className;
    HWND found = nullptr;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<FindContext*>(context);
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (::GetWindow(window, GW_OWNER) == find->owner && find->className == name) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

// The dialog object behind the window of that class owned by owner; windows of the toolkit
// keep their object in GWLP_USERDATA.
CMessageBoxWnd* FindDialog(HWND owner, const std::wstring& className) {
    FindContext find{owner, className};
    ::EnumThreadWindows(::GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&find));
    if (!find.found)
        return nullptr;
    auto* object = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(find.found, GWLP_USERDATA));
    return dynamic_cast<CMessageBoxWnd*>(object);
}

// A real click at the control's centre, through the dialog's loop.
void PostClick(CMessageBoxWnd& dialog, const wchar_t* name) {
    SkinTest::PostClickOn(dialog.GetHWND(), dialog.GetManager(), name);
}

std::wstring ClassNameOf(const std::wstring& skin) {
    return skin.substr(0, skin.rfind(L'.'));
}

// What the dialog looked like from inside its loop.
struct Seen {
    bool found = false;
    bool visible = false;
    bool ownerEnabled = true;
    std::wstring caption;
    std::wstring text;
    std::wstring systemCaption;
    LONG_PTR style = 0;
    LONG_PTR exStyle = 0;
    RECT rect{};
};

Seen Look(HWND owner, CMessageBoxWnd* dialog) {
    Seen seen;
    seen.found = dialog != nullptr;
    if (!dialog)
        return seen;
    seen.visible = ::IsWindowVisible(dialog->GetHWND()) != FALSE;
    seen.ownerEnabled = ::IsWindowEnabled(owner) != FALSE;
    if (dialog->GetCaptionLabel())
        seen.caption = dialog->GetCaptionLabel()->GetText();
    if (dialog->GetTextLabel())
        seen.text = dialog->GetTextLabel()->GetText();
    wchar_t systemCaption[32] = {};
    ::GetWindowTextW(dialog->GetHWND(), systemCaption, 32);
    seen.systemCaption = systemCaption;
    seen.style = ::GetWindowLongPtrW(dialog->GetHWND(), GWL_STYLE);
    seen.exStyle = ::GetWindowLongPtrW(dialog->GetHWND(), GWL_EXSTYLE);
    ::GetWindowRect(dialog->GetHWND(), &seen.rect);
    return seen;
}

// How the script ends the dialog.
enum class End { Click, CloseMessage, SystemClose };

// One modal run: the arguments, how it ends, what it showed and returned.
struct DialogRun {
    const wchar_t* skin;
    std::optional<std::wstring_view> text;
    std::optional<std::wstring_view> caption;
    End end;
    const wchar_t* button;  // for End::Click
    int result;
    const wchar_t* shownText;
    const wchar_t* shownCaption;
};

constexpr wchar_t kRunningText[] = L"安装程序检测到Vanelume\r\n正在运行，请退出程序后再安装";
constexpr wchar_t kExitText[] = L"您确定要退出安装吗？";
constexpr wchar_t kNetworkText[] = L"当前网络环境较差，请在网络通畅时进行重试";
constexpr wchar_t kInstalledText[] = L"检测到计算机中已存在此软件，是否为您更新为最新版本？";
constexpr wchar_t kTip[] = L"温馨提示";

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkinTest::UseEmbeddedSkin();
        g_steps.clear();
        g_nextStep = 0;
    }
    void TearDown() override { g_steps.clear(); }

    // Queues the steps on the owner, then shows the dialog; each step runs inside its loop.
    static int Show(HWND owner, const std::wstring& skin, std::optional<std::wstring_view> text,
                    std::optional<std::wstring_view> caption, std::vector<std::function<void()>> steps) {
        g_steps.assign(steps.begin(), steps.end());
        g_nextStep = 0;
        for (std::size_t i = 0; i < g_steps.size(); ++i)
            ::PostMessageW(owner, kRunStep, 0, 0);
        return ShowMessageBox(owner, skin, text, caption);
    }
};

// The message skins keep their placeholders for absent arguments; an argument given empty is
// still given (the user must not see "TEXT"). The tip skins are shown without arguments.
TEST_F(MessageBoxTest, EveryButtonAndEveryOtherEndGiveTheirResult) {
    const auto none = std::nullopt;
    const DialogRun runs[] = {
        {L"MessageBox1Wnd.xml", kRunningText, kTip, End::Click, L"closebtn", 2, kRunningText, kTip},
        {L"MessageBox1Wnd.xml", none, none, End::CloseMessage, nullptr, 1, L"TEXT", L"CAPTION"},
        {L"MessageBox2Wnd.xml", L"安装失败", none, End::Click, L"closebtn", 2, L"安装失败", L"CAPTION"},
        {L"MessageBox2Wnd.xml", L"", L"消息", End::SystemClose, nullptr, 1, L"", L"消息"},
        {L"ExitTipWnd.xml", none, none, End::Click, L"okBtn", 0, kExitText, kTip},
        {L"ExitTipWnd.xml", none, none, End::Click, L"cancelBtn", 1, kExitText, kTip},
        {L"ExitTipWnd.xml", none, none, End::Click, L"closebtn", 2, kExitText, kTip},
        {L"ExitTipWnd.xml", none, none, End::CloseMessage, nullptr, 1, kExitText, kTip},
        {L"NetworkTipWnd.xml", none, none, End::Click, L"okBtn", 0, kNetworkText, kTip},
        {L"NetworkTipWnd.xml", none, none, End::Click, L"cancelBtn", 1, kNetworkText, kTip},
        {L"NetworkTipWnd.xml", none, none, End::Click, L"closebtn", 2, kNetworkText, kTip},
        {L"NetworkTipWnd.xml", none, none, End::SystemClose, nullptr, 1, kNetworkText, kTip},
        {L"InstalledPathTipWnd.xml", none, none, End::Click, L"okBtn", 0, kInstalledText, kTip},
        {L"InstalledPathTipWnd.xml", none, none, End::Click, L"cancelBtn", 1, kInstalledText, kTip},
        {L"InstalledPathTipWnd.xml", none, none, End::Click, L"closebtn", 2, kInstalledText, kTip},
        {L"InstalledPathTipWnd.xml", none, none, End::CloseMessage, nullptr, 1, kInstalledText, kTip},
    };
    Owner owner;
    ASSERT_NE(owner.Get(), nullptr);
    for (const DialogRun& run : runs) {
        SCOPED_TRACE(::testing::Message()
                     << std::string(run.skin, run.skin + std::wcslen(run.skin)) << " end "
                     << static_cast<int>(run.end) << " result " << run.result);
        Seen seen;
        const int result = Show(owner.Get(), run.skin, run.text, run.caption, {[&] {
                                    CMessageBoxWnd* dialog = FindDialog(owner.Get(), ClassNameOf(run.skin));
                                    seen = Look(owner.Get(), dialog);
                                    if (!dialog)
                                        return;
                                    if (run.end == End::Click)
                                        PostClick(*dialog, run.button);
                                    else if (run.end == End::CloseMessage)
                                        ::PostMessageW(dialog->GetHWND(), WM_CLOSE, 0, 0);
                                    else
                                        ::PostMessageW(dialog->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
                                }});
        ASSERT_TRUE(seen.found) << "the dialog did not come up";
        EXPECT_TRUE(seen.visible);
        EXPECT_FALSE(seen.ownerEnabled);
        EXPECT_EQ(seen.systemCaption, L"消息框");
        EXPECT_EQ(seen.style & WS_CAPTION, 0);
        EXPECT_EQ(seen.style & WS_MAXIMIZEBOX, 0);
        EXPECT_EQ(seen.style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        EXPECT_EQ(seen.exStyle & WS_EX_TOPMOST, 0);
        EXPECT_EQ(result, run.result);
        EXPECT_EQ(seen.text, run.shownText);
        EXPECT_EQ(seen.caption, run.shownCaption);
        EXPECT_TRUE(::IsWindowEnabled(owner.Get()));
        EXPECT_EQ(FindDialog(owner.Get(), ClassNameOf(run.skin)), nullptr);
    }
}

// With a hidden owner (as here) the dialog sits in the middle of the work area; over a visible
// owner in the middle of the owner.
TEST_F(MessageBoxTest, DialogIsCentredOnItsOwnerOrTheWorkArea) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    Owner hidden;
    Seen seen;
    Show(hidden.Get(), L"MessageBox2Wnd.xml", L"无效路径", L"温馨提示", {[&] {
             CMessageBoxWnd* dialog = FindDialog(hidden.Get(), L"MessageBox2Wnd");
             seen = Look(hidden.Get(), dialog);
             if (dialog)
                 ::PostMessageW(dialog->GetHWND(), WM_CLOSE, 0, 0);
         }});
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.rect.right - seen.rect.left, 360);
    EXPECT_EQ(seen.rect.bottom - seen.rect.top, 180);
    EXPECT_EQ(seen.rect.left, (work.left + work.right) / 2 - 180);
    EXPECT_EQ(seen.rect.top, (work.top + work.bottom) / 2 - 90);

    Owner visible(true, RECT{40, 60, 640, 460});
    seen = Seen{};
    Show(visible.Get(), L"InstalledPathTipWnd.xml", std::nullopt, std::nullopt, {[&] {
             CMessageBoxWnd* dialog = FindDialog(visible.Get(), L"InstalledPathTipWnd");
             seen = Look(visible.Get(), dialog);
             if (dialog)
                 PostClick(*dialog, L"okBtn");
         }});
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.rect.right - seen.rect.left, 400);
    EXPECT_EQ(seen.rect.left, 340 - 200);
    EXPECT_EQ(seen.rect.top, 260 - 90);
}

// Escape and Enter (no button has the focus) are handled by nobody; the dialog is still up
// for the next step, whose click ends it.
TEST_F(MessageBoxTest, EscapeAndEnterDoNotEndTheDialog) {
    Owner owner;
    bool aliveAfterKeys = false;
    const int result = Show(owner.Get(), L"ExitTipWnd.xml", std::nullopt, std::nullopt,
                            {[&] {
                                 CMessageBoxWnd* dialog = FindDialog(owner.Get(), L"ExitTipWnd");
                                 if (!dialog)
                                     return;
                                 ::PostMessageW(dialog->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
                                 ::PostMessageW(dialog->GetHWND(), WM_KEYUP, VK_ESCAPE, 0);
                                 ::PostMessageW(dialog->GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
                                 ::PostMessageW(dialog->GetHWND(), WM_KEYUP, VK_RETURN, 0);
                                 ::PostMessageW(owner.Get(), kRunStep, 0, 0);
                             },
                             [&] {
                                 CMessageBoxWnd* dialog = FindDialog(owner.Get(), L"ExitTipWnd");
                                 aliveAfterKeys = dialog != nullptr;
                                 if (dialog)
                                     PostClick(*dialog, L"cancelBtn");
                             }});
    EXPECT_TRUE(aliveAfterKeys);
    EXPECT_EQ(result, 1);
}

// Keys pressed on the keyboard, as the system delivers them to the foreground window (the
// dialog): each one down and up, in order, behind whatever is queued already.
void PressKeys(std::initializer_list<WORD> sequence) {
    std::vector<INPUT> keys;
    for (WORD key : sequence) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        keys.push_back(down);
        keys.push_back(up);
    }
    ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

// Ends every dialog of this thread that is still up when it fires: a test whose keys went
// nowhere fails instead of waiting for ever.
class DialogDeadline {
public:
    explicit DialogDeadline(UINT milliseconds) : timer_(::SetTimer(nullptr, 0, milliseconds, &Fire)) {}
    ~DialogDeadline() { ::KillTimer(nullptr, timer_); }
    DialogDeadline(const DialogDeadline&) = delete;
    DialogDeadline& operator=(const DialogDeadline&) = delete;

private:
    static BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
        if (dynamic_cast<CMessageBoxWnd*>(
                reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA))))
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        return TRUE;
    }
    static void CALLBACK Fire(HWND, UINT, UINT_PTR, DWORD) {
        ::EnumThreadWindows(::GetCurrentThreadId(), &CloseDialog, 0);
    }
    UINT_PTR timer_;
};

// The keyboard alone answers a dialog: Tab goes to its close button, Tab again to "是",
// Escape does nothing (it would end the dialog with 1), Space is "是" (0).
TEST_F(MessageBoxTest, KeyboardAloneAnswersTheDialog) {
    Owner owner;
    DialogDeadline deadline(10000);
    const int result = Show(owner.Get(), L"ExitTipWnd.xml", std::nullopt, std::nullopt, {[&] {
                                PressKeys({VK_TAB, VK_TAB, VK_ESCAPE, VK_SPACE});
                            }});
    EXPECT_EQ(result, 0);
}

// Another program's window, on a thread of its own: when a dialog goes while its owner is
// still disabled, the system activates this one instead of the owner.
class Bystander {
public:
    Bystander() {
        thread_ = std::thread([this] {
            window_ = ::CreateWindowExW(0, L"STATIC", L"bystander", WS_POPUP | WS_VISIBLE, 60, 60, 300, 200,
                                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
            threadId_ = ::GetCurrentThreadId();
            ready_.set_value();
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0)
                ::DispatchMessageW(&message);
            ::DestroyWindow(window_);
        });
        ready_.get_future().wait();
    }
    ~Bystander() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;
    HWND Get() const { return window_; }

private:
    std::promise<void> ready_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    std::thread thread_;
};

std::wstring WindowName(HWND window) {
    if (!window)
        return L"(none)";
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    return text;
}

// Alt+F4 pressed on the keyboard, as the system delivers it to the foreground window.
void PressAltF4() {
    INPUT keys[4] = {};
    const WORD sequence[4][2] = {
        {VK_MENU, 0}, {VK_F4, 0}, {VK_F4, KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = sequence[i][0];
        keys[i].ki.dwFlags = sequence[i][1];
    }
    ::SendInput(4, keys, sizeof(INPUT));
}

// Fault 5 of issue 11: every way a dialog can end other than its own buttons (Alt+F4, the
// system's close sent or posted, a sent WM_CLOSE, DestroyWindow) gives the owner back enabled,
// active, in the foreground and focused, and the call returns the answer of a dialog closed
// without a choice. Another program's window waits behind the owner to take the activation
// if the owner were still disabled when the dialog goes.
TEST_F(MessageBoxTest, EveryWayOutGivesTheOwnerBackTheActivation) {
    enum class Way { AltF4, SystemCloseSent, SystemClosePosted, CloseSent, Destroy, CloseButton };
    const struct {
        const char* name;
        Way way;
        int result;
    } ways[] = {
        {"Alt+F4", Way::AltF4, 1},
        {"SC_CLOSE sent", Way::SystemCloseSent, 1},
        {"SC_CLOSE posted", Way::SystemClosePosted, 1},
        {"WM_CLOSE sent", Way::CloseSent, 1},
        {"DestroyWindow", Way::Destroy, 1},
        {"close button", Way::CloseButton, 2},
    };
    Bystander bystander;
    ASSERT_NE(bystander.Get(), nullptr);
    Owner owner(true, RECT{100, 80, 700, 480});
    ASSERT_NE(owner.Get(), nullptr);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(::SetForegroundWindow(owner.Get()));
        ASSERT_EQ(::GetForegroundWindow(), owner.Get());
        bool dialogWasForeground = false;
        bool ownerWasDisabled = false;
        const int result = Show(owner.Get(), L"ExitTipWnd.xml", std::nullopt, std::nullopt, {[&] {
                                    CMessageBoxWnd* dialog = FindDialog(owner.Get(), L"ExitTipWnd");
                                    if (!dialog)
                                        return;
                                    HWND window = dialog->GetHWND();
                                    dialogWasForeground = ::GetForegroundWindow() == window;
                                    ownerWasDisabled = !::IsWindowEnabled(owner.Get());
                                    switch (way.way) {
                                        case Way::AltF4:
                                            PressAltF4();
                                            break;
                                        case Way::SystemCloseSent:
                                            ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                                            break;
                                        case Way::SystemClosePosted:
                                            ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                                            break;
                                        case Way::CloseSent:
                                            ::SendMessageW(window, WM_CLOSE, 0, 0);
                                            break;
                                        case Way::Destroy:
                                            ::DestroyWindow(window);
                                            break;
                                        case Way::CloseButton:
                                            PostClick(*dialog, L"closebtn");
                                            break;
                                    }
                                }});
        EXPECT_TRUE(dialogWasForeground);
        EXPECT_TRUE(ownerWasDisabled);
        EXPECT_EQ(result, way.result);
        EXPECT_EQ(FindDialog(owner.Get(), L"ExitTipWnd"), nullptr);
        EXPECT_TRUE(::IsWindowEnabled(owner.Get()));
        EXPECT_EQ(WindowName(::GetForegroundWindow()), L"owner");
        EXPECT_EQ(::GetActiveWindow(), owner.Get());
        EXPECT_EQ(::GetFocus(), owner.Get());
    }
}

// Clicks already queued behind the first choice do not overturn it.
TEST_F(MessageBoxTest, FirstChoiceWinsOverClicksQueuedBehindIt) {
    Owner owner;
    const int result = Show(owner.Get(), L"NetworkTipWnd.xml", std::nullopt, std::nullopt, {[&] {
                                CMessageBoxWnd* dialog = FindDialog(owner.Get(), L"NetworkTipWnd");
                                if (!dialog)
                                    return;
                                PostClick(*dialog, L"okBtn");
                                PostClick(*dialog, L"cancelBtn");
                                PostClick(*dialog, L"closebtn");
                            }});
    EXPECT_EQ(result, 0);
}

// A dialog raised while another one already holds the owner disabled (an installation event
// arriving while a message is up) must leave the owner disabled for the first one.
TEST_F(MessageBoxTest, NestedDialogLeavesTheOwnerDisabledForTheOuterOne) {
    Owner owner;
    bool ownerEnabledAfterInner = true;
    int inner = -1;
    const int outer =
        Show(owner.Get(), L"MessageBox1Wnd.xml", L"外层", L"消息", {[&] {
                 // The outer dialog's script: show a second one from inside its loop.
                 g_steps.push_back([&] {
                     if (CMessageBoxWnd* dialog = FindDialog(owner.Get(), L"MessageBox2Wnd"))
                         PostClick(*dialog, L"closebtn");
                 });
                 ::PostMessageW(owner.Get(), kRunStep, 0, 0);
                 inner = ShowMessageBox(owner.Get(), L"MessageBox2Wnd.xml", L"安装失败", L"温馨提示");
                 ownerEnabledAfterInner = ::IsWindowEnabled(owner.Get()) != FALSE;
                 if (CMessageBoxWnd* dialog = FindDialog(owner.Get(), L"MessageBox1Wnd"))
                     PostClick(*dialog, L"closebtn");
             }});
    EXPECT_EQ(inner, 2);
    EXPECT_FALSE(ownerEnabledAfterInner);
    EXPECT_EQ(outer, 2);
    EXPECT_TRUE(::IsWindowEnabled(owner.Get()));
}

// An owner that is already gone: no dialog can be made, and the answer is the one of a dialog
// closed without a choice.
TEST_F(MessageBoxTest, DialogOverAVanishedOwnerEndsAsClosedWithoutAChoice) {
    HWND gone = nullptr;
    {
        Owner owner;
        gone = owner.Get();
    }
    ASSERT_FALSE(::IsWindow(gone));
    EXPECT_EQ(ShowMessageBox(gone, L"ExitTipWnd.xml", std::nullopt, std::nullopt), 1);
    EXPECT_EQ(FindDialog(gone, L"ExitTipWnd"), nullptr);
}

// --- hidden dialogs: the layout and paint of the texts, without a loop

CLabelUI* TextLabel(CMessageBoxWnd& dialog) {
    return dynamic_cast<CLabelUI*>(dialog.GetTextLabel());
}

// The height the label's text needs at the label's width, drawn the way the label draws it.
int NeededHeight(CMessageBoxWnd& dialog, CLabelUI& label, int width) {
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    SelectedObject font(dc.get(), dialog.GetManager().GetFont(label.GetFont()));
    RECT calc{0, 0, width, 0};
    const std::wstring& text = label.GetText();
    ::DrawTextW(
        dc.get(), text.c_str(), static_cast<int>(text.size()), &calc,
        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | (label.GetTextStyle() & (DT_LEFT | DT_CENTER | DT_RIGHT)));
    return calc.bottom - calc.top;
}

TEST_F(MessageBoxTest, MessageTextsOfTheInstallerFitTheirDialogs) {
    const struct {
        const wchar_t* skin;
        const wchar_t* text;
        UINT align;
    } cases[] = {
        {L"MessageBox1Wnd.xml", kRunningText, DT_LEFT},
        {L"MessageBox2Wnd.xml", L"无效路径", DT_CENTER},
        {L"MessageBox2Wnd.xml", L"当前磁盘剩余空间低于1GB，请修改安装路径", DT_CENTER},
        {L"MessageBox2Wnd.xml", L"当前网络环境较差，请在网络通畅时进行安装", DT_CENTER},
        {L"MessageBox2Wnd.xml", L"安装失败", DT_CENTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.skin, c.skin + std::wcslen(c.skin)));
        CMessageBoxWnd dialog(c.skin);
        ASSERT_TRUE(dialog.Open(nullptr));
        dialog.SetTexts(c.text, L"温馨提示");
        dialog.GetManager().UpdateLayout();
        CLabelUI* label = TextLabel(dialog);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), c.text);
        EXPECT_EQ(label->GetTextStyle() & (DT_LEFT | DT_CENTER | DT_RIGHT), c.align);
        EXPECT_NE(label->GetTextStyle() & DT_WORDBREAK, 0u);
        EXPECT_EQ(label->GetTextStyle() & DT_SINGLELINE, 0u);
        const UiRect& pos = label->GetPos();
        const UiRect& inset = label->GetTextPadding();
        const int width = pos.right - pos.left - inset.left - inset.right;
        const int height = pos.bottom - pos.top - inset.top - inset.bottom;
        ASSERT_GT(width, 0);
        EXPECT_LE(NeededHeight(dialog, *label, width), height);
    }
}

// "\r\n" breaks the line: the running-program text needs two lines where its first part needs one.
TEST_F(MessageBoxTest, LineBreakInTheTextGivesASecondLine) {
    CMessageBoxWnd dialog(L"MessageBox1Wnd.xml");
    ASSERT_TRUE(dialog.Open(nullptr));
    dialog.GetManager().UpdateLayout();
    CLabelUI* label = TextLabel(dialog);
    ASSERT_NE(label, nullptr);
    const int width = label->GetPos().right - label->GetPos().left;
    dialog.SetTexts(L"安装程序检测到Vanelume", std::nullopt);
    const int oneLine = NeededHeight(dialog, *label, width);
    dialog.SetTexts(L"安装程序检测到Vanelume\r\n正在运行，请退出程序后再安装", std::nullopt);
    const int twoLines = NeededHeight(dialog, *label, width);
    EXPECT_GT(oneLine, 0);
    EXPECT_EQ(twoLines, 2 * oneLine);
}

// Far more text than any dialog holds, with a line break, a word longer than the dialog and
// characters DrawText treats specially: painted whole, nothing broken, the text kept as given.
TEST_F(MessageBoxTest, LongTextsPaintInEveryDialog) {
    std::wstring longText;
    for (int i = 0; i < 200; ++i)
        longText += L"当前网络环境较差，请在网络通畅时进行安装 & retry ";
    longText += L"\r\n" + std::wstring(2000, L'W') + L"\t&&\r\n";
    const std::wstring longCaption(500, L'标');
    for (const wchar_t* skin : {L"MessageBox1Wnd.xml", L"MessageBox2Wnd.xml", L"ExitTipWnd.xml",
                                L"NetworkTipWnd.xml", L"InstalledPathTipWnd.xml"}) {
        SCOPED_TRACE(std::string(skin, skin + std::wcslen(skin)));
        CMessageBoxWnd dialog(skin);
        ASSERT_TRUE(dialog.Open(nullptr));
        dialog.SetTexts(longText, longCaption);
        dialog.GetManager().UpdateLayout();
        ASSERT_NE(dialog.GetTextLabel(), nullptr);
        EXPECT_EQ(dialog.GetTextLabel()->GetText(), longText);
        EXPECT_EQ(dialog.GetCaptionLabel()->GetText(), longCaption);
        RECT client{};
        ::GetClientRect(dialog.GetHWND(), &client);
        const SkinTest::Pixels pixels = SkinTest::PaintOnWhite(client.right, client.bottom, [&](HDC dc) {
            dialog.GetManager().PaintTo(dc, UiRect{0, 0, client.right, client.bottom});
        });
        ASSERT_EQ(pixels.width, client.right);
        // The text stays inside its label: the rows below the text label keep the skin's look
        // (the same as with the skin's own short text).
        CMessageBoxWnd plain(skin);
        ASSERT_TRUE(plain.Open(nullptr));
        plain.GetManager().UpdateLayout();
        const SkinTest::Pixels reference = SkinTest::PaintOnWhite(client.right, client.bottom, [&](HDC dc) {
            plain.GetManager().PaintTo(dc, UiRect{0, 0, client.right, client.bottom});
        });
        const UiRect& label = dialog.GetTextLabel()->GetPos();
        int differing = 0;
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                const bool inLabel = x >= label.left && x < label.right && y >= label.top && y < label.bottom;
                const bool inCaptionBand = y < 35;
                if (!inLabel && !inCaptionBand && pixels.At(x, y) != reference.At(x, y))
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
