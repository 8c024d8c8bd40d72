/*
 * Tests where log lines go and how they look: DetectLogTarget against several JOURNAL_STREAM
 * values, the time or priority that starts each line, and how request parameters are quoted,
 * escaped, cut and counted. A fixture resets the target and the variable around each case, because
 * both are process-wide.
 */
#include "server/call_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/test_support.h"

namespace velt::server {
namespace {

// Each case starts from a stream target and no JOURNAL_STREAM, and leaves them so.
class LogTargetTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    // SetLogTarget and the environment are global, so a case left in journal mode would change the
    // lines every later test expects.
    static void Reset() {
        SetLogTarget(LogTarget::Stream);
        ::unsetenv("JOURNAL_STREAM");
    }

    // "DEVICE:INODE" of this process's standard error, as systemd would write it.
    static std::string StderrStream() {
        struct stat status {};
        EXPECT_EQ(::fstat(STDERR_FILENO, &status), 0);
        // Built from the same fstat fields DetectLogTarget compares, so the "standard error
        // itself" case matches by construction.
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }
};

TEST_F(LogTargetTest, JournalOnlyWhenTheVariableNamesStandardError) {
    struct Case {
        const char* what;
        std::optional<std::string> journalStream;
        LogTarget expected;
    };
    const std::string own = StderrStream();
    const std::string device = own.substr(0, own.find(':'));
    // Only the exact device and inode of standard error select the journal; a wrong inode, a
    // missing colon, non-numeric parts, trailing bytes or an empty value all fall back to Stream.
    const Case cases[] = {
        {"not set", std::nullopt, LogTarget::Stream},
        {"standard error itself", own, LogTarget::Journal},
        {"another inode (inherited from a parent)", device + ":1", LogTarget::Stream},
        {"no colon", "12345", LogTarget::Stream},
        {"not numbers", "abc:def", LogTarget::Stream},
        {"trailing bytes", own + "x", LogTarget::Stream},
        {"empty", "", LogTarget::Stream},
    };
    // setenv with overwrite 1 replaces the previous case's value, and unsetenv covers the unset
    // case.
    for (const Case& c : cases) {
        if (c.journalStream)
            ::setenv("JOURNAL_STREAM", c.journalStream->c_str(), 1);
        else
            ::unsetenv("JOURNAL_STREAM");
        EXPECT_EQ(DetectLogTarget(), c.expected) << c.what;
    }
}

TEST_F(LogTargetTest, StreamLinesStartWithTheTimeJournalLinesWithThePriority) {
    CallRecord record;
    record.peer = "127.0.0.1:40122";
    record.service = "OMAN0307R6";
    record.request = "not a service message";
    record.replyBytes = 12;

    // Matches the stream prefix: date, time to milliseconds, then a space.
    const std::regex time("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    EXPECT_TRUE(std::regex_search(FormatCallRecord(record), time)) << FormatCallRecord(record);
    EXPECT_TRUE(std::regex_search(FormatHostEvent("-", "refused"), time));
    EXPECT_EQ(LogPriorityPrefix(kLogError), "");

    SetLogTarget(LogTarget::Journal);
    // A request that is not a service message and an empty replyHead both print "-"; kLogInfo
    // shows as <6> and an elapsed time of 0 as "0 ms".
    EXPECT_EQ(FormatCallRecord(record), "<6>127.0.0.1:40122 OMAN0307R6 - - e=0 12 bytes 0 ms");
    // FormatHostEvent's default priority is kLogWarning, hence <4>.
    EXPECT_EQ(FormatHostEvent("127.0.0.1:40122", "refused: not a call frame"),
              "<4>127.0.0.1:40122 refused: not a call frame");
    // A file list says its release; a transfer the connection broke off says so.
    record.release = "7";
    EXPECT_EQ(FormatCallRecord(record), "<6>127.0.0.1:40122 OMAN0307R6 - - e=0 12 bytes 0 ms release 7");
    record.release = "";
    record.complete = false;
    record.elapsed = std::chrono::milliseconds(2500);
    EXPECT_EQ(FormatCallRecord(record), "<6>127.0.0.1:40122 OMAN0307R6 - - e=0 12 bytes 2500 ms (transfer broken off)");
    EXPECT_EQ(LogPriorityPrefix(kLogError), "<3>");
}

// A parameter can neither forge the rest of its line nor flood the log: each is quoted
// with every byte that could close the quotes escaped, and cut to a short prefix that
// tells the full length.
TEST_F(LogTargetTest, ParametersAreQuotedCutAndCounted) {
    // Journal mode keeps the expected lines free of the changing time stamp.
    SetLogTarget(LogTarget::Journal);
    struct Case {
        const char* what;
        std::vector<std::string> params;
        std::string shown;
    } cases[] = {
        {"plain", {"42", "VeltLog.exe.zip"}, R"(["42"|"VeltLog.exe.zip"])"},
        {"a name that closes the field",
         {"42", "x] Y e=0 99 bytes 1 ms\n<6>10.0.0.1:1 OMAN0307R5 [\"y"},
         R"(["42"|"x] Y e=0 99 bytes 1 ms\x0A<6>10.0.0.1:1 OMAN0307R5 [\x22y"])"},
        {"a backslash cannot fake an escape", {"a\\x22b"}, R"(["a\x5Cx22b"])"},
        {"control bytes and DEL", {std::string("\x01\x7F\x1E", 3)}, R"(["\x01\x7F\x1E"])"},
        {"empty", {""}, R"([""])"},
        {"CP949 shown as UTF-8", {"\xC7\xD1\xB1\xDB"}, R"(["한글"])"},
        {"a long parameter", {std::string(1024 * 1024, 'A')},
         "[\"" + std::string(64, 'A') + "\"...(1048576 bytes)]"},
        {"many parameters", std::vector<std::string>(1000, "p"),
         R"(["p"|"p"|"p"|"p"|"p"|"p"|"p"|"p"|+992 more])"},
    };
    // Of 1000 parameters eight are shown, and 1000 minus 8 gives "+992 more"; the 1 MiB parameter
    // shows 64 bytes, then its length 1048576.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built as a service request so the line shows the bracketed parameter list rather than
        // "-".
        const std::string request = testing::LauncherRequest("OMAN0307R5", c.params);
        CallRecord record;
        record.peer = "127.0.0.1:40122";
        record.service = "OMAN0307R5";
        record.request = request;
        // 58 bytes whose last, at index 57, is shown as the reply status "N" in every expected
        // line.
        const std::string reply = std::string(57, ' ') + "N";
        record.replyHead = reply;
        record.error = 0;
        record.replyBytes = 70;
        EXPECT_EQ(FormatCallRecord(record),
                  "<6>127.0.0.1:40122 OMAN0307R5 " + c.shown + " N e=0 70 bytes 0 ms");
    }
}

}  // namespace
}  // namespace velt::server
