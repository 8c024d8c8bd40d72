// The service host: accepts call frames over TCP, hands each call's request data to
// the service registered under its name and sends back the reply frame. Many
// connections are served at once on a few network threads, each with its own event
// loop; services that can answer at once do so there, the others run on a pool of
// their own so a slow service never holds up reading and writing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/service_reply.h"

namespace velt::server {

using ServiceHandler = std::function<ServiceReply(const std::string& requestData)>;

// A call whose reply has been sent (or broken off), as the host's observer sees it.
struct CallEnded {
    std::string peerAddress;
    std::string service;
    std::string requestHeader;        // the request's first 69 bytes, as sent
    std::vector<std::string> params;  // the first two parameters, each cut to 256 bytes
    bool ok = false;                  // the reply's status was "Y"
    bool complete = true;             // the whole reply went out
    std::string release;              // ServiceReply::release
    std::chrono::milliseconds elapsed{0};
};

// A service's answer when it can give one at once, without waiting on anything (from
// what it holds ready); nothing when the call needs the full handler, which may take
// long (reading and compressing a file). A quick handler runs on the connection's own
// thread and saves the call the trip to the service pool and back.
using QuickHandler = std::function<std::optional<ServiceReply>(const std::string& requestData)>;

class ServiceHost {
public:
    struct Options {
        std::string address = "127.0.0.1";
        uint16_t port = 7777;
        // Network threads, one per processor by default: a loop more than there are
        // processors only adds wake-ups. The service pool has as many.
        unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::size_t maxConnections = 1024;  // past this new connections close at once
        std::chrono::milliseconds idleTimeout{30000};
        std::size_t maxRequestData = 1024 * 1024;  // one call's request data
        // Fair share. Connections from one peer address at once; past it that peer's
        // new connections close at once, and other peers are still served.
        std::size_t maxConnectionsPerPeer = 64;
        // A connection open this long is closed, whatever it is doing: the largest
        // archive (99,999,999 bytes) at 256 kbit/s takes 52 minutes.
        std::chrono::milliseconds maxLifetime{std::chrono::hours(1)};
        // While the host waits for its calls, a connection must send at least this
        // many bytes per second on average, counted once it has kept the host waiting
        // for minRateGrace in all. Time spent answering does not count: a slow
        // download is never held against the launcher.
        std::size_t minBytesPerSecond = 16;
        std::chrono::milliseconds minRateGrace{60000};
        // Request data held by all connections together; a call that would pass it
        // is refused with error 5 and its memory given back.
        std::size_t maxHeldRequestData = 64u << 20;
        // Told of every answered call once its reply is out, on the connection's
        // thread: it must be quick and must not throw.
        std::function<void(const CallEnded&)> onCallEnded;
    };

    explicit ServiceHost(Options options);
    ~ServiceHost();  // stops
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Registers before Start; a second handler under one name replaces the first.
    // With a quick handler, each call asks it first and runs the handler only when it
    // gives nothing.
    void Register(std::string serviceName, ServiceHandler handler, QuickHandler quick = {});

    // Binds and serves on its threads; throws std::system_error when the address is
    // taken or cannot be bound.
    void Start();
    void Stop();
    uint16_t Port() const;
    // Request data the connections hold now, in bytes.
    std::size_t HeldRequestData() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velt::server
