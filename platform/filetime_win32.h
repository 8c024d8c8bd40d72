// Windows FILETIMEs (100-nanosecond ticks since 1601, UTC) and seconds since the epoch.
#pragma once

#include "platform/windows_api.h"

#include <cstdint>
#include <ctime>

namespace velt::platform {

inline constexpr int64_t kFileTimeEpochTicks = 116444736000000000LL;  // 1601 to 1970
inline constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;

inline FILETIME FileTimeOf(time_t utc) {
    const uint64_t ticks =
        static_cast<uint64_t>(static_cast<int64_t>(utc) * kFileTimeTicksPerSecond + kFileTimeEpochTicks);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Whole seconds, rounded towards the past.
inline time_t MomentOfFileTime(const FILETIME& ft) {
    const int64_t ticks = static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    const int64_t sinceEpoch = ticks - kFileTimeEpochTicks;
    int64_t seconds = sinceEpoch / kFileTimeTicksPerSecond;
    if (sinceEpoch % kFileTimeTicksPerSecond < 0) --seconds;
    return static_cast<time_t>(seconds);
}

}  // namespace velt::platform
