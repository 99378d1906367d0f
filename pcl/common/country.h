// Model defaults that follow the user's country (LOCALE_ICOUNTRY of the user
// default locale): the paper region (letter or A4 countries) and the country
// table's defaults of settings 4356 and 4358. Each answer is worked out once
// per process.
#pragma once

#include <cstdint>

// Answers of GetCountryDefault4356/4358 besides the table bytes.
inline constexpr std::uint8_t kCountryUnreadable = 254;

// Paper regions of GetCountryPaperRegion.
inline constexpr int kPaperRegionLetter = 1;
inline constexpr int kPaperRegionOther = 2;

// 2 when `enabled` is 0; else 1 when the user's country code is 1-2, 50-59
// or 500-599 (the letter-paper countries), otherwise 2 (also when the locale
// cannot be read).
int GetCountryPaperRegion(int enabled);

// The table byte of setting 4356 or 4358 for the user's country: 0 for a
// country not in the table, 254 when the locale cannot be read.
std::uint8_t GetCountryDefault4356();
std::uint8_t GetCountryDefault4358();

// Forgets the once-per-process answers, for tests.
void ResetCountryCache();
