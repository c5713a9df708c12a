/*
 * Checks the Windows logging in Utils. A line from a child process reaches the debug output
 * channel whole, with a prefix giving the process and thread ids, a timestamp with milliseconds
 * and the function name. File logging appends CRLF-ended UTF-8 lines from many threads without
 * losing or merging any, keeps every line when the writing process is killed, and refuses paths it
 * cannot open. The child processes are this test binary relaunched with extra command-line
 * switches.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "utils/Log.h"

namespace {

// A line written in another process arrives on the debug output channel whole, with that
// process's id and the thread that wrote it.
TEST(LogWinTest, LinesReachTheDebugOutputChannel) {
    // The test's own executable is relaunched as the child.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The 3000 extra characters make the line long, to check that it arrives in one piece.
    const std::wstring message = L"hello from the child " + std::wstring(3000, L'z');
    const ChildResult child = RunChild(self, Quoted(self) + L" --log-line \"" + message + L"\"");
    ASSERT_TRUE(child.started) << SystemErrorText(child.startError);
    EXPECT_EQ(child.ExitCode(), 0);
    const std::wstring line = child.LineWith(L"hello from the child");
    ASSERT_FALSE(line.empty());
    // libstdc++'s regex recurses per character: match the prefix only, compare the rest.
    const std::wregex prefix(
        L"^<P(\\d{5,})><T(\\d{5,})><\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}>"
        L"\\(LogLine\\)<\\d{4}>: ");
    std::wsmatch match;
    ASSERT_TRUE(std::regex_search(line, match, prefix)) << line.substr(0, 200);
    // The text after the prefix must be exactly the message and CRLF, so nothing was cut off.
    EXPECT_EQ(match.suffix().str(), message + L"\r\n");
    // A process id different from this one proves the line came from the child.
    EXPECT_NE(std::stoul(match[1].str()), ::GetCurrentProcessId());
}

// Only text ended by CRLF counts as a line, so a half-written last line would show up as a missing
// one.
std::vector<std::string> FileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

// Lines from several threads land whole in the file, in UTF-8, appended to what was there.
TEST(LogWinTest, TheLogFileGetsEveryLineFromEveryThread) {
    TempFolder folder;
    const std::wstring path = folder.Join(L"日志.log");
    // The earlier content checks that opening appends rather than truncates.
    WriteBytes(path, "earlier run\r\n");
    ASSERT_TRUE(Utils::OpenLogFile(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads write 250 lines each, 1000 in all.
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i)
                UTILS_LOG_LINE(L"线程 %d line %d", t, i);
        });
    }
    for (auto& thread : threads)
        thread.join();
    Utils::CloseLogFile();
    // Logging after CloseLogFile must not reach the file, which is why 1001 lines are expected,
    // not 1002.
    UTILS_LOG_LINE(L"after closing");

    const std::vector<std::string> lines = FileLines(ReadBytes(path));
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[0], "earlier run");
    std::set<std::string> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        // The prefix ends with ">: ", so the message starts three characters later.
        const size_t message = lines[i].find(">: ");
        ASSERT_NE(message, std::string::npos) << lines[i];
        seen.insert(lines[i].substr(message + 3));
    }
    // A thousand distinct messages means no line was lost, duplicated or merged with another.
    EXPECT_EQ(seen.size(), 1000u);
    // Thread 3's last message, written as raw UTF-8 bytes, shows that the file is encoded in
    // UTF-8.
    EXPECT_EQ(seen.count("\xe7\xba\xbf\xe7\xa8\x8b 3 line 249"), 1u);
}

TEST(LogWinTest, AKilledProcessLosesNoLineItLogged) {
    TempFolder folder;
    const std::wstring path = folder.Join(L"killed.log");
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The child is asked to log 500 lines to the file and is expected to end with exit code 9. All
    // 500 lines must already be on disk.
    const ChildResult child = RunChild(self, Quoted(self) + L" --log-to " + Quoted(path) + L" 500");
    ASSERT_TRUE(child.started) << SystemErrorText(child.startError);
    EXPECT_EQ(child.ExitCode(), 9);
    const std::vector<std::string> lines = FileLines(ReadBytes(path));
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_NE(lines.back().find("line 499 of the killed process"), std::string::npos);
}

// A missing parent folder, a folder itself and an empty path all make OpenLogFile return false.
// Logging afterwards must still work.
TEST(LogWinTest, APathThatCannotBeOpenedIsRefused) {
    TempFolder folder;
    EXPECT_FALSE(Utils::OpenLogFile(folder.Join(L"no such folder\\x.log")));
    EXPECT_FALSE(Utils::OpenLogFile(folder.Path()));  // a folder
    EXPECT_FALSE(Utils::OpenLogFile(L""));
    UTILS_LOG_LINE(L"nowhere but the debug channel");
}

}  // namespace
