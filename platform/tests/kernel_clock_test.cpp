// The machine clock: the injected "now", local time by the time-zone fact,
// the time records' conversions and the C run time's time functions.
#include <gtest/gtest.h>

#include <string>

#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// 2024-02-29 23:59:59.500 UTC, a leap day just before a month's end.
constexpr SYSTEMTIME kLeapDayUtc{2024, 2, 4, 29, 23, 59, 59, 500};
// The same instant in 100 ns units since 1601: the FILETIME of 1970-01-01
// (116444736000000000) plus 1709251199.5 seconds.
constexpr ULONGLONG kLeapDayFileTime = 133537247995000000ull;

// The high half is widened to 64 bits before the shift, because shifting a 32-bit DWORD by 32 is
// undefined. The result is one count of 100 ns units that can be compared and subtracted directly.
ULONGLONG join(const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

// Inverse of join: the first cast keeps the low 32 bits and the shift brings down the high ones,
// in the low-then-high order of the FILETIME fields.
FILETIME split(ULONGLONG v) { return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// Puts every field in one string, so a single comparison covers date, time, milliseconds and
// weekday. Weekdays count from Sunday as 0, so 4 is a Thursday.
std::string text(const SYSTEMTIME& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
  return buf;
}

TEST(Clock, FixedNowInEveryForm) {
  TempMachine m;
  // Sixty minutes are added to UTC to get local time, which carries 23:59:59.500 on 29 February
  // over midnight into 1 March.
  ASSERT_TRUE(vplat::set_machine_fact("TimeZoneOffsetMinutes", "60"));
  vplat::ScopedClock clock(kLeapDayUtc);

  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  EXPECT_EQ(join(ft), kLeapDayFileTime);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(text(st), "2024-02-29 23:59:59.500 dow 4");
  GetLocalTime(&st);
  EXPECT_EQ(text(st), "2024-03-01 00:59:59.500 dow 5");  // the next month, a Friday
  // Whole seconds only: 1709251199.5 is cut down, not rounded up.
  EXPECT_EQ(_time64(nullptr), 1709251199);

  // The step is in milliseconds: 59.500 seconds plus 500 gives a full minute, which carries on
  // into the hour.
  vplat::advance_clock(500);
  GetLocalTime(&st);
  EXPECT_EQ(text(st), "2024-03-01 01:00:00.000 dow 5");
}

TEST(Clock, ReleasedClockFollowsTheHost) {
  TempMachine m;
  {
    // The inner braces end the fixed clock before the time is read below.
    vplat::ScopedClock clock(kLeapDayUtc);
  }
  // 2024-03-01 is long past on any host running this.
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  EXPECT_GT(join(ft), kLeapDayFileTime);
}

TEST(Clock, RecordConversions) {
  TempMachine m;
  SYSTEMTIME st;
  FILETIME ft = split(0);
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(text(st), "1601-01-01 00:00:00.000 dow 1");
  ft = split(kLeapDayFileTime);
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(text(st), "2024-02-29 23:59:59.500 dow 4");
  FILETIME back;
  st.wDayOfWeek = 0;  // ignored
  ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
  EXPECT_EQ(join(back), kLeapDayFileTime);

  // With the top bit set the value would be negative as a signed 64-bit number, and the conversion
  // refuses it.
  ft = split(0x8000000000000000ull);
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Each row breaks one rule: besides the leap day, these are month 13, 31 April, hour 24, a date
  // before 1601 and 1000 milliseconds. The third field is the weekday, which plays no part.
  const SYSTEMTIME bad[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
      {2024, 13, 0, 1, 0, 0, 0, 0},  {2024, 4, 0, 31, 0, 0, 0, 0},
      {2024, 1, 0, 1, 24, 0, 0, 0},  {1600, 12, 0, 31, 0, 0, 0, 0},
      {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(text(b));
    EXPECT_FALSE(SystemTimeToFileTime(&b, &back));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }

  ASSERT_TRUE(vplat::set_machine_fact("TimeZoneOffsetMinutes", "-300"));
  FILETIME local;
  ft = split(kLeapDayFileTime);
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  // Five hours west of UTC: 300 minutes times 60 seconds times 10,000,000 units are taken off.
  EXPECT_EQ(join(local), kLeapDayFileTime - 300ull * 60 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(join(back), kLeapDayFileTime);
  EXPECT_EQ(CompareFileTime(&local, &back), -1);
  EXPECT_EQ(CompareFileTime(&back, &local), 1);
  EXPECT_EQ(CompareFileTime(&back, &ft), 0);
}

TEST(Clock, CrtTimeFunctions) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("TimeZoneOffsetMinutes", "60"));
  vplat::ScopedClock clock(kLeapDayUtc);
  const __time64_t now = _time64(nullptr);
  std::tm t{};
  // Years count from 1900 and months from 0, so 2024 is 124 and March is 2. The day of the year
  // also starts at 0: 31 + 29 days precede 1 March, giving 60.
  ASSERT_EQ(_localtime64_s(&t, &now), 0);
  EXPECT_EQ(t.tm_year, 124);
  EXPECT_EQ(t.tm_mon, 2);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_yday, 60);
  EXPECT_EQ(t.tm_wday, 5);

  WCHAR out[64];
  EXPECT_EQ(wcsftime(out, 64, u"%m-%d-%Y %H:%M:%S ", &t), 20u);
  EXPECT_EQ(vplat::to_utf8(out), "03-01-2024 00:59:59 ");
  // The count leaves out the terminator. %j starts at 1, so day 60 prints as 061; hour 0 prints as
  // 12 with %I; and %#d drops the leading zero.
  EXPECT_EQ(wcsftime(out, 64, u"%a %A %b %B %y %j %I%p %#d|%%", &t), 36u);
  EXPECT_EQ(vplat::to_utf8(out), "Fri Friday Mar March 24 061 12AM 1|%");
  EXPECT_EQ(wcsftime(out, 5, u"%Y-%m", &t), 0u);  // does not fit
  EXPECT_EQ(vplat::to_utf8(_wctime64(&now)), "Fri Mar 01 00:59:59 2024\n");

  // Day 30 of February is carried into March.
  std::tm feb{};
  feb.tm_year = 124;
  feb.tm_mon = 1;
  feb.tm_mday = 30;
  feb.tm_hour = 1;
  // The call also writes the normalised date back into its argument, which the next checks read.
  EXPECT_EQ(_mktime64(&feb), 1709251200);  // 01:00 local is 00:00 UTC
  EXPECT_EQ(feb.tm_mon, 2);
  EXPECT_EQ(feb.tm_mday, 1);
  EXPECT_EQ(feb.tm_wday, 5);

  std::tm utc{};
  const __time64_t negative = -1;
  EXPECT_EQ(_gmtime64_s(&utc, &negative), EINVAL);
}

}  // namespace
