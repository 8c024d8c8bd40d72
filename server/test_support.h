// Helpers of the server's tests: temporary folders, a raw loopback connection that
// speaks frames byte by byte, and the reply bodies taken apart as the launcher does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_drive.h"
#include "server/test_connection.h"

namespace velt::server::testing {

using platform::testing::TempFolder;

// Sets a file's last-write time from a local date and time.
void SetLocalWriteTime(const std::filesystem::path& file, int year, int month, int day, int hour,
                       int minute, int second);

// A service request as the launcher sends it: header, "###", 0x1F, the parameters
// each followed by 0x1F, and 0x00.
std::string LauncherRequest(const std::string& service, const std::vector<std::string>& params);

// The reply data split as the launcher splits it: status byte and fields.
struct SplitReply {
    char status = 0;
    std::vector<std::string> fields;
};
SplitReply SplitReplyData(const std::string& replyData);

std::string Inflate(const std::string& zlibStream);

}  // namespace velt::server::testing
