// Common utilities: units, the job user name with its fallbacks, the
// country-dependent answers, system version codes and the file helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common_fixture.h"
#include "pclcommon/base/utilities.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

// Compares small helpers with fixed answers, the unit conversions by plain calls and the rest on a
// simulated machine whose user, country and system version are set as facts. Country answers are
// kept for the process, so the table test resets them before each question, whereas the user name
// is read on every call. Fallbacks are reached by making one named platform call fail until the
// end of a scope.
TEST(Units, ConvertWithRoundingHalfAwayFromZero) {
  const struct {
    std::int32_t tenths_mm;
    std::int32_t hundredths_inch;
  } to_inch[] = {{2100, 827}, {-2100, -827}, {2159, 850}, {2970, 1169}, {1, 0}, {2, 1}, {0, 0}};
  for (const auto& c : to_inch) {
    SCOPED_TRACE(c.tenths_mm);
    // 2100 / 2.54 = 826.8 becomes 827, 1 gives 0.39 and so 0, and 2 gives 0.79 and so 1. Negative
    // values mirror the positive ones.
    EXPECT_EQ(TenthsMmToHundredthsInch(c.tenths_mm), c.hundredths_inch);
  }
  const struct {
    std::int32_t hundredths_inch;
    std::int32_t tenths_mm;
  } to_mm[] = {{850, 2159}, {1100, 2794}, {-1100, -2794}, {827, 2101}, {1, 3}, {0, 0}};
  for (const auto& c : to_mm) {
    SCOPED_TRACE(c.hundredths_inch);
    // A round trip is not exact: 2100 goes to 827, and 827 * 2.54 = 2100.6 comes back as 2101.
    EXPECT_EQ(HundredthsInchToTenthsMm(c.hundredths_inch), c.tenths_mm);
  }
}

TEST(Units, SplitHundredths) {
  std::uint16_t whole = 0, fraction = 0;
  // With 1 as the first argument the fraction has one digit, so 1234 splits into 12 and 3; with 0
  // it has two, 12 and 34.
  EXPECT_EQ(SplitHundredths(1, 1234, &whole, &fraction), 1);
  EXPECT_EQ(whole, 12);
  EXPECT_EQ(fraction, 3);
  EXPECT_EQ(SplitHundredths(0, 1234, &whole, &fraction), 1);
  EXPECT_EQ(fraction, 34);
  EXPECT_EQ(SplitHundredths(0, 1234, nullptr, &fraction), 0);
  EXPECT_EQ(IsAtLeast(5, 5), 1);
  EXPECT_EQ(IsAtLeast(4, 5), 0);
  // The comparison is unsigned: as a signed number the first value would be -1 and the answer 0.
  EXPECT_EQ(IsAtLeast(0xFFFFFFFFu, 1), 1);
}

class UtilitiesTest : public DriverDirectoryTest {
 protected:
  void SetFact(std::string_view key, std::string_view value) { ASSERT_TRUE(vplat::set_machine_fact(key, value)); }
  void SetWinlogonUser(const std::u16string& name, bool with_terminator = true) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Without the terminator the value is stored as text that does not end in a null, which the
    // registry permits: "Carl" then takes 8 bytes instead of 10.
    const DWORD bytes = static_cast<DWORD>((name.size() + (with_terminator ? 1 : 0)) * sizeof(WCHAR));
    ASSERT_EQ(RegSetValueExW(key, kDefaultUserNameValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::u16string JobUser(DWORD capacity = 64, DWORD* size_out = nullptr) {
    WCHAR buffer[64];
    // The fill leaves no null in the buffer, so a name that was not terminated would come back
    // with filler behind it. The capacity must not exceed the 64 characters of the buffer.
    std::memset(buffer, 0x55, sizeof buffer);
    DWORD size = capacity;
    EXPECT_TRUE(GetJobUserName(buffer, &size));
    if (size_out) *size_out = size;
    return std::u16string(buffer, wcsnlen(buffer, capacity));
  }
};

TEST_F(UtilitiesTest, JobUserIsTheCallingUser) {
  SetFact(vplat::fact::kUserName, "Ann");
  DWORD size = 0;
  EXPECT_EQ(JobUser(64, &size), u"Ann");
  // The size goes in as the capacity and comes back as the characters used, terminator included.
  EXPECT_EQ(size, 4u);
  // Only the exact forms of the system account are replaced.
  SetFact(vplat::fact::kUserName, "system");
  EXPECT_EQ(JobUser(), u"system");
}

TEST_F(UtilitiesTest, SystemAccountTakesTheWinlogonDefaultUser) {
  for (const char* account : {"SYSTEM", "System"}) {
    SCOPED_TRACE(account);
    SetFact(vplat::fact::kUserName, account);
    EXPECT_EQ(JobUser(), u"UnknownUser");
    SetWinlogonUser(u"Bob");
    EXPECT_EQ(JobUser(), u"Bob");
    // Removes the default user again, so that the second spelling also starts from "UnknownUser".
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kWinlogonKey), ERROR_SUCCESS);
  }
  // A user name that cannot be read takes the same way.
  SetFact(vplat::fact::kUserName, "Ann");
  vplat::ScopedFailure no_name("GetUserNameW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(JobUser(), u"UnknownUser");
}

TEST_F(UtilitiesTest, WinlogonUserThatFillsTheBufferIsTerminated) {
  SetFact(vplat::fact::kUserName, "SYSTEM");
  SetWinlogonUser(u"Carl", false);  // 8 bytes, no terminator
  DWORD size = 0;
  // Four characters of room hold "Car" and the terminator; the name is cut, but the call still
  // succeeds. With five the whole name fits.
  EXPECT_EQ(JobUser(4, &size), u"Car");
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(JobUser(5, &size), u"Carl");
  EXPECT_EQ(size, 5u);
  // "UnknownUser" is cut to the buffer as well.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kWinlogonKey), ERROR_SUCCESS);
  EXPECT_EQ(JobUser(8), u"Unknown");

  WCHAR buffer[4];
  DWORD zero = 0;
  // Without room for a terminator there is no valid answer, so a capacity of zero fails instead of
  // cutting.
  EXPECT_FALSE(GetJobUserName(buffer, &zero));
  EXPECT_FALSE(GetJobUserName(nullptr, &zero));
}

TEST_F(UtilitiesTest, CountryAnswersFollowTheTable) {
  const struct {
    const char* country;
    int region;
    std::uint8_t setting4356;
    std::uint8_t setting4358;
  } cases[] = {
      {"1", 1, 4, 0},   {"2", 1, 4, 0},   {"52", 1, 3, 0}, {"55", 1, 3, 0}, {"501", 1, 0, 0},
      {"49", 2, 0, 0},  {"81", 2, 1, 0},  {"86", 2, 2, 1}, {"852", 2, 2, 1}, {"886", 2, 2, 0},
      {"61", 2, 0, 0},  {"999", 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    SetFact(vplat::fact::kCountry, c.country);
    // The first answer would otherwise be given for every country in the table.
    ResetCountryCache();
    EXPECT_EQ(GetCountryPaperRegion(1), c.region);
    // An argument of 0 gives the other region whatever the country is, even for country 1.
    EXPECT_EQ(GetCountryPaperRegion(0), kPaperRegionOther);
    EXPECT_EQ(GetCountryDefault4356(), c.setting4356);
    EXPECT_EQ(GetCountryDefault4358(), c.setting4358);
  }
}

TEST_F(UtilitiesTest, CountryAnswersAreWorkedOutOncePerProcess) {
  SetFact(vplat::fact::kCountry, "1");
  EXPECT_EQ(GetCountryPaperRegion(1), 1);
  EXPECT_EQ(GetCountryDefault4356(), 4);
  // There is no reset here, so the answers for country 1 stay, although the table gives 2 and 0
  // for country 49.
  SetFact(vplat::fact::kCountry, "49");
  EXPECT_EQ(GetCountryPaperRegion(1), 1);
  EXPECT_EQ(GetCountryDefault4356(), 4);
}

TEST_F(UtilitiesTest, UnreadableLocale) {
  vplat::ScopedFailure no_locale("GetLocaleInfoW", ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetCountryPaperRegion(1), kPaperRegionOther);
  EXPECT_EQ(GetCountryDefault4356(), kCountryUnreadable);
  EXPECT_EQ(GetCountryDefault4358(), kCountryUnreadable);
}

TEST_F(UtilitiesTest, OsCodesOfBothLines) {
  const struct {
    const char* platform;
    const char* version;
    std::uint16_t code;
    int recent;
    int xp;
  } cases[] = {
      {"1", "3.10.0", 0x100, 0, 0},   {"1", "4.0.950", 0x101, 0, 0},   {"1", "4.10.1998", 0x102, 1, 0},
      {"2", "3.51.1057", 0x200, 0, 0}, {"2", "4.0.1381", 0x201, 0, 0}, {"2", "5.0.2195", 0x202, 1, 0},
      {"2", "5.1.2600", 0x202, 1, 1}, {"2", "10.0.19045", 0x202, 1, 1}, {"3", "6.0.0", 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.version);
    SetFact(vplat::fact::kOsPlatformId, c.platform);
    SetFact(vplat::fact::kOsVersion, c.version);
    ResetSystemUtilityCache();
    // The preset differs from every expected code, so the 0 for platform 3 has to be written by
    // the call.
    std::uint16_t code = 0xFFFF;
    EXPECT_EQ(GetOsCode(&code), 1);
    EXPECT_EQ(code, c.code);
    std::uint32_t out = 0;
    // Platform 3 has no code of its own but still counts as recent and as XP or later, so these
    // answers can't be derived from the code.
    EXPECT_EQ(IsRecentWindows(&out), c.recent);
    EXPECT_EQ(out, c.recent ? 512u : 0u);
    EXPECT_EQ(IsWindowsXpOrLater(), c.xp);
  }
  vplat::ScopedFailure no_version("GetVersionExW", ERROR_INVALID_PARAMETER);
  std::uint16_t code = 0;
  // The loop has just had answers for these questions and nothing is reset, yet the failure comes
  // through: both calls ask the system again.
  EXPECT_EQ(GetOsCode(&code), -1);
  EXPECT_EQ(IsRecentWindows(nullptr), -1);
}

TEST_F(UtilitiesTest, FileAgeAgainstTheClock) {
  const std::u16string path = u"c:\\windows\\temp\\age.tmp";
  WriteMachineFile(path, "0123456789");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written{};
  SYSTEMTIME when{2024, 3, 0, 10, 12, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&when, &written));
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
  // The offset counts from the end, so in a file of 10 bytes -3 leads to position 7.
  EXPECT_EQ(SeekToFileEnd(file, -3), 7u);
  // The handle was opened without sharing, so it has to be closed before the file is looked at by
  // name.
  CloseHandle(file);
  EXPECT_EQ(SeekToFileEnd(INVALID_HANDLE_VALUE, 0), 0xFFFFFFFFu);

  constexpr std::uint32_t kWeek = 7 * 24 * 3600;
  // One second short of seven days after the write time, so the first question still gets 0.
  vplat::ScopedClock clock(SYSTEMTIME{2024, 3, 0, 17, 11, 59, 59, 0});
  EXPECT_EQ(IsFileOlderThan(path.c_str(), kWeek), 0);
  vplat::advance_clock(1000);
  EXPECT_EQ(IsFileOlderThan(path.c_str(), kWeek), 1);
  // A missing file is never old, even with a limit of 0 seconds, so a caller that cleans up old
  // files passes over it.
  EXPECT_EQ(IsFileOlderThan(u"c:\\windows\\temp\\missing.tmp", 0), 0);

  EXPECT_TRUE(DeleteFileByName(path.c_str()));
  EXPECT_EQ(IsFileOlderThan(path.c_str(), 0), 0);
}

}  // namespace
