// The velt-update-server program itself, run as a child process on 127.0.0.17 to
// 127.0.0.19.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "release/publish.h"
#include "server/service_host.h"
#include "server/test_support.h"
#include "tmax/frame.h"

extern char** environ;

namespace velt::server {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

struct Child {
    pid_t pid = -1;
    std::string outputFile;
};

// Starts the program with its standard output and error in a file.
Child Spawn(const std::vector<std::string>& args, const TempFolder& scratch) {
    Child child;
    child.outputFile = (scratch.path() / "output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, child.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    std::string program = VELT_UPDATE_SERVER;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The exit status, or -1 when it does not end within the wait (it is then killed).
int WaitExit(const Child& child, std::chrono::milliseconds wait = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    while (::waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Output(const Child& child) { return ReadText(child.outputFile); }

// Waits up to 10 s for the text in the file; whether it came.
bool WaitForText(const std::filesystem::path& file, std::string_view text) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (ReadText(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(25ms);
    }
    return false;
}

bool WaitForOutput(const Child& child, std::string_view text) { return WaitForText(child.outputFile, text); }

// The file list from the server, asked again until it listens (up to 5 s).
std::optional<testing::ReplyFrame> AskFileList(const std::string& address, uint16_t port) {
    std::optional<testing::ReplyFrame> reply;
    for (int attempt = 0; attempt < 200 && !reply; ++attempt) {
        testing::RawConnection connection(address, port);
        if (connection.IsOpen()) {
            connection.Send(tmax::EncodeCallFrame(
                "OMAN0307R6", testing::LauncherRequest("OMAN0307R6", {"42", "D", "20080805"})));
            reply = connection.ReadReply();
        } else {
            std::this_thread::sleep_for(25ms);
        }
    }
    return reply;
}

// Release 7 of one program, signed with a new key, its list made at `now` and valid
// for validDays.
void PublishRelease(const TempFolder& work, const std::filesystem::path& to, std::time_t now, int validDays) {
    const release::KeyPairFiles keys = release::MakeKeyPair(work.path() / "keys");
    work.Write("program/VeltLog.exe", "log program");
    release::ReleaseRequest request;
    request.keyFile = keys.privateKeyPath;
    request.from = work.path() / "program";
    request.to = to;
    request.releaseNumber = 7;
    request.now = now;
    request.validDays = validDays;
    release::MakeRelease(request);
}

TEST(UpdateServerProgram, UsageAndStartFailures) {
    TempFolder scratch;
    TempFolder release;
    // The address taken by a host of our own.
    ServiceHost::Options options;
    options.address = "127.0.0.17";
    options.port = 7777;
    ServiceHost occupant(options);
    occupant.Start();

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* saying;
    } cases[] = {
        {"help", {"--help"}, 0, "usage: velt-update-server"},
        {"no release folder given", {"--listen", "127.0.0.18:7777"}, 2, "--release"},
        {"missing release folder", {"--release", (release.path() / "missing").string()}, 2, "cannot read"},
        {"release folder is a file", {"--release", release.Write("file", "x").string()}, 2, "cannot read"},
        {"address taken", {"--listen", "127.0.0.17:7777", "--release", release.path().string()}, 2,
         "cannot listen"},
        {"bad listen text", {"--listen", "127.0.0.18", "--release", release.path().string()}, 2, "ADDR:PORT"},
        {"unknown option", {"--verbose", "x"}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Child child = Spawn(c.args, scratch);
        EXPECT_EQ(WaitExit(child), c.status);
        EXPECT_NE(Output(child).find(c.saying), std::string::npos) << Output(child);
    }
}

TEST(UpdateServerProgram, ServesAndStopsCleanlyOnSignals) {
    TempFolder release;
    release.Write("VeltAuct.exe", "program");
    struct Case {
        int signal;
        const char* address;
    } cases[] = {{SIGTERM, "127.0.0.18"}, {SIGINT, "127.0.0.19"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        TempFolder scratch;
        const Child child = Spawn({"--listen", std::string(c.address) + ":7777", "--release",
                                   release.path().string(), "--threads", "2", "--max-connections", "8"},
                                  scratch);
        // It serves once it listens.
        const std::optional<testing::ReplyFrame> reply = AskFileList(c.address, 7777);
        ASSERT_TRUE(reply.has_value()) << Output(child);
        EXPECT_EQ(testing::SplitReplyData(reply->data).status, 'Y');

        ::kill(child.pid, c.signal);
        EXPECT_EQ(WaitExit(child), 0);
        // One log line for the call.
        EXPECT_NE(Output(child).find(R"(OMAN0307R6 ["42"|"D"|"20080805"] Y e=0)"), std::string::npos) << Output(child);
    }
}

// The administrator learns from the log, when the server starts and then daily, that
// the list it serves is about to expire or has expired.
TEST(UpdateServerProgram, LogsTheListsComingOrPastExpiry) {
    const std::time_t now = std::time(nullptr);
    struct Case {
        const char* what;
        std::time_t madeAt;
        int validDays;
        const char* saying;  // nullptr: nothing about the expiry
    } cases[] = {
        {"a month left", now, 30, nullptr},
        {"three days left", now, 3, "release 7: the signed file list expires "},
        {"expired yesterday", now - 2 * 86400, 1, "release 7: the signed file list expired "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder work, scratch;
        PublishRelease(work, work.path() / "release", c.madeAt, c.validDays);
        const Child child =
            Spawn({"--listen", "127.0.0.17:7778", "--release", (work.path() / "release").string()}, scratch);
        ASSERT_TRUE(WaitForOutput(child, "velt-update-server: serving")) << Output(child);
        if (c.saying) {
            EXPECT_TRUE(WaitForOutput(child, c.saying)) << Output(child);
        }
        ::kill(child.pid, SIGTERM);
        EXPECT_EQ(WaitExit(child), 0);
        if (!c.saying) {
            EXPECT_EQ(Output(child).find("expire"), std::string::npos) << Output(child);
        }
    }
}

// SIGHUP, as systemctl reload sends it: the settings file is read again (a new release
// folder served from the next call on, a new address only noted), the log file opened
// again after a rotation moved it away, and the server goes on.
TEST(UpdateServerProgram, SighupReadsTheSettingsAgainAndReopensTheLog) {
    TempFolder work, scratch;
    work.Write("one/VeltAuct.exe", "release one");
    work.Write("two/VeltLog.exe", "release two");
    auto settings = [&](const std::string& text) { return work.Write("update-server.conf", text); };
    const std::filesystem::path conf =
        settings("RELEASE_DIR=" + (work.path() / "one").string() + "\nLISTEN=127.0.0.19:7778\n");
    const std::filesystem::path log = work.path() / "server.log";
    const Child child = Spawn({"--config", conf.string(), "--log", log.string()}, scratch);
    auto listed = [](const std::optional<testing::ReplyFrame>& reply, const char* name) {
        return reply && reply->data.find(name) != std::string::npos;
    };
    ASSERT_TRUE(listed(AskFileList("127.0.0.19", 7778), "VeltAuct.exe.zip")) << Output(child) << ReadText(log);

    std::filesystem::rename(log, work.path() / "server.log.1");
    settings("RELEASE_DIR=" + (work.path() / "two").string() + "\nLISTEN=127.0.0.19:7779\n");
    ASSERT_EQ(::kill(child.pid, SIGHUP), 0);
    ASSERT_TRUE(WaitForText(log, "SIGHUP: settings read again")) << ReadText(log);
    const std::optional<testing::ReplyFrame> afterReload = AskFileList("127.0.0.19", 7778);
    EXPECT_TRUE(listed(afterReload, "VeltLog.exe.zip"));
    EXPECT_FALSE(listed(afterReload, "VeltAuct.exe.zip"));
    EXPECT_NE(ReadText(log).find("LISTEN 127.0.0.19:7779 takes a restart"), std::string::npos) << ReadText(log);
    // The call after the reload is in the new file, the one before it in the moved one.
    EXPECT_TRUE(WaitForText(log, "OMAN0307R6 [")) << ReadText(log);
    EXPECT_NE(ReadText(work.path() / "server.log.1").find("serving " + (work.path() / "one").string()),
              std::string::npos);

    // A settings file that cannot be used changes nothing.
    settings("LISTEN=127.0.0.19:7778\n");
    ASSERT_EQ(::kill(child.pid, SIGHUP), 0);
    EXPECT_TRUE(WaitForText(log, "the settings in use stay")) << ReadText(log);
    EXPECT_TRUE(listed(AskFileList("127.0.0.19", 7778), "VeltLog.exe.zip"));

    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_EQ(Output(child), "");  // everything went to the log file
}

// Which workstation runs which release: the server notes each workstation's list
// calls and downloads as they end, keeps them across a restart, and `status` prints
// them as a table and as JSON. The call log says the release and, for a download,
// the whole transfer's time.
TEST(UpdateServerProgram, StatusShowsWhatEachWorkstationGotAcrossARestart) {
    TempFolder work, scratch;
    PublishRelease(work, work.path() / "release", std::time(nullptr), 30);
    const std::string state = (work.path() / "workstations").string();
    auto serve = [&] {
        return Spawn({"--listen", "127.0.0.18:7778", "--release", (work.path() / "release").string(), "--state",
                      state},
                     scratch);
    };
    Child child = serve();
    ASSERT_TRUE(AskFileList("127.0.0.18", 7778)) << Output(child);
    // A call's line is written once its reply is out, so it may come after the client
    // has the reply: wait for it before the next call, and before the stop.
    ASSERT_TRUE(WaitForOutput(child, " ms release 7\n")) << Output(child);
    {
        testing::RawConnection connection("127.0.0.18", 7778);
        connection.Send(tmax::EncodeCallFrame(
            "OMAN0307R5", testing::LauncherRequest("OMAN0307R5", {"42", "VeltLog.exe.zip"})));
        const auto reply = connection.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(testing::SplitReplyData(reply->data).status, 'Y');
    }
    ASSERT_TRUE(WaitForOutput(child, "OMAN0307R5 [")) << Output(child);
    ::kill(child.pid, SIGTERM);
    ASSERT_EQ(WaitExit(child), 0);
    const std::string log = Output(child);
    EXPECT_NE(log.find("OMAN0307R6 [\"42\"|\"D\"|\"20080805\"] Y e=0 "), std::string::npos) << log;
    EXPECT_NE(log.find(" ms release 7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("OMAN0307R5 [\"42\"|\"VeltLog.exe.zip\"] Y e=0 "), std::string::npos) << log;

    // A restart keeps the record; a second list call adds to it.
    child = serve();
    ASSERT_TRUE(AskFileList("127.0.0.18", 7778)) << Output(child);
    ASSERT_TRUE(WaitForOutput(child, " ms release 7\n")) << Output(child);
    ::kill(child.pid, SIGTERM);
    ASSERT_EQ(WaitExit(child), 0);

    const Child table = Spawn({"status", "--state", state}, scratch);
    ASSERT_EQ(WaitExit(table), 0);
    const std::string text = Output(table);
    EXPECT_NE(text.find("WORKSTATION      USER       LAST LIST CALL       RELEASE  LAST DOWNLOAD\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("  010.020.030.040  000000000  "), std::string::npos) << text;
    EXPECT_NE(text.find("  7        VeltLog.exe.zip "), std::string::npos) << text;

    const Child json = Spawn({"status", "--state", state, "--json"}, scratch);
    ASSERT_EQ(WaitExit(json), 0);
    EXPECT_NE(Output(json).find(R"("release": "7", "downloads": [{"file": "VeltLog.exe.zip")"), std::string::npos)
        << Output(json);

    const Child none = Spawn({"status", "--state", (work.path() / "missing").string()}, scratch);
    EXPECT_EQ(WaitExit(none), 2);
    EXPECT_NE(Output(none).find("no workstation records"), std::string::npos) << Output(none);
}

}  // namespace
}  // namespace velt::server
