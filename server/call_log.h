// One line on standard error per service call: when, from whom, which service with
// which parameters, the outcome, how many reply bytes and how long it took.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/log_line.h"

namespace velt::server {

// Syslog priorities of the lines: service calls are info, refusals and unreadable
// files warnings, failures that stop the server errors.
inline constexpr int kLogError = 3;
inline constexpr int kLogWarning = 4;
inline constexpr int kLogInfo = 6;

struct CallRecord {
    std::string peer;           // "address:port"
    std::string service;
    std::string_view request;   // the request data
    uint32_t error = 0;         // the reply frame's error number
    std::string_view replyHead; // the reply data's first bytes (at least 69 when it has them)
    std::size_t replyBytes = 0;
    std::chrono::milliseconds elapsed{0};
    std::string_view release;   // the release a file list came from (ServiceReply::release)
    bool complete = true;       // false: the connection broke off while the reply was sent
};

// "2024-05-01 09:30:00.123 127.0.0.1:40122 OMAN0307R5 ["42"|"VeltLog.exe.zip"] Y e=0
// 1234 bytes 8 ms". Each parameter is quoted, in UTF-8 with control bytes, quotes and
// backslashes as \xHH, cut to its first 64 bytes with its full length after
// ("...(1048576 bytes)"); past eight parameters the rest are counted ("|+3 more"). A
// request that is not a service message shows "-", as does a reply without status.
// A file list's line ends with " release 7" (or " release unsigned"). The line is
// written when the reply has been sent, a download's after its whole transfer, whose
// time it shows; one the connection broke off ends with " (transfer broken off)".
std::string FormatCallRecord(const CallRecord& record);
// The same in two parts, for a line begun when the reply is ready and ended when it has
// been sent: everything up to the reply's size, then the rest.
std::string FormatCallRecordStart(const CallRecord& record);
std::string FormatCallRecordEnd(std::chrono::milliseconds elapsed, std::string_view release, bool complete);

// Any other event of the host, in the same form: time, peer, text; a warning unless
// the priority says otherwise.
std::string FormatHostEvent(std::string_view peer, std::string_view text, int priority = kLogWarning);

// Writes the line and a line feed to standard error in one write (platform/log_line.h):
// lines of the event loops never mix, and no loop waits for another's line.
using platform::WriteLogLine;

// Where the lines go. On a terminal or into a file each line carries its local time.
// The systemd journal stamps every line itself and reads a syslog priority from a
// "<N>" at the start of a line: there a line begins with that instead of the time.
enum class LogTarget { Stream, Journal };

// Journal when standard error is the journal's stream, which systemd names in
// JOURNAL_STREAM as "DEVICE:INODE"; Stream otherwise.
LogTarget DetectLogTarget();

// For the whole process; Stream until set.
void SetLogTarget(LogTarget target);

// "<N>" for the journal, nothing for a stream: the start of a line of the program's
// own that carries no time.
std::string LogPriorityPrefix(int priority);

}  // namespace velt::server
