// The C run time's fopen over machine paths.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

// Opens files of a TempMachine through win_fopen and _wfopen, then works the returned FILE* with
// the ordinary stdio calls. The tests place and check bytes through the host path under drive_c(),
// so what a stream read or wrote is compared with what the host holds. Refused opens return null
// and are told apart by errno, not by the last error.
TEST(CrtFiles, ReadsBinaryFromAnAnsiPath) {
  TempMachine m;
  put_file(m.drive_c() / "color" / "prof\xC3\xA9.icm", std::string("ab\r\ncd\0z", 8));
  // 0xE9 is the ANSI form of the letter that the host name spells as the UTF-8 bytes C3 A9, so the
  // open has to convert the name as well as ignore the case of the directory.
  FILE* f = win_fopen("c:\\COLOR\\prof\xE9.icm", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16];
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 8u);  // no line-end translation
  EXPECT_EQ(std::string(buf, 8), std::string("ab\r\ncd\0z", 8));
  ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), 'c');
  EXPECT_EQ(std::ftell(f), 5);
  EXPECT_EQ(std::fclose(f), 0);
}

TEST(CrtFiles, WritesAndAppends) {
  TempMachine m;
  FILE* f = _wfopen(u"c:\\out.bin", u"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("one", f);
  ASSERT_EQ(std::fclose(f), 0);
  f = _wfopen(u"c:\\out.bin", u"ab");
  ASSERT_NE(f, nullptr);
  // Append mode writes at the end whatever the position, so this seek must not let "two" land on
  // "one".
  std::fseek(f, 0, SEEK_SET);
  std::fputs("two", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(text(host_bytes(m.drive_c() / "out.bin")), "onetwo");
  f = _wfopen(u"c:\\out.bin", u"r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("O", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(text(host_bytes(m.drive_c() / "out.bin")), "Onetwo");
}

TEST(CrtFiles, FailuresSetErrno) {
  TempMachine m;
  put_file(m.drive_c() / "locked.bin", "x");
  struct Case {
    const char* what;
    const char* path;
    const char* mode;
    int err;
  } cases[] = {
      {"missing file", "c:\\missing.bin", "rb", ENOENT},
      {"outside the machine", "c:\\..\\machine.db", "rb", ENOENT},
      {"bad mode", "c:\\locked.bin", "rz", EINVAL},
      {"empty mode", "c:\\locked.bin", "", EINVAL},
      {"no path", nullptr, "rb", EINVAL},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A successful call need not touch errno, so it is cleared to tie the value checked below to
    // this open.
    errno = 0;
    EXPECT_EQ(win_fopen(k.path, k.mode), nullptr);
    EXPECT_EQ(errno, k.err);
  }
  // A handle that shares nothing keeps the stream out.
  Handle h(open(u"c:\\locked.bin", GENERIC_READ, 0, OPEN_EXISTING));
  errno = 0;
  EXPECT_EQ(win_fopen("c:\\locked.bin", "rb"), nullptr);
  EXPECT_EQ(errno, EACCES);
}

TEST(CrtFiles, AFailedCloseStillReleasesTheFile) {
  TempMachine m;
  put_file(m.drive_c() / "p.icm", "x");
  FILE* f = win_fopen("c:\\p.icm", "rb");
  ASSERT_NE(f, nullptr);
  {
    vplat::ScopedFailure fail("fclose", ERROR_GEN_FAILURE);
    EXPECT_EQ(std::fclose(f), EOF);
  }
  // This open asks to write and shares nothing, so it would be refused if the failed fclose had
  // left the reading handle behind.
  Handle h(open(u"c:\\p.icm", GENERIC_WRITE, 0, OPEN_EXISTING));
  EXPECT_TRUE(h.valid());
}

}  // namespace
