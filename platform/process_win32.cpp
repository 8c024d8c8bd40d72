// Processes on Windows: a Toolhelp snapshot, termination through a process handle
// (ProcessHandle holds one for as long as it lives),
// and a detached start with CreateProcessW, as WinExec started the suite's programs.
#include "platform/process.h"

#include "platform/codepage_win32.h"
#include "platform/winpath.h"

#include "platform/windows_api.h"
#include <tlhelp32.h>

#include <algorithm>

namespace velt::platform {
namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

std::vector<ProcessEntry> ProcessSnapshot() {
    std::vector<ProcessEntry> processes;
    Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == 0) continue;  // the idle process is no program
        processes.push_back({static_cast<pid_t>(entry.th32ProcessID), WideToCp949Lossy(entry.szExeFile)});
    }
    return processes;
}

pid_t CurrentProcessId() { return static_cast<pid_t>(::GetCurrentProcessId()); }

bool TerminateProcess(pid_t pid) {
    if (pid <= 0) return false;
    // The handle keeps the process object, and so its number, from being reused while
    // it is checked and terminated.
    Handle process(::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                 static_cast<DWORD>(pid)));
    if (!process.valid()) return false;
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.get(), &exitCode) || exitCode != STILL_ACTIVE) return false;
    return ::TerminateProcess(process.get(), 1) != 0;
}

// The handle is held in the descriptor's place, in its 32 significant bits (see
// unique_fd_win32.cpp).
std::optional<ProcessHandle> ProcessHandle::Open(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                         FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return std::nullopt;
    return ProcessHandle(pid, ::HandleToLong(process));
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : pid_(other.pid_), fd_(other.fd_) {
    other.fd_ = -1;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::CloseHandle(::LongToHandle(fd_));
        pid_ = other.pid_;
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ProcessHandle::~ProcessHandle() {
    if (fd_ >= 0) ::CloseHandle(::LongToHandle(fd_));
}

std::optional<std::string> ProcessHandle::ImageName() const {
    if (WaitForEnd(std::chrono::milliseconds(0))) return std::nullopt;
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(::LongToHandle(fd_), 0, path.data(), &size)) return std::nullopt;
    path.resize(size);
    const std::size_t slash = path.find_last_of(L"\\/");
    return WideToCp949Lossy(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

bool ProcessHandle::Terminate() const {
    // TerminateProcess on a process that has ended succeeds on some versions: the
    // handle says first whether there is anything left to end.
    if (WaitForEnd(std::chrono::milliseconds(0))) return false;
    return ::TerminateProcess(::LongToHandle(fd_), 1) != 0;
}

bool ProcessHandle::WaitForEnd(std::chrono::milliseconds limit) const {
    const auto millis = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INFINITE - 1);
    return ::WaitForSingleObject(::LongToHandle(fd_), static_cast<DWORD>(millis)) == WAIT_OBJECT_0;
}

bool StartDetached(std::string_view windowsProgramPath) {
    std::wstring program;
    try {
        program = HostPath(windowsProgramPath).wstring();
    } catch (const PathError&) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;

    // No arguments: the command line is the program's quoted path alone. No console
    // and no handles of ours; the current directory is inherited.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
        return false;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

}  // namespace velt::platform
