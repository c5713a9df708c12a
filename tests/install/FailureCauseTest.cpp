/*
 * Tests for the failure classifier: ClassifyRunEnd maps how a run ended to exactly one
 * FailureCause, ExitCodeOf and FailureCauseName turn each cause into an exit code and a name, and
 * IsDigestMismatchText picks out the digest-mismatch message. The table test feeds final codes,
 * values, downloader types, the digest flag and the probe's code and status. The other tests walk
 * the whole enum range or check sample texts.
 */
#include "install/FailureCause.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "utils/InstallEvents.h"

namespace {

// The same value can mean different causes by downloader type: 22 is HttpError for types 1 and 3
// but DownloadFailed for type 2, and the digest flag wins over any value.
TEST(FailureCauseTest, EachRunEndHasOneCause) {
    const struct {
        RunEnd end;
        FailureCause cause;
    } cases[] = {
        {{INSTALL_SUCCESS, 0.0, 1, false}, FailureCause::None},
        {{IST_CODE_FAIL, 1000.0, 1, false}, FailureCause::PackageFailed},
        {{IST_CODE_FAIL, 2.0, 3, false}, FailureCause::PackageFailed},
        {{UNIST_CODE_FAIL, 1.0, 1, false}, FailureCause::OldVersionStays},
        {{UNIST_CODE_ERROR, 0.0, 1, false}, FailureCause::OldVersionStays},
        // libcurl, both of its downloaders
        {{DL_CODE_FAIL, 6.0, 1, false}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 7.0, 3, false}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 60.0, 1, false}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 22.0, 1, false}, FailureCause::HttpError},
        {{DL_CODE_FAIL, 404.0, 3, false}, FailureCause::HttpError},
        {{DL_CODE_FAIL, 28.0, 1, false}, FailureCause::Stalled},
        {{DL_CODE_FAIL, 0.0, 1, true}, FailureCause::DigestMismatch},
        {{DL_CODE_FAIL, 23.0, 1, false}, FailureCause::DownloadFailed},
        {{DL_CODE_FAIL, -998.0, 1, false}, FailureCause::DownloadFailed},
        // no code of its own: the address's probe says why
        {{DL_CODE_FAIL, -998.0, 1, false, 0, 404}, FailureCause::HttpError},
        {{DL_CODE_FAIL, -998.0, 1, false, 7, 0}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 0.0, 3, false, 0, 500}, FailureCause::HttpError},
        {{DL_CODE_FAIL, 0.0, 3, false, 6, 0}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 0.0, 3, false, 28, 0}, FailureCause::Stalled},
        {{DL_CODE_FAIL, -998.0, 1, false, 0, 200}, FailureCause::DownloadFailed},
        {{DL_CODE_FAIL, 0.0, 3, true, 0, 200}, FailureCause::DigestMismatch},
        // WinHTTP: its errors and the server's status
        {{DL_CODE_FAIL, 404.0, 2, false}, FailureCause::HttpError},
        {{DL_CODE_FAIL, 12029.0, 2, false}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 12175.0, 2, false}, FailureCause::ServerUnreachable},
        {{DL_CODE_FAIL, 12002.0, 2, false}, FailureCause::Stalled},
        {{DL_CODE_FAIL, 22.0, 2, false}, FailureCause::DownloadFailed},
        // values no downloader sends
        {{DL_CODE_FAIL, std::nan(""), 1, false}, FailureCause::DownloadFailed},
        {{DL_CODE_FAIL, std::numeric_limits<double>::infinity(), 2, false}, FailureCause::DownloadFailed},
        {{DL_CODE_FAIL, 1e300, 1, false}, FailureCause::DownloadFailed},
    };
    // The message prints the final code, value and type, so a failing row can be told apart from
    // the others.
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyRunEnd(c.end), c.cause)
            << c.end.finalCode << " " << c.end.value << " type " << c.end.downloadType;
    }
}

TEST(FailureCauseTest, ExitCodesAreDistinctAndNamed) {
    std::set<int> codes;
    // The loop relies on the causes from None to AnotherInstaller being contiguous; a gap would be
    // cast and checked as if it were a cause.
    for (int i = static_cast<int>(FailureCause::None); i <= static_cast<int>(FailureCause::AnotherInstaller);
         ++i) {
        const auto cause = static_cast<FailureCause>(i);
        // insert().second is false when the code was already taken, so two causes sharing an exit
        // code fail here, naming the second one.
        EXPECT_TRUE(codes.insert(ExitCodeOf(cause)).second) << FailureCauseName(cause);
        EXPECT_STRNE(FailureCauseName(cause), "unknown");
    }
    EXPECT_EQ(ExitCodeOf(FailureCause::None), 0);
    EXPECT_EQ(ExitCodeOf(FailureCause::AnotherInstaller), -1);
}

// Both downloaders' md5 check-failure texts count; the failure to fetch the address's md5, and an
// empty text, do not.
TEST(FailureCauseTest, OnlyAMismatchTextCountsAsADigestFailure) {
    EXPECT_TRUE(IsDigestMismatchText(L"curl文件md5校验失败"));
    EXPECT_TRUE(IsDigestMismatchText(L"mtcurl文件md5校验失败"));
    EXPECT_FALSE(IsDigestMismatchText(L"curl获取url-md5失败"));
    EXPECT_FALSE(IsDigestMismatchText(L""));
}

}  // namespace
