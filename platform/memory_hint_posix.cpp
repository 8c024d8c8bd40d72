/*
 * Advises huge pages only over the whole 2 MiB pages inside the buffer.
 */
#include "platform/memory_hint.h"

#include <sys/mman.h>

#include <cstdint>

namespace velt::platform {

void AdviseLargePages(char* data, std::size_t size) noexcept {
    constexpr std::uintptr_t kLargePage = 2u << 20;
    if (size < 2 * kLargePage) return;
    // Begin rounds up and end rounds down. For example, data 0x100000 and size 0x500000 give
    // 0x200000 to 0x600000, which is two pages.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace velt::platform
