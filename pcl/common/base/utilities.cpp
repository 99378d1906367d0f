// Common utilities: the country table and its answers, the user name for
// jobs, system version tests and file helpers.
#include "pclcommon/base/utilities.h"

#include <array>

#include "drivershared/handles.h"

namespace {

// {country code, default of DestinationRegion, default of ChineseFonts}.
struct CountryRow {
  // Compared with the number the locale reports as LOCALE_ICOUNTRY.
  std::uint32_t code;
  std::uint8_t setting4356;
  std::uint8_t setting4358;
};

constexpr std::array<CountryRow, 47> kCountryTable = {{
    {1, 4, 0},   {2, 4, 0},   {7, 0, 0},   {20, 0, 0},  {27, 0, 0},   {30, 0, 0},   {31, 0, 0},   {32, 0, 0},
    {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},   {41, 0, 0},   {43, 0, 0},   {44, 0, 0},
    {45, 0, 0},  {46, 0, 0},  {47, 0, 0},  {48, 0, 0},  {49, 0, 0},   {51, 3, 0},   {52, 3, 0},   {54, 3, 0},
    {55, 3, 0},  {56, 3, 0},  {57, 3, 0},  {58, 3, 0},  {60, 2, 0},   {61, 0, 0},   {63, 2, 0},   {64, 0, 0},
    {65, 2, 0},  {66, 2, 0},  {81, 1, 0},  {82, 2, 0},  {86, 2, 1},   {90, 0, 0},   {91, 0, 0},   {212, 0, 0},
    {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0},  {852, 2, 1},  {886, 2, 0},
}};
static_assert(kCountryTable.size() == 47);

// Cannot be mistaken for a table value, as those run from 0 to 4.
constexpr std::uint8_t kNotComputed = 255;

struct CountryCache {
  std::uint8_t setting4356 = kNotComputed;
  std::uint8_t setting4358 = kNotComputed;
  int region = 0;  // 0: not computed
};

CountryCache& Cache() {
  static CountryCache cache;
  return cache;
}

// The user's country code; false when the locale cannot be read.
bool ReadCountryCode(std::uint32_t& code) {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
  // Text that is not a number gives 0, which matches no row of the table.
  code = static_cast<std::uint32_t>(_wtoi(text));
  return true;
}

std::uint8_t TableByte(bool for_4358) {
  std::uint32_t code = 0;
  // Keeps a locale that cannot be read apart from a country that is not listed, which gets 0.
  // Country 86 gives 2 for setting4356 and 1 for setting4358.
  if (!ReadCountryCode(code)) return kCountryUnreadable;
  for (const CountryRow& row : kCountryTable)
    if (row.code == code) return for_4358 ? row.setting4358 : row.setting4356;
  return 0;
}

}  // namespace

int GetCountryPaperRegion(int enabled) {
  // Answers without reading or filling the cache, so a later call with `enabled` set still works
  // out the region.
  if (!enabled) return kPaperRegionOther;
  int& region = Cache().region;
  if (region == 0) {
    std::uint32_t code = 0;
    // Goes by code ranges, not by the table: 1, 2, 50 to 59 and 500 to 599 mean Letter, so 52 is
    // Letter and 81 is not. A locale that cannot be read counts as the other region.
    const bool letter = ReadCountryCode(code) && ((code >= 1 && code <= 2) || (code >= 50 && code <= 59) ||
                                                  (code >= 500 && code <= 599));
    region = letter ? kPaperRegionLetter : kPaperRegionOther;
  }
  return region;
}

std::uint8_t GetCountryDefault4356() {
  std::uint8_t& cached = Cache().setting4356;
  if (cached == kNotComputed) cached = TableByte(false);
  return cached;
}

std::uint8_t GetCountryDefault4358() {
  std::uint8_t& cached = Cache().setting4358;
  if (cached == kNotComputed) cached = TableByte(true);
  return cached;
}

void SetPaperRegion(int region) {
  // Replaces the answer derived from the locale until ResetCountryCache. Other values are ignored.
  if (region == kPaperRegionLetter || region == kPaperRegionOther) Cache().region = region;
}

void ResetCountryCache() { Cache() = CountryCache{}; }

// ---------------------------------------------------------------- system and files

namespace {

int& XpCache() {
  static int cached = -1;  // -1: not asked yet
  return cached;
}

bool IsSystemAccountName(const WCHAR* name) {
  // Exact comparison: only these two spellings count as the system account.
  return wcscmp(name, u"SYSTEM") == 0 || wcscmp(name, u"System") == 0;
}

// The Winlogon default user name into `buffer` of `capacity` characters,
// terminated; false when the key or a text value cannot be read.
bool ReadDefaultUserName(WCHAR* buffer, DWORD capacity) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, &raw) != ERROR_SUCCESS) return false;
  // Takes over the key, so each return below closes it.
  UniqueRegKey key(raw);
  DWORD type = 0;
  DWORD bytes = capacity * sizeof(WCHAR);
  if (RegQueryValueExW(key.get(), kDefaultUserNameValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                       &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  const DWORD chars = bytes / sizeof(WCHAR);
  // A registry text may be stored without a terminator, so one is set here. When the data fills
  // the buffer, the last character gives way: with a capacity of 8 and 16 bytes read, buffer[7]
  // becomes 0.
  buffer[chars < capacity ? chars : capacity - 1] = 0;
  return true;
}

}  // namespace

BOOL GetJobUserName(WCHAR* buffer, DWORD* size, bool* stood_in) {
  if (!buffer || !size || *size == 0) return FALSE;
  // Kept apart because `*size` carries the capacity in and the length, terminator included, out.
  const DWORD capacity = *size;
  DWORD n = capacity;
  const BOOL read = GetUserNameW(buffer, &n);
  // Reports only that GetUserNameW failed. A system account name that is replaced below leaves it
  // false.
  if (stood_in) *stood_in = !read;
  if (read && !IsSystemAccountName(buffer)) {
    *size = n;
    return TRUE;
  }
  // The Winlogon default user comes first, then the fixed name, cut to the buffer if necessary.
  if (!ReadDefaultUserName(buffer, capacity)) lstrcpynW(buffer, kUnknownUserName, static_cast<int>(capacity));
  *size = static_cast<DWORD>(lstrlenW(buffer)) + 1;
  return TRUE;
}

int GetOsCode(std::uint16_t* code) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // The structure size must be set before the call, as the system uses it to tell which form it is
  // given. A null `code` is answered with -1, like a failed query.
  if (!code || !GetVersionExW(&info)) return -1;
  const DWORD major = info.dwMajorVersion;
  const DWORD minor = info.dwMinorVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      *code = major < 4 ? kOs9xBefore4 : (major == 4 && minor == 0 ? kOs95 : kOs9xLater);
      break;
    case VER_PLATFORM_WIN32_NT:
      *code = major < 4 ? kOsNtBefore4 : (major == 4 ? kOsNt4 : kOsNt5AndLater);
      break;
    // An unknown platform gets code 0, and the function still returns 1.
    default: *code = 0; break;
  }
  return 1;
}

int IsRecentWindows(std::uint32_t* out) {
  std::uint16_t code = 0;
  if (GetOsCode(&code) != 1) return -1;
  // The high byte is the product line and the low byte the step within it. 0x0101 returns 0, while
  // 0x0202 returns 1 and stores 512. `out` is written only in the second case.
  const unsigned line = code >> 8;
  if ((line == 1 || line == 2) && (code & 0xFF) <= 1) return 0;
  if (out) *out = 512;
  return 1;
}

int IsWindowsXpOrLater() {
  int& cached = XpCache();
  if (cached < 0) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 1;
    // The minor version counts only when the major versions are equal, so 6.0 passes the test
    // against 5.1 although its minor version is lower.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    cached = VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
  }
  return cached;
}

bool IsPlainFileName(std::u16string_view name) {
  // The two directory names are refused here, and separators, colons and control characters below,
  // so that an accepted name cannot lead to another directory when joined to one.
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
  return true;
}

int IsFileOlderThan(const WCHAR* path, std::uint32_t seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A file whose attributes cannot be read counts as not older.
  if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  FILETIME now_ft{};
  GetSystemTimeAsFileTime(&now_ft);
  const ULONGLONG now = (ULONGLONG{now_ft.dwHighDateTime} << 32) | now_ft.dwLowDateTime;
  const ULONGLONG written = (ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  // A write time in the future would make the unsigned difference below wrap to a huge age.
  if (now < written) return 0;
  // File times count units of 100 nanoseconds, 10,000,000 to the second, so 60 seconds are
  // 600,000,000 units. The product is formed in 64 bits because it passes 32 bits from 430 seconds
  // on. An age of exactly `seconds` counts as older.
  return now - written >= ULONGLONG{seconds} * 10000000ULL ? 1 : 0;
}

DWORD SeekToFileEnd(HANDLE file, LONG distance) {
  // The same value SetFilePointer returns on failure, so callers have one result to test. A
  // negative `distance` lands before the end of the file.
  if (file == INVALID_HANDLE_VALUE) return 0xFFFFFFFFu;
  return SetFilePointer(file, distance, nullptr, FILE_END);
}

BOOL DeleteFileByName(const WCHAR* path) { return DeleteFileW(path); }

// Makes the next IsWindowsXpOrLater ask the system again.
void ResetSystemUtilityCache() { XpCache() = -1; }
