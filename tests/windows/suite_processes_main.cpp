// A test tool for the Windows end-to-end test: what a Windows process snapshot shows,
// and stopping programs by image name as the launcher does.
//   velt-suite-processes list             one "PID IMAGE" line per process
//   velt-suite-processes stop NAME...      ends every process of these image names
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/kill_process.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
        for (const velt::platform::ProcessEntry& entry : velt::platform::ProcessSnapshot())
            std::printf("%lld %s\n", static_cast<long long>(entry.pid), entry.imageName.c_str());
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "stop") == 0) {
        const std::vector<std::string_view> names(argv + 2, argv + argc);
        velt::app::KillProcessesByNames(names);
        return 0;
    }
    std::fputs("usage: velt-suite-processes list | stop NAME...\n", stderr);
    return 2;
}
