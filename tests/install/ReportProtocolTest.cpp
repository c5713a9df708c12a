/*
 * Tests the parsers that turn an installer's or uninstaller's "key=value" report lines into events
 * and a final result. ParseInstallerReport and ParseUninstallerReport take wide text that is
 * already decoded. ParseInstallerRead and ParseUninstallerRead take raw pipe bytes and decode each
 * line with the code page in force for it. The code page is held by the caller in the codePage
 * reference and is changed by "Encode=" lines. Describe flattens the events to strings so that
 * each table can compare a whole event list in order.
 */
#include "install/ReportProtocol.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "utils/InstallEvents.h"

namespace {

// Events as "code value text" lines, so a table can state them briefly.
std::vector<std::wstring> Describe(const ParsedReport& report) {
    std::vector<std::wstring> out;
    for (const auto& event : report.events) {
        std::wostringstream text;
        // Precision 12 keeps whole values intact: with the default precision of 6, 4294967295
        // would print as 4.29497e+09 and fail to match the table.
        text << event.code << L" " << std::setprecision(12) << event.value << L" [" << event.text << L"]";
        out.push_back(text.str());
    }
    return out;
}

// One read, the events it must yield in their order, and the result it must leave.
struct Case {
    const wchar_t* read;
    std::vector<std::wstring> events;
    int32_t result;
};

// From the table: keys must start the line and match case exactly. Unparsable numbers, including
// "nan", become 0. A negative number wraps to unsigned 32 bits (-1 gives 4294967295), and one too
// large for 32 bits gives 0. Only the leading digits count ("5s" gives 5). Unknown keys yield
// nothing. An Error line carries value 1000. The last State or Error line sets the result, so
// Success followed by Error is a failure.
TEST(InstallerReportTest, LinesToEventsAndResults) {
    const Case cases[] = {
        {L"Progress=0.5\r\n", {L"2002 0.5 []"}, kReportNoFinalLine},
        {L"Progress= 0.25", {L"2002 0.25 []"}, kReportNoFinalLine},
        {L"Progress=abc\n", {L"2002 0 []"}, kReportNoFinalLine},
        {L"Progress=nan\n", {L"2002 0 []"}, kReportNoFinalLine},
        {L" Progress=0.5\nprogress=0.5\n", {}, kReportNoFinalLine},
        // A CR ending the line is the line end of a Windows program, not part of the path; a CR
        // inside a value stays.
        {L"InstPath=C:\\App\r\n", {L"3000 0 [C:\\App]"}, kReportNoFinalLine},
        {L"InstPath=C:\\App\r", {L"3000 0 [C:\\App]"}, kReportNoFinalLine},
        {L"InstPath=C:\\A\rpp\r\r\n", {L"3000 0 [C:\\A\rpp\r]"}, kReportNoFinalLine},
        {L"InstPath=", {L"3000 0 []"}, kReportNoFinalLine},
        {L"State=Success\r\n", {L"2003 0 []"}, kReportSuccess},
        {L"State=  Success \t\r\n", {L"2003 0 []"}, kReportSuccess},
        {L"State=success\n", {}, kReportNoFinalLine},
        {L"State=Fail\n", {L"2004 0 [安装包安装失败]"}, kReportFailure},
        {L"State=\n", {}, kReportNoFinalLine},
        {L"InstallVersion=1.7.9\n", {}, kReportNoFinalLine},
        {L"ExePath=C:\\A\\lumivane.exe\nStartExe=C:\\B.exe\n",
         {L"3001 0 [C:\\A\\lumivane.exe]", L"3001 0 [C:\\B.exe]"},
         kReportNoFinalLine},
        {L"UninstExePath=u1\nUninstExe=u2\nUninstEp=ep\n",
         {L"3002 0 [u1]", L"3002 0 [u2]", L"3003 0 [ep]"},
         kReportNoFinalLine},
        {L"Error=disk full\n", {L"2004 1000 [disk full]"}, kReportFailure},
        {L"TopShowDetention=-1\nFinsihCloseDetention=5s\n",
         {L"3007 4294967295 []", L"3008 5 []"},
         kReportNoFinalLine},
        {L"TopShowDetention=99999999999\n", {L"3007 0 []"}, kReportNoFinalLine},
        {L"StartUrl=http://x/\nMessage=hi there\n",
         {L"3004 0 [http://x/]", L"3009 0 [hi there]"},
         kReportNoFinalLine},
        {L"StartupStyle=NonStartup\nStartupStyle=AutoStartup\nStartupStyle=UserStartup\r\nStartupStyle="
         L"Other\n",
         {L"3005 0 []", L"3005 1 []", L"3005 2 []", L"3005 0 []"},
         kReportNoFinalLine},
        {L"State=Success\nError=x\n", {L"2003 0 []", L"2004 1000 [x]"}, kReportFailure},
        {L"Error=x\nState=Success\n", {L"2004 1000 [x]", L"2003 0 []"}, kReportSuccess},
        {L"Progr", {}, kReportNoFinalLine},
        {L"\n\n\r\n", {}, kReportNoFinalLine},
        {L"", {}, kReportNoFinalLine},
    };
    // No case has an "Encode=" line, so the code page must come back still 0.
    for (const Case& c : cases) {
        uint32_t codePage = 0;
        const ParsedReport report = ParseInstallerReport(c.read, codePage);
        EXPECT_EQ(Describe(report), c.events) << c.read;
        EXPECT_EQ(report.result, c.result) << c.read;
        EXPECT_EQ(codePage, 0u) << c.read;
    }
}

// The code page starts at 1252, so a case expecting 0 proves the parser wrote it rather than
// leaving it alone. "UTF8" (exact case) gives 65001, and "ACP" or anything unparsable gives 0. A
// number is read from its leading digits ("936x" gives 936), and "-2" wraps to 4294967294.
TEST(InstallerReportTest, EncodeSetsTheCodePage) {
    const struct {
        const wchar_t* line;
        uint32_t codePage;
    } cases[] = {
        {L"Encode=UTF8\r\n", 65001}, {L"Encode=ACP", 0}, {L"Encode=936\n", 936},
        {L"Encode= 936x", 936},      {L"Encode=abc", 0}, {L"Encode=99999999999", 0},
        {L"Encode=utf8", 0},         {L"Encode=", 0},    {L"Encode=-2", 4294967294u},
    };
    for (const auto& c : cases) {
        uint32_t codePage = 1252;
        const ParsedReport report = ParseInstallerReport(c.line, codePage);
        EXPECT_EQ(codePage, c.codePage) << c.line;
        EXPECT_TRUE(report.events.empty()) << c.line;
    }
}

// The value is cut to kReportValueCapacity characters, and parsing goes on after the cut line: the
// State line still gives success.
TEST(InstallerReportTest, LongValuesAreCut) {
    const std::wstring longPath(100000, L'p');
    uint32_t codePage = 0;
    const ParsedReport report =
        ParseInstallerReport(L"InstPath=" + longPath + L"\nState=Success\n", codePage);
    ASSERT_EQ(report.events.size(), 2u);
    EXPECT_EQ(report.events[0].text, longPath.substr(0, kReportValueCapacity));
    EXPECT_EQ(report.result, kReportSuccess);
}

// A read as it comes from the pipe: each line is decoded with the code page in force for
// it. On Windows the ANSI code page decodes UTF-8 bytes into other characters, so the
// first case fails there when a read is decoded as a whole before its "Encode=" applies.
TEST(InstallerReportTest, EachLineOfAReadIsDecodedWithTheCodePageInForce) {
    // Cases take std::string bytes; codePageAfter is where "Encode=" left the code page once the
    // whole read is parsed.
    const struct {
        std::string read;
        std::vector<std::wstring> events;
        int32_t result;
        uint32_t codePageAfter;
    } cases[] = {
        {"Encode=UTF8\r\nInstPath=C:\\\xe4\xb8\xad\xe6\x96\x87\r\n",
         {L"3000 0 [C:\\中文]"},
         kReportNoFinalLine,
         65001},
        // A code page nothing can decode with must not swallow the lines after it.
        {"Encode=12345\nState=Fail\n", {L"2004 0 [安装包安装失败]"}, kReportFailure, 12345},
        {"Encode=12345\nError=disk full\n", {L"2004 1000 [disk full]"}, kReportFailure, 12345},
        // The bytes after a zero byte are not read, as a fixed buffer would end there.
        {std::string("Progress=0.5\n\0State=Success\n", 28), {L"2002 0.5 []"}, kReportNoFinalLine, 0},
        {"Error=x\nState=Success", {L"2004 1000 [x]", L"2003 0 []"}, kReportSuccess, 0},
        {"", {}, kReportNoFinalLine, 0},
    };
    // In the zero-byte case the length 28 is passed explicitly, so the zero byte and the 14 bytes
    // after it are really in the string. Only the 13-byte first line may be parsed, which leaves
    // no final line.
    for (const auto& c : cases) {
        uint32_t codePage = 0;
        const ParsedReport report = ParseInstallerRead(c.read, codePage);
        EXPECT_EQ(Describe(report), c.events) << c.read;
        EXPECT_EQ(report.result, c.result) << c.read;
        EXPECT_EQ(codePage, c.codePageAfter) << c.read;
    }
    uint32_t codePage = 0;
    // The uninstaller read decodes its Error text the same way, line by line, and reports it as
    // 5005 with value 0.
    const ParsedReport uninstaller = ParseUninstallerRead(
        "Encode=UTF8\nError=\xe6\xad\xa3\xe5\x9c\xa8\xe8\xbf\x90\xe8\xa1\x8c\n", codePage);
    EXPECT_EQ(Describe(uninstaller), std::vector<std::wstring>{L"5005 0 [正在运行]"});
}

// Uninstaller codes differ from the installer's: 5002 progress, 5003 success, 5005 error, with
// Error carrying value 0 instead of 1000. A State other than Success or Fail is ignored, as are
// installer-only keys. A Progress after success leaves the result a success.
TEST(UninstallerReportTest, LinesToEventsAndResults) {
    const Case cases[] = {
        {L"Progress=0.5\r\n", {L"5002 0.5 []"}, kReportNoFinalLine},
        {L"Error=lumivane.exe is running\r\n", {L"5005 0 [lumivane.exe is running]"}, kReportFailure},
        {L"State=Success\r\n", {L"5003 0 []"}, kReportSuccess},
        {L"State=Fail", {L"5005 0 [安装包卸载失败]"}, kReportFailure},
        {L"State=Done", {}, kReportNoFinalLine},
        {L"State=Success\nProgress=0.9\n", {L"5003 0 []", L"5002 0.9 []"}, kReportSuccess},
        {L"InstPath=C:\\x\nExePath=y\nMessage=z\n", {}, kReportNoFinalLine},
    };
    for (const Case& c : cases) {
        uint32_t codePage = 0;
        const ParsedReport report = ParseUninstallerReport(c.read, codePage);
        EXPECT_EQ(Describe(report), c.events) << c.read;
        EXPECT_EQ(report.result, c.result) << c.read;
    }
}

// Only "UTF8" is known here: a number or "ACP" resets the code page from 1252 to 0.
TEST(UninstallerReportTest, EncodeKnowsOnlyUtf8) {
    for (const auto& [line, expected] : {std::pair{L"Encode=UTF8\r\n", 65001u}, std::pair{L"Encode=936", 0u},
                                         std::pair{L"Encode=ACP", 0u}}) {
        uint32_t codePage = 1252;
        ParseUninstallerReport(line, codePage);
        EXPECT_EQ(codePage, expected) << line;
    }
}

TEST(InstallEventNameTest, NamesTheCodes) {
    EXPECT_STREQ(InstallEventName(DL_CODE_START), "DL_CODE_START");
    EXPECT_STREQ(InstallEventName(2003), "INSTALL_SUCCESS");
    EXPECT_STREQ(InstallEventName(5005), "UNIST_CODE_ERROR");
    // A code without a name gives "UNKNOWN" rather than null.
    EXPECT_STREQ(InstallEventName(3006), "UNKNOWN");
}

}  // namespace
