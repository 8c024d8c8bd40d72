#include "service/km_service.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/codepage.h"
#include "platform/winpath.h"
#include "service/convert_error.h"
#include "service/error_text.h"
#include "service/field_split.h"

namespace velt::service {

namespace {

using velt::platform::Utf8ToCp949;

constexpr auto kRetryPause = std::chrono::milliseconds(1000);
constexpr long kStartBufferSize = 5;
constexpr long kReplyBufferSize = 1025;

// The component's own texts, converted to CP949 once.
const std::string& NoNetworkLines() {
    static const std::string text =
        Utf8ToCp949("\r전산부와 연결할 수 없습니다\r네트워크 장애 확인하세요 !!");
    return text;
}

const std::string& AllocBoxText() {
    static const std::string text = Utf8ToCp949("TPAlloc 오류가 발생했읍니다 !!") + NoNetworkLines();
    return text;
}

const std::string& NoConnectionReplyText() {
    static const std::string text = Utf8ToCp949("TPAllocation 오류가 발생했읍니다");
    return text;
}

std::string StartBoxText(int errorNumber, std::string_view errorText) {
    static const std::string head = Utf8ToCp949("TPStart 오류 : ");
    return head + std::to_string(errorNumber) + " (" + std::string(errorText) + ")" +
           NoNetworkLines();
}

std::string SessionMessage(const std::string& serviceName) {
    static const std::string afterName = Utf8ToCp949("] 세션정보가 정의되어 있지않음");
    static const std::string addOr = Utf8ToCp949("를 추가하거나");
    static const std::string use = Utf8ToCp949("를 사용");
    return "[" + serviceName + afterName + "\r\r" + "\"KmService1.SetSession(ParamLists);\"" +
           addOr + "\r" + "\"KmService1.ServiceCall(ParamLists);\"" + use;
}

std::string CheckServiceText(const std::string& serviceName) {
    static const std::string head = Utf8ToCp949("TMAX오류[");
    static const std::string tail = Utf8ToCp949("] 해당 서비스를 확인하세요");
    return head + serviceName + tail;
}

std::string ShortReplyText(const std::string& serviceName, long received) {
    static const std::string head = Utf8ToCp949("TMAX오류[");
    static const std::string middle = Utf8ToCp949("] 응답 전문이 너무 짧습니다 (");
    static const std::string tail = Utf8ToCp949("바이트)");
    return head + serviceName + middle + std::to_string(received) + tail;
}

// Empty once bytes 0x00 to 0x20 are trimmed from both ends.
bool BlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

std::string_view UpToFirstNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The value of name in a name=value list, names compared ignoring ASCII case; the
// first entry wins, and a missing name gives an empty value.
std::string ValueOf(const std::vector<std::string>& list, std::string_view name) {
    for (const std::string& entry : list) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        if (velt::platform::SameTextAscii(std::string_view(entry).substr(0, eq), name)) {
            return entry.substr(eq + 1);
        }
    }
    return {};
}

// A middleware buffer that is freed however the call ends.
class TmaxBuffer {
public:
    explicit TmaxBuffer(velt::tmax::Client& client) : client_(client) {}
    TmaxBuffer(const TmaxBuffer&) = delete;
    TmaxBuffer& operator=(const TmaxBuffer&) = delete;
    ~TmaxBuffer() { Free(); }

    void Reset(char* buffer) {
        Free();
        buffer_ = buffer;
    }
    void Free() {
        if (buffer_ != nullptr) client_.tpfree(buffer_);
        buffer_ = nullptr;
    }
    char* Get() const { return buffer_; }
    // tpcall may replace the reply buffer and writes the new address here.
    char** Address() { return &buffer_; }

private:
    velt::tmax::Client& client_;
    char* buffer_ = nullptr;
};

// Ends the connection however the call ends; tpend without one is harmless.
class ConnectionEnd {
public:
    explicit ConnectionEnd(velt::tmax::Client& client) : client_(client) {}
    ConnectionEnd(const ConnectionEnd&) = delete;
    ConnectionEnd& operator=(const ConnectionEnd&) = delete;
    ~ConnectionEnd() { client_.tpend(); }

private:
    velt::tmax::Client& client_;
};

// Shows the busy indicator for the life of the call, hiding it also when a
// conversion error leaves Execute early.
class BusyScope {
public:
    explicit BusyScope(BusyIndicator* busy) : busy_(busy) {
        if (busy_ != nullptr) busy_->ShowBusy();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() {
        if (busy_ != nullptr) busy_->HideBusy();
    }

private:
    BusyIndicator* busy_;
};

}  // namespace

struct TKmService::CallBuffers {
    explicit CallBuffers(velt::tmax::Client& client) : request(client), reply(client) {}
    TmaxBuffer request;
    TmaxBuffer reply;
};

TKmService::TKmService(velt::tmax::Client& client, MessageSink& messages,
                       BusyIndicator* busy, KmServiceHooks hooks)
    : Visible(busy != nullptr),
      client_(client),
      messages_(messages),
      busy_(busy),
      hooks_(std::move(hooks)) {
    if (!hooks_.clock) hooks_.clock = [] { return velt::platform::Now(); };
    if (!hooks_.workstationAddress) hooks_.workstationAddress = [] { return LookUpWorkstationAddress(); };
    if (!hooks_.pause) hooks_.pause = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    if (!hooks_.blockingCall) hooks_.blockingCall = [](const std::function<void()>& part) { part(); };
    for (int i = 0; i < kHeaderFieldCount; ++i) header_[i] = FitHeaderField(i, {});
    request_.assign(kRequestFixedSize, '\0');
}

void TKmService::SetHeaderField(int index, std::string_view value) {
    header_.at(index) = FitHeaderField(index, value);
}

std::string TKmService::GetHeaderField(int index) const { return header_.at(index); }

void TKmService::SetSession(const std::vector<std::string>& nameValueList) {
    static const std::string personalNumber = Utf8ToCp949("개인번호");
    static const std::string screenNumber = Utf8ToCp949("화면번호");
    static const std::string callKind = Utf8ToCp949("CALL구분");
    static const std::string recoveryTarget = Utf8ToCp949("복구대상");
    SetHeaderField(kPersonalNumber, ValueOf(nameValueList, personalNumber));
    SetHeaderField(kScreenNumber, ValueOf(nameValueList, screenNumber));
    SetHeaderField(kCallKind, ValueOf(nameValueList, callKind));
    SetHeaderField(kRecoveryTarget, ValueOf(nameValueList, recoveryTarget));
}

void TKmService::ClearMessage() {
    Fields.clear();
    request_.resize(kRequestFixedSize);
    replyHead_.clear();
    replyBody_.clear();
}

void TKmService::AddParam(std::string_view param) {
    request_ += param;
    request_ += kFieldSeparator;
}

void TKmService::BuildHeader() {
    const velt::platform::DateTime now = hooks_.clock();
    SetHeaderField(kRequestDate, RequestDateText(now));
    SetHeaderField(kRequestTime, RequestTimeText(now));
    SetHeaderField(kWorkstationAddress, hooks_.workstationAddress());
    SetHeaderField(kServiceNameField, ServiceName);
    SetHeaderField(kStatusFlag, "Y");
    SetHeaderField(kFixedFlag, "0");
    request_.replace(0, kRequestFixedSize, JoinRequestHeader(header_));
}

bool TKmService::SessionComplete() const {
    for (int index : {kPersonalNumber, kScreenNumber, kCallKind, kRecoveryTarget}) {
        if (header_[index] == std::string(kHeaderFieldWidths[index], ' ')) return false;
    }
    return true;
}

void TKmService::Execute(bool split) {
    BusyScope busy(Visible ? busy_ : nullptr);
    BuildHeader();
    if (SessionComplete()) {
        if (CallService() <= 0) {
            RcvMsgStatus = "E";
            RcvMsgOutPos = "3";
        } else {
            // CallService leaves a positive result only with a whole reply header.
            RcvMsgStatus = std::string(1, replyHead_[kReplyStatusOffset]);
            RcvMsgOutPos = std::string(1, replyHead_[kReplyOutPosOffset]);
        }
    } else {
        StoreClientReply(SessionMessage(ServiceName));
        RcvMsgStatus = "E";
        RcvMsgOutPos = "3";
    }
    if (ReplyEmpty()) StoreClientReply(NoConnectionReplyText());
    if (split && !ReplyEmpty()) SplitReply();
}

long TKmService::OpenConnection(CallBuffers& buffers) {
    client_.tpend();
    TmaxBuffer start(client_);
    start.Reset(client_.tpalloc("TPSTART", nullptr, kStartBufferSize));
    if (start.Get() == nullptr) {
        messages_.ShowMessage(AllocBoxText());
        return 0;
    }
    bool started = true;
    hooks_.blockingCall([&] {
        if (client_.tpstart(start.Get()) < 0) {
            hooks_.pause(kRetryPause);
            started = client_.tpstart(start.Get()) >= 0;
        }
    });
    if (!started) {
        const int errorNumber = client_.gettperrno();
        const std::string text = ErrorTextOf(errorNumber);
        messages_.ShowMessage(StartBoxText(errorNumber, UpToFirstNul(text)));
        return 0;
    }
    start.Free();

    // The request as sent carries its terminator.
    const long n = static_cast<long>(request_.size()) + 1;
    buffers.request.Reset(client_.tpalloc("CARRAY", nullptr, n + 1));
    // The reply buffer belongs to the call sequence (and its allocation failure to the
    // failures a call reports), though the reply data itself is read into strings.
    buffers.reply.Reset(client_.tpalloc("CARRAY", nullptr, kReplyBufferSize));
    if (buffers.request.Get() == nullptr || buffers.reply.Get() == nullptr) {
        // The call needs both buffers: end the connection just made and report it as
        // the allocation failure it is.
        client_.tpend();
        messages_.ShowMessage(AllocBoxText());
        return 0;
    }
    return n;
}

long TKmService::CallService() {
    CallBuffers buffers(client_);
    const long n = OpenConnection(buffers);
    if (n == 0) return 0;

    long r = 0;
    std::string head;
    std::string body;
    {
        ConnectionEnd end(client_);
        std::memcpy(buffers.request.Get(), request_.data(), request_.size());
        buffers.request.Get()[n - 1] = '\0';
        // The reply data is read straight into the stored reply, split at the end of
        // its header, rather than into the reply buffer and copied out of it: a reply
        // can be an archive of many megabytes, held once this way.
        hooks_.blockingCall([&] {
            r = client_.tpcall(ServiceName.c_str(), buffers.request.Get(), n, kReplyHeaderSize, head, body, 0);
            lastError_ = client_.gettperrno();
        });
    }
    buffers.request.Free();
    buffers.reply.Free();
    const long replyLength = static_cast<long>(head.size() + body.size());
    StoreReply(std::move(head), std::move(body));

    if (r < 0 && replyLength == 0) {
        const std::string text = ErrorTextOf(lastError_);
        StoreClientReply(BlankText(text) ? CheckServiceText(ServiceName) : text);
    } else if (replyLength < static_cast<long>(kReplyHeaderSize)) {
        // No whole reply header to read a status from: a failed call with a text
        // that says so, never a read past the bytes received.
        StoreClientReply(ShortReplyText(ServiceName, replyLength));
        if (r > 0) r = 0;
    }
    return r;
}

std::string TKmService::ErrorTextOf(int errorNumber) const {
    // Only number 11 reads the stored reply; don't copy a large one for the others.
    return ErrorText(errorNumber, errorNumber == velt::tmax::TPESVCFAIL ? Reply() : std::string());
}

void TKmService::StoreReply(std::string head, std::string body) {
    replyHead_ = std::move(head);
    replyBody_ = std::move(body);
    if (replyHead_.size() < kReplyHeaderSize) {
        replyHead_ += '\0';
        replyBody_.clear();
        return;
    }
    replyBody_ += '\0';  // the client left room for it: the body is not moved
}

void TKmService::StoreClientReply(std::string_view cp949Text) {
    replyHead_.assign(kReplyHeaderSize, ' ');
    replyBody_.reserve(cp949Text.size() + 1);
    replyBody_.assign(cp949Text);
    replyBody_ += '\0';
}

void TKmService::SplitReply() {
    Fields.clear();
    const std::string_view body = replyBody_;
    std::vector<std::string_view> pieces;
    const auto keepCopies = [&] {
        for (std::string_view piece : pieces) Fields.emplace_back(piece);
    };
    try {
        ScanFields({static_cast<unsigned char>(kFieldSeparator)}, {}, body,
                   [&pieces, this](std::string_view field) {
                       if (MaxFields == 0 || pieces.size() < MaxFields) pieces.push_back(field);
                   });
    } catch (const EConvertError&) {
        keepCopies();
        throw;
    }
    const bool wholeBody = pieces.size() == 1 && !body.empty() &&
                           pieces[0].data() == body.data() &&
                           pieces[0].size() == body.size() - 1;
    if (!wholeBody) {
        keepCopies();
        return;
    }
    // The body is one field up to its terminator (a binary payload): move it into
    // Fields[0] instead of copying. The stored reply keeps its header and terminator.
    std::string field = std::move(replyBody_);
    field.pop_back();
    Fields.push_back(std::move(field));
    replyBody_.assign(1, '\0');
}

}  // namespace velt::service
