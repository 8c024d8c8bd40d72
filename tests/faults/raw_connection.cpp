/*
 * Gives the fault tools a raw IPv4 TCP socket and the call protocol's frames. Connect opens the
 * socket non-blocking so the connect can be bounded by a timeout, then switches it to blocking.
 * Every read first waits in poll for the time left before an absolute deadline, so a silent peer
 * cannot hold a read past it. ReadReplyFrame and ParseReplyFrame work together: bytes pile up in
 * the caller's string until the parser finds one whole reply frame. The moves hand the descriptor
 * over and leave -1 behind, so only one object ever closes it.
 */
#include "tests/faults/raw_connection.h"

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

namespace velt::faults {

RawConnection::~RawConnection() { Close(); }

// The source keeps -1, so its destructor's Close does nothing.
RawConnection::RawConnection(RawConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
    // Without this check, self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Can be called any number of times; after the first call fd_ is -1 and nothing more is closed.
void RawConnection::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RawConnection::Connect(const std::string& address, uint16_t port,
                            std::chrono::milliseconds timeout) {
    // Closing first lets one object be reconnected.
    Close();
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Only a numeric IPv4 address is accepted; a host name makes inet_pton fail and the call
    // return false.
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) return false;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // A non-blocking connect usually returns EINPROGRESS. The outcome then comes from POLLOUT
    // within the timeout, followed by SO_ERROR, which holds a refusal or an unreachable host. A
    // poll that runs out of time returns 0 and is treated as failure.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        if (errno != EINPROGRESS) {
            Close();
            return false;
        }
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
    // TCP_NODELAY sends small frames at once rather than holding them back to join later data. The
    // return codes of fcntl and setsockopt are ignored.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// Loops over partial sends. MSG_NOSIGNAL makes a peer that has gone away give an error rather than
// SIGPIPE. Empty input returns true without sending anything.
bool RawConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

RawConnection::ReadEnd RawConnection::ReadUntilEnd(std::string& received,
                                                   std::chrono::steady_clock::time_point deadline) {
    char buffer[65536];
    for (;;) {
        // The time left is computed again on each turn. Casting down to milliseconds truncates, so
        // less than 1 ms left counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ReadEnd::TimedOut;
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ReadEnd::TimedOut;
        // Everything read is kept in received, whatever the outcome. A return of 0 is an orderly
        // close. Any other recv error counts as a reset.
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) return ReadEnd::Closed;
        if (errno == EINTR) continue;
        return ReadEnd::Reset;
    }
}

bool RawConnection::ReadReplyFrame(std::string& received,
                                   std::chrono::steady_clock::time_point deadline) {
    char buffer[65536];
    // The bytes already held are checked first, so a frame that is already complete returns true
    // without a read. The whole buffer is parsed again after each append.
    while (!ParseReplyFrame(received).complete) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// A zero timeout makes this a pure look. If plain data is waiting, the MSG_PEEK recv returns more
// than 0 without consuming it, so the answer is false.
bool RawConnection::PeerHasClosed() {
    if (fd_ < 0) return true;
    pollfd pfd{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&pfd, 1, 0) <= 0) return false;
    if (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char byte;
    const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

std::string CallFrame(std::string_view service, std::string_view data) {
    return tmax::EncodeCallFrame(service, data);
}

ParsedReply ParseReplyFrame(std::string_view bytes) {
    ParsedReply reply;
    // Fewer bytes than a header leave complete false, so the caller keeps reading.
    if (bytes.size() < tmax::kReplyHeaderSize) return reply;
    char header[tmax::kReplyHeaderSize];
    bytes.copy(header, sizeof header);
    const tmax::ReplyHeader decoded = tmax::DecodeReplyHeader(header);
    // The subtraction cannot wrap because size is at least the header size. A failed magic check
    // also leaves complete false. Bytes after the frame's data are ignored.
    if (!decoded.magicOk || bytes.size() - sizeof header < decoded.dataLength) return reply;
    reply.complete = true;
    reply.error = decoded.error;
    reply.data.assign(bytes.substr(sizeof header, decoded.dataLength));
    return reply;
}

}  // namespace velt::faults
