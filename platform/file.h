// Files through our own calls: open, read, write, flush and close with the reason of a
// failure as an error code, restarted after an interrupted call, the descriptor owned.
// Callers wrap the error code in their own exception types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/unique_fd.h"

namespace velt::platform {

// What a look at a file tells.
struct FileStatus {
    bool regular = false;
    bool folder = false;
    std::uint64_t size = 0;
    // The permission bits of the file's mode (07777), 0 where the system has none.
    unsigned permissions = 0;
    // The last change of the content, in nanoseconds of the system clock.
    std::int64_t modifiedNs = 0;
};

// The status of the file the path names, following links. The error (ENOENT when
// there is no such file) says why there is none.
std::error_code StatusOf(const std::filesystem::path& path, FileStatus& status);

// The same without following a link in the last part of the path: a link is neither
// regular nor a folder.
std::error_code LinkStatusOf(const std::filesystem::path& path, FileStatus& status);

class File {
public:
    File() = default;

    // Opens for reading. Without followLinks, a link in the last part of the path is
    // refused (ELOOP).
    static File OpenForReading(const std::filesystem::path& path, std::error_code& error,
                               bool followLinks = true);

    // Creates a new file for writing with the mode less the umask: never over a name
    // that exists (EEXIST, a link included), so nothing is clobbered or redirected.
    static File CreateNew(const std::filesystem::path& path, unsigned mode, std::error_code& error);

    bool IsOpen() const { return fd_.IsOpen(); }

    // Up to size bytes; 0 at the end of the file (or with error set).
    std::size_t Read(char* buffer, std::size_t size, std::error_code& error);

    // All the bytes (ENOSPC when the system takes none).
    std::error_code WriteAll(std::string_view bytes);

    std::error_code Status(FileStatus& status) const;
    std::error_code SetPermissions(unsigned permissions);

    // Waits until the content is on disk.
    std::error_code Sync();

    // Starts writing what has been written so far to disk and returns without waiting,
    // so that a later Sync has less left to do. A hint only: nothing is reported.
    void StartWriteback() noexcept;

    // Closes; the error of a write that only the close reports.
    std::error_code Close();

private:
    UniqueFd fd_;
};

// Flushes the folder's entries (a rename done in it) to disk. Best effort: a folder
// that cannot be opened or flushed is left as it is.
void SyncFolder(const std::filesystem::path& folder);

// Renames the file from to the name to, in the same folder: over a file there when
// replaceExisting (a read-only one included, as Linux does), else EEXIST when the name
// is taken. On Windows a running program's file cannot be replaced (EACCES or EBUSY),
// and the rename is written through to disk before it returns.
std::error_code RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replaceExisting);

// Removes the file if it is there; best effort.
void RemoveFile(const std::filesystem::path& path) noexcept;

// Creates a new folder inside parent that only its owner may enter, named prefix and
// six letters or digits, and gives its path.
std::error_code CreateUniqueFolder(const std::filesystem::path& parent, std::string_view prefix,
                                   std::filesystem::path& created);

// The whole text to the process's standard error in one write where the system takes
// it whole, so that lines of several threads do not mix. Nowhere to write is no error.
void WriteToStandardError(std::string_view text);

}  // namespace velt::platform
