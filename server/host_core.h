// What the connections of a service host share with it: the options, the services,
// the event loops, the acceptor and the service pool. Internal to the host.
#pragma once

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
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::size_t nextLoop = 0;  // where the next connection goes (the accepting loop only)
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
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

    void Accept();
    // The reply when the call can be answered at once without waiting: no such
    // service, or a quick answer. Nothing when it must run on the service pool.
    std::optional<ServiceReply> TryQuick(const std::string& service, const std::string& data);
    ServiceReply RunService(const std::string& service, const std::string& data);
    // Counts a new connection of the peer; false, counting nothing, when the peer
    // holds its share already.
    bool AdmitPeer(const std::string& address);
    void ReleasePeer(const std::string& address);
};

// "address:port" of the connection's peer, "?" when it has gone.
std::string PeerText(const asio::ip::tcp::socket& socket);

}  // namespace velt::server
