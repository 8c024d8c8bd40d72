#include "server/service_host.h"

#include <algorithm>
#include <mutex>

#include "server/call_log.h"
#include "server/host_core.h"
#include "server/host_session.h"
#include "tmax/tmax.h"

namespace velt::server {

using asio::ip::tcp;

std::string PeerText(const tcp::socket& socket) {
    asio::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return "?";
    return peer.address().to_string() + ":" + std::to_string(peer.port());
}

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

void HostCore::Accept() {
    // The new connection goes to the next loop in turn.
    asio::io_context& loop = *loops[nextLoop];
    nextLoop = (nextLoop + 1) % loops.size();
    acceptor->async_accept(loop.get_executor(), [this](const asio::error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors or the like: try again shortly rather than spin.
            acceptRetry->expires_after(std::chrono::milliseconds(50));
            acceptRetry->async_wait([this](const asio::error_code& waitError) {
                if (!waitError) Accept();
            });
            return;
        }
        asio::error_code peerError;
        const auto peer = socket.remote_endpoint(peerError);
        const std::string address = peerError ? "?" : peer.address().to_string();
        if (liveConnections.load() >= options.maxConnections) {
            WriteLogLine(FormatHostEvent(PeerText(socket), "refused: connection limit reached"));
            asio::error_code ignored;
            socket.close(ignored);
        } else if (!AdmitPeer(address)) {
            WriteLogLine(FormatHostEvent(PeerText(socket), "refused: connection limit of this address reached"));
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            auto session = std::make_shared<Session>(*this, std::move(socket), address);
            // Started on its own loop's thread, where all of it runs.
            asio::post(session->Executor(), [session] { session->Begin(); });
        }
        Accept();
    });
}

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
    auto acceptor = std::make_unique<tcp::acceptor>(*loops.front());
    const tcp::endpoint endpoint(asio::ip::make_address(impl_->options.address), impl_->options.port);
    acceptor->open(endpoint.protocol());
    // Lets a restarted host bind while old connections linger in TIME_WAIT; a live
    // listener on the address still makes bind fail.
    acceptor->set_option(tcp::acceptor::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen(asio::socket_base::max_listen_connections);

    impl_->port = acceptor->local_endpoint().port();
    impl_->acceptRetry = std::make_unique<asio::steady_timer>(*loops.front());
    impl_->acceptor = std::move(acceptor);
    impl_->loops = std::move(loops);
    impl_->nextLoop = 0;
    impl_->servicePool = std::make_unique<asio::thread_pool>(threads);
    impl_->Accept();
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
    impl_->acceptRetry.reset();
    impl_->acceptor.reset();
    impl_->loops.clear();  // closes every connection that is left
}

uint16_t ServiceHost::Port() const { return impl_->port; }

std::size_t ServiceHost::HeldRequestData() const { return impl_->heldRequestData.load(); }

}  // namespace velt::server
