// Builds small AVI files for tests: one video stream of given frames, optionally a
// sound stream, with the chunk layout a clip editor writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>

namespace velt::controls::testing {

// By default this is a 4 × 2, 8-bit, uncompressed clip at 50 ms per frame with four colours.
// Frames are written exactly as given, so their bytes must already follow the reader's row order
// and padding.
struct TestAviSpec {
    int width = 4;
    int height = 2;
    int bits = 8;             // 8, 24 or 32
    uint32_t compression = 0;  // 0 uncompressed, 1 RLE8, other: refused
    uint32_t microSecondsPerFrame = 50000;
    // Written as little-endian words, so 0xFF0000 becomes bytes 0,0,255,0, the blue, green, red
    // order the reader expects.
    std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};  // 0xRRGGBB
    std::vector<QByteArray> frames;  // chunk data as stored
    bool withSound = false;
};

inline void PutU32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
inline void PutU16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
// The size field excludes the pad byte added after odd-length data, matching how the reader skips
// chunks.
inline QByteArray Chunk(const char* tag, const QByteArray& data) {
    QByteArray c(tag, 4);
    PutU32(c, uint32_t(data.size()));
    c += data;
    if (data.size() & 1) c.append('\0');
    return c;
}
inline QByteArray List(const char* type, const QByteArray& data) {
    return Chunk("LIST", QByteArray(type, 4) + data);
}

// The reader uses only avih's first field, the strh type, the strf header and palette, and the
// frame chunks. The other fields are zero or counts.
inline QByteArray MakeTestAvi(const TestAviSpec& s) {
    QByteArray avih;
    PutU32(avih, s.microSecondsPerFrame);
    for (int i = 0; i < 3; ++i) PutU32(avih, 0);
    PutU32(avih, uint32_t(s.frames.size()));
    PutU32(avih, 0);
    PutU32(avih, s.withSound ? 2 : 1);
    PutU32(avih, 0);
    PutU32(avih, uint32_t(s.width));
    PutU32(avih, uint32_t(s.height));
    for (int i = 0; i < 4; ++i) PutU32(avih, 0);

    QByteArray strh("vids", 4);
    // For compression 1 the handler is written as mrle and for anything else as DIB. The reader
    // ignores this field.
    strh += QByteArray(s.compression == 1 ? "mrle" : "DIB ", 4);
    strh += QByteArray(48, '\0');
    QByteArray strf;
    PutU32(strf, 40);
    PutU32(strf, uint32_t(s.width));
    PutU32(strf, uint32_t(s.height));
    PutU16(strf, 1);
    PutU16(strf, uint16_t(s.bits));
    PutU32(strf, s.compression);
    for (int i = 0; i < 3; ++i) PutU32(strf, 0);
    // colorsUsed equals the palette size, so the reader reads exactly these entries.
    PutU32(strf, s.bits == 8 ? uint32_t(s.palette.size()) : 0);
    PutU32(strf, 0);
    if (s.bits == 8)
        for (uint32_t rgb : s.palette) PutU32(strf, rgb);  // stored blue, green, red, 0
    QByteArray hdrl = Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf));
    // The sound stream has only a strh chunk, which is enough for the reader to count it as a
    // second stream.
    if (s.withSound) hdrl += List("strl", Chunk("strh", QByteArray("auds", 4) + QByteArray(52, '\0')));

    QByteArray movi;
    for (const QByteArray& frame : s.frames)
        movi += Chunk(s.compression == 0 ? "00db" : "00dc", frame);
    QByteArray body = QByteArray("AVI ", 4) + List("hdrl", hdrl) + List("movi", movi);
    QByteArray file("RIFF", 4);
    PutU32(file, uint32_t(body.size()));
    return file + body;
}

}  // namespace velt::controls::testing
