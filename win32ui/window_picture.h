// Pictures of a window: its client area drawn with its children into a DIB section
// (each control paints itself through WM_PRINT, so the window need not be on a screen),
// and saved as PNG through the Windows Imaging Component, or as BMP where that is
// missing. Windows only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "win32ui/dib_canvas.h"

namespace velt::win32ui {

std::unique_ptr<DibCanvas> PictureOfClientArea(HWND window);

enum class PictureFormat { None, Png, Bmp };

// Saves a PNG at path; without the imaging component, a BMP at path with its
// extension made ".bmp" (*savedAt says where). None when nothing could be written.
PictureFormat SavePicture(const DibCanvas& picture, const std::wstring& path, std::wstring* savedAt);

// The two writers on their own: true when the file was written.
bool SavePng(const DibCanvas& picture, const std::wstring& path);
bool SaveBmp(const DibCanvas& picture, const std::wstring& path);

}  // namespace velt::win32ui
