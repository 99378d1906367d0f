// Version information: VerQueryValueW over version blocks written out here,
// and GetFileVersionInfoW over a module that carries a version resource.
#include <gtest/gtest.h>

#include "byte_compare.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

using vplat::testing::TempMachine;

// Two languages, a text given without its last padding, "VarFileInfo" with
// two pairs.
const vtest::Bytes kTwoLanguages = vtest::hex(R"(
  10 01  34 00  00 00              # VS_VERSION_INFO: 272 bytes
  56 00 53 00 5F 00 56 00 45 00 52 00 53 00 49 00 4F 00 4E 00 5F 00 49 00 4E 00 46 00 4F 00 00 00
  00 00
  BD 04 EF FE  00 00 01 00  07 00 06 00  00 00 00 00  02 00 05 00  CE 0E 00 00
  3F 00 00 00  00 00 00 00  04 00 04 00  03 00 00 00  0A 00 00 00  00 00 00 00  00 00 00 00
  6C 00  00 00  01 00              # StringFileInfo: 108 bytes
  53 00 74 00 72 00 69 00 6E 00 67 00 46 00 69 00 6C 00 65 00 49 00 6E 00 66 00 6F 00 00 00
  20 00  00 00  01 00              #   04090000: 32 bytes
  30 00 34 00 30 00 39 00 30 00 30 00 30 00 30 00 00 00
  08 00  00 00  01 00  00 00       #     an empty key, no value
  28 00  00 00  01 00              #   040C04E4: 40 bytes
  30 00 34 00 30 00 43 00 30 00 34 00 45 00 34 00 00 00
  10 00  02 00  01 00              #     "PV" = "5"
  50 00 56 00 00 00
  35 00 00 00
  48 00  00 00  01 00              # VarFileInfo: 72 bytes
  56 00 61 00 72 00 46 00 69 00 6C 00 65 00 49 00 6E 00 66 00 6F 00 00 00
  00 00
  28 00  08 00  00 00              #   Translation: two pairs
  54 00 72 00 61 00 6E 00 73 00 6C 00 61 00 74 00 69 00 6F 00 6E 00 00 00
  00 00
  09 04 00 00  0C 04 E4 04
)");

// One lookup for each kind of entry: the root's fixed block, a binary value and a text. The unit
// of the length follows the kind, bytes for the first two and characters for the text, so the
// three length checks can't be compared with each other.
TEST(VersionInfo, ValuesAreFoundByPathWithoutRegardToCase) {
  const void* block = kTwoLanguages.data();
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block, u"\\", &value, &length));
  // VS_FIXEDFILEINFO is 13 DWORDs, so 13 * 4 = 52 bytes.
  EXPECT_EQ(52u, length);
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
  EXPECT_EQ(0x00060007u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00050002u, fixed->dwProductVersionMS);
  // The block holds CE 0E 00 00 here, read low byte first: 0x0ECE = 3790.
  EXPECT_EQ(3790u, fixed->dwProductVersionLS);
  EXPECT_EQ(VFT2_DRV_PRINTER, fixed->dwFileSubtype);

  ASSERT_TRUE(VerQueryValueW(block, u"\\VarFileInfo\\Translation", &value, &length));
  // Two pairs of two WORDs make 8 bytes. Words 0 and 2 are the languages, words 1 and 3 the code
  // pages: the last bytes, E4 04, read as 0x04E4 = 1252.
  ASSERT_EQ(8u, length);
  EXPECT_EQ(0x0409, static_cast<const WORD*>(value)[0]);
  EXPECT_EQ(0x040C, static_cast<const WORD*>(value)[2]);
  EXPECT_EQ(1252, static_cast<const WORD*>(value)[3]);

  // The block spells these keys "StringFileInfo", "040C04E4" and "PV"; the lower-case path must
  // reach the same text.
  ASSERT_TRUE(VerQueryValueW(block, u"\\stringfileinfo\\040c04e4\\pv", &value, &length));
  EXPECT_EQ(2u, length);  // characters with the terminator
  EXPECT_EQ(u"5", std::u16string(static_cast<const char16_t*>(value)));

  // Three ways to miss: a language table that isn't there, a table that is there but holds only an
  // entry with an empty key, and an unknown name directly under the root.
  struct Missing {
    const char16_t* path;
  } missing[] = {{u"\\StringFileInfo\\040904B0\\PV"}, {u"\\StringFileInfo\\04090000\\PV"}, {u"\\Nothing"}};
  for (const Missing& m : missing) {
    SCOPED_TRACE(vplat::to_utf8(m.path));
    EXPECT_FALSE(VerQueryValueW(block, m.path, &value, &length));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  }
}

TEST(VersionInfo, DamagedBlocksAreRefusedNotReadBeyond) {
  // Offsets count from the start of the block, and each case replaces one byte. VarFileInfo starts
  // at 0xC8; cut from 72 to 64 bytes it ends at 0x108, while Translation runs from 0xE8 for 40
  // bytes to 0x110. PV starts at 0xB8, so 0xBA is the low byte of its value length. A change to
  // kTwoLanguages moves these offsets.
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {
      {"a child longer than its parent", 0xC8, 0x40},    // VarFileInfo ends before Translation
      {"a value beyond its block", 0xBA, 0x40},          // PV says 64 characters
      {"a type other than text or binary", 0xEC, 0x07},  // Translation's type
      {"another root", 0x06, 0x57},                      // "WS_VERSION_INFO"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so damage doesn't add up and the shared block stays whole for
    // other tests.
    vtest::Bytes damaged = kTwoLanguages;
    damaged[c.offset] = c.value;
    void* value = nullptr;
    UINT length = 0;
    // Each case harms one branch or the root, so the two lookups are joined: one refusal is enough
    // to make the result false.
    const bool found = VerQueryValueW(damaged.data(), u"\\VarFileInfo\\Translation", &value, &length) &&
                       VerQueryValueW(damaged.data(), u"\\StringFileInfo\\040C04E4\\PV", &value, &length);
    EXPECT_FALSE(found);
  }
}

TEST(VersionInfo, AModulesVersionResourceIsCopiedWhole) {
  TempMachine machine;
  std::string error;
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_ENTRY_MODULE, u"c:\\drv\\tamsfr.kpl", &error)) << error;
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_PLAIN_MODULE, u"c:\\drv\\plain.dll", &error)) << error;
  // Starts non-zero so that the check for 0 below proves the call wrote to it.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(u"c:\\drv\\tamsfr.kpl", &handle);
  ASSERT_GT(size, 52u);
  EXPECT_EQ(0u, handle);
  std::vector<std::uint8_t> data(size);
  // One byte short must fail outright, with no cut copy reported as success.
  EXPECT_FALSE(GetFileVersionInfoW(u"c:\\drv\\tamsfr.kpl", 0, size - 1, data.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  ASSERT_TRUE(GetFileVersionInfoW(u"c:\\drv\\tamsfr.kpl", 0, size, data.data()));

  // The path a driver takes: the first translation names the texts.
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), u"\\VarFileInfo\\Translation", &value, &length));
  const auto* pair = static_cast<const WORD*>(value);
  // The path built here takes 16 + 8 + 15 = 39 characters and its end, so 64 leaves room.
  char16_t path[64];
  // %04x pads each WORD to four digits, as the table keys are written. It gives lower-case
  // letters, so this step relies on lookups that ignore case.
  wsprintfW(path, u"\\StringFileInfo\\%04x%04x\\ProductVersion", pair[0], pair[1]);
  ASSERT_TRUE(VerQueryValueW(data.data(), path, &value, &length));
  EXPECT_EQ(u"5.2.3790.4", std::u16string(static_cast<const char16_t*>(value)));

  // The module is not kept loaded by the look.
  EXPECT_EQ(nullptr, GetModuleHandleW(u"c:\\drv\\tamsfr.kpl"));
  // A module without a version resource and a file that doesn't exist both give size 0; only the
  // error code tells them apart.
  EXPECT_EQ(0u, GetFileVersionInfoSizeW(u"c:\\drv\\plain.dll", &handle));
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  EXPECT_EQ(0u, GetFileVersionInfoSizeW(u"c:\\drv\\none.dll", &handle));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

}  // namespace

namespace {

// A look that fails at one of its calls names that call's error, not a
// missing resource or file.
TEST(VersionInfo, AFailedLookNamesTheCallThatFailed) {
  TempMachine machine;
  std::string error;
  ASSERT_TRUE(vplat::install_module(VPLAT_TEST_ENTRY_MODULE, u"c:\\drv\\tamsfr.kpl", &error)) << error;
  // Each name is a call made to fail in its own round. The expected error is the injected one
  // every time, so a failure at any of these stages must pass through unchanged.
  for (const char* call : {"LoadLibraryExW", "FindResourceW", "LoadResource", "LockResource", "SizeofResource"}) {
    SCOPED_TRACE(call);
    vplat::ScopedFailure f(call, ERROR_NOT_ENOUGH_MEMORY, 1);
    DWORD handle = 0;
    // Primed with a different error, so a look that sets none can't pass on a leftover value.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(0u, GetFileVersionInfoSizeW(u"c:\\drv\\tamsfr.kpl", &handle));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  }
  DWORD handle = 0;
  // With the loop's failures gone out of scope the same look must work again. The primed error has
  // to survive it, which shows that success leaves the last error alone.
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_NE(0u, GetFileVersionInfoSizeW(u"c:\\drv\\tamsfr.kpl", &handle));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << "a look that succeeds sets no error";
}

}  // namespace
