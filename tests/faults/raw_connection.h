// A plain TCP connection to the host for the load and fault tools: connect, send,
// read with a deadline, and tell a close from a reset. Blocking, one per thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::faults {

class RawConnection {
public:
    RawConnection() = default;
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the connection cannot be made within the timeout.
    bool Connect(const std::string& address, uint16_t port, std::chrono::milliseconds timeout);
    bool IsOpen() const { return fd_ >= 0; }

    // False when the peer has closed or reset the connection.
    bool Send(std::string_view bytes);

    enum class ReadEnd { Closed, Reset, TimedOut };
    // Reads everything until the peer closes, resets or the deadline passes.
    ReadEnd ReadUntilEnd(std::string& received, std::chrono::steady_clock::time_point deadline);

    // Reads until the bytes hold one whole reply frame, the peer ends the connection
    // or the deadline passes; true with a whole frame in received.
    bool ReadReplyFrame(std::string& received, std::chrono::steady_clock::time_point deadline);

    // True when the peer has closed (or reset) without waiting: a zero-wait look.
    bool PeerHasClosed();

    void Close();

private:
    int fd_ = -1;
};

// The frames of the call protocol, for tools that speak it by hand.
std::string CallFrame(std::string_view service, std::string_view data);

struct ParsedReply {
    bool complete = false;
    uint32_t error = 0;
    std::string data;
};
// The first reply frame in the bytes, if they hold a whole one.
ParsedReply ParseReplyFrame(std::string_view bytes);

}  // namespace velt::faults
