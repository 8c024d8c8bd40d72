#include "server/service_host.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <sys/socket.h>

#include "server/call_log.h"
#include "server/host_core.h"
#include "server/host_session.h"
#include "tmax/tmax.h"

namespace velt::server {

using asio::ip::tcp;

namespace {

ServiceReply Broken() { return ServiceReply{tmax::TPESVCERR, nullptr, {}, nullptr}; }

}  // namespace

std::optional<ServiceReply> HostCore::TryQuick(const std::string& service, const std::string& data) {
    QuickHandler quick;
    {
        const std::shared_lock lock(servicesMutex);
        const auto found = services.find(service);
        if (found == services.end()) return ServiceReply{tmax::TPENOENT, nullptr, {}, nullptr};
        if (!found->second.quick) return std::nullopt;
        quick = found->second.quick;
    }
    try {
        return quick(data);
    } catch (...) {
        return Broken();
    }
}

ServiceReply HostCore::RunService(const std::string& service, const std::string& data) {
    ServiceHandler handler;
    {
        const std::shared_lock lock(servicesMutex);
        const auto found = services.find(service);
        if (found == services.end()) return ServiceReply{tmax::TPENOENT, nullptr, {}, nullptr};
        handler = found->second.handler;
    }
    try {
        return handler(data);
    } catch (...) {
        return Broken();
    }
}

bool HostCore::AdmitPeer(const std::string& address) {
    const std::lock_guard lock(peersMutex);
    std::size_t& open = peers[address];
    if (open >= options.maxConnectionsPerPeer) {
        if (open == 0) peers.erase(address);
        return false;
    }
    ++open;
    return true;
}

void HostCore::ReleasePeer(const std::string& address) {
    const std::lock_guard lock(peersMutex);
    const auto found = peers.find(address);
    if (found != peers.end() && --found->second == 0) peers.erase(found);
}

void HostCore::Accept(LoopAcceptor& on) {
    // The peer's address comes with the accepted connection: no call to ask for it.
    on.acceptor.async_accept(on.peer, [this, &on](const asio::error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !on.acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors or the like: try again shortly rather than spin.
            on.retry.expires_after(std::chrono::milliseconds(50));
            on.retry.async_wait([this, &on](const asio::error_code& waitError) {
                if (!waitError) Accept(on);
            });
            return;
        }
        const std::string address = on.peer.address().to_string();
        std::string peerText = address + ":" + std::to_string(on.peer.port());
        // The connection's place is taken before it is checked: the loops accept at
        // the same time, and a count read first and raised later would let two in
        // for the last place.
        const bool hostFull = liveConnections.fetch_add(1) >= options.maxConnections;
        const bool peerFull = !hostFull && !AdmitPeer(address);
        if (hostFull || peerFull) {
            --liveConnections;
            WriteLogLine(FormatHostEvent(peerText, hostFull ? "refused: connection limit reached"
                                                            : "refused: connection limit of this address reached"));
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            // Accepted on the loop that serves it: it begins here, on this thread.
            std::make_shared<Session>(*this, std::move(socket), address, std::move(peerText))->Begin();
        }
        Accept(on);
    });
}

namespace {

// Fails with "address in use" when anything listens on the endpoint already. The
// host's own listeners share their port (SO_REUSEPORT), which would also let a second
// host join them unnoticed; this plain bind, made first, does not.
void CheckAddressFree(const tcp::endpoint& endpoint) {
    asio::io_context probeContext;
    tcp::acceptor probe(probeContext);
    probe.open(endpoint.protocol());
    probe.set_option(tcp::acceptor::reuse_address(true));
    probe.bind(endpoint);
}

// A listener of the host's on its loop: every loop listens on the same address and
// port, and the kernel spreads the new connections over them.
tcp::acceptor ListenOn(asio::io_context& loop, const tcp::endpoint& endpoint) {
    tcp::acceptor acceptor(loop);
    acceptor.open(endpoint.protocol());
    // Lets a restarted host bind while old connections linger in TIME_WAIT.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    const int one = 1;
    if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0)
        throw std::system_error(errno, std::generic_category(), "SO_REUSEPORT");
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    return acceptor;
}

}  // namespace

struct ServiceHost::Impl : HostCore {
    using HostCore::HostCore;
};

ServiceHost::ServiceHost(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

ServiceHost::~ServiceHost() { Stop(); }

void ServiceHost::Register(std::string serviceName, ServiceHandler handler, QuickHandler quick) {
    const std::unique_lock lock(impl_->servicesMutex);
    impl_->services[std::move(serviceName)] = HostCore::Service{std::move(handler), std::move(quick)};
}

void ServiceHost::Start() {
    if (impl_->running) return;
    const unsigned threads = std::max(1u, impl_->options.threads);
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (unsigned i = 0; i < threads; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    tcp::endpoint endpoint(asio::ip::make_address(impl_->options.address), impl_->options.port);
    CheckAddressFree(endpoint);
    // Each loop accepts its own connections and serves them where they were accepted:
    // no connection is handed from one thread to another.
    std::vector<std::unique_ptr<HostCore::LoopAcceptor>> acceptors;
    for (auto& loop : loops) {
        tcp::acceptor acceptor = ListenOn(*loop, endpoint);
        endpoint.port(acceptor.local_endpoint().port());  // port 0: the others take the first's
        acceptors.push_back(std::make_unique<HostCore::LoopAcceptor>(
            HostCore::LoopAcceptor{std::move(acceptor), asio::steady_timer(*loop), {}}));
    }
    impl_->port = endpoint.port();
    impl_->acceptors = std::move(acceptors);
    impl_->loops = std::move(loops);
    impl_->servicePool = std::make_unique<asio::thread_pool>(threads);
    for (auto& acceptor : impl_->acceptors) impl_->Accept(*acceptor);
    for (auto& loop : impl_->loops) {
        impl_->ioThreads.emplace_back([io = loop.get()] {
            // Keeps running while it has no connection yet.
            auto work = asio::make_work_guard(*io);
            io->run();
        });
    }
    impl_->running = true;
}

void ServiceHost::Stop() {
    if (!impl_->running) return;
    impl_->running = false;
    for (auto& loop : impl_->loops) loop->stop();
    for (auto& thread : impl_->ioThreads) thread.join();
    impl_->ioThreads.clear();
    // Calls still running finish; their replies are dropped with the connections.
    impl_->servicePool->join();
    impl_->servicePool.reset();
    impl_->acceptors.clear();
    impl_->loops.clear();  // closes every connection that is left
}

uint16_t ServiceHost::Port() const { return impl_->port; }

std::size_t ServiceHost::HeldRequestData() const { return impl_->heldRequestData.load(); }

}  // namespace velt::server
