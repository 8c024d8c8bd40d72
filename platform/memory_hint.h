// Hints to the system about memory; where a system takes none, nothing changes.
#pragma once

#include <cstddef>

namespace velt::platform {

// Memory that is about to be filled page by page (a large reply) is better taken in
// large pages where the system offers them: a few hundred page faults for an archive
// instead of tens of thousands.
void AdviseLargePages(char* data, std::size_t size) noexcept;

}  // namespace velt::platform
