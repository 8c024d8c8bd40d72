#include "app/file_replace.h"

#include <string>

#include "platform/file.h"
#include "platform/replacing_file.h"

namespace velt::app {
namespace {

using platform::TemporaryNaming;

// Temporaries that an earlier write of the same file left when the process was killed
// in the middle of it.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!platform::IsTemporaryName(TemporaryNaming::kDotSix, entry.path().filename().string(), name))
            continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

// Whether the file is a regular file holding exactly the content.
bool HoldsContent(const std::filesystem::path& hostPath, std::string_view content) {
    std::error_code error;
    platform::File file = platform::File::OpenForReading(hostPath, error, /*followLinks=*/false);
    if (error) return false;
    platform::FileStatus status;
    bool same = !file.Status(status) && status.regular && status.size == content.size();
    std::string held(same ? content.size() + 1 : 0, '\0');
    std::size_t got = 0;
    while (same) {
        const std::size_t n = file.Read(held.data() + got, held.size() - got, error);
        if (n == 0) break;
        got += n;
        if (got == held.size()) break;  // longer than it said: not the same
    }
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
    std::error_code error;
    platform::ReplacingFile file = platform::ReplacingFile::Create(hostPath, {}, error);
    if (!error) error = file.Append(content);
    if (!error) error = file.Commit();
    if (error) return error;
    RemoveStaleTemporaries(folder, hostPath.filename().string());
    return {};
}

}  // namespace velt::app
