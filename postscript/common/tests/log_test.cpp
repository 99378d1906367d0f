// The log: which levels "DebugLevel" lets through, the exact line, the cut
// at 255 characters, the file named after the module in the temporary
// directory, and a link placed where the log is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ps_fixture.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace {

using pscommon::LogLevel;
using pscommon::LogMessage;

// Checks which log lines are written, what they look like and where they go. The fixture fixes the
// clock and the time zone so that whole lines can be compared, time stamp included. A test stores
// a level and starts the module, logs through LogMessage or PS_LOG and reads the file back. Tests
// that log in several rounds delete the file in between, because lines are appended.
class LogTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override {
    // 2024-03-09 22:05:07 UTC, local time one hour later.
    SYSTEMTIME utc{};
    utc.wYear = 2024;
    utc.wMonth = 3;
    utc.wDay = 9;
    utc.wHour = 22;
    utc.wMinute = 5;
    utc.wSecond = 7;
    vplat::fix_clock(utc);
    ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kTimeZoneOffset, "60"));
  }
  void TearDown() override {
    // The clock was fixed for the process, not for this fixture, so it has to be released or later
    // tests would run at the fixed time.
    vplat::release_clock();
    PsModuleTest::TearDown();
  }
};

// 22:05:07 UTC plus the 60 minutes of the time zone: the stamp shows local time.
constexpr const char* kStamp = "2024/03/09 23:05:07 ";

// A level from 1 to 5 writes the messages of that level and above, so 3 gives W, E and A. With 0,
// 6 or no value nothing is written, and messages of level 0 appear in none of the cases.
TEST_F(LogTest, DebugLevelChoosesTheLevelsWritten) {
  const struct {
    const char* name;
    bool stored;
    DWORD debug_level;
    const char* written;  // the levels whose lines are written, by their first letters
  } cases[] = {
      {"missing", false, 0, ""},  {"0", true, 0, ""},     {"6", true, 6, ""},
      {"1", true, 1, "INWEA"},    {"2", true, 2, "NWEA"}, {"3", true, 3, "WEA"},
      {"5", true, 5, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(*vplat::map_path(pstest::kLogPath));
    // The loop never removes a stored value, so the row without one has to stay first.
    if (c.stored) SetDriverDword(u"DebugLevel", c.debug_level);
    // Started only after the value is stored and ended at the bottom of the loop, so each row runs
    // with its own level.
    ASSERT_TRUE(Start());
    for (int level = 0; level <= 5; ++level) LogMessage(static_cast<LogLevel>(level), nullptr, 0, nullptr, "m\n");
    std::string first_letters;
    const std::string log = ReadLog();
    // "KVPS[" is five characters long, so the character at offset 5 is the first letter of the
    // level's name.
    for (std::size_t at = log.find("KVPS["); at != std::string::npos; at = log.find("KVPS[", at + 1))
      first_letters += log[at + 5];
    EXPECT_EQ(first_letters, c.written);
    pscommon::TerminateModule();
  }
}

// Of the source only the part after the last slash or backslash is kept. A null or empty source
// drops its piece together with the line number, and a null or empty context drops its own. The
// message's "\n" comes out as a single "\r\n".
TEST_F(LogTest, LinesCarryTimeLevelSourceContextAndMessage) {
  StartLogging(1);
  const struct {
    const char* name;
    LogLevel level;
    const char* source;
    int line;
    const char* context;
    const char* expected;  // after the time stamp
  } cases[] = {
      {"all pieces", LogLevel::Warn, "c:\\src\\common\\module\\heap.cpp", 42, "Heap",
       "KVPS[WARN]: heap.cpp(42): Heap: 7 blocks\r\n"},
      {"a build path", LogLevel::Info, "/home/build/postscript/common/text/list.cpp", 7, "List",
       "KVPS[INFO]: list.cpp(7): List: 7 blocks\r\n"},
      {"no source", LogLevel::Notice, "", 9, "Heap", "KVPS[NOTICE]: Heap: 7 blocks\r\n"},
      {"no context", LogLevel::Assert, "a.cpp", 1, nullptr, "KVPS[ASSERT]: a.cpp(1): 7 blocks\r\n"},
      {"level piece alone", LogLevel::Error, nullptr, 0, "", "KVPS[ERROR]: 7 blocks\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(*vplat::map_path(pstest::kLogPath));
    EXPECT_EQ(LogMessage(c.level, c.source, c.line, c.context, "%d blocks\n", 7), 0);
    EXPECT_EQ(ReadLog(), kStamp + std::string(c.expected));
  }
  // A null format is answered with -1 instead of the 0 of a normal call.
  EXPECT_EQ(LogMessage(LogLevel::Error, nullptr, 0, nullptr, nullptr), -1);
}

TEST_F(LogTest, LinesAreAppendedAndCutAt255Characters) {
  StartLogging(2);
  LogMessage(LogLevel::Notice, nullptr, 0, nullptr, "first");
  LogMessage(LogLevel::Notice, nullptr, 0, nullptr, "%s", std::string(400, 'x').c_str());
  // The limit of 255 counts the 14 characters of "KVPS[NOTICE]: " and so leaves 241 for the
  // message; the time stamp and the line end come on top.
  const std::string cut = "KVPS[NOTICE]: " + std::string(255 - 14, 'x');
  EXPECT_EQ(ReadLog(), kStamp + std::string("KVPS[NOTICE]: first\r\n") + kStamp + cut + "\r\n");
}

TEST_F(LogTest, TheFileIsNamedAfterTheModuleInTheTemporaryDirectory) {
  StartLogging(4);
  PS_LOG(Error, "Test", "where %s", "here");
  const std::string log = ReadMachineFile(u"c:\\windows\\temp\\tamstest.dll.log");
  // The macro adds the line number of the call, which moves with every edit here, so only the text
  // before and after it is compared.
  EXPECT_EQ(log.rfind(kStamp + std::string("KVPS[ERROR]: log_test.cpp("), 0), 0u) << log;
  EXPECT_NE(log.find("): Test: where here\r\n"), std::string::npos) << log;
}

TEST_F(LogTest, ALinkPlacedWhereTheLogIsWrittenIsNotFollowed) {
  StartLogging(1);
  const std::filesystem::path log = *vplat::map_path(pstest::kLogPath);
  const std::filesystem::path target = *vplat::map_path(u"c:\\windows\\system32\\config.txt");
  std::ofstream(target) << "kept";
  // Nothing has been logged yet, so the directory may not exist, and the link could not be placed
  // without it.
  std::filesystem::create_directories(log.parent_path());

  std::filesystem::create_symlink(target, log);
  LogMessage(LogLevel::Error, nullptr, 0, nullptr, "through a symbolic link");
  EXPECT_EQ(ReadMachineFile(u"c:\\windows\\system32\\config.txt"), "kept");

  std::filesystem::remove(log);
  // A hard link is no special kind of file: the log's path is then the target itself under a
  // second name, so a check for symbolic links alone would not notice it.
  std::filesystem::create_hard_link(target, log);
  LogMessage(LogLevel::Error, nullptr, 0, nullptr, "through a second name of the file");
  EXPECT_EQ(ReadMachineFile(u"c:\\windows\\system32\\config.txt"), "kept");

  // Once the place is free again, lines are written.
  std::filesystem::remove(log);
  LogMessage(LogLevel::Error, nullptr, 0, nullptr, "plain");
  // The log holds just this line: the two refused messages were dropped, not kept for later, and
  // the refusals did not switch logging off.
  EXPECT_EQ(ReadLog(), kStamp + std::string("KVPS[ERROR]: plain\r\n"));
}

}  // namespace
