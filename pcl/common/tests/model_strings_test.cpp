// Stored strings: inverted texts and resource references read without their
// module.
#include <gtest/gtest.h>

#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "model_test_files.h"

namespace {

using mtest::Bytes;
using vtest::hex;

// Hooks set by one test would otherwise stay in force for the next, so both SetUp and TearDown
// clear them. TearDown does so before the base class unloads the model, which keeps a test's hooks
// out of the unload.
class StoredStringTest : public mtest::LoadedModel {
 protected:
  void SetUp() override { SetModelHooks(nullptr); }
  void TearDown() override {
    SetModelHooks(nullptr);
    mtest::LoadedModel::TearDown();
  }
  // Loads a model whose last bytes are `tail`, and reads `n` bytes of it as a
  // stored string.
  PclStatus ReadTail(const Bytes& tail, std::uint16_t n, ModelText& out) {
    auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items({{35, hex(R"(
        01 00          # item 35: one resource module
        06 00 B1 AD B3 B4 B7 FF   # "NRLKH", inverted
      )")}}), {});
    // Taken before the insert, the old size of the file is the offset of the tail's first byte,
    // where the read has to start.
    const std::size_t at = db.model.size();
    db.model.insert(db.model.end(), tail.begin(), tail.end());
    if (Load(db) != kPclOk) return 99;
    model_.pos = static_cast<std::uint32_t>(at);
    // The length is kept in a member because ReadStoredString takes it by reference and changes
    // it; Forms checks the new value afterwards.
    length_ = n;
    return ReadStoredString(&model_, length_, out);
  }
  std::uint16_t length_ = 0;
};

TEST_F(StoredStringTest, Forms) {
  struct Case {
    const char* name;
    const char* bytes;
    std::uint16_t n;
    bool present;
    std::u16string text;
  };
  // Each stored byte is the complement of a character: 0xBE gives 0x41 'A', 0xCB gives 0x34 '4',
  // and 0xFF gives the terminator 0. A reference takes the last five bytes: module number and
  // string id, two bytes each with the low byte first, then a 0.
  const Case cases[] = {
      {"inverted with its terminator", "BE CB FF", 3, true, u"A4"},
      {"inverted without a terminator", "BE CB", 2, true, u"A4"},
      {"inverted empty text", "FF", 1, true, u""},
      {"length 0: no text", "BE CB FF", 0, false, u""},
      {"five bytes ending in 0 are inverted", "BE CB FF 01 00", 5, true, u"A4"},
      {"module 0 is no reference", "BE CB FF 00 00 05 00 00", 8, true, u"A4"},
      {"string id 0 is no reference", "BE CB FF 01 00 00 00 00", 8, true, u"A4"},
      {"Latin-1 letter", "16 FF", 2, true, u"\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelText text;
    ASSERT_EQ(ReadTail(hex(c.bytes), c.n, text), kPclOk);
    EXPECT_EQ(text.present(), c.present);
    EXPECT_EQ(text.view(), c.text);
    // The read replaces the stored length by the size in bytes of the UTF-16 text with its
    // terminator: "A4" gives (2 + 1) * 2 = 6, the empty text 2, no text 0.
    EXPECT_EQ(length_, c.present ? (c.text.size() + 1) * 2 : 0);
  }
}

TEST_F(StoredStringTest, LongTextUsesALargerScratchBuffer) {
  // 'x' is 0x78 and its complement 0x87; the cast is needed because ~ works on int and yields a
  // negative number.
  Bytes tail(3000, static_cast<std::uint8_t>(~'x'));
  tail.back() = 0xFF;
  ModelText text;
  ASSERT_EQ(ReadTail(tail, 3000, text), kPclOk);
  EXPECT_EQ(text.view(), std::u16string(2999, u'x'));
}

TEST_F(StoredStringTest, LengthBeyondTheFileIsRefused) {
  ModelText text;
  // The tail ends the file, so three bytes are left where four are asked for.
  EXPECT_EQ(ReadTail(hex("BE CB FF"), 4, text), kPclBadArgument);
  EXPECT_FALSE(text.present());
}

// Without the module directory resource module 1 cannot be loaded: the
// reference reads as its inverted bytes (the fallback text in front of it),
// and references stay off for the database, so a reference to module 2 reads
// inverted too.
TEST_F(StoredStringTest, ReferenceWithoutItsModuleReadsAsInvertedText) {
  ModelText text;
  ASSERT_EQ(ReadTail(hex(R"(
      B3 9A 8B 8B 9A 8D FF   # "Letter", inverted, with its terminator
      01 00 E8 03 00         # module 1, string 1000
      BE CB FF 02 00 E9 03 00   # "A4", module 2, string 1001
    )"), 12, text), kPclOk);
  EXPECT_EQ(text.view(), u"Letter");
  EXPECT_EQ(model_.shared->references_enabled, 0u);
  // The position is not set again: the first read must have moved it past all 12 bytes, text and
  // reference, for this one to start at the "A4" bytes.
  std::uint16_t n = 8;
  ASSERT_EQ(ReadStoredString(&model_, n, text), kPclOk);
  EXPECT_EQ(text.view(), u"A4");
}

TEST_F(StoredStringTest, ModuleNamesMustStayInTheModuleDirectory) {
  // Static, so that the lambda can count without a capture.
  static int asked = 0;
  ModelHooks hooks;
  hooks.module_directory = [](std::u16string& out) {
    ++asked;
    out = u"c:\\drivers\\";
    return true;
  };
  SetModelHooks(&hooks);
  auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items({{35, hex(R"(
      01 00                    # item 35: one resource module
      09 00 D1 D1 A3 B2 B0 BB D1 BB FF   # "..\MOD.D", inverted
    )")}}), {});
  const std::size_t at = db.model.size();
  const Bytes tail = hex("BE CB FF 01 00 05 00 00");
  db.model.insert(db.model.end(), tail.begin(), tail.end());
  ASSERT_EQ(Load(db), kPclOk);
  model_.pos = static_cast<std::uint32_t>(at);
  std::uint16_t n = 8;
  ModelText text;
  // Cleared after the load, so that only calls made by the read itself count.
  asked = 0;
  ASSERT_EQ(ReadStoredString(&model_, n, text), kPclOk);
  EXPECT_EQ(text.view(), u"A4");
  EXPECT_EQ(asked, 0);  // refused before the directory was even asked
  EXPECT_EQ(model_.shared->references_enabled, 0u);
}

}  // namespace
