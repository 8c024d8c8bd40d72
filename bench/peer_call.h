// The one file-list call the minimal peers make, with the project's own middleware
// client, as the launcher makes it when there is nothing to update.
#pragma once

#include <string>

namespace velt::bench {

// One call of the file-list service to ADDRESS:PORT (the port as text, as given on the
// command line); true when the service answered "Y". Needs VELT_ROOT: the client's
// environment file is written to drive C: first.
bool CallFileList(const std::string& address, const std::string& port);

}  // namespace velt::bench
