// Calls on names: attributes, delete, copy, move, directories, the current
// directory and full path names.
#include <gtest/gtest.h>

#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Puts the current directory back after a test that moves it.
class CurrentDirectory : public ::testing::Test {
 protected:
  void TearDown() override { SetCurrentDirectoryW(u"c:\\"); }
  TempMachine m;
};

TEST(Attributes, OfFilesAndDirectories) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "dir");
  // The temporary Handle closes at the end of the statement, so the file is no longer open when
  // its attributes are read. A file created as NORMAL reports ARCHIVE instead.
  Handle(open(u"c:\\new.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"c:\\new.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\DIR"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"c:\\dir\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("c:\\new.txt"), FILE_ATTRIBUTE_ARCHIVE);

  // A missing last component gives file not found, and a missing parent gives path not found. A
  // trailing backslash is accepted on the directory above but makes a file's name invalid.
  EXPECT_EQ(GetFileAttributesW(u"c:\\missing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"c:\\missing\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"c:\\new.txt\\"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  put_file(m.drive_c() / "five.bin", "12345");
  ASSERT_TRUE(GetFileAttributesExW(u"c:\\five.bin", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // GetFileExMaxInfoLevel is the upper bound of the enumeration, not a level that can be queried.
  EXPECT_FALSE(GetFileAttributesExW(u"c:\\five.bin", GetFileExMaxInfoLevel, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Attributes, ReadOnlyFilesRefuseWritingAndDeleting) {
  TempMachine m;
  put_file(m.drive_c() / "ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(u"c:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  // Masked, so the check holds whichever other attribute bits are set.
  EXPECT_EQ(GetFileAttributesW(u"c:\\ro.txt") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  // These dispositions all accept an existing file, and sharing is wide open, so the read-only
  // attribute is what refuses the write.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
    SCOPED_TRACE(disposition);
    Handle h(open(u"c:\\ro.txt", GENERIC_WRITE, kShareAll, disposition));
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_TRUE(Handle(open(u"c:\\ro.txt", GENERIC_READ, kShareAll, OPEN_EXISTING)).valid());
  EXPECT_FALSE(DeleteFileW(u"c:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Shows that the refused CREATE_ALWAYS did not empty the file before failing.
  EXPECT_EQ(text(host_bytes(m.drive_c() / "ro.txt")), "keep");

  ASSERT_TRUE(SetFileAttributesW(u"c:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  // Setting NORMAL clears the read-only bit and reads back as NORMAL itself, not as ARCHIVE like a
  // newly created file. Only then can the file be deleted.
  EXPECT_EQ(GetFileAttributesW(u"c:\\ro.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(u"c:\\ro.txt"));
}

TEST(Attributes, HiddenFilesAreReplacedOnlyWithTheSameAttributes) {
  TempMachine m;
  // The hidden and system bits checked below can't be kept on a host without extended attributes,
  // so the test is skipped there.
  if (!host_keeps_xattrs(m.drive_c())) GTEST_SKIP() << "the host file system keeps no extended attributes";
  Handle(open(u"c:\\h.dat", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(u"c:\\h.dat"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // CREATE_ALWAYS on an existing hidden file must name the hidden attribute again. NORMAL leaves
  // it out and is refused; the same call with HIDDEN succeeds.
  Handle plain(open(u"c:\\h.dat", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(plain.valid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Handle same(open(u"c:\\h.dat", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(same.valid());
  // The handle was opened with no sharing, so it is closed before the attributes are changed by
  // name.
  same.reset();
  ASSERT_TRUE(SetFileAttributesW(u"c:\\h.dat", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY));
  // Setting attributes replaces the whole set, so HIDDEN and ARCHIVE are gone.
  EXPECT_EQ(GetFileAttributesW(u"c:\\h.dat"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY);
}

TEST(DeleteFileW, Errors) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "dir");
  // The last row climbs above the drive's root towards machine.db, which is kept in the machine's
  // root directory. It must fail, and the check after the loop makes sure that file is still
  // there.
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"c:\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"c:\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
      {u"c:\\dir", ERROR_ACCESS_DENIED},
      {u"c:\\..\\machine.db", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.path));
    EXPECT_FALSE(DeleteFileW(k.path));
    EXPECT_EQ(GetLastError(), k.error);
  }
  EXPECT_TRUE(fs::exists(m.root() / "machine.db"));
}

TEST(MoveFileW, RenamesAndReplacesOnlyWhenAsked) {
  TempMachine m;
  put_file(m.drive_c() / "a.txt", "A");
  put_file(m.drive_c() / "b.txt", "B");
  // The plain move never replaces an existing target. The flag in the next call allows it, and
  // b.txt then holds "A".
  EXPECT_FALSE(MoveFileW(u"c:\\a.txt", u"c:\\b.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExW(u"c:\\a.txt", u"c:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(m.drive_c() / "a.txt"));
  EXPECT_EQ(text(host_bytes(m.drive_c() / "b.txt")), "A");

  ASSERT_TRUE(MoveFileW(u"c:\\b.txt", u"c:\\C.TXT"));
  EXPECT_TRUE(fs::exists(m.drive_c() / "C.TXT"));
  // A change of case only renames.
  ASSERT_TRUE(MoveFileW(u"c:\\C.TXT", u"c:\\c.txt"));
  // Looks at the host's own names, where the two spellings are different entries, to prove that
  // the stored name really changed.
  EXPECT_TRUE(fs::exists(m.drive_c() / "c.txt"));
  EXPECT_FALSE(fs::exists(m.drive_c() / "C.TXT"));

  // A missing source is reported as file not found, a missing target directory as path not found.
  EXPECT_FALSE(MoveFileW(u"c:\\missing.txt", u"c:\\d.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileW(u"c:\\c.txt", u"c:\\no\\d.txt"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(u"c:\\c.txt", u"c:\\d.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

  // A directory moves with all it holds, so inner must turn up under the new name.
  fs::create_directories(m.drive_c() / "olddir" / "inner");
  ASSERT_TRUE(MoveFileW(u"c:\\olddir", u"c:\\newdir"));
  EXPECT_TRUE(fs::is_directory(m.drive_c() / "newdir" / "inner"));
}

TEST(MoveFileW, OpenFilesStayWhereTheyAre) {
  TempMachine m;
  put_file(m.drive_c() / "src.txt", "S");
  put_file(m.drive_c() / "dst.txt", "D");
  {
    // This handle shares reading but not deleting, and a rename needs delete sharing, so the
    // source can't move while it is open.
    Handle h(open(u"c:\\src.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_FALSE(MoveFileW(u"c:\\src.txt", u"c:\\moved.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  {
    // Delete sharing does not help on the target side: a file that is open can't be replaced, and
    // the error is access denied, not a sharing violation.
    Handle h(open(u"c:\\dst.txt", GENERIC_READ, kShareAll, OPEN_EXISTING));
    EXPECT_FALSE(MoveFileExW(u"c:\\src.txt", u"c:\\dst.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // A file opened with delete sharing moves, and deleting it on close follows it.
  Handle h(open(u"c:\\src.txt", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE));
  ASSERT_TRUE(MoveFileW(u"c:\\src.txt", u"c:\\moved.txt"));
  // Closing the handle triggers the delete, which must hit moved.txt, the file's present name, and
  // not the name it was opened by.
  h.reset();
  EXPECT_FALSE(fs::exists(m.drive_c() / "moved.txt"));
  EXPECT_EQ(text(host_bytes(m.drive_c() / "dst.txt")), "D");
}

TEST(CopyFileW, CopiesBytesTimeAndAttributes) {
  TempMachine m;
  // The length of 4 is needed because the first byte is zero; without it the string would end
  // there and be empty.
  put_file(m.drive_c() / "src.bin", std::string("\x00\x01\x02\xFF", 4));
  Handle h(open(u"c:\\src.bin", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
  // The low 32 bits come first, then the high 32 bits. Only the last-write time is set below, as
  // the two null arguments leave the other times alone.
  const FILETIME when{0x69050000u, 0x01D5C036u};
  ASSERT_TRUE(SetFileTime(h.get(), nullptr, nullptr, &when));
  // The write handle is closed before the file turns read-only and before the copy looks at its
  // time.
  h.reset();
  ASSERT_TRUE(SetFileAttributesW(u"c:\\src.bin", FILE_ATTRIBUTE_READONLY));

  // TRUE means fail if the target exists. It doesn't yet, so the copy goes through and takes over
  // the read-only bit that a later check relies on.
  ASSERT_TRUE(CopyFileW(u"c:\\src.bin", u"c:\\dst.bin", TRUE));
  EXPECT_EQ(host_bytes(m.drive_c() / "dst.bin"), host_bytes(m.drive_c() / "src.bin"));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"c:\\dst.bin", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, when.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, when.dwHighDateTime);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);

  put_file(m.drive_c() / "other.bin", "o");
  // The same target fails in two ways: with TRUE because it exists, with FALSE because the copied
  // read-only bit forbids overwriting.
  EXPECT_FALSE(CopyFileW(u"c:\\other.bin", u"c:\\dst.bin", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFileW(u"c:\\other.bin", u"c:\\dst.bin", FALSE));  // read-only target
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CopyFileW(u"c:\\missing.bin", u"c:\\x.bin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Copying a file onto itself must fail before the target is emptied, or the "o" checked below
  // would be lost.
  EXPECT_FALSE(CopyFileW(u"c:\\other.bin", u"c:\\other.bin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(text(host_bytes(m.drive_c() / "other.bin")), "o");
}

TEST(Directories, CreateAndRemove) {
  TempMachine m;
  ASSERT_TRUE(CreateDirectoryW(u"c:\\DEBUG_LOG", nullptr));
  // Only the last component is created, so DEBUG_LOG has to exist first; c:\a\b\c below fails for
  // want of its parents. A trailing backslash is accepted.
  ASSERT_TRUE(CreateDirectoryA("c:\\DEBUG_LOG\\WIN2000\\", nullptr));
  EXPECT_TRUE(fs::is_directory(m.drive_c() / "DEBUG_LOG" / "WIN2000"));
  // Names match without regard to case, so debug_log already exists.
  EXPECT_FALSE(CreateDirectoryW(u"c:\\debug_log", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"c:\\a\\b\\c", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryW(u"\\\\server\\share\\dir", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);

  // This file serves two checks: it keeps WIN2000 from being removed, and it is itself a target
  // that is not a directory. It must be deleted before the final removal can succeed.
  put_file(m.drive_c() / "DEBUG_LOG" / "WIN2000" / "log.txt", "x");
  EXPECT_FALSE(RemoveDirectoryW(u"c:\\DEBUG_LOG\\WIN2000"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(u"c:\\DEBUG_LOG\\WIN2000\\log.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryW(u"c:\\nothing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectoryW(u"c:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(DeleteFileW(u"c:\\DEBUG_LOG\\WIN2000\\log.txt"));
  EXPECT_TRUE(RemoveDirectoryW(u"c:\\DEBUG_LOG\\WIN2000"));
  EXPECT_FALSE(fs::exists(m.drive_c() / "DEBUG_LOG" / "WIN2000"));
}

TEST(GetShortPathNameW, ThePathAsGivenWhenItExists) {
  TempMachine m;
  fs::create_directories(m.drive_c() / "Long Directory Name");
  WCHAR buf[MAX_PATH];
  const std::u16string given = u"c:\\long directory name\\";
  // On success the result leaves out the terminator, here 23 characters. A buffer of 23 has no
  // room for it, so the later call returns the 24 needed.
  EXPECT_EQ(GetShortPathNameW(given.c_str(), buf, MAX_PATH), given.size());
  // The path comes back in the caller's spelling, not in the mixed case of the directory on the
  // host.
  EXPECT_EQ(std::u16string(buf), given);
  EXPECT_EQ(GetShortPathNameW(given.c_str(), buf, static_cast<DWORD>(given.size())), given.size() + 1);
  EXPECT_EQ(GetShortPathNameW(u"c:\\missing\\", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(CurrentDirectory, RelativePathsFollowIt) {
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 3u);
  EXPECT_EQ(std::u16string(buf), u"c:\\");
  ASSERT_TRUE(CreateDirectoryW(u"c:\\work", nullptr));
  // The directory was created as work, but the caller's spelling is kept and the trailing
  // backslash dropped, giving C:\Work with 7 characters.
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work\\"));
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Work");

  // Too small: the size needed with the terminator, nothing written.
  WCHAR small[7] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetCurrentDirectoryW(7, small), 8u);
  EXPECT_EQ(small[0], u'#');
  // A size of 0 with no buffer is a valid way to ask for the size needed.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 8u);

  Handle(open(u"rel.txt", GENERIC_WRITE, 0, CREATE_NEW));
  EXPECT_TRUE(fs::exists(m.drive_c() / "work" / "rel.txt"));
  // The directory also holds rel.txt, yet the error is a sharing violation and not "not empty":
  // being the current directory is what gets reported.
  EXPECT_FALSE(RemoveDirectoryW(u"c:\\work"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  put_file(m.drive_c() / "file.txt", "x");
  EXPECT_FALSE(SetCurrentDirectoryW(u"c:\\file.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryW(u"c:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Neither failed call moved the current directory; it still has the 7 characters of C:\Work.
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
}

TEST_F(CurrentDirectory, FullPathNames) {
  ASSERT_TRUE(CreateDirectoryW(u"c:\\work", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\work"));
  // Relative rows build on c:\work, set above. So ..\b becomes c:\b, and c:z lands in c:\work
  // while d:z starts at the root of d:. Going up stops at the drive's root, or at the share for a
  // network path. Trailing dots and spaces are dropped, and the files need not exist.
  struct Case {
    const char16_t* in;
    const char16_t* out;
    const char16_t* file_part;  // null: none
  } cases[] = {
      {u"a.txt", u"c:\\work\\a.txt", u"a.txt"},
      {u"..\\b", u"c:\\b", u"b"},
      {u"\\x\\y", u"c:\\x\\y", u"y"},
      {u"c:z", u"c:\\work\\z", u"z"},
      {u"d:z", u"d:\\z", u"z"},
      {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c", u"c"},
      {u"c:/a/b/", u"c:\\a\\b\\", nullptr},
      {u"c:\\..\\..\\x", u"c:\\x", u"x"},
      {u"c:\\name. .", u"c:\\name", u"name"},
      {u"c:\\", u"c:\\", nullptr},
      {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b", u"b"},
      {u"*.tmp", u"c:\\work\\*.tmp", u"*.tmp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.in));
    WCHAR buf[MAX_PATH];
    // Starts as a non-null dummy, so a null afterwards proves that the call itself cleared it when
    // the path has no file part.
    LPWSTR part = reinterpret_cast<LPWSTR>(1);
    const std::u16string want(k.out);
    EXPECT_EQ(GetFullPathNameW(k.in, MAX_PATH, buf, &part), want.size());
    EXPECT_EQ(std::u16string(buf), want);
    if (k.file_part)
      EXPECT_EQ(part ? std::u16string(part) : u"(null)", std::u16string(k.file_part));
    else
      EXPECT_EQ(part, nullptr);
    // A buffer of exactly the text's length lacks room for the terminator. For c:\b that is 4
    // characters, and the call returns 5. The file part pointer is optional and may be null.
    EXPECT_EQ(GetFullPathNameW(k.in, static_cast<DWORD>(want.size()), buf, nullptr), want.size() + 1);
  }
  WCHAR buf[8];
  EXPECT_EQ(GetFullPathNameW(u"", 8, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

}  // namespace
