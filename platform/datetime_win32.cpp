// Local time, the clock and files' last-write times on Windows: the system's time zone
// with the rules of each date (summer time included), and the DOS date-time
// conversions of the Windows API.
#include "platform/datetime.h"

#include "platform/filetime_win32.h"

#include "platform/windows_api.h"

namespace velt::platform {
namespace {

DateTime FromSystemTime(const SYSTEMTIME& st) {
    return DateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

// A file's handle for reading or changing its times; folders too.
HANDLE OpenForTimes(const std::filesystem::path& hostPath, DWORD access) {
    return ::CreateFileW(hostPath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

DateTime Now() {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return FromSystemTime(st);
}

std::optional<DateTime> LocalDateTime(time_t utc) {
    const FILETIME ft = FileTimeOf(utc);
    SYSTEMTIME system{}, local{};
    if (!::FileTimeToSystemTime(&ft, &system) || !::SystemTimeToTzSpecificLocalTime(nullptr, &system, &local)) {
        return std::nullopt;
    }
    DateTime dt = FromSystemTime(local);
    dt.millisecond = 0;
    return dt;
}

std::optional<time_t> MomentOf(const DateTime& local) {
    if (local.year < 1601 || local.year > 30827) return std::nullopt;
    SYSTEMTIME wall{};
    wall.wYear = static_cast<WORD>(local.year);
    wall.wMonth = static_cast<WORD>(local.month);
    wall.wDay = static_cast<WORD>(local.day);
    wall.wHour = static_cast<WORD>(local.hour);
    wall.wMinute = static_cast<WORD>(local.minute);
    wall.wSecond = static_cast<WORD>(local.second);
    SYSTEMTIME system{};
    FILETIME ft{};
    if (!::TzSpecificLocalTimeToSystemTime(nullptr, &wall, &system) || !::SystemTimeToFileTime(&system, &ft)) {
        return std::nullopt;
    }
    return MomentOfFileTime(ft);
}

std::optional<uint32_t> FileDosTime(const std::filesystem::path& hostPath) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(hostPath.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return DosTimeOf(MomentOfFileTime(data.ftLastWriteTime));
}

bool SetFileDosTime(const std::filesystem::path& hostPath, uint32_t dos) {
    if (!DateTimeToDos(DosToDateTime(dos))) return false;  // not a calendar date-time
    FILETIME wallClock{};
    SYSTEMTIME wall{};
    if (!::DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos), &wallClock) ||
        !::FileTimeToSystemTime(&wallClock, &wall)) {
        return false;
    }
    // The zone's rule for that date, not today's offset as LocalFileTimeToFileTime uses.
    SYSTEMTIME system{};
    FILETIME utc{};
    if (!::TzSpecificLocalTimeToSystemTime(nullptr, &wall, &system) || !::SystemTimeToFileTime(&system, &utc)) {
        return false;
    }
    HANDLE file = OpenForTimes(hostPath, FILE_WRITE_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool set = ::SetFileTime(file, nullptr, nullptr, &utc) != 0;
    ::CloseHandle(file);
    return set;
}

}  // namespace velt::platform
