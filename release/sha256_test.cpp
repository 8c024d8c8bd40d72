/*
 * Checks Sha256Hex against fixed expected digests, among them an empty input and one with a zero
 * byte. It also checks that feeding the running hash in pieces gives the digest of the whole, and
 * that it refuses input once finished.
 */
#include "release/sha256.h"

#include <string>

#include <gtest/gtest.h>

namespace velt::release {
namespace {

TEST(Sha256Test, KnownDigests) {
    struct Case {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string("\x00\xff", 2), "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.hex) << c.hex;
}

TEST(Sha256Test, PiecesGiveTheSameDigestAsTheWhole) {
    std::string content;
    // 200000 bytes are fed in 4099-byte steps: 48 full pieces and a last one of 3248 bytes, which
    // substr clamps, so the pieces never line up with SHA-256's 64-byte blocks.
    for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>(i * 7 % 251));
    const std::string whole = Sha256Hex(content);

    Sha256 pieces;
    for (size_t at = 0; at < content.size(); at += 4099)
        pieces.Update(std::string_view(content).substr(at, 4099));
    EXPECT_EQ(pieces.FinishHex(), whole);
    EXPECT_THROW(pieces.Update("x"), CryptoError);
}

}  // namespace
}  // namespace velt::release
