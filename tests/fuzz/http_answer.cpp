// What a package server says about its answer: the Content-Range and Content-Length values
// both downloaders read, and the header lines they are taken from.
#include <cstdlib>
#include <string>
#include <string_view>

#include "download/CurlRules.h"
#include "download/HttpHeaders.h"
#include "download/MultiPartRules.h"

namespace {

void Check(bool holds) {
    if (!holds)
        std::abort();
}

void CheckContentRange(std::string_view value) {
    const auto range = MultiPartRules::ParseContentRange(value);
    const auto start = CurlRules::ContentRangeStart(value);
    if (start)
        Check(*start >= 0);
    if (range) {
        Check(range->first >= 0 && range->first <= range->last);
        // Both downloaders must agree where a range they both accept begins.
        Check(start && *start == range->first);
    }
}

void CheckContentLength(std::string_view value) {
    const auto length = HttpHeaders::ParseContentLength(value);
    if (!length)
        return;
    // The digits, without leading zeros, are the number.
    std::string_view digits = value;
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    Check(std::to_string(*length) == digits);
}

void CheckHeaderLine(std::string_view line) {
    const std::string_view value = HttpHeaders::HeaderValue(line);
    if (!value.empty()) {
        Check(value.data() >= line.data() && value.data() + value.size() <= line.data() + line.size());
        Check(value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t' &&
              value.back() != '\r' && value.back() != '\n');
    }
    static_cast<void>(HttpHeaders::IsStatusLine(line));
    static_cast<void>(HttpHeaders::HeaderNameIs(line, "content-range"));
    static_cast<void>(HttpHeaders::IsIdentityEncoding(value));
    if (HttpHeaders::HeaderNameIs(line, "content-range"))
        CheckContentRange(value);
    if (HttpHeaders::HeaderNameIs(line, "content-length"))
        CheckContentLength(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckContentRange(text);
    CheckContentLength(text);
    CheckHeaderLine(text);
    return 0;
}
