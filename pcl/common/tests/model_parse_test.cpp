// Parsing record bodies of every kind, written byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "model_test_files.h"
#include "pclcommon/model/model_query.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

using K = ModelRecordKind;
using mtest::Body;
using mtest::Bytes;
using mtest::Inverted;
using vtest::cat;
using vtest::hex;

// One database with a record of every kind; papers, pictures and size pairs
// lie in the base file.
std::vector<Body> EveryKind() {
  // The second field of a body picks its file, 1 for the base and 2 for the model file; the third
  // is its key. Lists start with a four-byte length that covers a two-byte count and the elements:
  // 06 00 00 00 02 00 0A 00 0B 00 is 2 + 2 * 2 = 6 bytes for the keys 10 and 11, and an empty list
  // is length 2 with count 0. Numbers are stored low byte first. The tests below depend on these
  // keys and values, so a change here has to be carried over to them.
  return {
      {K::kSettingFeature, 2, 8, cat({Inverted("Paper"), hex(R"(
           02          # list kind: an enumeration
           02 00       # default: option 2
           00 00       # no size pair
           06 00 00 00 02 00 0A 00 0B 00   # options 10 and 11
           02 00 00 00 00 00               # no first-pass rules
           04 00 00 00 01 00 01 00         # second-pass rule 1
           01 00       # blob 1
         )"), Inverted("PageSize")})},
      {K::kSettingFeatureOption, 2, 10, cat({Inverted("A4"), hex(R"(
           0A 00 09 00 # linked to paper 9
           00 00       # no size pair
           02 00 00 00 00 00   02 00 00 00 00 00   # no rules
           02 02 00 09 00      # value: i16 9
           00 00       # no blob
         )")})},
      {K::kSettingFeatureOption, 2, 11, cat({Inverted("Letter"), hex(R"(
           0A 00 01 00 # linked to paper 1
           07 00       # size pair 7 (read with bulk data only)
           04 00 00 00 01 00 03 00   # first-pass rule 3
           02 00 00 00 00 00
           03 02 00 01 00      # value: u16 1
           00 00
         )")})},
      {K::kInputTray, 2, 4, cat({Inverted("MP"), hex(R"(
           01 00       # size pair 1
           03 00       # tray code
           06 00 00 00 02 00 09 00 06 01   # papers 9 and 262
           06 00 00 00 02 00 00 00 03 00   # feeds 0 and 3
           01          # tray flag
         )"), Inverted("MPT")})},
      {K::kFirstPassRule, 2, 1, cat({hex(R"(
           00 00 02 10 00 02 02 00 01 00   # trigger: 16 != i16 1
           01 00                           # flags: conflict kind 1
         )"), Inverted("Needs unit"), hex(R"(
           0C 00 00 00 01 00               # one condition
           00 00 01 07 10 01 04 00 00 03   #   0x1007 == flag 0 (length 4, one byte), end
           0C 00 00 00 01 00               # one action
           00 00 01 10 00 80 02 00 01 00   #   16 = value array 1
         )")})},
      {K::kPlacedPicture, 2, 1, hex(R"(
           02 00 00 00 00 00   # no conditions
           0A 00 14 00 01 00   # at 10, 20: picture 1
         )")},
      {K::kPaper, 1, 9, cat({Inverted("A4"), hex(R"(
           00          # kept
           01 00       # size pair 1
           03 00       # printable pair 3
           02 00       # margin pair 2
           02 00       # media code
           00 00       # kept
           02          # size check mode
           00 00       # no size range
           05 00       # extra field
         )")})},
      {K::kTable, 2, 1, cat({Inverted("Courier"), Inverted("CourierFam"), hex(R"(
           02 00 06 00 05 00              # two texts of 6 and 5 bytes
           BE 8D 96 9E 93 FF              #   "Arial"
           B7 9A 93 89 FF                 #   "Helv"
           00 00                          # no second texts
           03 00 AA BB CC                 # three skipped bytes
           04 00 00 00 01 02 03 04        # table data
           07 00                          # extra field
           02 00                          # two entries
           06 03 00 BC AD FF              #   text "CR"
           03 02 00 4E 02                 #   u16 590
         )")})},
      {K::kPicture, 1, 1, hex(R"(
           01 04 00 02 00      # format 1, values 4 and 2
           02 00 EE EE         # two skipped bytes
           12 00 00 00         # 18 bytes of bitmap file
           42 4D 12 00 00 00 00 00 00 00 0E 00 00 00   # the file header
           01 02 03 04                                 # the bitmap behind it
         )")},
      {K::kPjlItem, 2, 1, cat({hex("0C 00  02 00 00 00 00 00"), Inverted("@PJL SET QTY="), hex("01 00 FF 01 00")})},
      {K::kConditionalData, 2, 1, hex("02 00 00 00 00 00  01 00  02 00 AB CD")},
      {K::kSizePair, 1, 1, hex("84 03 78 05 80 0C DC 11")},  // 900 x 1400, 3200 x 4572
      {K::kSizePair, 1, 2, hex("2A 00 2B 00 2C 00 2D 00")},  // margins 42, 43, 44, 45
      {K::kSizePair, 1, 3, hex("E0 07 46 0B F0 07 50 0B")},  // 2016 x 2886, 2032 x 2896
      {K::kDataBlob, 2, 1, hex("03 00 01 02 03")},
      {K::kByteSetting, 2, 1, cat({Inverted("Plain"), hex("01"), Inverted("PLAIN")})},
      {K::kValueArray, 2, 1, hex(R"(
           00 00 01 03 00      # flags as 3-byte elements
           00 00 00 00 03 00   # three of them
           01 AA AA  00 BB BB  05 CC CC
         )"), 1},  // its entry says base file; value arrays are read from the model file
      {K::kValueArray, 2, 2, hex("00 00 03 02 00 00 00 00 00 02 00 14 00 1B 00")},  // u16 20, 27
      {K::kValueArray, 2, 3, hex("00 00 0A 04 00 00 00 00 00 00 00")},              // no longs
      {K::kPreset, 2, 1, cat({Inverted("Draft"), hex(R"(
           00 00 00 00   02 00
           0E 01 03 02 00 01 00     # 270: u16 1
           05 00 06 03 00 BE BD FF  # 5: text "AB"
         )")})},
      {K::kStringTable, 2, 1, cat({hex(R"(
           07 10 00 00       # kept
           01 02 00          # type 1, size 2 (taken as 4)
           01 01 00 03 00    # kept, extra 1, kept
           0B 00 00 00 01 00 # one string
         )"), Inverted("Duplex"), hex(R"(
           07 00 00 00 01 00   03 02 00 01 00   # one value: u16 1
         )")})},
      {K::kValueMap, 2, 1, hex("02 00 00 00 00 00   08 00 00 00 01 00 00 00 04 00 00 00")},
  };
}

// Loads the EveryKind database afresh for each test; the files themselves are model_ and base_ of
// the parent class.
class ParseTest : public mtest::LoadedModel {
 protected:
  // Both files have revision 0x500. That is high enough for the tray's flag and second name, and
  // too low for the extra field of a string table, which SmallKinds expects to be refused.
  void SetUp() override {
    const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", "B.DDD"), mtest::Items(),
                                  EveryKind(), mtest::FileHeader("BASE", ":1.0.0", 0x500, "", ""));
    ASSERT_EQ(Load(db), kPclOk);
  }
  // Finds a record by key and hands it out as T. The cast is not checked, so T has to be the type
  // that belongs to kind. The reference points into rec_ and ends with the next call of Get, which
  // releases the record first.
  template <typename T>
  const T& Get(K kind, std::uint16_t key, bool bulk = true) {
    rec_.reset();
    EXPECT_EQ(FindModelRecord(bulk, &model_, &base_, kind, key, 0, rec_), kPclOk);
    // ASSERT cannot be used in a function that returns a reference, and going on would read
    // through a null pointer. The exception ends the test as a failure instead.
    if (!rec_) throw std::runtime_error("record not found");
    EXPECT_EQ(rec_->kind, KindNumber(kind));
    EXPECT_EQ(rec_->key, key);
    return static_cast<const T&>(*rec_);
  }
  // Keeps the last record found by Get alive, and with it the references that Get returned for it.
  ModelRecordPtr rec_;
};

TEST_F(ParseTest, FeatureAndItsOptions) {
  const auto& f = Get<ModelFeatureRecord>(K::kSettingFeature, 8);
  EXPECT_EQ(f.name.view(), u"Paper");
  EXPECT_EQ(f.list_kind, 2);
  EXPECT_EQ(f.default_option, 2);
  EXPECT_EQ(f.options, (std::vector<std::uint16_t>{10, 11}));
  EXPECT_TRUE(f.first_rules.empty());
  // The feature holds only the keys of its rules, options and blob; the records behind them are
  // looked up separately.
  EXPECT_EQ(f.second_rules, (std::vector<std::uint16_t>{1}));
  EXPECT_EQ(f.blob_key, 1);
  EXPECT_EQ(f.name2.view(), u"PageSize");

  // Option 2 of the feature, found through its body.
  ModelRecordPtr option;
  // Options are counted from 1 along the feature's list, so option 2 of {10, 11} is the option
  // record with key 11.
  ASSERT_EQ(FindModelRecord(true, &model_, &base_, K::kSettingFeature, 8, 2, option), kPclOk);
  const auto& o = static_cast<const ModelOptionRecord&>(*option);
  // The kind is that of the option record and not of the feature that was asked for.
  EXPECT_EQ(o.kind, 14);
  EXPECT_EQ(o.key, 11);
  EXPECT_EQ(o.name.view(), u"Letter");
  EXPECT_EQ(o.linked_kind, 10);
  EXPECT_EQ(o.linked_key, 1);
  // No size pair 7 exists in this database. An option keeps just the key, so the record still
  // parses, unlike a tray whose size pair is missing.
  EXPECT_EQ(o.size_pair_key, 7);
  EXPECT_EQ(o.first_rules, (std::vector<std::uint16_t>{3}));
  EXPECT_EQ(o.value.type, 3);
  EXPECT_EQ(o.value.length, 2);
  // The value points at unaligned bytes of the file in stored order, so it is read through
  // load_u16 and not through a cast pointer.
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(o.value.value)), 1);
  // Not owned means that the value lasts only as long as the loaded file.
  EXPECT_FALSE(o.value.owned);
  // The list has two options, so number 3 runs past its end and is not found.
  EXPECT_EQ(FindModelRecord(true, &model_, &base_, K::kSettingFeature, 8, 3, option), kPclNotFound);
  // A paper has no option list, so an option number for it is a wrong argument and not a failed
  // search.
  EXPECT_EQ(FindModelRecord(true, &model_, &base_, K::kPaper, 9, 1, option), kPclBadArgument);
}

TEST_F(ParseTest, OptionWithoutBulkDataSkipsItsDetails) {
  const auto& o = Get<ModelOptionRecord>(K::kSettingFeatureOption, 11, /*bulk=*/false);
  // The body holds size pair 7 and rule 3. Both are stepped over, yet the value behind them is
  // still read correctly, so the skipping has to follow the stored lengths.
  EXPECT_EQ(o.size_pair_key, 0);
  EXPECT_TRUE(o.first_rules.empty());
  EXPECT_EQ(o.value.type, 3);
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(o.value.value)), 1);
  EXPECT_EQ(o.blob_key, 0);
}

TEST_F(ParseTest, TrayCopiesItsSizePair) {
  const auto& t = Get<ModelTrayRecord>(K::kInputTray, 4);
  EXPECT_EQ(t.name.view(), u"MP");
  // The tray stores size pair 1, and parsing copies the sizes themselves into the record: 84 03 is
  // 0x0384, or 900, and DC 11 is 0x11DC, or 4572. No later lookup in the base file is needed.
  EXPECT_EQ(t.area.first.width, 900);
  EXPECT_EQ(t.area.second.height, 4572);
  EXPECT_EQ(t.code, 3);
  EXPECT_EQ(t.papers, (std::vector<std::uint16_t>{9, 262}));
  EXPECT_EQ(t.feeds, (std::vector<std::uint16_t>{0, 3}));
  EXPECT_EQ(t.flag, 1);
  EXPECT_EQ(t.name2.view(), u"MPT");
  std::uint16_t v = 0;
  // Entries count from 1, and the two lists run side by side: entry 2 is paper 262 (06 01, or
  // 0x0106) with feed 3.
  EXPECT_EQ(GetAreaEntry(&t, 2, v), kPclOk);
  EXPECT_EQ(v, 262);
  EXPECT_EQ(GetAreaEntryValue(&t, 2, v), kPclOk);
  EXPECT_EQ(v, 3);
  // Two papers are stored, so entry 3 is past the end.
  EXPECT_EQ(GetAreaEntry(&t, 3, v), kPclNotFound);
}

TEST_F(ParseTest, PaperFromTheBaseFile) {
  const auto& p = Get<ModelPaperRecord>(K::kPaper, 9);
  // Found in the base file, although the search is given both files.
  EXPECT_EQ(p.source, 1);
  EXPECT_EQ(p.name.view(), u"A4");
  ModelSize s, s2;
  // The three stored keys lead to three pairs. The paper size is the first half of pair 1, the
  // imageable size the first half of pair 3, the largest imageable size the second half of pair 3,
  // and the margins are both halves of pair 2.
  ASSERT_EQ(GetPaperRecordSize(&p, s), kPclOk);
  EXPECT_EQ(s.width, 900);
  ASSERT_EQ(GetPaperRecordImageableSize(&p, s), kPclOk);
  EXPECT_EQ(s.width, 2016);
  ASSERT_EQ(GetPaperRecordMaxImageableSize(&p, s), kPclOk);
  EXPECT_EQ(s.height, 2896);
  ASSERT_EQ(GetPaperRecordMargins(&p, s, s2), kPclOk);
  EXPECT_EQ(s.width, 42);
  EXPECT_EQ(s.height, 43);
  EXPECT_EQ(s2.width, 44);
  EXPECT_EQ(s2.height, 45);
  // A size range key of 0 means no pair: the sizes stay zero and the record does not fail.
  EXPECT_EQ(p.range.first.width, 0);
  EXPECT_EQ(p.media, 2);
  EXPECT_EQ(p.check_mode, 2);
  std::uint16_t extra = 0;
  ASSERT_EQ(GetRecordExtraField(&p, extra), kPclOk);
  EXPECT_EQ(extra, 5);
  // A paper is not a kind that this area call accepts, so the call is refused even though the
  // record holds sizes of its own.
  EXPECT_EQ(GetRecordArea1(&p, s), kPclBadArgument);
}

TEST_F(ParseTest, RuleWithConditionsAndActions) {
  const auto& r = Get<ModelRuleRecord>(K::kFirstPassRule, 1);
  // The trigger bytes 02 10 00 02 02 00 01 00 read as operator 2, setting 0x0010, type 2, length 2
  // and value 1.
  EXPECT_EQ(r.trigger.op, 2);
  EXPECT_EQ(vorl::to_u16(r.trigger.setting), 16);
  EXPECT_EQ(r.trigger.operand.type, 2);
  EXPECT_EQ(r.flags, 1);
  EXPECT_EQ(r.name.view(), u"Needs unit");
  ASSERT_EQ(r.conditions.size(), 1u);
  // A flag reads one byte whatever its length says; the connector follows it.
  EXPECT_EQ(vorl::to_u16(r.conditions[0].setting), 0x1007);
  EXPECT_EQ(r.conditions[0].operand.type, 1);
  EXPECT_EQ(r.conditions[0].operand.length, 4);
  // The single stored byte is widened to a four-byte integer in memory of the value's own. That is
  // why the length stays 4 and load_u32 may read all of it. Stepping four bytes ahead in the file
  // would have missed the connector 03.
  EXPECT_TRUE(r.conditions[0].operand.owned);
  EXPECT_EQ(vbytes::load_u32(static_cast<const std::uint8_t*>(r.conditions[0].operand.value)), 0u);
  EXPECT_EQ(r.conditions[0].connector, 3);
  ASSERT_EQ(r.actions.size(), 1u);
  // Type 128 is a reference to a value array. Parsing leaves it unresolved, and ResolveValueArray
  // replaces it later.
  EXPECT_EQ(r.actions[0].operand.type, 128);
}

TEST_F(ParseTest, ValueArraysResolveFromTheModelFile) {
  ModelRecordPtr rec;
  // Does not go through Get, because that returns a const record and resolving changes the operand
  // in place.
  ASSERT_EQ(FindModelRecord(true, &model_, &base_, K::kFirstPassRule, 1, 0, rec), kPclOk);
  ModelTypedValue& v = static_cast<ModelRuleRecord&>(*rec).actions[0].operand;
  // The operand's stored value 1 is the key of the array. Just the model file is passed, so the
  // array is found there although its entry names the base file.
  ASSERT_EQ(ResolveValueArray(&model_, v), kPclOk);
  // Flags of 3-byte elements become 4-byte integers of their first byte.
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.length, 4);
  EXPECT_EQ(v.count, 3u);
  EXPECT_TRUE(v.owned);
  const auto* p = static_cast<const std::uint8_t*>(v.value);
  // The stored elements start with 01, 00 and 05 and come out as 1, 0 and 1: the 05 is taken as
  // true and not copied. The two bytes behind each of them are dropped.
  EXPECT_BYTES_EQ(hex("01 00 00 00  00 00 00 00  01 00 00 00"), std::span(p, 12));

  // Other element types point at the elements in the file.
  ModelTypedValue ref;
  // A reference holds its array key as two bytes, low byte first. The buffer has to live until the
  // reference is resolved.
  const std::uint8_t index2[2] = {2, 0};
  ref.type = 128;
  ref.length = 2;
  ref.value = index2;
  ref.count = 1;
  ASSERT_EQ(ResolveValueArray(&model_, ref), kPclOk);
  EXPECT_EQ(ref.type, 3);
  EXPECT_EQ(ref.length, 2);
  EXPECT_EQ(ref.count, 2u);
  // The elements stay in the model file, so the result must not be used after an unload.
  EXPECT_FALSE(ref.owned);
  // Elements are packed two bytes apart: offset 0 holds 20 (14 00) and offset 2 holds 27 (1B 00).
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(ref.value) + 2), 27);

  // Any other value stays as it is; an array that is not there is not found.
  ModelTypedValue plain;
  plain.type = 3;
  EXPECT_EQ(ResolveValueArray(&model_, plain), kPclOk);
  EXPECT_EQ(plain.type, 3);
  const std::uint8_t index9[2] = {9, 0};
  // Starts from a fresh value, so that nothing from the previous result is carried into this
  // lookup.
  ref = ModelTypedValue{};
  ref.type = 128;
  ref.length = 2;
  ref.value = index9;
  EXPECT_EQ(ResolveValueArray(&model_, ref), kPclNotFound);

  // An empty array leaves no value.
  const std::uint8_t index3[2] = {3, 0};
  ref = ModelTypedValue{};
  ref.type = 128;
  ref.length = 2;
  ref.value = index3;
  ref.count = 1;
  // Resolving succeeds, and the type becomes that of the array. Code that uses the result has to
  // look at count before it touches value, which is null here.
  ASSERT_EQ(ResolveValueArray(&model_, ref), kPclOk);
  EXPECT_EQ(ref.type, 10);
  EXPECT_EQ(ref.count, 0u);
  EXPECT_EQ(ref.value, nullptr);
}

TEST_F(ParseTest, TableWithTextsDataAndEntries) {
  const auto& t = Get<ModelTableRecord>(K::kTable, 1);
  EXPECT_EQ(t.name.view(), u"Courier");
  EXPECT_EQ(t.name2.view(), u"CourierFam");
  ASSERT_EQ(t.texts1.size(), 2u);
  EXPECT_EQ(t.texts1[1].view(), u"Helv");
  EXPECT_TRUE(t.texts2.empty());
  EXPECT_BYTES_EQ(hex("01 02 03 04"), t.data);
  std::uint16_t n = 0, length = 0, type = 0;
  const void* value = nullptr;
  ASSERT_EQ(GetTableEntryCount(&t, n), kPclOk);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(GetTableEntry(&t, 1, length, type, value), kPclOk);
  EXPECT_EQ(type, 6);
  // For a text entry, value is the address of the characters themselves. Presets differ: there it
  // is the address of a slot that holds the text's address.
  EXPECT_EQ(std::u16string_view(static_cast<const WCHAR*>(value)), u"CR");
  ASSERT_EQ(GetTableEntry(&t, 2, length, type, value), kPclOk);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(value)), 590);
  // A marker that no entry here uses, so that a write by the failing call below would show.
  type = 99;
  EXPECT_EQ(GetTableEntry(&t, 0, length, type, value), kPclBadArgument);
  EXPECT_EQ(type, 99);  // nothing written
  // Number 0 is never valid and gives a bad argument, while a number past the two entries gives
  // not found.
  EXPECT_EQ(GetTableEntry(&t, 3, length, type, value), kPclNotFound);
  const WCHAR* text = nullptr;
  // Texts count from 1 as well, so this is the first of the two.
  ASSERT_EQ(GetTableText(&t, 1, text), kPclOk);
  EXPECT_EQ(std::u16string_view(text), u"Arial");
  std::uint16_t extra = 0;
  ASSERT_EQ(GetRecordExtraField(&t, extra), kPclOk);
  EXPECT_EQ(extra, 7);
  // Without bulk data the table data is skipped.
  const auto& lean = Get<ModelTableRecord>(K::kTable, 1, false);
  EXPECT_TRUE(lean.data.empty());
  EXPECT_EQ(lean.entries.size(), 2u);
}

TEST_F(ParseTest, PictureWithAndWithoutBulkData) {
  const auto& p = Get<ModelPictureRecord>(K::kPicture, 1);
  EXPECT_EQ(p.format, 1);
  EXPECT_EQ(p.value1, 4);
  EXPECT_EQ(p.value2, 2);
  // The 18 stored bytes are a 14-byte bitmap file header and four bytes behind it. The record
  // keeps just those four.
  EXPECT_BYTES_EQ(hex("01 02 03 04"), p.picture);
  // Replaces the record behind p, which is therefore not used again.
  EXPECT_TRUE(Get<ModelPictureRecord>(K::kPicture, 1, false).picture.empty());

  ModelRecordPtr placed;
  // GetModelRecord takes a position counted from 1 within the kind, not a key. Here the two happen
  // to be the same.
  ASSERT_EQ(GetModelRecord(false, &model_, &base_, K::kPlacedPicture, 1, placed), kPclOk);
  std::uint16_t x = 0, y = 0;
  std::vector<std::uint8_t> data;
  // Follows the placed picture's key 1 to the picture in the base file, so both files are passed.
  // The bitmap arrives although the placed picture was read without bulk data.
  ASSERT_EQ(GetPlacedPictureImage(&model_, &base_, placed.get(), x, y, data), kPclOk);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_BYTES_EQ(hex("01 02 03 04"), data);
}

TEST_F(ParseTest, SmallKinds) {
  // Each Get below frees the record before it, so a reference is finished with before the next
  // kind is read.
  const auto& item = Get<ModelPjlItemRecord>(K::kPjlItem, 1);
  EXPECT_EQ(item.setting, DDMID::Copies);
  EXPECT_EQ(std::u16string_view(GetPjlItemText(&item)), u"@PJL SET QTY=");
  // The second text is stored but empty, and it comes back as an empty string, not as null.
  EXPECT_EQ(std::u16string_view(GetPjlItemText2(&item)), u"");
  EXPECT_EQ(item.extra, 1);

  const auto& block = Get<ModelConditionalDataRecord>(K::kConditionalData, 1);
  EXPECT_EQ(block.byte1, 1);
  EXPECT_BYTES_EQ(hex("AB CD"), block.data);

  const auto& media = Get<ModelByteSettingRecord>(K::kByteSetting, 1);
  std::uint8_t b = 0;
  ASSERT_EQ(GetByteSettingRecordByte(&media, b), kPclOk);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(media.name2.view(), u"PLAIN");

  const auto& table = Get<ModelStringTableRecord>(K::kStringTable, 1);
  // The stored 07 10 is 0x1007, the same setting that the condition of rule 1 tests.
  EXPECT_EQ(table.kept1, vorl::to_u16(DDMID::DuplexUnit));
  // The body gives size 2 for type 1. Flags take four bytes once parsed, so the size is raised to
  // match.
  EXPECT_EQ(table.value_size, 4);
  const WCHAR* s = nullptr;
  ASSERT_EQ(GetStringTableText(&table, 1, s), kPclOk);
  EXPECT_EQ(std::u16string_view(s), u"Duplex");
  EXPECT_EQ(GetStringTableText(&table, 0, s), kPclBadArgument);
  // A string table answers a number past its end with a bad argument, as it does for 0; a table
  // entry past the end gives not found.
  EXPECT_EQ(GetStringTableText(&table, 2, s), kPclBadArgument);
  std::uint16_t extra = 0;
  EXPECT_EQ(GetRecordExtraField(&table, extra), kPclBadArgument);  // revision 0x500 is below 0x1000

  const auto& map = Get<ModelValueMapRecord>(K::kValueMap, 1);
  ASSERT_EQ(map.map.size(), 1u);
  EXPECT_EQ(map.map[0].tray, 4);

  const auto& preset = Get<ModelPresetRecord>(K::kPreset, 1);
  std::uint16_t count = 0, length = 0, type = 0;
  DDMID setting = DDMID::None;
  const void* value = nullptr;
  ASSERT_EQ(GetPresetCount(&preset, count), kPclOk);
  EXPECT_EQ(count, 2);
  // Entries count from 1, so this is the one for setting 5, whose text is stored inverted as BE BD
  // FF.
  ASSERT_EQ(GetPresetEntry(&preset, 2, setting, length, type, value), kPclOk);
  EXPECT_EQ(vorl::to_u16(setting), 5);
  EXPECT_EQ(type, 6);
  const WCHAR* text = nullptr;
  // Copying the pointer out avoids treating the slot's bytes as a pointer object. The text belongs
  // to the record, so it must be read before the record is released.
  std::memcpy(&text, value, sizeof(text));  // the slot holds the text's address
  EXPECT_EQ(std::u16string_view(text), u"AB");

  ModelRecordPtr feature;
  ASSERT_EQ(FindModelRecord(false, &model_, &base_, K::kSettingFeature, 8, 0, feature), kPclOk);
  std::unique_ptr<ModelBlobCopy> blob;
  // The feature was read without bulk data, yet its blob key 1 is known and leads to the blob.
  ASSERT_EQ(GetAttachedBlob(&model_, &base_, feature.get(), blob), kPclOk);
  EXPECT_EQ(blob->kind, 522);
  EXPECT_BYTES_EQ(hex("01 02 03"), blob->data);
}

// Revision gates decide what a body holds, by the revision of its own file.
TEST(ModelRevisionGates, BodiesFollowTheirFilesRevision) {
  // Ends right after its two lists, without the flag and the second name that the tray in
  // EveryKind has.
  const Bytes tray = cat({Inverted("T"), hex("01 00 03 00  02 00 00 00 00 00  02 00 00 00 00 00")});
  const std::vector<Body> bodies = {
      {K::kInputTray, 2, 4, tray},
      {K::kSizePair, 2, 1, hex("01 00 02 00 03 00 04 00")},
      {K::kByteSetting, 2, 1, cat({Inverted("Plain"), hex("01")})},
  };
  ModelFile model{}, base{};
  // At revision 0x1FF the shorter tray body is complete; a file of revision 0x500 has more fields
  // in that place.
  const auto old = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x1FF, "M", ""), mtest::Items(), bodies);
  ASSERT_EQ(LoadModelDatabaseFromBytes(old.model, {}, &model, &base), kPclOk);
  ModelRecordPtr rec;
  ASSERT_EQ(FindModelRecord(false, &model, &base, K::kInputTray, 4, 0, rec), kPclOk);
  // Fields that the revision does not have keep their empty state, and their absence is no error.
  EXPECT_EQ(static_cast<const ModelTrayRecord&>(*rec).flag, 0);
  EXPECT_FALSE(static_cast<const ModelTrayRecord&>(*rec).name2.present());
  // The same kind reads well at revision 0x500 with a second name in its body. Here it is refused,
  // while the tray from the same file parses.
  EXPECT_EQ(FindModelRecord(false, &model, &base, K::kByteSetting, 1, 0, rec), kPclBadArgument);
  (void)UnloadModelDatabaseFiles(&model, &base);
}

TEST(ModelEntries, ValueTooLongForItsSlotIsRefused) {
  // The entry for setting 270 has type 8 and length 09 00, followed by nine bytes, one more than a
  // slot of eight can take.
  const std::vector<Body> bodies = {
      {K::kPreset, 2, 1, cat({Inverted("P"), hex("00 00 00 00 01 00  0E 01 08 09 00 01 02 03 04 05 06 07 08 09")})},
  };
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items(), bodies);
  ModelFile model{}, base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, &model, &base), kPclOk);
  ModelRecordPtr rec;
  // The value is not cut to fit: one entry that does not fit fails the whole preset, and no record
  // is handed out.
  EXPECT_EQ(GetModelRecord(false, &model, &base, K::kPreset, 1, rec), kPclBadArgument);
  EXPECT_EQ(rec, nullptr);
  (void)UnloadModelDatabaseFiles(&model, &base);
}

// A long (type 10) is four bytes whatever its length says, so the entry behind
// it begins right after them.
TEST(ModelEntries, LongReadsFourBytesWhateverItsLength) {
  // Trusting the length 2 would take 07 00 as the value and read the next 00 00 as a setting, so
  // the second entry shows whether the parser stepped correctly.
  const std::vector<Body> bodies = {
      {K::kPreset, 2, 1, cat({Inverted("P"), hex(R"(
           00 00 00 00   02 00
           0E 01  0A 02 00  07 00 00 00   # 270: a long, length 2, four bytes
           05 00  03 02 00  09 00         # 5: u16 9
         )")})},
  };
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items(), bodies);
  ModelFile model{}, base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, &model, &base), kPclOk);
  ModelRecordPtr rec;
  ASSERT_EQ(GetModelRecord(false, &model, &base, K::kPreset, 1, rec), kPclOk);
  std::uint16_t length = 0, type = 0;
  DDMID setting = DDMID::None;
  const void* value = nullptr;
  ASSERT_EQ(GetPresetEntry(rec.get(), 1, setting, length, type, value), kPclOk);
  EXPECT_EQ(type, 10);
  // The length reported is the real size of four bytes, not the 2 written in the file.
  EXPECT_EQ(length, 4);
  EXPECT_BYTES_EQ(hex("07 00 00 00"), std::span(static_cast<const std::uint8_t*>(value), 4));
  ASSERT_EQ(GetPresetEntry(rec.get(), 2, setting, length, type, value), kPclOk);
  // Setting 5 with its value 9 comes out whole, so the parser moved on by four bytes.
  EXPECT_EQ(vorl::to_u16(setting), 5);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(value)), 9);
  // Entry values were read through this record, so it is released before the files are unloaded.
  rec.reset();
  (void)UnloadModelDatabaseFiles(&model, &base);
}

// Only formats 1 and 2 are bitmap files: another format fails a parse that
// wants the picture, and parses without it.
TEST(ModelEntries, PictureOfAnotherFormatHasNoBitmap) {
  // The bitmap bytes match those of the picture in EveryKind, so the format byte 3 alone makes the
  // difference.
  const std::vector<Body> bodies = {
      {K::kPicture, 2, 1, hex(R"(
           03 04 00 02 00      # format 3, values 4 and 2
           00 00               # nothing skipped
           12 00 00 00  42 4D 12 00 00 00 00 00 00 00 0E 00 00 00  01 02 03 04
         )")},
  };
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items(), bodies);
  ModelFile model{}, base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, &model, &base), kPclOk);
  ModelRecordPtr rec;
  EXPECT_EQ(GetModelRecord(true, &model, &base, K::kPicture, 1, rec), kPclBadArgument);
  EXPECT_EQ(rec, nullptr);
  // Without bulk data the format is not held against the record: its values are read and the
  // picture stays empty.
  ASSERT_EQ(GetModelRecord(false, &model, &base, K::kPicture, 1, rec), kPclOk);
  EXPECT_EQ(static_cast<const ModelPictureRecord&>(*rec).value1, 4);
  EXPECT_TRUE(static_cast<const ModelPictureRecord&>(*rec).picture.empty());
  rec.reset();
  (void)UnloadModelDatabaseFiles(&model, &base);
}

TEST(ModelEntries, MissingSizePairFailsTheRecord) {
  // The tray asks for size pair 9, and the database holds no size pairs.
  const std::vector<Body> bodies = {
      {K::kInputTray, 2, 4, cat({Inverted("T"), hex("09 00 03 00  02 00 00 00 00 00  02 00 00 00 00 00")})},
  };
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x100, "M", ""), mtest::Items(), bodies);
  ModelFile model{}, base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, &model, &base), kPclOk);
  ModelRecordPtr rec;
  // The tray with key 4 is the first of its kind, so position 1 does find it. Not found comes from
  // the size pair, which a tray has to copy while it is parsed.
  EXPECT_EQ(GetModelRecord(false, &model, &base, K::kInputTray, 1, rec), kPclNotFound);
  EXPECT_EQ(rec, nullptr);
  (void)UnloadModelDatabaseFiles(&model, &base);
}

TEST(ModelEntries, CountBeyondTheBodyFailsTheRecord) {
  // The option list claims a length of FF FF FF FF and a count of 65535, but two bytes are all
  // that follow.
  const std::vector<Body> bodies = {
      {K::kSettingFeature, 2, 7, cat({Inverted("O"), hex("02 00 00 00 00  FF FF FF FF FF FF 01 00")})},
  };
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items(), bodies);
  ModelFile model{}, base{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, &model, &base), kPclOk);
  ModelRecordPtr rec;
  // The feature's key is 7, and position 1 reaches it. The list is checked against the end of the
  // body, so the parse stops with an error and does not read on into whatever lies behind.
  EXPECT_EQ(GetModelRecord(true, &model, &base, K::kSettingFeature, 1, rec), kPclBadArgument);
  (void)UnloadModelDatabaseFiles(&model, &base);
}

}  // namespace
