#include "update/local_files.h"

#include "platform/datetime.h"
#include "platform/dirsearch.h"
#include "platform/winpath.h"
#include "update/update_log.h"

namespace velt::update {

namespace {

// An entry outside the DOS range has no time to show (time 0); its empty text sorts
// below every server text, so its file is fetched again and then dated properly.
std::string LastChangeText(uint32_t dosTime) {
    if (dosTime == 0) return {};
    return platform::DateTimeToText(platform::DosToDateTime(dosTime));
}

}  // namespace

void ListLocalFiles(LauncherData& window) {
    // Folder names are matched case-blind, so the upper-cased text names the same folder.
    const std::string folder = platform::UpperAscii(window.edt_HomeDir);
    const std::vector<platform::SearchRec> entries = platform::FindFiles(folder);

    TRealGrid& grid = window.rgd_Local;
    grid.SetRowCount(0);
    for (const platform::SearchRec& entry : entries) {
        // A plain folder has exactly the directory attribute; one with further bits
        // (read-only) still has size 0. Empty files are not listed either.
        if (entry.attr == platform::faDirectory || entry.size == 0) continue;
        grid.AppendRow(true, false, false);
        const int row = grid.RowCount() - 1;
        grid.Cells(0, row).SetAsString(entry.name);
        // The true size, also from 2 GiB up; sizes are shown, never compared.
        grid.Cells(1, row).SetAsString(std::to_string(entry.size));
        grid.Cells(2, row).SetAsString(LastChangeText(entry.time));
    }
    LogLine("local files: " + std::to_string(grid.RowCount()) + " listed in " +
            ForLog(folder));
}

}  // namespace velt::update
