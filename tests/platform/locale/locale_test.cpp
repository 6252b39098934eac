/*
 * Checks the date and time formatting, variant-time conversion, civil day counting and clock calls
 * declared in locale.h against tables of expected results. Small helpers build a SYSTEMTIME from
 * plain numbers and turn a formatting call's zero return into the text "<fail>", so accepted and
 * rejected inputs sit side by side in one table. The two clock tests swap in a fixed clock or a
 * different TZ setting and put the earlier one back at their end.
 */
#include "platform/locale/locale.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds a SYSTEMTIME from its numbered parts and leaves day of week and milliseconds zero;
// time-only cases pass zero for year, month and day.
SYSTEMTIME Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME t{};
    t.wYear = (WORD)y;
    t.wMonth = (WORD)m;
    t.wDay = (WORD)d;
    t.wHour = (WORD)h;
    t.wMinute = (WORD)mi;
    t.wSecond = (WORD)s;
    return t;
}

// Formats with the user default locale into a 64-character buffer; a zero return is the failure
// signal and becomes "<fail>", so a case can expect rejection as text.
std::u16string Date(const SYSTEMTIME& t, LPCWSTR picture, DWORD flags = 0) {
    WCHAR buf[64];
    int n = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &t, picture, buf, 64);
    return n ? std::u16string(buf) : u"<fail>";
}

// Same as Date for times; flags has no default because most time cases exist to exercise a flag.
std::u16string Time(const SYSTEMTIME& t, LPCWSTR picture, DWORD flags) {
    WCHAR buf[64];
    int n = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &t, picture, buf, 64);
    return n ? std::u16string(buf) : u"<fail>";
}

TEST(DateFormat, PicturesAndInvalidDates) {
    // Each rejected case breaks one calendar rule: 2003 and 1900 are not leap years, while 2000 is
    // one because it divides by 400; months 0 and 13, April 31, day 0 and year 0 are out of range.
    // Quoted picture text is copied literally and a doubled quote inside it yields one apostrophe,
    // so 'd''s' prints d's.
    struct Case {
        SYSTEMTIME date;
        LPCWSTR picture;
        std::u16string text;
    } cases[] = {
        {Day(2003, 10, 8), u"yy/MM/dd", u"03/10/08"},
        {Day(2004, 1, 10), u"MM/dd", u"01/10"},
        {Day(2004, 3, 5), u"MM/dd/yyyy", u"03/05/2004"},
        {Day(2004, 3, 5), u"M/d/yy", u"3/5/04"},
        {Day(2004, 2, 29), u"dddd, MMMM d, yyyy", u"Sunday, February 29, 2004"},
        {Day(2004, 2, 29), u"ddd MMM 'd''s' 'yy'", u"Sun Feb d's yy"},
        {Day(2003, 2, 29), u"MM/dd", u"<fail>"},
        {Day(2003, 0, 8), u"yy/MM/dd", u"<fail>"},
        {Day(2003, 13, 8), u"yy/MM/dd", u"<fail>"},
        {Day(2003, 4, 31), u"yy/MM/dd", u"<fail>"},
        {Day(2003, 4, 0), u"yy/MM/dd", u"<fail>"},
        {Day(0, 10, 8), u"yy/MM/dd", u"<fail>"},
        {Day(1900, 2, 29), u"yy/MM/dd", u"<fail>"},
        {Day(2000, 2, 29), u"yy/MM/dd", u"00/02/29"},
    };
    // The streamed date identifies which table row failed.
    for (const Case& c : cases)
        EXPECT_EQ(Date(c.date, c.picture), c.text)
            << c.date.wYear << "-" << c.date.wMonth << "-" << c.date.wDay;
    // A picture takes no flags.
    EXPECT_EQ(Date(Day(2004, 3, 5), u"MM/dd", DATE_SHORTDATE), u"<fail>");
    // Without a picture, DATE_SHORTDATE selects the locale's short form, here month and day
    // without leading zeros and a four-digit year.
    EXPECT_EQ(Date(Day(2004, 3, 5), nullptr, DATE_SHORTDATE), u"3/5/2004");
}

TEST(TimeFormat, PicturesAndFlags) {
    // With every flag, "19:05:09" loses its seconds and the separator before them;
    // TIME_NOTIMEMARKER changes nothing there because the picture has no tt.
    const DWORD all = TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
    // Under h, hours 0 and 12 both print 12. "'h'h''mm'" traces as a literal h, hour 1, an escaped
    // apostrophe, minutes 04 and a final quote with nothing after it, giving h1'04. Hour 24,
    // minute 60 and second 60 are rejected.
    struct Case {
        SYSTEMTIME time;
        LPCWSTR picture;
        DWORD flags;
        std::u16string text;
    } cases[] = {
        {Day(0, 0, 0, 19, 5, 9), u"HH':'mm':'ss", 0, u"19:05:09"},
        {Day(0, 0, 0, 19, 5, 9), u"HH':'mm':'ss", all, u"19:05"},
        {Day(0, 0, 0, 7, 5, 9), u"HH':'mm':'ss", all, u"07:05"},
        {Day(0, 0, 0, 19, 5, 9), u"h':'mm':'ss", TIME_NOSECONDS, u"7:05"},
        {Day(0, 0, 0, 0, 0, 0), u"h':'mm':'ss", TIME_NOSECONDS, u"12:00"},
        {Day(0, 0, 0, 12, 30, 0), u"h':'mm':'ss", TIME_NOSECONDS, u"12:30"},
        {Day(0, 0, 0, 13, 0, 0), u"h':'mm':'ss", 0, u"1:00:00"},
        {Day(0, 0, 0, 13, 0, 0), u"h':'mm':'ss", TIME_FORCE24HOURFORMAT, u"13:00:00"},
        {Day(0, 0, 0, 13, 4, 0), u"h:mm tt", 0, u"1:04 PM"},
        {Day(0, 0, 0, 1, 4, 0), u"h:mm tt", TIME_NOTIMEMARKER, u"1:04"},
        {Day(0, 0, 0, 1, 4, 0), u"tt h:mm", TIME_NOTIMEMARKER, u"1:04"},
        {Day(0, 0, 0, 1, 4, 0), u"h:mm:ss t", TIME_NOMINUTESORSECONDS, u"1 A"},
        // Two leading elements left out take the text after each of them along.
        {Day(0, 0, 0, 1, 4, 0), u"ss:mm h", TIME_NOMINUTESORSECONDS, u"1"},
        {Day(0, 0, 0, 1, 4, 0), u"ss' : 'mm tt h", TIME_NOMINUTESORSECONDS | TIME_NOTIMEMARKER,
         u"1"},
        // The whole text joining a left-out element goes with it, quotes and all.
        {Day(0, 0, 0, 13, 4, 0), u"h 'o''clock' tt", TIME_NOTIMEMARKER, u"1"},
        {Day(0, 0, 0, 13, 4, 0), u"h 'o''clock' tt", 0, u"1 o'clock PM"},
        {Day(0, 0, 0, 13, 4, 0), u"'h'h''mm'", 0, u"h1'04"},
        {Day(0, 0, 0, 24, 0, 0), u"HH':'mm", 0, u"<fail>"},
        {Day(0, 0, 0, 23, 60, 0), u"HH':'mm", 0, u"<fail>"},
        {Day(0, 0, 0, 23, 59, 60), u"HH':'mm", 0, u"<fail>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time(c.time, c.picture, c.flags), c.text)
            << c.time.wHour << ":" << c.time.wMinute << " flags " << c.flags;
}

// With a null buffer and size 0 the call returns the size needed, terminator included: "MM/dd" is
// five characters plus one, so 6; a five-element buffer then fails and six fits exactly.
TEST(DateFormat, BufferSizes) {
    SYSTEMTIME t = Day(2004, 3, 5);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, u"MM/dd", nullptr, 0), 6);
    WCHAR small[5];
    // Clears the last error so the ERROR_INSUFFICIENT_BUFFER checked next can only come from this
    // call.
    SetLastError(0);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, u"MM/dd", small, 5), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[0], 0) << "a text cut short is no result";
    WCHAR fits[6];
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, u"MM/dd", fits, 6), 6);
}

TEST(VariantTime, KnownDaysAndRoundTrips) {
    // Variant time counts day 0 as the table's 1899 entry and adds the time as a fraction of a
    // day: 19:30 is 19.5 / 24 = 0.8125. Before day 0 the fraction counts away from zero, so 6 a.m.
    // on day -1 is -1 - 0.25 = -1.25. 1900 has no leap day here: day 2 is its first of January and
    // its first of March is 2 + 31 + 28 = 61.
    struct Case {
        SYSTEMTIME date;
        double vt;
    } cases[] = {
        {Day(2004, 1, 1), 37987.0},    {Day(1899, 12, 30), 0.0},
        {Day(1899, 12, 29, 6), -1.25}, {Day(1899, 12, 30, 6), 0.25},
        {Day(1900, 3, 1), 61.0},       {Day(2004, 2, 29), 38046.0},
        {Day(2004, 3, 1), 38047.0},    {Day(2003, 10, 8, 19, 30), 37902.8125},
        {Day(100, 1, 1), -657434.0},   {Day(9999, 12, 31), 2958465.0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that returned true without writing is
        // caught.
        double vt = -1e9;
        ASSERT_TRUE(SystemTimeToVariantTime(&c.date, &vt)) << c.date.wYear;
        EXPECT_DOUBLE_EQ(vt, c.vt) << c.date.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.vt, &back)) << c.vt;
        EXPECT_EQ(back.wYear, c.date.wYear);
        EXPECT_EQ(back.wMonth, c.date.wMonth);
        EXPECT_EQ(back.wDay, c.date.wDay);
        EXPECT_EQ(back.wHour, c.date.wHour);
        EXPECT_EQ(back.wMinute, c.date.wMinute);
    }
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(37987.0, &t));
    // wDayOfWeek counts Sunday as 0.
    EXPECT_EQ(t.wDayOfWeek, 4); // a Thursday
    // Every day of a leap year and the next one round-trips.
    for (double d = 37987; d < 37987 + 731; ++d) {
        // The span covers 731 days, 366 of the leap year and 365 of the next.
        ASSERT_TRUE(VariantTimeToSystemTime(d, &t));
        double vt;
        ASSERT_TRUE(SystemTimeToVariantTime(&t, &vt));
        ASSERT_EQ(vt, d);
    }
}

TEST(VariantTime, OutOfRangeFails) {
    double vt;
    SYSTEMTIME bad[] = {Day(99, 12, 31),  Day(10000, 1, 1), Day(2003, 2, 29),
                        Day(2004, 13, 1), Day(2004, 1, 0),  Day(2004, 1, 1, 24)};
    for (const SYSTEMTIME& t : bad)
        EXPECT_FALSE(SystemTimeToVariantTime(&t, &vt)) << t.wYear << "-" << t.wMonth;
    SYSTEMTIME t;
    // Accepted years run from 100 through 9999: 2958465 is the last day and -657434 the first, so
    // one past either end fails, as does NaN.
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &t));
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &t));
    EXPECT_FALSE(VariantTimeToSystemTime(std::nan(""), &t));
}

// The day count that the calendars and the date pictures share, on both sides of 1970 (the
// weekday of a negative count must not come out negative).
TEST(DayCount, KnownDaysBothWaysAndWeekdays) {
    // Day 0 is the first day of 1970 and weekdays count Sunday as 0. The table's weekdays equal
    // (days + 4) modulo 7 taken non-negative: -25569 + 4 = -25565 = -3653 × 7 + 6, giving 6.
    struct Case {
        int y, m, d;
        long days;
        int weekday;
    } cases[] = {
        {1970, 1, 1, 0, 4},         {1969, 12, 31, -1, 3},   {2000, 2, 29, 11016, 2},
        {2000, 3, 1, 11017, 3},     {2004, 1, 15, 12432, 4}, {1900, 3, 1, -25508, 4},
        {1899, 12, 30, -25569, 6},  {100, 1, 1, -683003, 5}, {1, 1, 1, -719162, 1},
        {9999, 12, 31, 2932896, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        CivilFromDays(c.days, &y, &m, &d);
        // Packs year, month and day into one number so a mismatch in any part shows in a single
        // comparison.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
        EXPECT_EQ(WeekdayOfDays(c.days), c.weekday) << c.days;
    }
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2004, 12), 31);
}

// Supplies one fixed local time and a zero millisecond count, so the current-time paths give a
// known result.
struct FixedClock : Clock {
    uint64_t NowMs() override { return 0; }
    void LocalTime(SYSTEMTIME* out) override { *out = Day(2004, 1, 10, 22, 30); }
};

TEST(LocalTime, ComesFromTheCurrentClock) {
    FixedClock fixed;
    // Installs the fixed clock for GetLocalTime and for formatting with a null time; it is cleared
    // at the end, before the stack object goes away.
    SetClock(&fixed);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_EQ(t.wDay, 10);
    WCHAR buf[16];
    // A null SYSTEMTIME makes the call format the clock's current local time.
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, u"MM/dd/yyyy", buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u"01/10/2004");
    SetClock(nullptr);
}

TEST(LocalTime, SystemClockUsesTheTimeZone) {
    // Keeps the caller's TZ, or its absence, so it can be restored or unset afterwards.
    const char* old = getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // tzset makes the C library reread TZ; without it the new setting need not reach local time.
    tzset();
    SYSTEMTIME utc{};
    SystemClock()->LocalTime(&utc);
    setenv("TZ", "JST-9", 1); // nine hours ahead of UTC, all year
    tzset();
    SYSTEMTIME tokyo{};
    SystemClock()->LocalTime(&tokyo);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // The hour difference is taken modulo 24 and made non-negative, so wrapping past midnight
    // still gives 9: UTC hour 20 and Tokyo hour 5 give (5 - 20) % 24 = -15, plus 24 is 9.
    int diff = ((tokyo.wHour - utc.wHour) % 24 + 24) % 24;
    EXPECT_EQ(diff, 9);
}

} // namespace
