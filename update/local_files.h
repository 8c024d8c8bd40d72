// The local file inventory: one row per file of the install folder in rgd_Local.
#pragma once

#include "update/launcher_data.h"

namespace velt::update {

// Replaces rgd_Local with the files of the folder edt_HomeDir names: name as stored,
// size in bytes, last change as date-time text at two-second resolution. Folders,
// empty files and hidden entries are passed over; a folder that cannot be searched
// gives no rows. Grid errors pass to the caller.
void ListLocalFiles(LauncherData& window);

}  // namespace velt::update
