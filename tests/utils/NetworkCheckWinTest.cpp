// The real Network List Manager, asked the way the main window's worker asks it. What the
// service answers depends on the machine (under Wine: see the test's output), so the test
// checks that the answer and the log lines agree with each other.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "utils/NetworkCheck.h"
#include "utils/NetworkVerdict.h"

namespace {

class ComApartment {
public:
    ComApartment() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialised_)
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_;
};

std::vector<std::wstring> CheckNetworkLines(const std::vector<std::wstring>& lines) {
    std::vector<std::wstring> ours;
    for (const std::wstring& line : lines) {
        if (line.find(L"(Utils::CheckNetwork)") != std::wstring::npos)
            ours.push_back(line);
    }
    return ours;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(NetworkCheckTest, AnswerAndLogLinesAgree) {
    ComApartment apartment;
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        LogCapture capture;
        const uint32_t result = Utils::CheckNetwork();
        const std::vector<std::wstring> lines = CheckNetworkLines(capture.Lines());
        const uint32_t verdict = Utils::NetworkVerdictOf(result);
        const uint32_t flags = Utils::ConnectivityFlagsOf(result);
        std::printf("CheckNetwork: 0x%08X (verdict %u, flags 0x%04X)\n", result, verdict, flags);
        ASSERT_LE(verdict, 2u);
        switch (verdict) {
            case Utils::kNetworkNone:
                EXPECT_EQ(flags, 0u);
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_TRUE(EndsWith(lines[0], L": GetConnectivity 0")) << lines[0];
                break;
            case Utils::kNetworkNoInternet:
                EXPECT_NE(flags, 0u);
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_TRUE(EndsWith(lines[0], L": get_IsConnectedToInternet:0")) << lines[0];
                break;
            default:
                // Usable: either the internet answered or the service was missing.
                EXPECT_TRUE(lines.empty());
                EXPECT_TRUE(Utils::IsNetworkUsable(result));
                break;
        }
    }
}

// Without COM on the thread the service cannot be created: the check must let the
// installation go on rather than block it, and say nothing.
TEST(NetworkCheckTest, WithoutComTheInstallationGoesOn) {
    LogCapture capture;
    std::thread worker;
    uint32_t result = 0xFFFFFFFF;
    worker = std::thread([&] { result = Utils::CheckNetwork(); });
    worker.join();
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(CheckNetworkLines(capture.Lines()).empty());
}

}  // namespace
