// A 32-bit top-down DIB section with a memory DC on it: what the painters draw into in
// the tests and for the window's pictures, with its pixels readable. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "controls/color_values.h"

namespace velt::win32ui {

class DibCanvas {
public:
    // Every pixel starts as `background`.
    DibCanvas(int width, int height, velt::controls::Rgb background);
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    velt::controls::Rgb Pixel(int x, int y) const;
    // The pixels as 0x00RRGGBB, row by row from the top.
    const uint32_t* Bits() const { return bits_; }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};

}  // namespace velt::win32ui
