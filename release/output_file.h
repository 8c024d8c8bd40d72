// A file written by the publishing command: created new (never over an existing file,
// so a key or a staged file cannot be clobbered or redirected through a planted link),
// with its permissions fixed at creation, and flushed to disk before it is closed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace velt::release {

class OutputFile {
public:
    // Throws PublishError when the file exists or cannot be created.
    OutputFile(const std::filesystem::path& hostPath, mode_t mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes);
    // Flushes and closes; throws PublishError when the data may not have reached disk.
    void Close();

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// The whole file into a new file in one go.
void WriteNewFile(const std::filesystem::path& hostPath, std::string_view bytes, mode_t mode);

// The whole of a file no larger than maxBytes. Throws PublishError.
std::string ReadSmallFile(const std::filesystem::path& hostPath, size_t maxBytes);

}  // namespace velt::release
