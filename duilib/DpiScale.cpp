#include "duilib/DpiScale.h"

namespace DuiLib {
namespace {

// Displays report 72 to a few hundred; anything beyond 8x is a broken value, not a display.
constexpr int kMaxDpi = 8 * DpiScale::kBaseDpi;

// floor(numerator / denominator) for a positive denominator, also for negative numerators.
long long FloorDiv(long long numerator, long long denominator) {
    const long long quotient = numerator / denominator;
    return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// round(value * to / from), halves up, in 64 bits so that no skin value overflows.
int Rescale(int value, int to, int from) {
    const long long scaled = FloorDiv(2LL * value * to + from, 2LL * from);
    constexpr long long kIntMax = 0x7FFFFFFF;
    return static_cast<int>(scaled > kIntMax ? kIntMax : (scaled < -kIntMax ? -kIntMax : scaled));
}

}  // namespace

DpiScale::DpiScale(int dpi) : dpi_(dpi > 0 && dpi <= kMaxDpi ? dpi : kBaseDpi) {}

int DpiScale::Edge(int units) const {
    return IsIdentity() ? units : Rescale(units, dpi_, kBaseDpi);
}

int DpiScale::Unscale(int pixels) const {
    return IsIdentity() ? pixels : Rescale(pixels, kBaseDpi, dpi_);
}

int DpiScale::UnitsCovering(int pixels) const {
    if (pixels <= 0)
        return 0;
    if (IsIdentity())
        return pixels;
    // ceil(pixels * 96 / dpi): scaled back it is at least `pixels`, and an edge difference
    // of a length b is more than b - 1, so it never comes out a pixel short.
    return static_cast<int>((static_cast<long long>(pixels) * kBaseDpi + dpi_ - 1) / dpi_);
}

UiRect DpiScale::Rect(const UiRect& units) const {
    return UiRect{Edge(units.left), Edge(units.top), Edge(units.right), Edge(units.bottom)};
}

int DpiScale::Offset(int origin, int units) const {
    if (IsIdentity())
        return origin + units;
    const int originUnits = Unscale(origin);
    const long long pixel = static_cast<long long>(origin) + Edge(originUnits + units) - Edge(originUnits);
    return static_cast<int>(pixel > 0x7FFFFFFF ? 0x7FFFFFFF : (pixel < -0x7FFFFFFF ? -0x7FFFFFFF : pixel));
}

UiRect DpiScale::Inset(const UiRect& pixels, const UiRect& units) const {
    return UiRect{Offset(pixels.left, units.left), Offset(pixels.top, units.top),
                  Offset(pixels.right, -units.right), Offset(pixels.bottom, -units.bottom)};
}

UiRect DpiScale::Place(int originX, int originY, const UiRect& units) const {
    return UiRect{Offset(originX, units.left), Offset(originY, units.top), Offset(originX, units.right),
                  Offset(originY, units.bottom)};
}

UiSize DpiScale::Size(const UiSize& units) const {
    return UiSize{Length(units.cx), Length(units.cy)};
}

}  // namespace DuiLib
