/*
 * Wraps the platform replacing file. The constructor creates the hidden temporary file beside the
 * target, Write appends to it, and Commit finishes it and renames it over the target. Every
 * platform error goes through Fail, which drops the temporary file and throws UpdateError naming
 * the file as the user knows it.
 */
#include "update/replacing_file.h"

#include "update/update_error.h"

namespace velt::update {

ReplacingFile::ReplacingFile(std::filesystem::path target, std::string displayName, unsigned newFileMode)
    : displayName_(std::move(displayName)) {
    platform::ReplacingFile::Options options;
    options.naming = platform::TemporaryNaming::kDotPart;
    options.newFileMode = newFileMode;
    // A read-only program file is not replaced, as it could not be overwritten.
    options.refuseReadOnlyTarget = true;
    std::error_code error;
    file_ = platform::ReplacingFile::Create(std::move(target), options, error);
    if (error) Fail("Cannot create file", error);
}

void ReplacingFile::Fail(const char* what, std::error_code error) {
    // Abandoning before the throw removes the temporary file, so the target stays as it was.
    file_.Abandon();
    throw UpdateError(std::string(what) + " \"" + displayName_ + "\". " + error.message());
}

void ReplacingFile::Write(std::string_view bytes) {
    if (std::error_code error = file_.Append(bytes)) Fail("Cannot write file", error);
}

void ReplacingFile::Commit(bool durable) {
    if (std::error_code error = file_.Finish(durable)) Fail("Cannot write file", error);
    // Only the rename is left.
    if (std::error_code error = file_.Commit(durable)) Fail("Cannot create file", error);
}

}  // namespace velt::update
