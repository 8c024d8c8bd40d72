#include "platform/file_group.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace velt::platform {

std::optional<unsigned> GroupIdOf(const std::string& name) {
    struct group entry {};
    struct group* found = nullptr;
    // A buffer that is too small gives ERANGE, so it is doubled from 16 KiB until the entry fits
    // or the buffer reaches 1 MiB; a missing group or any other error leaves found null.
    std::vector<char> buffer(16 * 1024);
    // getgrnam_r: the static buffer of getgrnam is shared with every other caller.
    while (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found) return std::nullopt;
    return static_cast<unsigned>(found->gr_gid);
}

std::error_code SetGroupAndPermissions(const std::filesystem::path& path, unsigned groupId,
                                       unsigned permissions) {
    if (::fchownat(AT_FDCWD, path.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(groupId),
                   AT_SYMLINK_NOFOLLOW) != 0) {
        return {errno, std::generic_category()};
    }
    struct stat st {};
    // lstat, like the fchownat above, looks at a link itself; chmod would follow a link to its
    // target, so links stop here.
    if (::lstat(path.c_str(), &st) != 0) return {errno, std::generic_category()};
    if (S_ISLNK(st.st_mode)) return {};  // a link has no permissions of its own
    if (::chmod(path.c_str(), static_cast<mode_t>(permissions)) != 0) return {errno, std::generic_category()};
    return {};
}

bool RunsAsSuperuser() { return ::geteuid() == 0; }

}  // namespace velt::platform
