#include "duilib/ShadowPixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace DuiLib {

namespace {

// The shadow is made in three steps: the window's shape is shrunk (eroded) so that the soft
// edge ends where the shadow should end, a round kernel is stamped along the shrunk outline
// to blur it, and the inside is filled with the core colour except where the window covers
// it. Shrinking and stamping only follow each row's first and last inside pixel, so a shape
// with holes is shadowed as if it had none.

class ShadowPainter {
public:
    ShadowPainter(int width, int height, const std::vector<ShadowSpan>& rows, const ShadowSettings& settings,
                  ShadowBitmap& out)
        : width_(width),
          height_(height),
          s_(settings),
          out_(out),
          kernelRadius_(std::max(settings.size, settings.sharpness)),
          core_(PremultipliedShadowColor(settings.color, settings.darkness)) {
        windowRows_.reserve(rows.size());
        for (const ShadowSpan& row : rows)
            windowRows_.push_back(ClipToWindow(row));
    }

    void Paint() {
        BuildOutline();
        Erode();
        BuildKernel();
        StampBorder();
        FillCore();
    }

private:
    ShadowSpan Empty() const { return ShadowSpan{width_, 0}; }

    ShadowSpan ClipToWindow(const ShadowSpan& row) const {
        const ShadowSpan clipped{std::max(row.start, 0), std::min(row.end, width_)};
        return clipped.IsEmpty() ? Empty() : clipped;
    }

    // One working row per shadow row (at least one per window row) and an empty row before
    // and after, so that every row has two neighbours.
    void BuildOutline() {
        const int rowCount = std::max(height_, out_.height);
        outline_.assign(static_cast<std::size_t>(rowCount) + 2, Empty());
        const int first = 1 + std::max(s_.size, 0);
        for (int r = 0; r < height_; ++r) {
            const ShadowSpan& row = windowRows_[r];
            outline_[first + r] =
                row.IsEmpty() ? Empty() : ShadowSpan{row.start + s_.size, row.end + s_.size};
        }
    }

    void Erode() {
        std::vector<ShadowSpan> next(outline_.size(), Empty());
        for (int pass = 0; pass < s_.sharpness - s_.size; ++pass) {
            for (std::size_t j = 1; j + 1 < outline_.size(); ++j) {
                next[j].start =
                    std::max({outline_[j - 1].start, outline_[j].start, outline_[j + 1].start}) + 1;
                next[j].end = std::min({outline_[j - 1].end, outline_[j].end, outline_[j + 1].end}) - 1;
            }
            outline_.swap(next);
        }
    }

    // Shadow row i (-1 to the shadow's height) in the working rows; with a negative size the
    // shadow starts |size| rows into the window.
    const ShadowSpan& OutlineAt(int i) const { return outline_[i + 1 + std::max(-s_.size, 0)]; }

    void BuildKernel() {
        const int k = kernelRadius_;
        const int side = 2 * k + 1;
        const int centre = s_.size > s_.sharpness ? s_.size - s_.sharpness : 0;
        kernel_.assign(static_cast<std::size_t>(side) * side, 0);
        for (int i = -k; i <= k; ++i) {
            for (int j = -k; j <= k; ++j) {
                const double distance = std::sqrt(static_cast<double>(i * i + j * j));
                int alpha = 0;
                if (distance < centre)
                    alpha = s_.darkness;
                else if (distance <= k)
                    alpha = static_cast<int>((1.0 - (distance - centre) / (s_.sharpness + 1)) * s_.darkness);
                kernel_[static_cast<std::size_t>(i + k) * side + (j + k)] =
                    PremultipliedShadowColor(s_.color, std::clamp(alpha, 0, 255));
            }
        }
    }

    void Stamp(int x, int y) {
        const int k = kernelRadius_;
        const int side = 2 * k + 1;
        for (int row = 0; row < side; ++row) {
            uint32_t* pixel = &out_.pixels[static_cast<std::size_t>(y - k + row) * out_.width + (x - k)];
            const uint32_t* cell = &kernel_[static_cast<std::size_t>(row) * side];
            for (int column = 0; column < side; ++column)
                pixel[column] = std::max(pixel[column], cell[column]);
        }
    }

    void StampBorder() {
        const int k = kernelRadius_;
        for (int i = k; i < out_.height - k; ++i) {
            const ShadowSpan& above = OutlineAt(i - 1);
            const ShadowSpan& below = OutlineAt(i + 1);
            // The shrunk outline keeps the kernel inside the bitmap; the clamp makes sure of it.
            const int start = std::max(OutlineAt(i).start, k);
            const int end = std::min(OutlineAt(i).end, out_.width - k);
            if (start >= end)
                continue;
            // Only the parts of the row not enclosed by both neighbours need the kernel.
            int x = start;
            for (const int limit = std::min(std::max(above.start, below.start) + 1, end); x < limit; ++x)
                Stamp(x, i);
            for (x = std::max(x, std::min(above.end, below.end) - 1); x < end; ++x)
                Stamp(x, i);
        }
    }

    void Fill(uint32_t* line, int from, int to, uint32_t value) const {
        from = std::max(from, 0);
        to = std::min(to, out_.width);
        if (from < to)
            std::fill(line + from, line + to, value);
    }

    void FillCore() {
        const int k = kernelRadius_;
        const int size = s_.size;
        const int rowBegin = std::max(std::min(k, std::max(size - s_.yOffset, 0)), 0);
        const int rowEnd =
            std::min(std::max(out_.height - k, std::min(height_ + size - s_.yOffset, height_ + 2 * size)),
                     out_.height);
        for (int i = rowBegin; i < rowEnd; ++i) {
            uint32_t* line = &out_.pixels[static_cast<std::size_t>(i) * out_.width];
            const ShadowSpan& span = OutlineAt(i);
            const int windowRow = i - size + s_.yOffset;
            if (windowRow < 0 || windowRow >= height_) {
                Fill(line, span.start, span.end, core_);
                continue;
            }
            const int coverStart = windowRows_[windowRow].start + size - s_.xOffset;
            const int coverEnd = windowRows_[windowRow].end + size - s_.xOffset;
            Fill(line, span.start, std::min(coverStart, span.end), core_);
            Fill(line, coverStart, coverEnd, 0);  // the window hides this part of its shadow
            Fill(line, std::max(coverEnd, span.start), span.end, core_);
        }
    }

    const int width_;
    const int height_;
    const ShadowSettings& s_;
    ShadowBitmap& out_;
    const int kernelRadius_;
    const uint32_t core_;
    std::vector<ShadowSpan> windowRows_;
    std::vector<ShadowSpan> outline_;
    std::vector<uint32_t> kernel_;
};

}  // namespace

bool IsValidShadowSettings(const ShadowSettings& settings) {
    return IsValidShadowSize(settings.size) && IsValidShadowSharpness(settings.sharpness) &&
           IsValidShadowDarkness(settings.darkness) && IsValidShadowOffset(settings.xOffset) &&
           IsValidShadowOffset(settings.yOffset);
}

uint32_t PremultipliedShadowColor(uint32_t color, int alpha) {
    const auto a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    const uint32_t red = (color & 0xFF) * a / 255;
    const uint32_t green = ((color >> 8) & 0xFF) * a / 255;
    const uint32_t blue = ((color >> 16) & 0xFF) * a / 255;
    return a << 24 | red << 16 | green << 8 | blue;
}

int ShadowExtent(int windowExtent, const ShadowSettings& settings) {
    return windowExtent + 2 * settings.size;
}

bool ComputeShadowPixels(int width, int height, const std::vector<ShadowSpan>& rows,
                         const ShadowSettings& settings, ShadowBitmap& out) {
    out = ShadowBitmap{};
    if (!IsValidShadowSettings(settings) || width < 0 || height < 0 || width > kShadowMaxSide ||
        height > kShadowMaxSide || rows.size() != static_cast<std::size_t>(height))
        return false;
    const int shadowWidth = ShadowExtent(width, settings);
    const int shadowHeight = ShadowExtent(height, settings);
    if (shadowWidth <= 0 || shadowHeight <= 0 || shadowWidth > kShadowMaxSide ||
        shadowHeight > kShadowMaxSide)
        return false;
    out.width = shadowWidth;
    out.height = shadowHeight;
    out.pixels.assign(static_cast<std::size_t>(shadowWidth) * shadowHeight, 0);
    ShadowPainter(width, height, rows, settings, out).Paint();
    return true;
}

}  // namespace DuiLib
