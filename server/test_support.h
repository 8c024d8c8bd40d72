// Helpers of the server's tests: a temporary folder, a raw loopback connection that
// speaks frames byte by byte, and the reply bodies taken apart as the launcher does.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velt::server::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Sets a file's last-write time from a local date and time.
void SetLocalWriteTime(const std::filesystem::path& file, int year, int month, int day, int hour,
                       int minute, int second);

struct ReplyFrame {
    uint32_t error = 0;
    std::string data;
};

class RawConnection {
public:
    RawConnection(const std::string& address, uint16_t port);
    ~RawConnection();
    bool connected() const { return fd_ >= 0; }
    void Send(const std::string& bytes);
    // One reply frame; nothing when the connection ends first or nothing comes
    // within the wait.
    std::optional<ReplyFrame> ReadReply(std::chrono::milliseconds wait = std::chrono::seconds(10));
    // True when the host closes the connection within the wait (all data read away).
    bool ClosedByPeer(std::chrono::milliseconds wait);

private:
    bool ReadExactly(char* out, std::size_t count, std::chrono::milliseconds wait);
    int fd_ = -1;
};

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
