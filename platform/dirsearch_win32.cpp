// The directory search on Windows: FindFirstFileW with the attributes the file system
// keeps. Entries with the hidden attribute are passed over.
#include "platform/dirsearch.h"

#include "platform/codepage_win32.h"
#include "platform/datetime.h"
#include "platform/filetime_win32.h"
#include "platform/winpath.h"

#include "platform/windows_api.h"

namespace velt::platform {
namespace {

struct FindCloser {
    HANDLE handle;
    ~FindCloser() { ::FindClose(handle); }
};

}  // namespace

std::vector<SearchRec> FindFiles(std::string_view windowsFolder) {
    std::vector<SearchRec> found;
    std::filesystem::path pattern;
    try {
        pattern = HostPath(windowsFolder) / L"*";
    } catch (const PathError&) {
        return found;
    }
    WIN32_FIND_DATAW data{};
    HANDLE handle = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE) return found;
    FindCloser closer{handle};

    std::vector<SearchRec> dots;  // "." and "..", reported first as on a Windows volume
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
        SearchRec rec;
        // A name the code page cannot carry could not be opened again by that name.
        std::optional<std::string> name = WideToCp949(data.cFileName);
        if (!name) continue;
        rec.name = std::move(*name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            rec.attr = faDirectory;
        } else {
            rec.attr = faArchive;
            rec.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        }
        if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) rec.attr |= faReadOnly;
        rec.time = DosTimeOf(MomentOfFileTime(data.ftLastWriteTime)).value_or(0);
        (rec.name == "." || rec.name == ".." ? dots : found).push_back(std::move(rec));
    } while (::FindNextFileW(handle, &data));
    found.insert(found.begin(), dots.begin(), dots.end());
    return found;
}

}  // namespace velt::platform
