// velt-bench-content FILE SIZE [SEED]: writes SIZE bytes of program-like content to
// FILE. The content is what an update really carries: a mix of incompressible blocks
// (packed resources), text (messages, symbol names), machine-code-like records (small
// opcodes with mostly-zero operands) and padding, so that zlib shrinks it to roughly
// half, as it does a real executable. The same SEED gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t kBlock = 4096;

// xorshift64*: fast, and the same on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

private:
    uint64_t state_;
};

constexpr std::string_view kWords[] = {
    "auction", "bid",    "lot",     "price",  "seller", "buyer",   "office", "terminal",
    "update",  "server", "archive", "file",   "record", "session", "error",  "connect",
    "TForm",   "Create", "Destroy", "Paint",  "Grid",   "Cells",   "Row",    "Column",
    "System",  "Classes", "SysUtils", "Windows", "Messages", "Controls", "0x", "\r\n"};

void RandomBlock(Random& random, unsigned char* out) {
    for (std::size_t i = 0; i < kBlock; i += 8) {
        const uint64_t value = random.Next();
        for (int b = 0; b < 8; ++b) out[i + b] = static_cast<unsigned char>(value >> (8 * b));
    }
}

void TextBlock(Random& random, unsigned char* out) {
    std::size_t i = 0;
    while (i < kBlock) {
        const std::string_view word = kWords[random.Below(std::size(kWords))];
        for (std::size_t k = 0; k < word.size() && i < kBlock; ++k) out[i++] = word[k];
        if (i < kBlock) out[i++] = random.Below(6) == 0 ? '.' : ' ';
    }
}

void CodeBlock(Random& random, unsigned char* out) {
    static constexpr unsigned char kOpcodes[] = {0x8B, 0x89, 0xE8, 0xFF, 0x55, 0x5D, 0xC3, 0x83,
                                                 0x74, 0x75, 0x33, 0x50, 0x68, 0x6A, 0x8D, 0x0F};
    std::size_t i = 0;
    while (i < kBlock) {
        out[i++] = kOpcodes[random.Below(sizeof kOpcodes)];
        if (i < kBlock) out[i++] = static_cast<unsigned char>(random.Below(64));
        // An operand: a small offset or an address whose high bytes repeat.
        const uint64_t operand = random.Next();
        const int width = random.Below(3) == 0 ? 4 : 1;
        for (int b = 0; b < width && i < kBlock; ++b)
            out[i++] = b < 2 ? static_cast<unsigned char>(operand >> (8 * b)) : 0x40;
    }
}

void PaddingBlock(Random& random, unsigned char* out) {
    const unsigned char fill = random.Below(4) == 0 ? 0xCC : 0x00;
    for (std::size_t i = 0; i < kBlock; ++i) out[i] = fill;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: velt-bench-content FILE SIZE [SEED]\n");
        return 2;
    }
    const uint64_t size = std::strtoull(argv[2], nullptr, 10);
    Random random(argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> block(kBlock);
    for (uint64_t done = 0; done < size; done += kBlock) {
        // The mix: 25% packed, 30% text, 30% code, 15% padding.
        const unsigned kind = random.Below(20);
        if (kind < 5) RandomBlock(random, block.data());
        else if (kind < 11) TextBlock(random, block.data());
        else if (kind < 17) CodeBlock(random, block.data());
        else PaddingBlock(random, block.data());
        const std::size_t length = static_cast<std::size_t>(std::min<uint64_t>(kBlock, size - done));
        if (std::fwrite(block.data(), 1, length, file) != length) {
            std::perror(argv[1]);
            return 1;
        }
    }
    if (std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
