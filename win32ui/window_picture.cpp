/*
 * Renders a window and its visible children into an off-screen DIB canvas, and writes such
 * canvases to disk. PictureOfClientArea sizes a white canvas to the client area and hands its DC
 * to the recursive PrintWindowTree. That function lets each window paint itself by message at its
 * own offset and clip. SavePng streams the pixels through the Windows Imaging Component, and
 * SaveBmp writes the headers and pixels by hand. SavePicture tries PNG first and falls back to a
 * BMP beside the requested path.
 */
#include "win32ui/window_picture.h"

#include <wincodec.h>

#include <cstdio>
#include <vector>

namespace velt::win32ui {

namespace {

// The window at (x, y) of the picture, then its children from the bottom of their
// stack to the top, each clipped to its own rectangle.
void PrintWindowTree(HDC dc, HWND window, int x, int y, bool clientOnly) {
    if (!IsWindowVisible(window)) return;
    RECT client;
    GetClientRect(window, &client);
    // Each window's origin and clip live between SaveDC and RestoreDC, so siblings and the caller
    // see the DC as it was.
    const int saved = SaveDC(dc);
    // Moving the viewport lets the window paint at its own (0, 0) while landing at (x, y) of the
    // picture.
    SetViewportOrgEx(dc, x, y, nullptr);
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    // The top window contributes only its client area, erased and then painted. Children draw both
    // frame and client through WM_PRINT.
    if (clientOnly) {
        SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    } else {
        SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    }
    RestoreDC(dc, saved);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Children are walked from the last in z order back to the first, so windows higher in the
    // stack paint later and end up on top.
    for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child;
         child = GetWindow(child, GW_HWNDPREV)) {
        RECT at;
        GetWindowRect(child, &at);
        // Screen coordinates are made relative to this window's client origin. With that origin at
        // screen (100, 200) and a child's rect starting at (130, 210), the child lands 30 right
        // and 10 down from (x, y).
        const int childX = x + at.left - origin.x;
        const int childY = y + at.top - origin.y;
        const int inner = SaveDC(dc);
        // Clips to this window's client rectangle in picture coordinates, so a child sticking out
        // of its parent is cut off as on screen. The clips of all ancestors accumulate.
        IntersectClipRect(dc, x, y, x + client.right, y + client.bottom);
        PrintWindowTree(dc, child, childX, childY, false);
        RestoreDC(dc, inner);
    }
}

}  // namespace

std::unique_ptr<DibCanvas> PictureOfClientArea(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    auto picture = std::make_unique<DibCanvas>(client.right, client.bottom, velt::controls::Rgb{255, 255, 255});
    PrintWindowTree(picture->Dc(), window, 0, 0, true);
    // Flushes GDI's batched drawing so the DIB bits are complete before anyone reads them.
    GdiFlush();
    return picture;
}

bool SavePng(const DibCanvas& picture, const std::wstring& path) {
    // COM is uninitialised at the end only if this call succeeded, which includes the case where
    // the thread already had it.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    // Each step runs only when every step before it succeeded. Whatever interfaces were created
    // are released below either way.
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(static_cast<UINT>(picture.Width()), static_cast<UINT>(picture.Height())))) {
        // SetPixelFormat may replace the requested format with one the encoder prefers. The
        // comparison afterwards writes the 32-bit rows only if the encoder accepted them
        // unchanged.
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
        GdiFlush();
        // Four bytes per pixel leave no row padding: the 7 by 5 test canvas gives a stride of 28
        // and a buffer of 140 bytes.
        const UINT stride = static_cast<UINT>(picture.Width()) * 4;
        saved = SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGR &&
                SUCCEEDED(frame->WritePixels(static_cast<UINT>(picture.Height()), stride,
                                             stride * static_cast<UINT>(picture.Height()),
                                             reinterpret_cast<BYTE*>(const_cast<uint32_t*>(picture.Bits())))) &&
                SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    }
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (SUCCEEDED(init)) CoUninitialize();
    return saved;
}

bool SaveBmp(const DibCanvas& picture, const std::wstring& path) {
    // Pixel count times four bytes, e.g. 7 * 5 * 4 = 140 bytes of pixels after the headers.
    const auto size = static_cast<DWORD>(picture.Width() * picture.Height() * 4);
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = picture.Width();
    // A negative height marks the rows as stored top row first, the order the tests find in
    // Bits().
    info.biHeight = -picture.Height();
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // The file signature, which the test reads back as the characters BM.
    file.bfType = 0x4D42;
    // The pixels follow the 14-byte file header and the 40-byte info header directly, at offset
    // 54.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + size;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    GdiFlush();
    const bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                    std::fwrite(picture.Bits(), size, 1, out) == 1;
    // The file is closed even when a write failed, and a failing close also counts as not written.
    return std::fclose(out) == 0 && ok;
}

PictureFormat SavePicture(const DibCanvas& picture, const std::wstring& path, std::wstring* savedAt) {
    if (SavePng(picture, path)) {
        if (savedAt) *savedAt = path;
        return PictureFormat::Png;
    }
    // Only a dot after the last slash or backslash starts an extension. So shot.png becomes
    // shot.bmp, while a path like out.d\shot just gains .bmp.
    std::wstring bmp = path;
    const size_t dot = bmp.find_last_of(L'.');
    const size_t slash = bmp.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) bmp.erase(dot);
    bmp += L".bmp";
    if (SaveBmp(picture, bmp)) {
        if (savedAt) *savedAt = bmp;
        return PictureFormat::Bmp;
    }
    return PictureFormat::None;
}

}  // namespace velt::win32ui
