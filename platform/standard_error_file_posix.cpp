#include "platform/standard_error_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace velt::platform {

std::error_code RedirectStandardErrorTo(const std::filesystem::path& file) {
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640));
    if (!fd.IsOpen()) return {errno, std::generic_category()};
    // dup2 swaps the descriptor atomically: a line being written goes whole to the old
    // file or the new one.
    while (::dup2(fd.Get(), STDERR_FILENO) < 0) {
        if (errno != EINTR) return {errno, std::generic_category()};
    }
    return {};
}

}  // namespace velt::platform
