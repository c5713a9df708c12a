/*
 * Computes a file's MD5 via FileDigest; a narrow path is widened from the ANSI code page, empty
 * ones refused.
 */
#include "download/Md5.h"
#include "download/PackageDigest.h"
#include "utils/TextConversion.h"

std::string GetFileMd5(const std::wstring& path) {
    return FileDigest(path, DigestKind::Md5);
}

std::string GetFileMd5(const std::string& path) {
    if (path.empty()) {
        return std::string();
    }
    return GetFileMd5(Utils::ToWide(path, Utils::kCodePageAnsi));
}
