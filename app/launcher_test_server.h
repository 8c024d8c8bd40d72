// An update server for the launcher's tests, in the test's process, on port 7777 of a
// loopback address of the test's own (the environment file the launcher writes always
// names port 7777): serving a release folder, or answering the file list with fixed
// rows and nothing else.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "server/service_host.h"

namespace velt::app::testing {

class UpdateServer {
public:
    // Serves a release folder.
    UpdateServer(const std::string& address, const std::filesystem::path& release);
    // Answers the file list with these rows (the closing row added), nothing else.
    UpdateServer(const std::string& address, std::vector<std::vector<std::string>> rows);
    ~UpdateServer();

private:
    velt::server::ServiceHost host_;
};

}  // namespace velt::app::testing
