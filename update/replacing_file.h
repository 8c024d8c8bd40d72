// A file's new content, written beside it under a hidden temporary name and put in
// its place only when complete (flushed to disk, then renamed over it). Until Commit
// the old file is untouched; if Commit is never reached the temporary file is removed,
// so a failed or interrupted write never leaves the target emptied or half written.
// (A process killed mid-write leaves only the hidden temporary file behind.)
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace velt::update {

// Whether the name is one that ReplacingFile gives its temporary files (".", the
// target's name, ".part-" and eight letters or digits): left behind only when the
// process was killed while writing, and safe to remove before the next update.
bool IsReplacingTemporaryName(std::string_view fileName);

class ReplacingFile {
public:
    // target is the host path; displayName (CP949, as the user knows the file) names it
    // in error texts. A target that exists keeps its permission bits; a new file gets
    // newFileMode less the umask. Throws UpdateError when the target is a folder or
    // read-only (no write bit at all) or the temporary file cannot be created.
    ReplacingFile(std::filesystem::path target, std::string displayName, mode_t newFileMode);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends bytes; throws UpdateError (a full disk, an I/O error).
    void Write(const char* data, size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

    // Starts writing what has been written so far to disk and returns without waiting
    // for it, so that the flush of a durable Commit has less left to do. A hint only:
    // nothing is reported.
    void StartWriteback() noexcept;

    // Gives the file its mode and renames it over the target; when durable, first
    // flushes the content to disk and afterwards the folder, so that a crash cannot
    // leave the name on an unwritten file. Throws UpdateError; the temporary file is
    // then gone and the target as it was.
    void Commit(bool durable = true);

private:
    void Discard() noexcept;
    [[noreturn]] void Fail(const char* what, int error);

    std::filesystem::path target_;
    std::filesystem::path tempPath_;
    std::string displayName_;
    int fd_ = -1;
    mode_t keepMode_ = 0;
    bool keepExistingMode_ = false;
};

}  // namespace velt::update
