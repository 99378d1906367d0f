// Small services shared by the common library, vorlgfx and vorlui's user
// interface: length units, the user name for jobs, the answers that follow
// the user's country, operating-system version tests and a few file
// functions. Stateless, except the country answers and the XP test, which are
// worked out once per process.
#pragma once

#include <cstdint>
#include <string_view>

#include "vplat/windows.h"

// ---------------------------------------------------------------- units
// Tenths of a millimetre (model data and settings) and hundredths of an
// inch, rounding half away from zero with the sign of the input, in integer
// arithmetic.

// (|v| x 1000 / 254 + 5) / 10 with v's sign: 2100 -> 827.
[[nodiscard]] constexpr std::int32_t TenthsMmToHundredthsInch(std::int32_t v) {
  const std::int64_t a = v < 0 ? -static_cast<std::int64_t>(v) : v;
  const std::int64_t r = (a * 1000 / 254 + 5) / 10;
  return static_cast<std::int32_t>(v < 0 ? -r : r);
}

// ((|v| x 254) / 10 + 5) / 10 with v's sign: 850 -> 2159.
[[nodiscard]] constexpr std::int32_t HundredthsInchToTenthsMm(std::int32_t v) {
  const std::int64_t a = v < 0 ? -static_cast<std::int64_t>(v) : v;
  const std::int64_t r = (a * 254 / 10 + 5) / 10;
  return static_cast<std::int32_t>(v < 0 ? -r : r);
}

// whole = v / 100 and fraction = v mod 100, or (v mod 100) / 10 with
// `one_digit`: 1; 0 for a missing output.
[[nodiscard]] constexpr int SplitHundredths(int one_digit, std::uint16_t v, std::uint16_t* whole,
                                            std::uint16_t* fraction) {
  if (!whole || !fraction) return 0;
  *whole = static_cast<std::uint16_t>(v / 100);
  *fraction = static_cast<std::uint16_t>(one_digit ? (v % 100) / 10 : v % 100);
  return 1;
}

// 1 when a >= b (unsigned), else 0.
[[nodiscard]] constexpr int IsAtLeast(std::uint32_t a, std::uint32_t b) { return a >= b ? 1 : 0; }

// ---------------------------------------------------------------- country
// Answers that follow the user's country (LOCALE_ICOUNTRY of the user default
// locale).

// The answer of GetCountryDefault4356/4358 when the locale cannot be read.
inline constexpr std::uint8_t kCountryUnreadable = 254;

// Paper regions of GetCountryPaperRegion.
inline constexpr int kPaperRegionLetter = 1;
inline constexpr int kPaperRegionOther = 2;

// 2 when `enabled` is 0; else 1 when the user's country code is 1-2, 50-59
// or 500-599 (the letter-paper countries), otherwise 2 (also when the locale
// cannot be read).
[[nodiscard]] int GetCountryPaperRegion(int enabled);
// The paper region the user interface chose for the job: the answer of
// GetCountryPaperRegion from now on, when it is 1 or 2 (else nothing changes).
void SetPaperRegion(int region);

// The table byte of DestinationRegion or ChineseFonts for the user's country: 0 for a
// country not in the table, 254 when the locale cannot be read.
[[nodiscard]] std::uint8_t GetCountryDefault4356();
std::uint8_t GetCountryDefault4358();

// Forgets the once-per-process country answers, for tests.
void ResetCountryCache();

// ---------------------------------------------------------------- system and files

// The registry value that names the job owner when the driver runs as the
// system account.
inline constexpr const WCHAR* kWinlogonKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline constexpr const WCHAR* kDefaultUserNameValue = u"DefaultUserName";
inline constexpr const WCHAR* kUnknownUserName = u"UnknownUser";

// The user name for jobs in `buffer`; *size is the buffer size in characters
// and becomes the length with the terminator. The calling user's name; when
// it cannot be read or is exactly "SYSTEM" or "System", the Winlogon
// "DefaultUserName" of HKEY_LOCAL_MACHINE; when that cannot be read,
// "UnknownUser". The answer is always terminated (a registry value that
// fills the buffer is cut by one character). FALSE for a null argument or a
// size of 0. With `stood_in`, tells whether the user's name could not be
// read and another name stands in for it.
[[nodiscard]] BOOL GetJobUserName(WCHAR* buffer, DWORD* size, bool* stood_in = nullptr);

// Operating-system codes of GetOsCode.
inline constexpr std::uint16_t kOs9xBefore4 = 0x100;
inline constexpr std::uint16_t kOs95 = 0x101;
inline constexpr std::uint16_t kOs9xLater = 0x102;
inline constexpr std::uint16_t kOsNtBefore4 = 0x200;
inline constexpr std::uint16_t kOsNt4 = 0x201;
inline constexpr std::uint16_t kOsNt5AndLater = 0x202;

// 1 with the system's code in *code; -1 when the version cannot be read. The
// older consumer line: 0x100 below 4, 0x101 for 4.0, 0x102 for 4.x with a
// minor version above 0 and later; NT: 0x200 below 4, 0x201 for 4, 0x202 for
// 5 and later; other platforms 0.
[[nodiscard]] int GetOsCode(std::uint16_t* code);

// -1 when the code cannot be read; 0 for Windows 95, NT 4 and older (codes of
// either line whose low byte is 0 or 1); otherwise 1 with *out (may be null)
// set to 512.
[[nodiscard]] int IsRecentWindows(std::uint32_t* out);

// Whether the system version is at least 5.1; answered once per process.
[[nodiscard]] int IsWindowsXpOrLater();

// Whether a name (from a model file, say) stays a plain file name inside its
// directory: no directory parts, no drive, not "." or "..".
[[nodiscard]] bool IsPlainFileName(std::u16string_view name);

// 1 when the file exists and was last written at least `seconds` before now.
[[nodiscard]] int IsFileOlderThan(const WCHAR* path, std::uint32_t seconds);

// The new position from SetFilePointer with FILE_END; 0xFFFFFFFF for
// INVALID_HANDLE_VALUE.
[[nodiscard]] DWORD SeekToFileEnd(HANDLE file, LONG distance);

// DeleteFileW.
[[nodiscard]] BOOL DeleteFileByName(const WCHAR* path);

// Forgets the once-per-process XP answer, for tests.
void ResetSystemUtilityCache();
