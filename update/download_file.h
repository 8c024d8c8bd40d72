// Fetching one update archive through the file-download service.
#pragma once

#include <string>

#include "update/launcher_data.h"

namespace velt::update {

// Asks the file-download service for the archive and leaves its decoded bytes in
// window.KmMessageBinary1, for the install to inflate from (the caller clears it
// once done). True when the archive is there; nothing is written to disk.
//
// A failure status shows the service's message box. Every other failure (a name with
// a folder part, a reply that does not decode) is logged and gives false. So does an
// archive of another size than window.BoundsOf promises. On false no archive is held.
bool DownloadFile(LauncherData& window, const std::string& archiveName);

}  // namespace velt::update
