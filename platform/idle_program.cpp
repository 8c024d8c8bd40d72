// A program that does nothing for a while: the process tests start it under the names
// of the suite's programs. It ends by itself after a minute so that none can linger.
#include <unistd.h>

int main() {
    for (int i = 0; i < 60; ++i) ::sleep(1);
    return 0;
}
