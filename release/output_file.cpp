/*
 * Wraps platform::ReplacingFile as a create-only writer: the constructor creates the file without
 * replacing, Write appends, and Close flushes and then commits, with each failure rethrown as
 * PublishError carrying the path and the system message. ReadSmallFile reads a whole file in
 * 4096-byte chunks.
 */
#include "release/output_file.h"

#include <fstream>

#include "release/publish_error.h"

namespace velt::release {

namespace {

std::string SystemError(const std::string& what, const std::filesystem::path& path, std::error_code error) {
    return what + " " + path.string() + ": " + error.message();
}

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& hostPath, unsigned mode) : path_(hostPath) {
    platform::ReplacingFile::Options options;
    options.newFileMode = mode;
    // Creation fails when the name is already taken, rather than overwriting it.
    options.replaceExisting = false;
    std::error_code error;
    file_ = platform::ReplacingFile::Create(hostPath, options, error);
    if (error) throw PublishError(SystemError("cannot create", hostPath, error));
}

void OutputFile::Write(std::string_view bytes) {
    if (std::error_code error = file_.Append(bytes)) throw PublishError(SystemError("cannot write", path_, error));
}

void OutputFile::Close() {
    if (std::error_code error = file_.Finish()) throw PublishError(SystemError("cannot write", path_, error));
    // Commit runs only after Finish succeeded, so data that may not be on disk never appears under
    // its name.
    if (std::error_code error = file_.Commit()) throw PublishError(SystemError("cannot create", path_, error));
}

void WriteNewFile(const std::filesystem::path& hostPath, std::string_view bytes, unsigned mode) {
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
        // Checked after each chunk, so a file of exactly maxBytes passes and one byte more is
        // refused, after at most one chunk past the limit.
        if (content.size() > maxBytes)
            throw PublishError(hostPath.string() + " is larger than expected");
    }
    if (in.bad()) throw PublishError("cannot read " + hostPath.string());
    return content;
}

}  // namespace velt::release
