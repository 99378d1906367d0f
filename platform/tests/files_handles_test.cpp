// File handles: creation modes, share modes, paths refused, reading, writing,
// the file pointer, delete-on-close and the handle table.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "byte_compare.h"
#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

// Drives the platform's file calls against real files of a TempMachine. A test opens through the
// open helper, usually keeps the result in a Handle that closes on reset or at the end of its
// scope, and then looks at the host file itself, because what a refused call leaves behind matters
// as much as its error. One table of share modes serves two tests, within a process and across a
// fork. The order of closing matters throughout: an open that shares nothing keeps later ones out
// until its handle is gone.
constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Stored beforehand as a last error or a byte count that no test expects, so a call that forgets
// to write its result is noticed.
constexpr DWORD kUntouched = 0xDEADBEEF;

// Success has its own last errors: CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS when
// the file was there, although the open worked, and the other successful rows report
// ERROR_SUCCESS. The size afterwards tells emptying from keeping, since a file present beforehand
// holds the 3 bytes "abc".
TEST(CreateFileW, CreationModesGiveThePlatformsResultsAndLastErrors) {
  struct Case {
    const char* what;
    DWORD disposition;
    DWORD access;
    bool exists_before;
    bool opens;
    DWORD last_error;
    long size_after;  // -1: the file must not exist afterwards
  } cases[] = {
      {"create new, absent", CREATE_NEW, GENERIC_WRITE, false, true, ERROR_SUCCESS, 0},
      {"create new, present", CREATE_NEW, GENERIC_WRITE, true, false, ERROR_FILE_EXISTS, 3},
      {"create always, absent", CREATE_ALWAYS, GENERIC_WRITE, false, true, ERROR_SUCCESS, 0},
      {"create always, present", CREATE_ALWAYS, GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, 0},
      {"create always, read access, present", CREATE_ALWAYS, GENERIC_READ, true, true, ERROR_ALREADY_EXISTS, 0},
      {"open existing, absent", OPEN_EXISTING, GENERIC_READ, false, false, ERROR_FILE_NOT_FOUND, -1},
      {"open existing, present", OPEN_EXISTING, GENERIC_READ, true, true, ERROR_SUCCESS, 3},
      {"open always, absent", OPEN_ALWAYS, kRW, false, true, ERROR_SUCCESS, 0},
      {"open always, present", OPEN_ALWAYS, kRW, true, true, ERROR_ALREADY_EXISTS, 3},
      {"truncate existing, absent", TRUNCATE_EXISTING, GENERIC_WRITE, false, false, ERROR_FILE_NOT_FOUND, -1},
      {"truncate existing, present", TRUNCATE_EXISTING, GENERIC_WRITE, true, true, ERROR_SUCCESS, 0},
      {"truncate existing without write access", TRUNCATE_EXISTING, GENERIC_READ, true, false,
       ERROR_INVALID_PARAMETER, 3},
      {"disposition 0", 0, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER, 3},
      {"disposition 6", 6, GENERIC_READ, false, false, ERROR_INVALID_PARAMETER, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempMachine m;
    const fs::path host = m.drive_c() / "f.bin";
    if (k.exists_before) put_file(host, "abc");
    // A successful open has to overwrite this even when it has nothing to report; otherwise a
    // caller of OPEN_ALWAYS could not tell a new file from an old one.
    SetLastError(kUntouched);
    Handle h(open(u"c:\\f.bin", k.access, 0, k.disposition));
    EXPECT_EQ(h.valid(), k.opens);
    EXPECT_EQ(GetLastError(), k.last_error);
    // Closed before the host is inspected, so that the check sees what remains after the handle is
    // gone.
    h.reset();
    if (k.size_after < 0)
      EXPECT_FALSE(fs::exists(host));
    else
      EXPECT_EQ(static_cast<long>(fs::file_size(host)), k.size_after);
  }
}

// The missing directory decides the error, not the missing file. Modes that may create the file do
// not create the directories above it, so they fail in the same way as OPEN_EXISTING.
TEST(CreateFileW, MissingDirectoryIsPathNotFound) {
  TempMachine m;
  for (DWORD disposition : {OPEN_EXISTING, CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS}) {
    SCOPED_TRACE(disposition);
    Handle h(open(u"c:\\no\\such\\f.txt", kRW, 0, disposition));
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  }
}

// CREATE_ALWAYS is used so that a path wrongly let through would leave a file to be found.
// Climbing is judged over the whole path: c:\a\..\..\escape.txt goes down one and up two, which
// ends above the drive's root. Characters that a name may not hold give ERROR_INVALID_NAME instead
// of a path error.
TEST(CreateFileW, RefusesPathsThatLeaveTheMachineOrNameNothing) {
  TempMachine m;
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"c:\\..\\escape.txt", ERROR_PATH_NOT_FOUND},
      {u"..\\..\\escape.txt", ERROR_PATH_NOT_FOUND},
      {u"c:\\a\\..\\..\\escape.txt", ERROR_PATH_NOT_FOUND},
      {u"c:..\\escape.txt", ERROR_PATH_NOT_FOUND},
      {u"/tmp/escape.txt", ERROR_PATH_NOT_FOUND},
      {u"\\\\server\\share\\escape.txt", ERROR_BAD_NETPATH},
      {u"\\\\.\\pipe\\escape", ERROR_PATH_NOT_FOUND},
      {u"\\\\?\\c:\\escape.txt", ERROR_PATH_NOT_FOUND},
      {u"c:\\...\\escape.txt", ERROR_PATH_NOT_FOUND},
      {u"", ERROR_PATH_NOT_FOUND},
      {u"c:\\escape.txt:stream", ERROR_INVALID_NAME},
      {u"c:\\esc*pe.txt", ERROR_INVALID_NAME},
      {u"c:\\esc?pe.txt", ERROR_INVALID_NAME},
      {u"c:\\esc|pe.txt", ERROR_INVALID_NAME},
      {u"c:\\esc<pe.txt", ERROR_INVALID_NAME},
      {u"c:\\esc\"pe.txt", ERROR_INVALID_NAME},
      {u"c:\\esc\u0001pe.txt", ERROR_INVALID_NAME},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.path));
    Handle h(open(k.path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(GetLastError(), k.error);
  }
  // An error does not prove that nothing was created, so the places a literally followed path
  // could reach are looked at too: the machine's root, the directory above it and the host's /tmp.
  EXPECT_FALSE(fs::exists(m.root() / "escape.txt"));
  EXPECT_FALSE(fs::exists(m.root().parent_path() / "escape.txt"));
  EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
  // A null name has to fail like any other bad one instead of being read; which error it leaves is
  // not fixed here.
  Handle null_name(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(null_name.valid());
}

// Both opens share everything and name something that exists, so the refusals come from the kind
// of path. A trailing separator asks for a directory, and f.txt is a file.
TEST(CreateFileW, DirectoriesAndTrailingSeparatorsDoNotOpen) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "dir");
  put_file(m.drive_c() / "f.txt", "x");
  Handle dir(open(u"c:\\dir", GENERIC_READ, kShareAll, OPEN_EXISTING));
  EXPECT_FALSE(dir.valid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Handle trailing(open(u"c:\\f.txt\\", GENERIC_READ, kShareAll, OPEN_EXISTING));
  EXPECT_FALSE(trailing.valid());
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

// What one open asks for itself and what it lets others have. Two opens fit together when the
// access of each is covered by the share mode of the other.
struct Side {
  DWORD access;
  DWORD share;
};
// The first open is made and kept, then the second is tried; conflict says whether the second must
// be refused while the first stands.
struct ShareCase {
  const char* what;
  Side first, second;
  bool conflict;
};

// The rule is tested in both directions. A writer sharing reading and writing, followed by a
// reader sharing only reading, conflicts: the first allows the second's reading, but the second
// does not allow the writing already under way. Attributes-only access stays outside the rule, so
// it fits beside an open that shares nothing.
const std::vector<ShareCase>& share_cases() {
  static const std::vector<ShareCase> cases = {
      {"readers sharing reading", {GENERIC_READ, FILE_SHARE_READ}, {GENERIC_READ, FILE_SHARE_READ}, false},
      {"writer against a reader not sharing writing", {GENERIC_READ, FILE_SHARE_READ}, {GENERIC_WRITE, kShareRW}, true},
      {"writer beside a reader sharing both", {GENERIC_READ, kShareRW}, {GENERIC_WRITE, FILE_SHARE_READ}, false},
      {"reader not sharing the first's writing", {GENERIC_WRITE, kShareRW}, {GENERIC_READ, FILE_SHARE_READ}, true},
      {"reader against a writer sharing reading only", {GENERIC_WRITE, FILE_SHARE_READ}, {GENERIC_READ, kShareRW}, false},
      {"exclusive reader", {GENERIC_READ, 0}, {GENERIC_READ, kShareAll}, true},
      {"attributes-only open takes no part", {FILE_READ_ATTRIBUTES, 0}, {kRW, 0}, false},
      {"attributes-only open beside an exclusive one", {kRW, 0}, {FILE_READ_ATTRIBUTES, 0}, false},
      {"delete access needs the first to share deleting", {GENERIC_READ, kShareRW}, {DELETE, kShareAll}, true},
      {"first with delete access needs deleting shared", {DELETE, kShareAll}, {GENERIC_READ, kShareRW}, true},
      {"append data counts as writing", {GENERIC_READ, FILE_SHARE_READ}, {FILE_APPEND_DATA, kShareAll}, true},
      {"writer without reading beside an exclusive one", {GENERIC_WRITE, 0}, {GENERIC_READ, kShareAll}, true},
  };
  return cases;
}

TEST(ShareModes, ConflictingOpensFailUntilTheFirstIsClosed) {
  for (const ShareCase& k : share_cases()) {
    SCOPED_TRACE(k.what);
    TempMachine m;
    put_file(m.drive_c() / "shared.dat", "data");
    Handle first(open(u"c:\\shared.dat", k.first.access, k.first.share, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    // Spelled in another case on purpose: the share modes have to be kept per file, not per
    // spelling of its name.
    Handle second(open(u"c:\\SHARED.dat", k.second.access, k.second.share, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), !k.conflict);
    if (k.conflict) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      // The same request must pass once the first open is gone, which shows that the refusal came
      // from that open and not from the request.
      first.reset();
      Handle again(open(u"c:\\shared.dat", k.second.access, k.second.share, OPEN_EXISTING));
      EXPECT_TRUE(again.valid());
    }
  }
}

// The first open held by another process of the machine: its share modes
// bind this one's opens, deletions and renames as an open of its own would,
// and go with that process.
TEST(ShareModes, HoldAcrossTheProcessesOfAMachine) {
  for (const ShareCase& k : share_cases()) {
    SCOPED_TRACE(k.what);
    TempMachine m;
    put_file(m.drive_c() / "shared.dat", "data");
    // The child reports over the first pipe that its open stands, and waits on the second for
    // leave to exit. Without this exchange the parent could test before the open exists or after
    // it is gone.
    int opened[2], done[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A plain HANDLE, so that no destructor closes it and the open ends with the process itself.
      HANDLE h = open(u"c:\\shared.dat", k.first.access, k.first.share, OPEN_EXISTING);
      const char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
      char go = 0;
      // The read blocks until the parent has made its checks, which keeps the open alive that
      // long. Leaving through _exit runs no destructors, so the child's copy of m is not torn down
      // while the parent still uses the machine.
      if (write(opened[1], &ok, 1) != 1 || read(done[0], &go, 1) != 1) _exit(1);
      _exit(0);  // the process goes with its open, nothing closed by hand
    }
    char ok = 0;
    ASSERT_EQ(read(opened[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // Deleting is blocked only by an open that takes part in sharing and does not share deleting.
    // FILE_READ_ATTRIBUTES has none of the listed bits, so its row counts as sharing it even with
    // share mode 0; GENERIC_READ with FILE_SHARE_READ does not.
    const bool shares_deleting = (k.first.access & (FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE |
                                                     GENERIC_READ | GENERIC_WRITE)) == 0 ||
                                 (k.first.share & FILE_SHARE_DELETE);
    {
      // Closed at the end of this block, before the deletions and renames, so that their errors
      // can come only from the child's open.
      Handle second(open(u"c:\\SHARED.dat", k.second.access, k.second.share, OPEN_EXISTING));
      EXPECT_EQ(second.valid(), !k.conflict);
      if (k.conflict) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    if (!shares_deleting) {
      EXPECT_FALSE(DeleteFileW(u"c:\\shared.dat"));
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      EXPECT_FALSE(MoveFileExW(u"c:\\shared.dat", u"c:\\moved.dat", 0));
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      put_file(m.drive_c() / "other.dat", "other");
      // The same open gives another error when its file is the target: moving shared.dat away is a
      // sharing violation, while replacing it is denied access.
      EXPECT_FALSE(MoveFileExW(u"c:\\other.dat", u"c:\\shared.dat", MOVEFILE_REPLACE_EXISTING));
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    // Only after the child has been waited for is its open surely gone; trying again earlier could
    // still meet it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {opened[0], opened[1], done[0], done[1]}) close(fd);
    Handle again(open(u"c:\\shared.dat", k.second.access, k.second.share, OPEN_EXISTING));
    EXPECT_TRUE(again.valid());
    // This open may itself withhold delete sharing, so it has to close before the file can be
    // deleted.
    again.reset();
    EXPECT_TRUE(DeleteFileW(u"c:\\shared.dat"));
  }
}

// CREATE_ALWAYS empties an existing file, so the conflict has to be found before the truncation.
// The reader shares only reading, the writer is refused, and the content must be intact.
TEST(ShareModes, AConflictingCreateAlwaysLeavesTheFileAlone) {
  TempMachine m;
  put_file(m.drive_c() / "keep.dat", "precious");
  Handle reader(open(u"c:\\keep.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid());
  Handle writer(open(u"c:\\keep.dat", GENERIC_WRITE, kShareAll, CREATE_ALWAYS));
  EXPECT_FALSE(writer.valid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(text(host_bytes(m.drive_c() / "keep.dat")), "precious");
}

// A lock that the stand-in's own opens never take (a write lock where each
// open takes shared ones) keeps an open from taking its markers, so that it
// is refused: the refusal must come before the file is emptied.
TEST(ShareModes, AnOpenThatCannotTakeItsMarkersLeavesTheFileAlone) {
  TempMachine m;
  const fs::path host = m.drive_c() / "keep.dat";
  put_file(host, "precious");
  // Opened through the host, so the file calls know nothing of it. It needs write access because a
  // write lock can be set only on a descriptor open for writing.
  const int foreign = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(foreign, 0);
  // The second marker byte past the file's largest offset minus 64: an open that writes.
  struct flock fl {};
  // The braces above zero the whole structure, which matters for l_pid: F_OFD_SETLK requires it to
  // be 0.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // A lock may lie far beyond the end of a file, so this one covers none of the eight bytes of
  // content.
  fl.l_start = std::numeric_limits<off_t>::max() - 64 + 1;
  fl.l_len = 1;
  // This kind of lock belongs to the open file description and not to the process, so it can stand
  // in the way of other opens made by this same test process.
  ASSERT_EQ(::fcntl(foreign, F_OFD_SETLK, &fl), 0);
  // The two modes that empty an existing file, and so the two that could destroy it before
  // noticing the lock.
  for (const DWORD disposition : {DWORD{CREATE_ALWAYS}, DWORD{TRUNCATE_EXISTING}}) {
    SCOPED_TRACE(disposition);
    Handle writer(open(u"c:\\keep.dat", GENERIC_WRITE, kShareAll, disposition));
    EXPECT_FALSE(writer.valid());
    // Not a sharing violation: no other open made through the file calls is in the way, only the
    // foreign lock.
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_EQ(text(host_bytes(host)), "precious");
  }
  ::close(foreign);
}

// One open without FILE_SHARE_DELETE is enough to stop the deletion. When the open shares
// deleting, the name goes at once while the handle stays usable.
TEST(ShareModes, DeleteNeedsEveryOpenToShareDeleting) {
  TempMachine m;
  put_file(m.drive_c() / "a.dat", "abc");
  {
    // Lives only in this block; left open, it would also refuse the deletion expected to succeed
    // further down.
    Handle h(open(u"c:\\a.dat", GENERIC_READ, kShareRW, OPEN_EXISTING));
    EXPECT_FALSE(DeleteFileW(u"c:\\a.dat"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  Handle h(open(u"c:\\a.dat", GENERIC_READ, kShareAll, OPEN_EXISTING));
  ASSERT_TRUE(DeleteFileW(u"c:\\a.dat"));
  EXPECT_EQ(GetFileAttributesW(u"c:\\a.dat"), INVALID_FILE_ATTRIBUTES);
  // The open handle still reads the file it opened.
  char buf[3];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(h.get(), buf, 3, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "abc");
}

TEST(FileIo, ReadWriteAndThePointer) {
  TempMachine m;
  Handle h(open(u"c:\\io.bin", kRW, 0, CREATE_NEW));
  ASSERT_TRUE(h.valid());
  DWORD done = kUntouched;
  ASSERT_TRUE(WriteFile(h.get(), "hello world", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);

  // From 6 on, five of the 11 bytes remain, so the read below asks for 16, succeeds and reports 5.
  EXPECT_EQ(SetFilePointer(h.get(), 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h.get(), buf, 16, &done, nullptr));
  EXPECT_EQ(std::string(buf, done), "world");
  ASSERT_TRUE(ReadFile(h.get(), buf, 16, &done, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);

  // The moves follow from the size of 11: 11 - 5 is 6, then 6 - 1 is 5. Six further back would be
  // -1, which is refused and must leave the pointer at 5, where the file is cut later on.
  EXPECT_EQ(SetFilePointer(h.get(), -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h.get(), -1, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(h.get(), -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 5u);  // unmoved
  // Moving by 0 would be harmless, so the refusal is due to the unknown move method alone.
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Cut to 5, then grow to 8 with zeros.
  ASSERT_TRUE(SetEndOfFile(h.get()));
  LARGE_INTEGER to{};
  to.QuadPart = 8;
  LARGE_INTEGER now{};
  ASSERT_TRUE(SetFilePointerEx(h.get(), to, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, 8);
  // Moving the pointer past the end does not change the file; this call does, and bytes 5 to 7
  // must read as zeros, not as the old " wo".
  ASSERT_TRUE(SetEndOfFile(h.get()));
  ASSERT_TRUE(FlushFileBuffers(h.get()));
  DWORD high = kUntouched;
  // The high part starts out non-zero, so the check on it fails if the call writes only the low
  // part.
  EXPECT_EQ(GetFileSize(h.get(), &high), 8u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
  EXPECT_EQ(size.QuadPart, 8);
  h.reset();
  EXPECT_BYTES_EQ(vtest::hex("68 65 6C 6C 6F"  // "hello"
                             "00 00 00"),      // grown with zeros
                  host_bytes(m.drive_c() / "io.bin"));
}

// SetFilePointer returns the low 32 bits of the position, and 0xFFFFFFFF is also its failure
// value. A caller can tell the two apart only by the last error, so a successful move has to clear
// it to NO_ERROR.
TEST(FileIo, PointerWhoseLowPartLooksLikeFailureReportsNoError) {
  TempMachine m;
  Handle h(open(u"c:\\big.bin", kRW, 0, CREATE_NEW));
  ASSERT_TRUE(h.valid());
  LONG high = 0;
  SetLastError(kUntouched);
  // With a high part given, the low part counts as unsigned: together with 0 it means position
  // 4294967295, not one step back from the start.
  EXPECT_EQ(SetFilePointer(h.get(), static_cast<LONG>(0xFFFFFFFFu), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(high, 0);
  high = 1;  // 4 GiB + 2: reported through the high part
  EXPECT_EQ(SetFilePointer(h.get(), 2, &high, FILE_BEGIN), 2u);
  EXPECT_EQ(high, 1);
  // Without a high part the position must fit in 32 bits.
  EXPECT_EQ(SetFilePointer(h.get(), 16, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  // The move would end at 4 GiB + 18. The return value is the same as for the valid position
  // above, so the error is what marks this one as refused.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Both handles share everything, so they can be open side by side and the refusals come from the
// access each was opened with.
TEST(FileIo, AccessIsChecked) {
  TempMachine m;
  put_file(m.drive_c() / "f.txt", "abc");
  char buf[4];
  DWORD done = kUntouched;
  Handle reader(open(u"c:\\f.txt", GENERIC_READ, kShareAll, OPEN_EXISTING));
  EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A refused write also resets the count, so a caller that looks only at the count does not take
  // an old value for bytes written.
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(SetEndOfFile(reader.get()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Handle writer(open(u"c:\\f.txt", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
  EXPECT_FALSE(ReadFile(writer.get(), buf, 4, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(text(host_bytes(m.drive_c() / "f.txt")), "abc");
}

TEST(FileIo, OverlappedOffsetsAndAppendOnlyHandles) {
  TempMachine m;
  put_file(m.drive_c() / "f.txt", "0123456789");
  Handle h(open(u"c:\\f.txt", kRW, kShareAll, OPEN_EXISTING));
  OVERLAPPED ov{};
  // The handle's pointer is still 0; the offset given here takes its place, so "ab" replaces "23".
  ov.Offset = 2;
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h.get(), "ab", 2, &done, &ov));
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 4u);  // left after the bytes written
  // 10 is the size of the file. A plain read at the end succeeds with 0 bytes, but one that names
  // its offset fails with an error instead.
  ov.Offset = 10;
  char buf[4];
  EXPECT_FALSE(ReadFile(h.get(), buf, 4, &done, &ov));  // at the end with an offset
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);

  Handle appender(open(u"c:\\f.txt", FILE_APPEND_DATA, kShareAll, OPEN_EXISTING));
  ASSERT_TRUE(appender.valid());
  // Has no effect on where the byte goes: a handle with append access alone writes at the end, so
  // "Z" follows the ten bytes instead of replacing the "0".
  SetFilePointer(appender.get(), 0, nullptr, FILE_BEGIN);
  ASSERT_TRUE(WriteFile(appender.get(), "Z", 1, &done, nullptr));
  h.reset();
  appender.reset();
  EXPECT_EQ(text(host_bytes(m.drive_c() / "f.txt")), "01ab456789Z");
}

// Writing nothing succeeds with a count of 0 and must not cut the file at the pointer, which
// stands at 0 here; changing the size that way is left to SetEndOfFile.
TEST(FileIo, ZeroByteWriteKeepsTheFile) {
  TempMachine m;
  put_file(m.drive_c() / "f.txt", "abc");
  Handle h(open(u"c:\\f.txt", GENERIC_WRITE, 0, OPEN_EXISTING));
  DWORD done = kUntouched;
  ASSERT_TRUE(WriteFile(h.get(), "", 0, &done, nullptr));
  EXPECT_EQ(done, 0u);
  h.reset();
  EXPECT_EQ(text(host_bytes(m.drive_c() / "f.txt")), "abc");
}

// The flag makes the first open hold delete access, so later opens have to share deleting to get
// in. Closing the first does not remove the file while the second is open; the last close does.
TEST(FileIo, DeleteOnCloseRemovesTheFileWithItsLastHandle) {
  TempMachine m;
  Handle first(open(u"c:\\scratch.tmp", kRW, kShareAll, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE));
  ASSERT_TRUE(first.valid());
  // Shares reading and writing but not deleting, which is the one thing missing here.
  Handle unshared(open(u"c:\\scratch.tmp", GENERIC_READ, kShareRW, OPEN_EXISTING));
  EXPECT_FALSE(unshared.valid());  // the first holds delete access
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Handle second(open(u"c:\\scratch.tmp", GENERIC_READ, kShareAll, OPEN_EXISTING));
  ASSERT_TRUE(second.valid());
  first.reset();
  EXPECT_TRUE(fs::exists(m.drive_c() / "scratch.tmp"));
  second.reset();
  EXPECT_FALSE(fs::exists(m.drive_c() / "scratch.tmp"));
}

TEST(FileTimes, SetAndReadBackExactly) {
  TempMachine m;
  Handle h(open(u"c:\\t.txt", kRW, 0, CREATE_NEW));
  // A FILETIME counts 100-nanosecond steps from 1601 in two 32-bit halves. Both halves are
  // compared below, so rounding to whole seconds or losing the high half would show.
  const FILETIME written{0x69050000u, 0x01D5C036u};  // 2020-01-01 00:00:00 UTC
  const FILETIME created{0x12345670u, 0x01D00000u};
  // The null in the middle leaves the last access time out; the three times are set independently
  // of each other.
  ASSERT_TRUE(SetFileTime(h.get(), &created, nullptr, &written));
  FILETIME c{}, w{};
  ASSERT_TRUE(GetFileTime(h.get(), &c, nullptr, &w));
  EXPECT_EQ(w.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, written.dwHighDateTime);
  const FILETIME zero{0, 0};  // leaves the time as it is
  ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &zero));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"c:\\t.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);
  // The creation time is compared only where the host keeps extended attributes; the last write
  // time has to come back exactly on any host.
  if (host_keeps_xattrs(m.drive_c())) {
    EXPECT_EQ(c.dwLowDateTime, created.dwLowDateTime);
    EXPECT_EQ(c.dwHighDateTime, created.dwHighDateTime);
  }
  // This handle shares nothing, so it has to close before the reader can open the file.
  h.reset();
  Handle reader(open(u"c:\\t.txt", GENERIC_READ, kShareAll, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid());
  // The time given is the one the file already has, yet the call is refused: the handle's read
  // access decides, not whether anything would change.
  EXPECT_FALSE(SetFileTime(reader.get(), nullptr, nullptr, &written));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Handles, ClosedForeignAndWrongKindHandlesAreInvalid) {
  TempMachine m;
  HANDLE h = open(u"c:\\h.txt", kRW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindClose(h));  // a file is not a search
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD done = 0;
  // The refused FindClose must not have closed the file on its way, so the handle still has to
  // write.
  EXPECT_TRUE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The size query has no success flag, so it reports the closed handle through INVALID_FILE_SIZE
  // and the last error together.
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Neither value came from an open: a null handle and an arbitrary number must be looked up and
  // refused, not followed as pointers.
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x12345678)}) {
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // The current process and thread close as a no-op.
  EXPECT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1))));
  // -1 and -2 are the fixed pseudo-handles of the process and the thread. -1 is also
  // INVALID_HANDLE_VALUE, so closing the result of a failed open succeeds as well.
  EXPECT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2))));
}

// While a ScopedFailure lives, the call it names fails with the error it was given. Its scope is
// therefore part of the test: the first one ends before the same file is opened for real.
TEST(Handles, InjectedFailuresCarryTheirErrors) {
  TempMachine m;
  {
    vplat::ScopedFailure f("CreateFileW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(u"c:\\x.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // The injected failure has to strike before the file is created, as a real refusal would;
  // otherwise the CREATE_NEW below would find the file present.
  EXPECT_FALSE(fs::exists(m.drive_c() / "x.txt"));
  Handle h(open(u"c:\\x.txt", kRW, 0, CREATE_NEW));
  vplat::ScopedFailure f("WriteFile", ERROR_DISK_FULL);
  DWORD done = kUntouched;
  EXPECT_FALSE(WriteFile(h.get(), "abc", 3, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST(CreateFileA, TakesAnAnsiPath) {
  TempMachine m;
  Handle h(CreateFileA("c:\\caf\xE9.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(h.valid());
  // Asking through the wide name shows that byte E9 was taken as U+00E9. The query works although
  // h is still open and shares nothing.
  EXPECT_NE(GetFileAttributesW(u"c:\\caf\u00e9.txt"), INVALID_FILE_ATTRIBUTES);
}

// A link put where a file is written: a plain open follows it; with
// FILE_FLAG_OPEN_REPARSE_POINT the link itself is opened, its handle says so
// and writes nothing through it.
TEST(CreateFileW, OpensALinkAsItselfWhenAsked) {
  TempMachine m;
  const fs::path target = m.drive_c() / "target.txt";
  put_file(target, "kept");
  fs::create_symlink(target, m.drive_c() / "link.txt");

  BY_HANDLE_FILE_INFORMATION info{};
  {
    // Without the flag the open goes through the link, so the size of 4 is that of "kept" in the
    // target and the attributes show no link.
    Handle followed(open(u"c:\\link.txt", GENERIC_READ, kShareAll, OPEN_EXISTING));
    ASSERT_TRUE(followed.valid());
    ASSERT_TRUE(GetFileInformationByHandle(followed.get(), &info));
    EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(info.nFileSizeLow, 4u);
    EXPECT_EQ(info.nNumberOfLinks, 1u);
  }
  // CREATE_ALWAYS matters most here: emptying the file behind the link would destroy "kept", which
  // is compared after the loop. Each handle shares nothing and closes at the end of its pass, so
  // the next open is not refused.
  for (const DWORD disposition : {OPEN_ALWAYS, OPEN_EXISTING, CREATE_ALWAYS}) {
    SCOPED_TRACE(disposition);
    Handle link(open(u"c:\\link.txt", GENERIC_WRITE, 0, disposition, FILE_FLAG_OPEN_REPARSE_POINT));
    ASSERT_TRUE(link.valid());
    ASSERT_TRUE(GetFileInformationByHandle(link.get(), &info));
    EXPECT_NE(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    DWORD done = kUntouched;
    EXPECT_FALSE(WriteFile(link.get(), "xyz", 3, &done, nullptr));
  }
  EXPECT_EQ(text(host_bytes(target)), "kept");
  // The link itself occupies the name, so CREATE_NEW finds something there and makes nothing.
  EXPECT_EQ(open(u"c:\\link.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  // A file that is not a link opens as usual with the flag; its hard links are counted.
  fs::create_hard_link(target, m.drive_c() / "second.txt");
  Handle plain(open(u"c:\\target.txt", GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT));
  ASSERT_TRUE(plain.valid());
  ASSERT_TRUE(GetFileInformationByHandle(plain.get(), &info));
  EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  // target.txt and second.txt are two names of one file. The symbolic link adds nothing to the
  // count, as the 1 reported earlier shows.
  EXPECT_EQ(info.nNumberOfLinks, 2u);
  // The handle is valid, so the error must name the missing result buffer and not the handle.
  EXPECT_FALSE(GetFileInformationByHandle(plain.get(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
