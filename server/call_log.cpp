#include "server/call_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/codepage.h"
#include "server/service_message.h"

namespace velt::server {

namespace {

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::atomic<LogTarget> logTarget{LogTarget::Stream};

// The start of a line: its time for a stream, its priority for the journal.
std::string LineStart(int priority) {
    if (logTarget.load() == LogTarget::Journal) return LogPriorityPrefix(priority);
    return TimeStamp() + " ";
}

// A parameter shows at most this many of its bytes, and a line at most this many
// parameters: a request of up to 1 MiB must not make a line of megabytes.
constexpr std::size_t kLoggedParamBytes = 64;
constexpr std::size_t kLoggedParams = 8;

// UTF-8 text with every byte that could upset a terminal or a log reader, or end a
// quoted field, written as \xHH: control bytes, DEL, the quote and the backslash.
std::string EscapeAscii(std::string_view utf8, bool quoted) {
    std::string escaped;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || (quoted && c == '"')) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            escaped.append(hex);
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

// CP949 text as readable UTF-8; bytes that could upset a terminal or a log reader
// are written as \xHH. Converted first, then escaped: an invalid CP949 pair becomes
// U+FFFD and can never hide an escape.
std::string Printable(std::string_view cp949) {
    return EscapeAscii(platform::Cp949ToUtf8(cp949), false);
}

// A request parameter as a quoted field: its first bytes in quotes, and when it is
// longer, "..." and its full length. No byte of the parameter can close the quotes.
std::string QuotedParam(std::string_view cp949) {
    std::string field = "\"" + EscapeAscii(platform::Cp949ToUtf8(cp949.substr(0, kLoggedParamBytes)), true) + "\"";
    if (cp949.size() > kLoggedParamBytes) field += "...(" + std::to_string(cp949.size()) + " bytes)";
    return field;
}

}  // namespace

std::string FormatCallRecord(const CallRecord& record) {
    return FormatCallRecordStart(record) + FormatCallRecordEnd(record.elapsed, record.release, record.complete);
}

std::string FormatCallRecordEnd(std::chrono::milliseconds elapsed, std::string_view release, bool complete) {
    std::string end = " " + std::to_string(elapsed.count()) + " ms";
    if (!release.empty()) end += " release " + Printable(release);
    if (!complete) end += " (transfer broken off)";
    return end;
}

std::string FormatCallRecordStart(const CallRecord& record) {
    std::string line = LineStart(kLogInfo) + record.peer + " " + Printable(record.service) + " ";
    if (const auto request = ParseRequest(record.request)) {
        line.push_back('[');
        const std::size_t shown = std::min(request->params.size(), kLoggedParams);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) line.push_back('|');
            line.append(QuotedParam(request->params[i]));
        }
        if (request->params.size() > shown)
            line += "|+" + std::to_string(request->params.size() - shown) + " more";
        line.push_back(']');
    } else {
        line.push_back('-');
    }
    line.push_back(' ');
    if (record.replyHead.size() > kMessageStatusOffset)
        line.append(Printable(record.replyHead.substr(kMessageStatusOffset, 1)));
    else
        line.push_back('-');
    line += " e=" + std::to_string(record.error) + " " + std::to_string(record.replyBytes) + " bytes";
    return line;
}

std::string FormatHostEvent(std::string_view peer, std::string_view text, int priority) {
    return LineStart(priority) + std::string(peer) + " " + std::string(text);
}

LogTarget DetectLogTarget() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) return LogTarget::Stream;
    const std::string_view text = stream;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return LogTarget::Stream;
    unsigned long long device = 0, inode = 0;
    const auto devEnd = text.data() + colon;
    const auto [devStop, devError] = std::from_chars(text.data(), devEnd, device);
    const auto [inoStop, inoError] = std::from_chars(devEnd + 1, text.data() + text.size(), inode);
    if (devError != std::errc() || devStop != devEnd || inoError != std::errc() ||
        inoStop != text.data() + text.size())
        return LogTarget::Stream;
    // The variable is inherited by children whose standard error went elsewhere: it
    // counts only when it names the very stream standard error is.
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0) return LogTarget::Stream;
    return status.st_dev == device && status.st_ino == inode ? LogTarget::Journal : LogTarget::Stream;
}

void SetLogTarget(LogTarget target) { logTarget.store(target); }

std::string LogPriorityPrefix(int priority) {
    if (logTarget.load() != LogTarget::Journal) return {};
    return "<" + std::to_string(priority) + ">";
}

}  // namespace velt::server
