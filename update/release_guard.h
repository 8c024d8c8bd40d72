// The release check between the server list and the selection: a file list is used
// only when it is a signed release the launcher trusts (or, with no key and
// allow_unsigned=1, as it came), and each downloaded file is installed only when its
// content is the one the signed list names.
#pragma once

#include "platform/datetime.h"
#include "release/launcher_trust.h"
#include "update/launcher_data.h"

namespace velt::update {

// Checks the reply that LoadServerFileList kept in window.ServerList, on its raw bytes
// (the signature over the payload as it came), before anything of it is decoded. A
// refused list is never decoded: rgd_Server_List stays empty (so nothing is selected
// or downloaded) and a message box names the reason. A list that may be used is then
// read into rgd_Server_List (ListServerArchives; an unsigned one within
// kUnsignedFileListLimits, else the error ends the update); an accepted signed list
// also sets window.VerifyInflated so that a file whose content differs from its row's
// SHA-256 is not installed and a message box names it. After a failed file-list call (no reply kept) the list is empty
// already and nothing more is shown. Logs the decision. The caller stores
// acceptedRelease as [security] last_release when it is above the stored value.
release::FileListDecision GuardServerFileList(LauncherData& window,
                                              const release::TrustSettings& settings,
                                              const platform::DateTime& now);

}  // namespace velt::update
