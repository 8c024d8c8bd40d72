#include "update/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/update_error.h"

namespace velt::update {

namespace {

std::string ErrorText(const char* what, const std::string& name, int error) {
    return std::string(what) + " \"" + name + "\". " + std::strerror(error);
}

constexpr std::string_view kTemporaryMark = ".part-";
constexpr std::size_t kSuffixLength = 8;

// A suffix unlikely to meet another writer's; O_EXCL settles any meeting anyway.
std::string RandomSuffix() {
    thread_local std::mt19937 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uniform_int_distribution<int> pick(0, 35);
    std::string text;
    for (std::size_t i = 0; i < kSuffixLength; ++i) text.push_back(digits[pick(generator)]);
    return text;
}

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the rename is durable once its folder is; best effort
    ::close(fd);
}

}  // namespace

bool IsReplacingTemporaryName(std::string_view fileName) {
    const std::size_t minimum = 1 + 1 + kTemporaryMark.size() + kSuffixLength;  // ".x.part-12345678"
    if (fileName.size() < minimum || fileName.front() != '.') return false;
    const std::string_view suffix = fileName.substr(fileName.size() - kSuffixLength);
    const std::string_view mark =
        fileName.substr(fileName.size() - kSuffixLength - kTemporaryMark.size(), kTemporaryMark.size());
    return mark == kTemporaryMark && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
           });
}

ReplacingFile::ReplacingFile(std::filesystem::path target, std::string displayName,
                             mode_t newFileMode)
    : target_(std::move(target)), displayName_(std::move(displayName)) {
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) Fail("Cannot create file", EISDIR);
        // A read-only program file is not replaced, as it could not be overwritten.
        if ((old.st_mode & 0222) == 0) Fail("Cannot create file", EACCES);
        keepMode_ = old.st_mode & 07777;
        keepExistingMode_ = true;
    }
    // Hidden (leading "."), so the folder's inventory never lists it.
    // The name is cut so that the suffix still fits the file system's 255 bytes.
    const std::string base = "." + target_.filename().string().substr(0, 200) + std::string(kTemporaryMark);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_.parent_path() / (base + RandomSuffix());
        // The kernel applies the umask to newFileMode.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
        if (fd_ >= 0) {
            tempPath_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) Fail("Cannot create file", errno);
    }
    Fail("Cannot create file", EEXIST);
}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

void ReplacingFile::Fail(const char* what, int error) {
    Discard();
    throw UpdateError(ErrorText(what, displayName_, error));
}

void ReplacingFile::Write(const char* data, size_t size) {
    if (fd_ < 0) Fail("Cannot write file", EBADF);
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write file", errno);
        }
        if (n == 0) Fail("Cannot write file", ENOSPC);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void ReplacingFile::StartWriteback() noexcept {
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void ReplacingFile::Commit(bool durable) {
    if (fd_ < 0) Fail("Cannot write file", EBADF);
    if (keepExistingMode_ && ::fchmod(fd_, keepMode_) != 0) Fail("Cannot write file", errno);
    if (durable && ::fsync(fd_) != 0) Fail("Cannot write file", errno);
    if (::close(fd_) != 0) {
        fd_ = -1;
        Fail("Cannot write file", errno);
    }
    fd_ = -1;
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) Fail("Cannot create file", errno);
    tempPath_.clear();
    if (durable) SyncFolder(target_.parent_path());
}

}  // namespace velt::update
