// The small shared routines of vorlgfx: block resizing, bounded text
// copies, the driver directory and the model's files in it, the white-only
// filter and the release of a loaded module.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "settings_fixture.h"
#include "util/copies.h"
#include "util/driver_files.h"
#include "util/loaded_module.h"
#include "util/pixel_rows.h"
#include "vplat/fault.h"
#include "vplat/module_services.h"

namespace vorlgfx::testing {
namespace {

using vtest::Bytes;
using vtest::hex;

// Checks the helpers against exact bytes, strings and reference counts, mostly through tables of
// cases that run under a trace naming the input. The heap tests build a block with BlockOf, pass
// it to the routine and read it back with BytesOf, and take a GlobalSize of 0 as the sign of a
// freed block. Tests that need a printer or a loaded DLL run on SampleSettingsTest, which supplies
// printer_ and ui_. Failures are injected by a ScopedFailure object and last as long as it lives,
// so its position within a test matters.
const std::u16string kDriverDir = std::u16string(vplat::kDriverDirectory) + u"\\";

// A GlobalAlloc block holding `bytes`.
void* BlockOf(const Bytes& bytes) {
  // GMEM_FIXED returns the address itself, so the bytes can be written without GlobalLock.
  void* block = GlobalAlloc(GMEM_FIXED, bytes.size());
  if (block) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// Returns a copy, which stays valid after the block is freed; `size` must not exceed the
// allocation.
Bytes BytesOf(const void* block, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(block);
  return Bytes(p, p + size);
}

TEST(ResizeGlobalBlock, KeepsTheFirstBytesAndZeroesTheRest) {
  struct Case {
    std::size_t new_size;
    Bytes expected;
  };
  // Shrinking, keeping and growing a block of 6: size 4 drops 05 06, size 9 appends three zero
  // bytes.
  const Case cases[] = {
      {4, hex("01 02 03 04")},
      {6, hex("01 02 03 04 05 06")},
      {9, hex("01 02 03 04 05 06  00 00 00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_size);
    void* old = BlockOf(hex("01 02 03 04 05 06"));
    ASSERT_NE(old, nullptr);
    void* block = ResizeGlobalBlock(old, 6, c.new_size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), c.new_size);
    EXPECT_BYTES_EQ(c.expected, BytesOf(block, c.new_size));
    // This holds for the unchanged size 6 as well, so a caller may use only the returned pointer
    // afterwards.
    EXPECT_EQ(GlobalSize(old), 0u) << "the old block is freed";
    GlobalFree(block);
  }
}

TEST(ResizeGlobalBlock, AFailedAllocationKeepsTheOldBlock) {
  void* old = BlockOf(hex("0A 0B 0C"));
  ASSERT_NE(old, nullptr);
  {
    // The old block has to exist before this line, because BlockOf allocates through GlobalAlloc
    // too.
    vplat::ScopedFailure no_memory("GlobalAlloc");
    EXPECT_EQ(ResizeGlobalBlock(old, 3, 64), nullptr);
  }
  // After a null result the caller still owns the old block, with its size and bytes intact, and
  // has to free it.
  EXPECT_EQ(GlobalSize(old), 3u);
  EXPECT_BYTES_EQ(hex("0A 0B 0C"), BytesOf(old, 3));
  EXPECT_EQ(GlobalFree(old), nullptr);
}

TEST(CopyWideTextBounded, CopiesAtMostNMinusOneAndZeroesTheField) {
  struct Case {
    const char16_t* source;
    std::size_t n;
    std::u16string field;  // all n characters afterwards; the field starts as "xxxxxx"
  };
  // The explicit length 6 keeps the embedded zeros, at which a plain literal would end. With n =
  // 4, "Letter Plus" becomes "Let" plus a terminator and "A4" is padded with two zeros, while the
  // characters from n on stay "x". A null source clears the field, and n = 0 writes nothing, not
  // even a terminator.
  const Case cases[] = {
      {u"Letter Plus", 4, std::u16string(u"Let\0xx", 6)},
      {u"A4", 4, std::u16string(u"A4\0\0xx", 6)},
      {u"abc", 4, std::u16string(u"abc\0xx", 6)},
      {nullptr, 3, std::u16string(u"\0\0\0xxx", 6)},
      {u"", 1, std::u16string(u"\0xxxxx", 6)},
      {u"abc", 0, u"xxxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n);
    std::u16string field = u"xxxxxx";
    CopyWideTextBounded(field.data(), c.source, c.n);
    EXPECT_EQ(field, c.field);
  }
}

TEST(CopyWideTextBounded, NeverReadsASourcePastTheField) {
  // Three characters without a terminator: the sanitizer build sees any read
  // behind them.
  auto source = std::make_unique<WCHAR[]>(3);
  // With n = 4 at most three characters may be read, so the terminator in `field` has to come from
  // the routine.
  std::memcpy(source.get(), u"abc", 3 * sizeof(WCHAR));
  WCHAR field[4];
  CopyWideTextBounded(field, source.get(), 4);
  EXPECT_EQ(std::u16string(field), u"abc");
}

TEST(DriverDirectoryOf, CutsAfterTheBackslashBeforeTheFirstDll) {
  struct Case {
    const char16_t* path;
    const char16_t* directory;
  };
  // The search ignores case and stops at the first match: in "c:\old.dll\3\vorlgfx.dll" the last
  // backslash before that match is the one after "c:", which leaves "c:\".
  const Case cases[] = {
      {u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\vorlgfx.dll",
       u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\"},
      {u"C:\\DRIVERS\\VORLGFX.DLL", u"C:\\DRIVERS\\"},
      {u"c:\\drivers\\VorlGfx.Dll", u"c:\\drivers\\"},
      {u"c:\\old.dll\\3\\vorlgfx.dll", u"c:\\"},  // the first ".DLL" counts
      {u"c:\\drivers\\vorlgfx.drv", u""},         // no ".DLL"
      {u"vorlgfx.dll", u""},                       // no backslash before it
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.path));
    EXPECT_EQ(DriverDirectoryOf(c.path), c.directory);
  }
}

// The sample printer of the PCL package, its model database beside its
// driver.
using DriverFilesTest = SampleSettingsTest;

TEST_F(DriverFilesTest, TheDriverDirectoryOfThePrinter) {
  EXPECT_EQ(GetDriverDirectory(printer_), kDriverDir);
  // The failure lasts to the end of the test, so the successful lookup has to come first.
  vplat::ScopedFailure no_driver("GetPrinterDriverW");
  EXPECT_EQ(GetDriverDirectory(printer_), u"");
}

TEST_F(DriverFilesTest, AFileNameStaysInTheDriverDirectory) {
  struct Case {
    const char16_t* name;
    std::u16string path;
  };
  // A parent step, a drive prefix, a bare ".." and an empty name each yield an empty path instead
  // of one outside the directory.
  const Case cases[] = {
      {u"VORLFAXC.DAT", kDriverDir + u"VORLFAXC.DAT"},
      {u"..\\vorlgfx.dll", u""},
      {u"c:evil.dll", u""},
      {u"..", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.name));
    EXPECT_EQ(DriverFilePath(printer_, c.name), c.path);
  }
}

TEST_F(DriverFilesTest, TheFilesTheModelNamesBySelector) {
  struct Case {
    int selector;
    std::u16string path;
  };
  const Case cases[] = {
      {4, kDriverDir + u"qelqce64.dll"},  // the colour engine
      {1, kDriverDir + u"VORLC35.QCD"},   // the data it is handed
      {3, kDriverDir + u"qelpk64.dll"},
      {14, u""},  // no such selector
      {-1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(GetModelFilePath(printer_, c.selector), c.path);
  }
  vplat::ScopedFailure no_driver("GetPrinterDriverW");
  EXPECT_EQ(GetModelFilePath(printer_, 4), u"");
}

TEST(WhiteOnlyRowFilter, OnlyWhiteStaysWhite) {
  // Two rows of two pixels, and a pixel behind them that is not touched.
  const Bytes source = hex("FF FF FF  FE FF FF    00 00 00  FF FF FF    10 20 30");
  Bytes out(source.size(), 0x77);
  // Two by two pixels cover 12 bytes, so the fifth pixel keeps its 0x77 fill. FE FF FF is one step
  // off white and already turns black.
  WhiteOnlyRowFilter(source.data(), out.data(), 2, 2);
  EXPECT_BYTES_EQ(hex("FF FF FF  00 00 00    00 00 00  FF FF FF    77 77 77"), out);
  Bytes in_place = source;
  // Source and destination may be the same buffer.
  WhiteOnlyRowFilter(in_place.data(), in_place.data(), 5, 1);
  EXPECT_BYTES_EQ(hex("FF FF FF  00 00 00    00 00 00  FF FF FF    00 00 00"), in_place);
}

struct ReleaseLog {
  std::vector<void*> calls;
  int answer = 0;
};

int RecordRelease(void* user_data) {
  auto* log = static_cast<ReleaseLog*>(user_data);
  log->calls.push_back(user_data);
  return log->answer;
}

// The package's user-interface DLL stands in for a module a job loads.
using LoadedModuleTest = SampleSettingsTest;

TEST_F(LoadedModuleTest, AReleasedModuleIsLetGoAndUnloaded) {
  // A null object counts as released and gives 1, the same answer as a module without a release
  // routine.
  EXPECT_EQ(ReleaseLoadedModule(nullptr), 1);
  const long before = vplat::module_reference_count(ui_);
  for (const bool with_release : {true, false}) {
    SCOPED_TRACE(with_release);
    WCHAR path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(ui_, path, MAX_PATH), 0u);
    ReleaseLog log;
    log.answer = 7;
    // ReleaseLoadedModule frees the object itself, so it must come from GlobalAlloc and not from
    // the stack or new.
    auto* object = static_cast<LoadedModule*>(GlobalAlloc(GPTR, sizeof(LoadedModule)));
    ASSERT_NE(object, nullptr);
    *object = LoadedModule{LoadLibraryW(path), with_release ? RecordRelease : nullptr, &log};
    // Loading the path of a DLL that is already loaded returns the same handle and only raises its
    // reference count, which makes the release measurable.
    ASSERT_EQ(object->module, ui_);
    EXPECT_EQ(vplat::module_reference_count(ui_), before + 1);
    // The release routine's own answer, 7 here, is passed through to the caller.
    EXPECT_EQ(ReleaseLoadedModule(object), with_release ? 7 : 1);
    EXPECT_EQ(log.calls, with_release ? std::vector<void*>{&log} : std::vector<void*>{});
    EXPECT_EQ(vplat::module_reference_count(ui_), before);
    EXPECT_EQ(GlobalSize(object), 0u) << "the object is freed";
  }
}

}  // namespace
}  // namespace vorlgfx::testing
