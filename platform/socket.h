// A TCP stream socket of the middleware client: connecting within a deadline, sending
// and receiving whole pieces with a limit on every wait, restarting after interrupted
// calls. One implementation file per operating system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velt::platform {

enum class SocketResult {
    kOk,
    // A wait ran past its limit.
    kTimeout,
    // The peer closed or reset the connection, or the system refused the call.
    kClosed,
};

// How long the socket waits for the peer: each single wait at most stall, and no wait
// at all past the deadline.
struct SocketLimits {
    std::chrono::milliseconds stall{0};
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// One piece of bytes to send.
struct SendPiece {
    const char* data = nullptr;
    std::size_t size = 0;
};

class StreamSocket {
public:
    StreamSocket() = default;
    ~StreamSocket() { Close(); }
    StreamSocket(StreamSocket&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
    StreamSocket& operator=(StreamSocket&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = kNone;
        }
        return *this;
    }
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Connects to host (a name or a numeric address) at port, trying each address the
    // name resolves to in turn, all before the one deadline; small writes are sent at
    // once (no delay). A socket that is not open when no address answered in time, or
    // the name was not found.
    static StreamSocket Connect(const std::string& host, std::uint16_t port,
                                std::chrono::steady_clock::time_point deadline);

    bool IsOpen() const { return handle_ != kNone; }
    void Close() noexcept;

    // Sends all the pieces in order (gathered into as few system calls as it can). A
    // peer that went away is kClosed, never a signal that ends the process.
    SocketResult SendAll(std::span<const SendPiece> pieces, const SocketLimits& limits);

    // Reads exactly count bytes into out. Bytes that arrive start each stall limit anew;
    // the deadline holds for the whole.
    SocketResult ReceiveExactly(char* out, std::size_t count, const SocketLimits& limits);

private:
    // The system's handle, wide enough for any system's; kNone when not open.
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

}  // namespace velt::platform
