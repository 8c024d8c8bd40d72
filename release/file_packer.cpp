#include "release/file_packer.h"

#include <vector>

#include "platform/file.h"
#include "release/deflater.h"
#include "release/output_file.h"
#include "release/publish_error.h"
#include "release/sha256.h"

namespace velt::release {

namespace {

constexpr size_t kChunk = 1 << 16;

class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path) : path_(path) {
        std::error_code error;
        file_ = platform::File::OpenForReading(path, error);
        if (error) throw PublishError("cannot read " + path.string() + ": " + error.message());
    }

    platform::FileStatus Status() const {
        platform::FileStatus status;
        if (file_.Status(status)) throw PublishError("cannot read " + path_.string());
        return status;
    }

    size_t Read(char* buffer, size_t size) {
        std::error_code error;
        const size_t got = file_.Read(buffer, size, error);
        if (error) throw PublishError("cannot read " + path_.string() + ": " + error.message());
        return got;
    }

private:
    std::filesystem::path path_;
    platform::File file_;
};

bool SameFileState(const platform::FileStatus& a, const platform::FileStatus& b) {
    return a.size == b.size && a.modifiedNs == b.modifiedNs;
}

}  // namespace

PackedFile PackFile(const std::filesystem::path& source, const std::filesystem::path& copyPath,
                    const std::filesystem::path& archivePath, uint64_t maxArchiveSize,
                    const PackProgress& progress) {
    InputFile in(source);
    const platform::FileStatus before = in.Status();
    const uint64_t total = before.size;
    OutputFile copy(copyPath, 0644);
    OutputFile archive(archivePath, 0644);
    Sha256 hash;
    Deflater deflater;
    PackedFile packed;

    auto toArchive = [&](std::string_view piece) {
        packed.archiveSize += piece.size();
        if (packed.archiveSize > maxArchiveSize)
            throw PublishError(source.string() + ": its archive is larger than " +
                               std::to_string(maxArchiveSize) +
                               " bytes, more than the eight-digit length of a download "
                               "can carry");
        archive.Write(piece);
    };

    std::vector<char> buffer(kChunk);
    for (;;) {
        size_t got = in.Read(buffer.data(), buffer.size());
        std::string_view piece(buffer.data(), got);
        hash.Update(piece);
        copy.Write(piece);
        deflater.Feed(piece, got == 0, toArchive);
        packed.contentSize += got;
        if (progress) progress(packed.contentSize, total);
        if (got == 0) break;
    }
    if (!SameFileState(before, in.Status()) || packed.contentSize != total)
        throw PublishError(source.string() + " changed while it was being published");
    copy.Close();
    archive.Close();
    packed.sha256Hex = hash.FinishHex();
    return packed;
}

}  // namespace velt::release
