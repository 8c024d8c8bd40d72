// The update server's settings file, /etc/velt/update-server.conf for the service:
// NAME=value lines (the form systemd's EnvironmentFile reads) giving RELEASE_DIR, the
// release folder, and LISTEN, the address and port (127.0.0.1:7777 when not given).
// Read at start and again on SIGHUP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velt::server {

struct ServerSettings {
    std::filesystem::path release;
    std::string address = "127.0.0.1";
    uint16_t port = 7777;
    bool operator==(const ServerSettings&) const = default;
};

// The settings the text gives. Throws ServerUsageError (without usage) naming the
// file for a missing or empty RELEASE_DIR and a LISTEN that is not ADDR:PORT.
ServerSettings ParseServerSettings(std::string_view text, const std::filesystem::path& file);

// The same for the file; also throws ServerUsageError when it cannot be read.
ServerSettings ReadServerSettings(const std::filesystem::path& file);

}  // namespace velt::server
