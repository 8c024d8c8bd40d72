// Installing a file from an update archive of any bytes. Either the archive is
// exactly one complete zlib stream and the file then holds what zlib itself inflates
// from it, or the install fails and the old file is left as it was; a temporary
// file is never left behind.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/winpath.h"
#include "update/inflate_file.h"

namespace {

constexpr std::size_t kMaxContent = 4 << 20;

// zlib's own reading of the bytes as one whole stream: the content, or nothing when
// the bytes are not exactly one complete stream (or inflate past kMaxContent).
std::optional<std::string> ReferenceInflate(std::string_view archive, bool& tooLarge) {
    tooLarge = false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data()));
    stream.avail_in = static_cast<uInt>(archive.size());
    std::string content;
    int result = Z_OK;
    while (result == Z_OK) {
        char chunk[16384];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        content.append(chunk, sizeof chunk - stream.avail_out);
        if (content.size() > kMaxContent) {
            tooLarge = true;
            break;
        }
    }
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return content;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Setup {
    std::filesystem::path folder;
    Setup() {
        velt::fuzz::ScratchDrive();
        folder = velt::platform::HostPath("C:\\Kelm\\bin\\au");
        std::filesystem::create_directories(folder);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    const std::string_view archive(reinterpret_cast<const char*>(bytes), size);
    bool tooLarge = false;
    const std::optional<std::string> expected = ReferenceInflate(archive, tooLarge);
    if (tooLarge) return 0;  // an inflate bomb: not this target's concern

    velt::fuzz::WriteWholeFile(setup->folder / "VeltAuct.exe", "old program");
    bool installed = true;
    try {
        const uint64_t size = velt::update::InflateArchive(archive, "C:\\Kelm\\bin\\au\\VeltAuct.exe");
        FUZZ_REQUIRE(expected && size == expected->size(), "installed size");
    } catch (const std::exception&) {
        installed = false;
    }
    const std::string now = ReadWhole(setup->folder / "VeltAuct.exe");
    FUZZ_REQUIRE(installed == expected.has_value(), installed ? "installed what zlib refuses"
                                                              : "refused a whole zlib stream");
    FUZZ_REQUIRE(now == (installed ? *expected : std::string("old program")), "installed content");
    for (const auto& entry : std::filesystem::directory_iterator(setup->folder)) {
        const std::string name = entry.path().filename().string();
        FUZZ_REQUIRE(name.front() != '.', "temporary file left behind: " + name);
    }
    return 0;
}
