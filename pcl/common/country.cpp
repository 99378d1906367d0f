// The country table and the country-dependent answers.
#include "country.h"

#include <array>

#include "vplat/windows.h"

namespace {

// {country code, default of setting 4356, default of setting 4358}.
struct CountryRow {
  std::uint32_t code;
  std::uint8_t setting4356;
  std::uint8_t setting4358;
};

// Codes ascend and none repeats, so the first match in TableByte is the only one. Code 81 gives 1
// and 0 for settings 4356 and 4358, code 86 gives 2 and 1.
constexpr std::array<CountryRow, 47> kCountryTable = {{
    {1, 4, 0},   {2, 4, 0},   {7, 0, 0},   {20, 0, 0},  {27, 0, 0},   {30, 0, 0},   {31, 0, 0},   {32, 0, 0},
    {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},   {41, 0, 0},   {43, 0, 0},   {44, 0, 0},
    {45, 0, 0},  {46, 0, 0},  {47, 0, 0},  {48, 0, 0},  {49, 0, 0},   {51, 3, 0},   {52, 3, 0},   {54, 3, 0},
    {55, 3, 0},  {56, 3, 0},  {57, 3, 0},  {58, 3, 0},  {60, 2, 0},   {61, 0, 0},   {63, 2, 0},   {64, 0, 0},
    {65, 2, 0},  {66, 2, 0},  {81, 1, 0},  {82, 2, 0},  {86, 2, 1},   {90, 0, 0},   {91, 0, 0},   {212, 0, 0},
    {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0},  {852, 2, 1},  {886, 2, 0},
}};
static_assert(kCountryTable.size() == 47);

// Must stay apart from real answers: table bytes run from 0 to 4 and an unreadable locale gives
// 254.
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
  // Zero-filled, and LOCALE_ICOUNTRY comes as decimal digits, so _wtoi yields the code directly.
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
  code = static_cast<std::uint32_t>(_wtoi(text));
  return true;
}

std::uint8_t TableByte(bool for_4358) {
  std::uint32_t code = 0;
  if (!ReadCountryCode(code)) return kCountryUnreadable;
  for (const CountryRow& row : kCountryTable)
    if (row.code == code) return for_4358 ? row.setting4358 : row.setting4356;
  return 0;
}

}  // namespace

int GetCountryPaperRegion(int enabled) {
  // Returns before the cache is touched, so a disabled call does not fix the answer for a later
  // enabled one.
  if (!enabled) return kPaperRegionOther;
  int& region = Cache().region;
  if (region == 0) {
    std::uint32_t code = 0;
    // When the read fails, the && stops before code is tested. Code 52 falls in 50-59 and gives
    // letter, code 49 gives other.
    const bool letter = ReadCountryCode(code) && ((code >= 1 && code <= 2) || (code >= 50 && code <= 59) ||
                                                  (code >= 500 && code <= 599));
    region = letter ? kPaperRegionLetter : kPaperRegionOther;
  }
  return region;
}

std::uint8_t GetCountryDefault4356() {
  std::uint8_t& cached = Cache().setting4356;
  // A failure is cached too: 254 differs from kNotComputed, so the locale is not read again until
  // ResetCountryCache.
  if (cached == kNotComputed) cached = TableByte(false);
  return cached;
}

std::uint8_t GetCountryDefault4358() {
  std::uint8_t& cached = Cache().setting4358;
  if (cached == kNotComputed) cached = TableByte(true);
  return cached;
}

void ResetCountryCache() { Cache() = CountryCache{}; }
