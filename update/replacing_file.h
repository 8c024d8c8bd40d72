// A program file's new content, written beside it under a hidden temporary name and
// put in its place only when complete (the platform's replacing file, with the
// installer's naming ".NAME.part-XXXXXXXX" that the next update's clean-up finds).
// Until Commit the old file is untouched; if Commit is never reached the temporary
// file is removed, so a failed or interrupted write never leaves the target emptied or
// half written. Failures are UpdateError with the file's name as the user knows it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/replacing_file.h"

namespace velt::update {

// Whether the name is one that ReplacingFile gives its temporary files: left behind
// only when the process was killed while writing, and safe to remove before the next
// update.
inline bool IsReplacingTemporaryName(std::string_view fileName) {
    return platform::IsTemporaryName(platform::TemporaryNaming::kDotPart, fileName);
}

class ReplacingFile {
public:
    // target is the host path; displayName (CP949, as the user knows the file) names it
    // in error texts. A target that exists keeps its permission bits; a new file gets
    // newFileMode less the umask. Throws UpdateError when the target is a folder or
    // read-only (no write bit at all) or the temporary file cannot be created.
    ReplacingFile(std::filesystem::path target, std::string displayName, unsigned newFileMode);

    // Appends bytes; throws UpdateError (a full disk, an I/O error).
    void Write(const char* data, size_t size) { Write(std::string_view(data, size)); }
    void Write(std::string_view bytes);

    // See platform::File::StartWriteback.
    void StartWriteback() noexcept { file_.StartWriteback(); }

    // Gives the file its mode and renames it over the target; when durable, first
    // flushes the content to disk and afterwards the folder, so that a crash cannot
    // leave the name on an unwritten file. Throws UpdateError; the temporary file is
    // then gone and the target as it was.
    void Commit(bool durable = true);

private:
    [[noreturn]] void Fail(const char* what, std::error_code error);

    platform::ReplacingFile file_;
    std::string displayName_;
};

}  // namespace velt::update
