/*
 * Serialises an IndexedClip into AVI bytes. These hold a header list with the main header, a video
 * stream header and an 8-bit bitmap format with its palette, a movie list with one uncompressed
 * chunk per frame, and an idx1 index locating each chunk. Frames are written bottom row first with
 * rows padded to four bytes. Chunk and List pad odd data with a zero byte, as the reader expects.
 */
#include "controls/avi_writer.h"

namespace velt::controls {

namespace {

// Appends v little-endian, low byte first.
void U32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void U16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
std::string Chunk(const char* tag, const std::string& data) {
    std::string c(tag, 4);
    U32(c, static_cast<uint32_t>(data.size()));
    c += data;
    if (data.size() & 1) c += '\0';
    return c;
}
std::string List(const char* type, const std::string& data) { return Chunk("LIST", std::string(type, 4) + data); }

}  // namespace

std::string WriteAviClip(const IndexedClip& clip) {
    // For example, width 5 gives 8-byte rows, and with height 3 a 24-byte frame.
    const uint32_t rowBytes = (static_cast<uint32_t>(clip.width) + 3) & ~3u;  // rows padded to 4 bytes
    const uint32_t frameBytes = rowBytes * static_cast<uint32_t>(clip.height);
    const auto frames = static_cast<uint32_t>(clip.frames.size());
    const uint32_t microSeconds = static_cast<uint32_t>(clip.frameMilliseconds) * 1000;

    std::string avih;
    U32(avih, microSeconds);
    // For example, 24-byte frames at 100 ms give 240 bytes per second. A time of 0 divides by 1.
    U32(avih, frameBytes * 1000 / (clip.frameMilliseconds > 0 ? clip.frameMilliseconds : 1));  // max bytes/s
    U32(avih, 0);           // padding granularity
    U32(avih, 0x10);        // flags: has index
    U32(avih, frames);
    U32(avih, 0);           // initial frames
    U32(avih, 1);           // streams
    U32(avih, frameBytes);  // suggested buffer size
    U32(avih, static_cast<uint32_t>(clip.width));
    U32(avih, static_cast<uint32_t>(clip.height));
    for (int i = 0; i < 4; ++i) U32(avih, 0);

    std::string strh("vids", 4);
    strh += std::string("DIB ", 4);
    U32(strh, 0);           // flags
    U16(strh, 0);           // priority
    U16(strh, 0);           // language
    U32(strh, 0);           // initial frames
    // The stream rate is scale / rate seconds per frame. For example, 100000 / 1000000 gives 0.1
    // s, so it matches the main header.
    U32(strh, microSeconds);  // scale / rate = seconds per frame
    U32(strh, 1000000);
    U32(strh, 0);           // start
    U32(strh, frames);      // length
    U32(strh, frameBytes);  // suggested buffer size
    U32(strh, 0xFFFFFFFF);  // quality: default
    U32(strh, frameBytes);  // sample size
    U16(strh, 0);           // frame rectangle
    U16(strh, 0);
    U16(strh, static_cast<uint16_t>(clip.width));
    U16(strh, static_cast<uint16_t>(clip.height));

    std::string strf;
    U32(strf, 40);
    U32(strf, static_cast<uint32_t>(clip.width));
    U32(strf, static_cast<uint32_t>(clip.height));  // positive: bottom row first
    U16(strf, 1);
    U16(strf, 8);
    U32(strf, 0);  // uncompressed
    U32(strf, frameBytes);
    U32(strf, 0);
    U32(strf, 0);
    // Colours used equals the palette size, and the entries follow right after the 40-byte header.
    U32(strf, static_cast<uint32_t>(clip.palette.size()));
    U32(strf, 0);
    // The top byte is masked off so the fourth byte of each entry is zero.
    for (uint32_t rgb : clip.palette) U32(strf, rgb & 0xFFFFFF);  // blue, green, red, 0

    std::string movi;
    std::string index;
    // The first chunk sits 4 bytes past the movie list type. Each later chunk adds the previous
    // chunk's padded size, which is 8 + data + pad.
    uint32_t offset = 4;  // from the "movi" type, as the index counts
    for (const std::vector<uint8_t>& frame : clip.frames) {
        std::string data(frameBytes, '\0');
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x)
                data[static_cast<size_t>(clip.height - 1 - y) * rowBytes + static_cast<size_t>(x)] =
                    static_cast<char>(frame[static_cast<size_t>(y) * static_cast<size_t>(clip.width) + static_cast<size_t>(x)]);
        index += "00db";
        U32(index, 0x10);  // key frame
        U32(index, offset);
        U32(index, frameBytes);
        const std::string chunk = Chunk("00db", data);
        offset += static_cast<uint32_t>(chunk.size());
        movi += chunk;
    }
    const std::string body = std::string("AVI ", 4) +
                             List("hdrl", Chunk("avih", avih) +
                                              List("strl", Chunk("strh", strh) + Chunk("strf", strf))) +
                             List("movi", movi) + Chunk("idx1", index);
    std::string file("RIFF", 4);
    U32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

}  // namespace velt::controls
