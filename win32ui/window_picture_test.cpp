/*
 * Checks the picture writers by saving a small canvas and reading the file's bytes back. The
 * fixture fills a 7 by 5 canvas with one colour and marks its top-right pixel with another, so
 * pixel order and channel order can be found in the file. Read loads a whole file, and U32
 * assembles four bytes in either byte order for the header fields.
 */
#include "win32ui/window_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velt::win32ui {
namespace {

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the value most significant byte first. Big-endian reads the bytes at, at+1 and onward;
// little-endian reads from at+3 down to at.
uint32_t U32(const std::string& b, size_t at, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<uint8_t>(b[at + (bigEndian ? i : 3 - i)]);
        v = v << 8 | byte;
    }
    return v;
}

class PictureFiles : public ::testing::Test {
protected:
    PictureFiles() : canvas_(7, 5, {10, 20, 30}) {
        // One pixel of its own, top right, to find again.
        SetPixel(canvas_.Dc(), 6, 0, RGB(200, 100, 50));
        // Flushed so the DIB bits hold the pixel before the writers read them.
        GdiFlush();
    }
    std::filesystem::path Path(const char* name) {
        // The process id in the name keeps concurrent test runs from sharing a file in the
        // temporary folder.
        return std::filesystem::temp_directory_path() / (std::to_string(GetCurrentProcessId()) + name);
    }
    DibCanvas canvas_;
};

TEST_F(PictureFiles, PngThroughWicHasTheSizeOfThePicture) {
    const auto path = Path("-picture.png");
    std::wstring savedAt;
    ASSERT_EQ(SavePicture(canvas_, path.wstring(), &savedAt), PictureFormat::Png);
    EXPECT_EQ(savedAt, path.wstring());
    const std::string png = Read(path);
    ASSERT_GT(png.size(), 24u);
    // A PNG starts with one non-text byte followed by PNG. Width and height are the big-endian
    // words at offsets 16 and 20, inside the header chunk.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(U32(png, 16, true), 7u);
    EXPECT_EQ(U32(png, 20, true), 5u);
    std::filesystem::remove(path);
}

TEST_F(PictureFiles, BmpKeepsTheRowsTopDownAndTheColours) {
    const auto path = Path("-picture.bmp");
    ASSERT_TRUE(SaveBmp(canvas_, path.wstring()));
    const std::string bmp = Read(path);
    // A 14-byte file header, a 40-byte info header, then 7 * 5 pixels of 4 bytes each with no
    // padding.
    ASSERT_EQ(bmp.size(), 14u + 40u + 7u * 5u * 4u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 18, false), 7u);
    EXPECT_EQ(static_cast<int32_t>(U32(bmp, 22, false)), -5);  // top row first
    // Pixel 6 of the first row starts at 54 + 24 = 78 and is stored blue, green, red.
    const size_t topRight = 54 + 6 * 4;
    EXPECT_EQ(static_cast<uint8_t>(bmp[topRight]), 50);       // blue
    EXPECT_EQ(static_cast<uint8_t>(bmp[topRight + 1]), 100);  // green
    EXPECT_EQ(static_cast<uint8_t>(bmp[topRight + 2]), 200);  // red
    // Offset 56 is the red byte of pixel (0, 0), still the fill colour's 10.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54 + 2]), 10);         // the rest as filled
    std::filesystem::remove(path);
}

TEST_F(PictureFiles, NowhereToWriteIsNoPicture) {
    std::wstring savedAt;
    // Both the PNG and the BMP fallback fail on a folder that does not exist, so nothing is
    // reported saved.
    EXPECT_EQ(SavePicture(canvas_, L"Q:\\no\\such\\folder\\picture.png", &savedAt), PictureFormat::None);
}

}  // namespace
}  // namespace velt::win32ui
