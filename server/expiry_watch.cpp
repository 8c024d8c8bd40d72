/*
 * Turns the expiry text of a release's signed file list into a log notice. Check parses the text
 * to a local moment and sorts it into fresh, expiring within the warning lead, or expired. It
 * stores the state, release number and time of the last notice, so a repeat of the same state for
 * the same release waits out the repeat interval. LogReleaseExpiry loads the signed release from a
 * folder and writes any notice Check returns.
 */
#include "server/expiry_watch.h"

#include "platform/datetime.h"
#include "server/call_log.h"
#include "server/signed_release.h"

namespace velt::server {

std::optional<ExpiryNotice> ExpiryWatch::Check(uint64_t releaseNumber, std::string_view expiryText,
                                               std::time_t now) {
    const std::string release = "release " + std::to_string(releaseNumber);
    std::optional<std::time_t> expiry;
    try {
        expiry = platform::MomentOf(platform::TextToDateTime(expiryText));
    } catch (const platform::ConvertError&) {
    }
    if (!expiry) {
        // The list parses only with a readable expiry; a date the zone cannot convert
        // is the one way here. Better said than passed over.
        return ExpiryNotice{kLogError, release + ": cannot tell when the signed file list expires (" +
                                           std::string(expiryText) + ")"};
    }
    const std::time_t lead = std::chrono::seconds(kExpiryWarningLead).count();
    // With a lead of 7 × 24 × 3600 = 604800 s, an expiry 5 days ahead (432000 s) is expiring, 8
    // days ahead is fresh, and any moment past it is expired.
    const State state = now > *expiry ? State::kExpired : *expiry - now <= lead ? State::kExpiring : State::kFresh;
    if (state == State::kFresh) {
        // A fresh list resets the state, so a later expiring list is told at once; lastNotice_ is
        // kept.
        state_ = state;
        release_ = releaseNumber;
        return std::nullopt;
    }
    // A clock set back below the last notice counts as due; since lastNotice_ starts at 0, the
    // first notice is always due.
    const bool repeatDue = now - lastNotice_ >= std::chrono::seconds(kExpiryRepeat).count() || now < lastNotice_;
    // Only a repeat of the same state for the same release is held back.
    if (state == state_ && releaseNumber == release_ && !repeatDue) return std::nullopt;
    state_ = state;
    release_ = releaseNumber;
    lastNotice_ = now;

    const std::string expiryPart = "the signed file list expires " + std::string(expiryText);
    if (state == State::kExpired) {
        return ExpiryNotice{kLogError, release + ": the signed file list expired " + std::string(expiryText) +
                                           ": every launcher refuses it and installs nothing; publish a "
                                           "new release (velt-publish release)"};
    }
    const std::time_t left = *expiry - now;
    // Whole units, rounded down: 90000 s left gives "in 1 days", 18000 s gives "in 5 hours".
    const std::string inWhat = left >= 86400 ? "in " + std::to_string(left / 86400) + " days"
                                             : "in " + std::to_string(left / 3600) + " hours";
    return ExpiryNotice{kLogWarning, release + ": " + expiryPart + " (" + inWhat +
                                         "); launchers refuse it from then on: publish a new release before"};
}

void LogReleaseExpiry(ExpiryWatch& watch, const std::filesystem::path& releaseDir, std::time_t now) {
    std::optional<SignedRelease> release;
    try {
        release = LoadSignedRelease(releaseDir);
    } catch (const std::exception&) {
        // An unreadable folder says nothing here, and neither does a folder without a signed list.
        return;
    }
    if (!release) return;
    if (const auto notice = watch.Check(release->list.releaseNumber, release->list.expiryText, now))
        WriteLogLine(FormatHostEvent("-", notice->text, notice->priority));
}

}  // namespace velt::server
