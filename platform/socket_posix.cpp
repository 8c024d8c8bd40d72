/*
 * Implements StreamSocket on POSIX with non-blocking descriptors. Connect hands each resolved
 * address to ConnectOne, which waits on the connect with poll, and keeps the first descriptor that
 * connects. SendAll and ReceiveExactly call the system until it would block, then park in Wait.
 * PollMillis gives Wait a fresh timeout on every call, so each wait gets its own stall but none
 * passes the deadline. Interrupted calls are retried; any other failure becomes kClosed.
 */
#include "platform/socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <memory>
#include <vector>

#include "platform/unique_fd.h"

namespace velt::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds for poll: the stall, cut to what is left before the deadline and to
// what an int holds. Negative when the deadline has passed.
int PollMillis(const SocketLimits& limits) {
    using std::chrono::milliseconds;
    // Example: a 50 ms stall with the deadline 20 ms away gives 20. With no deadline (the max time
    // point) the stall stands, and a stall of 0 makes poll return at once.
    milliseconds wait = limits.stall;
    if (limits.deadline != Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<milliseconds>(limits.deadline - Clock::now());
        if (left.count() <= 0) return -1;
        wait = std::min(wait, left);
    }
    return static_cast<int>(std::clamp<milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max()));
}

// Waits until the socket is ready for the events, within the limits.
SocketResult Wait(int fd, short events, const SocketLimits& limits) {
    pollfd pfd{fd, events, 0};
    for (;;) {
        const int millis = PollMillis(limits);
        if (millis < 0) return SocketResult::kTimeout;
        // An error or hang-up shows in revents even when not asked for, so it counts as ready and
        // the following send or recv reports it.
        const int n = ::poll(&pfd, 1, millis);
        if (n > 0) return SocketResult::kOk;
        if (n == 0) return SocketResult::kTimeout;
        // Only an interrupted poll is retried, with the time left recomputed.
        if (errno != EINTR) return SocketResult::kClosed;
    }
}

// A non-blocking connect to one address, finished before the deadline.
UniqueFd ConnectOne(const addrinfo& at, Clock::time_point deadline) {
    UniqueFd fd(::socket(at.ai_family, at.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at.ai_protocol));
    if (!fd) return {};
    bool ok = ::connect(fd.Get(), at.ai_addr, at.ai_addrlen) == 0;
    // A connect that cannot finish at once reports EINPROGRESS; any other failure leaves ok false
    // and this address is given up.
    if (!ok && errno == EINPROGRESS) {
        pollfd pfd{fd.Get(), POLLOUT, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            const int n = ::poll(&pfd, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                                              left.count(), std::numeric_limits<int>::max())));
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                // Writable only says the attempt ended; SO_ERROR tells success from refusal, so a
                // refused connect ends here rather than at the deadline.
                ok = ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
            break;
        }
    }
    if (!ok) return {};
    return fd;
}

}  // namespace

void StreamSocket::Close() noexcept {
    // kNone becomes -1, which UniqueFd holds as not open, so an unopened socket closes nothing.
    UniqueFd closing(static_cast<int>(handle_));  // closes it, when open
    handle_ = kNone;
}

StreamSocket StreamSocket::Connect(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);

    UniqueFd connected;
    // Stops at the first address that connects; all addresses share the one deadline, so a slow
    // first one can leave no time for the rest.
    for (const addrinfo* at = found; at != nullptr && !connected; at = at->ai_next)
        connected = ConnectOne(*at, deadline);
    if (!connected) return {};
    const int one = 1;
    ::setsockopt(connected.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    StreamSocket socket;
    // Release hands the descriptor over, so connected's destructor no longer closes it.
    socket.handle_ = connected.Release();
    return socket;
}

SocketResult StreamSocket::SendAll(std::span<const SendPiece> pieces, const SocketLimits& limits) {
    if (!IsOpen()) return SocketResult::kClosed;
    const int fd = static_cast<int>(handle_);
    std::vector<iovec> left;
    left.reserve(pieces.size());
    for (const SendPiece& piece : pieces)
        if (piece.size > 0) left.push_back({const_cast<char*>(piece.data), piece.size});
    iovec* next = left.data();
    std::size_t count = left.size();
    while (count > 0) {
        msghdr message{};
        message.msg_iov = next;
        // The system takes at most IOV_MAX buffers per call; those beyond go in later rounds.
        message.msg_iovlen = std::min<std::size_t>(count, IOV_MAX);
        // MSG_NOSIGNAL turns a send to a gone peer into an EPIPE error, reported as kClosed,
        // instead of SIGPIPE.
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                const SocketResult waited = Wait(fd, POLLOUT, limits);
                if (waited != SocketResult::kOk) return waited;
                continue;
            }
            return SocketResult::kClosed;
        }
        auto done = static_cast<std::size_t>(sent);
        // Skips buffers sent whole and trims the one sent in part. Example: pieces of 6, 3 MiB and
        // 4 bytes with 100 sent: the first is skipped, and the second now starts 94 bytes in.
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return SocketResult::kOk;
}

SocketResult StreamSocket::ReceiveExactly(char* out, std::size_t count, const SocketLimits& limits) {
    if (!IsOpen()) return SocketResult::kClosed;
    const int fd = static_cast<int>(handle_);
    while (count > 0) {
        const ssize_t got = ::recv(fd, out, count, 0);
        if (got > 0) {
            out += got;
            count -= static_cast<std::size_t>(got);
            continue;
        }
        // A peer that closed makes recv return 0: kClosed, even when part of count was already
        // read into out.
        if (got == 0) return SocketResult::kClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return SocketResult::kClosed;
        // Each wait takes its stall anew, so arriving bytes restart the stall while the deadline
        // stays fixed.
        const SocketResult waited = Wait(fd, POLLIN, limits);
        if (waited != SocketResult::kOk) return waited;
    }
    return SocketResult::kOk;
}

}  // namespace velt::platform
