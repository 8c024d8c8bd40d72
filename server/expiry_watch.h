// Tells the administrator, through the server's log, that the signed file list it
// serves is about to expire or has expired: launchers refuse an expired list, so
// every workstation would stop updating on that day. A warning from a week before the
// expiry, an error once it has passed, each repeated once a day and not more often,
// however often the server looks.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velt::server {

inline constexpr std::chrono::hours kExpiryWarningLead{7 * 24};
inline constexpr std::chrono::hours kExpiryRepeat{24};
// How often the server looks at the release it serves.
inline constexpr std::chrono::hours kExpiryCheckInterval{1};

struct ExpiryNotice {
    int priority = 0;  // kLogWarning or kLogError
    std::string text;
};

class ExpiryWatch {
public:
    // What to log about the release (its number and its list's expiry, local time) at
    // `now`; nothing when the expiry is more than a week away or the same notice was
    // given less than a day ago. A release of another number, or a list that has
    // expired since the last warning, is told at once.
    std::optional<ExpiryNotice> Check(uint64_t releaseNumber, std::string_view expiryText, std::time_t now);

private:
    enum class State { kFresh, kExpiring, kExpired };
    State state_ = State::kFresh;
    uint64_t release_ = 0;
    std::time_t lastNotice_ = 0;
};

// Reads the signed list of the release folder and writes what the watch says to the
// log. A plain folder has no expiry; a folder that cannot be read says nothing here
// (the calls log their own failures).
void LogReleaseExpiry(ExpiryWatch& watch, const std::filesystem::path& releaseDir, std::time_t now);

}  // namespace velt::server
