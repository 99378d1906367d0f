// The temporary directory, temporary file names and the well-known directories.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/files.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

// Checks how the temporary directory is chosen from machine facts, how temporary file names are
// built and claimed, and what the directory queries return. Each test starts with its own
// TempMachine, whose drive_c() lets a path on c: be looked up or prepared on the host. Facts are
// set before the path is asked for, and that path is then handed to the file name calls. Expected
// names are rebuilt from the number a call returned: hex_of gives its upper-case hex digits
// without leading zeros, so 0x1A is "1A".
std::u16string hex_of(UINT n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", n);
  return vplat::from_utf8(buf);
}

TEST(GetTempPathW, TheMachinesTemporaryDirectoryWithABackslash) {
  TempMachine m;
  WCHAR buf[MAX_PATH];
  const std::u16string want = u"c:\\windows\\temp\\";
  EXPECT_EQ(GetTempPathW(MAX_PATH, buf), want.size());
  EXPECT_EQ(std::u16string(buf), want);
  EXPECT_TRUE(fs::is_directory(m.drive_c() / "windows" / "temp"));
  // One short of room for the terminator: the size needed, nothing written.
  buf[0] = u'#';
  // The path has 16 characters. Success returns 16, without the terminator, while a buffer of 16
  // returns 17, with it, so a caller detects a short buffer by a result larger than the size it
  // passed.
  EXPECT_EQ(GetTempPathW(static_cast<DWORD>(want.size()), buf), want.size() + 1);
  EXPECT_EQ(buf[0], u'#');
  char abuf[MAX_PATH];
  EXPECT_EQ(GetTempPathA(MAX_PATH, abuf), want.size());
  EXPECT_STREQ(abuf, "c:\\windows\\temp\\");
}

// GetTempPathW and the TMP and TEMP variables name one directory: TMP, then
// TEMP, then USERPROFILE (the first that is not empty), then the Windows
// directory; TMP follows TEMP unless set apart.
TEST(GetTempPathW, FollowsTheTemporaryVariables) {
  // The path is expected with a closing backslash, added when the variable lacks one; the variable
  // itself is expected exactly as it was set.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> facts;
    const char16_t* want_path;
    const char16_t* want_tmp;  // the TMP variable; null when empty
  } cases[] = {
      {"built in", {}, u"c:\\windows\\temp\\", u"c:\\windows\\temp"},
      {"TEMP moves TMP", {{"Env:TEMP", "c:\\temp\\anna"}}, u"c:\\temp\\anna\\", u"c:\\temp\\anna"},
      {"TMP first", {{"Env:TMP", "c:\\tmp"}, {"Env:TEMP", "c:\\temp"}}, u"c:\\tmp\\", u"c:\\tmp"},
      {"closing backslash kept", {{"Env:TEMP", "c:\\temp\\"}}, u"c:\\temp\\", u"c:\\temp\\"},
      {"empty TMP skipped", {{"Env:TMP", ""}, {"Env:TEMP", "c:\\temp"}}, u"c:\\temp\\", nullptr},
      {"profile",
       {{"Env:TMP", ""}, {"Env:TEMP", ""}, {"Env:USERPROFILE", "c:\\users\\anna"}},
       u"c:\\users\\anna\\",
       nullptr},
      {"Windows directory last", {{"Env:TMP", ""}, {"Env:TEMP", ""}}, u"c:\\windows\\", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempMachine m;
    // The facts must be in place before the first query, and a machine per case keeps a TMP set
    // for one row out of the next.
    for (const auto& [key, value] : k.facts) ASSERT_TRUE(vplat::set_machine_fact(key, value));
    WCHAR buf[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, buf), 0u);
    EXPECT_EQ(std::u16string(buf), k.want_path);
    const DWORD n = GetEnvironmentVariableW(u"TMP", buf, MAX_PATH);
    // buf still holds the path from the earlier call, so the string is cut to the returned length.
    // An empty variable gives n = 0 and compares equal to u"" whatever buf contains.
    EXPECT_EQ(std::u16string(buf, n), k.want_tmp ? k.want_tmp : u"");
  }
}

// Files are made in the directory the variables name, once it exists.
TEST(GetTempPathW, TemporaryFilesGoWhereTheVariableSays) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("Env:TEMP", "c:\\temp"));
  WCHAR dir[MAX_PATH];
  // "c:\temp\" is 8 characters. The path is reported although the directory does not exist yet;
  // only making a file in it fails.
  ASSERT_EQ(GetTempPathW(MAX_PATH, dir), 8u);
  WCHAR name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameW(dir, u"KVP", 0, name), 0u);  // not made for the caller
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  fs::create_directories(m.drive_c() / "temp");
  const UINT n = GetTempFileNameW(dir, u"KVP", 0, name);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(std::u16string(name), u"c:\\temp\\KVP" + hex_of(n) + u".TMP");
  EXPECT_TRUE(fs::is_regular_file(m.drive_c() / "temp" / vplat::to_utf8(u"KVP" + hex_of(n) + u".TMP")));
}

TEST(GetTempFileNameW, CreatesUniqueEmptyFilesNamedFromThePrefix) {
  TempMachine m;
  WCHAR dir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  std::set<std::u16string> names;
  std::set<UINT> numbers;
  for (int i = 0; i < 200; ++i) {
    WCHAR name[MAX_PATH];
    // The prefix has four characters and only KVP may show up in the name. The files stay on disk,
    // so each later call has to avoid all the earlier ones.
    const UINT n = GetTempFileNameW(dir, u"KVPX", 0, name);
    ASSERT_NE(n, 0u);
    // The number must fit in 16 bits, which is at most four hex digits in the name; 0 is kept for
    // failure.
    ASSERT_LE(n, 0xFFFFu);
    // "<dir>\<first three characters of the prefix><hex>.TMP"
    EXPECT_EQ(std::u16string(name), u"c:\\windows\\temp\\KVP" + hex_of(n) + u".TMP");
    names.insert(name);
    numbers.insert(n);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(name, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 0u);
  }
  EXPECT_EQ(names.size(), 200u);
  EXPECT_EQ(numbers.size(), 200u);
}

TEST(GetTempFileNameW, NeverReusesANameInUse) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "t");
  // Take every name but a handful: the calls must find exactly those.
  const fs::path dir = m.drive_c() / "t";
  for (UINT n = 1; n <= 0xFFFF; ++n) {
    // The multiples of 8192 stay free: 8192, 16384 and so on up to 57344, seven in all, since the
    // eighth, 65536, is past 0xFFFF.
    if (n % 8192 == 0) continue;
    char name[16];
    // The files on disk are like "AB1f.tmp" while the calls below ask for prefix "ab". A search
    // that minded case would take these numbers for free and return one that is no multiple of
    // 8192.
    std::snprintf(name, sizeof name, "AB%x.tmp", n);  // names in use, in another case
    std::ofstream((dir / name).string());
  }
  std::set<std::u16string> got;
  for (int i = 0; i < 7; ++i) {
    WCHAR name[MAX_PATH];
    const UINT n = GetTempFileNameW(u"c:\\t", u"ab", 0, name);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(n % 8192, 0u);
    // Each success creates its file and so uses up one free number; seven calls must therefore
    // give seven different names.
    got.insert(name);
  }
  EXPECT_EQ(got.size(), 7u);
  WCHAR name[MAX_PATH];
  // All 65535 numbers are taken now, so the search has to end with an error instead of going round
  // forever.
  EXPECT_EQ(GetTempFileNameW(u"c:\\t", u"ab", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST(GetTempFileNameW, AGivenNumberOnlyMakesTheName) {
  TempMachine m;
  struct Case {
    const char16_t* dir;
    const char16_t* prefix;
    UINT unique;
    const char16_t* want;
  } cases[] = {
      {u"c:\\spool", u"KVF", 0x1A2B, u"c:\\spool\\KVF1A2B.TMP"},
      {u"c:\\spool\\", u"KVFDP", 0x1, u"c:\\spool\\KVF1.TMP"},
      {u"c:\\spool", u"", 0xBEEF, u"c:\\spool\\BEEF.TMP"},
      {u"c:\\spool", nullptr, 0x10, u"c:\\spool\\10.TMP"},
      {u"c:\\spool", u"ab", 0x12345, u"c:\\spool\\ab2345.TMP"},  // the low 16 bits
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.want));
    WCHAR name[MAX_PATH];
    // The number comes back whole even where the name uses only part of it: 0x12345 is returned as
    // 0x12345, but the name ends in 2345.
    EXPECT_EQ(GetTempFileNameW(k.dir, k.prefix, k.unique, name), k.unique);
    EXPECT_EQ(std::u16string(name), k.want);
  }
  // The directory was never there, yet every call succeeded: with a number given, neither the
  // directory nor the file is looked for or made.
  EXPECT_FALSE(fs::exists(m.drive_c() / "spool"));
}

TEST(GetTempFileNameW, Errors) {
  TempMachine m;
  WCHAR name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameW(u"c:\\missing", u"KVP", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  put_file(m.drive_c() / "file", "");
  // The path exists but is a plain file, which gives the same error as a missing directory.
  EXPECT_EQ(GetTempFileNameW(u"c:\\file", u"KVP", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  // The directory is 3 + 244 = 247 characters. Adding "\KVP5.TMP" makes 256, which would still fit
  // in MAX_PATH (260) with its terminator, so it is the length of the directory that is refused,
  // not that of the finished name.
  const std::u16string long_dir = u"c:\\" + std::u16string(MAX_PATH - 16, u'd');
  EXPECT_EQ(GetTempFileNameW(long_dir.c_str(), u"KVP", 5, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
}

TEST(GetTempFileNameA, AnsiNames) {
  TempMachine m;
  char dir[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, dir), 0u);
  char name[MAX_PATH];
  const UINT n = GetTempFileNameA(dir, "KVF", 0, name);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(std::string(name), "c:\\windows\\temp\\KVF" + vplat::to_utf8(hex_of(n)) + ".TMP");
  // The attributes are found only if the call really created the file, as a zero number demands.
  EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
}

TEST(WellKnownDirectories, WindowsAndSystem) {
  TempMachine m;
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryW(buf, MAX_PATH), 10u);
  EXPECT_EQ(std::u16string(buf), u"c:\\windows");
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"c:\\windows\\system32");
  // The path is 19 characters, so a buffer of 19 lacks room for the terminator and the answer is
  // 20. The next line reads buf again and relies on the path from the earlier, successful call
  // still being there.
  EXPECT_EQ(GetSystemDirectoryW(buf, 19), 20u);
  EXPECT_NE(GetFileAttributesW(buf), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
