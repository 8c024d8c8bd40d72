/*
 * Implements the loopback peer: the constructor binds a listener on the given address with port 0,
 * reads the chosen port back and starts a thread running Serve. Serve takes one connection at a
 * time, and Answer reads one whole call frame, copies the reply and records the service name under
 * the mutex, sends, and drains until the client closes. SetReply and LastService share that mutex
 * with the serving thread. The destructor stops the thread before closing the listener.
 */
#include "fuzz/loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "tmax/frame.h"

namespace velt::fuzz {

struct LoopbackPeer::State {
    int listener = -1;
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::string reply;
    std::string lastService;
    std::thread thread;

    void Serve() {
        while (!stopping.load()) {
            const int fd = Restarting([&] { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); });
            // After the destructor shuts the listener down, accept fails here; continuing lets the
            // loop see stopping and end.
            if (fd < 0) continue;
            Answer(fd);
            ::close(fd);
        }
    }

    void Answer(int fd) {
        // The call frame, whole; a client that hangs up before sending it gets nothing.
        tmax::CallFrameReader reader(1 << 20);
        char buffer[4096];
        while (reader.state() == tmax::CallFrameReader::State::NeedMore) {
            const ssize_t got = Restarting([&] { return ::recv(fd, buffer, sizeof buffer, 0); });
            if (got <= 0) return;
            reader.Feed(buffer, static_cast<std::size_t>(got));
        }
        std::string bytes;
        {
            // The fuzzing thread may call SetReply or LastService at any time, so the reply is
            // copied and the name stored under the lock.
            const std::lock_guard lock(mutex);
            bytes = reply;
            lastService = reader.Service();
        }
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = Restarting(
                [&] { return ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
            if (n <= 0) break;  // the client gave up reading: that is its right
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        while (Restarting([&] { return ::recv(fd, buffer, sizeof buffer, 0); }) > 0) {
        }
    }
};

LoopbackPeer::LoopbackPeer(const char* address) : state_(std::make_unique<State>()) {
    state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = 0;
    if (state_->listener < 0 || ::inet_pton(AF_INET, address, &where.sin_addr) != 1 ||
        ::bind(state_->listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(state_->listener, 16) != 0)
        PropertyFailed(__FILE__, __LINE__, std::string("cannot listen on ") + address);
    socklen_t length = sizeof where;
    ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&where), &length);
    state_->port = ntohs(where.sin_port);
    // The thread holds a raw State pointer; it stays valid because the destructor joins before
    // state_ frees it.
    state_->thread = std::thread([state = state_.get()] { state->Serve(); });
}

LoopbackPeer::~LoopbackPeer() {
    state_->stopping = true;
    ::shutdown(state_->listener, SHUT_RDWR);
    state_->thread.join();
    ::close(state_->listener);
}

uint16_t LoopbackPeer::Port() const { return state_->port; }

void LoopbackPeer::SetReply(std::string bytes) {
    const std::lock_guard lock(state_->mutex);
    state_->reply = std::move(bytes);
}

std::string LoopbackPeer::LastService() const {
    const std::lock_guard lock(state_->mutex);
    return state_->lastService;
}

}  // namespace velt::fuzz
