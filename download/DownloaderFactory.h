#pragma once
// The downloader for a DownloadType, the one choice the pipeline and the command-line tool
// share: 2 the WinHTTP downloader, 3 the multi-part downloader, any other value the
// single-stream downloader. Never null.

#include <memory>
#include <string>

#include "download/Downloader.h"
#include "utils/InstallEvents.h"

namespace DownloaderFactory {

std::unique_ptr<CDownloader> Make(long downloadType, EventCallback callback, const std::wstring& url,
                                  const std::wstring& path);

}  // namespace DownloaderFactory
