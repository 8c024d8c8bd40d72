/*
 * Test fixture on a temporary drive root: host folders, file helpers, copies of the sample
 * program, child processes and the run log those copies write. StartChild records each child in
 * children_, and on Windows also its handle in childHandles_. ChildStateOf polls or waits for a
 * child and reaps it once it has ended. TearDown ends every child and also every process whose
 * executable lies under Root, which catches programs started detached by the code under test. Only
 * then does it hand over to the base fixture's teardown.
 */
#include "app/test_drive.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/winpath.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velt::app::testing {
namespace {

// Every process whose executable lies under the folder: the copies a test started,
// directly or detached.
#ifdef _WIN32
std::vector<pid_t> ProcessesRunningFrom(const fs::path& folder) {
    std::vector<pid_t> found;
    // The trailing separator keeps a sibling folder whose name merely begins with the root's name
    // from matching.
    const std::wstring prefix = folder.wstring() + L"\\";
    for (const platform::ProcessEntry& entry : platform::ProcessSnapshot()) {
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(entry.pid));
        // Processes that cannot be opened with limited query rights are passed over.
        if (process == nullptr) continue;
        // The buffer holds 32768 wide characters; on success `size` becomes the path's length
        // without its terminator.
        std::wstring path(32768, L'\0');
        DWORD size = static_cast<DWORD>(path.size());
        if (::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
            path.resize(size);
            // This is a case-insensitive prefix test. A path shorter than the prefix compares at
            // its own length against the full prefix, so it never matches.
            if (::CompareStringOrdinal(path.c_str(), static_cast<int>(std::min(path.size(), prefix.size())),
                                       prefix.c_str(), static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL)
                found.push_back(entry.pid);
        }
        ::CloseHandle(process);
    }
    return found;
}
#else
std::vector<pid_t> ProcessesRunningFrom(const fs::path& folder) {
    std::vector<pid_t> found;
    const std::string prefix = folder.string() + "/";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        // Only the numeric entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkEc;
        // Reading the link fails for processes already gone or not readable; the error code skips
        // them instead of throwing.
        fs::path exe = fs::read_symlink(entry.path() / "exe", linkEc);
        // rfind at position 0 is a starts-with test; stoi cannot fail here because the name is all
        // digits.
        if (!linkEc && exe.string().rfind(prefix, 0) == 0) found.push_back(std::stoi(name));
    }
    return found;
}
#endif

}  // namespace

fs::path DriveTest::InstallFolder() const {
    // Every call creates the folders, so tests call it just to lay out the install folder.
    fs::path au = Root() / "Kelm" / "bin" / "au";
    fs::create_directories(au);
    return au;
}

void DriveTest::EmptyDrive() const {
    // The current directory is moved to the drive's top first, so it never lies inside a folder
    // being removed.
    platform::SetCurrentDirectory("C:\\");
    for (const auto& entry : fs::directory_iterator(Root())) fs::remove_all(entry.path());
}

void DriveTest::TearDown() {
#ifdef _WIN32
    // The folder cannot be removed while a program runs from it: each is waited for.
    for (pid_t pid : ProcessesRunningFrom(Root())) {
        if (std::optional<platform::ProcessHandle> process = platform::ProcessHandle::Open(pid)) {
            // Each process gets up to 5 seconds to end.
            process->Terminate();
            process->WaitForEnd(std::chrono::seconds(5));
        }
    }
    // Children are terminated with exit code 1, the same code ChildStateOf reads as killed.
    for (auto& [pid, handle] : childHandles_) {
        ::TerminateProcess(handle, 1);
        ::WaitForSingleObject(handle, 5000);
        ::CloseHandle(handle);
    }
    childHandles_.clear();
#else
    // These processes are not waited for, since they need not be children of the test.
    for (pid_t pid : ProcessesRunningFrom(Root())) ::kill(pid, SIGKILL);
    // waitpid reaps each child so none is left as a zombie.
    for (pid_t pid : children_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
#endif
    children_.clear();
    // The base teardown runs last, after every process from the drive has been ended.
    DriveRootTest::TearDown();
}

void DriveTest::WriteFile(const fs::path& hostPath, const std::string& bytes) {
    fs::create_directories(hostPath.parent_path());
    // Binary and truncate write the bytes exactly as given, CR LF included, over any earlier
    // content.
    std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}

std::string DriveTest::ReadFile(const fs::path& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void DriveTest::CopySampleProgram(const fs::path& hostPath) {
    fs::create_directories(hostPath.parent_path());
    // Overwriting lets a table test redo SetUp over copies left from the previous case.
    fs::copy_file(VELT_SAMPLE_PROGRAM, hostPath, fs::copy_options::overwrite_existing);
}

#ifdef _WIN32
pid_t DriveTest::StartChild(const fs::path& program, const fs::path& folder,
                            const std::vector<std::string>& args) {
    // The arguments of the tests are plain words: quoting the program's path is enough.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    // Arguments are appended unquoted, each after one space.
    for (const std::string& arg : args) commandLine += L" " + fs::path(arg).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No handles are inherited, and the child starts in `folder`.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &info)) {
        ADD_FAILURE() << "cannot start " << program;
        // On failure the test is marked failed and 0 is returned; nothing is recorded.
        return 0;
    }
    ::CloseHandle(info.hThread);
    const auto pid = static_cast<pid_t>(info.dwProcessId);
    children_.push_back(pid);
    childHandles_[pid] = info.hProcess;
    return pid;
}

DriveTest::ChildState DriveTest::ChildStateOf(pid_t pid, bool waitForEnd) {
    const auto found = childHandles_.find(pid);
    if (found == childHandles_.end()) return {};
    // A zero timeout only polls, and a timeout means the child still runs.
    if (::WaitForSingleObject(found->second, waitForEnd ? INFINITE : 0) == WAIT_TIMEOUT) return {true, false, -1};
    DWORD code = 0;
    ::GetExitCodeProcess(found->second, &code);
    ::CloseHandle(found->second);
    childHandles_.erase(found);
    // Exit code 1 reads as killed with status -1. The handle is closed and erased, so later calls
    // fall to the default state.
    return {false, code == 1, code == 1 ? -1 : static_cast<int>(code)};
}
#else
pid_t DriveTest::StartChild(const fs::path& program, const fs::path& folder,
                            const std::vector<std::string>& args) {
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argvText, which stays alive through fork and execv.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, a failed chdir or execv ends it with 127 through _exit, so no parent
        // cleanup runs in the child.
        if (::chdir(folder.c_str()) == 0) ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    children_.push_back(pid);
    return pid;
}

DriveTest::ChildState DriveTest::ChildStateOf(pid_t pid, bool waitForEnd) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, waitForEnd ? 0 : WNOHANG);
    // With WNOHANG a result of 0 means the child has not ended.
    if (reaped == 0) return {true, false, -1};
    // -1 means the pid was already reaped or is not a child: the default state.
    if (reaped != pid) return {};
    if (WIFSIGNALED(status)) return {false, WTERMSIG(status) == SIGKILL, -1};
    return {false, false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
#endif

std::vector<std::string> DriveTest::WaitForRunLog(const fs::path& folder, size_t count) {
    // A fixed 10-second deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines;
    while (true) {
        // The whole file is re-read on each pass because the programs append to it concurrently.
        lines.clear();
        std::ifstream log(folder / "suite-runs.log");
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        // After the deadline the lines found so far are returned, possibly fewer than `count`; the
        // caller's comparison then fails.
        if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SampleRun ParseSampleRun(const std::string& line) {
    std::istringstream in(line);
    SampleRun run;
    in >> run.name >> run.version >> run.pid;
    return run;
}

}  // namespace velt::app::testing
