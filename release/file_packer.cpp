#include "release/file_packer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <zlib.h>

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

class Deflater {
public:
    Deflater() {
        if (deflateInit(&stream_, Z_BEST_COMPRESSION) != Z_OK)
            throw PublishError("cannot start zlib compression");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses the input (all of it) and hands each piece of output to the sink.
    template <typename Sink>
    void Feed(std::string_view input, bool finish, Sink&& sink) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        char out[kChunk];
        int result;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(out);
            stream_.avail_out = sizeof out;
            result = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) throw PublishError("zlib compression failed");
            sink(std::string_view(out, sizeof out - stream_.avail_out));
        } while (stream_.avail_out == 0 || (finish && result != Z_STREAM_END));
    }

private:
    z_stream stream_{};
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
