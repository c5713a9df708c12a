#pragma once
// A downloaded package held open from the moment its digest matched until its runner has
// started it. The file is open for reading and shares reading only: nobody can write to it,
// replace it or delete it meanwhile, so the program that starts is the one that was checked,
// without reading the whole file a second time. Starting a program needs only read and
// execute access to its file, which reading shared allows.
// Move-only; the file is closed on destruction or Release, whichever comes first.

#include <cstdint>
#include <string>

class VerifiedFile {
public:
    VerifiedFile() = default;
    ~VerifiedFile();
    VerifiedFile(VerifiedFile&& other) noexcept;
    VerifiedFile& operator=(VerifiedFile&& other) noexcept;
    VerifiedFile(const VerifiedFile&) = delete;
    VerifiedFile& operator=(const VerifiedFile&) = delete;

    // Opens the file that way; an empty object when it cannot (a writer still has it open,
    // or it is missing).
    static VerifiedFile Hold(const std::wstring& path);

    bool IsHeld() const { return handle_ != nullptr; }
    // The held file's length in bytes; -1 when nothing is held or it cannot be asked.
    int64_t Size() const;
    void Release();

private:
    void* handle_ = nullptr;  // a file handle, never INVALID_HANDLE_VALUE
};
