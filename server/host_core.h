// What the connections of a service host share with it: the options, the services,
// the event loops, the acceptor and the service pool. Internal to the host.
#pragma once

// A standard header before asio: asio picks its allocation functions by what the
// standard library says it has, and every file must see the same, or a block one file
// allocates with aligned_alloc is freed by another with operator delete.
#include <cstddef>

#define ASIO_STANDALONE 1
#define ASIO_NO_DEPRECATED 1
#include <asio.hpp>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/service_host.h"

namespace velt::server {

struct HostCore {
    explicit HostCore(ServiceHost::Options o) : options(std::move(o)) {}

    struct Service {
        ServiceHandler handler;
        QuickHandler quick;
    };

    ServiceHost::Options options;
    std::shared_mutex servicesMutex;
    std::map<std::string, Service, std::less<>> services;

    // One event loop per network thread, each run by its thread alone: a connection
    // lives on one loop, so its handlers never run at once and need no strand.
    // Each loop listens and accepts on a socket of its own (the sockets share the
    // port), so a new connection is served where it was accepted, without waking a
    // second thread to hand it over.
    struct LoopAcceptor {
        asio::ip::tcp::acceptor acceptor;
        asio::steady_timer retry;
        asio::ip::tcp::endpoint peer;  // filled in by the accept under way
    };
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<std::unique_ptr<LoopAcceptor>> acceptors;  // one per loop, same order
    std::unique_ptr<asio::thread_pool> servicePool;
    std::vector<std::thread> ioThreads;
    std::atomic<std::size_t> liveConnections{0};
    // Request data the sessions hold, all together (see Options::maxHeldRequestData).
    std::atomic<std::size_t> heldRequestData{0};
    // Open connections per peer address.
    std::mutex peersMutex;
    std::unordered_map<std::string, std::size_t> peers;
    uint16_t port = 0;
    bool running = false;

    // Accepts the next connection on the acceptor's own loop.
    void Accept(LoopAcceptor& on);
    // The reply when the call can be answered at once without waiting: no such
    // service, or a quick answer. Nothing when it must run on the service pool.
    std::optional<ServiceReply> TryQuick(const std::string& service, const std::string& data);
    ServiceReply RunService(const std::string& service, const std::string& data);
    // Counts a new connection of the peer; false, counting nothing, when the peer
    // holds its share already.
    bool AdmitPeer(const std::string& address);
    void ReleasePeer(const std::string& address);
};

}  // namespace velt::server
