// The stored double-byte glyph set: its layout read back with each run
// pointed at its handles, refused when it is not whole, and the set the
// resource file carries for the SHIFTJIS device fonts.
#include <gtest/gtest.h>

#include <string>

#include "byte_compare.h"
#include "fonts/glyph_sets.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/modules.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace vorlgfx {
namespace {

using vtest::hex;

// The handle of a character in a glyph set; -1 when it has none.
long HandleOf(const FD_GLYPHSET* gs, char16_t c) {
  for (ULONG r = 0; r < gs->cRuns; ++r) {
    const WCRUN& run = gs->awcrun[r];
    if (c >= run.wcLow && c < run.wcLow + run.cGlyphs) return static_cast<long>(run.phg[c - run.wcLow]);
  }
  return -1;
}

TEST(GlyphSets, AStoredSetIsCopiedWithItsRunsPointedAtTheirHandles) {
  const vtest::Bytes stored = hex(
      "40 00 00 00  04 00 00 00  03 00 00 00  02 00 00 00"  // size 64, 16-bit handles, 3 glyphs, 2 runs
      "41 00 02 00  00 00 00 00  00 00 00 00 00 00 00 00"   // 'A', 2 glyphs, pointer to be set
      "42 30 01 00  00 00 00 00  00 00 00 00 00 00 00 00"   // U+3042, 1 glyph
      "41 00 00 00  42 00 00 00  A0 82 00 00");             // 0x41, 0x42, 0x82A0
  FD_GLYPHSET* gs = CopyStoredGlyphSet(stored);
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs->cGlyphsSupported, 3u);
  EXPECT_EQ(HandleOf(gs, u'A'), 0x41);
  EXPECT_EQ(HandleOf(gs, u'B'), 0x42);
  EXPECT_EQ(HandleOf(gs, u'\u3042'), 0x82A0);
  EXPECT_EQ(HandleOf(gs, u'C'), -1);
  EngFreeMem(gs);
}

TEST(GlyphSets, ASetThatIsNotWholeIsRefused) {
  struct Case {
    const char* what;
    const char* bytes;
  } cases[] = {
      {"no runs", "10 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00"},
      {"runs cut short", "40 00 00 00 04 00 00 00 03 00 00 00 02 00 00 00 41 00 02 00 00 00 00 00"},
      {"handles cut short",
       "30 00 00 00 04 00 00 00 02 00 00 00 01 00 00 00 41 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 41 00 00 00"},
      {"a run past U+FFFF",
       "24 00 00 00 04 00 00 00 01 00 00 00 01 00 00 00 FF FF 02 00 00 00 00 00 00 00 00 00 00 00 00 00"
       "41 00 00 00 42 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CopyStoredGlyphSet(hex(c.bytes)), nullptr);
  }
}

TEST(GlyphSets, TheResourceFileCarriesTheShiftJisSet) {
  vplat::testing::TempMachine machine;
  const std::u16string path = std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs";
  ASSERT_TRUE(vplat::install_module(VORLGFX_TEST_VORLRES, path));
  HMODULE res = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(res, nullptr);
  ULONG size = 0;
  const void* data = EngFindResource(res, kDoubleByteGlyphSetName, kDoubleByteGlyphSetType, &size);
  ASSERT_NE(data, nullptr);
  FD_GLYPHSET* gs = CopyStoredGlyphSet({static_cast<const std::uint8_t*>(data), size});
  ASSERT_NE(gs, nullptr);
  // Each character's handle is its Shift JIS code.
  EXPECT_EQ(HandleOf(gs, u'A'), 0x41);
  EXPECT_EQ(HandleOf(gs, u'\uFF65'), 0xA5);    // half-width middle dot
  EXPECT_EQ(HandleOf(gs, u'\u3042'), 0x82A0);  // hiragana a
  EXPECT_EQ(HandleOf(gs, u'\u65E5'), 0x93FA);  // the kanji for "day"
  EXPECT_EQ(HandleOf(gs, u'\u00E9'), -1);      // not in the code page
  EngFreeMem(gs);
  FreeLibrary(res);
}

}  // namespace
}  // namespace vorlgfx
