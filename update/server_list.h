// The server's file list: the offered archives of the suite's four programs.
#pragma once

#include <string_view>

#include "service/message_grid.h"
#include "update/launcher_data.h"

namespace velt::update {

// What an unsigned file list may hold: far more than any release of the suite, and
// little enough that a reply of a hostile host costs the launcher a few MB at most.
inline constexpr service::GridLimits kUnsignedFileListLimits{
    .maxRows = 5'000,
    .maxCells = 40'000,
    .maxCellBytes = 1'024,
    .maxPayloadBytes = 2 * 1024 * 1024,
};

// Asks the file-list service and keeps the reply fields in window.ServerList.fields,
// without reading them: the release check decides first whether they may be read at
// all. rgd_Server_List is emptied on success. A failure status shows a message box,
// keeps no reply and leaves the grid untouched.
void LoadServerFileList(LauncherData& window);

// Reads the kept reply: replaces rgd_Server_List with one row (archive name, size,
// date-time, as sent) for each offered archive of the four programs, in reply order.
// The payload's last announced row is a closing row and is not read. The decoded
// cells stay in window.ServerList. With limits (a list nobody vouches for) the payload
// is measured before anything of it is kept. Nothing is done when no reply was kept.
//
// Throws (and so ends the update) when the payload cannot be decoded, lies beyond the
// limits (UpdateError naming the limit), or a row read carries fewer than five cells.
void ListServerArchives(LauncherData& window, const service::GridLimits* limits);

// Whether the archive is one of the four programs', ASCII letter case aside.
bool IsAdmittedArchive(std::string_view archiveName);

}  // namespace velt::update
