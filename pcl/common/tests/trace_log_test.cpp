// The trace log: the switch file's forms, the exact line format under a fixed
// clock, the files of each module, debugger mode and the line limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common_fixture.h"
#include "pclcommon/log/trace_log.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

// Writes a switch file into the driver directory, calls the trace functions and compares the
// resulting log file byte for byte. The clock stands still during a test, so Prefix can rebuild
// the time and id text that each line starts with. The log keeps state between calls: the cached
// switch, the shared open file and the chosen path. A test that changes the switch after it has
// been read therefore needs a reload, which StartLog combines with the write.
constexpr const char16_t* kUiLog = u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt";
constexpr const char16_t* kGraphicsLog = u"c:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
constexpr const char16_t* kSystemLog = u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_SYSTEM_TRACE_LOG.txt";

class TraceLogTest : public DriverDirectoryTest {
 protected:
  void SetUp() override { SetUpHost(); }

  // Changes only the file; a switch value that is already cached stays in force until the next
  // reload.
  void SetSwitch(const char* value) {
    WriteMachineFile(DriverPath(u"vorl.cfg"), std::string("[DEFAULT]\r\nLog=") + value + "\r\n");
  }
  void StartLog(const char* value) {
    SetSwitch(value);
    ReloadTraceLogSwitch();
  }
  static bool Exists(std::u16string_view path) { return std::filesystem::exists(HostPath(path)); }

  // The time and id prefix of a line written now under the fixed clock.
  static std::string Prefix() {
    char ids[40];
    // Each id part takes 12 characters, so the 24 and a terminator fit in the 40. With the 20
    // characters of date and time before them the prefix is 44 long.
    std::snprintf(ids, sizeof ids, "P[%08x] T[%08x] ", GetCurrentProcessId(), GetCurrentThreadId());
    return std::string("01-02-2024 03:04:05 ") + ids;
  }

  // The third number is the day of the week, so this is 2 January 2024. The 678 milliseconds do
  // not appear in a line.
  vplat::ScopedClock clock_{SYSTEMTIME{2024, 1, 0, 2, 3, 4, 5, 678}};
};

TEST(TraceLogSwitch, OnlyHexadecimalWithLowerCaseXCounts) {
  const struct {
    const char16_t* text;
    std::uint32_t mask;
  } cases[] = {
      {u"0x3", 3},
      {u"0x80000003", 0x80000003u},
      {u"0xFfFfFfFf", 0xFFFFFFFFu},
      {u"0x00000001", 1},
      {u"0x0", 0},
      {u"3", 0},
      {u"0X3", 0},
      {u"0x123456789", 0},
      {u"0x12g", 0},
      {u"0x", 0},
      {u"0x3 ", 0},
      {u"", 0},
  };
  // An accepted switch is 0x with one to eight hexadecimal digits in either case and nothing after
  // them. Nine digits or a trailing space give 0, the same mask as 0x0, so a malformed switch
  // turns the log off.
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.text));
    EXPECT_EQ(ParseTraceLogSwitch(c.text), c.mask);
  }
  EXPECT_EQ(ParseTraceLogSwitch(nullptr), 0u);
}

TEST_F(TraceLogTest, EntryAndExitLinesOfAnEntryPoint) {
  // No reload follows, so the first TraceEnter has to read the switch itself. It also has to make
  // the log directory, which is checked to be absent on the next line.
  SetSwitch("0x3");
  ASSERT_FALSE(Exists(u"c:\\DEBUG_LOG"));
  EXPECT_EQ(TraceEnter(u"DrvDocumentEvent"), 1);
  // The exit text is a format with arguments, and an empty line after it closes the entry and exit
  // pair.
  EXPECT_EQ(TraceExit(u"DrvDocumentEvent RetValue = %d", -1), 1);
  EXPECT_EQ(ReadMachineFile(kUiLog), Prefix() + "IN <<DrvDocumentEvent\r\n" +
                                         Prefix() + "OUT>>DrvDocumentEvent RetValue = -1\r\n"
                                                    "\r\n");
}

TEST_F(TraceLogTest, LinesAreAppendedInTheAnsiCodePage) {
  WriteMachineFile(kUiLog, "earlier\r\n");
  StartLog("0x3");
  EXPECT_EQ(TraceEnter(u"Caf\u00e9"), 1);
  EXPECT_EQ(ReadMachineFile(kUiLog), "earlier\r\n" + Prefix() + "IN <<Caf\xE9\r\n");
}

TEST_F(TraceLogTest, DebuggerModeWritesNoFile) {
  StartLog("0x80000003");
  vplat::clear_debug_output();
  EXPECT_EQ(OpenTraceLog(), 1);
  EXPECT_EQ(TraceEnter(u"DrvDocumentEvent"), 1);
  EXPECT_EQ(TraceWrite(u"n=%d", 7), 1);
  EXPECT_EQ(CloseTraceLog(), 1);
  const auto lines = vplat::debug_output();
  // Four calls give two lines: opening and closing succeed in debugger mode without any output of
  // their own.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(vplat::to_utf8(lines[0]), Prefix() + "IN <<DrvDocumentEvent\r\n");
  EXPECT_EQ(vplat::to_utf8(lines[1]), Prefix() + "n=7\r\n");
  EXPECT_FALSE(Exists(u"c:\\DEBUG_LOG"));
}

TEST_F(TraceLogTest, BitZeroAloneWritesNoEntryOrExitLines) {
  StartLog("0x1");
  // The return value 1 means that nothing went wrong, not that a line was written: both calls give
  // it here and leave no trace in the file.
  EXPECT_EQ(TraceEnter(u"DrvDocumentEvent"), 1);
  EXPECT_EQ(TraceExit(u"DrvDocumentEvent RetValue = %d", 1), 1);
  EXPECT_EQ(TraceWrite(u"An exception occurred in dma_GetValue. wFuncID[0x%04x]", 0x10F), 1);
  EXPECT_EQ(ReadMachineFile(kUiLog), Prefix() + "An exception occurred in dma_GetValue. wFuncID[0x010f]\r\n");
}

TEST_F(TraceLogTest, LogOffWritesNothing) {
  // The null case has to come first, because no later round can bring back the state without a
  // switch file. The value 0x2 shows that bit 1 without bit 0 leaves the log off.
  for (const char* value : std::initializer_list<const char*>{nullptr, "3", "0X3", "0x0", "0x2", "0x123456789"}) {
    SCOPED_TRACE(value ? value : "no switch file");
    if (value) StartLog(value);
    EXPECT_EQ(IsTraceLogOn(), 0);
    EXPECT_EQ(TraceEnter(u"DrvDocumentEvent"), 1);
    EXPECT_EQ(TraceExit(u"DrvDocumentEvent RetValue = %d", 1), 1);
    EXPECT_EQ(TraceWrite(u"line"), 1);
    EXPECT_EQ(OpenTraceLog(), 1);
    EXPECT_EQ(CloseTraceLog(), 1);
    EXPECT_FALSE(Exists(u"c:\\DEBUG_LOG"));
  }
}

TEST_F(TraceLogTest, SwitchIsReadOnceAndCachedUntilReloaded) {
  EXPECT_EQ(IsTraceLogOn(), 0);
  // Off is cached as on is: a switch file written later counts from the next
  // reload.
  SetSwitch("0x3");
  EXPECT_EQ(IsTraceLogOn(), 0);
  EXPECT_EQ(TraceEnter(u"DrvDocumentEvent"), 1);
  EXPECT_FALSE(Exists(u"c:\\DEBUG_LOG"));
  EXPECT_EQ(ReloadTraceLogSwitch(), 1);
  EXPECT_EQ(IsTraceLogOn(), 1);
  SetSwitch("0x0");
  EXPECT_EQ(IsTraceLogOn(), 1);
  EXPECT_EQ(ReloadTraceLogSwitch(), 1);
  EXPECT_EQ(IsTraceLogOn(), 0);
}

TEST_F(TraceLogTest, LinesLongerThan513CharactersAreNotWritten) {
  StartLog("0x3");
  // The prefix is 44 characters and the marker 5: 464 characters of text fit.
  const std::u16string fits(464, u'a');
  const std::u16string too_long(465, u'a');
  EXPECT_EQ(TraceEnter(too_long.c_str()), 0);
  // The refusal comes before the file is opened, so not even an empty log is left behind. The
  // limit is 44 + 5 + 464 = 513, and the line end is not part of it.
  EXPECT_FALSE(Exists(kUiLog));
  EXPECT_EQ(TraceEnter(fits.c_str()), 1);
  EXPECT_EQ(ReadMachineFile(kUiLog), Prefix() + "IN <<" + std::string(464, 'a') + "\r\n");

  // A formatted text of 514 characters is refused before anything else.
  const std::u16string format(514, u'b');
  EXPECT_EQ(TraceWrite(format.c_str()), 0);
  EXPECT_EQ(TraceExit(format.c_str()), 0);
  EXPECT_EQ(WriteTraceLine(std::u16string(514, u'c').c_str()), 0);
  // WriteTraceLine is measured on its text alone, so 513 characters pass here without room for a
  // prefix.
  EXPECT_EQ(WriteTraceLine(std::u16string(513, u'c').c_str()), 1);
}

TEST_F(TraceLogTest, OpenFileIsSharedByItsUsers) {
  StartLog("0x3");
  EXPECT_EQ(OpenTraceLog(), 1);
  EXPECT_EQ(OpenTraceLog(), 1);
  // Two opens and one close leave one user, so the file stays open and the next two lines need no
  // CreateFileW.
  EXPECT_EQ(CloseTraceLog(), 1);
  vplat::reset_call_counts();
  EXPECT_EQ(TraceEnter(u"one"), 1);
  EXPECT_EQ(TraceEnter(u"two"), 1);
  EXPECT_EQ(vplat::call_count("CreateFileW"), 0u);
  // The last user leaves and the file is closed, which makes the following line open it for
  // itself.
  EXPECT_EQ(CloseTraceLog(), 1);
  // Without an open file each line opens it.
  EXPECT_EQ(TraceEnter(u"three"), 1);
  EXPECT_EQ(vplat::call_count("CreateFileW"), 1u);
  EXPECT_EQ(ReadMachineFile(kUiLog), Prefix() + "IN <<one\r\n" + Prefix() + "IN <<two\r\n" + Prefix() +
                                         "IN <<three\r\n");
}

TEST_F(TraceLogTest, SystemLogFixesThePathForTheProcess) {
  StartLog("0x3");
  EXPECT_EQ(OpenSystemTraceLog(), 1);
  EXPECT_EQ(TraceEnter(u"DllInitialize_ATTACH"), 1);
  EXPECT_EQ(CloseTraceLog(), 1);
  // The file was closed before this line, yet it still goes to the system log: closing does not
  // reset the path.
  EXPECT_EQ(TraceEnter(u"later"), 1);
  EXPECT_EQ(ReadMachineFile(kSystemLog), Prefix() + "IN <<DllInitialize_ATTACH\r\n" + Prefix() + "IN <<later\r\n");
  EXPECT_FALSE(Exists(kUiLog));
}

TEST_F(TraceLogTest, GraphicsModuleWritesItsOwnFile) {
  StartLog("0x3");
  SelectTraceLogFile(TraceLogFile::Graphics);
  EXPECT_EQ(TraceEnter(u"DrvEnablePDEV"), 1);
  EXPECT_EQ(ReadMachineFile(kGraphicsLog), Prefix() + "IN <<DrvEnablePDEV\r\n");
  EXPECT_FALSE(Exists(kUiLog));
}

TEST_F(TraceLogTest, FailedDirectoryMeansNoLine) {
  StartLog("0x3");
  // CreateDirectoryW fails until the end of the scope. Both calls now return 0, which tells a
  // failure apart from a log that is off, where they return 1.
  vplat::ScopedFailure no_directory("CreateDirectoryW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenTraceLog(), 0);
  EXPECT_EQ(TraceEnter(u"DrvDocumentEvent"), 0);
}

TEST_F(TraceLogTest, SystemUserIsNamedSystemInAnyCase) {
  const struct {
    const char* name;
    int answer;
  } cases[] = {{"SYSTEM", 1}, {"system", 1}, {"System", 1}, {"Ann", 2}, {"systems", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is read again in each round without a reset. Only the whole name counts, so
    // "systems" gives 2 like any other user, and -1 is kept for a name that cannot be read.
    ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kUserName, c.name));
    EXPECT_EQ(IsSystemUser(), c.answer);
  }
  vplat::ScopedFailure no_name("GetUserNameW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(IsSystemUser(), -1);
}

}  // namespace
