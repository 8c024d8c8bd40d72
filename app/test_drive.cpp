#include "app/test_drive.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/winpath.h"

namespace fs = std::filesystem;

namespace velt::app::testing {
namespace {

// Every process whose executable lies under the folder: the copies a test started,
// directly or detached.
std::vector<pid_t> ProcessesRunningFrom(const fs::path& folder) {
    std::vector<pid_t> found;
    const std::string prefix = folder.string() + "/";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkEc;
        fs::path exe = fs::read_symlink(entry.path() / "exe", linkEc);
        if (!linkEc && exe.string().rfind(prefix, 0) == 0) found.push_back(std::stoi(name));
    }
    return found;
}

}  // namespace

fs::path DriveTest::InstallFolder() const {
    fs::path au = Root() / "Kelm" / "bin" / "au";
    fs::create_directories(au);
    return au;
}

void DriveTest::EmptyDrive() const {
    platform::SetCurrentDirectory("C:\\");
    for (const auto& entry : fs::directory_iterator(Root())) fs::remove_all(entry.path());
}

void DriveTest::TearDown() {
    for (pid_t pid : ProcessesRunningFrom(Root())) ::kill(pid, SIGKILL);
    for (pid_t pid : children_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    children_.clear();
    DriveRootTest::TearDown();
}

void DriveTest::WriteFile(const fs::path& hostPath, const std::string& bytes) {
    fs::create_directories(hostPath.parent_path());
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
    fs::copy_file(VELT_SAMPLE_PROGRAM, hostPath, fs::copy_options::overwrite_existing);
}

pid_t DriveTest::StartChild(const fs::path& program, const fs::path& folder,
                            const std::vector<std::string>& args) {
    std::vector<std::string> argvText{program.string()};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) == 0) ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    children_.push_back(pid);
    return pid;
}

std::vector<std::string> DriveTest::WaitForRunLog(const fs::path& folder, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines;
    while (true) {
        lines.clear();
        std::ifstream log(folder / "suite-runs.log");
        for (std::string line; std::getline(log, line);) lines.push_back(line);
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
