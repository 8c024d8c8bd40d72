// One connection of the service host: reads call frames one after another, answers
// each at once when its service can (a quick answer) or else on the service pool, and
// writes the reply. Everything of a session runs on its loop's one thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/host_core.h"
#include "server/reply_writer.h"
#include "tmax/frame.h"

namespace velt::server {

class Session : public std::enable_shared_from_this<Session>, private ReplyWriter::Listener {
public:
    // The peer's address has been admitted (HostCore::AdmitPeer); the session gives it
    // back when it ends.
    // peerAddress counts the peer's connections; peerText ("address:port") names the
    // connection in the log. Both were read once, when the connection was accepted.
    // The session holds the connection's place in the host's count and its peer's,
    // both taken by the acceptor, and gives them back when it ends.
    Session(HostCore& host, asio::ip::tcp::socket socket, std::string peerAddress, std::string peerText);
    ~Session();

    asio::ip::tcp::socket::executor_type Executor() { return socket_.get_executor(); }

    // Starts reading; call on the session's own loop.
    void Begin();

private:
    using Clock = std::chrono::steady_clock;

    // The deadline the timer keeps: the idle or progress deadline, the end of the
    // connection's lifetime, and, while the host waits for a call, the moment the
    // connection's sending rate falls below the minimum.
    Clock::time_point Due() const;
    void StartWaiting();
    void StopWaiting();
    // Brings the host's count of held request data up to date; false when this
    // session's growth took it past the limit.
    bool AccountRequestData();
    void ArmDeadline();
    void DisarmDeadline();
    void SetDeadline(Clock::time_point deadline);
    void StartTimer();
    void Close();
    void Read();
    void TakePending();
    void Refuse(uint32_t error, std::string_view why);
    void Call();
    // Begins the call's log line and its record when the reply is ready; the line is
    // written, and the observer told, when the reply has been sent (or broken off).
    void Log(const ServiceReply& reply);
    void EndCall(bool complete);
    void Reply(ServiceReply reply, bool closeAfter);
    void Drain();
    void DrainSome();

    void ReleaseRequestData();
    void OnReplyProgress() override;
    void OnReplySent() override;
    void OnReplyFailed() override;

    HostCore& host_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool timerWaiting_ = false;
    uint64_t timerGeneration_ = 0;
    bool closed_ = false;
    tmax::CallFrameReader reader_;
    std::string peer_;
    std::string peerAddress_;
    Clock::time_point opened_ = Clock::now();
    // The host's waits for this connection's calls: their total before the current
    // one, whether one is under way and since when, and the bytes received.
    Clock::duration waited_{};
    bool waiting_ = false;
    Clock::time_point waitingSince_{};
    uint64_t received_ = 0;
    std::size_t heldRequestData_ = 0;  // this session's part of the host's count
    // Left uninitialised: zeroing it cost a new connection more than its whole call.
    std::array<char, 16 * 1024> readBuffer_;
    std::string pending_;  // bytes read but not yet fed to the reader
    std::string service_;
    std::string request_;
    Clock::time_point started_{};
    bool callPending_ = false;  // a logged call whose reply is still going out
    std::string logStart_;
    CallEnded ended_;
    ReplyWriter writer_;
    bool closeAfterReply_ = false;
};

}  // namespace velt::server
