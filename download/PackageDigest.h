#pragma once
// The digest of a package computed piece by piece, as its bytes are written, through the
// system's hash provider (MD5 or SHA-256, delay-loaded like every system library but the
// KnownDLLs). It counts the bytes it has taken, so that the writer can tell whether it still
// describes the file on disk: a write that failed after the bytes were hashed leaves the
// file shorter than the count, and the writer then starts over from the file itself.
// A digest of kind None takes nothing and finishes empty. Once the provider fails, the
// digest stays failed and finishes empty: an empty digest never matches, so an unverified
// package is never run.
// The hashing itself runs on a thread of the digest's own, so that the writer goes on
// receiving while the bytes are hashed on the other core: Update copies the bytes into a
// bounded queue (kQueueBytes; a full queue makes the writer wait) and returns. Finish
// waits for the queue to empty; destruction drops what is queued and joins the thread.
// When no thread can be started, the writer's thread hashes.
// Its methods are called from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "download/Digest.h"

class PackageDigest {
public:
    static constexpr size_t kQueueBytes = 4 * 1024 * 1024;

    explicit PackageDigest(DigestKind kind);
    ~PackageDigest();
    PackageDigest(const PackageDigest&) = delete;
    PackageDigest& operator=(const PackageDigest&) = delete;

    DigestKind Kind() const { return kind_; }
    // Bytes taken so far.
    uint64_t Count() const { return count_; }
    bool Failed() const;

    void Update(const void* data, size_t count);

    // Takes the first `count` bytes of the file, read in blocks; false (and failed) when the
    // file cannot be opened or holds fewer bytes.
    bool UpdateFromFile(const std::wstring& path, uint64_t count);

    // The digest as lower-case hexadecimal text; empty when failed or of kind None. The
    // digest takes nothing afterwards.
    std::string Finish();

private:
    struct Provider;
    struct Hasher;

    void HashNow(const void* data, size_t count);

    DigestKind kind_;
    uint64_t count_ = 0;
    bool failed_ = false;  // the writer's view; the hasher's failures are in hasher_
    std::unique_ptr<Provider> provider_;
    std::unique_ptr<Hasher> hasher_;  // last: its thread uses provider_
};

// The digest of a whole file; empty when it cannot be read or hashed, or for kind None.
std::string FileDigest(const std::wstring& path, DigestKind kind);
