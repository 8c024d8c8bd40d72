/*
 * Compresses release files into zlib streams held in scratch files and caches one archive per file
 * name and version. Get publishes a shared future under the mutex before compressing outside it,
 * so concurrent callers for the same version wait on one compression; Ready polls that future
 * without blocking, and Keep prunes names. Compress feeds chunks of the file to the SHA-256 digest
 * and the deflater, whose output the keep callback appends to a ScratchFile until the size limit
 * is passed, and it retries when fstat shows the file changed during the read.
 */
#include "server/archive_cache.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "release/deflater.h"
#include "release/sha256.h"

namespace velt::server {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kWriteChunk = 256 << 10;
// A file changing while it is read is read again, a few times at most.
constexpr int kReadAttempts = 3;

// Where an archive is written as it is made: an unnamed file in the temporary folder
// (page cache, written back to disk under memory pressure), else an anonymous memory
// file. Gone with its last descriptor.
class ScratchFile {
public:
    // O_TMPFILE makes a file with no name in the temporary folder; when that folder is unknown or
    // the flag is refused, memfd_create is tried, and construction throws only when both fail.
    ScratchFile() {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        if (!ec) fd_.Reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!fd_) fd_.Reset(::memfd_create("velt-archive", MFD_CLOEXEC));
        if (!fd_) throw std::runtime_error(std::string("no scratch file for an archive: ") + std::strerror(errno));
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // write may take fewer bytes than asked, so the loop advances by what was written and retries
    // after EINTR; length_ keeps the running total for Keep.
    void Append(const unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            const ssize_t written = ::write(fd_.Get(), bytes, count);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0)
                throw std::runtime_error(std::string("cannot write an archive: ") + std::strerror(errno));
            bytes += written;
            count -= static_cast<std::size_t>(written);
            length_ += static_cast<uint64_t>(written);
        }
    }

    // The whole file as a region; the scratch file lets go of its descriptor.
    std::shared_ptr<const FileRegion> Keep() {
        // Afterwards this object holds no descriptor, so it is called once, after the last Append.
        return std::make_shared<const FileRegion>(std::move(fd_), 0, length_);
    }

private:
    platform::UniqueFd fd_;
    uint64_t length_ = 0;
};

// Reads errno when it is built, so it must be made right after the failing call.
std::runtime_error ReadError(const std::filesystem::path& path) {
    return std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

// Times are folded into nanoseconds: 5 s and 250 ns give 5000000250.
FileVersion VersionOf(const struct stat& status) {
    return FileVersion{static_cast<uint64_t>(status.st_size),
                       static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                       static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec,
                       static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

ArchiveCache::ArchiveCache(std::size_t maxArchiveBytes) : maxArchiveBytes_(maxArchiveBytes) {}

std::shared_ptr<const Archive> ArchiveCache::Get(const std::string& name,
                                                 const std::filesystem::path& path,
                                                 const FileVersion& seen) {
    std::optional<std::promise<std::shared_ptr<const Archive>>> maker;
    std::shared_future<std::shared_ptr<const Archive>> archive;
    uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(name);
        // An entry for another version is replaced; callers already waiting keep their own copy of
        // its future.
        if (found != entries_.end() && found->second.version == seen) {
            archive = found->second.archive;
        } else {
            maker.emplace();
            archive = maker->get_future().share();
            // A fresh generation lets this compression's completion below touch only its own
            // entry, not one a later request put in its place.
            generation = ++generation_;
            entries_[name] = Entry{seen, archive, generation};
        }
    }
    if (maker) {
        try {
            auto made = Compress(path);
            {
                // The file may have changed since it was listed: file the archive
                // under the version actually read.
                const std::lock_guard lock(mutex_);
                const auto found = entries_.find(name);
                // Refiling under made->version means a later request still carrying the listing's
                // older version misses and compresses again.
                if (found != entries_.end() && found->second.generation == generation)
                    found->second.version = made->version;
            }
            maker->set_value(std::move(made));
        } catch (...) {
            maker->set_exception(std::current_exception());
            // A failure is not kept: the next request tries again.
            const std::lock_guard lock(mutex_);
            const auto found = entries_.find(name);
            // An entry with another generation belongs to a newer request and is left alone.
            if (found != entries_.end() && found->second.generation == generation) entries_.erase(found);
        }
    }
    // Every caller sharing the future gets the same archive, or has the stored exception rethrown.
    return archive.get();
}

std::shared_ptr<const Archive> ArchiveCache::Ready(const std::string& name, const FileVersion& seen) {
    std::shared_future<std::shared_ptr<const Archive>> archive;
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(name);
        if (found == entries_.end() || !(found->second.version == seen)) return nullptr;
        archive = found->second.archive;
    }
    // A zero wait only polls the state, so Ready never blocks on a compression still running.
    if (archive.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    try {
        return archive.get();
    } catch (...) {
        return nullptr;  // a failed compression: the full request tries again
    }
}

void ArchiveCache::Keep(const std::set<std::string>& names) {
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& entry) { return !names.contains(entry.first); });
}

std::shared_ptr<const Archive> ArchiveCache::Compress(const std::filesystem::path& path) {
    for (int attempt = 1;; ++attempt) {
        // Each attempt opens the path again, so a file replaced under the same name is read anew.
        const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file) throw ReadError(path);
        struct stat before {};
        if (::fstat(file.Get(), &before) != 0) throw ReadError(path);
        if (!S_ISREG(before.st_mode)) throw std::runtime_error("not a regular file: " + path.string());
        // Counts every attempt, retries included.
        ++compressions_;

        auto archive = std::make_shared<Archive>();
        archive->version = VersionOf(before);
        release::Sha256 digest;
        release::Deflater deflater(kWriteChunk);
        ScratchFile stream;
        std::vector<char> chunk(kReadChunk);
        bool tooLarge = false;
        // Past the limit nothing more is kept, and no more of the file is read.
        const auto keep = [&](std::string_view piece) {
            if (tooLarge || deflater.TotalOut() > maxArchiveBytes_) {
                tooLarge = true;
                return;
            }
            stream.Append(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        };
        for (bool ended = false; !ended && !tooLarge;) {
            const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                throw ReadError(path);
            }
            const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
            digest.Update(piece);
            // A read of 0 bytes marks this last Feed as the end of the input.
            ended = got == 0;
            deflater.Feed(piece, ended, keep);
        }

        struct stat after {};
        if (::fstat(file.Get(), &after) != 0) throw ReadError(path);
        if (!(VersionOf(after) == archive->version)) {
            // Retries from a fresh open while attempts remain; with three attempts, a third change
            // throws.
            if (attempt < kReadAttempts) continue;
            // A snapshot of a file that is still being copied in would install a
            // cut-short program: refuse it until the file holds still.
            throw FileBeingWritten(path.string() + " changed while it was compressed, " +
                                   std::to_string(kReadAttempts) + " times: it is still being written");
        }

        archive->sha256Hex = digest.FinishHex();
        archive->version = VersionOf(after);
        if (tooLarge) {
            archive->tooLarge = true;
        } else {
            archive->size = deflater.TotalOut();
            // Hands the scratch file's descriptor to the archive; a too-large archive keeps
            // neither bytes nor size.
            archive->zlib = stream.Keep();
        }
        return archive;
    }
}

}  // namespace velt::server
