#include "release/deflater.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velt::release {
namespace {

// The whole input at once through zlib's own one-shot call, at the same level.
std::string OneShot(const std::string& input) {
    uLongf length = compressBound(input.size());
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(input.data()), input.size(), Z_BEST_COMPRESSION),
              Z_OK);
    out.resize(length);
    return out;
}

// However the input is cut and however small the output pieces, the stream is the
// one zlib makes of the whole input, and the sink sees it in order.
TEST(DeflaterTest, PiecesMakeTheSameStreamAsTheWhole) {
    std::mt19937 random(7);
    std::string input;
    for (int i = 0; i < 300000; ++i) input.push_back(i % 3 == 0 ? static_cast<char>(random()) : 'v');
    struct Case {
        std::size_t inputPiece;
        std::size_t outputChunk;
    } cases[] = {{input.size(), 64 * 1024}, {1, 16}, {4096, 1}, {65536, 256 * 1024}, {0, 64 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputPiece) + " / " + std::to_string(c.outputChunk));
        Deflater deflater(c.outputChunk);
        std::string stream;
        std::size_t largestPiece = 0;
        const auto sink = [&](std::string_view piece) {
            stream.append(piece);
            largestPiece = std::max(largestPiece, piece.size());
        };
        if (c.inputPiece > 0)
            for (std::size_t at = 0; at < input.size(); at += c.inputPiece)
                deflater.Feed(std::string_view(input).substr(at, c.inputPiece), false, sink);
        deflater.Feed(c.inputPiece > 0 ? std::string_view() : std::string_view(input), true, sink);
        EXPECT_EQ(stream, OneShot(input));
        EXPECT_EQ(deflater.TotalOut(), stream.size());
        EXPECT_LE(largestPiece, c.outputChunk);
        EXPECT_THROW(deflater.Feed("more", true, sink), DeflateError);
    }
}

TEST(DeflaterTest, ASinkThatThrowsStopsTheCompression) {
    Deflater deflater(16);
    int pieces = 0;
    EXPECT_THROW(deflater.Feed(std::string(10000, 'x'), true,
                               [&](std::string_view) {
                                   if (++pieces == 2) throw std::runtime_error("full");
                               }),
                 std::runtime_error);
    EXPECT_EQ(pieces, 2);
}

}  // namespace
}  // namespace velt::release
