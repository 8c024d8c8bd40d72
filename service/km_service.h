// TKmService: one synchronous middleware service call at a time.
//
// Calling order: set ServiceName; ClearMessage(); SetSession(session list);
// AddParam() for each parameter; Execute(true); then test RcvMsgStatus for "Y" and
// read Fields[0]: the payload on success, the text to show on failure. A failed call
// never throws: RcvMsgStatus becomes "E", RcvMsgOutPos "3" and Fields[0] a message
// text; connection failures also show a message box at once. Only a malformed reply
// body (a bad binary escape) throws EConvertError out of Execute(true).
//
// Every call opens its own connection and ends it again. All texts are CP949.
//
// Copies of the reply bytes (an archive may be ~100 MB): none. The middleware client
// reads the reply data straight into the component's reply, header and body apart.
// When the body is one field spanning all of it, as a binary payload is, SplitReply
// moves that body into Fields[0] without copying (the stored reply keeps only its
// header then); other bodies are copied field by field.
// TKmMessageBinary::Decode(std::move(Fields[0])) then adopts it too.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "service/message_format.h"
#include "service/ui_hooks.h"
#include "tmax/tmax.h"

namespace velt::service {

// What the component takes from the world around it; each defaults to the real
// thing, and tests fix them.
struct KmServiceHooks {
    std::function<velt::platform::DateTime()> clock;       // default: platform::Now
    std::function<std::string()> workstationAddress;       // default: LookUpWorkstationAddress
    std::function<void(std::chrono::milliseconds)> pause;  // default: sleep on this thread
    // Runs a blocking part of the call (connecting, the pause and second try, the
    // exchange) and returns when it has; default: on this thread. A window hands it
    // to a worker and keeps its event loop turning meanwhile. The part touches only
    // the middleware client; message boxes and the busy indicator stay outside it.
    std::function<void(const std::function<void()>&)> blockingCall;
};

class TKmService {
public:
    // busy null: the component has no owner, so no indicator and Visible false.
    TKmService(velt::tmax::Client& client, MessageSink& messages, BusyIndicator* busy,
               KmServiceHooks hooks = {});
    TKmService(const TKmService&) = delete;
    TKmService& operator=(const TKmService&) = delete;

    // Published properties; writing them only stores the value.
    std::string ServiceName;          // whole name to tpcall; header carries 10 bytes
    std::vector<std::string> Fields;  // reply fields, byte strings (0x00 allowed)
    std::string RcvMsgStatus;         // "Y" on success, "E" when the call failed
    std::string RcvMsgOutPos;         // reply byte 62, "3" when the call failed
    bool Visible = true;              // whether Execute shows the busy indicator
    // How many reply fields Execute(true) keeps; 0 keeps every one. The fields past
    // it are still scanned (a bad escape among them fails the reply as ever) but not
    // kept, so a reply of nothing but separators costs no memory per separator.
    std::size_t MaxFields = 0;

    // Takes "개인번호", "화면번호", "CALL구분" and "복구대상" (CP949 names) from a
    // name=value list into header fields 3, 4, 8 and 9; a missing name gives blanks.
    void SetSession(const std::vector<std::string>& nameValueList);

    // Empties Fields and the reply and drops all parameters. The session values,
    // RcvMsgStatus and RcvMsgOutPos stay.
    void ClearMessage();

    // Appends the parameter and 0x1F. Parameters travel unescaped: one holding 0x1F
    // splits in two at the server.
    void AddParam(std::string_view param);

    // Makes the call. With split false the reply is stored and Fields left as it was.
    void Execute(bool split);

    // Header field access: always exactly the field's width.
    void SetHeaderField(int index, std::string_view value);
    std::string GetHeaderField(int index) const;

    // The request message as Execute sends it: the 73 fixed bytes as last built,
    // each parameter and 0x1F, and the terminator 0x00. The stored request holds no
    // terminator, so executing the same request twice sends the same bytes.
    std::string RequestMessage() const { return request_ + '\0'; }
    // The stored reply with its terminator (only the header and terminator once
    // SplitReply moved a whole body into Fields[0]), and the error number read after
    // the last tpcall.
    std::string Reply() const { return replyHead_ + replyBody_; }
    int LastError() const { return lastError_; }

private:
    void BuildHeader();
    struct CallBuffers;
    long OpenConnection(CallBuffers& buffers);
    long CallService();
    void SplitReply();
    bool SessionComplete() const;
    std::string ErrorTextOf(int errorNumber) const;

    // The received reply data, split at the end of the header (head holds at most the
    // 69 header bytes, body the rest), becomes the stored reply with its terminator.
    void StoreReply(std::string head, std::string body);
    void StoreClientReply(std::string_view cp949Text);
    bool ReplyEmpty() const { return replyHead_.empty() && replyBody_.empty(); }

    velt::tmax::Client& client_;
    MessageSink& messages_;
    BusyIndicator* busy_;
    KmServiceHooks hooks_;

    std::array<std::string, kHeaderFieldCount> header_;
    std::string request_;    // 73 fixed bytes, then each parameter and 0x1F
    // The reply is held in two parts so that a body can be moved out whole: the
    // first 69 bytes (fewer when the reply is shorter) and everything after them,
    // the appended 0x00 included.
    std::string replyHead_;
    std::string replyBody_;
    int lastError_ = 0;
};

}  // namespace velt::service
