// The client's environment file for tests and tools: the section "JCORVALE" as the
// launcher writes it (host address, port, a 3-second connect timeout, CR LF line
// ends), for a host of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velt::tmax::testing {

// The file's text, with the extra lines (each ended by the caller) after the four.
std::string EnvFileText(std::string_view address, uint16_t port, std::string_view extraLines = "");

// Writes that text to a path of drive C: ("C:\Kelm\bin\au\tmax.env"), folders made;
// the host path written.
std::filesystem::path WriteEnvFile(std::string_view windowsPath, std::string_view address,
                                   uint16_t port, std::string_view extraLines = "");

}  // namespace velt::tmax::testing
