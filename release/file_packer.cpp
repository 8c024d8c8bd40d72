#include "release/file_packer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw PublishError("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    struct stat Stat() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw PublishError("cannot read " + path_.string());
        return st;
    }

    size_t Read(char* buffer, size_t size) {
        for (;;) {
            ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR)
                throw PublishError("cannot read " + path_.string() + ": " + std::strerror(errno));
        }
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

bool SameFileState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

PackedFile PackFile(const std::filesystem::path& source, const std::filesystem::path& copyPath,
                    const std::filesystem::path& archivePath, uint64_t maxArchiveSize,
                    const PackProgress& progress) {
    InputFile in(source);
    const struct stat before = in.Stat();
    const uint64_t total = static_cast<uint64_t>(before.st_size);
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
    if (!SameFileState(before, in.Stat()) || packed.contentSize != total)
        throw PublishError(source.string() + " changed while it was being published");
    copy.Close();
    archive.Close();
    packed.sha256Hex = hash.FinishHex();
    return packed;
}

}  // namespace velt::release
