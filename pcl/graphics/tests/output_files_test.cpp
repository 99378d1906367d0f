// Files, temporary names, directory creation and WritePrinter pieces.
#include <set>

#include "byte_compare.h"
#include "output/files.h"
#include "output_fixture.h"

namespace {

using namespace output_test;
using namespace vorlgfx;

using FilesTest = OutputTest;

bool IsDirectory(const char16_t* path) {
  const DWORD a = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit among them, so without the first
  // test a missing path would pass as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, DirectoryPathsAreMadeOneLevelAtATime) {
  struct Case {
    const char16_t* path;
    std::vector<const char16_t*> made;
  };
  // Each case lists every level the walk must leave behind. In the second, the forward slash ends
  // a level just as a backslash does, so b is made inside c:\a. In the third, the doubled
  // backslash adds no empty level between q and r.
  const Case cases[] = {
      {u"C:\\x\\y\\", {u"C:\\x", u"C:\\x\\y"}},
      // The yen sign ends a level of the walk; the file system takes it as
      // part of a name.
      {u"c:\\a/b\u00A5c", {u"c:\\a", u"c:\\a\\b", u"c:\\a\\b\u00A5c"}},
      {u"c:\\q\\\\r", {u"c:\\q", u"c:\\q\\r"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.path));
    EXPECT_EQ(CreateDirectoryPath(resources_, k.path), kDirectoryReady);
    for (const char16_t* d : k.made) EXPECT_TRUE(IsDirectory(d)) << vplat::to_utf8(d);
    // Again: every directory is there already.
    EXPECT_EQ(CreateDirectoryPath(resources_, k.path), kDirectoryReady);
  }
  // An empty path has no level to make and counts as ready.
  EXPECT_EQ(CreateDirectoryPath(resources_, u""), kDirectoryReady);
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(FilesTest, ADirectoryThatCannotBeMadeAsksTheUser) {
  struct Case {
    int answer;
    int result;
  };
  for (const Case& k : {Case{IDOK, kDirectoryGoOn}, Case{IDCANCEL, kDirectoryCancel}}) {
    // The boxes of the previous case would otherwise be counted in this one's size check.
    vplat::clear_message_boxes();
    vplat::answer_message_boxes({k.answer});
    vplat::ScopedFailure f("CreateDirectoryW", ERROR_ACCESS_DENIED);
    // Two levels are missing here, so a walk that went on after the first refusal would ask a
    // second time.
    EXPECT_EQ(CreateDirectoryPath(resources_, u"c:\\denied\\deeper"), k.result);
    const auto boxes = vplat::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);  // the first failure ends the walk
    EXPECT_EQ(boxes[0].caption, u"\u8B66\u544A");
    EXPECT_EQ(boxes[0].text, u"The folder for the copy of the job cannot be created. Click OK to print without the "
                             u"copy, or Cancel to cancel the job.");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONWARNING | MB_OKCANCEL));
  }
}

TEST_F(FilesTest, TemporaryNamesAreFreshKvpFilesOfTheTemporaryDirectory) {
  WCHAR a[MAX_PATH], b[MAX_PATH];
  ASSERT_EQ(MakeTempFileName(a), 1);
  // The first file is still there when the second name is asked for, so the two must differ.
  ASSERT_EQ(MakeTempFileName(b), 1);
  const std::u16string first(a), second(b);
  EXPECT_NE(first, second);
  // A search backwards from position 0 can match only at the very start, which makes this a prefix
  // test: the directory, a backslash, then KVP.
  EXPECT_EQ(first.rfind(std::u16string(vplat::kTempDirectory) + u"\\KVP", 0), 0u) << vplat::to_utf8(first);
  EXPECT_EQ(MakeTempFileName(nullptr), 0);
}

TEST_F(FilesTest, WithoutAnyDirectoryTheFallbackIsStillAFileOfItsOwn) {
  vplat::ScopedFailure f("GetTempFileNameW", ERROR_ACCESS_DENIED);
  std::set<std::u16string> names;
  for (int i = 0; i < 3; ++i) {
    WCHAR name[MAX_PATH];
    ASSERT_EQ(MakeTempFileName(name), 1);
    names.insert(name);
    EXPECT_NE(std::u16string(name), u"c:\\kvrmq.tmp");
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // made, so no one else takes it
  }
  // The set merges equal names, so a size of 3 means that no call repeated an earlier one.
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(FilesTest, WritePrinterPiecesThatComeBackShortFailWithNothingReported) {
  HANDLE job = StartGdiJob();
  std::vector<std::uint8_t> bytes(kWritePrinterPiece, 0x55);
  // The limit is one byte less than a piece, so the single piece written below cannot be taken
  // whole.
  ASSERT_TRUE(vplat::set_machine_fact("SpoolFileLimit", std::to_string(kWritePrinterPiece - 1)));
  // Starts at a value other than zero, so the 0 expected below must have been stored by the call
  // itself.
  DWORD written = 7;
  EXPECT_EQ(WritePrinterChunked(job, bytes.data(), kWritePrinterPiece, &written), 0);
  EXPECT_EQ(written, 0u);
  // A null printer handle and a null buffer each fail, even for a single byte.
  EXPECT_EQ(WritePrinterChunked(nullptr, bytes.data(), 1, &written), 0);
  EXPECT_EQ(WritePrinterChunked(job, nullptr, 1, &written), 0);
}

TEST_F(FilesTest, FileHandlesFollowTheirFlags) {
  HANDLE f = OpenFileHandle(u"c:\\data.bin", kOpenCreateNew);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // No sharing: a second open of the same file fails while the first lives.
  EXPECT_EQ(OpenFileHandle(u"c:\\data.bin", kOpenReadOnly), INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_EQ(WriteFileHandle(f, "abcdef", 6, &n), 1);
  EXPECT_EQ(n, 6u);
  // The result is the new position, so a failed seek needs a value no position can have: -1, as
  // checked below.
  EXPECT_EQ(SeekFileHandle(f, 2), 2);
  char buf[8] = {};
  // Eight bytes are asked for but only four remain after offset 2 of the six written. The short
  // read still succeeds, and n tells how much of buf is valid.
  EXPECT_EQ(ReadFileHandle(f, buf, 8, &n), 1);
  EXPECT_EQ(std::string(buf, n), "cdef");
  EXPECT_EQ(CloseFileHandle(f), 1);
  // Closing the same handle again is reported as a failure.
  EXPECT_EQ(CloseFileHandle(f), 0);
  EXPECT_EQ(OpenFileHandle(nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(SeekFileHandle(INVALID_HANDLE_VALUE, 0), -1);
  // Opened without kOpenCreateNew the file keeps its bytes.
  f = OpenFileHandle(u"c:\\data.bin", kOpenReadOnly);
  EXPECT_EQ(ReadFileHandle(f, buf, 8, &n), 1);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(WriteFileHandle(f, "x", 1, &n), 0);  // read only
  CloseFileHandle(f);
}

}  // namespace

#include "job/job_copy_file.h"

namespace {

TEST_F(FilesTest, TheCopyFileNameFollowsOneBackslashAndStaysInItsFolder) {
  ASSERT_TRUE(CreateDirectoryW(u"c:\\copies", nullptr));
  struct Case {
    const char16_t* dir;
    const char16_t* name;
    const char16_t* path;  // null: no copy
  };
  const Case cases[] = {
      {u"c:\\copies", u"job", u"c:\\copies\\job.vqd"},
      {u"c:\\copies\\", u"job", u"c:\\copies\\job.vqd"},
      {u"c:\\copies", u"..\\windows\\win", nullptr},
      {u"c:\\copies", u"sub/job", nullptr},
      {u"c:\\copies", u"d:job", nullptr},
      {u"c:\\copies", u"..", nullptr},
      {u"c:\\copies", u"", nullptr},
      {u"", u"job", nullptr},
      {u"c:\\copies\\..\\windows", u"job", nullptr},
      {u"c:\\copies\\..", u"job", nullptr},
      {u"copies", u"job", nullptr},
      {u"\\\\.\\pipe\\spool", u"job", nullptr},
      {u"\\\\?\\c:\\copies", u"job", nullptr},
      {u"\\\\server\\share", u"job", u"\\\\server\\share\\job.vqd"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(vplat::to_utf8(k.dir) + " + " + vplat::to_utf8(k.name));
    std::u16string path;
    EXPECT_EQ(JobCopyFilePath(k.dir, k.name, path), k.path != nullptr);
    if (k.path) {
      // Letter case is ignored, so only the path's spelling has to match.
      EXPECT_TRUE(vplat::equal_nocase(path, k.path)) << vplat::to_utf8(path);
    }
  }
}

}  // namespace
