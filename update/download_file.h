// Fetching one update archive through the file-download service.
#pragma once

#include <string>

#include "update/launcher_data.h"

namespace velt::update {

// Asks the file-download service for the archive and stores the decoded bytes as
// folder\archiveName (Windows form), replacing any file of that name only once all
// bytes are written. True when the archive is in place.
//
// A failure status shows the service's message box. Every other failure (a name with
// a folder part, a reply that does not decode, a file that cannot be written) is
// logged and gives false; no partial archive is left behind. So does an archive of
// another size than window.BoundsOf promises: it is refused before it is written.
bool DownloadFile(LauncherData& window, const std::string& archiveName, const std::string& folder);

}  // namespace velt::update
