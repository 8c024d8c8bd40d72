// Download and install: every archive selected in rgd_Compare is fetched into memory,
// inflated into its file, and the file dated with the server's date-time, while
// Label1 and ProgressBar1 show how far the work has got.
#pragma once

#include "update/launcher_data.h"

namespace velt::update {

// First removes what an update cut off by a kill left in edt_HomeDir: the hidden
// temporary files of ReplacingFile and archives of the four programs (which earlier
// versions stored there). Beyond that it does nothing at all when rgd_Compare is
// empty. Otherwise, per row in order: focus and select the row, write the progress
// line "[rows/ordinal total/done] archive", fetch the archive; when that fails, show
// "<archive> Down Load error" and go on with the next row; else install the file into
// edt_HomeDir (VerifyInflated, when set, sees it first; a file it refuses is not
// installed and the loop goes on; a file that inflates past its BoundsOf limit is
// stopped there and treated alike, see BoundsOf) and date it. The archive is never
// written to disk and is let go of when its row ends. The bar then advances by the
// row's size.
//
// Throws, ending the update at that row: a size text that is not an integer, a
// date-time text that does not convert, and any install error. The installed file
// then stays as it was.
void DownloadUpdates(LauncherData& window);

}  // namespace velt::update
