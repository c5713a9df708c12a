#include "download/WinHttpClient.h"

#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/HttpHeaders.h"
#include "download/SystemProxy.h"
#include "utils/Log.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Large enough that a fast local server is not slowed by per-call overhead, small enough
// that the package is never held in memory.
constexpr DWORD kReadBufferBytes = 256 * 1024;

bool IsKnownVerb(const std::wstring& verb) {
    return ::_wcsicmp(verb.c_str(), L"GET") == 0 || ::_wcsicmp(verb.c_str(), L"POST") == 0;
}

// Statuses that a later attempt may well not see again.
bool IsTransientStatus(DWORD status) {
    return status >= 500 || status == 408 || status == 429;
}

// The Content-Length header as a number; false when absent or not a plain decimal that
// fits in 64 bits.
bool QueryContentLength(HINTERNET request, uint64_t& length) {
    wchar_t text[32] = {};
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text,
                               &bytes, WINHTTP_NO_HEADER_INDEX)) {
        return false;
    }
    // Only ASCII digits make a length; anything wider cannot.
    std::string narrow;
    for (const wchar_t* c = text; *c; ++c)
        narrow.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    const std::optional<uint64_t> parsed = HttpHeaders::ParseContentLength(narrow);
    if (!parsed)
        return false;
    length = *parsed;
    return true;
}

// We send no Accept-Encoding, so an encoded body is not the package: storing it as
// received would hand the installer a compressed file.
bool HasContentEncoding(HINTERNET request) {
    wchar_t text[64] = {};
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_ENCODING, WINHTTP_HEADER_NAME_BY_INDEX, text,
                               &bytes, WINHTTP_NO_HEADER_INDEX)) {
        // An encoding name too long for the buffer is still an encoding.
        return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    }
    return text[0] != L'\0' && ::_wcsicmp(text, L"identity") != 0;
}

bool WriteAll(HANDLE file, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, data, size, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

WinHttpClient::WinHttpClient(std::wstring address) : url(std::move(address)) {
    abortEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

WinHttpClient::~WinHttpClient() {
    if (HINTERNET request = TakeRequest())
        ::WinHttpCloseHandle(request);
    if (abortEvent_)
        ::CloseHandle(abortEvent_);
}

void WinHttpClient::Abort() {
    aborted_ = true;
    if (abortEvent_)
        ::SetEvent(abortEvent_);
    if (HINTERNET request = TakeRequest())
        ::WinHttpCloseHandle(request);
}

HINTERNET WinHttpClient::TakeRequest() {
    std::lock_guard<std::mutex> lock(requestMutex_);
    HINTERNET request = request_;
    request_ = nullptr;
    return request;
}

WinHttpClient::Outcome WinHttpClient::Fail(DWORD error) {
    lastError = error;
    UTILS_LOG_LINE(L"error:%d", static_cast<int>(error));
    return aborted_ ? Outcome::GiveUp : Outcome::Retry;
}

bool WinHttpClient::OpenSession() {
    if (session_)
        return true;
    // WinHTTP has no SOCKS: such a proxy leaves the request direct.
    if (proxy_.kind == ProxyRules::ProxyKind::Http) {
        const std::wstring proxy = Utils::ToWide(proxy_.hostPort, Utils::kCodePageUtf8);
        // No bypass list: the choice of proxy for this address has been made.
        session_.reset(::WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                     WINHTTP_NO_PROXY_BYPASS, 0));
    } else {
        session_.reset(::WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (!session_) {
        lastError = ::GetLastError();
        UTILS_LOG_LINE(L"error:%d", static_cast<int>(lastError));
        return false;
    }
    return true;
}

bool WinHttpClient::Request(const std::wstring& verb) {
    lastError = 0;
    statusCode = 0;
    if (url.empty()) {
        lastError = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (!IsKnownVerb(verb)) {
        lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    // The session carries the proxy, which is looked up afresh for this address.
    session_.reset();
    proxy_ = SystemProxy::ForUrl(url);
    goneDirect_ = false;

    // Lengths of -1 ask for pointers into url itself, so no address is too long for a
    // buffer of ours.
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
        lastError = ::GetLastError();
        UTILS_LOG_LINE(L"error:%d", static_cast<int>(lastError));
        return false;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    UniqueWinHttp connection;
    for (int attempt = 1; attempt <= kSendAttempts; ++attempt) {
        if (!connection) {
            if (!OpenSession())
                return false;
            ::WinHttpSetTimeouts(session_.get(), resolveTimeout, connectTimeout, sendTimeout, receiveTimeout);
            connection.reset(::WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
            if (!connection) {
                lastError = ::GetLastError();
                UTILS_LOG_LINE(L"error:%d", static_cast<int>(lastError));
                return false;
            }
        }
        const Outcome outcome = Attempt(verb, connection.get(), parts);
        if (outcome == Outcome::Done)
            return true;
        if (goneDirect_) {
            // The proxy's failure says nothing about the server: the direct route gets the
            // attempts it would have had, on a session without the proxy.
            goneDirect_ = false;
            connection.reset();
            session_.reset();
            --attempt;
            continue;
        }
        if (outcome == Outcome::GiveUp || attempt == kSendAttempts)
            break;
        if (abortEvent_ && ::WaitForSingleObject(abortEvent_, kPauseBetweenAttemptsMs) == WAIT_OBJECT_0)
            break;
    }
    if (aborted_ && lastError == 0 && statusCode == 0)
        lastError = ERROR_OPERATION_ABORTED;
    return false;
}

WinHttpClient::Outcome WinHttpClient::Attempt(const std::wstring& verb, HINTERNET connection,
                                              const URL_COMPONENTS& parts) {
    if (aborted_)
        return Fail(ERROR_OPERATION_ABORTED);
    statusCode = 0;
    lastError = 0;
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    // Servers match methods case-sensitively; "get" is meant as GET.
    std::wstring method = verb;
    for (wchar_t& letter : method)
        letter = static_cast<wchar_t>(::towupper(letter));
    HINTERNET request = ::WinHttpOpenRequest(connection, method.c_str(), path.c_str(), nullptr,
                                             WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!request)
        return Fail(::GetLastError());
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        request_ = request;
    }
    // Abort may have come between the check above and storing the handle.
    if (aborted_) {
        if (HINTERNET own = TakeRequest())
            ::WinHttpCloseHandle(own);
        return Fail(ERROR_OPERATION_ABORTED);
    }
    SetProxyCredentials(request);

    Outcome outcome = Outcome::Done;
    if (!Send(request)) {
        outcome = aborted_ ? Fail(ERROR_OPERATION_ABORTED) : Outcome::Retry;
    } else if (!ReceiveResponse(request)) {
        outcome = Fail(aborted_ ? ERROR_OPERATION_ABORTED : ::GetLastError());
    } else {
        outcome = ReceiveBody(request);
    }
    if (HINTERNET own = TakeRequest())
        ::WinHttpCloseHandle(own);
    return outcome;
}

bool WinHttpClient::Send(HINTERNET request) {
    if (::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return true;
    lastError = ::GetLastError();
    UTILS_LOG_LINE(L"error:%d", static_cast<int>(lastError));
    const bool proxyUnreachable =
        lastError == ERROR_WINHTTP_CANNOT_CONNECT || lastError == ERROR_WINHTTP_NAME_NOT_RESOLVED;
    if (!aborted_ && proxyUnreachable && proxy_.kind == ProxyRules::ProxyKind::Http)
        GoDirect(lastError);
    return false;
}

void WinHttpClient::GoDirect(DWORD error) {
    UTILS_LOG_LINE(L"proxy %s unreachable (%lu): direct connection",
                   Utils::ToWide(proxy_.hostPort, Utils::kCodePageUtf8).c_str(),
                   static_cast<unsigned long>(error));
    proxy_ = ProxyRules::Proxy{};
    goneDirect_ = true;
}

// WinHTTP answers a proxy's challenge itself when it has the credentials; where it does not,
// ReceiveResponse hands them over and asks once more.
void WinHttpClient::SetProxyCredentials(HINTERNET request) {
    const std::optional<SystemProxy::Credentials> credentials = SystemProxy::CredentialsFor(proxy_);
    if (!credentials)
        return;
    ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME,
                       const_cast<wchar_t*>(credentials->user.c_str()),
                       static_cast<DWORD>(credentials->user.size()));
    ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD,
                       const_cast<wchar_t*>(credentials->password.c_str()),
                       static_cast<DWORD>(credentials->password.size()));
}

bool WinHttpClient::ReceiveResponse(HINTERNET request) {
    if (!::WinHttpReceiveResponse(request, nullptr))
        return false;
    DWORD status = 0;
    DWORD statusBytes = sizeof(status);
    const std::optional<SystemProxy::Credentials> credentials = SystemProxy::CredentialsFor(proxy_);
    if (!credentials ||
        !::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusBytes,
                               WINHTTP_NO_HEADER_INDEX) ||
        status != HTTP_STATUS_PROXY_AUTH_REQ) {
        return true;
    }
    // Basic only, and only for the proxy the user named (SystemProxy::CredentialsFor).
    if (!::WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                                 credentials->user.c_str(), credentials->password.c_str(), nullptr)) {
        return true;  // the 407 stands as the answer
    }
    return ::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                                0) &&
           ::WinHttpReceiveResponse(request, nullptr);
}

WinHttpClient::Outcome WinHttpClient::ReceiveBody(HINTERNET request) {
    DWORD status = 0;
    DWORD statusBytes = sizeof(status);
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusBytes,
                               WINHTTP_NO_HEADER_INDEX)) {
        return Fail(::GetLastError());
    }
    if (status < 200 || status > 299) {
        // An error page, or a redirect WinHTTP gave up following: never the package.
        statusCode = status;
        UTILS_LOG_LINE(L"status:%d", static_cast<int>(status));
        return IsTransientStatus(status) && !aborted_ ? Outcome::Retry : Outcome::GiveUp;
    }
    if (HasContentEncoding(request))
        return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    uint64_t total = 0;
    if (!QueryContentLength(request, total)) {
        // Without a length the body ends where the connection does, and a connection that
        // breaks ends it the same way: a cut package would pass for a whole one.
        UTILS_LOG_LINE(L"no Content-Length");
        return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    }

    Utils::UniqueHandle file;
    if (!responseFilePath.empty()) {
        file.reset(::CreateFileW(responseFilePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            file.release();
            lastError = ::GetLastError();
            UTILS_LOG_LINE(L"Failed to open response file. Error code: %d", static_cast<int>(lastError));
            // Another attempt would meet the same folder.
            return Outcome::GiveUp;
        }
    }
    // Whatever ends this attempt early must not leave a partial package behind.
    auto discard = [&](Outcome outcome) {
        if (file) {
            file.reset();
            ::DeleteFileW(responseFilePath.c_str());
        }
        return outcome;
    };

    std::vector<char> buffer(kReadBufferBytes);
    uint64_t received = 0;
    for (;;) {
        DWORD read = 0;
        if (!::WinHttpReadData(request, buffer.data(), kReadBufferBytes, &read))
            return discard(Fail(aborted_ ? ERROR_OPERATION_ABORTED : ::GetLastError()));
        if (aborted_)
            return discard(Fail(ERROR_OPERATION_ABORTED));
        if (read == 0)
            break;
        if (file && !WriteAll(file.get(), buffer.data(), read)) {
            lastError = ::GetLastError();
            UTILS_LOG_LINE(L"Failed to write response data. Error code: %d", static_cast<int>(lastError));
            return discard(Outcome::GiveUp);
        }
        received += read;
        if (progress)
            progress(received, total);
    }
    if (received != total) {
        UTILS_LOG_LINE(L"short body: %lld of %lld", static_cast<long long>(received),
                       static_cast<long long>(total));
        return discard(Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE));
    }
    return Outcome::Done;
}
