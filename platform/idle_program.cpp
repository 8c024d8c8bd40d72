// A program that does nothing for a while: the process tests start it under the names
// of the suite's programs. It first leaves a file named after itself (NAME.exe.cwd) in
// its current directory, which tells the tests where it was started on every system.
// It ends by itself after a minute so that none can linger.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int, char** argv) {
    std::filesystem::path self = argv[0];
    std::ofstream(self.filename().string() + ".cwd") << "started\n";
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
