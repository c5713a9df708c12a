#pragma once
// The factor between the descriptions' 96-DPI units and a window's device pixels.
// Every length is scaled through its two edges: an edge at unit u lands on pixel
// round(u * dpi / 96), and a length is the difference of its scaled edges. Controls that
// meet in units therefore meet in pixels too, at every scale: no gap, no overlap.

#include "duilib/UiTypes.h"

namespace DuiLib {

class DpiScale {
public:
    static constexpr int kBaseDpi = 96;

    constexpr DpiScale() = default;
    // Values outside what a display reports (0, negative, absurdly large) mean 96.
    explicit DpiScale(int dpi);

    int Dpi() const { return dpi_; }
    bool IsIdentity() const { return dpi_ == kBaseDpi; }

    // The pixel of the edge at `units`; halves round up (towards +infinity).
    int Edge(int units) const;
    // A length without a position of its own (a font height, a corner radius, a size).
    int Length(int units) const { return Edge(units); }
    // The length between the edges at `start` and `start + units`.
    int LengthFrom(int start, int units) const { return Edge(start + units) - Edge(start); }
    UiRect Rect(const UiRect& units) const;
    UiSize Size(const UiSize& units) const;

    // The pixel `units` away from the pixel `origin`. A container only knows its own pixels,
    // not where it lies in units; its origin's unit is found back (Unscale), so that what it
    // places lands on the same pixel as the same unit placed from the window's corner. Without
    // that, a container at 662.5 -> 663 holding a control 35 units in rounds twice.
    int Offset(int origin, int units) const;
    // `pixels` shrunk by insets in units on each side, each side measured from its own edge.
    UiRect Inset(const UiRect& pixels, const UiRect& units) const;
    // A rectangle in units relative to the pixel `origin`'s top-left corner.
    UiRect Place(int originX, int originY, const UiRect& units) const;

    // Pixels back to units, rounded the same way (for a point the window reports).
    int Unscale(int pixels) const;
    // The fewest units whose length is never below `pixels` wherever they are placed: a
    // width measured on screen (a text) given back to the layout, which scales it again.
    int UnitsCovering(int pixels) const;

    bool operator==(const DpiScale&) const = default;

private:
    int dpi_ = kBaseDpi;
};

}  // namespace DuiLib
