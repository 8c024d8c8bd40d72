/*
 * Converts date-times between the calendar struct, the program's text form and the 32-bit DOS
 * word. Text goes through TextToDateTime: it is trimmed, then parsed by ReadNumber and Expect,
 * which both advance one shared position, and is then checked against the calendar by IsValid.
 * DateTimeToText writes a form that parser reads back. DosTimeOf chains LocalDateTime with
 * DateTimeToDos, which validates before packing, while DosToDateTime unpacks without any check.
 */
#include "platform/datetime.h"

#include <cstdio>

namespace velt::platform {
namespace {

constexpr int kDosFirstYear = 1980;
// The year is stored as a seven-bit offset, so 1980 + 127 = 2107.
constexpr int kDosLastYear = 2107;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValid(const DateTime& dt) {
    // The month is range-checked before DaysInMonth runs, so its table index stays within 0..11.
    // 1900-02-29 fails because 1900 is divisible by 100 but not by 400.
    return dt.year >= 1 && dt.year <= 9999 && dt.month >= 1 && dt.month <= 12 && dt.day >= 1 &&
           dt.day <= DaysInMonth(dt.year, dt.month) && dt.hour >= 0 && dt.hour <= 23 &&
           dt.minute >= 0 && dt.minute <= 59 && dt.second >= 0 && dt.second <= 59 &&
           dt.millisecond >= 0 && dt.millisecond <= 999;
}

// Reads a run of min..max decimal digits at pos. False when there is none or it is
// longer than max.
bool ReadNumber(std::string_view text, size_t& pos, size_t minDigits, size_t maxDigits, int& value) {
    size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // A digit past maxDigits rejects the whole run rather than stopping there, so
        // "2008-111-27" fails instead of reading month 11.
        if (pos - start == maxDigits) return false;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    // Zero digits, or fewer than minDigits, also fail; the year needs exactly four, so "08-11-27"
    // fails.
    return pos - start >= minDigits;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

bool Parse(std::string_view text, DateTime& dt) {
    size_t pos = 0;
    if (!ReadNumber(text, pos, 4, 4, dt.year) || !Expect(text, pos, '-') ||
        !ReadNumber(text, pos, 1, 2, dt.month) || !Expect(text, pos, '-') ||
        !ReadNumber(text, pos, 1, 2, dt.day)) {
        return false;
    }
    // With the date alone, the time fields keep their default of 0.
    if (pos == text.size()) return true;

    size_t blanks = pos;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // At least one space must separate date and time, so "2008-11-27T10:15" fails here.
    if (pos == blanks) return false;
    if (!ReadNumber(text, pos, 1, 2, dt.hour) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 1, 2, dt.minute)) {
        return false;
    }
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!ReadNumber(text, pos, 1, 2, dt.second)) return false;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            size_t start = pos;
            if (!ReadNumber(text, pos, 1, 3, dt.millisecond)) return false;
            // Scales the fraction to milliseconds: ".5" reads 5 with one digit and is multiplied
            // by 10 twice to give 500.
            for (size_t digits = pos - start; digits < 3; ++digits) dt.millisecond *= 10;
        }
    }
    // Anything left after the last field fails, e.g. "10:15:30 x".
    return pos == text.size();
}

// Bytes up to 0x20 cover space, tab, CR, LF and the other control characters. The unsigned cast
// keeps bytes of 0x80 and above, such as those of multibyte characters, from being trimmed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string DateTimeToText(const DateTime& dt) {
    char buffer[64];
    if (dt.hour == 0 && dt.minute == 0 && dt.second == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", dt.year, dt.month, dt.day);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                      dt.hour, dt.minute, dt.second);
    }
    return buffer;
}

DateTime TextToDateTime(std::string_view text) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && IsTrimmed(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsTrimmed(trimmed.back())) trimmed.remove_suffix(1);
    DateTime dt;
    if (!Parse(trimmed, dt) || !IsValid(dt)) {
        std::string message = "'";
        // The message quotes the text as given, before trimming.
        message.append(text);
        message += "' is not a valid date and time";
        throw ConvertError(message);
    }
    return dt;
}

std::optional<uint32_t> DateTimeToDos(const DateTime& dt) {
    if (!IsValid(dt) || dt.year < kDosFirstYear || dt.year > kDosLastYear) return std::nullopt;
    // IsValid and the year test keep month, day and year offset within their 4, 5 and 7 bits. For
    // example, 2008-11-27 packs as 28<<9 | 11<<5 | 27.
    uint32_t date = static_cast<uint32_t>(((dt.year - kDosFirstYear) << 9) | (dt.month << 5) | dt.day);
    // Seconds are stored halved and truncated: 31 becomes 15 and reads back as 30.
    uint32_t time = static_cast<uint32_t>((dt.hour << 11) | (dt.minute << 5) | (dt.second / 2));
    return date << 16 | time;
}

DateTime DosToDateTime(uint32_t dos) {
    uint32_t date = dos >> 16, time = dos & 0xFFFF;
    DateTime dt;
    dt.year = static_cast<int>(date >> 9) + kDosFirstYear;
    dt.month = static_cast<int>((date >> 5) & 0x0F);
    dt.day = static_cast<int>(date & 0x1F);
    dt.hour = static_cast<int>(time >> 11);
    dt.minute = static_cast<int>((time >> 5) & 0x3F);
    dt.second = static_cast<int>(time & 0x1F) * 2;
    return dt;
}

std::optional<uint32_t> DosTimeOf(time_t utc) {
    const auto local = LocalDateTime(utc);
    if (!local) return std::nullopt;
    return DateTimeToDos(*local);
}

}  // namespace velt::platform
