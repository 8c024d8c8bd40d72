/*
 * Builds the canvas: a 32-bit DIB section selected into a memory DC and filled with the
 * background, with single pixels read back. The destructor selects the DC's earlier object back in
 * before deleting both.
 */
#include "win32ui/dib_canvas.h"

#include <stdexcept>

namespace velt::win32ui {

DibCanvas::DibCanvas(int width, int height, velt::controls::Rgb background)
    : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) throw std::runtime_error("CreateDIBSection failed");
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    // The fill is laid out as 0x00RRGGBB: red 255, green 128, blue 0 gives 0x00FF8000.
    const uint32_t fill = static_cast<uint32_t>(background.red) << 16 |
                          static_cast<uint32_t>(background.green) << 8 |
                          static_cast<uint32_t>(background.blue);
    // Finishes any queued GDI work before the pixels are written directly.
    GdiFlush();
    for (int i = 0; i < width * height; ++i) bits_[i] = fill;
}

DibCanvas::~DibCanvas() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

velt::controls::Rgb DibCanvas::Pixel(int x, int y) const {
    // Finishes any queued drawing before the pixel is read directly.
    GdiFlush();
    const uint32_t p = bits_[y * width_ + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

}  // namespace velt::win32ui
