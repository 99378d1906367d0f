// The platform's kernel services: memory, synchronisation, strings and
// formatting, code pages, time and the system facts, plus the stand-in's
// controls over them for tests and tools (the machine facts the services
// answer from, the clock, the debugger output).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/errors.h"
#include "vplat/types.h"
#include "vplat/kernel/clock.h"
#include "vplat/kernel/codepage.h"
#include "vplat/kernel/format.h"
#include "vplat/kernel/memory.h"
#include "vplat/kernel/process.h"
#include "vplat/kernel/security.h"
#include "vplat/kernel/strings.h"
#include "vplat/kernel/sync.h"
#include "vplat/kernel/sysinfo.h"
#include "vplat/kernel/version.h"

namespace vplat {

// The machine facts the kernel services answer from (vplat::machine_fact /
// set_machine_fact), with the answer when a fact is not set. Numbers are
// decimal or "0x" hexadecimal.
namespace fact {
// User name (GetUserNameW, USERNAME, the token's user; "SYSTEM" is the
// system account). Default "User". The Winlogon "DefaultUserName" is no fact:
// it is the registry value under HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon", set as any
// other value.
inline constexpr std::string_view kUserName = "UserName";
// Computer name (GetComputerNameW, COMPUTERNAME, the spooler's "\\NAME").
// Default "WORKSTATION".
inline constexpr std::string_view kComputerName = "ComputerName";
// ANSI code page: 1252 (default), 932 or 65001.
inline constexpr std::string_view kAnsiCodePage = "ACP";
// OEM code page: 437, 932, 1252 or 65001. Default 932 when the ANSI code page
// is 932, else 437.
inline constexpr std::string_view kOemCodePage = "OEMCP";
// OS version "major.minor.build". Default "10.0.19045".
inline constexpr std::string_view kOsVersion = "OSVersion";
// Platform id: 2 NT (default), 1 the older consumer line.
inline constexpr std::string_view kOsPlatformId = "OSPlatformId";
// Service pack "major.minor". Default "0.0"; a major above 0 gives the
// version text "Service Pack N".
inline constexpr std::string_view kOsServicePack = "OSServicePack";
// Product type: 1 workstation (default), 2 domain controller, 3 server.
inline constexpr std::string_view kOsProductType = "OSProductType";
// Language id of the user and the system (all the language and locale ids).
// Default 0x0409.
inline constexpr std::string_view kUiLanguage = "UILanguage";
// Locale values (GetLocaleInfoW): country code, default "1"; measurement
// system, 0 metric or 1 U.S. (default "1"); date order, 0 month-day-year
// (default), 1 day-month-year, 2 year-month-day; decimal separator ".",
// thousands separator ",", list separator ","; ISO language name "en" and
// country name "US".
inline constexpr std::string_view kCountry = "Country";
inline constexpr std::string_view kMeasure = "Measure";
inline constexpr std::string_view kDateOrder = "DateOrder";
inline constexpr std::string_view kDecimalSeparator = "DecimalSeparator";
inline constexpr std::string_view kThousandSeparator = "ThousandSeparator";
inline constexpr std::string_view kListSeparator = "ListSeparator";
inline constexpr std::string_view kIsoLanguage = "IsoLanguageName";
inline constexpr std::string_view kIsoCountry = "IsoCountryName";
// Local time minus UTC in minutes. Default 0.
inline constexpr std::string_view kTimeZoneOffset = "TimeZoneOffsetMinutes";
// Whether the user is in the Administrators group (the token's groups, the
// spooler's rights): 1 (default) or 0.
inline constexpr std::string_view kIsAdmin = "IsAdmin";
// An environment variable NAME overrides its built-in value under the fact
// "Env:NAME". Built in: TEMP the machine's temporary directory
// (kTempDirectory), TMP the value of TEMP, SystemRoot and windir "c:\windows",
// SystemDrive "c:", USERNAME and COMPUTERNAME from the facts. GetTempPathW
// takes the first of TMP, TEMP and USERPROFILE that is not empty, else the
// Windows directory.
inline constexpr std::string_view kEnvironmentPrefix = "Env:";
}  // namespace fact

// ---------------------------------------------------------------- clock

// Fixes the machine clock at `utc` for the whole process (and its tick count
// at `tick_ms` when given), until release_clock(). A fixed clock only moves
// through advance_clock().
VPLAT_API void fix_clock(const SYSTEMTIME& utc, std::optional<ULONGLONG> tick_ms = std::nullopt);
VPLAT_API void fix_clock_filetime(ULONGLONG utc_filetime, std::optional<ULONGLONG> tick_ms = std::nullopt);
VPLAT_API void advance_clock(ULONGLONG ms);
VPLAT_API void release_clock();

// Fixes the clock for the life of the object.
class ScopedClock {
 public:
  explicit ScopedClock(const SYSTEMTIME& utc, std::optional<ULONGLONG> tick_ms = std::nullopt) {
    fix_clock(utc, tick_ms);
  }
  ~ScopedClock() { release_clock(); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// ---------------------------------------------------------------- records

// Texts sent to the debugger (OutputDebugStringW/A), oldest first.
VPLAT_API std::vector<std::u16string> debug_output();
VPLAT_API void clear_debug_output();

// Number of global and local memory blocks alive, for leak checks in tests.
VPLAT_API std::size_t live_global_blocks();

}  // namespace vplat
