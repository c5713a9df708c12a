/*
 * Builds PNG files byte by byte. Each public encoder writes the signature and then chunks through
 * PutChunk, which lays out a big-endian length, the type, the body and a CRC-32 of type and body.
 * The image rows are wrapped by StoredZlib into an uncompressed zlib stream. Each row is a raw
 * scanline preceded by filter byte 0, so a decoder never has to unfilter. EncodePng writes RGBA
 * samples, EncodePalettePng replaces them with palette indices plus PLTE and tRNS chunks, and
 * PngClaimingSize pairs a header with fixed image data that does not depend on it.
 */
#include "tests/support/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace TestSupport {
namespace {

// The reflected CRC-32 that PNG chunks use; the 256-entry table is computed once, by the static
// initialiser on the first call.
uint32_t Crc32(const uint8_t* data, std::size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            values[n] = c;
        }
        return values;
    }();
    // The register starts at all ones and is inverted at the end, as the PNG CRC definition
    // requires.
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// The Adler-32 checksum that ends a zlib stream, computed over the uncompressed data with modulus
// 65521. For the single byte 1: a = 2, b = 2, result 0x00020002.
uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The length counts the body only, and the CRC covers type and body but not the length, which is
// why typeStart marks where the CRC input begins.
void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& body) {
    PutBigEndian(out, static_cast<uint32_t>(body.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Crc32(out.data() + typeStart, out.size() - typeStart));
}

// 8 bits per sample, deflate, no filter, no interlace; colour type 6 is RGBA, 3 palette.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint8_t colourType = 6) {
    // The 13-byte IHDR body: width and height big-endian, then bit depth, colour type and the
    // three zero method bytes.
    std::vector<uint8_t> body;
    PutBigEndian(body, width);
    PutBigEndian(body, height);
    body.insert(body.end(), {8, colourType, 0, 0, 0});
    return body;
}

// zlib stream of stored blocks (at most 65535 bytes each).
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    // 0x78 0x01 is a valid zlib header for deflate, because 0x7801 is a multiple of 31 as the
    // header check requires.
    std::vector<uint8_t> out{0x78, 0x01};
    std::size_t pos = 0;
    // A do-while, so that empty input still gets one final stored block of length 0. Input of
    // 150,000 bytes becomes blocks of 65535, 65535 and 18930 bytes, and only the last has its
    // final bit set.
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + length == raw.size();
        out.push_back(last ? 1 : 0);
        // LEN is little-endian, followed by NLEN as its ones' complement, which the stored-block
        // format checks.
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                   raw.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    } while (pos < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

std::vector<uint8_t> Signature() {
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<RgbaPixel>& pixels) {
    std::vector<uint8_t> raw;
    // Each row is one filter byte 0 and then four bytes per pixel, so a 2 by 2 image gives 18 raw
    // bytes. pixels must hold at least width * height entries, read row by row.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        for (int x = 0; x < width; ++x) {
            const RgbaPixel& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)];
            raw.insert(raw.end(), {p.red, p.green, p.blue, p.alpha});
        }
    }
    std::vector<uint8_t> png = Signature();
    PutChunk(png, "IHDR", Header(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> EncodePalettePng(int width, int height, const std::vector<RgbaPixel>& pixels) {
    std::vector<RgbaPixel> palette;
    std::vector<uint8_t> raw;
    // A new row and its filter byte start whenever i is a multiple of width. Palette entries are
    // added in the order their colours first appear, found by linear search, so a pixel's index is
    // its colour's rank of first appearance.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % static_cast<std::size_t>(width) == 0)
            raw.push_back(0);  // filter type None
        const RgbaPixel& p = pixels[i];
        const auto same = [&p](const RgbaPixel& q) {
            return q.red == p.red && q.green == p.green && q.blue == p.blue && q.alpha == p.alpha;
        };
        auto found = std::find_if(palette.begin(), palette.end(), same);
        if (found == palette.end())
            found = palette.insert(palette.end(), p);
        raw.push_back(static_cast<uint8_t>(found - palette.begin()));
    }
    std::vector<uint8_t> colours;
    std::vector<uint8_t> alphas;
    // tRNS gets one alpha for every palette entry, opaque ones included, in the same order as
    // PLTE.
    for (const RgbaPixel& p : palette) {
        colours.insert(colours.end(), {p.red, p.green, p.blue});
        alphas.push_back(p.alpha);
    }
    std::vector<uint8_t> png = Signature();
    PutChunk(png, "IHDR", Header(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3));
    PutChunk(png, "PLTE", colours);
    PutChunk(png, "tRNS", alphas);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> PngClaimingSize(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = Signature();
    PutChunk(png, "IHDR", Header(width, height));
    // The image data is always 64 zero bytes, whatever size the header claims.
    PutChunk(png, "IDAT", StoredZlib(std::vector<uint8_t>(64, 0)));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace TestSupport
