/*
 * Parses RIFF AVI bytes into an AviClip of decoded ARGB32 frames. ReadAviClip checks the RIFF and
 * AVI tags, then Walk descends the chunk tree. ReadStreamList counts streams and passes the first
 * video stream's format chunk to ReadFormat. The avih chunk supplies the frame time, and frame
 * chunks inside the movie list are recorded by offset and size. Afterwards every recorded frame is
 * decoded into one reused image, plain or run-length, and copied out, so run-length frames build
 * on the frame before them. Helpers report a bad file by throwing Failure, which ReadAviClip turns
 * into nullopt plus a reason.
 */
#include "controls/avi_reader.h"

#include <cstdint>
#include <cstring>

namespace velt::controls {

namespace {

// Clips are small pictures; these bounds keep a damaged or hostile file from asking
// for absurd amounts of memory.
constexpr int kMaxSide = 2048;
// Counts frame chunks as Walk records them, so the limit is reached before any decoding.
constexpr size_t kMaxFrames = 5000;
// Caps width × height × frame count. For example, 16 frames of 2048 × 2048 come to exactly
// 67108864 pixels and pass, while 17 frames do not.
constexpr size_t kMaxPixelsTotal = 64u * 1024 * 1024;

// Thrown by the parsing helpers; ReadAviClip catches it and passes why on as its error text.
class Failure {
public:
    explicit Failure(std::string why) : why(std::move(why)) {}
    std::string why;
};

// Reads a little-endian value and throws when any of its four bytes lies outside the array. For
// example, bytes 0x10 0x00 0x00 0x00 give 16.
uint32_t U32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) throw Failure("truncated");
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Same as U32 for two bytes, low byte first.
uint16_t U16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) throw Failure("truncated");
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return uint16_t(p[0] | p[1] << 8);
}

// Out-of-range positions count as no match instead of throwing, so callers can probe a tag before
// they check sizes.
bool Tag(const QByteArray& b, qsizetype at, const char* tag) {
    return at >= 0 && at + 4 <= b.size() && std::memcmp(b.constData() + at, tag, 4) == 0;
}

// The video stream's bitmap header, decoded. The stored height is always positive and the row
// order is kept in topDown. The palette is filled only for 8-bit frames.
struct Format {
    int width = 0;
    int height = 0;  // positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;  // 0 uncompressed, 1 RLE8
    std::vector<QRgb> palette;
};

// Holds a reference to the caller's bytes, so it must not outlive them. frameChunks are offsets
// into those bytes, and they are decoded only after the whole walk.
struct Parse {
    explicit Parse(const QByteArray& b) : bytes(b) {}
    const QByteArray& bytes;
    uint32_t microSecondsPerFrame = 0;
    int videoStreams = 0;
    int otherStreams = 0;
    bool haveFormat = false;
    Format format;
    std::vector<std::pair<qsizetype, qsizetype>> frameChunks;  // offset, size
};

// The palette starts right after the header, at at + headerSize, and uses 4 bytes per entry.
void ReadFormat(Parse& parse, qsizetype at, qsizetype size) {
    const QByteArray& b = parse.bytes;
    if (size < 40) throw Failure("short bitmap header");
    const uint32_t headerSize = U32(b, at);
    // The header can declare itself longer than 40 bytes, but it must fit inside its chunk.
    if (headerSize < 40 || headerSize > size) throw Failure("bad bitmap header");
    Format f;
    const auto width = static_cast<int32_t>(U32(b, at + 4));
    const auto height = static_cast<int32_t>(U32(b, at + 8));
    f.bits = U16(b, at + 14);
    f.compression = U32(b, at + 16);
    const uint32_t colorsUsed = U32(b, at + 32);
    // A negative height marks rows stored top first. Both signs are bounded by kMaxSide, and a
    // height of zero is refused.
    if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide)
        throw Failure("bad frame size");
    f.width = width;
    f.height = height < 0 ? -height : height;
    f.topDown = height < 0;
    // Run-length frames are accepted only as 8-bit bottom-up. Everything else must be uncompressed
    // 8, 24 or 32 bits, so compression 2 or 16 bits fails here.
    const bool rle8 = f.compression == 1 && f.bits == 8 && !f.topDown;
    const bool plain = f.compression == 0 && (f.bits == 8 || f.bits == 24 || f.bits == 32);
    if (!rle8 && !plain) throw Failure("unsupported frame format");
    if (f.bits == 8) {
        // A colorsUsed of 0 means 256 entries. For example, 4 colours need headerSize + 16 bytes
        // inside the chunk.
        const uint32_t count = colorsUsed ? colorsUsed : 256;
        if (count > 256 || headerSize + count * 4 > size) throw Failure("bad palette");
        for (uint32_t i = 0; i < count; ++i) {
            const qsizetype entry = at + headerSize + i * 4;
            const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + entry;
            // Palette entries are stored blue, green, red, then an unused byte.
            f.palette.push_back(qRgb(p[2], p[1], p[0]));
        }
    }
    parse.format = std::move(f);
    parse.haveFormat = true;
}

void Walk(Parse& parse, qsizetype at, qsizetype end, const char* listType);

// Handles one strl list. Each strh chunk's type decides whether the following strf chunk is read.
// It is read only for the first video stream, so a later video stream cannot replace the format;
// such a file is refused anyway by the stream count.
void ReadStreamList(Parse& parse, qsizetype at, qsizetype end) {
    const QByteArray& b = parse.bytes;
    bool video = false;
    while (at + 8 <= end) {
        const qsizetype size = U32(b, at + 4);
        // The size is read unsigned, so it is never negative. This check rejects any chunk that
        // would run past its enclosing list before a byte of it is read.
        if (size > end - at - 8) throw Failure("chunk past its list");
        if (Tag(b, at, "strh")) {
            if (size < 8) throw Failure("short stream header");
            video = Tag(b, at + 8, "vids");
            if (video)
                ++parse.videoStreams;
            else
                ++parse.otherStreams;
        } else if (Tag(b, at, "strf") && video && parse.videoStreams == 1) {
            ReadFormat(parse, at + 8, size);
        }
        // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
}

// Recurses into every LIST chunk. listType is handed down, so frames inside nested groups of the
// movie list still count, while frame-tagged chunks outside it are ignored.
void Walk(Parse& parse, qsizetype at, qsizetype end, const char* listType) {
    const QByteArray& b = parse.bytes;
    while (at + 8 <= end) {
        const qsizetype size = U32(b, at + 4);
        if (size > end - at - 8) throw Failure("chunk past its list");
        const qsizetype body = at + 8;
        if (Tag(b, at, "LIST")) {
            if (size < 4) throw Failure("short list");
            if (Tag(b, body, "strl"))
                ReadStreamList(parse, body + 4, body + size);
            else if (Tag(b, body, "movi"))
                Walk(parse, body + 4, body + size, "movi");
            else  // "rec " groups inside the movie list hold frames too
                Walk(parse, body + 4, body + size, listType);
        } else if (Tag(b, at, "avih")) {
            // Only the first field of the main header is used, the microseconds per frame.
            parse.microSecondsPerFrame = U32(b, body);
        } else if (std::strcmp(listType, "movi") == 0 && (Tag(b, at, "00db") || Tag(b, at, "00dc"))) {
            if (parse.frameChunks.size() >= kMaxFrames) throw Failure("too many frames");
            parse.frameChunks.emplace_back(body, size);
        }
        at = body + size + (size & 1);
    }
}

// Writes each stored row to image row y, which counts from the bottom unless topDown is set. For
// 24 and 32 bits only the first three bytes of a pixel are read, in blue, green, red order.
void DecodePlain(const Format& f, const QByteArray& b, qsizetype at, qsizetype size, QImage& frame) {
    // Rows are padded to a multiple of 4 bytes. For example, one 24-bit pixel gives (24 + 31) / 32
    // × 4 = 4 bytes.
    const qsizetype stride = ((qsizetype(f.width) * f.bits + 31) / 32) * 4;
    // The whole frame must be present. Bytes beyond it are ignored.
    if (size < stride * f.height) throw Failure("short frame");
    const auto* data = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    for (int row = 0; row < f.height; ++row) {
        const unsigned char* line = data + stride * row;
        const int y = f.topDown ? row : f.height - 1 - row;
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < f.width; ++x) {
            if (f.bits == 8) {
                const unsigned index = line[x];
                // Indices past the palette's end draw black.
                out[x] = index < f.palette.size() ? f.palette[index] : qRgb(0, 0, 0);
            } else {
                const unsigned char* p = line + x * (f.bits / 8);
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
}

// Run-length frames draw over the frame before them: what they skip stays.
void DecodeRle8(const Format& f, const QByteArray& b, qsizetype at, qsizetype size, QImage& frame) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    const auto* end = p + size;
    int x = 0;
    int row = 0;  // from the bottom
    // Pixels outside the frame are dropped, but x still advances, so a long run cannot spill into
    // the next row.
    auto put = [&](unsigned index) {
        if (x < f.width && row < f.height) {
            const QRgb color = index < f.palette.size() ? f.palette[index] : qRgb(0, 0, 0);
            reinterpret_cast<QRgb*>(frame.scanLine(f.height - 1 - row))[x] = color;
        }
        ++x;
    };
    while (p + 2 <= end) {
        // A nonzero count repeats value count times. A count of 0 is an escape whose value means
        // end of line (0), end of frame (1), a move (2), or else a literal run of value bytes.
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) put(value);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (p + 2 > end) throw Failure("truncated delta");
            // A move shifts right by the first byte and up by the second, leaving the pixels it
            // passes untouched.
            x += p[0];
            row += p[1];
            p += 2;
        } else {
            // Literal runs are padded to even length, so 3 literal bytes take 4.
            const qsizetype padded = value + (value & 1);
            if (end - p < padded) throw Failure("truncated run");
            for (unsigned i = 0; i < value; ++i) put(p[i]);
            p += padded;
        }
        // Stops once row goes past the top. The row equal to height is still walked, but put drops
        // its pixels.
        if (row > f.height) return;
    }
}

}  // namespace

std::optional<AviClip> ReadAviClip(const QByteArray& bytes, std::string* error) {
    try {
        if (!Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "AVI ")) throw Failure("not an AVI file");
        // The RIFF size counts from byte 8. The walk ends at size + 8 or at the array's end,
        // whichever comes first, so a truncated file fails on the chunk size checks.
        const qsizetype riffEnd = std::min<qsizetype>(bytes.size(), qsizetype(U32(bytes, 4)) + 8);
        Parse parse(bytes);
        // Starts after the 12-byte RIFF header and its form type.
        Walk(parse, 12, riffEnd, "");
        if (parse.videoStreams != 1 || parse.otherStreams != 0)
            throw Failure("a clip has exactly one video stream and no sound");
        if (!parse.haveFormat) throw Failure("no frame format");
        if (parse.frameChunks.empty()) throw Failure("no frames");
        const Format& f = parse.format;
        if (size_t(f.width) * size_t(f.height) * parse.frameChunks.size() > kMaxPixelsTotal)
            throw Failure("clip too large");

        AviClip clip;
        clip.width = f.width;
        clip.height = f.height;
        // Frame times under one millisecond keep the default of 100 ms. Other times are truncated,
        // so 66666 µs gives 66.
        if (parse.microSecondsPerFrame >= 1000) clip.frameMilliseconds = int(parse.microSecondsPerFrame / 1000);
        // A single image is decoded into, one frame after another. It starts filled with palette
        // entry 0, or black when there is no palette, which is what the first run-length frame
        // leaves in the pixels it skips.
        QImage frame(f.width, f.height, QImage::Format_ARGB32);
        frame.fill(f.palette.empty() ? qRgb(0, 0, 0) : f.palette[0]);
        for (const auto& [at, size] : parse.frameChunks) {
            if (f.compression == 1)
                DecodeRle8(f, bytes, at, size, frame);
            else
                DecodePlain(f, bytes, at, size, frame);
            // The copy keeps each stored frame apart from later decoding into the same image.
            clip.frames.push_back(frame.copy());
        }
        return clip;
    } catch (const Failure& failure) {
        if (error) *error = failure.why;
        return std::nullopt;
    }
}

}  // namespace velt::controls
