// The TrueType reader's fuzz entry point over DejaVu fonts and cut and
// damaged copies of them: every input is read or refused without a fault,
// and a font cut short is refused or read only as far as it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fonts/truetype.h"
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kDejaVu = VORL_DEJAVU_DIR;

Bytes Font(const char* name) {
  const auto path = kDejaVu / name;
  return std::filesystem::exists(path) ? vtest::fuzz::read_file(path) : Bytes{};
}

TEST(TrueTypeReplay, DejaVuFontsRead) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"}) {
    SCOPED_TRACE(name);
    const Bytes font = Font(name);
    if (font.empty()) GTEST_SKIP() << "no " << name << " in " << kDejaVu;
    vorlgfx::TrueTypeFont f;
    ASSERT_EQ(vorlgfx::ReadTrueTypeTables(font, u"", f), 0);
    ASSERT_EQ(LLVMFuzzerTestOneInput(font.data(), font.size()), 0);
  }
}

TEST(TrueTypeReplay, CutCopiesAreRefusedOrReadWithinTheirBytes) {
  const Bytes font = Font("DejaVuSansMono.ttf");
  if (font.empty()) GTEST_SKIP() << "no DejaVu Sans Mono in " << kDejaVu;
  // Cuts through the directory, its records and the tables it names.
  for (std::size_t n = 0; n < font.size(); n = n < 512 ? n + 1 : n * 5 / 4) {
    vorlgfx::TrueTypeFont f;
    if (vorlgfx::ReadTrueTypeTables(std::span(font).first(n), u"", f) == 0) {
      for (const vorlgfx::TrueTypeTable& t : f.tables)
        ASSERT_LE(t.data.data() + t.data.size(), font.data() + n) << "cut at " << n;
    }
    ASSERT_EQ(LLVMFuzzerTestOneInput(font.data(), n), 0) << "cut at " << n;
  }
}

TEST(TrueTypeReplay, DamagedDirectoriesAndTablesAreReadOrRefused) {
  const Bytes font = Font("DejaVuSansMono.ttf");
  if (font.empty()) GTEST_SKIP() << "no DejaVu Sans Mono in " << kDejaVu;
  // Every byte of the directory, and bytes spread over the tables.
  const std::size_t directory = 12 + 16 * static_cast<std::size_t>(font[4] << 8 | font[5]);
  for (std::size_t at = 0; at < font.size(); at = at < directory ? at + 1 : at + 4093) {
    for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(font[at] ^ 0x80)}) {
      Bytes damaged = font;
      damaged[at] = value;
      ASSERT_EQ(0, LLVMFuzzerTestOneInput(damaged.data(), damaged.size())) << "byte " << at;
    }
  }
}

}  // namespace
