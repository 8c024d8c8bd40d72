// The server's file list: the offered archives of the suite's four programs.
#pragma once

#include <string_view>

#include "update/launcher_data.h"

namespace velt::update {

// Asks the file-list service and replaces rgd_Server_List with one row (archive name,
// size, date-time, as sent) for each offered archive of the four programs, in reply
// order. The payload's last announced row is a closing row and is not read. The reply
// fields and decoded cells stay in window.ServerList.
//
// A failure status shows a message box and leaves the grid untouched. Throws (and so
// ends the update) when the payload cannot be decoded or a row read carries fewer
// than five cells.
void LoadServerFileList(LauncherData& window);

// Whether the archive is one of the four programs', ASCII letter case aside.
bool IsAdmittedArchive(std::string_view archiveName);

}  // namespace velt::update
