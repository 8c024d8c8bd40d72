/*
 * Hands a drive tree to a group by its name. The root and every folder below get 02775 (setgid,
 * rwx for owner and group), files get 0775 when the owner may execute them and 0664 otherwise, and
 * symbolic links are skipped. The first failure throws LayoutError.
 */
#include "app/workstation_group.h"

#include "app/workstation_layout.h"
#include "platform/file_group.h"

namespace velt::app {

namespace fs = std::filesystem;

void ShareDriveWithGroup(const fs::path& root, const std::string& group) {
    const std::optional<unsigned> gid = platform::GroupIdOf(group);
    if (!gid) throw LayoutError("no group " + group + " on this machine");
    auto share = [&](const fs::path& path, unsigned permissions) {
        if (const std::error_code ec = platform::SetGroupAndPermissions(path, *gid, permissions))
            throw LayoutError("cannot give " + path.string() + " to the group: " + ec.message());
    };
    share(root, 02775);
    std::error_code ec;
    // Errors from opening or advancing the iterator end the loop through ec and are thrown after
    // it.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink()) continue;
        if (it->is_directory()) {
            share(it->path(), 02775);
            continue;
        }
        // The programs in the install folder keep their execute bits.
        const bool program = (it->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        share(it->path(), program ? 0775 : 0664);
    }
    if (ec) throw LayoutError("cannot read " + root.string() + ": " + ec.message());
}

}  // namespace velt::app
