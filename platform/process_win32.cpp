// Processes on Windows: a Toolhelp snapshot, termination through a process handle,
// and a detached start with CreateProcessW, as WinExec started the suite's programs.
#include "platform/process.h"

#include "platform/codepage_win32.h"
#include "platform/winpath.h"

#include "platform/windows_api.h"
#include <tlhelp32.h>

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
