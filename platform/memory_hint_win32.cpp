// Windows gives large pages only to memory allocated for them, with a privilege an
// ordinary user lacks: no hint for memory already allocated.
#include "platform/memory_hint.h"

namespace velt::platform {

void AdviseLargePages(char*, std::size_t) noexcept {}

}  // namespace velt::platform
