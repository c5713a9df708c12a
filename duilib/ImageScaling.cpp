/*
 * Derives the file names and pixel sizes of skin images for a DPI scale, and resamples
 * premultiplied pixels to a new size. ResampleImage builds a tap list per axis: box averaging when
 * shrinking, linear interpolation otherwise. It runs the column taps along every source row into
 * float sums, then the row taps down each column, and rounds only once at the end.
 */
#include "duilib/ImageScaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace DuiLib {

std::wstring DenseVariantName(std::wstring_view name) {
    const std::size_t partStart =
        name.find_last_of(L"\\/") == std::wstring_view::npos ? 0 : name.find_last_of(L"\\/") + 1;
    std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot < partStart)
        dot = name.size();
    std::wstring out(name.substr(0, dot));
    out += L"@2x";
    out += name.substr(dot);
    return out;
}

bool WantsDenseVariant(const DpiScale& scale) {
    return scale.Dpi() > DpiScale::kBaseDpi;
}

int ScaledImageLength(int pixels, int density, const DpiScale& scale) {
    if (pixels <= 0 || density <= 0)
        return 0;
    // Units round half up and never drop below 1: 45 pixels at density 2 give (45 + 1) / 2 = 23
    // units.
    const int units = std::max(1, (pixels + density / 2) / density);
    return std::max(1, scale.Length(units));
}

namespace {

// One source pixel's share of a target pixel along one axis.
struct Tap {
    int source;
    float weight;
};

// The taps of every target index, `first[i]` to `first[i + 1]` in `taps`.
struct AxisTaps {
    // Holds to + 1 offsets. The last one equals taps.size(), so first[i + 1] is valid for the
    // final target index.
    std::vector<int> first;
    std::vector<Tap> taps;
};

// Target i covers the source span [i * ratio, (i + 1) * ratio) and weights each overlapped pixel
// by overlap / ratio, so its weights sum to 1. Shrinking 3 to 2 (ratio 1.5) gives {0: 2/3, 1: 1/3}
// and {1: 1/3, 2: 2/3}.
AxisTaps BoxTaps(int from, int to) {
    AxisTaps axis;
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        axis.first.push_back(static_cast<int>(axis.taps.size()));
        const double start = i * ratio;
        const double end = (i + 1) * ratio;
        for (int s = static_cast<int>(start); s < from && s < end; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
            if (covered > 1e-9)
                axis.taps.push_back({s, static_cast<float>(covered / ratio)});
        }
    }
    axis.first.push_back(static_cast<int>(axis.taps.size()));
    return axis;
}

AxisTaps LinearTaps(int from, int to) {
    AxisTaps axis;
    const double ratio = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        axis.first.push_back(static_cast<int>(axis.taps.size()));
        // Pixel centres line up: the target centre i + 0.5 sits at (i + 0.5) * ratio.
        const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, from - 1.0);
        const int left = static_cast<int>(centre);
        const double right = centre - left;
        axis.taps.push_back({left, static_cast<float>(1.0 - right)});
        if (right > 1e-9 && left + 1 < from)
            axis.taps.push_back({left + 1, static_cast<float>(right)});
    }
    axis.first.push_back(static_cast<int>(axis.taps.size()));
    return axis;
}

AxisTaps TapsFor(int from, int to) {
    // Equal lengths take the linear path, where ratio 1 gives one tap of weight 1 per pixel, so an
    // axis that keeps its size is copied exactly.
    return to < from ? BoxTaps(from, to) : LinearTaps(from, to);
}

struct Channels {
    float a = 0, r = 0, g = 0, b = 0;

    void Add(uint32_t pixel, float weight) {
        a += weight * static_cast<float>(pixel >> 24);
        r += weight * static_cast<float>((pixel >> 16) & 0xFF);
        g += weight * static_cast<float>((pixel >> 8) & 0xFF);
        b += weight * static_cast<float>(pixel & 0xFF);
    }
    void Add(const Channels& other, float weight) {
        a += weight * other.a;
        r += weight * other.r;
        g += weight * other.g;
        b += weight * other.b;
    }
    uint32_t Pixel() const {
        const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
        // Rounding happens only here: a = 127.4 and r = 127.6 give 127 and 128, and red is then
        // capped at 127.
        const uint32_t alpha = byte(a);
        // Premultiplied colour never exceeds its alpha; rounding must not make it.
        const auto colour = [&](float v) { return std::min(byte(v), alpha); };
        return (alpha << 24) | (colour(r) << 16) | (colour(g) << 8) | colour(b);
    }
};

}  // namespace

DecodedImage ResampleImage(const DecodedImage& image, int width, int height) {
    DecodedImage out;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // Pixels must hold exactly width * height values for the indexing below. Any failed check
    // returns the default image, with width 0.
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || image.width < 1 ||
        image.height < 1 || image.pixels.size() != count)
        return out;
    out.width = width;
    out.height = height;
    out.alphaChannel = image.alphaChannel;
    if (width == image.width && height == image.height) {
        out.pixels = image.pixels;
        return out;
    }
    const AxisTaps columns = TapsFor(image.width, width);
    const AxisTaps rows = TapsFor(image.height, height);
    // Rows first at the target width, then columns: each source row is read once.
    std::vector<Channels> narrowed(static_cast<std::size_t>(width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* source = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        Channels* target = narrowed.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            for (int t = columns.first[x]; t < columns.first[x + 1]; ++t)
                target[x].Add(source[columns.taps[t].source], columns.taps[t].weight);
    }
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Channels sum;
            for (int t = rows.first[y]; t < rows.first[y + 1]; ++t)
                sum.Add(narrowed[static_cast<std::size_t>(rows.taps[t].source) * width + x],
                        rows.taps[t].weight);
            out.pixels[static_cast<std::size_t>(y) * width + x] = sum.Pixel();
        }
    }
    return out;
}

}  // namespace DuiLib
