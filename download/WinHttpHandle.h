#pragma once
// A WinHTTP handle (session, connection or request) that is closed with its owner.

#include <windows.h>
#include <winhttp.h>

#include <memory>

struct WinHttpCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using UniqueWinHttp = std::unique_ptr<void, WinHttpCloser>;
