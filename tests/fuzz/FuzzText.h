#pragma once
// Fuzz input as the wide text the parsers see: UTF-8 decoded the way skin files are, so
// that seeds stay readable.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/Utf8.h"

inline std::wstring FuzzText(const uint8_t* data, std::size_t size) {
    return Utils::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}
