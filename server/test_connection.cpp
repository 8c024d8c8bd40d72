/*
 * Test-side TCP client for the host. It connects with a bounded wait, writes raw bytes and reads
 * reply frames. A frame is a fixed-size header followed by the header's dataLength bytes. Received
 * bytes gather in pending_. ReadReply takes one whole frame off the front of pending_ and leaves
 * any later bytes for the next call. ParseReplyFrame reads one frame from a buffer already in
 * hand. ReadUntilEnd, ClosedByPeer and PeerHasClosed observe how the peer ends the connection.
 */
#include "server/test_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "tmax/frame.h"

namespace velt::server::testing {

using tmax::DecodeReplyHeader;
using tmax::kReplyHeaderSize;
using tmax::ReplyHeader;

namespace {

// Whole means the header and all its data are present; NeedMore means fewer bytes than that;
// NotAFrame means the header's magic is wrong.
enum class FrameState { Whole, NeedMore, NotAFrame };

FrameState InspectReplyFrame(std::string_view bytes, ReplyHeader& decoded) {
    if (bytes.size() < kReplyHeaderSize) return FrameState::NeedMore;
    char header[kReplyHeaderSize];
    bytes.copy(header, sizeof header);
    decoded = DecodeReplyHeader(header);
    if (!decoded.magicOk) return FrameState::NotAFrame;
    // With a dataLength of 10 and 7 bytes after the header, the result is NeedMore. Bytes beyond
    // the frame still give Whole.
    return bytes.size() - sizeof header < decoded.dataLength ? FrameState::NeedMore : FrameState::Whole;
}

}  // namespace

std::optional<ReplyFrame> ParseReplyFrame(std::string_view bytes) {
    ReplyHeader decoded{};
    if (InspectReplyFrame(bytes, decoded) != FrameState::Whole) return std::nullopt;
    // Bytes after the frame are ignored.
    return ReplyFrame{decoded.error, std::string(bytes.substr(kReplyHeaderSize, decoded.dataLength))};
}

RawConnection::RawConnection(const std::string& address, uint16_t port) {
    // A failed connect does not throw; it leaves the connection closed with fd_ at -1.
    Connect(address, port, std::chrono::seconds(10));
}

RawConnection::~RawConnection() { Close(); }

// The source is left at -1, so its destructor closes nothing.
RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

// Clearing pending_ keeps bytes from an old connection from being read as a reply on a new one.
void RawConnection::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

bool RawConnection::Connect(const std::string& address, uint16_t port,
                            std::chrono::milliseconds timeout, const std::string& source) {
    Close();
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Only numeric IPv4 addresses are accepted; a host name fails here.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) return false;
    // The socket is non-blocking, so the connect can be bounded by timeout through poll.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // Binds only the local address; the port stays 0, so the kernel picks one.
    if (!source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            Close();
            return false;
        }
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        if (errno != EINPROGRESS) {
            Close();
            return false;
        }
        // Writability ends the wait, and SO_ERROR then tells whether the connect succeeded.
        pollfd pfd{fd_, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&pfd, 1, static_cast<int>(timeout.count())) != 1 ||
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            Close();
            return false;
        }
    }
    // Blocking from here on; reads wait through poll with their own deadline.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// Loops over partial sends. MSG_NOSIGNAL turns a write to a closed peer into an error instead of
// SIGPIPE.
bool RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Appends at most 64 KiB per call to pending_. The remaining time is rounded down to milliseconds,
// so less than 1 ms left counts as timed out.
RawConnection::Read RawConnection::ReadSome(std::chrono::steady_clock::time_point deadline) {
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Read::TimedOut;
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        // An interrupted poll retries with the time left recomputed.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Read::TimedOut;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            pending_.append(buffer, static_cast<std::size_t>(got));
            return Read::Some;
        }
        if (got == 0) return Read::Closed;
        if (errno == EINTR) continue;
        return Read::Reset;
    }
}

std::optional<ReplyFrame> RawConnection::ReadReply(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        ReplyHeader decoded{};
        // A NotAFrame result returns without clearing pending_, so every later call fails the same
        // way until Close or Connect.
        switch (InspectReplyFrame(pending_, decoded)) {
            case FrameState::NotAFrame:
                return std::nullopt;
            case FrameState::Whole: {
                ReplyFrame frame{decoded.error, pending_.substr(kReplyHeaderSize, decoded.dataLength)};
                // Only the frame's bytes are removed; a following frame already received stays for
                // the next call.
                pending_.erase(0, kReplyHeaderSize + decoded.dataLength);
                return frame;
            }
            case FrameState::NeedMore:
                if (ReadSome(deadline) != Read::Some) return std::nullopt;
                break;
        }
    }
}

RawConnection::ReadEnd RawConnection::ReadUntilEnd(std::string& received,
                                                   std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Appends to received without clearing it first.
        received += pending_;
        pending_.clear();
        switch (ReadSome(deadline)) {
            case Read::Some:
                break;
            case Read::Closed:
                return ReadEnd::Closed;
            case Read::Reset:
                return ReadEnd::Reset;
            case Read::TimedOut:
                return ReadEnd::TimedOut;
        }
    }
}

bool RawConnection::ClosedByPeer(std::chrono::milliseconds wait) {
    std::string ignored;
    // True for an orderly close or a reset; false while the peer stays open past the wait.
    return ReadUntilEnd(ignored, std::chrono::steady_clock::now() + wait) != ReadEnd::TimedOut;
}

bool RawConnection::PeerHasClosed() {
    if (fd_ < 0) return true;
    // The poll has a zero timeout, so this check never waits. POLLRDHUP reports the peer's
    // shutdown of its writing side.
    pollfd pfd{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&pfd, 1, 0) <= 0) return false;
    if (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // Peeking leaves waiting data in place. A byte available means still open, and 0 means closed.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace velt::server::testing
