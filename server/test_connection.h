// A plain TCP connection to the host, for the server's tests and the load and fault
// tools that speak the call protocol by hand: connect with a deadline, send, read reply frames or
// everything up to the end with a deadline, and tell a close from a reset. Blocking,
// one per thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velt::server::testing {

struct ReplyFrame {
    uint32_t error = 0;
    std::string data;
};

// The first reply frame in the bytes, if they begin with a whole one.
std::optional<ReplyFrame> ParseReplyFrame(std::string_view bytes);

class RawConnection {
public:
    RawConnection() = default;
    // Connects at once, waiting up to ten seconds; IsOpen() tells whether it did.
    RawConnection(const std::string& address, uint16_t port);
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the connection cannot be made within the timeout. From the source
    // address when one is given: another loopback address stands for another
    // workstation.
    bool Connect(const std::string& address, uint16_t port, std::chrono::milliseconds timeout,
                 const std::string& source = "");
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // False when the peer has closed or reset the connection: a host may close first,
    // and what it answered is still read afterwards.
    bool Send(std::string_view bytes);

    // One reply frame; nothing when the connection ends first, the bytes are no reply
    // frame, or no whole frame comes within the wait. Bytes past the frame are kept
    // for the next read.
    std::optional<ReplyFrame> ReadReply(std::chrono::milliseconds wait = std::chrono::seconds(10));

    enum class ReadEnd { Closed, Reset, TimedOut };
    // Reads everything until the peer closes, resets or the deadline passes.
    ReadEnd ReadUntilEnd(std::string& received, std::chrono::steady_clock::time_point deadline);

    // True when the host closes (or resets) the connection within the wait; whatever
    // it still sends is read away.
    bool ClosedByPeer(std::chrono::milliseconds wait);
    // True when the peer has closed (or reset) without waiting: a zero-wait look.
    bool PeerHasClosed();

private:
    enum class Read { Some, Closed, Reset, TimedOut };
    // Appends what one receive brings to pending_, waiting until the deadline.
    Read ReadSome(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string pending_;  // bytes read but not yet handed out
};

}  // namespace velt::server::testing
