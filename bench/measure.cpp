// velt-bench-measure [--timeout S] [--isolate] COMMAND [ARG...]: runs the command, waits
// for it and prints its wall time in seconds, the processor time it used (user and
// system, in seconds), its peak resident memory in KiB and its exit status:
// "seconds=0.123456 cpu=0.100000 maxrss_kb=45678 status=0". A command still running
// after the timeout (default 120 s) is killed, with its process group, and reported as
// status 124.
//
// --isolate runs the command in a process namespace of its own, with its own /proc
// (root only). The launcher stops the suite's programs by name wherever they run; in
// its own namespace it sees only what it started itself, so a benchmark never stops a
// program that someone else runs on the machine. The namespace is made before the
// clock starts, so it costs the measured time nothing.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t gTimedOut = 0;
pid_t gChild = 0;

void OnTimeout(int) {
    gTimedOut = 1;
    ::kill(-gChild, SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    double timeout = 120;
    bool isolate = false;
    for (;;) {
        if (first + 1 < argc && std::strcmp(argv[first], "--timeout") == 0) {
            timeout = std::atof(argv[first + 1]);
            first += 2;
        } else if (first < argc && std::strcmp(argv[first], "--isolate") == 0) {
            isolate = true;
            first += 1;
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: velt-bench-measure [--timeout S] [--isolate] COMMAND [ARG...]\n");
        return 2;
    }
    if (isolate && ::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::perror("unshare");
        return 2;
    }
    // The child waits on this pipe until the clock starts.
    int go[2];
    if (::pipe(go) != 0) {
        std::perror("pipe");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::close(go[1]);
        ::setpgid(0, 0);  // its own group, so a timeout ends all it started
        if (isolate) {
            // A /proc that shows this namespace, without touching the host's mounts.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
                std::perror("mount /proc");
                _exit(126);
            }
        }
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1) _exit(126);
        ::close(go[0]);
        ::execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    ::close(go[0]);
    ::setpgid(child, child);
    const auto start = std::chrono::steady_clock::now();
    if (::write(go[1], "x", 1) != 1) std::perror("write");
    ::close(go[1]);
    int status = 0;
    rusage usage{};
    // The timer kills the group; wait4 blocks until the child ends either way, so the
    // measuring costs no CPU while the command runs.
    gChild = child;
    struct sigaction action {};
    action.sa_handler = OnTimeout;
    ::sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(timeout);
    timer.it_value.tv_usec = static_cast<suseconds_t>((timeout - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const bool timedOut = gTimedOut != 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = timedOut ? 124 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("seconds=%.6f cpu=%.6f maxrss_kb=%ld status=%d\n", seconds, cpu, usage.ru_maxrss, code);
    return 0;
}
