#pragma once
// "download --type N --url URL --out PATH": runs the downloader that the pipeline would
// pick for N and prints every event as "code<TAB>value<TAB>text" (text in UTF-8).

namespace Cli {

// Exit codes of the tool.
constexpr int kExitSuccess = 0;
constexpr int kExitDownloadFailed = 1;
constexpr int kExitUsage = 2;

// Runs the download command on the arguments after "download"; returns the exit code.
int RunDownload(int argc, wchar_t** argv);

}  // namespace Cli

// A whole decimal number, as --type takes it; false for anything else.
bool ParseDownloadType(const wchar_t* text, long& type);
