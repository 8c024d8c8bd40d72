// The update selection: which offered archives to fetch, by name and date-time text.
#pragma once

#include <string_view>

#include "update/launcher_data.h"

namespace velt::update {

// Replaces rgd_Compare with the rows of rgd_Server_List whose file (the archive name
// less its last four characters) is missing from rgd_Local or carries a smaller
// date-time text there. Each selected row holds the file name plus ".zip", and the
// server's size and date-time texts unchanged.
void SelectUpdates(LauncherData& window);

// Date-time texts are compared as byte strings: unsigned bytes from the first, the
// shorter text smaller when it begins the longer one. True when a is after b.
bool DateTimeTextAfter(std::string_view a, std::string_view b);

}  // namespace velt::update
