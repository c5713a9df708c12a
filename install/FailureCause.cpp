#include "install/FailureCause.h"

#include <cmath>

#include "utils/InstallEvents.h"

namespace {

// libcurl's codes for a server that could not be reached: proxy and host names, the
// connection, an empty or broken answer, and every TLS failure.
bool IsCurlUnreachable(int code) {
    switch (code) {
        case 5:   // proxy name not resolved
        case 6:   // host name not resolved
        case 7:   // cannot connect
        case 35:  // TLS handshake
        case 52:  // empty reply
        case 56:  // receive failure
        case 58:  // local certificate
        case 59:  // cipher
        case 60:  // peer certificate not trusted
        case 77:  // certificate authorities unreadable
        case 80:  // TLS shutdown
        case 83:  // issuer check
        case 90:  // pinned key
        case 91:  // certificate status
        case 97:  // proxy handshake
            return true;
        default:
            return false;
    }
}

// WinHTTP's errors of the same kind (winhttp.h: 12000 + n).
bool IsWinHttpUnreachable(int code) {
    switch (code) {
        case 12007:  // name not resolved
        case 12029:  // cannot connect
        case 12030:  // connection aborted
        case 12031:  // connection reset
        case 12152:  // invalid server response
        case 12157:  // secure channel error
        case 12175:  // secure failure
        case 12037:  // certificate date invalid
        case 12038:  // certificate name invalid
        case 12044:  // client certificate needed
        case 12045:  // unknown certificate authority
        case 12169:  // invalid certificate
        case 12178:  // automatic proxy configuration failed
        case 12180:  // proxy detection failed
            return true;
        default:
            return false;
    }
}

constexpr int kCurlHttpError = 22;
constexpr int kLengthRefused = -998;  // the single-stream client found no usable length
constexpr int kCurlTimedOut = 28;     // also the stall rule of every libcurl transfer
constexpr int kWinHttpTimeout = 12002;

FailureCause ClassifyDownload(const RunEnd& end) {
    if (end.digestMismatch)
        return FailureCause::DigestMismatch;
    if (!std::isfinite(end.value) || std::fabs(end.value) > 1e9)
        return FailureCause::DownloadFailed;
    const int code = static_cast<int>(end.value);
    if (end.downloadType == 2) {
        if (code >= 400 && code <= 599)
            return FailureCause::HttpError;
        if (code == kWinHttpTimeout)
            return FailureCause::Stalled;
        return IsWinHttpUnreachable(code) ? FailureCause::ServerUnreachable : FailureCause::DownloadFailed;
    }
    // No code of its own: the probe of the address tells why.
    if (code == kLengthRefused || code == 0) {
        if (end.httpStatus >= 400 && end.httpStatus <= 599)
            return FailureCause::HttpError;
        if (end.probeResult == kCurlTimedOut)
            return FailureCause::Stalled;
        return IsCurlUnreachable(end.probeResult) ? FailureCause::ServerUnreachable
                                                  : FailureCause::DownloadFailed;
    }
    if (code == kCurlHttpError || (code >= 400 && code <= 599))
        return FailureCause::HttpError;
    if (code == kCurlTimedOut)
        return FailureCause::Stalled;
    return IsCurlUnreachable(code) ? FailureCause::ServerUnreachable : FailureCause::DownloadFailed;
}

}  // namespace

int ExitCodeOf(FailureCause cause) {
    switch (cause) {
        case FailureCause::None:
            return 0;
        case FailureCause::ProductRunning:
            return 10;
        case FailureCause::FolderUnusable:
            return 11;
        case FailureCause::DiskFull:
            return 12;
        case FailureCause::NoNetwork:
            return 13;
        case FailureCause::ServerUnreachable:
            return 20;
        case FailureCause::HttpError:
            return 21;
        case FailureCause::Stalled:
            return 22;
        case FailureCause::DigestMismatch:
            return 23;
        case FailureCause::DownloadFailed:
            return 24;
        case FailureCause::OldVersionStays:
            return 30;
        case FailureCause::PackageFailed:
            return 31;
        case FailureCause::LogUnwritable:
            return 40;
        case FailureCause::AnotherInstaller:
            return -1;
    }
    return 24;
}

const char* FailureCauseName(FailureCause cause) {
    switch (cause) {
        case FailureCause::None:
            return "installed";
        case FailureCause::ProductRunning:
            return "product running";
        case FailureCause::FolderUnusable:
            return "folder unusable";
        case FailureCause::DiskFull:
            return "not enough disk space";
        case FailureCause::NoNetwork:
            return "no network";
        case FailureCause::ServerUnreachable:
            return "server unreachable";
        case FailureCause::HttpError:
            return "HTTP error";
        case FailureCause::Stalled:
            return "download stalled";
        case FailureCause::DigestMismatch:
            return "digest mismatch";
        case FailureCause::DownloadFailed:
            return "download failed";
        case FailureCause::OldVersionStays:
            return "old version not removed";
        case FailureCause::PackageFailed:
            return "package failed";
        case FailureCause::LogUnwritable:
            return "log file unwritable";
        case FailureCause::AnotherInstaller:
            return "another installer runs";
    }
    return "unknown";
}

FailureCause ClassifyRunEnd(const RunEnd& end) {
    switch (end.finalCode) {
        case INSTALL_SUCCESS:
            return FailureCause::None;
        case DL_CODE_FAIL:
            return ClassifyDownload(end);
        case IST_CODE_FAIL:
            return FailureCause::PackageFailed;
        case UNIST_CODE_FAIL:
        case UNIST_CODE_ERROR:
            return FailureCause::OldVersionStays;
        default:
            return FailureCause::DownloadFailed;
    }
}

bool IsDigestMismatchText(std::wstring_view text) {
    // "curl文件md5校验失败", "mtcurl文件md5校验失败"; a missing digest reads "...获取url-md5失败".
    return text.find(L"校验失败") != std::wstring_view::npos;
}

bool NoteRunEvent(RunEnd& end, int32_t code, double value, std::wstring_view text) {
    if (code == DL_CODE_ERROR && IsDigestMismatchText(text))
        end.digestMismatch = true;
    if (!IsFinalRunEvent(code) || end.finalCode != 0)
        return false;
    end.finalCode = code;
    end.value = value;
    return true;
}
