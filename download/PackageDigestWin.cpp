/*
 * Feeds package bytes to a CNG hash object, either directly or through a queue that a hashing
 * thread drains, then turns the result into hexadecimal text. The constructor opens the algorithm
 * and hash object into Provider and, when a thread starts, builds a Hasher that shares the raw
 * hash handle. Update either calls HashNow on the caller's thread or splits the bytes into pieces
 * that Push copies into the queue; Run takes them in order and hashes them. While hasher_ exists
 * only its thread feeds the handle, so Finish drains and joins it before BCryptFinishHash.
 */
#include "download/PackageDigest.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <type_traits>
#include <vector>

#include "utils/Thread.h"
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

// The writer hands the bytes over in pieces of this size at most, so a full queue frees
// room for the next piece soon.
constexpr size_t kPieceBytes = PackageDigest::kQueueBytes / 4;

// Feeds count bytes in pieces of at most kLargestPiece, so each cast to ULONG is exact; 3 GiB on a
// 64-bit build goes as three 1 GiB calls. It stops at the first failing call, and callers then
// treat the digest as failed for good.
bool HashData(BCRYPT_HASH_HANDLE hash, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const size_t piece = std::min(count, kLargestPiece);
        if (!BCRYPT_SUCCESS(::BCryptHashData(hash, const_cast<UCHAR*>(bytes), static_cast<ULONG>(piece), 0)))
            return false;
        bytes += piece;
        count -= piece;
    }
    return true;
}

}  // namespace

struct PackageDigest::Provider {
    UniqueAlgorithm algorithm;
    UniqueHash hash;
};

// The queue between the writer and the hashing thread. The thread takes the blocks in
// order and hashes them; the writer waits while the queue holds kQueueBytes.
struct PackageDigest::Hasher {
    explicit Hasher(BCRYPT_HASH_HANDLE hash) : hash(hash) {}

    // Setting dropping under the lock before notifying makes Run's wait see it, so the thread ends
    // at its next check with blocks still queued and is joined before the members it uses are
    // destroyed.
    ~Hasher() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            dropping = true;
        }
        changed.notify_all();
        Join();
    }

    // Each block is moved out under the lock and hashed without it, so Push can queue the next one
    // meanwhile. After a failure, blocks are still taken and their size subtracted, so a writer
    // waiting in Push is not left blocked.
    void Run() {
        for (;;) {
            std::vector<unsigned char> block;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return dropping || closing || !blocks.empty(); });
                if (dropping || blocks.empty())
                    return;
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            if (!failed && !HashData(hash, block.data(), block.size()))
                failed = true;
            {
                std::lock_guard<std::mutex> lock(mutex);
                queued -= block.size();
            }
            changed.notify_all();
        }
    }

    void Push(std::vector<unsigned char> block) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits until the block fits under kQueueBytes. Update sends pieces of at most
            // kPieceBytes, a quarter of that, so a piece always fits once the queue drains; with
            // 3.5 MiB queued, a 1 MiB piece waits until at least 0.5 MiB is hashed.
            changed.wait(lock, [&] { return queued + block.size() <= kQueueBytes; });
            queued += block.size();
            blocks.push_back(std::move(block));
        }
        changed.notify_all();
    }

    // Waits until every block is hashed and the thread has ended.
    void Drain() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        changed.notify_all();
        Join();
    }

    void Join() {
        if (thread)
            thread->Join();
    }

    const BCRYPT_HASH_HANDLE hash;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<unsigned char>> blocks;
    size_t queued = 0;
    bool closing = false;   // no more blocks come: hash the rest, then end
    bool dropping = false;  // end now, whatever is queued
    std::atomic<bool> failed{false};
    // Last: it uses everything above. A plain thread, not a producer's worker: it reports
    // nothing, and a digest without one still works.
    std::unique_ptr<Utils::Thread> thread;
};

// Any failure here sets failed_ and leaves provider_ empty, so Update drops the bytes and Finish
// returns empty text; kind None leaves both unset without failing.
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
    auto hasher = std::make_unique<Hasher>(rawHash);
    // Without a thread to spare, the writer hashes.
    Utils::StartThread(hasher->thread, hasher.get(), L"package digest", [](void* raw) {
        static_cast<Hasher*>(raw)->Run();
        return 0u;
    });
    // When no thread started, the local hasher is discarded and hasher_ stays empty, so Update
    // hashes through HashNow on the caller's thread.
    if (hasher->thread && hasher->thread->handle)
        hasher_ = std::move(hasher);
}

PackageDigest::~PackageDigest() = default;

bool PackageDigest::Failed() const {
    return failed_ || (hasher_ && hasher_->failed);
}

void PackageDigest::Update(const void* data, size_t count) {
    // count_ grows even when nothing is hashed, so it keeps matching the bytes handed over
    // whatever the digest's state.
    count_ += count;
    if (Failed() || !provider_)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!hasher_) {
        HashNow(bytes, count);
        return;
    }
    // Update returns before the thread hashes, so the bytes are copied; 2.5 MiB goes as pieces of
    // 1 MiB, 1 MiB and 0.5 MiB.
    while (count > 0) {
        const size_t piece = std::min(count, kPieceBytes);
        hasher_->Push(std::vector<unsigned char>(bytes, bytes + piece));
        bytes += piece;
        count -= piece;
    }
}

void PackageDigest::HashNow(const void* data, size_t count) {
    if (!HashData(provider_->hash.get(), static_cast<const unsigned char*>(data), count)) {
        failed_ = true;
        provider_.reset();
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
        // 150,000 bytes are read as 65,536, 65,536 and 18,928. A read of zero before count is
        // reached means the file is shorter, which fails the digest.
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
    // Draining first lets every queued block reach the hash before it is finished; the hasher's
    // failure is copied into failed_ because hasher_ is gone after this.
    if (hasher_) {
        hasher_->Drain();
        failed_ = failed_ || hasher_->failed;
        hasher_.reset();
    }
    if (failed_ || !provider_)
        return std::string();
    unsigned char digest[kLargestDigestBytes] = {};
    // Two hexadecimal characters per byte, so half the text length is the digest size;
    // kLargestDigestBytes fits SHA-256's 32 bytes.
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
    // Shares reading only, so the open fails while another handle can write to the file, and no
    // writer can open it during the read.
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
