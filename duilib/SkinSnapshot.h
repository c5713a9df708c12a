#pragma once
// A window description painted off-screen: built from the skin archive embedded in the running
// program into a hidden host window, with tab pages selected, attributes set and controls
// marked hot as the window's own code would, then laid out and painted into a 32-bit DIB.
// lumivane-cli render writes the picture as a PNG; the picture tests compare it in-process
// with their references, so both see exactly the same steps.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DuiLib {

class CSkinHostWindow;
class IDialogBuilderCallback;

constexpr int kSkinArchiveResourceId = 147;
constexpr wchar_t kSkinArchiveResourceType[] = L"ZIPRES";

// Opens the ZIPRES 147 resource of module as the process's kept-open archive, as the first
// window of the installer does (a later call finds it open and neither copies nor reopens).
// False when the resource is missing, empty or not a readable archive.
bool OpenEmbeddedSkinArchive(HMODULE module);

struct SkinAttributeSetting {
    std::wstring control;
    std::wstring attribute;
    std::wstring value;
};

struct SkinSnapshotRequest {
    std::wstring skin;  // description name in the archive, or the XML itself ("<...")
    std::vector<std::pair<std::wstring, int>> selections;  // tab layout name, page
    std::vector<SkinAttributeSetting> settings;            // applied in this order
    std::vector<std::wstring> hot;
    int width = 0;  // 0: the size of the description
    int height = 0;
    int dpi = 0;  // 0: the window's own; else the density the window is drawn at
    // Asked for element names the toolkit does not know; null: the frame-sequence controls
    // of the installer are drawn by their base classes (their first frame is their image).
    IDialogBuilderCallback* callback = nullptr;
};

// One option of the request with its value: "--skin NAME", "--select CONTROL=PAGE",
// "--set CONTROL.ATTRIBUTE=VALUE" (VALUE may be empty or hold "="), "--hot CONTROL",
// "--size WxH", "--dpi N" (48 to 768). False with the reason when the option is unknown or its value
// malformed.
bool ParseSkinSnapshotOption(std::wstring_view name, std::wstring_view value, SkinSnapshotRequest& request,
                             std::wstring& error);
// A whole list of option/value pairs; the skin must be among them.
bool ParseSkinSnapshotArguments(const std::vector<std::wstring>& arguments, SkinSnapshotRequest& request,
                                std::wstring& error);

struct SkinSnapshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, rows top to bottom; the window is opaque
};

enum class SkinSnapshotResult {
    kRendered,
    kBadRequest,  // the description has no such control, page or tab layout
    kFailed,      // no archive, no window, the description does not build, or no DIB
};

// The steps before painting: builds the description into window (created here, hidden),
// applies selections and settings, lays it out and marks the hot controls. Benchmarks paint
// the prepared window themselves.
SkinSnapshotResult PrepareSkinWindow(const SkinSnapshotRequest& request, CSkinHostWindow& window,
                                     std::wstring& error);

// Renders from the archive of the running program (opened first if need be). The reason of
// anything but kRendered is in error.
SkinSnapshotResult RenderSkinSnapshot(const SkinSnapshotRequest& request, SkinSnapshot& snapshot,
                                      std::wstring& error);

}  // namespace DuiLib
