// The machine root: path mapping, facts and transactions.
#include <gtest/gtest.h>

#include <fstream>

#include "temp_machine.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace fs = std::filesystem;
using vplat::testing::TempMachine;

TEST(MachinePath, MapsDriveLettersAndSeparators) {
  TempMachine m;
  const fs::path c = m.drive_c();
  struct Case {
    std::u16string_view in;
    fs::path want;
  } cases[] = {
      {u"c:\\", c},
      {u"C:\\Windows\\Temp\\x.tmp", c / "windows" / "Temp" / "x.tmp"},  // existing "windows" found by case
      {u"c:/a/b", c / "a" / "b"},
      {u"c:\\a\\.\\b\\..\\d", c / "a" / "d"},
      {u"c:\\a\\\\b", c / "a" / "b"},
      {u"\\a\\b", c / "a" / "b"},
      {u"relative\\x", c / "relative" / "x"},
      {u"d:\\data", m.root() / "drive_d" / "data"},
      {u"c:\\name. .", c / "name"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.in));
    auto got = vplat::map_path(k.in);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, k.want);
  }
}

TEST(MachinePath, RefusesPathsThatLeaveTheMachine) {
  TempMachine m;
  for (std::u16string_view bad : {std::u16string_view(u"c:\\..\\etc"), std::u16string_view(u"c:\\a\\..\\..\\x"),
                                  std::u16string_view(u".."), std::u16string_view(u"/etc/passwd"),
                                  std::u16string_view(u"\\\\server\\share\\f"), std::u16string_view(u"\\\\.\\pipe\\p"),
                                  std::u16string_view(u"c:\\file.txt:stream"), std::u16string_view(u"1:\\x"),
                                  std::u16string_view(u"c:\\a\\...")}) {
    SCOPED_TRACE(vplat::to_utf8(bad));
    EXPECT_FALSE(vplat::map_path(bad).has_value());
  }
  const std::u16string with_nul(u"c:\\a\0b", 6);
  EXPECT_FALSE(vplat::map_path(with_nul).has_value());
}

TEST(MachinePath, MatchesExistingNamesWithoutRegardToCase) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "Program Files" / "Maker");
  std::ofstream(m.drive_c() / "Program Files" / "Maker" / "Model.DDD") << "x";
  auto got = vplat::map_path(u"C:\\PROGRAM FILES\\maker\\model.ddd");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, m.drive_c() / "Program Files" / "Maker" / "Model.DDD");
}

TEST(MachinePath, WindowsPathOfHostPath) {
  TempMachine m;
  EXPECT_EQ(vplat::windows_path_of(m.drive_c() / "windows" / "x.dll"), u"c:\\windows\\x.dll");
  EXPECT_EQ(vplat::windows_path_of(m.drive_c()), u"c:\\");
  EXPECT_FALSE(vplat::windows_path_of("/etc/passwd").has_value());
  EXPECT_FALSE(vplat::windows_path_of(m.root() / "machine.db").has_value());
}

TEST(MachinePath, NoMachineNoPath) {
  vplat::close_machine();
  EXPECT_FALSE(vplat::map_path(u"c:\\x").has_value());
}

TEST(MachineFacts, SurviveReopen) {
  TempMachine m;
  EXPECT_FALSE(vplat::machine_fact("UserName").has_value());
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "Alice"));
  m.reopen();
  EXPECT_EQ(vplat::machine_fact("UserName"), "Alice");
}

TEST(MachineDb, TransactionRollsBackOnFailure) {
  TempMachine m;
  EXPECT_FALSE(vplat::db_transaction([] {
    vplat::set_machine_fact("k", "v");
    return false;
  }));
  EXPECT_FALSE(vplat::machine_fact("k").has_value());
  EXPECT_TRUE(vplat::db_transaction([] {
    vplat::set_machine_fact("k", "v");
    // A failing inner step rolls back the whole.
    return vplat::db_transaction([] { return true; });
  }));
  EXPECT_EQ(vplat::machine_fact("k"), "v");
  EXPECT_FALSE(vplat::db_transaction([] {
    vplat::set_machine_fact("k2", "v");
    vplat::db_transaction([] { return false; });
    return true;
  }));
  EXPECT_FALSE(vplat::machine_fact("k2").has_value());
}

TEST(Text, Utf8RoundTrip) {
  const std::u16string s = u"A\u00e9\u65e5\U0001F600";
  EXPECT_EQ(vplat::to_utf8(s), "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
  EXPECT_EQ(vplat::from_utf8(vplat::to_utf8(s)), s);
  EXPECT_EQ(vplat::from_utf8("\xFF" "a\xC3"), u"\uFFFDa\uFFFD");
  EXPECT_EQ(vplat::to_utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, CaseFolding) {
  EXPECT_TRUE(vplat::equal_nocase(u"System", u"SYSTEM"));
  EXPECT_TRUE(vplat::equal_nocase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  EXPECT_FALSE(vplat::equal_nocase(u"ab", u"abc"));
}

// A stand-in call with a fail point, as the stand-in's functions use it.
static BOOL sample_call() {
  VPLAT_FAIL_POINT("SampleCall", ERROR_INVALID_FUNCTION, FALSE);
  return TRUE;
}

TEST(FaultInjection, ArmsCountsAndClears) {
  vplat::clear_all_failures();
  vplat::reset_call_counts();
  EXPECT_TRUE(sample_call());
  {
    vplat::ScopedFailure f("SampleCall", ERROR_ACCESS_DENIED, 2, 1);
    EXPECT_TRUE(sample_call());   // skipped
    EXPECT_FALSE(sample_call());  // fails
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(sample_call());
    EXPECT_TRUE(sample_call());   // count used up
  }
  {
    vplat::ScopedFailure f("SampleCall", ERROR_OUTOFMEMORY);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(sample_call());
  }
  {
    // Armed without a code: the call fails with its own.
    vplat::ScopedFailure f("SampleCall");
    EXPECT_FALSE(sample_call());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  }
  EXPECT_TRUE(sample_call());
  EXPECT_EQ(vplat::call_count("SampleCall"), 12u);
}
