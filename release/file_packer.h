// One pass over a program file: its copy for the release folder, the SHA-256 of its
// content and its update archive (the whole content as one zlib stream at the best
// compression).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velt::release {

// The binary payload that carries an archive gives its length in eight digits.
constexpr uint64_t kMaxArchiveSize = 99'999'999;

struct PackedFile {
    std::string sha256Hex;
    uint64_t contentSize = 0;
    uint64_t archiveSize = 0;
};

// Called now and then with the bytes read so far and the file's size.
using PackProgress = std::function<void(uint64_t done, uint64_t total)>;

// Creates copyPath and archivePath, neither of which may exist. Throws PublishError
// when the source cannot be read, a target cannot be written, the source changes
// while it is read, or the archive grows past maxArchiveSize; the targets may then
// be left half written, for the caller to remove.
PackedFile PackFile(const std::filesystem::path& source, const std::filesystem::path& copyPath,
                    const std::filesystem::path& archivePath, uint64_t maxArchiveSize,
                    const PackProgress& progress);

}  // namespace velt::release
