// Figures of the skinned toolkit under Wine: opening the embedded skin archive, building the
// installer's six window descriptions, and painting the main window's four pages against a
// plain GDI fill of the same DIB. Prints medians; never judges them.
//   bench_skin.exe [--rounds N]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "duilib/GdiObjects.h"
#include "duilib/SkinArchive.h"
#include "duilib/SkinBuilder.h"
#include "duilib/SkinHostWindow.h"
#include "duilib/SkinManagerUI.h"
#include "duilib/SkinSnapshot.h"

namespace {

// The size of the DIB that every paint round draws into, and of the area each page is painted
// over.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

double NowMs() {
    // The counter's frequency is read once; with 10,000,000 ticks a second there are 10,000 ticks
    // per millisecond.
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

double MedianMs(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = NowMs();
        work();
        times.push_back(NowMs() - start);
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times: with 21 rounds this is index 10, and with 4 rounds it is
    // index 2, the upper of the two middle ones. wmain keeps rounds at least 1, so the vector is
    // never empty.
    return times[times.size() / 2];
}

bool ResourceBytes(const void*& bytes, DWORD& size) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(DuiLib::kSkinArchiveResourceId),
                                     DuiLib::kSkinArchiveResourceType);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    bytes = loaded ? ::LockResource(loaded) : nullptr;
    size = resource ? ::SizeofResource(module, resource) : 0;
    // Each step runs only if the one before gave something; a missing resource or one of size 0
    // gives false.
    return bytes && size > 0;
}

bool BenchOpen(int rounds) {
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!ResourceBytes(bytes, size)) {
        std::fprintf(stderr, "no ZIPRES 147 resource\n");
        return false;
    }
    std::size_t entries = 0;
    const double ms = MedianMs(rounds, [&] {
        std::unique_ptr<DuiLib::CSkinArchive> archive = DuiLib::CSkinArchive::OpenMemory(bytes, size);
        // entries ends as the last round's count, or 0 when the archive did not open, which makes
        // BenchOpen fail and the program exit with 1.
        entries = archive ? archive->Entries().size() : 0;
    });
    std::printf("open_archive_ms=%.3f entries=%zu archive_bytes=%lu\n", ms, entries,
                static_cast<unsigned long>(size));
    return entries > 0;
}

// build_ms: the builder alone (description read from the archive, parsed, controls made,
// fonts registered) into the manager of a window made beforehand; window_ms: all a window
// costs before its first paint (native window, build, attach, first layout).
bool BenchBuild(int rounds) {
    if (!DuiLib::OpenEmbeddedSkinArchive(::GetModuleHandleW(nullptr)))
        return false;
    for (const wchar_t* skin : {L"MainWnd.xml", L"ExitTipWnd.xml", L"MessageBox1Wnd.xml",
                                L"MessageBox2Wnd.xml", L"NetworkTipWnd.xml", L"InstalledPathTipWnd.xml"}) {
        bool built = true;
        DuiLib::CSkinHostWindow host;
        // The 1×1 host is made once outside the timing, so build_ms leaves the native window out;
        // every round builds into the same manager.
        built = host.Create(1, 1);
        const double buildMs = MedianMs(rounds, [&] {
            DuiLib::CSkinBuilder builder;
            // Once built is false, the && skips the work, so the later rounds for this skin time
            // nothing.
            built = built && builder.Create(skin, nullptr, &host.Manager()) != nullptr;
        });
        DuiLib::SkinSnapshotRequest request;
        request.skin = skin;
        const double windowMs = MedianMs(rounds, [&] {
            // The window is made and destroyed inside each timed round, so window_ms includes its
            // teardown.
            DuiLib::CSkinHostWindow window;
            std::wstring error;
            built = built && DuiLib::PrepareSkinWindow(request, window, error) ==
                                 DuiLib::SkinSnapshotResult::kRendered;
        });
        // A failure is only printed: BenchBuild still returns true and the remaining skins still
        // run.
        std::printf("build_ms %-24ls %7.3f   window_ms %7.3f%s\n", skin, buildMs, windowMs,
                    built ? "" : " FAILED");
    }
    return true;
}

double PaintMs(int rounds, const std::function<void(HDC)>& paint) {
    DuiLib::DibSection dib;
    DuiLib::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    // One DIB and one memory DC serve all rounds of a call; -1 is returned when either cannot be
    // made.
    if (!DuiLib::CreateDibSection(kWidth, kHeight, dib) || !dc)
        return -1;
    DuiLib::SelectedObject selected(dc.get(), dib.bitmap.get());
    return MedianMs(rounds, [&] {
        // GdiFlush makes batched GDI drawing finish inside the timed round.
        paint(dc.get());
        ::GdiFlush();
    });
}

void BenchPaint(int rounds) {
    // Black and white by turns, so that every round really writes every pixel.
    int turn = 0;
    // turn is shared by both fills, so the colours keep alternating from one fill to the other;
    // odd turns paint white.
    const double fillMs = PaintMs(rounds, [&turn](HDC dc) {
        RECT all{0, 0, kWidth, kHeight};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(++turn % 2 ? WHITE_BRUSH : BLACK_BRUSH)));
    });
    const double patBltMs = PaintMs(
        rounds, [&turn](HDC dc) { ::PatBlt(dc, 0, 0, kWidth, kHeight, ++turn % 2 ? WHITENESS : BLACKNESS); });
    std::printf("fill_ms FillRect %.3f PatBlt %.3f\n", fillMs, patBltMs);
    for (int page = 0; page < 4; ++page) {
        DuiLib::SkinSnapshotRequest request;
        request.skin = L"MainWnd.xml";
        request.selections.emplace_back(L"mainTabLt", page);
        // Each page selects its tab and its own background: page 2 gets "res\mainWnd\bg3.png".
        request.settings.push_back(DuiLib::SkinAttributeSetting{
            L"winCtn", L"bkimage", L"res\\mainWnd\\bg" + std::to_wstring(page + 1) + L".png"});
        DuiLib::CSkinHostWindow window;
        std::wstring error;
        if (DuiLib::PrepareSkinWindow(request, window, error) != DuiLib::SkinSnapshotResult::kRendered) {
            // A page that cannot be prepared is reported and skipped; the exit code stays 0.
            std::printf("paint page %d FAILED: %ls\n", page, error.c_str());
            continue;
        }
        DuiLib::CSkinManagerUI& manager = window.Manager();
        const DuiLib::UiRect all{0, 0, kWidth, kHeight};
        // The first paint decodes the page's images into the window's cache.
        const double firstMs = PaintMs(1, [&](HDC dc) { manager.PaintTo(dc, all); });
        const double ms = PaintMs(rounds, [&](HDC dc) { manager.PaintTo(dc, all); });
        // The ratios divide by the fill medians measured above on the same size.
        std::printf("paint page %d first_ms %.3f median_ms %.3f vs_FillRect %.1fx vs_PatBlt %.1fx\n", page,
                    firstMs, ms, ms / fillMs, ms / patBltMs);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int rounds = 21;
    // A count that is not a number reads as 0, and a negative count stays below 1; both become 1.
    if (argc == 3 && std::wcscmp(argv[1], L"--rounds") == 0)
        rounds = std::max(1, static_cast<int>(std::wcstol(argv[2], nullptr, 10)));
    else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_skin.exe [--rounds N]\n");
        return 2;
    }
    std::printf("rounds=%d\n", rounds);
    // Painting runs only when the archive opened and the build step returned true.
    if (!BenchOpen(rounds) || !BenchBuild(rounds))
        return 1;
    BenchPaint(rounds);
    return 0;
}
