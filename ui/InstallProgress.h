#pragma once
// The arithmetic behind the main window's progress bar and text: the download fills the
// first DownloadScale of the bar, the package's installation the rest. Pure, so that the
// percentages the user sees can be checked exactly (double arithmetic, in this order).

#include <string>
#include <string_view>

namespace InstallProgress {

inline constexpr wchar_t kPatientFormat[] = L"正在安装中:%d%%，请稍候...";
inline constexpr wchar_t kVeryPatientFormat[] = L"正在安装中:%d%%，请耐心等待...";
inline constexpr wchar_t kResetText[] = L"正在安装中:0%，请稍候...";
// Past this many seconds of downloading the text asks for more patience.
inline constexpr double kPatienceSeconds = 60.0;
// The text buffer the window formats into, terminating null included.
inline constexpr std::size_t kTextBufferChars = 250;

// value × scale × 100, truncated towards zero. Values no int can hold are clamped first, so
// a wild report gives a wild but defined number.
int DownloadPercent(double value, double downloadScale);

// Each report moves the installation's share on by 0.15 (up to 0.95), or to the reported
// value when that is further.
double NextInstallShare(double share, double value);

// ((1 − scale) × share + scale) × 100, truncated towards zero.
int InstallPercent(double share, double downloadScale);

// The skin's own format ("userdata" of the progress label) when it has one, else the
// patient or the very patient one by the seconds the download has taken.
std::wstring_view ChooseProgressFormat(std::wstring_view skinFormat, double elapsedSeconds);

// printf's "%d" (also "%i") gives percent and "%%" a percent sign; every other directive is
// copied as written, so a skin's format can never read arguments that are not there. The
// result is cut to what the window's buffer holds.
std::wstring FormatProgressText(std::wstring_view format, int percent);

}  // namespace InstallProgress
