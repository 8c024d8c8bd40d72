// Where the busy indicator panel and its children sit, apart from any window toolkit;
// the Qt panel and the native Windows panel both place themselves by it.
#pragma once

namespace velt::controls::busy_panel {

struct PanelPlace {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PanelPlace&) const = default;
};

// The busy panel: 200 × 64, centred on the window's outer size; the animation at
// (15, 36) in its clip's size, or the built-in clip at (13, 32) in 174 × 16; the step
// bar at (14, 35), 172 × 11.
constexpr int kWidth = 200;
constexpr int kHeight = 64;
constexpr PanelPlace kClipAt{15, 36, 0, 0};
constexpr PanelPlace kBuiltInClip{13, 32, 174, 16};
constexpr PanelPlace kStepBar{14, 35, 172, 11};
// Where the panel sits for a window of that outer size.
constexpr PanelPlace PanelPlaceOn(int outerWidth, int outerHeight) {
    return {(outerWidth - kWidth) / 2, (outerHeight - kHeight) / 2, kWidth, kHeight};
}

}  // namespace velt::controls::busy_panel
