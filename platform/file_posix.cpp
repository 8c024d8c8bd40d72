/*
 * Implements the file calls on POSIX. Reads and writes interrupted by a signal are retried, and
 * errno is returned to the caller as a generic error code rather than thrown. Descriptors are
 * opened close-on-exec and owned by the File's UniqueFd, so a File must come from OpenForReading
 * or CreateNew before its other methods are used.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velt::platform {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

FileStatus FromStat(const struct stat& st) {
    FileStatus status;
    status.regular = S_ISREG(st.st_mode);
    status.folder = S_ISDIR(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    // The mask 07777 keeps the setuid, setgid, sticky and rwx bits and drops the file type.
    status.permissions = st.st_mode & 07777;
    // Seconds and nanoseconds combine into one count: 2 s and 500 ns give 2000000500.
    status.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return status;
}

// Renames without replacing a file that exists at the target (EEXIST then).
int RenameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the file system or kernel lacks RENAME_NOREPLACE; any other error,
    // EEXIST included, is the answer.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: a hard link fails the same way on an existing name.
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

}  // namespace

std::error_code StatusOf(const std::filesystem::path& path, FileStatus& status) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return LastError();
    status = FromStat(st);
    return {};
}

std::error_code LinkStatusOf(const std::filesystem::path& path, FileStatus& status) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return LastError();
    status = FromStat(st);
    return {};
}

File File::OpenForReading(const std::filesystem::path& path, std::error_code& error, bool followLinks) {
    File file;
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link.
    file.fd_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
    error = file.IsOpen() ? std::error_code() : LastError();
    return file;
}

File File::CreateNew(const std::filesystem::path& path, unsigned mode, std::error_code& error) {
    File file;
    // O_CREAT with O_EXCL fails on any name that exists, a link included.
    file.fd_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode)));
    error = file.IsOpen() ? std::error_code() : LastError();
    return file;
}

std::size_t File::Read(char* buffer, std::size_t size, std::error_code& error) {
    error.clear();
    for (;;) {
        // A read interrupted by a signal before any byte arrives is retried; 0 means end of file.
        const ssize_t got = ::read(fd_.Get(), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) {
            error = LastError();
            return 0;
        }
    }
}

std::error_code File::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_.Get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        // A write that takes no bytes would otherwise loop forever, so it is reported as a full
        // disk.
        if (written == 0) return {ENOSPC, std::generic_category()};
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code File::Status(FileStatus& status) const {
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) return LastError();
    status = FromStat(st);
    return {};
}

std::error_code File::SetPermissions(unsigned permissions) {
    if (::fchmod(fd_.Get(), static_cast<mode_t>(permissions)) != 0) return LastError();
    return {};
}

std::error_code File::Sync() {
    if (::fsync(fd_.Get()) != 0) return LastError();
    return {};
}

void File::StartWriteback() noexcept {
    // Offset 0 with length 0 covers the whole file; SYNC_FILE_RANGE_WRITE starts the writes
    // without waiting, and the result is ignored.
    if (fd_.IsOpen()) ::sync_file_range(fd_.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

std::error_code File::Close() {
    if (!fd_.IsOpen()) return {EBADF, std::generic_category()};
    if (!fd_.Close()) return LastError();
    return {};
}

void SyncFolder(const std::filesystem::path& folder) {
    // An empty path means the current folder; a read-only open of a folder is enough for fsync.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());
}

std::error_code RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replaceExisting) {
    const int renamed = replaceExisting ? ::rename(from.c_str(), to.c_str()) : RenameNoReplace(from.c_str(), to.c_str());
    if (renamed != 0) return LastError();
    return {};
}

void RemoveFile(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

std::error_code CreateUniqueFolder(const std::filesystem::path& parent, std::string_view prefix,
                                   std::filesystem::path& created) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place with random ones and creates the folder with
    // mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) return LastError();
    created = pattern;
    return {};
}

void WriteToStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        // The call is retried on EINTR; any other failure, or a write of nothing, ends the loop
        // without a report.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace velt::platform
