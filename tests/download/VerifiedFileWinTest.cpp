// A verified package held open: nobody can write, replace or delete it while it is held,
// the system can still start it, and once released it is an ordinary file again.
#include "download/VerifiedFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/TempFolder.h"
#include "utils/UniqueHandle.h"

namespace {

std::wstring FakeChild() {
    return ExecutableFolder() + L"\\fake_child.exe";
}

// Starts the program with "exit:CODE" and waits for its exit code; -1 when it cannot start.
long RunProgram(const std::wstring& program, long code) {
    std::wstring commandLine = L"\"" + program + L"\" exit:" + std::to_wstring(code);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process))
        return -1;
    Utils::UniqueHandle processHandle(process.hProcess);
    Utils::UniqueHandle threadHandle(process.hThread);
    if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        return -1;
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    return static_cast<long>(exitCode);
}

TEST(VerifiedFileTest, AHeldProgramCannotBeChangedButStillStarts) {
    TempFolder folder;
    const std::wstring program = folder.Join(L"package.exe");
    ASSERT_TRUE(::CopyFileW(FakeChild().c_str(), program.c_str(), FALSE));
    const std::string bytes = ReadBytes(program);

    VerifiedFile held = VerifiedFile::Hold(program);
    ASSERT_TRUE(held.IsHeld());
    EXPECT_EQ(held.Size(), static_cast<int64_t>(bytes.size()));
    EXPECT_FALSE(CanOpenForWriting(program));
    EXPECT_FALSE(::DeleteFileW(program.c_str()));
    EXPECT_FALSE(
        ::MoveFileExW(folder.Join(L"other.exe").c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(::MoveFileExW(program.c_str(), folder.Join(L"moved.exe").c_str(), 0));
    // Reading stays open to everyone, the system's loader included.
    EXPECT_TRUE(ReadBytes(program) == bytes);
    EXPECT_EQ(RunProgram(program, 7), 7);
    EXPECT_EQ(RunProgram(program, 9), 9);

    // Moved out, the hold goes with the new owner.
    VerifiedFile moved = std::move(held);
    EXPECT_FALSE(held.IsHeld());
    EXPECT_TRUE(moved.IsHeld());
    EXPECT_FALSE(CanOpenForWriting(program));
    moved.Release();
    EXPECT_FALSE(moved.IsHeld());
    EXPECT_EQ(moved.Size(), -1);
    EXPECT_TRUE(CanOpenForWriting(program));
    EXPECT_TRUE(::DeleteFileW(program.c_str()));
}

TEST(VerifiedFileTest, DestructionAndAssignmentCloseTheHeldFile) {
    TempFolder folder;
    const std::wstring first = folder.Join(L"first.bin");
    const std::wstring second = folder.Join(L"second.bin");
    WriteBytes(first, "first");
    WriteBytes(second, "second");
    {
        VerifiedFile held = VerifiedFile::Hold(first);
        ASSERT_TRUE(held.IsHeld());
        held = VerifiedFile::Hold(second);
        EXPECT_TRUE(CanOpenForWriting(first));
        EXPECT_FALSE(CanOpenForWriting(second));
        EXPECT_EQ(held.Size(), 6);
    }
    EXPECT_TRUE(CanOpenForWriting(second));
}

// A file that is still open for writing elsewhere cannot be held: its content may change.
TEST(VerifiedFileTest, NothingIsHeldThatAWriterHasOpenOrThatIsMissing) {
    TempFolder folder;
    const std::wstring path = folder.Join(L"written.bin");
    WriteBytes(path, "bytes");
    {
        Utils::UniqueHandle writer(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_NE(writer.get(), INVALID_HANDLE_VALUE);
        EXPECT_FALSE(VerifiedFile::Hold(path).IsHeld());
    }
    EXPECT_TRUE(VerifiedFile::Hold(path).IsHeld());
    EXPECT_FALSE(VerifiedFile::Hold(folder.Join(L"missing.bin")).IsHeld());
    EXPECT_FALSE(VerifiedFile::Hold(L"").IsHeld());
    EXPECT_EQ(VerifiedFile().Size(), -1);
}

}  // namespace
