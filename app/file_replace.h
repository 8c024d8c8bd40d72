// Replacing a whole file so that a crash or a full disk never leaves it half written:
// the new content goes to a temporary file beside it, is flushed to disk and then
// renamed over the old one.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velt::app {

// Writes the content as the file's new content. The file keeps its permission bits
// (a new file gets the usual ones). On failure the old file is untouched and the
// error code tells why; nothing is thrown. A file that holds exactly the content
// already is not written again.
std::error_code ReplaceFileContent(const std::filesystem::path& hostPath, std::string_view content);

}  // namespace velt::app
