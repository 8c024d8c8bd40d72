#include "server/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fstream>

#include "platform/datetime.h"
#include "service/field_split.h"
#include "tmax/frame.h"

namespace velt::server::testing {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("velt_server_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(const std::string& name, const std::string& content) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    return file;
}

void SetLocalWriteTime(const std::filesystem::path& file, int year, int month, int day, int hour,
                       int minute, int second) {
    const auto moment = platform::MomentOf({year, month, day, hour, minute, second});
    ASSERT_TRUE(moment);
    const timespec times[2] = {{*moment, 0}, {*moment, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

RawConnection::RawConnection(const std::string& address, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

void RawConnection::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the host may close first; what it answered is read later
        sent += static_cast<std::size_t>(n);
    }
}

bool RawConnection::ReadExactly(char* out, std::size_t count, std::chrono::milliseconds wait) {
    while (count > 0) {
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return false;
        const ssize_t got = ::recv(fd_, out, count, 0);
        if (got <= 0) return false;
        out += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<ReplyFrame> RawConnection::ReadReply(std::chrono::milliseconds wait) {
    char header[tmax::kReplyHeaderSize];
    if (!ReadExactly(header, sizeof header, wait)) return std::nullopt;
    const tmax::ReplyHeader decoded = tmax::DecodeReplyHeader(header);
    if (!decoded.magicOk) return std::nullopt;
    ReplyFrame frame{decoded.error, std::string(decoded.dataLength, '\0')};
    if (!ReadExactly(frame.data.data(), frame.data.size(), wait)) return std::nullopt;
    return frame;
}

bool RawConnection::ClosedByPeer(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
        if (got < 0) return false;
    }
}

std::string LauncherRequest(const std::string& service, const std::vector<std::string>& params) {
    std::string request = "20080805" "123456789" "010.020.030.040" "000000000" "KMVER ";
    request += (service + "          ").substr(0, 10);
    request += "Y00" "0" "        " "###\x1F";
    for (const auto& param : params) request += param + '\x1F';
    request.push_back('\0');
    return request;
}

SplitReply SplitReplyData(const std::string& replyData) {
    SplitReply split;
    if (replyData.size() < 69) return split;
    split.status = replyData[57];
    // The receiver appends the terminator.
    service::SplitBytes({0x1F}, {}, replyData.substr(69) + '\0', &split.fields);
    return split;
}

std::string Inflate(const std::string& zlibStream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibStream.data()));
    z.avail_in = static_cast<uInt>(zlibStream.size());
    std::string out;
    char chunk[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const bool ended = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return ended ? out : std::string("<not one whole zlib stream>");
}

}  // namespace velt::server::testing
