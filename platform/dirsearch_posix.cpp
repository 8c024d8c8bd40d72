#include "platform/dirsearch.h"

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velt::platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

SearchRec DotEntry(const char* name, const struct stat& st) {
    SearchRec rec;
    rec.name = name;
    rec.attr = faDirectory;
    rec.time = DosTimeOf(st.st_mtim.tv_sec).value_or(0);
    return rec;
}

}  // namespace

std::vector<SearchRec> FindFiles(std::string_view windowsFolder) {
    std::vector<SearchRec> found;
    std::filesystem::path folder;
    try {
        folder = HostPath(windowsFolder);
    } catch (const PathError&) {
        return found;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return found;
    int dirFd = ::dirfd(dir.get());

    // Windows reports "." and ".." first, as directories.
    struct stat st {};
    if (::fstatat(dirFd, ".", &st, 0) == 0) found.push_back(DotEntry(".", st));
    if (::fstatat(dirFd, "..", &st, 0) == 0) found.push_back(DotEntry("..", st));

    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view hostName = entry->d_name;
        if (hostName.empty() || hostName.front() == '.') continue;  // hidden, or "." and ".."
        // Follows symbolic links, as a Windows search reports the target's data; a
        // dangling link is passed over.
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0) continue;

        SearchRec rec;
        rec.name = Utf8ToCp949(hostName);
        // A name the code page cannot carry could not be opened again by that name.
        if (Cp949ToUtf8(rec.name) != hostName) continue;
        if (S_ISDIR(st.st_mode)) {
            rec.attr = faDirectory;
        } else if (S_ISREG(st.st_mode)) {
            rec.attr = faArchive;
            rec.size = static_cast<uint64_t>(st.st_size);
        } else {
            continue;  // devices, pipes and sockets have no Windows counterpart
        }
        // Read-only is a property of the file, like the Windows attribute: no write
        // permission for its owner (whoever is asking; root may write anything).
        if ((st.st_mode & S_IWUSR) == 0) rec.attr |= faReadOnly;
        rec.time = DosTimeOf(st.st_mtim.tv_sec).value_or(0);
        found.push_back(std::move(rec));
    }
    return found;
}

}  // namespace velt::platform
