// The host on loopback 127.0.0.15 and 127.0.0.16 with raw connections that misbehave.
#include "server/service_host.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <sstream>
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
            return ServiceReply{0, Bytes("echo:" + request), {}, nullptr};
        });
        host_->Register("THROWS", [](const std::string&) -> ServiceReply {
            throw std::runtime_error("broken");
        });
        host_->Register("BIG", [big = Bytes(std::string(32 * 1024 * 1024, 'b'))](const std::string&) {
            return ServiceReply{0, nullptr, {big}, nullptr};
        });
        // "head:", then the region of the file named in the request: "PATH OFFSET LENGTH".
        host_->Register("FILE", [](const std::string& request) {
            std::istringstream in(request);
            std::string path;
            uint64_t offset = 0, length = 0;
            in >> path >> offset >> length;
            platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd) throw std::runtime_error("no such file");
            return ServiceReply{0, Bytes("head:"), {},
                                std::make_shared<const FileRegion>(std::move(fd), offset, length)};
        });
        // Answers "q" at once; anything else goes to the full handler.
        host_->Register(
            "QUICK", [](const std::string& request) { return ServiceReply{0, Bytes("full:" + request), {}, nullptr}; },
            [](const std::string& request) -> std::optional<ServiceReply> {
                if (request == "throw") throw std::runtime_error("broken");
                if (request != "q") return std::nullopt;
                return ServiceReply{0, Bytes("quick:" + request), {}, nullptr};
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

TEST_F(ServiceHostTest, AQuickAnswerIsUsedWhenGivenAndTheFullHandlerOtherwise) {
    StartHost();
    auto connection = Connect();
    struct Case {
        const char* request;
        uint32_t error;
        const char* data;
    } cases[] = {
        {"q", 0, "quick:q"},
        {"x", 0, "full:x"},
        {"throw", tmax::TPESVCERR, ""},
        {"q", 0, "quick:q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        connection->Send(tmax::EncodeCallFrame("QUICK", c.request));
        const auto reply = connection->ReadReply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->error, c.error);
        EXPECT_EQ(reply->data, c.data);
    }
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

TEST_F(ServiceHostTest, FileRegionsGoOutWholeAndAShortFileCutsTheConnection) {
    StartHost();
    testing::TempFolder folder;
    // Larger than a socket buffer and a sendfile turn, so the send waits and resumes.
    std::string content(9 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + (i >> 12));
    const std::string path = folder.Write("archive.zip", content).string();

    struct Case {
        const char* what;
        uint64_t offset;
        uint64_t length;
    } cases[] = {
        {"whole file", 0, content.size()},
        {"a stretch inside", 4097, 5 * 1024 * 1024},
        {"empty", 100, 0},
    };
    auto connection = Connect();  // one connection for all: each reply ends in step
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connection->Send(tmax::EncodeCallFrame(
            "FILE", path + " " + std::to_string(c.offset) + " " + std::to_string(c.length)));
        const auto reply = connection->ReadReply();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->error, 0u);
        ASSERT_EQ(reply->data.size(), 5 + c.length);
        EXPECT_TRUE(reply->data.compare(0, 5, "head:") == 0);
        EXPECT_TRUE(reply->data.compare(5, std::string::npos, content, c.offset, c.length) == 0);
    }

    // A region past the end of the file: the frame announces more than can be sent, so
    // the reply is cut off and the connection closed rather than left hanging.
    auto cut = Connect();
    cut->Send(tmax::EncodeCallFrame("FILE", path + " 0 " + std::to_string(content.size() + 10)));
    EXPECT_FALSE(cut->ReadReply(5s).has_value());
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

// One peer holding many connections and calling now and then cannot crowd out the
// others: it gets its share, its connections end with their lifetime or when they
// send too little, and a launcher from another address is served meanwhile.
TEST_F(ServiceHostTest, OnePeerCannotHoldTheHostFull) {
    ServiceHost::Options options;
    options.maxConnections = 8;
    options.maxConnectionsPerPeer = 4;
    StartHost(options);
    std::vector<std::unique_ptr<RawConnection>> hog;
    for (int i = 0; i < 10; ++i) hog.push_back(Connect());
    int held = 0;
    for (auto& connection : hog) {
        connection->Send(tmax::EncodeCallFrame("ECHO", "hog"));
        if (connection->ReadReply(2s).has_value()) ++held;
    }
    EXPECT_EQ(held, 4);
    RawConnection launcher;
    ASSERT_TRUE(launcher.Connect(kAddress, host_->Port(), 5s, "127.0.0.41"));
    launcher.Send(tmax::EncodeCallFrame("ECHO", "launcher"));
    const auto reply = launcher.ReadReply(5s);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->data, "echo:launcher");
}

TEST_F(ServiceHostTest, BusyConnectionsEndWithTheirLifetimeAndSlowOnesBelowTheRate) {
    ServiceHost::Options options;
    options.maxLifetime = 1500ms;
    options.minBytesPerSecond = 2000;
    options.minRateGrace = 300ms;
    StartHost(options);
    const std::string call = tmax::EncodeCallFrame("ECHO", "x");  // 14 bytes

    // Calls back to back keep the host waiting only a moment each: only the lifetime ends them.
    const auto opened = std::chrono::steady_clock::now();  // no later than the host's own count starts
    auto busy = Connect();
    int answered = 0;
    while (std::chrono::steady_clock::now() - opened < 5s) {
        busy->Send(call);
        if (!busy->ReadReply(2s)) break;
        ++answered;
    }
    const auto lasted = std::chrono::steady_clock::now() - opened;
    EXPECT_GT(answered, 1);
    EXPECT_GE(lasted, 1500ms);
    EXPECT_LT(lasted, 4s);

    // A call every 100 ms is 140 bytes a second: closed once the grace is used up.
    auto trickle = Connect();
    const auto started = std::chrono::steady_clock::now();
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() - started < 5s) {
        trickle->Send(call);
        closed = !trickle->ReadReply(2s).has_value();
        if (!closed) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);  // before the lifetime
    ExpectServed();
}

// Incomplete requests hold memory; all connections together may hold only so much,
// and what a connection held goes back when its request is answered or it closes.
TEST_F(ServiceHostTest, RequestDataHeldByAllConnectionsIsBoundedAndGivenBack) {
    ServiceHost::Options options;
    options.maxHeldRequestData = 1536 * 1024;
    StartHost(options);
    const auto waitForHeld = [&](std::size_t bytes) {
        for (int i = 0; i < 500 && host_->HeldRequestData() != bytes; ++i) std::this_thread::sleep_for(10ms);
        return host_->HeldRequestData();
    };
    const std::string whole = tmax::EncodeCallFrame("ECHO", std::string(1024 * 1024, 'a'));
    auto first = Connect();
    first->Send(whole.substr(0, whole.size() - 1));
    EXPECT_EQ(waitForHeld(1024 * 1024 - 1), 1024 * 1024 - 1u);

    auto second = Connect();
    second->Send(tmax::EncodeCallFrame("ECHO", std::string(600 * 1024, 'b')).substr(0, 600 * 1024));
    const auto refused = second->ReadReply();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error, tmax::TPELIMIT);
    EXPECT_TRUE(second->ClosedByPeer(5s));

    first->Send(whole.substr(whole.size() - 1));
    const auto answered = first->ReadReply();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->data.size(), 5u + 1024 * 1024);
    EXPECT_EQ(waitForHeld(0), 0u);

    // Given back: a whole megabyte is taken again, and a connection that goes away
    // with half a request leaves nothing held.
    auto third = Connect();
    third->Send(whole);
    ASSERT_TRUE(third->ReadReply().has_value());
    auto gone = Connect();
    gone->Send(whole.substr(0, 4096));
    EXPECT_EQ(waitForHeld(4096 - (whole.size() - 1024 * 1024)), 4096 - (whole.size() - 1024 * 1024));
    gone.reset();
    EXPECT_EQ(waitForHeld(0), 0u);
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
    EXPECT_FALSE(refused.IsOpen());
}

}  // namespace
}  // namespace velt::server
