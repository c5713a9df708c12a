// Reading header lines as libcurl hands them over: names in any case, values without their
// blanks and line end, and which content codings leave the package as it is stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/HttpHeaders.h"

namespace {

// The name before the colon must equal the given lowercase name in full, in any case: a blank
// before the colon, one letter more or less, a prefix before the name, a line without a colon and
// an empty line all fail.
TEST(HttpHeadersTest, HeaderNamesMatchInAnyCaseAndOnlyWhole) {
    struct Case {
        std::string line;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"Content-Range: bytes 0-9/10\r\n", true},
        {"content-range:bytes 0-9/10\r\n", true},
        {"CONTENT-RANGE: x\r\n", true},
        {"Content-Range : x\r\n", false},  // no blank before the colon in HTTP
        {"Content-Ranges: x\r\n", false},
        {"Content-Rang: x\r\n", false},
        {"Content-Range", false},
        {"X-Content-Range: x\r\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpHeaders::HeaderNameIs(c.line, "content-range"), c.matches) << c.line;
}

// The value starts after the first colon, so the colon inside the Location address stays, and it
// loses blanks and tabs at both ends and the line end where there is one; a line without a colon
// gives the empty value.
TEST(HttpHeadersTest, ValuesLoseTheirBlanksAndLineEnd) {
    struct Case {
        std::string line;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"Content-Range: bytes 0-9/10\r\n", "bytes 0-9/10"},
        {"Content-Encoding:\tgzip \r\n", "gzip"},
        {"Content-Encoding:gzip", "gzip"},
        {"Content-Encoding:   \r\n", ""},
        {"Location: http://a/b:c\r\n", "http://a/b:c"},
        {"no colon at all\r\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpHeaders::HeaderValue(c.line), c.value) << c.line;
}

// Only a capital HTTP/ start marks a status line, with a version of either 1.1 or 2; the blank
// line that ends the headers is not one.
TEST(HttpHeadersTest, EachAnswerBeginsWithItsStatusLine) {
    EXPECT_TRUE(HttpHeaders::IsStatusLine("HTTP/1.1 206 Partial Content\r\n"));
    EXPECT_TRUE(HttpHeaders::IsStatusLine("HTTP/2 200\r\n"));
    EXPECT_FALSE(HttpHeaders::IsStatusLine("http/1.1 200 OK\r\n"));
    EXPECT_FALSE(HttpHeaders::IsStatusLine("Content-Length: 5\r\n"));
    EXPECT_FALSE(HttpHeaders::IsStatusLine("\r\n"));
}

// An empty value counts as identity, as do other letter cases and surrounding blanks; any other
// coding, and any list, even one that names identity, mean the bytes are not the package as
// stored.
TEST(HttpHeadersTest, OnlyTheIdentityCodingIsThePackageAsStored) {
    struct Case {
        std::string value;
        bool identity;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"identity", true},
        {"Identity", true},
        {" identity ", true},
        {"gzip", false},
        {"x-gzip", false},
        {"deflate", false},
        {"br", false},
        {"gzip, identity", false},
        {"identity, gzip", false},
        {"identityx", false},
    };
    // The brackets show the blanks around the value in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(HttpHeaders::IsIdentityEncoding(c.value), c.identity) << "[" << c.value << "]";
}

// Only plain decimal digits are taken, leading zeros allowed, up to 18446744073709551615; one more
// overflows to no value, as do signs, blanks, separators, exponents, hexadecimal and an embedded
// NUL.
TEST(HttpHeadersTest, ContentLengthsAreDecimalDigitsThatFitIn64Bits) {
    struct Case {
        std::string value;
        std::optional<uint64_t> length;
    };
    const std::vector<Case> cases = {
        {"0", 0},
        {"5000000", 5000000},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,1", std::nullopt},
        {"1e6", std::nullopt},
        {"0x10", std::nullopt},
        {std::string("1\0"
                     "2",
                     3),
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpHeaders::ParseContentLength(c.value), c.length) << c.value;
}

}  // namespace
