// The middleware client's socket against a small listener of the test's own on
// 127.0.0.243 (a free port): refused connects, every byte of gathered sends and exact
// receives across many system calls, stalls and a peer that goes away.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/winsock_win32.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velt::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kAddress[] = "127.0.0.243";

#ifdef _WIN32
using RawSocket = SOCKET;
constexpr RawSocket kNoSocket = INVALID_SOCKET;
void CloseRaw(RawSocket s) { ::closesocket(s); }
#else
using RawSocket = int;
constexpr RawSocket kNoSocket = -1;
void CloseRaw(RawSocket s) { ::close(s); }
#endif

// A plain blocking listener and the peer it accepts, made with the system's own calls.
class Listener {
public:
    Listener() {
#ifdef _WIN32
        StartWinsock();
#endif
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, kAddress, &at.sin_addr);
        socklen_t length = sizeof at;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(socket_, 4) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
            ADD_FAILURE() << "no listener on " << kAddress;
            return;
        }
        port_ = ntohs(at.sin_port);
    }
    ~Listener() {
        if (peer_ != kNoSocket) CloseRaw(peer_);
        if (socket_ != kNoSocket) CloseRaw(socket_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t Port() const { return port_; }
    void StopListening() {
        CloseRaw(socket_);
        socket_ = kNoSocket;
    }
    void Accept() { peer_ = ::accept(socket_, nullptr, nullptr); }
    void ClosePeer() {
        CloseRaw(peer_);
        peer_ = kNoSocket;
    }
    void Send(const std::string& bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const int sent = ::send(peer_, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
            if (sent <= 0) return;
            done += static_cast<std::size_t>(sent);
        }
    }
    std::string Receive(std::size_t count) const {
        std::string bytes(count, '\0');
        for (std::size_t done = 0; done < count;) {
            const int got = ::recv(peer_, bytes.data() + done, static_cast<int>(count - done), 0);
            if (got <= 0) return bytes.substr(0, done);
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

private:
    RawSocket socket_ = kNoSocket;
    RawSocket peer_ = kNoSocket;
    std::uint16_t port_ = 0;
};

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(StreamSocketTest, RefusedConnectIsNoSocketAndDoesNotWaitForTheDeadline) {
    Listener listener;
    const std::uint16_t port = listener.Port();
    listener.StopListening();
    // A refused connect must be told from one still under way: it ends long before
    // this deadline (a wait that misses the refusal would run to it).
    const auto start = Clock::now();
    StreamSocket socket = StreamSocket::Connect(kAddress, port, start + 60s);
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_LT(Clock::now() - start, 30s);
    EXPECT_EQ(socket.ReceiveExactly(nullptr, 1, {}), SocketResult::kClosed);
}

TEST(StreamSocketTest, GatheredSendAndExactReceiveCarryEveryByte) {
    Listener listener;
    StreamSocket socket = StreamSocket::Connect(kAddress, listener.Port(), Clock::now() + 10s);
    ASSERT_TRUE(socket.IsOpen());
    listener.Accept();

    // Far more than a socket buffer holds: the sends must wait and go on where they
    // stopped, within and across pieces; an empty piece is no end.
    const std::string head = "header", body = Pattern(3 << 20), tail = "tail";
    const SendPiece pieces[] = {{head.data(), head.size()}, {nullptr, 0}, {body.data(), body.size()},
                                {tail.data(), tail.size()}};
    std::string received;
    std::thread reader([&] { received = listener.Receive(head.size() + body.size() + tail.size()); });
    EXPECT_EQ(socket.SendAll(pieces, {10s}), SocketResult::kOk);
    reader.join();
    EXPECT_TRUE(received == head + body + tail) << "received " << received.size() << " bytes";

    const std::string reply = Pattern(1 << 20);
    std::thread writer([&] { listener.Send(reply); });
    std::string got(reply.size(), '\0');
    EXPECT_EQ(socket.ReceiveExactly(got.data(), got.size(), {10s}), SocketResult::kOk);
    writer.join();
    EXPECT_TRUE(got == reply);
}

TEST(StreamSocketTest, SilentPeerTimesOutAndAPeerThatLeavesIsClosed) {
    Listener listener;
    StreamSocket socket = StreamSocket::Connect(kAddress, listener.Port(), Clock::now() + 10s);
    ASSERT_TRUE(socket.IsOpen());
    listener.Accept();
    char buffer[16] = {};
    EXPECT_EQ(socket.ReceiveExactly(buffer, 4, {50ms}), SocketResult::kTimeout);
    // A deadline already past: no wait at all, whatever the stall.
    EXPECT_EQ(socket.ReceiveExactly(buffer, 4, {10s, Clock::now() - 1ms}), SocketResult::kTimeout);

    listener.Send("abc");
    listener.ClosePeer();
    EXPECT_EQ(socket.ReceiveExactly(buffer, 4, {10s}), SocketResult::kClosed);

    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    const SendPiece piece{"x", 1};
    EXPECT_EQ(socket.SendAll({&piece, 1}, {1s}), SocketResult::kClosed);
}

}  // namespace
}  // namespace velt::platform
