/*
 * Maps a download type to its downloader: 2 gives the WinHTTP one, 3 the multi-part one, and every
 * other value, zero and negatives included, the single-stream one; the callback is moved into
 * whichever is built.
 */
#include "download/DownloaderFactory.h"

#include "download/CurlDownloader.h"
#include "download/MTCurlDownloader.h"
#include "download/WinHttpDownloader.h"

namespace DownloaderFactory {

std::unique_ptr<CDownloader> Make(long downloadType, EventCallback callback, const std::wstring& url,
                                  const std::wstring& path) {
    if (downloadType == 2)
        return std::make_unique<WinHttpDownloader>(std::move(callback), url, path);
    if (downloadType == 3)
        return std::make_unique<CMTCurlDownloader>(std::move(callback), url, path);
    return std::make_unique<CCurlDownloader>(std::move(callback), url, path);
}

}  // namespace DownloaderFactory
