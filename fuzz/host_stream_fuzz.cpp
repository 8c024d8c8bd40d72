// The service host on any byte stream a client sends: a real host on a loopback
// address, one connection per input, the sending side closed after the input. The
// replies must be exactly what the call protocol says: each complete call frame gets
// its reply in order (an echo service echoes, an unknown name gets 6), a bad magic or
// name gets 4 and the connection closes, data over the limit gets 5 and it closes,
// an unfinished frame gets nothing. The host must close within seconds and live on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "server/service_host.h"
#include "tmax/frame.h"
#include "tmax/tmax.h"

namespace {

constexpr const char* kAddress = "127.0.0.142";
constexpr std::size_t kLimit = 1024;

struct Setup {
    velt::server::ServiceHost host{[] {
        velt::server::ServiceHost::Options options;
        options.address = kAddress;
        options.port = 0;
        options.threads = 2;
        options.maxRequestData = kLimit;
        options.idleTimeout = std::chrono::seconds(5);
        return options;
    }()};

    Setup() {
        host.Register("ECHO", [](const std::string& data) {
            return velt::server::ServiceReply{0, std::make_shared<const std::string>(data), {}};
        });
        host.Register("FAIL", [](const std::string&) -> velt::server::ServiceReply {
            throw std::runtime_error("the service broke down");
        });
        host.Start();
    }
};

uint32_t BigEndian(std::string_view bytes) {
    uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

std::string Reply(uint32_t error, std::string_view data) {
    const auto header = velt::tmax::EncodeReplyHeader(error, static_cast<uint32_t>(data.size()));
    return std::string(header.data(), header.size()) + std::string(data);
}

// The bytes the host must send back for the stream, read off the frame layout.
std::string ExpectedReplies(std::string_view stream) {
    std::string replies;
    for (;;) {
        if (stream.empty()) return replies;
        const std::size_t magic = std::min<std::size_t>(4, stream.size());
        if (stream.substr(0, magic) != std::string_view("VCP1").substr(0, magic))
            return replies + Reply(velt::tmax::TPEINVAL, {});
        if (stream.size() < 5) return replies;
        const auto nameLength = static_cast<unsigned char>(stream[4]);
        if (nameLength == 0 || nameLength > 32) return replies + Reply(velt::tmax::TPEINVAL, {});
        const std::string_view name = stream.substr(5, nameLength);
        for (char c : name)
            if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
                return replies + Reply(velt::tmax::TPEINVAL, {});
        if (stream.size() < 9u + nameLength) return replies;
        const uint32_t length = BigEndian(stream.substr(5 + nameLength, 4));
        if (length > kLimit) return replies + Reply(velt::tmax::TPELIMIT, {});
        if (stream.size() - 9 - nameLength < length) return replies;
        const std::string_view data = stream.substr(9 + nameLength, length);
        if (name == "ECHO") {
            replies += Reply(0, data);
        } else if (name == "FAIL") {
            replies += Reply(velt::tmax::TPESVCERR, {});
        } else {
            replies += Reply(velt::tmax::TPENOENT, {});
        }
        stream.remove_prefix(9 + nameLength + length);
    }
}

// Sends the stream, closes the sending side and reads until the host closes.
std::string Exchange(uint16_t port, std::string_view stream) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, kAddress, &where.sin_addr);
    FUZZ_REQUIRE(velt::fuzz::ConnectBlocking(fd, &where, sizeof where), "connect");
    std::size_t sent = 0;
    while (sent < stream.size()) {
        const ssize_t n = velt::fuzz::Restarting(
            [&] { return ::send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL); });
        if (n <= 0) break;  // the host may close on a fault before taking everything
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;  // the time left is counted anew
        FUZZ_REQUIRE(ready > 0, "the host neither answered nor closed");
        char buffer[4096];
        const ssize_t got = velt::fuzz::Restarting([&] { return ::recv(fd, buffer, sizeof buffer, 0); });
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return received;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes.substr(0, 64)) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    const std::string_view stream(reinterpret_cast<const char*>(bytes), size);
    const std::string received = Exchange(setup->host.Port(), stream);
    const std::string expected = ExpectedReplies(stream);
    FUZZ_REQUIRE(received == expected,
                 "replies " + Hex(received) + " where the protocol says " + Hex(expected));
    return 0;
}
