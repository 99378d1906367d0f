// The font substitution table: the model's default pairs, the printer's
// stored table and the pair-list edits.
#include <gtest/gtest.h>

#include <string>

#include "drivershared/handles.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/stores/font_sub_table.h"
#include "store_fixture.h"
#include "stores/store_internal.h"

namespace {

// A pair list as a string with its final terminator.
std::u16string List(const WCHAR* list) {
  // The limit is far above the length of the lists used here, so the list's own final terminator
  // has to end the count. That terminator is included in the count, and 0 means the list is
  // malformed.
  const std::size_t units = PairListUnits(list, 100000);
  EXPECT_GT(units, 0u);
  return std::u16string(list, units);
}

// The length is given because a plain literal would stop at its first null. The names with their
// terminators take 59 units, and one more closes the list.
const std::u16string kSampleTable(u"Courier New\0Courier\0Times New Roman\0CG Times\0Arial\0Univers\0\0", 60);

using FontSubTableTest = StoreTest;

TEST_F(FontSubTableTest, DefaultPairsComeFromTheModelsFontRecords) {
  UniqueModelContext model(OpenModelDatabase(printer_));
  ASSERT_TRUE(model);
  GlobalPtr<WCHAR> table(BuildDefaultFontSubTable(model.get()));
  ASSERT_TRUE(table);
  EXPECT_EQ(List(table.get()), kSampleTable);
  EXPECT_EQ(BuildDefaultFontSubTable(nullptr), nullptr);
}

TEST_F(FontSubTableTest, ThePrintersTableIsStoredInChunks) {
  // Nothing is stored yet, so the stored read gives null, while ReadFontSubTable falls back to the
  // model's default pairs.
  EXPECT_EQ(ReadStoredFontSubTable(printer_), nullptr);
  GlobalPtr<WCHAR> fallback(ReadFontSubTable(printer_));
  ASSERT_TRUE(fallback);
  EXPECT_EQ(List(fallback.get()), kSampleTable);

  UniqueModelContext model(OpenModelDatabase(printer_));
  ASSERT_EQ(EnsureFontSubTable(printer_, model.get()), 1);
  // The size counts bytes, not units: 60 units of 2 bytes are 120, or 0x78, with the low byte
  // first.
  EXPECT_BYTES_EQ(vtest::hex("78 00 00 00"), PrinterValue(printer_, u"FontSubTableSize"));  // 60 units
  EXPECT_BYTES_EQ(Utf16(kSampleTable), PrinterValue(printer_, u"FontSubTable1"));

  // This list differs from the defaults, so a second Ensure that wrote them again would show in
  // the read below.
  const std::u16string own(u"Arial\0Helvetica\0\0", 17);
  ASSERT_EQ(WriteChunkedMultiSz(printer_, own.c_str()), 1);
  EXPECT_EQ(EnsureFontSubTable(printer_, model.get()), 1);  // a stored table stays
  GlobalPtr<WCHAR> stored(ReadFontSubTable(printer_));
  EXPECT_EQ(List(stored.get()), own);

  // A stored list that does not end inside its bytes is not taken.
  SetPrinterValue(printer_, u"FontSubTableSize", REG_DWORD, vtest::hex("0A 00 00 00"));
  // Ten bytes hold just the 5 units of the name, with no terminator after them.
  SetPrinterValue(printer_, u"FontSubTable1", REG_BINARY, Utf16(u"Arial"));
  EXPECT_EQ(ReadStoredFontSubTable(printer_), nullptr);
  GlobalPtr<WCHAR> again(ReadFontSubTable(printer_));
  EXPECT_EQ(List(again.get()), kSampleTable);
}

TEST(PairList, FindAndReplace) {
  const std::u16string list(u"Arial\0Univers\0Courier New\0Courier\0\0", 35);
  EXPECT_EQ(std::u16string(FindPairKey(list.c_str(), u"Courier New")), u"Courier");
  EXPECT_EQ(FindPairKey(list.c_str(), u"arial"), nullptr);  // keys compare exactly
  EXPECT_EQ(FindPairKey(list.c_str(), u"Univers"), nullptr);  // values are no keys

  struct Case {
    const char* what;
    const WCHAR* key;
    const WCHAR* value;
    std::u16string expected;
  };
  // The edited list must grow well past the old one: 41 units up to the value, 100 for it and 2
  // terminators make 143, against 35.
  const std::u16string long_name(100, u'L');
  const Case cases[] = {
      {"replace", u"Arial", u"Helvetica", std::u16string(u"Arial\0Helvetica\0Courier New\0Courier\0\0", 37)},
      {"remove", u"Arial", nullptr, std::u16string(u"Courier New\0Courier\0\0", 21)},
      {"append", u"Symbol", u"Dingbats", std::u16string(u"Arial\0Univers\0Courier New\0Courier\0Symbol\0Dingbats\0\0", 51)},
      {"long pair", u"Symbol", long_name.c_str(),
       std::u16string(u"Arial\0Univers\0Courier New\0Courier\0Symbol\0", 41) + long_name + std::u16string(2, u'\0')},
      {"remove a missing key", u"Symbol", nullptr, list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null value removes the pair, a known key keeps its place and gets the new value, and a new
    // key goes after the last pair.
    GlobalPtr<WCHAR> edited(ReplacePairValue(list.c_str(), c.key, c.value));
    ASSERT_TRUE(edited);
    EXPECT_EQ(List(edited.get()), c.expected);
  }
  EXPECT_EQ(List(list.c_str()), list);  // the old list is left unchanged

  const std::u16string only(u"Arial\0Univers\0\0", 15);
  GlobalPtr<WCHAR> emptied(ReplacePairValue(only.c_str(), u"Arial", nullptr));
  // Removing the only pair leaves a lone terminator, which still counts as a well-formed list of 1
  // unit.
  EXPECT_EQ(List(emptied.get()), std::u16string(1, u'\0'));

  // An empty key is refused like a null one, since an empty string in a key's place is what ends a
  // list.
  EXPECT_EQ(ReplacePairValue(nullptr, u"Arial", u"x"), nullptr);
  EXPECT_EQ(ReplacePairValue(list.c_str(), nullptr, u"x"), nullptr);
  EXPECT_EQ(ReplacePairValue(list.c_str(), u"", u"x"), nullptr);
}

TEST(PairList, WellFormedOnlyWithinItsBytes) {
  const std::u16string good(u"a\0b\0\0", 5);
  EXPECT_EQ(PairListUnits(good.c_str(), 5), 5u);
  // With 4 units the closing terminator lies outside the range, so the list counts as unended.
  EXPECT_EQ(PairListUnits(good.c_str(), 4), 0u);
  const std::u16string key_only(u"a\0\0", 3);  // the value's terminator ends it too early
  EXPECT_EQ(PairListUnits(key_only.c_str(), 3), 0u);
  EXPECT_EQ(PairListUnits(nullptr, 10), 0u);
}

}  // namespace
