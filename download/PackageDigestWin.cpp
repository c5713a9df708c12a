#include "download/PackageDigest.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "utils/UniqueHandle.h"

namespace {

struct AlgorithmCloser {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const { ::BCryptCloseAlgorithmProvider(algorithm, 0); }
};
using UniqueAlgorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmCloser>;

struct HashDestroyer {
    void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};
using UniqueHash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashDestroyer>;

// Large enough that the hash, not the reads, bounds the speed; small enough to stay off
// the heap's large-block path.
constexpr DWORD kBlockSize = 64 * 1024;

// BCryptHashData takes at most a ULONG at a time.
constexpr size_t kLargestPiece = 1u << 30;

const wchar_t* AlgorithmName(DigestKind kind) {
    return kind == DigestKind::Sha256 ? BCRYPT_SHA256_ALGORITHM : BCRYPT_MD5_ALGORITHM;
}

constexpr size_t kLargestDigestBytes = 32;

}  // namespace

struct PackageDigest::Provider {
    UniqueAlgorithm algorithm;
    UniqueHash hash;
};

PackageDigest::PackageDigest(DigestKind kind) : kind_(kind) {
    if (kind_ == DigestKind::None)
        return;
    BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&rawAlgorithm, AlgorithmName(kind_), nullptr, 0))) {
        failed_ = true;
        return;
    }
    auto provider = std::make_unique<Provider>();
    provider->algorithm.reset(rawAlgorithm);
    BCRYPT_HASH_HANDLE rawHash = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptCreateHash(rawAlgorithm, &rawHash, nullptr, 0, nullptr, 0, 0))) {
        failed_ = true;
        return;
    }
    provider->hash.reset(rawHash);
    provider_ = std::move(provider);
}

PackageDigest::~PackageDigest() = default;

void PackageDigest::Update(const void* data, size_t count) {
    count_ += count;
    if (failed_ || !provider_)
        return;
    auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
    while (count > 0) {
        const size_t piece = std::min(count, kLargestPiece);
        if (!BCRYPT_SUCCESS(::BCryptHashData(provider_->hash.get(), bytes, static_cast<ULONG>(piece), 0))) {
            failed_ = true;
            provider_.reset();
            return;
        }
        bytes += piece;
        count -= piece;
    }
}

bool PackageDigest::UpdateFromFile(const std::wstring& path, uint64_t count) {
    if (count == 0)
        return !failed_;
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        failed_ = true;
        return false;
    }
    std::vector<unsigned char> block(kBlockSize);
    while (count > 0) {
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(count, kBlockSize));
        DWORD read = 0;
        if (!::ReadFile(file.get(), block.data(), wanted, &read, nullptr) || read == 0) {
            failed_ = true;
            return false;
        }
        Update(block.data(), read);
        count -= read;
    }
    return !failed_;
}

std::string PackageDigest::Finish() {
    if (failed_ || !provider_)
        return std::string();
    unsigned char digest[kLargestDigestBytes] = {};
    const ULONG size = static_cast<ULONG>(DigestTextLength(kind_) / 2);
    const bool finished = BCRYPT_SUCCESS(::BCryptFinishHash(provider_->hash.get(), digest, size, 0));
    provider_.reset();
    if (!finished) {
        failed_ = true;
        return std::string();
    }
    return HexText(digest, size);
}

std::string FileDigest(const std::wstring& path, DigestKind kind) {
    if (path.empty() || kind == DigestKind::None)
        return std::string();
    Utils::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return std::string();
    }
    PackageDigest digest(kind);
    std::vector<unsigned char> block(kBlockSize);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), block.data(), kBlockSize, &read, nullptr))
            return std::string();
        if (read == 0)
            break;
        digest.Update(block.data(), read);
    }
    return digest.Finish();
}
