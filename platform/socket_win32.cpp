// The middleware client's socket on Winsock: a non-blocking socket, its connect waited
// on with select and its transfers with WSAPoll, gathered sends with WSASend.
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/winsock_win32.h"

namespace velt::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds WSAPoll waits: the stall, cut to what is left before the deadline.
// Negative when the deadline has passed.
int PollMillis(std::chrono::milliseconds stall, Clock::time_point deadline) {
    using std::chrono::milliseconds;
    milliseconds wait = stall;
    if (deadline != Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return -1;
        wait = std::min(wait, left);
    }
    return static_cast<int>(std::clamp<milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max()));
}

// Waits until the socket is ready for the events, within the limits. An error or a
// hang-up is reported as ready: the call that follows finds out which.
SocketResult Wait(SOCKET socket, short events, const SocketLimits& limits) {
    WSAPOLLFD pfd{socket, events, 0};
    const int millis = PollMillis(limits.stall, limits.deadline);
    if (millis < 0) return SocketResult::kTimeout;
    const int n = ::WSAPoll(&pfd, 1, millis);
    if (n > 0) return SocketResult::kOk;
    if (n == 0) return SocketResult::kTimeout;
    return SocketResult::kClosed;
}

class OwnedSocket {
public:
    explicit OwnedSocket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
    ~OwnedSocket() {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    SOCKET Get() const { return socket_; }
    SOCKET Release() { return std::exchange(socket_, INVALID_SOCKET); }

private:
    SOCKET socket_;
};

// A non-blocking connect to one address, finished before the deadline.
SOCKET ConnectOne(const addrinfo& at, Clock::time_point deadline) {
    // Not inherited: the programs the launcher starts must not keep its connection.
    OwnedSocket socket(::WSASocketW(at.ai_family, at.ai_socktype, at.ai_protocol, nullptr, 0,
                                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (socket.Get() == INVALID_SOCKET) return INVALID_SOCKET;
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket.Get(), FIONBIO, &nonBlocking) != 0) return INVALID_SOCKET;
    bool ok = ::connect(socket.Get(), at.ai_addr, static_cast<int>(at.ai_addrlen)) == 0;
    if (!ok && ::WSAGetLastError() == WSAEWOULDBLOCK) {
        // select, not WSAPoll: some Windows versions' WSAPoll never reports a refused
        // connect. A failed connect shows in the exception set.
        const int millis = PollMillis(std::chrono::milliseconds(INT_MAX), deadline);
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket.Get(), &writable);
        FD_SET(socket.Get(), &failed);
        timeval wait{millis / 1000, (millis % 1000) * 1000};
        if (millis >= 0 && ::select(0, nullptr, &writable, &failed, &wait) > 0 &&
            FD_ISSET(socket.Get(), &writable)) {
            int error = 0;
            int length = sizeof error;
            ok = ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
                 error == 0;
        }
    }
    if (!ok) return INVALID_SOCKET;
    return socket.Release();
}

}  // namespace

void StreamSocket::Close() noexcept {
    if (handle_ != kNone) ::closesocket(static_cast<SOCKET>(handle_));
    handle_ = kNone;
}

StreamSocket StreamSocket::Connect(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
    if (!StartWinsock()) return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);

    SOCKET connected = INVALID_SOCKET;
    for (const addrinfo* at = found; at != nullptr && connected == INVALID_SOCKET; at = at->ai_next)
        connected = ConnectOne(*at, deadline);
    if (connected == INVALID_SOCKET) return {};
    const BOOL one = TRUE;
    ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    StreamSocket socket;
    // INVALID_SOCKET is all ones, kNone as a signed number: a socket fits the handle.
    socket.handle_ = static_cast<std::intptr_t>(connected);
    return socket;
}

SocketResult StreamSocket::SendAll(std::span<const SendPiece> pieces, const SocketLimits& limits) {
    if (!IsOpen()) return SocketResult::kClosed;
    const auto socket = static_cast<SOCKET>(handle_);
    // WSABUF holds at most 4 GiB less one byte: larger pieces go as several buffers.
    constexpr std::size_t kMaxBuffer = ULONG_MAX / 2;
    std::vector<WSABUF> left;
    for (const SendPiece& piece : pieces) {
        for (std::size_t done = 0; done < piece.size; done += kMaxBuffer) {
            const std::size_t size = std::min(kMaxBuffer, piece.size - done);
            left.push_back({static_cast<ULONG>(size), const_cast<char*>(piece.data + done)});
        }
    }
    WSABUF* next = left.data();
    std::size_t count = left.size();
    while (count > 0) {
        DWORD sent = 0;
        const DWORD buffers = static_cast<DWORD>(std::min<std::size_t>(count, 1024));
        if (::WSASend(socket, next, buffers, &sent, 0, nullptr, nullptr) != 0) {
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return SocketResult::kClosed;
            const SocketResult waited = Wait(socket, POLLWRNORM, limits);
            if (waited != SocketResult::kOk) return waited;
            continue;
        }
        std::size_t done = sent;
        while (count > 0 && done >= next->len) {
            done -= next->len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->buf += done;
            next->len -= static_cast<ULONG>(done);
        }
    }
    return SocketResult::kOk;
}

SocketResult StreamSocket::ReceiveExactly(char* out, std::size_t count, const SocketLimits& limits) {
    if (!IsOpen()) return SocketResult::kClosed;
    const auto socket = static_cast<SOCKET>(handle_);
    while (count > 0) {
        const int ask = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
        const int got = ::recv(socket, out, ask, 0);
        if (got > 0) {
            out += got;
            count -= static_cast<std::size_t>(got);
            continue;
        }
        if (got == 0) return SocketResult::kClosed;
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return SocketResult::kClosed;
        const SocketResult waited = Wait(socket, POLLRDNORM, limits);
        if (waited != SocketResult::kOk) return waited;
    }
    return SocketResult::kOk;
}

}  // namespace velt::platform
