// The release check of the run sequence, between loading the server's file list and
// selecting the updates: whether the list may be used at all (a signed release from
// the configured publisher, or an unsigned one where the settings allow it), and,
// for each file later installed, whether its content is the one the list names.
#pragma once

#include "app/launcher_settings.h"
#include "update/launcher_data.h"

namespace velt::app {

// Decides on the reply LoadServerFileList kept. A list that may not be used empties
// rgd_Server_List, so that nothing is selected or downloaded, and its reason is shown
// in a message box. An accepted signed release newer than the last one is remembered
// in the launcher's state file; when that fails, a message box says so (a problem
// of the run, not its end). VerifyInflated is set to refuse every file whose content the
// list does not vouch for: a message box names the file, the old file stays and the
// download goes on with the next one. A failed list call (no reply kept) lists
// nothing, and then every file is refused.
void ApplyReleaseCheck(velt::update::LauncherData& window, const LauncherSettings& settings);

}  // namespace velt::app
