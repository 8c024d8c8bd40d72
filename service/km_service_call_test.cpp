// TKmService against the real client library and a service host on loopback
// (127.0.0.30 to 127.0.0.39, port 7777, one address per test so they run side by
// side): every outcome of Execute under the condition that really causes it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_root_fixture.h"
#include "server/service_host.h"
#include "service/convert_error.h"
#include "service/error_text.h"
#include "service/km_service.h"
#include "service/message_binary.h"
#include "service/test_doubles.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"

namespace velt::service {
namespace {

using namespace std::string_literals;
using testing::Cp949;
using testing::LauncherSession;
using testing::RecordingBusy;
using testing::RecordingSink;
using velt::server::ServiceHost;
using velt::server::ServiceReply;

// Every host listens on this port and every environment file names it, so the tests differ only in
// their loopback address.
constexpr uint16_t kPort = 7777;

// Wraps a reply body in the shared const string that ServiceReply is built with.
std::shared_ptr<const std::string> Bytes(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// A reply as the update host makes it: the request's 69 header bytes with the status
// at 57 and an out-position at 62, then the body.
std::string ReplyTo(const std::string& request, char status, const std::string& body) {
    // The reply header copies the request's first 69 bytes, so it echoes the request. Byte 57,
    // which the request sets to 'Y', becomes the status, and byte 62 becomes '7'. That '7' is what
    // RcvMsgOutPos reads back on success.
    std::string header = request.substr(0, 69);
    header[57] = status;
    header[62] = '7';
    return header + body;
}

class ServiceCallTest : public platform::DriveRootTest {
protected:
    void SetUp() override {
        DriveRootTest::SetUp();
        ::unsetenv("TMAX_BLOCK_TIMEOUT");
    }

    // released_ is set and the waiters are woken before the host stops, so a SLOW handler still
    // waiting returns at once rather than after its ten-second wait.
    void TearDown() override {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
        if (host_) host_->Stop();
        DriveRootTest::TearDown();
    }

    // The environment file as the launcher writes it, loaded into the client.
    void LoadEnvironment(const std::string& address, const std::string& extraLine = "") {
        // The file is written where the launcher puts it and read under the JCORVALE section. A
        // failed read ends only this helper, through ASSERT_GE, and the test then continues
        // without an environment.
        tmax::testing::WriteEnvFile("C:\\Kelm\\bin\\au\\tmax.env", address, kPort, extraLine);
        ASSERT_GE(client_.tmaxreadenv("C:\\Kelm\\bin\\au\\tmax.env", "JCORVALE"), 0);
    }

    void StartHost(const std::string& address) {
        ServiceHost::Options options;
        options.address = address;
        options.port = kPort;
        options.threads = 2;
        host_.emplace(options);
        // Handlers run on the host's threads while the test body reads received_, so both sides
        // take mutex_.
        const auto record = [this](const std::string& request) {
            std::lock_guard lock(mutex_);
            received_.push_back(request);
        };
        // The reply body holds an empty field between two separators, and the success test expects
        // that empty field to be kept.
        host_->Register("OMAN0307R6", [record](const std::string& request) {
            record(request);
            return ServiceReply{0, Bytes(ReplyTo(request, 'Y', "first\x1Fsecond\x1F\x1Fthird")), {}};
        });
        // The twelve-character name is cut to ten bytes in the header, so only a tpcall with the
        // whole name reaches this handler rather than OMAN0307R6.
        host_->Register("OMAN0307R6AB", [record](const std::string& request) {
            record(request);
            return ServiceReply{0, Bytes(ReplyTo(request, 'Y', "long name")), {}};
        });
        // A service failure that still carries a body: the expected Fields are that body's fields,
        // with no built message.
        host_->Register("FAILDATA", [](const std::string& request) {
            return ServiceReply{tmax::TPESVCFAIL,
                                Bytes(ReplyTo(request, 'N', Cp949("처리 실패") + "\x1F" "detail")), {}};
        });
        // A service failure with no data: Execute builds a text naming the service instead.
        host_->Register("FAILNODATA", [](const std::string&) {
            return ServiceReply{tmax::TPESVCFAIL, nullptr, {}};
        });
        // Answers only once the test is over, long after the client gave up.
        host_->Register("SLOW", [this](const std::string& request) {
            // The handler waits until TearDown releases it or ten seconds pass, well beyond the
            // one-second block timeout the client is given.
            std::unique_lock lock(mutex_);
            released_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
            return ServiceReply{0, Bytes(ReplyTo(request, 'Y', "late")), {}};
        });
        host_->Register("BADESCAPE", [](const std::string& request) {
            // The second field starts with the binary marker but has a non-digit among its length
            // digits. The split therefore keeps "ok" and then throws.
            return ServiceReply{0, Bytes(ReplyTo(request, 'Y', "ok\x1F\x14" "0000x001z")), {}};
        });
        // Seven bytes, shorter than the 69 header bytes. This is the only failure here where
        // tpcall itself succeeds, so LastError stays 0.
        host_->Register("SHORT", [](const std::string&) {
            return ServiceReply{0, Bytes("Y short"), {}};
        });
        host_->Register("BINARY", [](const std::string& request) {
            std::string data(3 * 1024 * 1024, '\0');
            // The pattern spans bytes 0 to 250, including 0x00, 0x14 and 0x1F, so any field
            // splitting or truncation would show in the final check.
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
            char length[16];
            // The length is written as eight zero-padded digits: 3145728 becomes "03145728".
            std::snprintf(length, sizeof length, "%08zu", data.size());
            return ServiceReply{0, Bytes(ReplyTo(request, 'Y', "\x14"s + length + data)), {}};
        });
        host_->Start();
    }

    // Only the clock and the address are pinned, so that the request header is predictable. The
    // pause and blockingCall keep their defaults, which means a real sleep on this thread.
    KmServiceHooks FixedHooks() {
        KmServiceHooks hooks;
        hooks.clock = [] { return velt::platform::DateTime{2008, 8, 5, 9, 30, 15, 123}; };
        hooks.workstationAddress = [] { return std::string("010.001.002.003"); };
        return hooks;
    }

    // Clears, sets the launcher's session and the parameters, and executes.
    void Call(TKmService& service, const std::string& name,
              const std::vector<std::string>& params = {"42"}) {
        service.ServiceName = name;
        service.ClearMessage();
        service.SetSession(LauncherSession());
        for (const std::string& param : params) service.AddParam(param);
        service.Execute(true);
    }

    // Returns a copy taken under the lock, so the caller reads it without racing the host threads.
    std::vector<std::string> Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    tmax::Client client_;
    RecordingSink sink_;
    RecordingBusy busy_;
    std::optional<ServiceHost> host_;
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
    std::vector<std::string> received_;
};

TEST_F(ServiceCallTest, SuccessfulCallSendsTheRequestAndSplitsTheReply) {
    StartHost("127.0.0.30");
    LoadEnvironment("127.0.0.30");
    TKmService service(client_, sink_, &busy_, FixedHooks());
    Call(service, "OMAN0307R6", {"42", "D", "20080805"});

    EXPECT_EQ(service.RcvMsgStatus, "Y");
    EXPECT_EQ(service.RcvMsgOutPos, "7");
    EXPECT_EQ(service.Fields, (std::vector<std::string>{"first", "second", "", "third"}));
    EXPECT_TRUE(sink_.shown.empty());
    EXPECT_EQ(busy_.events, (std::vector<std::string>{"show", "hide"}));
    // The fixed part is date 8, time 9, address 15, personal number 9, "KMVER " 6, name 10, four
    // single flags, 8 blanks and "###\x1F", which makes 73 bytes. Each parameter and its 0x1F
    // follows, then the terminator.
    const std::string expected =
        "20080805" "093015123" "010.001.002.003" "000000000" "KMVER " "OMAN0307R6"
        "Y" "0" "0" "0" "        " "###\x1F" "42\x1F" "D\x1F" "20080805\x1F"s + '\0';
    EXPECT_EQ(Received(), std::vector<std::string>{expected});

    // Execute(false) stores the new reply and leaves the fields of the last split.
    service.ServiceName = "OMAN0307R6AB";
    // Only the name changes, so the same request goes to the AB handler. Its "long name" body
    // lands in Reply while Fields keeps the earlier split.
    service.Execute(false);
    EXPECT_EQ(service.RcvMsgStatus, "Y");
    EXPECT_EQ(service.Fields, (std::vector<std::string>{"first", "second", "", "third"}));
    // Everything after the 69 header bytes is the body plus the 0x00 that the stored reply gains.
    EXPECT_EQ(service.Reply().substr(69), "long name\0"s);
}

TEST_F(ServiceCallTest, LongServiceNameIsCalledWholeAndCutInTheHeader) {
    StartHost("127.0.0.31");
    LoadEnvironment("127.0.0.31");
    TKmService service(client_, sink_, nullptr, FixedHooks());
    Call(service, "OMAN0307R6AB");
    EXPECT_EQ(service.RcvMsgStatus, "Y");
    EXPECT_EQ(service.Fields, std::vector<std::string>{"long name"});
    ASSERT_EQ(Received().size(), 1u);
    // Bytes 47 to 56 hold the name cut to ten, and byte 57 follows at once with 'Y', so nothing of
    // the cut "AB" spills over.
    EXPECT_EQ(Received()[0].substr(47, 11), "OMAN0307R6Y");
}

TEST_F(ServiceCallTest, FailedCallsComeBackAsStatusEWithAText) {
    struct Case {
        const char* address;
        const char* service;
        std::vector<std::string> fields;
        int lastError;
    };
    const Case cases[] = {
        {"127.0.0.32", "FAILDATA", {Cp949("처리 실패"), "detail"}, tmax::TPESVCFAIL},
        {"127.0.0.33", "FAILNODATA", {Cp949("TMAX오류[FAILNODATA] 해당 서비스를 확인하세요")},
         tmax::TPESVCFAIL},
        {"127.0.0.34", "NOSUCHSERVICE", {ErrorText(tmax::TPENOENT, "")}, tmax::TPENOENT},
        {"127.0.0.38", "SHORT", {Cp949("TMAX오류[SHORT] 응답 전문이 너무 짧습니다 (7바이트)")}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host on its own address, so no earlier case's connection or
        // handler is involved.
        if (host_) host_->Stop();
        StartHost(c.address);
        LoadEnvironment(c.address);
        TKmService service(client_, sink_, nullptr, FixedHooks());
        // The status is preset to "Y" so that reading "E" afterwards proves Execute wrote it.
        service.RcvMsgStatus = "Y";
        Call(service, c.service);
        EXPECT_EQ(service.RcvMsgStatus, "E") << c.service;
        EXPECT_EQ(service.RcvMsgOutPos, "3") << c.service;
        EXPECT_EQ(service.Fields, c.fields) << c.service;
        EXPECT_EQ(service.LastError(), c.lastError) << c.service;
        // None of these failures shows a message box; only connection failures do.
        EXPECT_TRUE(sink_.shown.empty()) << c.service;
    }
}

TEST_F(ServiceCallTest, CallWithoutReplyInTimeGivesTheTimeText) {
    StartHost("127.0.0.35");
    // The block timeout comes from the environment file. SetUp unsets the variable of the same
    // name so that an inherited value cannot decide instead.
    LoadEnvironment("127.0.0.35", "TMAX_BLOCK_TIMEOUT=1\r\n");
    TKmService service(client_, sink_, nullptr, FixedHooks());
    Call(service, "SLOW");
    EXPECT_EQ(service.RcvMsgStatus, "E");
    EXPECT_EQ(service.RcvMsgOutPos, "3");
    EXPECT_EQ(service.Fields, std::vector<std::string>{Cp949(
                                  "(TPETIME) blocking되어 있거나 어떤 원인에 의해 지정된 시간을 초과함.")});
    EXPECT_TRUE(sink_.shown.empty());
}

TEST_F(ServiceCallTest, NoServerListeningRetriesAfterASecondAndShowsTheStartBox) {
    // No host is started at this address, so tpstart fails both times and the pause between them
    // is real.
    LoadEnvironment("127.0.0.36");
    KmServiceHooks hooks = FixedHooks();  // the real pause
    TKmService service(client_, sink_, &busy_, hooks);
    const auto started = std::chrono::steady_clock::now();
    Call(service, "OMAN0307R6");
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // The elapsed time includes the one-second pause before the second try.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
    ASSERT_EQ(sink_.shown.size(), 1u);
    EXPECT_EQ(sink_.shown[0],
              Cp949("TPStart 오류 : 28 ((TPECLOSE) Tmax가 구동되지 않았거나 접속을 할 수 없는 "
                    "경우.)\r전산부와 연결할 수 없습니다\r네트워크 장애 확인하세요 !!"));
    // After the box about the start failure, Fields gets a separate allocation text, and the busy
    // indicator is still shown and hidden once.
    EXPECT_EQ(service.Fields, std::vector<std::string>{Cp949("TPAllocation 오류가 발생했읍니다")});
    EXPECT_EQ(service.RcvMsgStatus, "E");
    EXPECT_EQ(service.RcvMsgOutPos, "3");
    EXPECT_EQ(busy_.events, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(ServiceCallTest, BadEscapeInTheReplyRaisesAfterTheFieldsBeforeIt) {
    StartHost("127.0.0.37");
    LoadEnvironment("127.0.0.37");
    TKmService service(client_, sink_, &busy_, FixedHooks());
    // The throw comes from splitting, after the status was already set to "Y" and "ok" was kept in
    // Fields.
    EXPECT_THROW(Call(service, "BADESCAPE"), EConvertError);
    EXPECT_EQ(service.RcvMsgStatus, "Y");
    EXPECT_EQ(service.Fields, std::vector<std::string>{"ok"});
    // The busy indicator is hidden even though Execute left by an exception.
    EXPECT_EQ(busy_.events, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(ServiceCallTest, BinaryPayloadTravelsWholeIntoTheDecoder) {
    StartHost("127.0.0.39");
    LoadEnvironment("127.0.0.39");
    TKmService service(client_, sink_, nullptr, FixedHooks());
    Call(service, "BINARY");
    ASSERT_EQ(service.RcvMsgStatus, "Y");
    ASSERT_EQ(service.Fields.size(), 1u);

    const char* fieldBytes = service.Fields[0].data();
    TKmMessageBinary binary;
    binary.Decode(std::move(service.Fields[0]));
    ASSERT_EQ(binary.Size, 3 * 1024 * 1024);
    EXPECT_EQ(binary.DataView().data(), fieldBytes + 9);  // adopted, not copied
    const std::string_view data = binary.DataView();
    bool intact = true;
    // The loop stops at the first mismatching byte.
    for (std::size_t i = 0; i < data.size() && intact; ++i) {
        intact = data[i] == static_cast<char>(i * 31 % 251);
    }
    EXPECT_TRUE(intact);
}

}  // namespace
}  // namespace velt::service
