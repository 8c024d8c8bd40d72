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

std::string Output(const Child& child) {
    std::ifstream in(child.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to 10 s for the text in the program's output; whether it came.
bool WaitForOutput(const Child& child, std::string_view text) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (Output(child).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(25ms);
    }
    return false;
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
        std::optional<testing::ReplyFrame> reply;
        for (int attempt = 0; attempt < 200 && !reply; ++attempt) {
            testing::RawConnection connection(c.address, 7777);
            if (connection.IsOpen()) {
                connection.Send(tmax::EncodeCallFrame(
                    "OMAN0307R6", testing::LauncherRequest("OMAN0307R6", {"42", "D", "20080805"})));
                reply = connection.ReadReply();
            } else {
                std::this_thread::sleep_for(25ms);
            }
        }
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

}  // namespace
}  // namespace velt::server
