/*
 * Builds the ServiceHost options that both constructors share, then registers either the release
 * folder's update services or a single file-list handler. In both cases the host is started at
 * construction, and the destructor stops it.
 */
#include "app/launcher_test_server.h"

#include <memory>

#include "server/release_folder.h"
#include "server/service_message.h"

namespace velt::app::testing {

namespace {

velt::server::ServiceHost::Options Options(const std::string& address) {
    velt::server::ServiceHost::Options options;
    options.address = address;
    options.port = 7777;  // the environment file always names this port
    options.threads = 1;
    return options;
}

}  // namespace

UpdateServer::UpdateServer(const std::string& address, const std::filesystem::path& release)
    : host_(Options(address)) {
    velt::server::RegisterUpdateServices(host_, release);
    host_.Start();
}

UpdateServer::UpdateServer(const std::string& address, std::vector<std::vector<std::string>> rows)
    : host_(Options(address)) {
    // The list ends with a row of five empty fields, so the rows passed in need not include it.
    rows.push_back({"", "", "", "", ""});
    const std::string payload = velt::server::EncodeGrid(rows);
    // The grid is encoded once, and every file-list request gets a reply built from that same
    // payload.
    host_.Register(velt::server::kFileListService, [payload](const std::string& request) {
        velt::server::ServiceReply reply;
        reply.data = std::make_shared<const std::string>(velt::server::BuildReply(request, true, {payload}));
        return reply;
    });
    host_.Start();
}

UpdateServer::~UpdateServer() { host_.Stop(); }

}  // namespace velt::app::testing
