/*
 * Provides the per-test drive root and helpers that read and set a file's last-write time and
 * check the local zone directly through system calls. SetUp makes a fresh temporary drive, takes
 * its path as root_, fixes TZ to Asia/Seoul on POSIX, and only then makes "C:\" current. TearDown
 * leaves that folder before releasing the drive.
 */
#include "platform/drive_root_fixture.h"

#include "platform/winpath.h"

#include <cstdlib>
#include <ctime>

#ifdef _WIN32
#include "platform/filetime_win32.h"
#include "platform/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace velt::platform {

namespace fs = std::filesystem;

#ifdef _WIN32

std::optional<time_t> LastWriteTime(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return MomentOfFileTime(data.ftLastWriteTime);
}

bool SetLastWriteTime(const fs::path& path, time_t utc) {
    HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const FILETIME ft = FileTimeOf(utc);
    const bool set = ::SetFileTime(file, nullptr, nullptr, &ft) != 0;
    ::CloseHandle(file);
    return set;
}

bool IsSeoulTime() {
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = ::GetTimeZoneInformation(&zone);
    // Bias is the minutes added to local time to get UTC, so -540 is UTC+9; a zone without summer
    // time reports TIME_ZONE_ID_UNKNOWN or a DaylightDate month of 0.
    return zone.Bias == -540 && (kind == TIME_ZONE_ID_UNKNOWN || zone.DaylightDate.wMonth == 0);
}

#else

std::optional<time_t> LastWriteTime(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtim.tv_sec;
}

bool SetLastWriteTime(const fs::path& path, time_t utc) {
    // The first entry is the access time, left unchanged by UTIME_OMIT; the second sets the
    // modification time to whole seconds.
    timespec times[2] = {{0, UTIME_OMIT}, {utc, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool IsSeoulTime() { return true; }  // the fixture sets the zone

#endif

void DriveRootTest::SetUp() {
    drive_.emplace("velt-platform");
    root_ = drive_->path();
#ifndef _WIN32
    ::setenv("TZ", "Asia/Seoul", 1);
    ::tzset();
#endif
    SetCurrentDirectory("C:\\");
}

void DriveRootTest::TearDown() {
    std::error_code ec;
    // Out of the folder, which Windows would not remove while it is current.
    fs::current_path(fs::temp_directory_path(ec), ec);
    drive_.reset();
}

fs::path DriveRootTest::MakeFile(std::string_view relative, std::string_view content) {
    return drive_->Write(relative, content);
}

fs::path DriveRootTest::MakeFolder(std::string_view relative) { return drive_->MakeFolder(relative); }

}  // namespace velt::platform
