#include "server/service_host.h"

#define ASIO_STANDALONE 1
#define ASIO_NO_DEPRECATED 1
#include <asio.hpp>

#include <sys/sendfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <thread>

#include "server/call_log.h"
#include "tmax/frame.h"
#include "tmax/tmax.h"

namespace velt::server {

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

std::string PeerText(const tcp::socket& socket) {
    asio::error_code ec;
    const auto peer = socket.remote_endpoint(ec);
    if (ec) return "?";
    return peer.address().to_string() + ":" + std::to_string(peer.port());
}

// One turn of sendfile sends at most this much before the session lets the other
// connections of its thread have a go.
constexpr std::size_t kSendFileTurn = 4u << 20;

}  // namespace

std::size_t ReplyDataLength(const ServiceReply& reply) {
    std::size_t total = reply.data ? reply.data->size() : 0;
    for (const auto& piece : reply.more) total += piece ? piece->size() : 0;
    if (reply.file) total += static_cast<std::size_t>(reply.file->length());
    return total;
}

// What the connections share with the host.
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
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::unique_ptr<asio::thread_pool> servicePool;
    std::vector<std::thread> ioThreads;
    std::atomic<std::size_t> liveConnections{0};
    uint16_t port = 0;
    bool running = false;

    void Accept();
    // The reply when the call can be answered at once without waiting: no such
    // service, or a quick answer. Nothing when it must run on the service pool.
    std::optional<ServiceReply> TryQuick(const std::string& service, const std::string& data);
    ServiceReply RunService(const std::string& service, const std::string& data);
};

namespace {

// One connection: reads call frames one after another, answers each at once when its
// service can (a quick answer) or else on the service pool, and writes the reply.
// Everything of a session runs on its loop's one thread.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HostCore& host, tcp::socket socket)
        : host_(host),
          socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          reader_(host.options.maxRequestData),
          peer_(PeerText(socket_)) {
        ++host_.liveConnections;
    }
    ~Session() { --host_.liveConnections; }

    tcp::socket::executor_type Executor() { return socket_.get_executor(); }

    void Begin() {
        // sendfile runs on the descriptor directly and must never block the thread.
        asio::error_code ignored;
        socket_.native_non_blocking(true, ignored);
        ArmDeadline();
        Read();
    }

private:
    // A connection must deliver a complete call frame within the idle time after it
    // opened or after its last reply, and a reply being written must make progress
    // within it; otherwise it is closed without a word.
    //
    // Moving the deadline only notes the new time: the one timer wait that is pending
    // looks at it when it fires and waits on if the deadline has moved, so a call
    // costs no timer operations of its own.
    void ArmDeadline() { SetDeadline(Clock::now() + host_.options.idleTimeout); }

    void DisarmDeadline() { deadline_ = Clock::time_point::max(); }

    void SetDeadline(Clock::time_point deadline) {
        deadline_ = deadline;
        // A wait that would fire too late is replaced; one that fires early waits on.
        if (!timerWaiting_ || deadline_ < timer_.expiry()) StartTimer();
    }

    void StartTimer() {
        timerWaiting_ = true;
        const uint64_t generation = ++timerGeneration_;
        timer_.expires_at(deadline_);
        timer_.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
            if (generation != self->timerGeneration_) return;  // replaced by a later wait
            self->timerWaiting_ = false;
            if (ec || self->closed_ || self->deadline_ == Clock::time_point::max()) return;
            if (Clock::now() >= self->deadline_) {
                self->Close();
                return;
            }
            self->StartTimer();
        });
    }

    void Close() {
        closed_ = true;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        timer_.cancel();
    }

    void Read() {
        socket_.async_read_some(
            asio::buffer(readBuffer_),
            [self = shared_from_this()](const asio::error_code& ec, std::size_t count) {
                if (ec) {
                    self->Close();
                    return;
                }
                self->pending_.assign(self->readBuffer_.data(), count);
                self->TakePending();
            });
    }

    // Feeds what has arrived to the frame reader and acts on the outcome.
    void TakePending() {
        const std::size_t taken = reader_.Feed(pending_.data(), pending_.size());
        pending_.erase(0, taken);
        switch (reader_.state()) {
            case tmax::CallFrameReader::State::NeedMore:
                Read();
                return;
            case tmax::CallFrameReader::State::Complete:
                Call();
                return;
            case tmax::CallFrameReader::State::BadMagic:
                Refuse(tmax::TPEINVAL, "refused: not a call frame");
                return;
            case tmax::CallFrameReader::State::BadName:
                Refuse(tmax::TPEINVAL, "refused: bad service name");
                return;
            case tmax::CallFrameReader::State::DataTooLarge:
                Refuse(tmax::TPELIMIT, "refused: request data over the limit");
                return;
        }
    }

    void Refuse(uint32_t error, std::string_view why) {
        WriteLogLine(FormatHostEvent(peer_, why));
        Reply(ServiceReply{error, nullptr, {}, nullptr}, true);
    }

    void Call() {
        DisarmDeadline();
        service_ = reader_.Service();
        request_ = reader_.TakeData();
        reader_.Reset();
        started_ = Clock::now();
        if (auto reply = host_.TryQuick(service_, request_)) {
            Log(*reply);
            Reply(std::move(*reply), false);
            return;
        }
        asio::post(*host_.servicePool, [self = shared_from_this()] {
            ServiceReply reply = self->host_.RunService(self->service_, self->request_);
            asio::post(self->socket_.get_executor(), [self, reply = std::move(reply)]() mutable {
                self->Log(reply);
                self->Reply(std::move(reply), false);
            });
        });
    }

    void Log(const ServiceReply& reply) {
        CallRecord record;
        record.peer = peer_;
        record.service = service_;
        record.request = request_;
        record.error = reply.error;
        std::string head;
        if (reply.data) head.assign(*reply.data, 0, 80);
        for (const auto& piece : reply.more)
            if (piece && head.size() < 80) head.append(*piece, 0, 80 - head.size());
        record.replyHead = head;
        record.replyBytes = ReplyDataLength(reply);
        record.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        WriteLogLine(FormatCallRecord(record));
    }

    // Writes the reply frame: header, data and further pieces as one gathered write,
    // so large data goes out from where it is held, then the file region, if any,
    // straight from the file.
    void Reply(ServiceReply reply, bool closeAfter) {
        if (ReplyDataLength(reply) > std::numeric_limits<uint32_t>::max())
            reply = ServiceReply{tmax::TPESYSTEM, nullptr, {}, nullptr};
        replyData_ = std::move(reply);
        replyHeader_ = tmax::EncodeReplyHeader(replyData_.error,
                                               static_cast<uint32_t>(ReplyDataLength(replyData_)));
        outgoing_.clear();
        outgoing_.push_back(asio::buffer(replyHeader_));
        if (replyData_.data && !replyData_.data->empty()) outgoing_.push_back(asio::buffer(*replyData_.data));
        for (const auto& piece : replyData_.more)
            if (piece && !piece->empty()) outgoing_.push_back(asio::buffer(*piece));
        outgoingIndex_ = 0;
        fileSent_ = 0;
        closeAfterReply_ = closeAfter;
        ArmDeadline();
        WriteSome();
    }

    void WriteSome() {
        // At most a handful of pieces per system call; each piece's front is trimmed
        // as it goes out. When more follows this batch the kernel holds back a part-
        // filled packet (MSG_MORE), so the header does not travel alone.
        std::size_t n = 0;
        for (std::size_t i = outgoingIndex_; i < outgoing_.size() && n < batch_.size(); ++i)
            batch_[n++] = outgoing_[i];
        const bool moreFollows = outgoingIndex_ + n < outgoing_.size() || replyData_.file;
        socket_.async_send(
            std::span<const asio::const_buffer>(batch_.data(), n), moreFollows ? MSG_MORE : 0,
            [self = shared_from_this()](const asio::error_code& ec, std::size_t written) {
                if (ec) {
                    self->Close();
                    return;
                }
                self->Advance(written);
            });
    }

    void Advance(std::size_t written) {
        while (written > 0 && outgoingIndex_ < outgoing_.size()) {
            auto& piece = outgoing_[outgoingIndex_];
            const std::size_t step = std::min(written, piece.size());
            piece += step;
            written -= step;
            if (piece.size() == 0) ++outgoingIndex_;
        }
        while (outgoingIndex_ < outgoing_.size() && outgoing_[outgoingIndex_].size() == 0) ++outgoingIndex_;
        ArmDeadline();  // progress: the idle time runs anew
        if (outgoingIndex_ < outgoing_.size()) {
            WriteSome();
            return;
        }
        SendFile();
    }

    // The file region, from the file to the socket inside the kernel: as much as the
    // socket takes, then again when it is writable.
    void SendFile() {
        const FileRegion* file = replyData_.file.get();
        std::size_t turn = 0;
        while (file != nullptr && fileSent_ < file->length()) {
            if (turn >= kSendFileTurn) {
                // Let the thread's other connections run; carry on from the queue.
                asio::post(socket_.get_executor(), [self = shared_from_this()] { self->SendFile(); });
                return;
            }
            off_t offset = static_cast<off_t>(file->offset() + fileSent_);
            const std::size_t want = static_cast<std::size_t>(
                std::min<uint64_t>(file->length() - fileSent_, kSendFileTurn));
            const ssize_t sent = ::sendfile(socket_.native_handle(), file->fd(), &offset, want);
            if (sent > 0) {
                fileSent_ += static_cast<uint64_t>(sent);
                turn += static_cast<std::size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (turn > 0) ArmDeadline();
                socket_.async_wait(tcp::socket::wait_write,
                                   [self = shared_from_this()](const asio::error_code& ec) {
                                       if (ec) {
                                           self->Close();
                                           return;
                                       }
                                       self->SendFile();
                                   });
                return;
            }
            // The peer went away, or the file ended early: the reply cannot be
            // completed, so the connection goes.
            Close();
            return;
        }
        Finish();
    }

    // The reply is out: next call, or the close after a refusal.
    void Finish() {
        replyData_ = ServiceReply{};
        outgoing_.clear();
        if (closeAfterReply_) {
            Drain();
            return;
        }
        ArmDeadline();
        if (pending_.empty()) {
            Read();
        } else {
            TakePending();  // a further call sent before this reply
        }
    }

    // After a refusal: the reply is sent, our side is shut, and what the peer still
    // sends is read and dropped for a short while, so that closing with unread bytes
    // does not reset the connection under the reply.
    void Drain() {
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        SetDeadline(Clock::now() + std::min<std::chrono::milliseconds>(host_.options.idleTimeout,
                                                                       std::chrono::seconds(2)));
        DrainSome();
    }

    void DrainSome() {
        socket_.async_read_some(asio::buffer(readBuffer_),
                                [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                                    if (ec) {
                                        self->Close();
                                        return;
                                    }
                                    self->DrainSome();
                                });
    }

    HostCore& host_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool timerWaiting_ = false;
    uint64_t timerGeneration_ = 0;
    bool closed_ = false;
    tmax::CallFrameReader reader_;
    std::string peer_;
    // Left uninitialised: zeroing it cost a new connection more than its whole call.
    std::array<char, 16 * 1024> readBuffer_;
    std::string pending_;  // bytes read but not yet fed to the reader
    std::string service_;
    std::string request_;
    Clock::time_point started_{};
    ServiceReply replyData_;
    std::array<char, tmax::kReplyHeaderSize> replyHeader_{};
    std::vector<asio::const_buffer> outgoing_;
    std::size_t outgoingIndex_ = 0;
    std::array<asio::const_buffer, 8> batch_;  // the pieces of the write in flight
    uint64_t fileSent_ = 0;                    // bytes of the file region sent
    bool closeAfterReply_ = false;
};

}  // namespace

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
        if (liveConnections.load() >= options.maxConnections) {
            WriteLogLine(FormatHostEvent(PeerText(socket), "refused: connection limit reached"));
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            auto session = std::make_shared<Session>(*this, std::move(socket));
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

}  // namespace velt::server
