#include "server/host_session.h"

#include <algorithm>

#include "server/call_log.h"
#include "server/service_message.h"
#include "tmax/tmax.h"

namespace velt::server {

using asio::ip::tcp;

Session::Session(HostCore& host, tcp::socket socket, std::string peerAddress, std::string peerText)
    : host_(host),
      socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      reader_(host.options.maxRequestData),
      peer_(std::move(peerText)),
      peerAddress_(std::move(peerAddress)),
      writer_(socket_, *this) {}

Session::~Session() {
    if (callPending_) EndCall(false);
    host_.heldRequestData -= heldRequestData_;
    host_.ReleasePeer(peerAddress_);
    --host_.liveConnections;
}

void Session::Begin() {
    // sendfile runs on the descriptor directly and must never block the thread.
    asio::error_code ignored;
    socket_.native_non_blocking(true, ignored);
    StartWaiting();
    ArmDeadline();
    Read();
}

Session::Clock::time_point Session::Due() const {
    Clock::time_point due = std::min(deadline_, opened_ + host_.options.maxLifetime);
    if (waiting_ && host_.options.minBytesPerSecond > 0) {
        // Waiting may go on until the total reaches the grace, or the time the bytes
        // received so far pay for at the minimum rate, whichever is longer.
        const auto paidFor = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(received_) /
                                          static_cast<double>(host_.options.minBytesPerSecond)));
        const auto allowed = std::max<Clock::duration>(host_.options.minRateGrace, paidFor);
        due = std::min(due, waitingSince_ + (allowed - waited_));
    }
    return due;
}

void Session::StartWaiting() {
    waiting_ = true;
    waitingSince_ = Clock::now();
}

void Session::StopWaiting() {
    if (!waiting_) return;
    waited_ += Clock::now() - waitingSince_;
    waiting_ = false;
}

bool Session::AccountRequestData() {
    const std::size_t now = reader_.Data().size() + request_.size();
    if (now == heldRequestData_) return true;
    const bool grew = now > heldRequestData_;
    const std::size_t total = grew ? host_.heldRequestData += now - heldRequestData_
                                   : host_.heldRequestData -= heldRequestData_ - now;
    heldRequestData_ = now;
    return !grew || total <= host_.options.maxHeldRequestData;
}

// The request's memory goes back: the frame reader's buffer and the last call's data.
void Session::ReleaseRequestData() {
    reader_ = tmax::CallFrameReader(host_.options.maxRequestData);
    std::string().swap(request_);
    AccountRequestData();
}

// A connection must deliver a complete call frame within the idle time after it
// opened or after its last reply, and a reply being written must make progress
// within it; otherwise it is closed without a word.
//
// Moving the deadline only notes the new time: the one timer wait that is pending
// looks at it when it fires and waits on if the deadline has moved, so a call costs
// no timer operations of its own.
void Session::ArmDeadline() { SetDeadline(Clock::now() + host_.options.idleTimeout); }

void Session::DisarmDeadline() { deadline_ = Clock::time_point::max(); }

void Session::SetDeadline(Clock::time_point deadline) {
    deadline_ = deadline;
    // A wait that would fire too late is replaced; one that fires early waits on.
    if (!timerWaiting_ || Due() < timer_.expiry()) StartTimer();
}

void Session::StartTimer() {
    timerWaiting_ = true;
    const uint64_t generation = ++timerGeneration_;
    timer_.expires_at(Due());
    timer_.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
        if (generation != self->timerGeneration_) return;  // replaced by a later wait
        self->timerWaiting_ = false;
        if (ec || self->closed_) return;
        const Clock::time_point now = Clock::now();
        if (now >= self->Due()) {
            if (now >= self->opened_ + self->host_.options.maxLifetime)
                WriteLogLine(FormatHostEvent(self->peer_, "closed: open longer than the connection lifetime"));
            else if (now < self->deadline_)
                WriteLogLine(FormatHostEvent(self->peer_, "closed: sending below the minimum rate"));
            self->Close();
            return;
        }
        self->StartTimer();
    });
}

void Session::Close() {
    closed_ = true;
    // The close alone ends the connection as a shutdown would: what was written still
    // goes out, then the end.
    asio::error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
}

void Session::Read() {
    socket_.async_read_some(asio::buffer(readBuffer_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t count) {
                                if (ec) {
                                    self->Close();
                                    return;
                                }
                                self->received_ += count;
                                self->pending_.assign(self->readBuffer_.data(), count);
                                self->TakePending();
                            });
}

// Feeds what has arrived to the frame reader and acts on the outcome.
void Session::TakePending() {
    const std::size_t taken = reader_.Feed(pending_.data(), pending_.size());
    pending_.erase(0, taken);
    if (!AccountRequestData()) {
        ReleaseRequestData();
        Refuse(tmax::TPELIMIT, "refused: request data of all connections over the limit");
        return;
    }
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

void Session::Refuse(uint32_t error, std::string_view why) {
    WriteLogLine(FormatHostEvent(peer_, why));
    Reply(ServiceReply{error, nullptr, {}, nullptr}, true);
}

void Session::Call() {
    StopWaiting();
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

void Session::EndCall(bool complete) {
    callPending_ = false;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    WriteLogLine(logStart_ + FormatCallRecordEnd(elapsed, ended_.release, complete));
    if (host_.options.onCallEnded) {
        ended_.complete = complete;
        ended_.elapsed = elapsed;
        host_.options.onCallEnded(ended_);
    }
}

void Session::Log(const ServiceReply& reply) {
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
    record.release = reply.release;
    logStart_ = FormatCallRecordStart(record);
    callPending_ = true;
    if (host_.options.onCallEnded) {
        ended_ = CallEnded{};
        ended_.peerAddress = peerAddress_;
        ended_.service = service_;
        ended_.requestHeader = request_.substr(0, kMessageHeaderSize);
        if (const auto request = ParseRequest(request_)) {
            for (std::size_t i = 0; i < request->params.size() && i < 2; ++i)
                ended_.params.push_back(request->params[i].substr(0, 256));
        }
        ended_.ok = head.size() > kMessageStatusOffset && head[kMessageStatusOffset] == 'Y';
    }
    ended_.release = reply.release;
}

void Session::Reply(ServiceReply reply, bool closeAfter) {
    // The request has been answered and logged: its memory goes back now, not when
    // the next call comes.
    std::string().swap(request_);
    AccountRequestData();
    closeAfterReply_ = closeAfter;
    ArmDeadline();
    writer_.Start(std::move(reply), shared_from_this());
}

void Session::OnReplyProgress() { ArmDeadline(); }

void Session::OnReplyFailed() {
    if (callPending_) EndCall(false);
    Close();
}

// The reply is out: next call, or the close after a refusal.
void Session::OnReplySent() {
    if (callPending_) EndCall(true);
    if (closeAfterReply_) {
        Drain();
        return;
    }
    StartWaiting();
    ArmDeadline();
    if (pending_.empty()) {
        Read();
    } else {
        TakePending();  // a further call sent before this reply
    }
}

// After a refusal: the reply is sent, our side is shut, and what the peer still sends
// is read and dropped for a short while, so that closing with unread bytes does not
// reset the connection under the reply.
void Session::Drain() {
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    SetDeadline(Clock::now() +
                std::min<std::chrono::milliseconds>(host_.options.idleTimeout, std::chrono::seconds(2)));
    DrainSome();
}

void Session::DrainSome() {
    socket_.async_read_some(asio::buffer(readBuffer_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                                if (ec) {
                                    self->Close();
                                    return;
                                }
                                self->DrainSome();
                            });
}

}  // namespace velt::server
