#include "server/expiry_watch.h"

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "server/call_log.h"

namespace velt::server {
namespace {

constexpr std::time_t kHour = 3600;
constexpr std::time_t kDay = 24 * kHour;

// The local moment of a date-time text, as the list's expiry is read.
std::time_t Moment(const char* text) { return *platform::MomentOf(platform::TextToDateTime(text)); }

TEST(ExpiryWatch, WarnsFromAWeekBeforeOnceADayThenErrsOnceExpired) {
    const char* expiry = "2026-06-30 12:00:00";
    const std::time_t end = Moment(expiry);
    struct Step {
        std::time_t now;
        int priority;  // 0: nothing logged
        const char* says;
    };
    const Step steps[] = {
        {end - 8 * kDay, 0, nullptr},                         // more than a week left
        {end - 7 * kDay, kLogWarning, "(in 7 days)"},         // the week starts
        {end - 7 * kDay + kHour, 0, nullptr},                 // told an hour ago
        {end - 6 * kDay - kHour, 0, nullptr},                 // 23 hours later
        {end - 6 * kDay, kLogWarning, "(in 6 days)"},         // a day later
        {end - 5 * kHour, kLogWarning, "(in 5 hours)"},
        {end + 1, kLogError, "expired 2026-06-30 12:00:00"},  // told at once, not a day later
        {end + kHour, 0, nullptr},
        {end + kDay + 1, kLogError, "every launcher refuses it"},
    };
    ExpiryWatch watch;
    for (const Step& step : steps) {
        const auto notice = watch.Check(41, expiry, step.now);
        SCOPED_TRACE(std::to_string(step.now - end) + " s from the expiry");
        if (step.priority == 0) {
            EXPECT_FALSE(notice) << notice->text;
            continue;
        }
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->priority, step.priority);
        EXPECT_NE(notice->text.find("release 41: "), std::string::npos) << notice->text;
        EXPECT_NE(notice->text.find(step.says), std::string::npos) << notice->text;
    }
}

TEST(ExpiryWatch, ANewReleaseIsJudgedAfresh) {
    const std::time_t now = Moment("2026-06-28 12:00:00");
    ExpiryWatch watch;
    ASSERT_TRUE(watch.Check(41, "2026-06-30 12:00:00", now));
    // Published again in time: nothing to say, and the next short list is told at once.
    EXPECT_FALSE(watch.Check(42, "2026-07-28 12:00:00", now + kHour));
    EXPECT_TRUE(watch.Check(43, "2026-07-01 12:00:00", now + 2 * kHour));
    // Another release as short-lived as the one before is still told.
    EXPECT_TRUE(watch.Check(44, "2026-07-01 12:00:00", now + 3 * kHour));
}

}  // namespace
}  // namespace velt::server
