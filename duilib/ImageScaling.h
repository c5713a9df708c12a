#pragma once
// Skin images on dense displays. Every image may have a twin drawn at twice the pixels,
// named with "@2x" before the extension ("res\common\btn.png" -> "res\common\btn@2x.png").
// Above 96 DPI the twin is taken when it exists (it is the nearest density above every
// scale up to 200 %), and whichever image was taken is resampled once, on loading, to the
// window's scale: the controls then draw it 1:1, and nine-grid corners stay exact.

#include <string>
#include <string_view>

#include "duilib/DpiScale.h"
#include "duilib/ImagePixels.h"

namespace DuiLib {

// The pixels per unit of the twin.
constexpr int kDenseImageFactor = 2;

// The name of an image's "@2x" twin: "@2x" goes before the extension of the last path part,
// or at the end when that part has none.
std::wstring DenseVariantName(std::wstring_view name);

// Whether an image for `scale` should come from the twin.
bool WantsDenseVariant(const DpiScale& scale);

// The size in pixels at `scale` of an image of `pixels` pixels drawn at `density` pixels per
// unit: its size in units (rounded) scaled like every other length.
int ScaledImageLength(int pixels, int density, const DpiScale& scale);

// The image at another size. Shrinking averages every source pixel by the share of it each
// target pixel covers; growing interpolates linearly between pixel centres. Pixels stay
// premultiplied, so translucent edges do not darken. Equal sizes give a copy; a size below 1
// or above kMaxImageSide gives an empty image.
DecodedImage ResampleImage(const DecodedImage& image, int width, int height);

}  // namespace DuiLib
