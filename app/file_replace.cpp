#include "app/file_replace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velt::app {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Temporaries that an earlier write of the same file left when the process was killed
// in the middle of it: "." + name + "." + mkstemp's six letters and digits.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name) {
    const std::string prefix = "." + name + ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string found = entry.path().filename().string();
        if (found.size() != prefix.size() + 6 || found.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(found.begin() + static_cast<std::ptrdiff_t>(prefix.size()), found.end(),
                         [](unsigned char c) { return std::isalnum(c) != 0; }))
            continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

// Whether the file is a regular file holding exactly the content.
bool HoldsContent(const std::filesystem::path& hostPath, std::string_view content) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::size_t>(st.st_size) == content.size();
    std::string held(same ? content.size() + 1 : 0, '\0');
    std::size_t got = 0;
    while (same) {
        const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got == held.size()) break;  // longer than it said: not the same
    }
    ::close(fd);
    return same && got == content.size() && std::string_view(held.data(), got) == content;
}

}  // namespace

std::error_code ReplaceFileContent(const std::filesystem::path& hostPath, std::string_view content) {
    const std::filesystem::path folder = hostPath.parent_path().empty() ? "." : hostPath.parent_path();
    // Settings are written on every run and rarely change: a file that holds the
    // content already is left as it is, which saves two flushes to disk.
    if (HoldsContent(hostPath, content)) {
        RemoveStaleTemporaries(folder, hostPath.filename().string());
        return {};
    }
    // A hidden name, so that a directory search never lists a leftover.
    std::string temp = (folder / ("." + hostPath.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return LastError();

    struct stat old {};
    mode_t mode = ::stat(hostPath.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();

    std::error_code err;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, content) || ::fsync(fd) != 0) err = LastError();
    if (::close(fd) != 0 && !err) err = LastError();
    if (!err && ::rename(temp.c_str(), hostPath.c_str()) != 0) err = LastError();
    if (err) {
        ::unlink(temp.c_str());
        return err;
    }
    RemoveStaleTemporaries(folder, hostPath.filename().string());
    // The rename itself must reach the disk too.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace velt::app
