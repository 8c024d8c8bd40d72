// velt-sample-program: a stand-in for the suite's programs. Each copy is started
// under its own name ("VeltAuct.exe", "VeltLog.exe", ...) from the install folder,
// appends one line to "suite-runs.log" in its current directory:
//
//     <own file name> <version> <process id> <yyyy-mm-dd HH:MM:SS local time>
//
// and then stays running until it is terminated or an hour has passed.
//
// The version is a text inside the binary, after a fixed marker, so that a copy can
// carry another version without recompiling: sample/stamp-version (or
// velt::sample::StampSampleVersion) rewrites it.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The marker (20 bytes, "VELT-SAMPLE-VERSION:") is followed by the version text,
// NUL-padded to the end of the 64 bytes. The marker must occur exactly once in the
// binary: it is spelled out nowhere else, and the array is not const, since the
// debugging information would otherwise carry a second copy of a constant's value.
constexpr size_t kMarkerSize = 20;
constexpr size_t kStampSize = 64;
[[gnu::used]] char kVersionStamp[kStampSize] = "VELT-SAMPLE-VERSION:1.0";

std::string VersionText() {
    // Read through volatile: the bytes may differ from what the compiler saw.
    const volatile char* text = kVersionStamp + kMarkerSize;
    std::string version;
    for (size_t i = 0; i < kStampSize - kMarkerSize && text[i] != '\0'; ++i) version += text[i];
    return version;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

#ifdef _WIN32

// The file name of the executable this process runs (the copy's own name).
std::string OwnFileName(const char* argv0) {
    char buf[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
    if (n > 0 && n < sizeof buf) return BaseName(std::string(buf, n));
    return BaseName(argv0 ? argv0 : "velt-sample-program.exe");
}

unsigned long ProcessId() { return ::GetCurrentProcessId(); }

std::string LocalTimeText() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return text;
}

// One write to a file opened for appending only: lines of copies that start together
// never mix.
void AppendLine(const std::string& line) {
    HANDLE file = ::CreateFileW(L"suite-runs.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
}

#else

// The file name of the executable this process runs (the copy's own name).
std::string OwnFileName(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return BaseName(std::string(buf, static_cast<size_t>(n)));
    return BaseName(argv0 ? argv0 : "velt-sample-program");
}

long ProcessId() { return ::getpid(); }

std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// One write to a file opened for appending: lines of copies that start together
// never mix.
void AppendLine(const std::string& line) {
    int fd = ::open("suite-runs.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written;
    do written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    ::close(fd);
}

#endif

}  // namespace

int main(int, char** argv) {
    AppendLine(OwnFileName(argv[0]) + " " + VersionText() + " " + std::to_string(ProcessId()) + " " +
               LocalTimeText() + "\n");

    const auto end = std::chrono::steady_clock::now() + std::chrono::hours(1);
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::seconds(10));
    return 0;
}
