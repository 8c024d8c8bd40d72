// A test tool: calls KillProcessByName with its argument and exits 0, so a test can
// see that the calling process survives a call that names its own image.
#include "app/kill_process.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    velt::app::KillProcessByName(argv[1]);
    return 0;
}
