// The host's call-frame reader on any byte stream, handed over in pieces of any
// size. It must read the same frames and stop at the same fault however the stream
// is cut, and agree with the frame layout read straight off the whole stream:
// "VCP1", a name length of 1 to 32, name bytes 0x21 to 0x7E, a data length no
// larger than the limit, the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tmax/frame.h"

namespace {

using Reader = velt::tmax::CallFrameReader;

struct Outcome {
    std::vector<std::pair<std::string, std::string>> frames;  // service, data
    Reader::State end = Reader::State::NeedMore;
    bool operator==(const Outcome&) const = default;
};

// Feeds the stream in pieces whose sizes come from the cut pattern (1 to 256 bytes).
Outcome ReadInPieces(std::string_view stream, std::size_t limit, std::string_view cuts) {
    Reader reader(limit);
    Outcome outcome;
    std::size_t cut = 0;
    while (!stream.empty()) {
        std::size_t piece = stream.size();
        if (!cuts.empty()) {
            piece = static_cast<unsigned char>(cuts[cut++ % cuts.size()]) + 1;
            piece = std::min(piece, stream.size());
        }
        const std::size_t taken = reader.Feed(stream.data(), piece);
        FUZZ_REQUIRE(taken <= piece, "took more than it was given");
        stream.remove_prefix(taken);
        if (reader.state() == Reader::State::Complete) {
            outcome.frames.emplace_back(reader.Service(), reader.Data());
            reader.Reset();
        } else if (reader.state() != Reader::State::NeedMore) {
            FUZZ_REQUIRE(reader.Feed(stream.data(), stream.size()) == 0, "took bytes after a fault");
            outcome.end = reader.state();
            return outcome;
        } else {
            FUZZ_REQUIRE(taken == piece, "stopped taking while it still needed more");
        }
    }
    outcome.end = reader.state();
    return outcome;
}

uint32_t BigEndian(std::string_view bytes) {
    uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// The frames as the layout reads them off the whole stream.
Outcome ReadByLayout(std::string_view stream, std::size_t limit) {
    Outcome outcome;
    for (;;) {
        if (stream.empty()) return outcome;
        const std::size_t magic = std::min<std::size_t>(4, stream.size());
        if (stream.substr(0, magic) != std::string_view("VCP1").substr(0, magic)) {
            outcome.end = Reader::State::BadMagic;
            return outcome;
        }
        if (stream.size() < 5) return outcome;
        const auto nameLength = static_cast<unsigned char>(stream[4]);
        if (nameLength == 0 || nameLength > 32) {
            outcome.end = Reader::State::BadName;
            return outcome;
        }
        const std::string_view name = stream.substr(5, nameLength);
        for (char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x21 || byte > 0x7E) {
                outcome.end = Reader::State::BadName;
                return outcome;
            }
        }
        if (stream.size() < 9u + nameLength) return outcome;
        const uint32_t dataLength = BigEndian(stream.substr(5 + nameLength, 4));
        if (dataLength > limit) {
            outcome.end = Reader::State::DataTooLarge;
            return outcome;
        }
        if (stream.size() - 9 - nameLength < dataLength) return outcome;
        outcome.frames.emplace_back(std::string(name),
                                    std::string(stream.substr(9 + nameLength, dataLength)));
        stream.remove_prefix(9 + nameLength + dataLength);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    if (size < 3) return 0;
    // Byte 0: the data limit (0 to 1020 bytes); byte 1: how many cut sizes follow.
    const std::size_t limit = std::size_t{bytes[0]} * 4;
    const std::size_t cutCount = std::min<std::size_t>(bytes[1], size - 2);
    const std::string_view cuts(reinterpret_cast<const char*>(bytes) + 2, cutCount);
    const std::string_view stream(reinterpret_cast<const char*>(bytes) + 2 + cutCount,
                                  size - 2 - cutCount);

    const Outcome whole = ReadInPieces(stream, limit, {});
    FUZZ_REQUIRE(ReadInPieces(stream, limit, cuts) == whole, "the cut of the stream changed the frames");
    FUZZ_REQUIRE(ReadByLayout(stream, limit) == whole, "frames differ from the layout");
    return 0;
}
