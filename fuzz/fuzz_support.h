// What the fuzz targets share: a property check that stops the run with a message,
// and a scratch drive C: for the code that works on files.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

namespace velt::fuzz {

// Prints the broken property and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void PropertyFailed(const char* file, int line, const std::string& what);

// A folder of its own under the temporary folder that stands for drive C: (VELT_ROOT)
// for the rest of the process. Made on the first call.
const std::filesystem::path& ScratchDrive();

// Writes bytes to a file, replacing it; aborts when it cannot.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// libFuzzer's timer signal (behind -timeout) arrives every few seconds without
// SA_RESTART, so a blocking system call in any thread of a target can fail with
// EINTR. Socket calls in the targets go through these, which carry on instead.

// A system call made again for as long as a signal interrupts it.
template <typename Call>
auto Restarting(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// connect on a blocking socket; true once connected. An interrupted connect goes
// on by itself, so its end is waited for rather than asked for again.
bool ConnectBlocking(int fd, const void* address, unsigned addressLength);

}  // namespace velt::fuzz

#define FUZZ_REQUIRE(condition, what)                                         \
    do {                                                                      \
        if (!(condition)) ::velt::fuzz::PropertyFailed(__FILE__, __LINE__, (what)); \
    } while (false)
