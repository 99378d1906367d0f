// FindFirstFileW/FindNextFileW: the platform's wildcards, order and records.
#include <gtest/gtest.h>

#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

// Every name a pattern finds, in the order found; empty with the error kept
// when nothing is found.
std::vector<std::string> find_all(const char16_t* pattern, DWORD* error = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) {
    // Read at once, before another call can replace it.
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFileW has already filled in the first record, so its name is stored before
  // FindNextFileW is asked for more; testing first would lose it.
  do names.push_back(vplat::to_utf8(data.cFileName));
  while (FindNextFileW(h, &data));
  // The loop stops on any failure, and this error tells a finished search from a broken one.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.TXT", "ab", "abc", "abc.def.txt", "KVP1A2B.TMP", "KVP1.TMP", "x.tmpl",
                             "noext", "d.tx"})
      put_file(m.drive_c() / "f" / name, "");
    fs::create_directories(m.drive_c() / "f" / "sub");
  }
  TempMachine m;
};

TEST_F(Find, WildcardsFollowThePlatformsRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char16_t* pattern;
    V want;
  } cases[] = {
      {u"c:\\f\\*", V{".", "..", "a.txt", "ab", "abc", "abc.def.txt", "b.TXT", "d.tx", "KVP1.TMP", "KVP1A2B.TMP",
                      "noext", "sub", "x.tmpl"}},
      {u"c:\\f\\*.*", V{".", "..", "a.txt", "ab", "abc", "abc.def.txt", "b.TXT", "d.tx", "KVP1.TMP", "KVP1A2B.TMP",
                        "noext", "sub", "x.tmpl"}},
      {u"c:\\f\\*.txt", V{"a.txt", "abc.def.txt", "b.TXT"}},
      {u"c:\\f\\*.tmp", V{"KVP1.TMP", "KVP1A2B.TMP"}},
      {u"c:\\f\\*.tx", V{"d.tx"}},
      // '*.' finds names without a dot.
      {u"c:\\f\\*.", V{".", "..", "ab", "abc", "noext", "sub"}},
      // '?' before a dot or at the end also matches nothing.
      {u"c:\\f\\KVP????.TMP", V{"KVP1.TMP", "KVP1A2B.TMP"}},
      {u"c:\\f\\ab?", V{"ab", "abc"}},
      {u"c:\\f\\a?c", V{"abc"}},
      {u"c:\\f\\?.txt", V{"a.txt", "b.TXT"}},
      {u"c:\\f\\*.def.*", V{"abc.def.txt"}},
      {u"c:\\f\\ABC", V{"abc"}},
      {u"c:\\F\\SUB", V{"sub"}},
      {u"C:/f/kvp1.tmp", V{"KVP1.TMP"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.pattern));
    EXPECT_EQ(find_all(k.pattern), k.want);
  }
}

// The error says which part of the pattern failed: the last name, a directory before it, or a file
// used as a directory. Wildcards are accepted in the last part alone, so c:\f*\* is an invalid
// name.
TEST_F(Find, NothingFoundAndBadPatterns) {
  struct Case {
    const char16_t* pattern;
    DWORD error;
  } cases[] = {
      {u"c:\\f\\zz*", ERROR_FILE_NOT_FOUND},
      {u"c:\\f\\", ERROR_FILE_NOT_FOUND},
      {u"c:\\f\\missing", ERROR_FILE_NOT_FOUND},
      {u"c:\\nodir\\*", ERROR_PATH_NOT_FOUND},
      {u"c:\\f\\a.txt\\*", ERROR_DIRECTORY},
      {u"c:\\f*\\*", ERROR_INVALID_NAME},
      {u"c:\\..\\*", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.pattern));
    // find_all writes the error only when the first call fails, so a pattern that wrongly finds
    // something leaves 0 here and fails the check.
    DWORD error = 0;
    EXPECT_TRUE(find_all(k.pattern, &error).empty());
    EXPECT_EQ(error, k.error);
  }
}

TEST_F(Find, RecordsAndTheDriveRoot) {
  put_file(m.drive_c() / "f" / "five.bin", "12345");
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileW(u"c:\\f\\five.bin", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"five.bin");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(data.cAlternateFileName[0], u'\0');
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  ASSERT_TRUE(FindClose(h));
  // Once closed, the handle must be refused both for another step and for a second close.
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(h));

  ASSERT_NE(FindFirstFileW(u"c:\\f\\sub", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);

  // A drive's root has no "." or "..".
  const auto root = find_all(u"c:\\*");
  // find_all returns plain names, so counting them also shows that none is listed twice; "f" comes
  // from SetUp, while "windows" is there from the start.
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "f"), 1);
  EXPECT_EQ(std::count(root.begin(), root.end(), "windows"), 1);
}

// The reverse does not hold: FindClose refuses a file's handle, as the handle tests show.
TEST_F(Find, ASearchClosesWithCloseHandleToo) {
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileW(u"c:\\f\\*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(FindNextFileW(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
