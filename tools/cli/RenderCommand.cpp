/*
 * Runs the render subcommand. It splits the arguments into the output path and the options that
 * describe the picture, then lets the duilib snapshot code build and paint the skin with a
 * sequence-control factory as its callback. The painted pixels are converted to RGBA, encoded as
 * PNG in memory and written to the file in one call. Argument and request errors exit with
 * kExitUsage; paint, encode and write failures exit with kExitRenderFailed; on success a summary
 * line goes to standard output.
 */
#include "tools/cli/RenderCommand.h"

#include <windows.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

#include "duilib/SkinSnapshot.h"
#include "tools/cli/DownloadCommand.h"
#include "ui/SequenceControlFactory.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace Cli {

namespace {

constexpr int kExitRenderFailed = 1;
constexpr char kUsage[] =
    "usage: lumivane-cli render --skin NAME [--select CONTROL=PAGE]... [--set CONTROL.ATTRIBUTE=VALUE]... "
    "[--hot CONTROL]... [--size WxH] [--dpi N] --out FILE.png\n";

// Converts the message to UTF-8 so that non-ASCII skin names and paths reach standard error
// intact.
void Fail(const std::wstring& text) {
    std::fprintf(stderr, "render: %s\n", Utils::ToNarrow(text, Utils::kCodePageUtf8).c_str());
}

// --out is the command's own; everything else describes the picture.
bool ParseOptions(int argc, wchar_t** argv, DuiLib::SkinSnapshotRequest& request, std::wstring& out,
                  std::wstring& error) {
    std::vector<std::wstring> pictureOptions;
    // Arguments are taken in pairs, a switch and its value. For example "--skin A --out p.png
    // --hot B" gives out = "p.png" and passes "--skin A --hot B" on.
    for (int i = 0; i < argc; i += 2) {
        if (std::wstring(argv[i]) == L"--out" && i + 1 < argc) {
            out = argv[i + 1];
        } else {
            pictureOptions.emplace_back(argv[i]);
            if (i + 1 < argc)
                pictureOptions.emplace_back(argv[i + 1]);
        }
    }
    // Unknown switches and malformed values are reported by the snapshot parser. Its error text
    // becomes the usage failure.
    if (!DuiLib::ParseSkinSnapshotArguments(pictureOptions, request, error))
        return false;
    if (out.empty()) {
        error = L"--out FILE.png is missing";
        return false;
    }
    return true;
}

// CREATE_ALWAYS truncates an existing file. Share mode 0 keeps other openers out while the PNG is
// written.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || file.get() == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure, so the caller never reports a partial file as rendered.
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Each pixel holds alpha in bits 24 to 31 and red, green and blue below it. For example 0x80FF0000
// becomes the bytes FF 00 00 80, the R G B A order that stb expects.
bool EncodePng(const DuiLib::SkinSnapshot& snapshot, std::string& png) {
    std::vector<unsigned char> rgba(snapshot.pixels.size() * 4);
    for (std::size_t i = 0; i < snapshot.pixels.size(); ++i) {
        const uint32_t pixel = snapshot.pixels[i];
        rgba[i * 4] = static_cast<unsigned char>(pixel >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(pixel >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(pixel);
        rgba[i * 4 + 3] = static_cast<unsigned char>(pixel >> 24);
    }
    png.clear();
    // stb hands the encoded PNG over in chunks, and the lambda appends each one to png. The row
    // stride is width * 4 because rows are packed without padding.
    return stbi_write_png_to_func(
               [](void* context, void* data, int size) {
                   static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                              static_cast<std::size_t>(size));
               },
               &png, snapshot.width, snapshot.height, 4, rgba.data(), snapshot.width * 4) != 0;
}

}  // namespace

int RunRender(int argc, wchar_t** argv) {
    DuiLib::SkinSnapshotRequest request;
    std::wstring out;
    std::wstring error;
    if (!ParseOptions(argc, argv, request, out, error)) {
        Fail(error);
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // The animation controls draw themselves as in the installer: their skin image until the
    // first tick, which a still picture never sees.
    DuiLib::CSequenceControlFactory sequenceControls;
    // The factory lives on this stack frame and only has to outlast the RenderSkinSnapshot call
    // below.
    request.callback = &sequenceControls;
    DuiLib::SkinSnapshot snapshot;
    switch (DuiLib::RenderSkinSnapshot(request, snapshot, error)) {
        case DuiLib::SkinSnapshotResult::kRendered:
            break;
        case DuiLib::SkinSnapshotResult::kBadRequest:
            Fail(error);
            return kExitUsage;
        case DuiLib::SkinSnapshotResult::kFailed:
            Fail(error);
            return kExitRenderFailed;
    }
    std::string png;
    // Short-circuit: nothing is written when encoding fails, so an existing file at out is left
    // untouched.
    if (!EncodePng(snapshot, png) || !WriteFileBytes(out, png)) {
        Fail(L"cannot encode or write " + out);
        return kExitRenderFailed;
    }
    std::printf("rendered %dx%d to %s\n", snapshot.width, snapshot.height,
                Utils::ToNarrow(out, Utils::kCodePageUtf8).c_str());
    return kExitSuccess;
}

}  // namespace Cli
