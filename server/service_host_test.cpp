// The host on loopback 127.0.0.15 and 127.0.0.16 with raw connections that misbehave.
#include "server/service_host.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <thread>

#include "server/test_support.h"
#include "tmax/frame.h"
#include "tmax/tmax.h"

namespace velt::server {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;

constexpr char kAddress[] = "127.0.0.15";

std::shared_ptr<const std::string> Bytes(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

class ServiceHostTest : public ::testing::Test {
protected:
    void StartHost(ServiceHost::Options options = {}) {
        options.address = kAddress;
        options.port = 0;
        host_.emplace(options);
        host_->Register("ECHO", [](const std::string& request) {
            return ServiceReply{0, Bytes("echo:" + request), {}};
        });
        host_->Register("THROWS", [](const std::string&) -> ServiceReply {
            throw std::runtime_error("broken");
        });
        host_->Register("BIG", [big = Bytes(std::string(32 * 1024 * 1024, 'b'))](const std::string&) {
            return ServiceReply{0, nullptr, {big}};
        });
        host_->Start();
    }

    std::unique_ptr<RawConnection> Connect() { return std::make_unique<RawConnection>(kAddress, host_->Port()); }

    // A call that goes through: the host is still serving.
    void ExpectServed() {
        auto connection = Connect();
        connection->Send(tmax::EncodeCallFrame("ECHO", "ping"));
        const auto reply = connection->ReadReply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->error, 0u);
        EXPECT_EQ(reply->data, "echo:ping");
    }

    std::optional<ServiceHost> host_;
};

TEST_F(ServiceHostTest, BadFramesAreRefusedAndClosedWhileOthersAreServed) {
    StartHost();
    // A client that sends half a frame and then waits stays connected meanwhile.
    auto holder = Connect();
    holder->Send(tmax::EncodeCallFrame("ECHO", "abcdef").substr(0, 12));

    struct Case {
        const char* what;
        std::string sent;
        uint32_t error;
    } cases[] = {
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", tmax::TPEINVAL},
        {"reply magic", "VCR1" + Be32(0) + Be32(0), tmax::TPEINVAL},
        {"empty name", std::string("VCP1\0", 5) + Be32(0), tmax::TPEINVAL},
        {"name too long", "VCP1\x21" + std::string(33, 'A') + Be32(0), tmax::TPEINVAL},
        {"blank in name", "VCP1\x02" "A " + Be32(0), tmax::TPEINVAL},
        {"data over 1 MiB", "VCP1\x04" "ECHO" + Be32(1024 * 1024 + 1), tmax::TPELIMIT},
        {"data over 1 MiB, sent", "VCP1\x04" "ECHO" + Be32(2 * 1024 * 1024) + std::string(2 * 1024 * 1024, 'x'),
         tmax::TPELIMIT},
        {"largest length", "VCP1\x04" "ECHO" + Be32(0xFFFFFFFF), tmax::TPELIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto connection = Connect();
        connection->Send(c.sent);
        const auto reply = connection->ReadReply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->error, c.error);
        EXPECT_EQ(reply->data, "");
        EXPECT_TRUE(connection->ClosedByPeer(5s));
        ExpectServed();
    }

    // Exactly 1 MiB is still taken.
    auto limit = Connect();
    limit->Send(tmax::EncodeCallFrame("ECHO", std::string(1024 * 1024, 'm')));
    const auto reply = limit->ReadReply();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->data.size(), 5u + 1024 * 1024);

    // The holder finishes its frame late and is answered.
    holder->Send(tmax::EncodeCallFrame("ECHO", "abcdef").substr(12));
    const auto late = holder->ReadReply();
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->data, "echo:abcdef");
}

TEST_F(ServiceHostTest, CallsInSequenceOnOneConnection) {
    StartHost();
    auto connection = Connect();
    // Two frames in one write, then a third after the replies.
    connection->Send(tmax::EncodeCallFrame("ECHO", "one") + tmax::EncodeCallFrame("THROWS", "two"));
    const auto first = connection->ReadReply();
    const auto second = connection->ReadReply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data, "echo:one");
    EXPECT_EQ(second->error, tmax::TPESVCERR);  // the service broke down: no data
    EXPECT_EQ(second->data, "");
    connection->Send(tmax::EncodeCallFrame("MISSING", "three"));
    const auto third = connection->ReadReply();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->error, tmax::TPENOENT);
    connection->Send(tmax::EncodeCallFrame("ECHO", "four"));
    const auto fourth = connection->ReadReply();
    ASSERT_TRUE(fourth.has_value());
    EXPECT_EQ(fourth->data, "echo:four");
}

TEST_F(ServiceHostTest, SilentAndStalledConnectionsAreClosedAfterTheIdleTime) {
    ServiceHost::Options options;
    options.idleTimeout = 300ms;
    StartHost(options);

    auto silent = Connect();
    auto half = Connect();
    half->Send(tmax::EncodeCallFrame("ECHO", "abc").substr(0, 7));
    auto answered = Connect();
    answered->Send(tmax::EncodeCallFrame("ECHO", "x"));
    ASSERT_TRUE(answered->ReadReply().has_value());
    // A client that asks for much and reads nothing.
    auto stalled = Connect();
    stalled->Send(tmax::EncodeCallFrame("BIG", ""));

    for (auto* connection : {silent.get(), half.get(), answered.get()}) EXPECT_TRUE(connection->ClosedByPeer(5s));
    std::this_thread::sleep_for(1500ms);  // the write stalls for the idle time
    EXPECT_FALSE(stalled->ReadReply(5s).has_value());  // cut off before the whole reply
    ExpectServed();
}

TEST_F(ServiceHostTest, ConnectionsPastTheLimitCloseAtOnce) {
    ServiceHost::Options options;
    options.maxConnections = 2;
    StartHost(options);
    auto first = Connect();
    auto second = Connect();
    first->Send(tmax::EncodeCallFrame("ECHO", "1"));
    ASSERT_TRUE(first->ReadReply().has_value());  // both are surely accepted now
    second->Send(tmax::EncodeCallFrame("ECHO", "2"));
    ASSERT_TRUE(second->ReadReply().has_value());

    auto third = Connect();
    EXPECT_TRUE(third->ClosedByPeer(5s));

    // A freed place is served again.
    first.reset();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        auto next = Connect();
        next->Send(tmax::EncodeCallFrame("ECHO", "again"));
        served = next->ReadReply(1s).has_value();
        if (!served) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(served);
}

TEST_F(ServiceHostTest, TakenAddressThrowsAndStopIsFinal) {
    ServiceHost::Options options;
    options.address = "127.0.0.16";
    options.port = 7777;
    ServiceHost first(options);
    first.Start();
    EXPECT_EQ(first.Port(), 7777);
    ServiceHost second(options);
    EXPECT_THROW(second.Start(), std::system_error);

    options.address = "not an address";
    ServiceHost bad(options);
    EXPECT_THROW(bad.Start(), std::system_error);

    first.Stop();
    first.Stop();
    RawConnection refused("127.0.0.16", 7777);
    EXPECT_FALSE(refused.connected());
}

}  // namespace
}  // namespace velt::server
