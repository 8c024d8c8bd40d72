// A file written by the publishing command: created new (never over an existing file,
// so a key or a staged file cannot be clobbered or redirected through a planted link),
// with its permissions fixed at creation. Its content is written beside it under a
// hidden temporary name and appears under its own name only when complete and flushed
// to disk, so a failed or killed publishing run never leaves a file cut short.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/replacing_file.h"

namespace velt::release {

class OutputFile {
public:
    // Throws PublishError when the file exists or cannot be created.
    OutputFile(const std::filesystem::path& hostPath, unsigned mode);

    void Write(std::string_view bytes);
    // Flushes and puts the file in place; throws PublishError when the data may not
    // have reached disk or a file of that name appeared meanwhile. Without Close the
    // file never appears.
    void Close();

private:
    std::filesystem::path path_;
    platform::ReplacingFile file_;
};

// The whole file into a new file in one go.
void WriteNewFile(const std::filesystem::path& hostPath, std::string_view bytes, unsigned mode);

// The whole of a file no larger than maxBytes. Throws PublishError.
std::string ReadSmallFile(const std::filesystem::path& hostPath, size_t maxBytes);

}  // namespace velt::release
