// Each file of the release folder compressed once per version into its archive (one
// zlib stream at the best compression) with the SHA-256 of its content. Requests for
// the same file at the same time share one compression: the later ones wait for the
// first. A file whose name, size, times or identity changed is compressed anew, and
// a file that changes while it is compressed is never served.
//
// An archive is kept in a scratch file of its own (an unnamed file in the temporary
// folder, else an anonymous memory file), not in the host's memory: the page cache
// holds it, and replies send it from there with sendfile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "server/file_region.h"

namespace velt::server {

// What identifies one version of a file: a file that keeps all of these across a
// read was not written to meanwhile.
struct FileVersion {
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // last-write time, nanoseconds since 1970
    // Last change of content or attributes: moves also when a copy sets the
    // last-write time back after writing.
    int64_t changedNs = 0;
    uint64_t device = 0;     // which file: another under the same name is another version
    uint64_t inode = 0;
    bool operator==(const FileVersion&) const = default;
};

// The file kept changing while it was compressed, each time it was tried: it is still
// being written, and no snapshot of it is ever served.
class FileBeingWritten : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Archive {
    FileVersion version;           // the file as it was read
    std::string sha256Hex;         // lowercase hexadecimal SHA-256 of the content
    bool tooLarge = false;         // the stream would exceed the limit; no bytes kept
    uint64_t size = 0;             // the length of the zlib stream
    std::shared_ptr<const FileRegion> zlib;  // the zlib stream (null when tooLarge)
};

class ArchiveCache {
public:
    // Streams longer than maxArchiveBytes are not kept (tooLarge).
    explicit ArchiveCache(std::size_t maxArchiveBytes);

    // The archive of the file at path (a regular file, never followed through a
    // symbolic link) for the version the caller saw. Throws FileBeingWritten when the
    // file changed during each of a few compressions, std::runtime_error when it
    // cannot be read.
    std::shared_ptr<const Archive> Get(const std::string& name, const std::filesystem::path& path,
                                       const FileVersion& seen);

    // The archive of that version when it is made already; null when it is not (never
    // asked for, still being made, or failed). Never waits and never reads the file.
    std::shared_ptr<const Archive> Ready(const std::string& name, const FileVersion& seen);

    // Drops the archives of files no longer listed.
    void Keep(const std::set<std::string>& names);

    // How many compressions have run.
    uint64_t CompressionCount() const { return compressions_.load(); }

private:
    std::shared_ptr<const Archive> Compress(const std::filesystem::path& path);

    struct Entry {
        FileVersion version;
        std::shared_future<std::shared_ptr<const Archive>> archive;
        uint64_t generation = 0;  // tells this compression from a later one
    };
    std::size_t maxArchiveBytes_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    uint64_t generation_ = 0;
    std::atomic<uint64_t> compressions_{0};
};

// The version of the file as the folder listing shows it, never following a link.
FileVersion VersionOf(const struct stat& status);

}  // namespace velt::server
