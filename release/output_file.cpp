#include "release/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "release/publish_error.h"

namespace velt::release {

namespace {

std::string SystemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& hostPath, mode_t mode) : path_(hostPath) {
    fd_ = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd_ < 0) throw PublishError(SystemError("cannot create", hostPath));
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw PublishError(SystemError("cannot write", path_));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void OutputFile::Close() {
    int fd = fd_;
    fd_ = -1;
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed) throw PublishError(SystemError("cannot write", path_));
}

void WriteNewFile(const std::filesystem::path& hostPath, std::string_view bytes, mode_t mode) {
    OutputFile file(hostPath, mode);
    file.Write(bytes);
    file.Close();
}

std::string ReadSmallFile(const std::filesystem::path& hostPath, size_t maxBytes) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) throw PublishError("cannot read " + hostPath.string());
    std::string content;
    char buffer[4096];
    while (in) {
        in.read(buffer, sizeof buffer);
        content.append(buffer, static_cast<size_t>(in.gcount()));
        if (content.size() > maxBytes)
            throw PublishError(hostPath.string() + " is larger than expected");
    }
    if (in.bad()) throw PublishError("cannot read " + hostPath.string());
    return content;
}

}  // namespace velt::release
