// The progress figures as a bar that holds int shows them: large figures scaled down
// alike, the position kept in the range, and an empty range shown as an empty bar
// (0 of 1) rather than a running one. Header only, shared by the window's views.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "update/launcher_data.h"

namespace velt::app {

struct BarFigures {
    int min = 0, max = 1, position = 0;
    bool operator==(const BarFigures&) const = default;
};

inline BarFigures BarFiguresOf(const velt::update::ProgressFigures& figures) {
    int64_t min = figures.Min, max = figures.Max, position = figures.Position;
    int64_t scale = 1;
    while (std::max({std::abs(min), std::abs(max), std::abs(position)}) / scale > INT32_MAX / 2) scale *= 2;
    min /= scale;
    max /= scale;
    position /= scale;
    if (max <= min) return {0, 1, 0};
    return {static_cast<int>(min), static_cast<int>(max), static_cast<int>(std::clamp(position, min, max))};
}

}  // namespace velt::app
