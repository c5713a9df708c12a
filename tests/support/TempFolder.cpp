/*
 * Provides file helpers for test fixtures. TempFolder makes a uniquely named folder under the
 * temporary path in its constructor and deletes the whole tree in its destructor. The free
 * functions read, write and probe single files through the Windows file API. Reads report failure
 * as empty results, while failing to create the folder or write a file throws std::runtime_error.
 */
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <stdexcept>

#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

// Removes depth-first: each subfolder is emptied by recursion before RemoveDirectoryW is called on
// it, because that call only removes empty folders. Failures are not reported.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = folder + L"\\" + name;
            // Files get normal attributes before deletion because DeleteFileW refuses read-only
            // files.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, base);
    // The GUID text makes the name unique for each instance. GetTempPathW's result ends with a
    // backslash, so the prefix is appended directly.
    path_ = std::wstring(base) + L"lumivane-test-" + Utils::NewGuidText();
    // CreateDirectoryW also fails when the name already exists, so two instances never share a
    // folder.
    if (!::CreateDirectoryW(path_.c_str(), nullptr)) {
        throw std::runtime_error("cannot create a temporary folder");
    }
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS replaces any existing file, and share mode 0 keeps others out while writing.
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // The invalid value is released rather than left to the wrapper's destructor.
        file.release();
        throw std::runtime_error("cannot create a fixture file");
    }
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        throw std::runtime_error("cannot write a fixture file");
    }
}

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    Utils::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return bytes;
    }
    char block[65536];
    DWORD read = 0;
    // Reads 64 KiB blocks until ReadFile fails or reports 0 bytes at end of file; an error
    // part-way returns what was read so far.
    while (::ReadFile(file.get(), block, sizeof(block), &read, nullptr) && read > 0) {
        bytes.append(block, read);
    }
    return bytes;
}

bool FileExists(const std::wstring& path) {
    // True for folders as well as files, since any attributes count.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CanOpenForWriting(const std::wstring& path) {
    // Every sharing mode is allowed, so this fails when another open handle does not share
    // writing, or when the file is missing, since OPEN_EXISTING never creates it.
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

std::wstring ExecutableFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps everything before the last backslash, so C:\build\windows_tests.exe gives C:\build.
    return folder.substr(0, folder.find_last_of(L'\\'));
}
