// Date-times as the program shows and compares them, and DOS date-times (two-second
// resolution, local time, years 1980 to 2107) as files carry them.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velt::platform {

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    auto operator<=>(const DateTime&) const = default;
};

// A text that is not a date-time: the error text names it.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "yyyy-mm-dd", plus " HH:mm:ss" unless the time of day is exactly 00:00:00
// (milliseconds are not shown).
std::string DateTimeToText(const DateTime& dt);

// The inverse: the text is trimmed of blanks and control characters first; accepts
// the date alone or the date and "H:m[:s]"; checks the calendar. Throws ConvertError.
DateTime TextToDateTime(std::string_view text);

// The local time now.
DateTime Now();

// The local date-time of a moment (a leap second reads as :59, no milliseconds);
// nothing when the moment cannot be converted.
std::optional<DateTime> LocalDateTime(time_t utc);

// The moment of a local wall-clock date-time, the zone's rules deciding summer time;
// nothing when it cannot be converted.
std::optional<time_t> MomentOf(const DateTime& local);

// A DOS date-time word (date in the high 16 bits). Nothing when the year lies
// outside 1980 to 2107; an odd second becomes the even second below.
std::optional<uint32_t> DateTimeToDos(const DateTime& dt);
DateTime DosToDateTime(uint32_t dos);

// A file's last-write time as a DOS date-time in local time (the second rounded down
// to even); nothing when it cannot be read or lies outside the DOS range.
std::optional<uint32_t> FileDosTime(const std::filesystem::path& hostPath);

// A moment (seconds since the epoch) as a DOS date-time in local time; nothing when
// it lies outside the DOS range.
std::optional<uint32_t> DosTimeOf(time_t utc);

// Sets a file's last-write time from a DOS date-time in local time. False when the
// file cannot be changed.
bool SetFileDosTime(const std::filesystem::path& hostPath, uint32_t dos);

}  // namespace velt::platform
