/*
 * Tests the text and DOS conversions and the file-time functions. It checks that text output hides
 * midnight, which forms the parser accepts and rejects along with the exact error text, round
 * trips through text and through the DOS word, and the setting and reading of a file's last-write
 * time. The file tests run only when local time is Seoul's, because their expected epoch seconds
 * assume that zone's offset.
 */
#include "platform/datetime.h"

#include "platform/drive_root_fixture.h"


namespace velt::platform {
namespace {

// The aggregate order follows the struct's fields; omitted time parts default to 0.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime{y, mo, d, h, mi, s, ms};
}

TEST(DateTimeTextTest, WritesTheTimeOnlyWhenItIsNotMidnight) {
    EXPECT_EQ(DateTimeToText(At(2008, 11, 27)), "2008-11-27");
    // The milliseconds take no part in the midnight test and are never printed.
    EXPECT_EQ(DateTimeToText(At(2008, 11, 27, 0, 0, 0, 500)), "2008-11-27");
    EXPECT_EQ(DateTimeToText(At(2008, 1, 2, 3, 4, 5)), "2008-01-02 03:04:05");
    EXPECT_EQ(DateTimeToText(At(2008, 11, 27, 0, 0, 1)), "2008-11-27 00:00:01");
}

TEST(DateTimeTextTest, ReadsDatesAndTimesItAccepts) {
    struct Case {
        const char* text;
        DateTime expected;
    };
    const Case cases[] = {
        {"2008-11-27", At(2008, 11, 27)},
        {"2008-11-27 10:15:30", At(2008, 11, 27, 10, 15, 30)},
        {" \t2008-1-2 9:5\r\n", At(2008, 1, 2, 9, 5)},
        {"2008-11-27  9:5:7", At(2008, 11, 27, 9, 5, 7)},
        {"2008-11-27 23:59:59.5", At(2008, 11, 27, 23, 59, 59, 500)},
        {"2000-02-29", At(2000, 2, 29)},
        {"2008-02-29 00:00:00", At(2008, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToDateTime(c.text), c.expected);
    }
    // What the program writes it reads back unchanged.
    for (const DateTime& dt : {At(2107, 12, 31, 23, 59, 58), At(1980, 1, 1)}) {
        EXPECT_EQ(TextToDateTime(DateTimeToText(dt)), dt);
    }
}

TEST(DateTimeTextTest, RejectsTextsThatAreNotDateTimes) {
    // Covers calendar failures (2007 and 1900 are not leap years), out-of-range time fields, wrong
    // separators, a two-digit year, an overlong month, trailing text, a missing minute or seconds
    // field and a sign.
    const char* cases[] = {
        "", "   ", "2008-02-30", "2007-02-29", "1900-02-29", "2008-13-01", "2008-00-10",
        "2008-11-00", "2008-11-27 24:00", "2008-11-27 10:60", "2008-11-27 10:15:60",
        "2008-11-27T10:15", "2008-11-27 10", "2008-11-27 10:15:30 x", "27-11-2008",
        "08-11-27", "2008/11/27", "2008-11-27 10:15:", "2008-111-27", "2008-11-27 -1:00",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            TextToDateTime(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& error) {
            // The message quotes the untrimmed text, so "   " appears with its blanks.
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid date and time");
        }
    }
}

TEST(DosDateTimeTest, KeepsTheEvenSecondBelowAndTheDosYears) {
    struct Case {
        DateTime in;
        std::optional<DateTime> back;  // nothing: outside the DOS range
    };
    const Case cases[] = {
        {At(2008, 11, 27, 10, 15, 31), At(2008, 11, 27, 10, 15, 30)},
        {At(2008, 11, 27, 10, 15, 30), At(2008, 11, 27, 10, 15, 30)},
        {At(2008, 11, 27, 23, 59, 59, 999), At(2008, 11, 27, 23, 59, 58)},
        {At(1980, 1, 1), At(1980, 1, 1)},
        {At(2107, 12, 31, 23, 59, 59), At(2107, 12, 31, 23, 59, 58)},
        {At(1979, 12, 31, 23, 59, 59), std::nullopt},
        {At(2108, 1, 1), std::nullopt},
        {At(2008, 2, 30), std::nullopt},  // not a calendar date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DateTimeToText(c.in));
        std::optional<uint32_t> dos = DateTimeToDos(c.in);
        ASSERT_EQ(dos.has_value(), c.back.has_value());
        if (dos) {
            EXPECT_EQ(DosToDateTime(*dos), *c.back);
        }
    }
    // The layout files carry: date in the high word, seconds halved in the low bits.
    EXPECT_EQ(DateTimeToDos(At(2008, 11, 27, 10, 15, 30)),
              uint32_t{(28u << 25) | (11u << 21) | (27u << 16) | (10u << 11) | (15u << 5) | 15u});
}

using FileDosTimeTest = DriveRootTest;

TEST_F(FileDosTimeTest, SetsAndReadsTheLastWriteTimeInLocalTime) {
    if (!IsSeoulTime()) GTEST_SKIP() << "local time is not Seoul's";
    std::filesystem::path file = MakeFile("file.bin");
    uint32_t dos = *DateTimeToDos(At(2008, 11, 27, 10, 15, 30));
    ASSERT_TRUE(SetFileDosTime(file, dos));

    EXPECT_EQ(LastWriteTime(file), 1227748530);  // 01:15:30 UTC is 10:15:30 in Seoul
    EXPECT_EQ(FileDosTime(file), dos);

    // A file written at an odd second reads the even second below.
    ASSERT_TRUE(SetLastWriteTime(file, 1227748531));
    // Second 31 halves to 15, so the file reads the same word as the 30-second one.
    EXPECT_EQ(FileDosTime(file), dos);

    // Midnight local time is 15:00 UTC the day before; its text is the date alone.
    ASSERT_TRUE(SetFileDosTime(file, *DateTimeToDos(At(2008, 11, 27))));
    EXPECT_EQ(LastWriteTime(file), 1227711600);
    // A midnight word converts to date-only text.
    EXPECT_EQ(DateTimeToText(DosToDateTime(*FileDosTime(file))), "2008-11-27");
}

TEST_F(FileDosTimeTest, FailsOnMissingFilesAndInvalidWords) {
    std::filesystem::path missing = root_ / "missing.bin";
    EXPECT_FALSE(SetFileDosTime(missing, *DateTimeToDos(At(2008, 11, 27))));
    EXPECT_EQ(FileDosTime(missing), std::nullopt);

    std::filesystem::path file = MakeFile("file.bin");
    // SetFileDosTime refuses this word through DateTimeToDos before it opens the file.
    EXPECT_FALSE(SetFileDosTime(file, 0));  // month 0, day 0

    ASSERT_TRUE(SetLastWriteTime(file, 100));  // 1970, before the DOS years
    // DosTimeOf gives nothing for years before 1980.
    EXPECT_EQ(FileDosTime(file), std::nullopt);
}

}  // namespace
}  // namespace velt::platform
