/*
 * Locates package servers that run outside the test and gives tests URLs, file paths and logs for
 * them. Everything hangs on one servers folder, taken from an environment variable or a build-time
 * define. Each server's port is read from a port file there, and the served files, digest listings
 * and fault server log sit under the same folder. The log holds one JSON object per line; it is
 * read only after its size stops changing and is parsed field by field. ServeProgram copies a
 * program into the served files and returns a fault server URL that names it by its digest.
 */
#include "tests/support/PackageServer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "download/Md5.h"
#include "download/PackageDigest.h"
#include "tests/support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Nothing listens there: a test without servers fails at once instead of waiting.
constexpr const wchar_t* kNoServer = L"http://127.0.0.1:1";
// The fixture's files stay below this; the request log is the largest thing read whole.
constexpr int64_t kMaxReadBytes = 64LL * 1024 * 1024;

// A host path ("/work/...") as Wine's drive Z: shows it.
std::wstring HostPathToWindows(const std::string& path) {
    // Empty or relative paths are only converted; an absolute host path such as /work/srv becomes
    // Z:\work\srv.
    if (path.empty() || path[0] != '/')
        return Utils::ToWide(path, Utils::kCodePageUtf8);
    std::wstring windows = L"Z:" + Utils::ToWide(path, Utils::kCodePageUtf8);
    for (auto& c : windows) {
        if (c == L'/')
            c = L'\\';
    }
    return windows;
}

std::wstring ServersFolder() {
    // Set by hand to use servers started elsewhere; ctest relies on the built-in folder.
    if (const char* override = std::getenv("LUMIVANE_PACKAGE_SERVERS_DIR"); override && *override)
        return HostPathToWindows(override);
#ifdef LUMIVANE_PACKAGE_SERVERS_DIR
    return HostPathToWindows(LUMIVANE_PACKAGE_SERVERS_DIR);
#else
    return L"";
#endif
}

// Returns true with whatever was read, even when reading stops early. Only a file that cannot be
// opened or is over kMaxReadBytes gives false. The share flags let it read a file that a server
// still has open.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The invalid value is released, so the owner does not keep it as a handle.
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxReadBytes)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // Reads in pieces of at most 1 MiB, which keeps each count within a DWORD.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        if (!::ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return true;
}

std::wstring ServerUrl(const wchar_t* portFile, const std::wstring& pathAndQuery,
                       const wchar_t* scheme = L"http") {
    const std::wstring folder = ServersFolder();
    std::string text;
    if (folder.empty() || !ReadWholeFile(folder + L"\\" + portFile, text)) {
        // ADD_FAILURE marks the test failed but lets it go on with a kNoServer URL.
        ADD_FAILURE() << "The package servers are not running (no " << Utils::ToNarrow(portFile)
                      << "): start them with scripts/package-servers start "
                      << Utils::ToNarrow(folder.empty() ? L"DIR" : folder, Utils::kCodePageUtf8);
        return kNoServer + pathAndQuery;
    }
    const unsigned long port = std::strtoul(text.c_str(), nullptr, 10);
    if (port == 0 || port > 65535) {
        ADD_FAILURE() << "The port file " << Utils::ToNarrow(portFile) << " holds no port: " << text;
        return kNoServer + pathAndQuery;
    }
    return std::wstring(scheme) + L"://127.0.0.1:" + std::to_wstring(port) + pathAndQuery;
}

// The value after "key": in one line of the log; false for null or a missing key.
bool JsonField(const std::string& line, const std::string& key, std::string& value) {
    // The key must be quoted and followed by a colon and one space. For {"method": "GET",
    // "status": 206, "range": null}, status yields "206", while range yields false with value
    // empty.
    const std::string marker = "\"" + key + "\": ";
    size_t at = line.find(marker);
    if (at == std::string::npos)
        return false;
    at += marker.size();
    value.clear();
    if (line.compare(at, 4, "null") == 0)
        return false;
    // A value that is not a string runs to the next comma or closing brace, so numbers come back
    // as text.
    if (line[at] != '"') {
        const size_t end = line.find_first_of(",}", at);
        value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        return true;
    }
    // The server writes ASCII only; \uXXXX beyond it is kept as '?', which no test compares.
    for (size_t i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            return true;
        if (c != '\\' || i + 1 >= line.size()) {
            value += c;
            continue;
        }
        const char escaped = line[++i];
        switch (escaped) {
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'u': {
                // Codes below 0x80 become that character and others become '?'; the four hex
                // digits are skipped.
                const unsigned long code =
                    i + 4 < line.size() ? std::strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16) : 0x3f;
                value += code < 0x80 ? static_cast<char>(code) : '?';
                i += 4;
                break;
            }
            default:
                value += escaped;
        }
    }
    return false;  // an unterminated string: the line is incomplete
}

// A line must be brace-delimited and hold method, path and status, or it is skipped. hasRange is
// false when range is missing or null.
bool ParseLogLine(const std::string& line, FaultLogEntry& entry) {
    if (line.empty() || line.front() != '{' || line.back() != '}')
        return false;
    std::string number;
    if (!JsonField(line, "method", entry.method) || !JsonField(line, "path", entry.path) ||
        !JsonField(line, "status", number))
        return false;
    entry.status = std::atoi(number.c_str());
    JsonField(line, "query", entry.query);
    entry.hasRange = JsonField(line, "range", entry.range);
    if (JsonField(line, "sent", number))
        entry.sent = std::strtoll(number.c_str(), nullptr, 10);
    return true;
}

std::wstring FaultLogPath() {
    return ServersFolder() + L"\\fault.log";
}

// Waits until the log's size holds still for 150 ms, two seconds at most.
void WaitForQuietLog() {
    const std::wstring path = FaultLogPath();
    // The first size is compared with -1, so a missing log, which also reads as -1, ends the wait
    // at once. Otherwise up to 20 sizes are taken, 150 ms apart.
    int64_t last = -1;
    for (int round = 0; round < 20; ++round) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const int64_t size = ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)
                                 ? (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow
                                 : -1;
        if (size == last)
            return;
        last = size;
        ::Sleep(150);
    }
}

}  // namespace

std::wstring FaultServerUrl(const std::wstring& pathAndQuery) {
    return ServerUrl(L"fault.port", pathAndQuery);
}

std::wstring NginxUrl(const std::wstring& pathAndQuery) {
    return ServerUrl(L"nginx.port", pathAndQuery);
}

std::wstring NginxHttpsUrl(const std::wstring& pathAndQuery) {
    return ServerUrl(L"nginx-tls.port", pathAndQuery, L"https");
}

std::wstring TestAuthorityFile() {
    return ServersFolder() + L"\\tls\\ca.pem";
}

std::wstring UnrelatedAuthorityFile() {
    return ServersFolder() + L"\\tls\\other-ca.pem";
}

std::wstring PackageServersFile(const std::wstring& name) {
    return ServersFolder() + L"\\" + name;
}

std::wstring PackageServerFile(const std::wstring& name) {
    return ServersFolder() + L"\\files\\" + name;
}

std::string PackageServerFileBytes(const std::wstring& name) {
    std::string bytes;
    ReadWholeFile(PackageServerFile(name), bytes);
    return bytes;
}

namespace {

// The digest of a served file as the server's own listing (md5sum's format) gives it.
std::string ListedDigest(const wchar_t* listing, const std::wstring& name, size_t length) {
    std::string sums;
    if (!ReadWholeFile(PackageServerFile(listing), sums))
        return "";
    const std::string wanted = Utils::ToNarrow(name, Utils::kCodePageUtf8);
    std::istringstream lines(sums);
    std::string digest, file;
    while (lines >> digest >> file) {
        if (file == wanted && digest.size() == length)
            return digest;
    }
    return "";
}

}  // namespace

std::string FileMd5Hex(const std::wstring& name) {
    return ListedDigest(L"MD5SUMS", name, 32);
}

std::string FileSha256Hex(const std::wstring& name) {
    return ListedDigest(L"SHA256SUMS", name, 64);
}

// Lines that do not parse, such as a half-written last line, are left out.
std::vector<FaultLogEntry> ReadFaultServerLog() {
    WaitForQuietLog();
    std::string text;
    std::vector<FaultLogEntry> entries;
    if (!ReadWholeFile(FaultLogPath(), text))
        return entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        FaultLogEntry entry;
        if (ParseLogLine(line, entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}

// TRUNCATE_EXISTING never creates a missing log, and a log that cannot be opened is left as it is.
void ClearFaultServerLog() {
    WaitForQuietLog();
    // The server reopens the log for every line, so emptying it in place is safe.
    Utils::UniqueHandle file(::CreateFileW(FaultLogPath().c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        file.release();
}

std::wstring ServeProgram(const std::wstring& program, const std::wstring& name, DigestKind kind) {
    const std::wstring served = PackageServerFile(name);
    std::string bytes = ReadBytes(program);
    EXPECT_FALSE(bytes.empty()) << "cannot read the program to serve";
    // A 300,000-byte program is padded with zero bytes and served as 1,200,000 bytes; the digest
    // is taken of the padded copy.
    if (bytes.size() < 1200000)
        bytes.resize(1200000, '\0');
    WriteBytes(served, bytes);
    const std::string digest = FileDigest(served, kind);
    // The digest's bytes are widened one by one to form the first path segment: /<digest>/<name>.
    return FaultServerUrl(L"/" + std::wstring(digest.begin(), digest.end()) + L"/" + name);
}

std::wstring SamplePackageUrl() {
    return ServeProgram(ExecutableFolder() + L"\\lumivane-package.exe", L"lumivane-package.exe");
}
