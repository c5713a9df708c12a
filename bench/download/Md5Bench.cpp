// The installer's digest of a file and how long it took, to compare with md5sum or
// sha256sum:
//   bench_md5 FILE [sha256]
// prints "md5=<hex> wall_ms=<n>" (or "sha256=<hex> wall_ms=<n>"); exits with 1 when the
// file gave no digest.

#include <chrono>
#include <cstdio>
#include <string>

#include "download/PackageDigest.h"

int wmain(int argc, wchar_t** argv) {
    const bool sha256 = argc == 3 && std::wstring(argv[2]) == L"sha256";
    if (argc != 2 && !sha256) {
        std::fprintf(stderr, "usage: bench_md5 FILE [sha256]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string digest =
        FileDigest(std::wstring(argv[1]), sha256 ? DigestKind::Sha256 : DigestKind::Md5);
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    if (digest.empty()) {
        std::fprintf(stderr, "no digest for %ls\n", argv[1]);
        return 1;
    }
    std::printf("%s=%s wall_ms=%lld\n", sha256 ? "sha256" : "md5", digest.c_str(),
                static_cast<long long>(wallMs));
    return 0;
}
