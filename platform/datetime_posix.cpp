// Local time, the clock and files' last-write times on Linux, through the C library's
// zone rules ($TZ).
#include "platform/datetime.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace velt::platform {
namespace {

DateTime FromTm(const std::tm& tm) {
    DateTime dt;
    dt.year = tm.tm_year + 1900;
    dt.month = tm.tm_mon + 1;
    dt.day = tm.tm_mday;
    dt.hour = tm.tm_hour;
    dt.minute = tm.tm_min;
    dt.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
    return dt;
}

}  // namespace

DateTime Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DateTime dt = LocalDateTime(now.tv_sec).value_or(DateTime{});
    dt.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return dt;
}

std::optional<DateTime> LocalDateTime(time_t utc) {
    std::tm tm{};
    if (!localtime_r(&utc, &tm)) return std::nullopt;
    return FromTm(tm);
}

std::optional<time_t> MomentOf(const DateTime& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;  // let the zone rules decide, as a local wall-clock time
    const time_t utc = std::mktime(&tm);
    if (utc == static_cast<time_t>(-1)) return std::nullopt;
    return utc;
}

std::optional<uint32_t> FileDosTime(const std::filesystem::path& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    return DosTimeOf(st.st_mtim.tv_sec);
}

bool SetFileDosTime(const std::filesystem::path& hostPath, uint32_t dos) {
    const DateTime dt = DosToDateTime(dos);
    if (!DateTimeToDos(dt)) return false;  // not a calendar date-time
    const auto utc = MomentOf(dt);
    if (!utc) return false;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the last-access time stays as it is
    times[1].tv_sec = *utc;
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, hostPath.c_str(), times, 0) == 0;
}

}  // namespace velt::platform
