// The one file-list call the minimal peers make, with the project's own middleware
// client, as the launcher makes it when there is nothing to update; and the request
// message the load client sends.
#pragma once

#include <string>
#include <vector>

namespace velt::bench {

// One call of the file-list service to ADDRESS:PORT (the port as text, as given on the
// command line); true when the service answered "Y". Needs VELT_ROOT: the client's
// environment file is written to drive C: first.
bool CallFileList(const std::string& address, const std::string& port);

// A request message as the launcher's service component builds it: the header of a
// workstation at 127.0.0.1, then each parameter ended by 0x1F, then a NUL.
std::string LauncherRequestMessage(const std::string& service, const std::vector<std::string>& params);

}  // namespace velt::bench
