/*
 * Works out gradient bands in integers scaled by 100. Both colours are resolved to RGB, and the
 * band length comes from the largest channel change. Each band's colour is the start plus its
 * share of the change, and GradientFills lays the bands out as rectangles.
 */
#include "controls/gradient_bands.h"

#include <algorithm>
#include <cstdlib>

namespace velt::controls {

namespace {
constexpr int kScale = 100;
}

std::vector<GradientBand> GradientBands(TColor a, TColor b, int extent) {
    std::vector<GradientBand> bands;
    if (a == b) return bands;
    const Rgb from = ColorToRgb(a);
    const Rgb to = ColorToRgb(b);
    const int start[3] = {from.red * kScale, from.green * kScale, from.blue * kScale};
    const int delta[3] = {(to.red - from.red) * kScale, (to.green - from.green) * kScale,
                          (to.blue - from.blue) * kScale};
    const int most = std::max({std::abs(delta[0]), std::abs(delta[1]), std::abs(delta[2])});
    // Here most is zero when two different values resolve to the same RGB, such as clWindow and
    // clWhite.
    if (most == 0 || extent <= 0) return bands;

    // Fewer levels than pixels: each level gets extent / levels pixels, rounded up.
    // 64-bit because extent × scale may pass 2^31 for huge extents.
    int step = 1;
    if (static_cast<long long>(most) < static_cast<long long>(extent) * kScale)
        step = static_cast<int>((static_cast<long long>(most / kScale) + extent - 1) * kScale / most);
    const int count = extent / step;  // step <= extent, so at least 1

    bands.reserve(static_cast<size_t>(count) + 1);
    // There are count + 1 bands: the last one takes the leftover pixels, and its length is 0 when
    // step divides the extent.
    for (int i = 0; i <= count; ++i) {
        GradientBand band;
        band.start = i * step;
        band.length = (i + 1) * step > extent ? extent - i * step : step;
        int channel[3];
        // delta / count is truncated before the multiply: -6300 / 40 = -157, so band 39 is 255 +
        // (-6123 / 100) = 194.
        for (int k = 0; k < 3; ++k) channel[k] = start[k] / kScale + ((delta[k] / count) * i) / kScale;
        band.color = Rgb{channel[0], channel[1], channel[2]};
        bands.push_back(band);
    }
    return bands;
}

std::vector<GradientFill> GradientFills(TColor a, TColor b, GradientDirection direction,
                                        int left, int top, int width, int height) {
    const bool horizontal = direction == GradientDirection::Horizontal;
    std::vector<GradientFill> fills;
    for (const GradientBand& band : GradientBands(a, b, horizontal ? width : height)) {
        if (band.length <= 0) continue;
        if (horizontal)
            fills.push_back({left + band.start, top, band.length, height, band.color});
        else
            fills.push_back({left, top + band.start, width, band.length, band.color});
    }
    return fills;
}

}  // namespace velt::controls
