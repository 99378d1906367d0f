// Read-only and copy-on-write file mapping.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_compare.h"
#include "files_test_util.h"
#include "temp_machine.h"
#include "vplat/files.h"
#include "vplat/machine.h"

using namespace files_test;
using vplat::testing::TempMachine;

namespace {

// Tests file mapping calls by writing a known byte pattern to a file, mapping it and comparing the
// view with the same pattern made afresh. A view holds its file by itself, so several tests close
// the file and mapping handles first and then check what the view alone still blocks. Tables of
// bad arguments pair a call with the error it must set. GetLastError has to be read straight after
// the failing call, before another call can change it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// 70000 bytes: more than one 64 KiB granule.
std::vector<std::uint8_t> pattern() {
  // The i >> 8 term shifts each 256-byte block by one against the block before it: byte 0 is 0 and
  // byte 256 is 1, where i * 7 alone would give 0 for both.
  std::vector<std::uint8_t> v(70000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  return v;
}

class Mapping : public ::testing::Test {
 protected:
  // Runs before each test on that test's own machine, so a test may delete the file without
  // harming the next one.
  void SetUp() override { put_file(m.drive_c() / "model.ddd", pattern()); }

  // Maps the whole file and closes both handles; the view must outlive them.
  const std::uint8_t* map_and_close(DWORD share, DWORD view_access = FILE_MAP_READ) {
    // The checks here are EXPECT because ASSERT needs a function that returns void. A failed step
    // therefore runs on, and callers must check the returned view for null before reading it.
    HANDLE file = open(u"c:\\model.ddd", GENERIC_READ, share, OPEN_EXISTING);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    EXPECT_NE(mapping, nullptr);
    // A length of 0 maps from the offset to the end of the mapping, which itself took the file's
    // length from the 0, 0 size above.
    void* view = MapViewOfFile(mapping, view_access, 0, 0, 0);
    EXPECT_NE(view, nullptr);
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    return static_cast<const std::uint8_t*>(view);
  }

  TempMachine m;
};

TEST_F(Mapping, AViewOutlivesItsFileAndMappingHandles) {
  const std::uint8_t* view = map_and_close(FILE_SHARE_READ);
  ASSERT_NE(view, nullptr);
  const auto want = pattern();
  EXPECT_BYTES_EQ(want, std::span<const std::uint8_t>(view, want.size()));
  ASSERT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(Mapping, AMappedFileKeepsItsNameAndSize) {
  const std::uint8_t* view = map_and_close(kShareAll);
  ASSERT_NE(view, nullptr);
  // Both handles are closed and delete sharing was granted, so it is the view alone that refuses
  // the delete.
  EXPECT_FALSE(DeleteFileW(u"c:\\model.ddd"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  {
    Handle h(open(u"c:\\model.ddd", GENERIC_WRITE, kShareAll, CREATE_ALWAYS));
    EXPECT_FALSE(h.valid());
    EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
  }
  {
    // Opening for writing is allowed; what fails is the cut from 70000 bytes to 10, which would
    // take away bytes the view still shows.
    Handle h(open(u"c:\\model.ddd", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    SetFilePointer(h.get(), 10, nullptr, FILE_BEGIN);
    EXPECT_FALSE(SetEndOfFile(h.get()));
    EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
  }
  EXPECT_EQ(view[69999], pattern()[69999]);
  ASSERT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(DeleteFileW(u"c:\\model.ddd"));
}

TEST_F(Mapping, AViewKeepsTheShareModesOfItsFile) {
  const std::uint8_t* view = map_and_close(FILE_SHARE_READ);
  ASSERT_NE(view, nullptr);
  // The writer shares everything, but the view still carries the file's read-only sharing, so
  // write access conflicts until the view is unmapped.
  Handle writer(open(u"c:\\model.ddd", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
  EXPECT_FALSE(writer.valid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(UnmapViewOfFile(view));
  Handle later(open(u"c:\\model.ddd", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
  EXPECT_TRUE(later.valid());
}

TEST_F(Mapping, CopyOnWriteViewsLeaveTheFileAlone) {
  auto* view = const_cast<std::uint8_t*>(map_and_close(FILE_SHARE_READ, FILE_MAP_COPY));
  ASSERT_NE(view, nullptr);
  // Byte 0x125 is 4 in the pattern and becomes 0x22 in the view's private copy, while the file
  // read back below still holds the pattern.
  std::memcpy(view + 0x124, "\x11\x22\x33\x44", 4);
  EXPECT_EQ(view[0x125], 0x22);
  ASSERT_TRUE(UnmapViewOfFile(view));
  EXPECT_BYTES_EQ(pattern(), host_bytes(m.drive_c() / "model.ddd"));
}

TEST_F(Mapping, OffsetsAndSizes) {
  Handle file(open(u"c:\\model.ddd", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  HANDLE mapping = CreateFileMappingW(file.get(), nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const auto want = pattern();
  // The offset is exactly one 64 KiB granule, so the view covers the last 70000 - 65536 = 4464
  // bytes.
  auto* tail = static_cast<const std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  EXPECT_BYTES_EQ(std::span<const std::uint8_t>(want).subspan(65536),
                  std::span<const std::uint8_t>(tail, want.size() - 65536));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  auto* head = static_cast<const std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 16));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head[15], want[15]);
  EXPECT_TRUE(UnmapViewOfFile(head));

  // Each row breaks one rule. The second asks for 4465 bytes where 4464 remain, and the third uses
  // 131072, a multiple of 65536, so that alignment is not what fails.
  struct Case {
    const char* what;
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {"offset off the 64 KiB grid", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {"more bytes than the mapping", FILE_MAP_READ, 65536, 70000 - 65536 + 1, ERROR_ACCESS_DENIED},
      {"offset past the mapping", FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},
      {"write access to a read-only mapping", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"no access", 0, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(MapViewOfFile(mapping, k.access, 0, k.offset, k.bytes), nullptr);
    EXPECT_EQ(GetLastError(), k.error);
  }
  // No view is left at this point, and the closed handle must no longer be usable to make one.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Mapping, MappingsThatCannotBeMade) {
  put_file(m.drive_c() / "empty.bin", "");
  Handle empty(open(u"c:\\empty.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  Handle reader(open(u"c:\\model.ddd", GENERIC_READ, kShareAll, OPEN_EXISTING));
  Handle writer(open(u"c:\\model.ddd", GENERIC_WRITE, kShareAll, OPEN_EXISTING));
  // The table holds raw handles, so the three Handle objects above must live until the loop ends.
  // A size of 0 means the file's length, which leaves nothing to map for the empty file.
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect, size;
    DWORD error;
  } cases[] = {
      {"an empty file", empty.get(), PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {"beyond the file's end", reader.get(), PAGE_READONLY, 70001, ERROR_NOT_ENOUGH_MEMORY},
      {"a handle without read access", writer.get(), PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
      {"a writable mapping", reader.get(), PAGE_READWRITE, 0, ERROR_NOT_SUPPORTED},
      {"an image section", reader.get(), PAGE_READONLY | SEC_IMAGE, 0, ERROR_NOT_SUPPORTED},
      {"no protection", reader.get(), PAGE_NOACCESS, 0, ERROR_INVALID_PARAMETER},
      {"no file", INVALID_HANDLE_VALUE, PAGE_READONLY, 16, ERROR_INVALID_HANDLE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(CreateFileMappingW(k.file, nullptr, k.protect, 0, k.size, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), k.error);
  }
  // The mapping's size limits its views, not the file's: 101 bytes are refused although the file
  // has 70000.
  HANDLE part = CreateFileMappingA(reader.get(), nullptr, PAGE_READONLY, 0, 100, nullptr);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(MapViewOfFile(part, FILE_MAP_READ, 0, 0, 101), nullptr);
  EXPECT_TRUE(CloseHandle(part));
}

}  // namespace
