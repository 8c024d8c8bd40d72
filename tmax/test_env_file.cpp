/*
 * Builds the environment text of a "JCORVALE" section as the launcher writes it, with CR LF line
 * ends, and writes it to the host path mapped from a Windows path, creating folders first.
 */
#include "tmax/test_env_file.h"

#include <fstream>

#include "platform/winpath.h"

namespace velt::tmax::testing {

std::string EnvFileText(std::string_view address, uint16_t port, std::string_view extraLines) {
    return "[JCORVALE]\r\nTMAX_HOST_ADDR=" + std::string(address) + "\r\nTMAX_HOST_PORT=" +
           std::to_string(port) + "\r\nTMAX_CONNECT_TIMEOUT=3\r\n" + std::string(extraLines);
}

std::filesystem::path WriteEnvFile(std::string_view windowsPath, std::string_view address,
                                   uint16_t port, std::string_view extraLines) {
    const std::filesystem::path path = platform::HostPath(windowsPath);
    std::filesystem::create_directories(path.parent_path());
    // Truncated so that a rerun replaces the old text; binary mode keeps the CR LF line ends as
    // written.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << EnvFileText(address, port, extraLines);
    return path;
}

}  // namespace velt::tmax::testing
