#include <windows.h>

#include <mutex>

#include "utils/Log.h"
#include "utils/UniqueHandle.h"
#include "utils/Utf8.h"

namespace Utils {
namespace {

// Writers and the one who opens or closes take the mutex, so a line never goes to a
// handle that is being closed.
struct LogFile {
    std::mutex mutex;
    UniqueHandle handle;
};

LogFile& TheLogFile() {
    static LogFile* file = new LogFile;  // never destroyed: threads may log during exit
    return *file;
}

}  // namespace

bool OpenLogFile(const std::wstring& path) {
    // Appending only: every write lands at the end, whoever else appends to the file.
    UniqueHandle handle(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LogFile& file = TheLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (!handle || handle.get() == INVALID_HANDLE_VALUE) {
        file.handle.reset();
        return false;
    }
    file.handle = std::move(handle);
    return true;
}

void CloseLogFile() {
    LogFile& file = TheLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    file.handle.reset();
}

void WriteToLogFile(const wchar_t* line) {
    LogFile& file = TheLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (!file.handle)
        return;
    const std::string bytes = EncodeUtf8(line);
    DWORD written = 0;
    ::WriteFile(file.handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void WriteToDebugChannel(const wchar_t* line) {
    ::OutputDebugStringW(line);
}

LogStamp CurrentLogStamp() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    LogStamp stamp;
    stamp.processId = ::GetCurrentProcessId();
    stamp.threadId = ::GetCurrentThreadId();
    stamp.year = now.wYear;
    stamp.month = now.wMonth;
    stamp.day = now.wDay;
    stamp.hour = now.wHour;
    stamp.minute = now.wMinute;
    stamp.second = now.wSecond;
    stamp.millisecond = now.wMilliseconds;
    return stamp;
}

}  // namespace Utils
