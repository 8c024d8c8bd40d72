// The client against a real host in this process and against raw socket peers that
// misbehave on purpose, all on loopback 127.0.0.11 to 127.0.0.13.
#include "tmax/tmax.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/drive_root_fixture.h"
#include "server/service_host.h"
#include "tmax/frame.h"
#include "tmax/test_env_file.h"

namespace velt::tmax {
namespace {

using server::ServiceHost;
using server::ServiceReply;

// The in-process host listens on this address and every RawPeer on kRawAddress, so the address
// written into the environment file decides which kind of server a call reaches.
constexpr char kHostAddress[] = "127.0.0.11";
constexpr char kRawAddress[] = "127.0.0.12";

// Service handlers hand their reply data over as shared pointers to const strings; this wraps a
// built string into one.
std::shared_ptr<const std::string> Bytes(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// Sets or clears an environment variable for one test and puts it back after.
class ScopedEnv {
public:
    // The old value is read before it is changed, so the destructor can put back exactly what the
    // process had; a null value removes the variable instead of setting it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // A variable that did not exist before is removed again rather than left set to an empty
    // string, so one test's setting never reaches the next.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    // Empty means the variable was unset, which is different from set to an empty value.
    std::optional<std::string> old_;
};

// A listening socket that does whatever the test says with the first connection:
// the action gets the accepted socket after the call frame has been read.
class RawPeer {
public:
    // Binding port 0 lets the kernel pick a free port, read back with getsockname. With accept
    // false no thread runs: the kernel still completes up to the backlog of connections, so
    // tpstart succeeds, but nothing is ever read or sent.
    explicit RawPeer(std::function<void(int)> action = nullptr, bool accept = true) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, kRawAddress, &address.sin_addr);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (!accept) return;  // the kernel completes connections; nobody ever answers
        // Only the first connection is served; the action runs once on it, then the socket is
        // closed, which the client sees as the peer going away.
        thread_ = std::thread([this, action] {
            // When no client ever connected, the destructor's shutdown makes this accept fail and
            // the thread ends without calling the action.
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            CallFrameReader reader(1 << 20);
            char buffer[4096];
            // Reading stops once the reader no longer needs more, so the action runs only after
            // the whole call frame is in; a close or error (0 or negative) also ends the loop, and
            // the action still runs.
            while (reader.state() == CallFrameReader::State::NeedMore) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                reader.Feed(buffer, static_cast<std::size_t>(got));
            }
            action(fd);
            ::close(fd);
        });
    }
    // Shutting the listener down first wakes an accept that is still blocked, so join cannot hang
    // when the test never connected.
    ~RawPeer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

    // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE and killing the
    // test process; the ASSERT only returns from Send.
    static void Send(int fd, const std::string& bytes) {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The folder made here is where the Windows path C:\Kelm\bin\au\Tmax.env used throughout resolves,
// as the file written under root_ and read through that path shows.
class ClientTest : public platform::DriveRootTest {
protected:
    void SetUp() override {
        DriveRootTest::SetUp();
        MakeFolder("Kelm/bin/au");
    }

    // The environment file as the launcher writes it, with extra lines if wanted.
    void WriteEnv(const std::string& address, uint16_t port, const std::string& extra = "") {
        // Call and CallInto read the section JCORVALE, so the file this writes must carry that
        // section.
        testing::WriteEnvFile("C:\\Kelm\\bin\\au\\Tmax.env", address, port, extra);
    }

    // Port 0 lets the host pick its port, read back with Port(). The services cover the cases
    // below: ECHO returns its request behind a prefix, SPLIT returns its data in pieces (one null,
    // one empty) that must arrive as "abc\0d", FAILS returns an error with data, and TEN and
    // ELEVEN sit on either side of a TMAX_MAX_REPLY of 10.
    ServiceHost& StartHost() {
        ServiceHost::Options options;
        options.address = kHostAddress;
        options.port = 0;
        options.threads = 2;
        host_.emplace(options);
        host_->Register("ECHO", [](const std::string& request) {
            return ServiceReply{0, Bytes("echo:" + request), {}};
        });
        host_->Register("SPLIT", [](const std::string&) {
            return ServiceReply{0, Bytes("ab"), {Bytes(std::string("c\0d", 3)), nullptr, Bytes("")}};
        });
        host_->Register("FAILS", [](const std::string&) { return ServiceReply{TPESVCFAIL, Bytes("why"), {}}; });
        host_->Register("TEN", [](const std::string&) { return ServiceReply{0, Bytes("0123456789"), {}}; });
        host_->Register("ELEVEN", [](const std::string&) { return ServiceReply{0, Bytes("0123456789A"), {}}; });
        host_->Start();
        return *host_;
    }

    // Loads the environment, connects and calls; the reply as a string.
    struct Outcome {
        int result = 0;
        int error = 0;
        std::string reply;
    };
    // Runs the whole sequence a caller needs: environment, then tpstart, then tpcall. tpcall may
    // move the reply buffer, so the pointer it wrote back is the one freed.
    Outcome Call(Client& client, const char* service, std::string request) {
        EXPECT_GE(client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE"), 0);
        char* start = client.tpalloc("TPSTART", nullptr, 5);
        EXPECT_EQ(client.tpstart(start), 1);
        client.tpfree(start);
        // 1025 bytes is far smaller than the BIG reply, so that test checks that tpcall grows the
        // buffer.
        char* reply = client.tpalloc("CARRAY", nullptr, 1025);
        long replyLength = 0;
        Outcome outcome;
        outcome.result = client.tpcall(service, request.data(), static_cast<long>(request.size()), &reply,
                                       &replyLength, 0);
        outcome.error = client.gettperrno();
        // The length is read even on failure: FAILS still gives "why", while the other failures
        // must leave it 0.
        outcome.reply.assign(reply, static_cast<std::size_t>(replyLength));
        client.tpfree(reply);
        return outcome;
    }

    // The same through the form of tpcall that reads into two strings.
    struct SplitOutcome {
        int result = 0;
        int error = 0;
        std::string head;
        std::string body;
    };
    // tpstart is given no TPSTART buffer here, which it accepts.
    SplitOutcome CallInto(Client& client, const char* service, const std::string& request,
                          std::size_t headSize) {
        EXPECT_GE(client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE"), 0);
        EXPECT_EQ(client.tpstart(nullptr), 1);
        // Leftovers from an earlier call must not survive.
        SplitOutcome outcome{0, 0, "old head", "old body"};
        outcome.result = client.tpcall(service, request.data(), static_cast<long>(request.size()), headSize,
                                       outcome.head, outcome.body, 0);
        outcome.error = client.gettperrno();
        // Room for a terminator: appending one must not move the data.
        const char* before = outcome.body.data();
        // Only a non-empty body is checked for the spare byte.
        if (!outcome.body.empty()) {
            outcome.body.push_back('\0');
            EXPECT_EQ(outcome.body.data(), before);
            outcome.body.pop_back();
        }
        return outcome;
    }

    std::optional<ServiceHost> host_;
    // Each test starts with these three unset, so values in the shell that runs the tests cannot
    // change limits or timeouts; the process environment overrides the file, as
    // BlockTimeoutFromTheProcessEnvironmentWins shows.
    ScopedEnv noBlockTimeout_{"TMAX_BLOCK_TIMEOUT", nullptr};
    ScopedEnv noMaxReply_{"TMAX_MAX_REPLY", nullptr};
    ScopedEnv noCallTimeout_{"TMAX_CALL_TIMEOUT", nullptr};
};

// A new Client per case means a failed call leaves no connection behind for the next. The request
// holds a zero byte, so lengths are passed explicitly: 3 request bytes give an 8-byte reply with
// the 5-byte prefix.
TEST_F(ClientTest, CallOutcomesAgainstTheHost) {
    const uint16_t port = StartHost().Port();
    WriteEnv(kHostAddress, port, "TMAX_MAX_REPLY=10\r\n");
    struct Case {
        const char* service;
        std::string request;
        int result;
        int error;
        std::string reply;
    } cases[] = {
        {"ECHO", std::string("\x00\x1F\xFF", 3), 1, 0, std::string("echo:\x00\x1F\xFF", 8)},
        {"ECHO", "", 1, 0, "echo:"},
        {"SPLIT", "", 1, 0, std::string("abc\0d", 5)},      // pieces arrive as one
        {"FAILS", "x", -1, TPESVCFAIL, "why"},              // e != 0 keeps its data
        {"MISSING", "x", -1, TPENOENT, ""},
        {"TEN", "", 1, 0, "0123456789"},                    // exactly TMAX_MAX_REPLY
        {"ELEVEN", "", -1, TPELIMIT, ""},                   // one byte over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        Client client;
        const Outcome outcome = Call(client, c.service, c.request);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.reply, c.reply);
    }
}

// For TEN with headSize 3, the 10 bytes split as "012" and the 7 bytes "3456789". A headSize of 69
// against the 5-byte "echo:" puts everything in head and leaves body empty. For MISSING and
// ELEVEN, the strings that began as "old head" and "old body" must come back empty.
TEST_F(ClientTest, ReplyReadIntoHeadAndBodyStrings) {
    const uint16_t port = StartHost().Port();
    WriteEnv(kHostAddress, port, "TMAX_MAX_REPLY=10\r\n");
    struct Case {
        const char* service;
        std::size_t headSize;
        int result;
        int error;
        std::string head;
        std::string body;
    } cases[] = {
        {"TEN", 3, 1, 0, "012", "3456789"},
        {"SPLIT", 3, 1, 0, "abc", std::string("\0d", 2)},
        {"ECHO", 5, 1, 0, "echo:", ""},        // exactly the head
        {"ECHO", 69, 1, 0, "echo:", ""},       // shorter than the head
        {"TEN", 0, 1, 0, "", "0123456789"},
        {"FAILS", 2, -1, TPESVCFAIL, "wh", "y"},
        {"MISSING", 2, -1, TPENOENT, "", ""},
        {"ELEVEN", 3, -1, TPELIMIT, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.headSize));
        Client client;
        const SplitOutcome outcome = CallInto(client, c.service, "", c.headSize);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.head, c.head);
        EXPECT_EQ(outcome.body, c.body);
    }

    // A reply of several megabytes (its memory taken in large pages where the system
    // offers them) arrives whole.
    std::string big(5 * 1024 * 1024 + 3, '\0');
    // Varying bytes rather than one repeated value, so data landing at a wrong offset changes the
    // comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    host_->Register("BIG", [&big](const std::string&) { return ServiceReply{0, Bytes(big), {}}; });
    // Rewritten without TMAX_MAX_REPLY, or the 10-byte limit set above would refuse this reply.
    WriteEnv(kHostAddress, port);
    {
        Client client;
        const SplitOutcome outcome = CallInto(client, "BIG", "", 69);
        EXPECT_EQ(outcome.result, 1);
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print megabytes of both
        // strings.
        EXPECT_TRUE(outcome.head == big.substr(0, 69));
        EXPECT_TRUE(outcome.body == big.substr(69));
    }

    // A reply cut short leaves nothing half-read behind.
    const auto header = EncodeReplyHeader(0, 100);
    RawPeer peer([&header](int fd) { RawPeer::Send(fd, std::string(header.data(), header.size()) + "only this"); });
    WriteEnv(kRawAddress, peer.port());
    Client client;
    const SplitOutcome cut = CallInto(client, "ECHO", "x", 3);
    EXPECT_EQ(cut.result, -1);
    EXPECT_EQ(cut.error, TPESVRDOWN);
    EXPECT_EQ(cut.head, "");
    EXPECT_EQ(cut.body, "");
}

// 3 MiB + 7 bytes, against the 1025-byte buffer Call allocates.
TEST_F(ClientTest, LargeReplyGrowsTheBufferAndSeveralCallsShareAConnection) {
    const std::string big(3 * 1024 * 1024 + 7, 'z');
    ServiceHost& host = StartHost();
    host.Register("BIG", [&big](const std::string&) { return ServiceReply{0, Bytes(big), {}}; });
    WriteEnv(kHostAddress, host.Port());
    Client client;
    EXPECT_EQ(Call(client, "BIG", "").reply, big);

    // Same connection, further calls.
    char* reply = nullptr;
    long length = 0;
    char request[] = "again";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(client.tpcall("ECHO", request, 5, &reply, &length, 0), 1);
        EXPECT_EQ(std::string(reply, length), "echo:again");
    }
    client.tpfree(reply);
    EXPECT_EQ(client.tpend(), 1);
    EXPECT_EQ(client.tpend(), 1);  // harmless without a connection
}

TEST_F(ClientTest, NoEnvironmentOrNoConnection) {
    Client client;
    // Without tmaxreadenv there is no environment, so both tpstart and tpcall fail with TPEPROTO.
    EXPECT_EQ(client.tpstart(nullptr), -1);
    EXPECT_EQ(client.gettperrno(), TPEPROTO);

    char* reply = client.tpalloc("CARRAY", nullptr, 10);
    long length = 99;
    char request[] = "x";
    EXPECT_EQ(client.tpcall("ECHO", request, 1, &reply, &length, 0), -1);
    EXPECT_EQ(client.gettperrno(), TPEPROTO);
    // tpcall clears the length on failure even though it started at 99.
    EXPECT_EQ(length, 0);

    // Refused: nothing listens on the port any more.
    uint16_t closedPort = 0;
    { closedPort = RawPeer(nullptr, false).port(); }
    // The peer was destroyed at the end of the block above, so its port is closed and the connect
    // is refused: TPECLOSE. A later tpcall still sees no connection and gives TPEPROTO.
    WriteEnv(kRawAddress, closedPort);
    ASSERT_EQ(client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE"), 1);
    EXPECT_EQ(client.tpstart(nullptr), -1);
    EXPECT_EQ(client.gettperrno(), TPECLOSE);
    EXPECT_EQ(client.tpcall("ECHO", request, 1, &reply, &length, 0), -1);
    EXPECT_EQ(client.gettperrno(), TPEPROTO);
    client.tpfree(reply);
}

// The silent peer completes the connection but never answers, so only the block timeout can end
// the call. The file says 60 seconds and the process environment 1; the 10-second bound shows the
// 1 was used.
TEST_F(ClientTest, BlockTimeoutFromTheProcessEnvironmentWins) {
    RawPeer silent(nullptr, false);
    WriteEnv(kRawAddress, silent.port(), "TMAX_BLOCK_TIMEOUT=60\r\n");
    ScopedEnv oneSecond("TMAX_BLOCK_TIMEOUT", "1");
    Client client;
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = Call(client, "ECHO", "x");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, TPETIME);
    EXPECT_EQ(outcome.reply, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// A host that sends its reply a byte at a time, each well within the block timeout,
// is cut off when the call's overall time has passed.
TEST_F(ClientTest, CallTimeoutEndsAReplyThatDrips) {
    // The block timeout of 2 seconds is longer than each 100 ms pause, so only the 1-second call
    // timeout can stop the 20-second reply.
    static constexpr int kBytes = 200;
    static constexpr auto kDripPause = std::chrono::milliseconds(100);  // 20 seconds for the whole reply
    const auto drip = [](int fd) {
        const auto header = EncodeReplyHeader(0, kBytes);
        if (::send(fd, header.data(), header.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(header.size())) return;
        for (int i = 0; i < kBytes; ++i) {
            std::this_thread::sleep_for(kDripPause);
            if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) return;  // the client has gone
        }
    };
    // Both tpcall forms must honour the call timeout and return no partial data.
    for (const bool intoStrings : {false, true}) {
        SCOPED_TRACE(intoStrings ? "into two strings" : "into a buffer");
        RawPeer peer(drip);
        WriteEnv(kRawAddress, peer.port(), "TMAX_BLOCK_TIMEOUT=2\r\nTMAX_CALL_TIMEOUT=1\r\n");
        Client client;
        const auto started = std::chrono::steady_clock::now();
        int result = 0;
        if (intoStrings) {
            const SplitOutcome outcome = CallInto(client, "ECHO", "x", 69);
            result = outcome.result;
            EXPECT_EQ(outcome.head + outcome.body, "");
        } else {
            const Outcome outcome = Call(client, "ECHO", "x");
            result = outcome.result;
            EXPECT_EQ(outcome.reply, "");
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(client.gettperrno(), TPETIME);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

// Each peer sends its bytes after the call frame and then closes. A close before a whole reply
// gives TPESVRDOWN; a header with its first four bytes replaced, or text that is no header, gives
// TPESYSTEM; a promised length far over the limit of 1000 gives TPELIMIT, although no data
// follows.
TEST_F(ClientTest, BrokenRepliesFromARawPeer) {
    const auto header = [](uint32_t error, uint32_t length) {
        const auto bytes = EncodeReplyHeader(error, length);
        return std::string(bytes.data(), bytes.size());
    };
    struct Case {
        const char* what;
        std::string sent;  // then the peer closes
        int error;
    } cases[] = {
        {"nothing", "", TPESVRDOWN},
        {"half a header", header(0, 4).substr(0, 6), TPESVRDOWN},
        {"data cut short", header(0, 100) + "only this", TPESVRDOWN},
        {"bad magic", "VCP1" + header(0, 0).substr(4), TPESYSTEM},
        {"garbage", "HTTP/1.0 400 Bad Request\r\n", TPESYSTEM},
        {"over the client's limit", header(0, 0x7FFFFFFF), TPELIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer([&c](int fd) { RawPeer::Send(fd, c.sent); });
        WriteEnv(kRawAddress, peer.port(), "TMAX_MAX_REPLY=1000\r\n");
        Client client;
        const Outcome outcome = Call(client, "ECHO", "x");
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.reply, "");
    }
}

// The section and key names are matched case-blind, as is the Windows path, and spaces around a
// section name or a value are allowed. Lines may end in CRLF or LF, and keys under other sections
// are ignored. A missing key, a port of 65536, a timeout with a unit, a negative block timeout and
// a path on another drive each give -1.
TEST_F(ClientTest, EnvironmentFileReading) {
    struct Case {
        const char* what;
        std::string content;
        const char* file;
        const char* section;
        int result;
    } cases[] = {
        {"as the launcher writes it",
         "[JCORVALE]\r\nTMAX_HOST_ADDR=127.0.0.11\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n",
         "C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE", 1},
        {"file and section in other letter cases",
         "[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n", "C:\\KELM\\BIN\\AU\\TMAX.ENV",
         "jcorvale", 1},
        {"the right section among others",
         "[OTHER]\nTMAX_HOST_PORT=x\n[ jcorvale ]\nTMAX_HOST_ADDR = h \nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n"
         "[LATER]\nTMAX_HOST_PORT=y\n",
         "C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE", 1},
        {"no such file", "", "C:\\Kelm\\bin\\au\\missing.env", "JCORVALE", -1},
        {"no such section", "[OTHER]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n",
         "C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE", -1},
        {"no port", "[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_CONNECT_TIMEOUT=1\n", "C:\\Kelm\\bin\\au\\Tmax.env",
         "JCORVALE", -1},
        {"port out of range", "[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=65536\nTMAX_CONNECT_TIMEOUT=1\n",
         "C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE", -1},
        {"timeout not a number", "[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=3s\n",
         "C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE", -1},
        {"bad block timeout", "[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n"
         "TMAX_BLOCK_TIMEOUT=-1\n", "C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE", -1},
        {"a path outside the drive", "", "D:\\tmax.env", "JCORVALE", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is truncated and rewritten for every case; the "no such file" case writes it
        // too, but reads missing.env.
        std::ofstream(root_ / "Kelm" / "bin" / "au" / "Tmax.env", std::ios::binary | std::ios::trunc) << c.content;
        Client client;
        EXPECT_EQ(client.tmaxreadenv(c.file, c.section), c.result);
    }
}

TEST_F(ClientTest, ConnectsWithinTheTimeoutAndRefusesBadCallArguments) {
    const uint16_t port = StartHost().Port();
    WriteEnv(kHostAddress, port);
    Client client;
    ASSERT_EQ(client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE"), 1);
    ASSERT_EQ(client.tpstart(nullptr), 1);
    // A zero-size CARRAY buffer is still a buffer; the later ECHO call must grow it to hold
    // "echo:x".
    char* reply = client.tpalloc("CARRAY", nullptr, 0);
    ASSERT_NE(reply, nullptr);
    long length = 0;
    char request[] = "x";
    // An empty name, a name with a space and a name 33 characters long are all refused with
    // TPEINVAL, as is a negative request length.
    for (const char* bad : {"", "WITH SPACE", "THIRTY-THREE-CHARACTERS-LONG-NAME"}) {
        EXPECT_EQ(client.tpcall(bad, request, 1, &reply, &length, 0), -1) << bad;
        EXPECT_EQ(client.gettperrno(), TPEINVAL);
    }
    EXPECT_EQ(client.tpcall("ECHO", request, -1, &reply, &length, 0), -1);
    EXPECT_EQ(client.gettperrno(), TPEINVAL);
    // The connection is still good after refused arguments.
    EXPECT_EQ(client.tpcall("ECHO", request, 1, &reply, &length, 0), 1);
    EXPECT_EQ(std::string(reply, length), "echo:x");
    client.tpfree(reply);
}

TEST_F(ClientTest, BufferTypes) {
    Client client;
    // An unknown type gives TPENOENT; a null type and a negative size also give null.
    EXPECT_EQ(client.tpalloc("FML32", nullptr, 10), nullptr);
    EXPECT_EQ(client.gettperrno(), TPENOENT);
    EXPECT_EQ(client.tpalloc(nullptr, nullptr, 10), nullptr);
    EXPECT_EQ(client.tpalloc("CARRAY", nullptr, -1), nullptr);
    char* start = client.tpalloc("TPSTART", nullptr, 5);
    char* carray = client.tpalloc("CARRAY", nullptr, 1025);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(carray, nullptr);
    // The last of 1025 bytes.
    carray[1024] = 'x';  // the whole size is usable
    client.tpfree(start);
    client.tpfree(carray);
    // tpfree accepts null.
    client.tpfree(nullptr);
}

}  // namespace
}  // namespace velt::tmax
