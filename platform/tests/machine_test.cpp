// The machine root: path mapping, facts and transactions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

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
  // A path without a drive letter is taken from the root of drive c, with or without a leading
  // backslash; other letters get a folder of their own. In c:\a\.\b\..\d the single dot is dropped
  // and the double dot removes b, leaving a/d. Trailing dots and spaces are cut from a name.
  for (const auto& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.in));
    auto got = vplat::map_path(k.in);
    // This must be an ASSERT, since the next line reads the optional and would be undefined if it
    // were empty.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, k.want);
  }
}

TEST(MachinePath, RefusesPathsThatLeaveTheMachine) {
  TempMachine m;
  // c:\a\..\..\x goes one level down and two up, so it would end above the drive. The others are a
  // rooted host path, network and device names, a stream name, a drive that is no letter and a
  // last name made of dots alone.
  for (std::u16string_view bad : {std::u16string_view(u"c:\\..\\etc"), std::u16string_view(u"c:\\a\\..\\..\\x"),
                                  std::u16string_view(u".."), std::u16string_view(u"/etc/passwd"),
                                  std::u16string_view(u"\\\\server\\share\\f"), std::u16string_view(u"\\\\.\\pipe\\p"),
                                  std::u16string_view(u"c:\\file.txt:stream"), std::u16string_view(u"1:\\x"),
                                  std::u16string_view(u"c:\\a\\...")}) {
    SCOPED_TRACE(vplat::to_utf8(bad));
    EXPECT_FALSE(vplat::map_path(bad).has_value());
  }
  // The length is given because the constructor would otherwise stop at the embedded null and
  // leave the harmless c:\a.
  const std::u16string with_nul(u"c:\\a\0b", 6);
  EXPECT_FALSE(vplat::map_path(with_nul).has_value());
}

TEST(MachinePath, MatchesExistingNamesWithoutRegardToCase) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "Program Files" / "Maker");
  // The temporary stream closes at the end of the statement, so the file is there before it is
  // looked up.
  std::ofstream(m.drive_c() / "Program Files" / "Maker" / "Model.DDD") << "x";
  auto got = vplat::map_path(u"C:\\PROGRAM FILES\\maker\\model.ddd");
  ASSERT_TRUE(got);
  // Every part of the answer has the spelling found on disk, not the one asked for, because the
  // host's file names may be case sensitive.
  EXPECT_EQ(*got, m.drive_c() / "Program Files" / "Maker" / "Model.DDD");
}

// Runs `step` in a process of its own, as another program using the
// machine would; only host calls run there.
template <typename Step>
void in_other_process(Step step) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // _exit ends the child without running exit handlers or flushing buffers copied from the parent,
  // so the test program's own state is not acted on twice. The step's success becomes exit code 0.
  if (pid == 0) ::_exit(step() ? 0 : 1);
  int status = 0;
  // Waiting here guarantees that the change is complete before the caller looks again.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(MachinePath, SeesNamesThatAnotherProcessChanges) {
  TempMachine m;
  const fs::path box = m.drive_c() / "Box";
  const fs::path old_box = m.drive_c() / "Old";
  fs::create_directories(box);
  std::ofstream(box / "Report.txt") << "x";
  const auto path = [&](const char* name) { return box / name; };
  // The host paths are turned into strings before any fork, so the steps in the child need only
  // pass finished text to host calls.
  const std::string report = path("Report.txt"), summary = path("Summary.txt"), upper = path("SUMMARY.txt"),
                    late = path("Late.TXT"), fresh = path("New.txt");
  const std::string box_name = box, old_name = old_box;
  const auto create = [](const std::string& f) {
    // O_CREAT makes the file when it is absent; the step counts as done only if both the open and
    // the close succeed.
    const int fd = ::open(f.c_str(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
  };
  // Each step changes the folder in another process right after this one
  // looked through it, then looks again; the first look of each finds a
  // listing that is kept (the folder last changed a clock tick before).
  struct Step {
    const char* what;
    std::function<bool()> change;
    std::u16string_view ask;
    fs::path want;  // the name asked for as given when nothing matches
  } steps[] = {
      {"rename", [&] { return ::rename(report.c_str(), summary.c_str()) == 0; }, u"c:\\box\\SUMMARY.TXT",
       box / "Summary.txt"},
      {"renamed away", [] { return true; }, u"c:\\box\\report.TXT", box / "report.TXT"},
      {"create", [&] { return create(late); }, u"c:\\BOX\\late.txt", box / "Late.TXT"},
      {"delete", [&] { return ::unlink(late.c_str()) == 0; }, u"c:\\box\\late.txt", box / "late.txt"},
      {"case only", [&] { return ::rename(summary.c_str(), upper.c_str()) == 0; }, u"c:\\box\\summary.txt",
       box / "SUMMARY.txt"},
      {"folder replaced",
       [&] { return ::rename(box_name.c_str(), old_name.c_str()) == 0 && ::mkdir(box_name.c_str(), 0755) == 0 &&
                    create(fresh); },
       u"c:\\box\\NEW.TXT", box / "New.txt"},
  };
  // The steps build on one another and cannot be reordered: the second has no change of its own
  // and checks that the name renamed by the first is gone, and the fifth renames the file the
  // first one produced. The last puts a new folder at the same path, so a listing remembered for
  // the path alone would miss New.txt.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // The pause separates the previous step's change from the look that follows, so the folder's
    // time stamp is already in the past when its listing is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)vplat::map_path(step.ask);
    in_other_process(step.change);
    // The question is the same as before the change, so an answer taken from the earlier listing
    // would be wrong here.
    auto got = vplat::map_path(step.ask);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, step.want);
  }
}

TEST(MachinePath, WindowsPathOfHostPath) {
  TempMachine m;
  // This is the way back from map_path: the drive folder turns into its letter and the separators
  // into backslashes.
  EXPECT_EQ(vplat::windows_path_of(m.drive_c() / "windows" / "x.dll"), u"c:\\windows\\x.dll");
  EXPECT_EQ(vplat::windows_path_of(m.drive_c()), u"c:\\");
  EXPECT_FALSE(vplat::windows_path_of("/etc/passwd").has_value());
  // Being under the machine's root is not enough: the database lies outside the drive folders and
  // so has no Windows path.
  EXPECT_FALSE(vplat::windows_path_of(m.root() / "machine.db").has_value());
}

TEST(MachinePath, NoMachineNoPath) {
  // No TempMachine is made in this test; closing first makes sure that none is open when the path
  // is asked for.
  vplat::close_machine();
  EXPECT_FALSE(vplat::map_path(u"c:\\x").has_value());
}

TEST(MachineFacts, SurviveReopen) {
  TempMachine m;
  // An unset fact is reported as absent, with no default put in its place.
  EXPECT_FALSE(vplat::machine_fact("UserName").has_value());
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "Alice"));
  m.reopen();
  EXPECT_EQ(vplat::machine_fact("UserName"), "Alice");
}

// Facts are kept between reads only while nothing was written: inside a
// transaction a fact reads as written so far, and as before once the
// transaction rolls back.
TEST(MachineFacts, ReadInsideATransactionSeeItsWritesAndItsRollback) {
  TempMachine m;
  ASSERT_TRUE(vplat::set_machine_fact("k", "old"));
  // Both facts are read before the transaction starts, so a value and an absence may already be
  // remembered. Reads inside must not use them, and reads after the rollback must give them again.
  EXPECT_EQ(vplat::machine_fact("k"), "old");
  EXPECT_FALSE(vplat::machine_fact("gone").has_value());
  EXPECT_FALSE(vplat::db_transaction([] {
    vplat::set_machine_fact("k", "new");
    vplat::set_machine_fact("gone", "here");
    EXPECT_EQ(vplat::machine_fact("k"), "new");
    EXPECT_EQ(vplat::machine_fact("gone"), "here");
    // Returning false is what asks for the rollback; db_transaction passes the failure on as its
    // own result.
    return false;
  }));
  EXPECT_EQ(vplat::machine_fact("k"), "old");
  EXPECT_FALSE(vplat::machine_fact("gone").has_value());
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
  // The inner result is ignored and the outer step returns true, yet the whole must still fail and
  // k2 must not be stored. A nested call joins the outer transaction and cannot be undone alone.
  EXPECT_FALSE(vplat::db_transaction([] {
    vplat::set_machine_fact("k2", "v");
    vplat::db_transaction([] { return false; });
    return true;
  }));
  EXPECT_FALSE(vplat::machine_fact("k2").has_value());
}

TEST(Text, Utf8RoundTrip) {
  // The characters take 1, 2, 3 and 4 bytes in UTF-8. The last is a surrogate pair in UTF-16 and
  // must become one four-byte sequence, not two of three bytes.
  const std::u16string s = u"A\u00e9\u65e5\U0001F600";
  EXPECT_EQ(vplat::to_utf8(s), "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
  EXPECT_EQ(vplat::from_utf8(vplat::to_utf8(s)), s);
  // The literal is split because the a would otherwise be read as another hex digit of the escape.
  // The stray byte and the cut-off sequence at the end each become one U+FFFD.
  EXPECT_EQ(vplat::from_utf8("\xFF" "a\xC3"), u"\uFFFDa\uFFFD");
  // Half of a surrogate pair has no UTF-8 form, so it is written as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(vplat::to_utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, CaseFolding) {
  EXPECT_TRUE(vplat::equal_nocase(u"System", u"SYSTEM"));
  EXPECT_TRUE(vplat::equal_nocase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  EXPECT_FALSE(vplat::equal_nocase(u"ab", u"abc"));
}

// A stand-in call with a fail point, as the stand-in's functions use it.
static BOOL sample_call() {
  // When a failure is armed, this line returns FALSE from sample_call itself, so the line below is
  // not reached.
  VPLAT_FAIL_POINT("SampleCall", ERROR_INVALID_FUNCTION, FALSE);
  return TRUE;
}

TEST(FaultInjection, ArmsCountsAndClears) {
  // Armed failures and call counts outlast a single test, so both are cleared for the totals below
  // to be exact.
  vplat::clear_all_failures();
  vplat::reset_call_counts();
  EXPECT_TRUE(sample_call());
  {
    // 2 is the number of calls that fail and 1 the number let through first, so the four calls go
    // true, false, false, true.
    vplat::ScopedFailure f("SampleCall", ERROR_ACCESS_DENIED, 2, 1);
    EXPECT_TRUE(sample_call());   // skipped
    EXPECT_FALSE(sample_call());  // fails
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(sample_call());
    EXPECT_TRUE(sample_call());   // count used up
  }
  {
    // With no count given, calls keep failing until the scope ends.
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
  // Calls are counted whether they fail or not: 1 before the blocks, 4, 5 and 1 inside them and 1
  // after make 12. Only 8 of them failed, 2, 5 and 1, and those are listed below in the order they
  // fired.
  EXPECT_EQ(vplat::call_count("SampleCall"), 12u);
  // Each failure that fired, with the error it gave, until the next reset.
  using Fired = std::vector<std::pair<std::string, DWORD>>;
  EXPECT_EQ(vplat::fired_failures(),
            (Fired{{"SampleCall", ERROR_ACCESS_DENIED},
                   {"SampleCall", ERROR_ACCESS_DENIED},
                   {"SampleCall", ERROR_OUTOFMEMORY},
                   {"SampleCall", ERROR_OUTOFMEMORY},
                   {"SampleCall", ERROR_OUTOFMEMORY},
                   {"SampleCall", ERROR_OUTOFMEMORY},
                   {"SampleCall", ERROR_OUTOFMEMORY},
                   {"SampleCall", ERROR_INVALID_FUNCTION}}));
  // One reset empties the list of fired failures as well as the counts.
  vplat::reset_call_counts();
  EXPECT_TRUE(vplat::fired_failures().empty());
}
