// Process, user and session questions asked of the real system (Wine's, here), and the
// download stopwatch.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "utils/ProcessHelpers.h"
#include "utils/Stopwatch.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// ---------------------------------------------------------------------------------------
// FindProcessByName

std::wstring SelfPath() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

std::wstring Upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

// A copy of this test program under a name of its own, running until this object ends it
// (also when an assertion leaves the test early).
class RunningCopy {
public:
    // Copies this executable into the folder under fileName and starts the copy with a fresh GUID
    // in its mutex and event names, so parallel runs never share them. On any failure process_
    // stays zeroed and ready_ stays false, which the destructor and Ready rely on.
    RunningCopy(const TempFolder& folder, const std::wstring& fileName) {
        const std::wstring path = folder.Join(fileName);
        if (!::CopyFileW(SelfPath().c_str(), path.c_str(), FALSE))
            return;
        const std::wstring id = Utils::NewGuidText();
        const std::wstring eventName = L"LumivaneTestReady." + id;
        // The event is manual-reset and created unset. Its name is passed on the command line so
        // the copy can open it.
        const Utils::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        std::wstring commandLine =
            Quoted(path) + L" --hold-mutex LumivaneTestHolder." + id + L" " + eventName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // CreateProcessW may write into the command line, so a mutable buffer is passed.
        if (!ready || !::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process_)) {
            // The structure is zeroed again so the destructor finds no handle to close.
            process_ = {};
            return;
        }
        const HANDLE waits[] = {ready.get(), process_.hProcess};
        // Waits up to 30 s for whichever happens first. WAIT_OBJECT_0 is the event, the first
        // entry in waits, so the copy counts as ready only if it signalled before it exited. An
        // early exit (WAIT_OBJECT_0 + 1) or a timeout leaves ready_ false.
        ready_ = ::WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    // Ends the copy and waits until it is gone, so that a name lookup after this scope no longer
    // finds it and its file is no longer in use.
    ~RunningCopy() {
        if (!process_.hProcess)
            return;
        ::TerminateProcess(process_.hProcess, 0);
        ::WaitForSingleObject(process_.hProcess, 30000);
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    bool Ready() const { return ready_; }
    uint32_t Id() const { return process_.dwProcessId; }

private:
    PROCESS_INFORMATION process_{};
    bool ready_ = false;
};

TEST(ProcessHelpersTest, FindsARunningProgramByItsExactFileName) {
    const TempFolder folder;
    // Unique, so that programs of tests running beside this one cannot match.
    const std::wstring name = L"lumivane-" + Lower(Utils::NewGuidText().substr(0, 12)) + L".exe";
    uint32_t childId = 0;
    {
        const RunningCopy child(folder, name);
        ASSERT_TRUE(child.Ready());
        childId = child.Id();
        EXPECT_EQ(Utils::FindProcessByName(name), childId);

        std::wstring capitalised = name;
        capitalised[0] = L'L';
        // Every near miss must give 0: one letter or all letters in another case, the full path, a
        // missing first character, a trailing space, and the name without ".exe". The lookup
        // matches the exact file name only.
        for (const std::wstring& other : {capitalised, Upper(name), folder.Join(name), name.substr(1),
                                          name + L" ", name.substr(0, name.size() - 4)}) {
            EXPECT_EQ(Utils::FindProcessByName(other), 0u) << Utils::ToNarrow(other);
        }
    }
    // The copy was terminated and waited for at the end of the inner scope, so the name is free
    // again.
    EXPECT_EQ(Utils::FindProcessByName(name), 0u) << "found after the program ended";
}

TEST(ProcessHelpersTest, NamesOfNoRunningProgramGiveZero) {
    // A fresh unused name, the empty name and a 400-character name (longer than MAX_PATH) must all
    // give 0.
    for (const std::wstring& name : {L"lumivane-not-running-" + Utils::NewGuidText() + L".exe",
                                     std::wstring(), std::wstring(400, L'n')}) {
        EXPECT_EQ(Utils::FindProcessByName(name), 0u) << name.size();
    }
}

TEST(ProcessHelpersTest, FindsThisProgram) {
    const std::wstring self = SelfPath();
    // If there is no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // path is taken as the name.
    const std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
    // Other copies of the test program may run beside this one: any of them will do.
    const uint32_t found = Utils::FindProcessByName(name);
    ASSERT_NE(found, 0u);
    // Checks the image file name of whichever process was found, because the id may belong to
    // another copy of the program.
    const Utils::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, found));
    ASSERT_TRUE(process);
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // On return, size holds the number of characters written without the terminator, so imagePath
    // carries no trailing null.
    ASSERT_TRUE(::QueryFullProcessImageNameW(process.get(), 0, image, &size));
    const std::wstring imagePath(image, size);
    EXPECT_EQ(imagePath.substr(imagePath.find_last_of(L'\\') + 1), name);
}

// ---------------------------------------------------------------------------------------
// Administrators, users, the console session

// Whether the process token holds the Administrators group enabled, read from the token's
// group list rather than by asking for membership.
bool TokenHasEnabledAdministrators() {
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return false;
    const Utils::UniqueHandle token(rawToken);
    // The first call only asks for the size: it fails for lack of a buffer and sets size.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    // A size of 0 means the first call could not even report a size.
    if (size == 0 || !::GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size))
        return false;
    BYTE sidBytes[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof sidBytes;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sidBytes, &sidSize))
        return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const SID_AND_ATTRIBUTES& group = groups->Groups[i];
        // The first matching entry decides. An Administrators group marked deny-only, as in a
        // filtered token, counts as not held.
        if (::EqualSid(group.Sid, sidBytes))
            return (group.Attributes & SE_GROUP_ENABLED) && !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY);
    }
    return false;
}

TEST(ProcessHelpersTest, ProcessAdminAgreesWithTheTokensGroups) {
    const bool admin = Utils::IsProcessAdmin();
    RecordProperty("IsProcessAdmin", admin ? "true" : "false");
    // RecordProperty puts the value into the test report, so runs with and without elevation can
    // be told apart.
    EXPECT_EQ(admin, TokenHasEnabledAdministrators());
}

TEST(ProcessHelpersTest, UnknownOrEmptyUsersAreNoAdministrators) {
    // Tries the empty name, an unknown name and a 300-character name.
    for (const std::wstring& name :
         {std::wstring(), L"lumivane-no-such-user-" + Utils::NewGuidText(), std::wstring(300, L'u')}) {
        EXPECT_FALSE(Utils::IsUserAdmin(name)) << name.size();
    }
}

TEST(ProcessHelpersTest, ConsoleUserNameIsGivenOrTheOutputIsUntouched) {
    const std::wstring before = L"untouched";
    std::wstring name = before;
    const bool found = Utils::GetConsoleUserName(name);
    RecordProperty("ConsoleUserName", found ? Utils::ToNarrow(name, Utils::kCodePageUtf8) : "<none>");
    if (found) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name, before);
        // No embedded null, so the returned length does not count a terminator.
        EXPECT_EQ(name.find(L'\0'), std::wstring::npos);
        RecordProperty("IsUserAdmin(console user)", Utils::IsUserAdmin(name) ? "true" : "false");
    } else {
        EXPECT_EQ(name, before);
    }
}

// ---------------------------------------------------------------------------------------
// Stopwatch

TEST(StopwatchTest, NeverStartedReadsZero) {
    const Utils::Stopwatch stopwatch;
    EXPECT_FALSE(stopwatch.IsRunning());
    ::Sleep(20);
    // A stopwatch that was never started reads exactly 0, however long it exists.
    EXPECT_EQ(stopwatch.ElapsedSeconds(), 0.0f);
}

TEST(StopwatchTest, ElapsedSecondsSurviveTheTickCounterWrapping) {
    struct Case {
        uint32_t start, now;
        float seconds;
    };
    // Each expected value is (now - start) modulo 2^32 milliseconds, divided by 1000. For example,
    // 0xFFFFFF00 to 0x100 is 0x200 = 512 ms = 0.512 s, and 0x80000000 to 0x7FFFFFFF is 0xFFFFFFFF
    // ms, the largest span.
    const Case cases[] = {
        {0, 0, 0.0f},
        {1000, 2500, 1.5f},
        {0xFFFFFF00u, 0x00000100u, 0.512f},
        {0xFFFFFFFFu, 0, 0.001f},
        {0x80000000u, 0x7FFFFFFFu, 4294967.295f},
        {0, 0xFFFFFFFFu, 4294967.295f},
    };
    for (const Case& c : cases) {
        // Near 4294967 a float only has steps of 0.5, so both sides round to the same float there.
        EXPECT_FLOAT_EQ(Utils::Stopwatch::ElapsedSecondsBetween(c.start, c.now), c.seconds)
            << std::hex << c.start << " to " << c.now;
    }
}

TEST(StopwatchTest, StartedStopwatchCountsUp) {
    Utils::Stopwatch stopwatch;
    stopwatch.Start();
    EXPECT_TRUE(stopwatch.IsRunning());
    ::Sleep(50);
    const float first = stopwatch.ElapsedSeconds();
    // The tick counter moves in steps (up to 16 ms on Windows), so 50 ms may read as less.
    EXPECT_GE(first, 0.025f);
    // A later reading is never below an earlier one.
    EXPECT_GE(stopwatch.ElapsedSeconds(), first);
}

}  // namespace
