// Colours as the program's controls take them: a 32-bit value whose low three bytes are
// blue, green and red ($00BBGGRR), or, with the top bit set, one of the desktop's system
// colours by index. System colours resolve to the classic desktop the program was made
// for (the Windows XP default scheme), so that the window looks the same on every host.
// No window toolkit here: the Qt controls and the Windows painter both use it.
#pragma once

#include <cstdint>

namespace velt::controls {

using TColor = int32_t;

constexpr TColor RgbColor(int red, int green, int blue) {
    return static_cast<TColor>((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

// System colours: the top bit and the index of the desktop colour.
constexpr TColor SystemColor(int index) {
    return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The red, green and blue of a colour, system colours resolved. An unknown system
// colour index resolves to black.
Rgb ColorToRgb(TColor color);

}  // namespace velt::controls
