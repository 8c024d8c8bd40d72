#include "platform/process.h"

#include "platform/winpath.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velt::platform {
namespace {

std::string ProcFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The whole of a small /proc file; empty when it cannot be read. A process that ends
// between the listing and the reading makes the read itself fail (ESRCH), which is
// an ordinary outcome here, not an error.
std::string ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) text.clear();
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::string BaseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> SplitNul(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Programs that run a script named on their command line.
bool IsInterpreter(std::string_view name) {
    static constexpr std::array<std::string_view, 9> kShells = {"sh", "bash", "dash", "zsh", "ksh",
                                                                "mksh", "ash", "ruby", "node"};
    for (std::string_view shell : kShells) {
        if (name == shell) return true;
    }
    return name.starts_with("python") || name.starts_with("perl");
}

// The script an interpreter runs: its first argument that is not an option. Nothing
// when the interpreter runs a command text or a module instead ("-c", "-m", "-e").
std::optional<std::string> ScriptName(const std::vector<std::string>& argv) {
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (arg == "-c" || arg == "-m" || arg == "-e" || arg == "-E") return std::nullopt;
        if (arg == "--") return i + 1 < argv.size() ? std::optional(BaseName(argv[i + 1])) : std::nullopt;
        if (arg.empty() || arg.front() == '-') continue;
        return BaseName(arg);
    }
    return std::nullopt;
}

// Zombies have ended; the snapshot leaves them out with the processes that vanished.
bool IsZombie(pid_t pid) {
    std::string stat = ReadWhole(ProcFile(pid, "stat"));
    size_t paren = stat.rfind(')');  // the command name in parentheses may hold anything
    if (paren == std::string::npos || paren + 2 >= stat.size()) return true;
    return stat[paren + 2] == 'Z' || stat[paren + 2] == 'X';
}

std::optional<std::string> ImageName(pid_t pid) {
    if (IsZombie(pid)) return std::nullopt;
    std::vector<std::string> argv = SplitNul(ReadWhole(ProcFile(pid, "cmdline")));

    std::string exeLink = ProcFile(pid, "exe");
    std::array<char, 4096> target{};
    ssize_t length = ::readlink(exeLink.c_str(), target.data(), target.size() - 1);
    if (length > 0) {
        std::string_view exe(target.data(), static_cast<size_t>(length));
        // The link names a file that was replaced or removed this way.
        constexpr std::string_view kDeleted = " (deleted)";
        if (exe.ends_with(kDeleted)) exe.remove_suffix(kDeleted.size());
        std::string name = BaseName(exe);
        if (IsInterpreter(name)) {
            if (std::optional<std::string> script = ScriptName(argv)) return script;
        }
        return name;
    }
    // Another user's process: its command line and name are still readable.
    if (!argv.empty() && !argv[0].empty()) return BaseName(argv[0]);
    std::string comm = ReadWhole(ProcFile(pid, "comm"));
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm.empty()) return std::nullopt;
    return comm;
}

bool ParsePid(const char* text, pid_t& pid) {
    if (*text == '\0') return false;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 0x3FFFFFFF) return false;
    }
    pid = static_cast<pid_t>(value);
    return pid > 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Marks every descriptor from 3 up close-on-exec, so the started program inherits
// only its standard streams. Runs between fork and exec: system calls only.
void CloseInheritedDescriptors(int limit) {
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

std::vector<ProcessEntry> ProcessSnapshot() {
    std::vector<ProcessEntry> processes;
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return processes;
    while (const dirent* entry = ::readdir(proc.get())) {
        pid_t pid = 0;
        if (!ParsePid(entry->d_name, pid)) continue;
        if (std::optional<std::string> name = ImageName(pid)) processes.push_back({pid, std::move(*name)});
    }
    return processes;
}

pid_t CurrentProcessId() { return ::getpid(); }

bool TerminateProcess(pid_t pid) {
    // 0 and negative numbers would signal whole process groups, or every process.
    if (pid <= 0) return false;
    return ::kill(pid, SIGKILL) == 0;
}

std::optional<ProcessHandle> ProcessHandle::Open(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return std::nullopt;
    return ProcessHandle(pid, static_cast<int>(fd));
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : pid_(other.pid_), fd_(other.fd_) {
    other.fd_ = -1;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        pid_ = other.pid_;
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ProcessHandle::~ProcessHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> ProcessHandle::ImageName() const {
    // /proc/PID may already show a newcomer with the same id; the name read is this
    // process's only if the process is still alive after it was read.
    std::optional<std::string> name = velt::platform::ImageName(pid_);
    if (!name || WaitForEnd(std::chrono::milliseconds(0))) return std::nullopt;
    return name;
}

bool ProcessHandle::Terminate() const {
    return ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0) == 0;
}

bool ProcessHandle::WaitForEnd(std::chrono::milliseconds limit) const {
    // The descriptor becomes readable when the process has ended.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pollfd ready{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int n = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool StartDetached(std::string_view windowsProgramPath) {
    std::string program;
    try {
        program = HostPath(windowsProgramPath).string();
    } catch (const PathError&) {
        return false;
    }
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
        return false;
    }

    // Everything the children need is prepared before fork: after it only system calls.
    char* argv[] = {program.data(), nullptr};
    long openMax = ::sysconf(_SC_OPEN_MAX);
    int descriptorLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return false;

    // Fork twice: the middle process ends at once, so the program is adopted by init
    // (or the nearest subreaper) and never becomes a zombie of ours.
    pid_t middle = ::fork();
    if (middle < 0) {
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return false;
    }
    if (middle == 0) {
        ::close(errorPipe[0]);
        ::setsid();  // a signal to the launcher's terminal or group does not reach it
        pid_t child = ::fork();
        if (child != 0) ::_exit(child < 0 ? 1 : 0);

        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            if (devNull != STDIN_FILENO) ::close(devNull);
        }
        CloseInheritedDescriptors(descriptorLimit);
        ::execve(program.c_str(), argv, environ);
        int error = errno;
        WriteAll(errorPipe[1], &error, sizeof error);
        ::_exit(127);
    }

    ::close(errorPipe[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without a word when exec succeeds; otherwise it carries errno.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(errorPipe[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    bool middleOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return middleOk && n == 0;
}

}  // namespace velt::platform
