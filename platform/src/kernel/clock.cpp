// The machine clock: the host's clock or a fixed instant set by a test, with
// the platform's time records and the C run time's 64-bit time functions.
#include <cerrno>
#include <chrono>
#include <mutex>

#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace {

// Keeps one clock for the process, which follows the host or stands at a set instant, and converts
// its time to the platform's and the C run time's records. Time is carried as 100 ns ticks since
// 1601 in UTC, and now_filetime is where the current time is read, so a fixed clock reaches the
// functions built on it. The tick count can be fixed apart from it. Dates go through a day count
// from 1970, with days_from_civil and civil_from_days as inverses. Local time is UTC plus one
// offset that does not depend on the date.
constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerSecond = 10000000;
constexpr long long kSecondsPerDay = 86400;
// FILETIME of 1970-01-01.
constexpr ULONGLONG kUnixEpoch = 116444736000000000ull;
// The largest value that still fits a signed 64-bit number; FileTimeToSystemTime refuses anything
// above it.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// `m` guards the other fields. `now` and `tick` count only while their own flag is set.
struct Clock {
  std::mutex m;
  bool fixed = false;
  ULONGLONG now = 0;
  bool tick_fixed = false;
  ULONGLONG tick = 0;
};

Clock& clock_state() {
  static Clock c;
  return c;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day is the last day of its year. January and
  // February belong to the year before.
  y -= m <= 2;
  // An era is 400 years or 146097 days, after which the calendar repeats. The -399 makes the
  // division round down for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before month n counted from March: 0 for March, 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and the day
  // in it 135080, and 584388 + 135080 - 719468 is 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
  long long y;
  unsigned m, d;
};

Civil civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that 365 divides evenly. The last term matters only on the final
  // day of an era, where the year would otherwise come out as 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<long long>(yoe) + era * 400 + (m <= 2), m, d};
}

bool leap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(long long y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, as it indexes the table; valid() tests the month before it calls this.
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

ULONGLONG join(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME split(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

SYSTEMTIME to_system_time(ULONGLONG ft) {
  const long long seconds = static_cast<long long>(ft / kTicksPerSecond);
  const long long days = seconds / kSecondsPerDay;  // since 1601
  const long long rest = seconds % kSecondsPerDay;
  const Civil c = civil_from_days(days + days_from_civil(1601, 1, 1));
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(c.y);
  st.wMonth = static_cast<WORD>(c.m);
  st.wDay = static_cast<WORD>(c.d);
  // Sunday is 0, so day 0 has to give 1.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / 3600);
  st.wMinute = static_cast<WORD>(rest / 60 % 60);
  st.wSecond = static_cast<WORD>(rest % 60);
  st.wMilliseconds = static_cast<WORD>(ft / kTicksPerMs % 1000);
  return st;
}

// The day of the week is not checked, and to_file_time ignores it. The last year allowed ends
// below kMaxFileTime.
bool valid(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= days_in_month(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// Needs a date that valid() would accept. One millisecond into 1601-01-02 gives 864000000000 +
// 10000.
ULONGLONG to_file_time(const SYSTEMTIME& st) {
  const long long days = days_from_civil(st.wYear, st.wMonth, st.wDay) - days_from_civil(1601, 1, 1);
  const long long seconds = days * kSecondsPerDay + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  return static_cast<ULONGLONG>(seconds) * kTicksPerSecond + st.wMilliseconds * kTicksPerMs;
}

ULONGLONG host_tick_ms() {
  using namespace std::chrono;
  return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

long long offset_seconds() { return vplat::internal::local_offset() / static_cast<LONGLONG>(kTicksPerSecond); }

}  // namespace

namespace vplat::internal {

ULONGLONG now_filetime() {
  Clock& c = clock_state();
  {
    std::lock_guard g(c.m);
    // A fixed clock answers under the lock; the host's clock is read after it is released.
    if (c.fixed) return c.now;
  }
  using namespace std::chrono;
  const auto since_1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
  return kUnixEpoch + static_cast<ULONGLONG>(since_1970);
}

LONGLONG local_offset() {
  // The fact is in minutes and is added to UTC, so 60 puts local time one hour ahead: 36000000000
  // ticks. Without the fact, local time is UTC.
  return fact_number(vplat::fact::kTimeZoneOffset, 0) * 60 * static_cast<LONGLONG>(kTicksPerSecond);
}

}  // namespace vplat::internal

namespace vplat {

void fix_clock_filetime(ULONGLONG utc_filetime, std::optional<ULONGLONG> tick_ms) {
  Clock& c = clock_state();
  std::lock_guard g(c.m);
  c.fixed = true;
  c.now = utc_filetime;
  // Without a tick value the tick count follows the host again, even if an earlier call had fixed
  // it.
  c.tick_fixed = tick_ms.has_value();
  c.tick = tick_ms.value_or(0);
}

void fix_clock(const SYSTEMTIME& utc, std::optional<ULONGLONG> tick_ms) {
  fix_clock_filetime(to_file_time(utc), tick_ms);
}

void advance_clock(ULONGLONG ms) {
  Clock& c = clock_state();
  std::lock_guard g(c.m);
  // Moves only what is fixed; a part that follows the host is left alone.
  if (c.fixed) c.now += ms * kTicksPerMs;
  if (c.tick_fixed) c.tick += ms;
}

void release_clock() {
  Clock& c = clock_state();
  std::lock_guard g(c.m);
  c.fixed = false;
  c.tick_fixed = false;
}

}  // namespace vplat

extern "C" {

// The low 32 bits wrap to 0 after about 49.7 days.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFFu); }

ULONGLONG WINAPI GetTickCount64() {
  Clock& c = clock_state();
  {
    std::lock_guard g(c.m);
    if (c.tick_fixed) return c.tick;
  }
  return host_tick_ms();
}

void WINAPI GetSystemTime(LPSYSTEMTIME out) {
  if (out) *out = to_system_time(vplat::internal::now_filetime());
}

void WINAPI GetLocalTime(LPSYSTEMTIME out) {
  // The sum is made in signed numbers because the offset may be negative.
  if (out)
    *out = to_system_time(static_cast<ULONGLONG>(static_cast<LONGLONG>(vplat::internal::now_filetime()) +
                                                 vplat::internal::local_offset()));
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME out) {
  if (out) *out = split(vplat::internal::now_filetime());
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out) {
  VPLAT_FAIL_POINT("FileTimeToSystemTime", ERROR_INVALID_PARAMETER, FALSE);
  if (!in || !out || join(*in) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = to_system_time(join(*in));
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out) {
  VPLAT_FAIL_POINT("SystemTimeToFileTime", ERROR_INVALID_PARAMETER, FALSE);
  if (!in || !out || !valid(*in)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = split(to_file_time(*in));
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out) {
  VPLAT_FAIL_POINT("FileTimeToLocalFileTime", ERROR_INVALID_PARAMETER, FALSE);
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = split(static_cast<ULONGLONG>(static_cast<LONGLONG>(join(*in)) + vplat::internal::local_offset()));
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out) {
  VPLAT_FAIL_POINT("LocalFileTimeToFileTime", ERROR_INVALID_PARAMETER, FALSE);
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = split(static_cast<ULONGLONG>(static_cast<LONGLONG>(join(*in)) - vplat::internal::local_offset()));
  return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  // A null pointer counts as time 0, the earliest there is.
  const ULONGLONG x = a ? join(*a) : 0;
  const ULONGLONG y = b ? join(*b) : 0;
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // extern "C"

// ---------------------------------------------------------------- C run time

__time64_t _time64(__time64_t* out) {
  const auto ft = static_cast<long long>(vplat::internal::now_filetime());
  long long t = (ft - static_cast<long long>(kUnixEpoch)) / static_cast<long long>(kTicksPerSecond);
  // Division cuts toward zero, so a time before 1970 with a part of a second is moved down by one.
  // Half a second before 1970 gives -1, not 0.
  if (ft < static_cast<long long>(kUnixEpoch) && (ft - static_cast<long long>(kUnixEpoch)) % 10000000 != 0) --t;
  if (out) *out = t;
  return t;
}

int _gmtime64_s(std::tm* out, const __time64_t* time) {
  if (!out || !time || *time < 0) {
    // After an error the main fields read -1, so a caller who ignores the result does not mistake
    // them for a date.
    if (out) {
      *out = std::tm{};
      out->tm_mday = out->tm_mon = out->tm_year = out->tm_hour = out->tm_min = out->tm_sec = -1;
    }
    errno = EINVAL;
    return EINVAL;
  }
  const long long t = *time;
  const long long days = t / kSecondsPerDay;
  const long long rest = t % kSecondsPerDay;
  const Civil c = civil_from_days(days);
  *out = std::tm{};
  out->tm_year = static_cast<int>(c.y - 1900);
  out->tm_mon = static_cast<int>(c.m - 1);
  out->tm_mday = static_cast<int>(c.d);
  out->tm_hour = static_cast<int>(rest / 3600);
  out->tm_min = static_cast<int>(rest / 60 % 60);
  out->tm_sec = static_cast<int>(rest % 60);
  // Sunday is 0 here too, so day 0 gives 4.
  out->tm_wday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
  out->tm_yday = static_cast<int>(days - days_from_civil(c.y, 1, 1));
  out->tm_isdst = 0;
  return 0;
}

int _localtime64_s(std::tm* out, const __time64_t* time) {
  if (!time) return _gmtime64_s(out, time);
  // A negative time is passed on unshifted, so that a positive offset cannot lift it into the
  // accepted range.
  const __time64_t local = *time < 0 ? *time : *time + offset_seconds();
  return _gmtime64_s(out, &local);
}

__time64_t _mktime64(std::tm* t) {
  if (!t) return -1;
  // Fields may be out of range. Month 14 is March of the next year; month -1 leaves a remainder of
  // -1, which the step below turns into December of the year before.
  long long year = 1900LL + t->tm_year + t->tm_mon / 12;
  long long month = t->tm_mon % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  // Counting from the first of the month lets the day run over: January 32 is February 1, and day
  // 0 is the last day of the month before.
  const long long days = days_from_civil(year, static_cast<unsigned>(month + 1), 1) + t->tm_mday - 1;
  const long long local = days * kSecondsPerDay + t->tm_hour * 3600LL + t->tm_min * 60LL + t->tm_sec;
  const __time64_t utc = local - offset_seconds();
  if (utc < 0) return -1;
  // Writes the normalized date back with its weekday and day of the year. A time before 1970 has
  // already left with -1 and `t` unchanged.
  _localtime64_s(t, &utc);
  return utc;
}
