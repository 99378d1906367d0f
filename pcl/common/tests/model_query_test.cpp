// Queries over small hand-written databases: header items, feature bits, the
// setting-to-record mapping, options by value, defaults with the country
// rules, names, option copies and the context forms.
#include <gtest/gtest.h>

#include "model/model_hooks.h"
#include "model_test_files.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/papers/papers_forms.h"
#include "temp_machine.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

using K = ModelRecordKind;
using mtest::Body;
using mtest::Bytes;
using mtest::Inverted;
using vtest::cat;
using vtest::hex;

// Items absent from this map still exist in the laid-out file: item 4 counts 1 in HeaderItems
// although nothing here sets it. Numbers are little-endian, so 04 00 40 00 is 0x00400004, bits 2
// and 22. A counted item starts with a u16 count: item 39 is one element, 0x81, whose bits 0 and 7
// are feature bits 32 and 39. Changing an item here shifts expectations in both fixtures.
std::map<int, Bytes> ItemsOfTheModel() {
  return {
      {5, hex("12")},                   // colour flag 18
      {7, hex("00")},                   // device flag 0
      {23, hex("01")},                  // a direct-fax model
      {26, hex("04 00 40 00")},         // feature word 1: bits 2 and 22
      {30, Inverted("Software\\Vorl\\")},
      {36, cat({hex("03 00"), Inverted("dcm.dll"), Inverted("aux.dll"), Inverted("probe.dll")})},
      {39, hex("01 00  81 00 00 00")},  // feature word 2: bits 32 and 39
      {14, hex("00 00")},               // a counted item with no elements
  };
}

// The order of the records matters as well as their keys, since some queries go by position and
// others by key. Paper 9 stands before paper 1, so position 1 is A4 while key 1 is the record
// without a name. Swapping them would break the tests that tell the two apart.
std::vector<Body> Records() {
  // Builds an option that links to a paper record. The link's key is 9 for paper 9 and 1 for
  // whatever else is passed, so a third paper needs a change here. The value argument carries a
  // type byte, a u16 length and the data: 02 02 00 09 00 is type 2, two bytes, 09 00. The closing
  // 00 00 means no blob.
  auto option = [](const char* name, std::uint16_t paper, const char* value) {
    return cat({Inverted(name), hex("0A 00"), hex(paper == 9 ? "09 00" : "01 00"),
                hex("00 00  02 00 00 00 00 00  02 00 00 00 00 00"), hex(value), hex("00 00")});
  };
  // In a feature, the byte after the list kind is its default, a position in the option list
  // counted from 1, with 0 for none. The list is a byte length, a count and the option keys: 04 00
  // 00 00 01 00 04 00 is four bytes holding one option, key 4. So the default 1 of Stamp leads to
  // option record 4, not to record 1. An option key used in a list needs a matching option record
  // below it.
  return {
      {K::kSettingFeature, 2, 8, cat({Inverted("Paper Size"), hex(R"(
           02 01 00 00 00                  # enumeration, default option 1, no size pair
           06 00 00 00 02 00 01 00 02 00   # options 1 and 2
           02 00 00 00 00 00   02 00 00 00 00 00
           01 00                           # blob 1
         )"), Inverted("")})},
      {K::kSettingFeatureOption, 2, 1, option("A4", 9, "02 02 00 09 00")},
      {K::kSettingFeatureOption, 2, 2, option("Letter", 1, "02 02 00 01 00")},
      // A feature without a default, one whose default is a text, and the
      // region of the country rule.
      {K::kSettingFeature, 2, 16, cat({Inverted("Duplex"), hex("02 00 00 00 00  04 00 00 00 01 00 03 00"),
                                       hex("02 00 00 00 00 00  02 00 00 00 00 00  00 00"), Inverted("")})},
      {K::kSettingFeatureOption, 2, 3,
       cat({Inverted("Off"), hex("00 00 00 00 00 00 02 00 00 00 00 00 02 00 00 00 00 00"),
                                            hex("02 02 00 01 00 00 00")})},
      {K::kSettingFeature, 2, 299, cat({Inverted("Stamp"), hex("02 01 00 00 00  04 00 00 00 01 00 04 00"),
                                        hex("02 00 00 00 00 00  02 00 00 00 00 00  00 00"), Inverted("")})},
      {K::kSettingFeatureOption, 2, 4,
       cat({Inverted("Secret"), hex("00 00 00 00 00 00 02 00 00 00 00 00 02 00 00 00 00 00"),
                                            hex("06 05 00"), hex("AC 9A 9C 8D FF"), hex("00 00")})},
      {K::kOptionFeature, 2, 0x1104, cat({Inverted("Region"), hex("02 01 00 00 00  04 00 00 00 01 00 05 00"),
                                          hex("02 00 00 00 00 00  02 00 00 00 00 00  00 00"), Inverted("")})},
      {K::kOptionFeatureOption, 2, 5,
       cat({Inverted("Standard"), hex("00 00 00 00 00 00 02 00 00 00 00 00 02 00 00 00 00 00"),
                                           hex("08 01 00 00 00 00")})},
      {K::kPaper, 2, 9, cat({Inverted("A4"), hex("00 01 00 01 00 01 00 02 00 00 00 00 00 00 07 00")})},
      {K::kPaper, 2, 1, cat({hex("00 00"), hex("00 01 00 01 00 01 00 00 00 00 00 00 00 00 00 00")})},  // no name
      {K::kInputTray, 2, 4, cat({Inverted("MP Tray"), hex("01 00 03 00  02 00 00 00 00 00  02 00 00 00 00 00 00"),
                                 Inverted("")})},
      {K::kSizePair, 2, 1, hex("34 08 9A 0B 34 08 9A 0B")},
      {K::kDataBlob, 2, 1, hex("02 00 AA BB")},
  };
}

// Loads the same database afresh for each test, so a test may unload it and load another, as
// FeatureBitsAndModelKind does.
class QueryTest : public mtest::LoadedModel {
 protected:
  // Hooks are process-wide, so they are cleared before loading to keep country answers set
  // elsewhere out of the defaults. Revision 0x1600 is the lowest at which the second feature word
  // is read; a lower one would lose bits 32 and 39.
  void SetUp() override {
    SetModelHooks(nullptr);
    ASSERT_EQ(Load(mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x1600, "KV-TEST", ""),
                                 mtest::Items(ItemsOfTheModel()), Records())),
              kPclOk);
  }
  // The override hides the base class's TearDown, so that one has to be called explicitly. The
  // hooks go first, so none set by a test outlives it.
  void TearDown() override {
    SetModelHooks(nullptr);
    mtest::LoadedModel::TearDown();
  }
};

TEST_F(QueryTest, HeaderItems) {
  // A counted item answers with its stored count, which may be 0, and a plain item with 1. Item 40
  // does not exist and also answers 0, so a count of 0 alone does not tell an empty item from a
  // missing one; FindHeaderItem does.
  EXPECT_EQ(GetHeaderItemCount(&model_, 36), 3);
  EXPECT_EQ(GetHeaderItemCount(&model_, 14), 0);
  EXPECT_EQ(GetHeaderItemCount(&model_, 4), 1);
  EXPECT_EQ(GetHeaderItemCount(&model_, 40), 0);
  EXPECT_EQ(FindHeaderItem(&model_, 40), nullptr);
  std::uint8_t b = 0;
  EXPECT_EQ(ReadModelHeaderItem(&model_, 14, 1, 0, &b), kPclBadArgument);

  ModelText text;
  // Selector 8 ends at the third text of item 36. A selector whose element lies past the count is
  // refused, while one whose item is there without a text succeeds and leaves the text not
  // present. Callers therefore need both the status and present().
  ASSERT_EQ(ReadModelStringBySelector(&model_, 8, text), kPclOk);
  EXPECT_EQ(text.view(), u"probe.dll");
  EXPECT_EQ(ReadModelStringBySelector(&model_, 13, text), kPclBadArgument);  // item 36 has 3 elements
  // The text still held "probe.dll" from the read before, so this shows that a refused read clears
  // its output.
  EXPECT_FALSE(text.present());
  EXPECT_EQ(ReadModelStringBySelector(&model_, 14, text), kPclBadArgument);
  ASSERT_EQ(ReadModelStringBySelector(&model_, 0, text), kPclOk);  // item 17, no text
  EXPECT_FALSE(text.present());
  ASSERT_EQ(ReadModelRegistryPath(&model_, 0, text), kPclOk);
  EXPECT_EQ(text.view(), u"Software\\Vorl\\");
  EXPECT_EQ(ReadModelRegistryPath(&model_, 2, text), kPclBadArgument);
  EXPECT_EQ(ReadModelString(&model_, 4, 0, text), kPclBadArgument);  // not a text item
  // Elements count from 0 here: element 0 is the first of the three names.
  EXPECT_EQ(GetModelString(&model_, 36, 0).view(), u"dcm.dll");

  std::uint16_t count = 0;
  std::vector<std::uint8_t> array;
  // The 4 is the element size in bytes. The array receives the elements without the u16 count in
  // front of them, so one element gives 4 bytes, not 6.
  ASSERT_EQ(ReadModelHeaderArray(&model_, 39, 4, count, array), kPclOk);
  EXPECT_EQ(count, 1);
  EXPECT_BYTES_EQ(hex("81 00 00 00"), array);
}

// A feature switched on lands on the bit of the word the model database
// keeps it in, and switched off clears that bit only.
TEST(FeatureBits, SetAndClearLandOnTheModelsBit) {
  struct Case {
    ModelFeature feature;
    std::uint32_t word0, word1;
  };
  // Bit n sits in word n / 32 at position n % 32. Bit 39 is word 1, position 7, which is 0x80.
  // Bits 31 and 32 are the two sides of the word boundary: the top bit of word 0 and the lowest of
  // word 1.
  const Case cases[] = {
      {ModelFeature::kNupAttribute, 0x00000004u, 0u},      // bit 2
      {ModelFeature::kOptionalFeatures, 0x08000000u, 0u},  // bit 27
      {ModelFeature::kFaxEncodedTexts, 0x40000000u, 0u},   // bit 30
      {ModelFeature::kTrayAreaTurned, 0x80000000u, 0u},    // bit 31
      {ModelFeature::kCountryDestinationRegion, 0u, 0x01u},  // bit 32
      {ModelFeature::kUsUnitLabels, 0u, 0x04u},             // bit 34
      {ModelFeature::kUtf8PjlText, 0u, 0x80u},              // bit 39
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.feature));
    // The exact comparisons below need a new ModelFeatureBits to start with both words zero.
    ModelFeatureBits bits;
    SetFeatureBit(bits, c.feature, true);
    EXPECT_EQ(bits.word[0], c.word0);
    EXPECT_EQ(bits.word[1], c.word1);
    EXPECT_TRUE(TestFeatureBit(bits, c.feature));
    // Starting from all ones shows a clear that takes too much. For bit 2 word 0 must become
    // 0xFFFFFFFB and word 1 must stay 0xFFFFFFFF.
    ModelFeatureBits all;
    all.word[0] = all.word[1] = 0xFFFFFFFFu;
    SetFeatureBit(all, c.feature, false);
    EXPECT_EQ(all.word[0], ~c.word0);
    EXPECT_EQ(all.word[1], ~c.word1);
    EXPECT_FALSE(TestFeatureBit(all, c.feature));
  }
}

TEST_F(QueryTest, FeatureBitsAndModelKind) {
  ModelFeatureBits bits;
  ASSERT_TRUE(ReadModelFeatureBits(&model_, bits));
  EXPECT_EQ(bits.word[0], 0x400004u);
  EXPECT_EQ(bits.word[1], 0x81u);
  EXPECT_TRUE(TestFeatureBit(bits, ModelFeature::kUtf8PjlText));           // bit 39: bit 7 of word 2
  EXPECT_FALSE(TestFeatureBit(bits, ModelFeature::kCountryChineseFonts));  // bit 33
  EXPECT_TRUE(TestFeatureBit(bits, ModelFeature::kLetterPaperRegion));     // bit 22
  EXPECT_TRUE(TestFeatureBit(bits, ModelFeature::kNupAttribute));          // bit 2
  EXPECT_FALSE(TestFeatureBit(bits, ModelFeature::kJobAttributeMode));     // bit 18
  EXPECT_TRUE(HasModelFeature(&model_, ModelFeature::kCountryDestinationRegion));  // bit 32
  // Item 23 is 1, a direct-fax model, which the query reports as kind 2; the item's value and the
  // kind are different numbers.
  EXPECT_EQ(GetModelKind(&model_), 2);

  // Below revision 0x1600 the second word is not read.
  Unload();
  // The items are the same as before, item 39 included, so only the revision, one below the limit,
  // can make the second word disappear.
  ASSERT_EQ(Load(mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x15FF, "M", ""), mtest::Items(ItemsOfTheModel()),
                               {})),
            kPclOk);
  // The variable still holds 0x81 in word 1 from the first read, so the 0 expected next also shows
  // that the word is reset and not left alone.
  ASSERT_TRUE(ReadModelFeatureBits(&model_, bits));
  EXPECT_EQ(bits.word[1], 0u);
}

TEST(ModelQueries, MapSettingToRecordKind) {
  struct Case {
    DDMID setting;
    std::uint16_t value;
    K kind;
    std::uint16_t key;
  };
  using enum DDMID;
  // The last device option (0x1108) and the id after it.
  const DDMID last_option = vorl::nth_id(ChineseFonts, 2);
  // One past the last device option, where the mapping goes back to kSettingFeature with the id
  // itself as key. Together with 0x1001 and 0x1108 this pins both ends of the option range.
  const DDMID after_options = vorl::nth_id(ChineseFonts, 3);
  // Three kinds of mapping are mixed here. Some ids share a record, as Brightness and
  // ImageBrightness both give key 274. The Model ids for papers, trays and byte settings take
  // their key from the value, so paper 9 gives key 9. The others ignore the value: PaperSize with
  // 9 still gives feature 8.
  const Case cases[] = {
      {DeviceName, 0, K::kFileHeader, 1},
      {ModelName, 0, K::kFileHeader, 259},
      {Brightness, 0, K::kSettingFeature, 274},
      {ImageBrightness, 0, K::kSettingFeature, 274},
      {Saturation, 0, K::kSettingFeature, 278},
      {ImageContrast, 0, K::kSettingFeature, 282},
      {ColorMatchingMethod, 0, K::kSettingFeature, 286},
      {LargeCapacityFeeder, 0, K::kOptionFeature, 0x1001},
      {last_option, 0, K::kOptionFeature, 0x1108},
      {after_options, 0, K::kSettingFeature, 0x1109},
      {ModelPaper, 9, K::kPaper, 9},
      {ModelInputTray, 4, K::kInputTray, 4},
      {ModelOutputTray, 2, K::kOutputTray, 2},
      {ModelByteSetting, 13, K::kByteSetting, 13},
      {PaperSize, 9, K::kSettingFeature, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.setting));
    const ModelSettingTarget t = MapSettingToRecordKind(c.setting, &c.value);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.key, c.key);
  }
  EXPECT_EQ(MapSettingToRecordKind(DDMID::ModelPaper, nullptr).key, 0);  // no value: key 0
}

TEST_F(QueryTest, RecordsByValue) {
  K kind;
  ModelRecordPtr rec;
  // Values are compared with the data stored in the options, not with record keys: 9 finds the
  // option whose key is 1. No option holds 5, so legal stands for a value the model does not
  // offer.
  const std::int16_t letter = 1, a4 = 9, legal = 5;
  ASSERT_EQ(FindModelRecordByValue(false, &model_, &base_, DDMID::PaperSize, &letter, kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kSettingFeatureOption);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"Letter");
  EXPECT_EQ(FindModelRecordByValue(false, &model_, &base_, DDMID::PaperSize, &legal, kind, rec), kPclNotFound);
  // Without a value the search stops at the feature itself instead of going on to its options.
  ASSERT_EQ(FindModelRecordByValue(false, &model_, &base_, DDMID::PaperSize, nullptr, kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kSettingFeature);
  ASSERT_EQ(FindModelRecordByValue(false, &model_, &base_, DDMID::ModelName, nullptr, kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kFileHeader);
  // The cast holds only because the record is a kFileHeader; for another kind it would read the
  // wrong type.
  EXPECT_EQ(static_cast<const ModelFileHeader&>(*rec).model_name.view(), u"KV-TEST");
  // For ModelPaper the value is the record's key, unlike PaperSize, where it is matched against
  // option values.
  const std::uint16_t paper = 9;
  ASSERT_EQ(FindModelRecordByValue(false, &model_, &base_, DDMID::ModelPaper, &paper, kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kPaper);

  ModelText text;
  ASSERT_EQ(GetModelRecordText(&model_, &base_, DDMID::ModelPaper, &paper, text), kPclOk);
  EXPECT_EQ(text.view(), u"A4");
  ASSERT_EQ(GetModelRecordText(&model_, &base_, DDMID::DeviceName, nullptr, text), kPclOk);
  EXPECT_EQ(text.view(), u"KV-TEST");
  const std::uint16_t unnamed = 1;
  // The paper exists but has no name, which counts as a bad argument here. ReadModelRecordName
  // answers kPclNotFound for the same record.
  EXPECT_EQ(GetModelRecordText(&model_, &base_, DDMID::ModelPaper, &unnamed, text), kPclBadArgument);

  // Positions count from 1. For a setting with options they run through the feature's list, and
  // for ModelPaper through the paper records. Position 0 is refused, and ModelName, which has no
  // list, finds nothing.
  ASSERT_EQ(GetModelRecordByIndex(false, &model_, &base_, DDMID::PaperSize, 2, kind, rec), kPclOk);
  EXPECT_EQ(rec->key, 2);
  ASSERT_EQ(GetModelRecordByIndex(false, &model_, &base_, DDMID::ModelPaper, 2, kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kPaper);
  EXPECT_EQ(GetModelRecordByIndex(false, &model_, &base_, DDMID::PaperSize, 0, kind, rec), kPclBadArgument);
  EXPECT_EQ(GetModelRecordByIndex(false, &model_, &base_, DDMID::ModelName, 1, kind, rec), kPclNotFound);

  ModelRecordPtr option;
  ASSERT_EQ(FindModelRecordByValue(false, &model_, &base_, DDMID::PaperSize, &a4, kind, option), kPclOk);
  // The source and the result are kept in different variables, so the option stays held while its
  // paper is written to the result. The paper has no link of its own, so following it further is
  // refused.
  ASSERT_EQ(FollowRecordLink(false, &model_, &base_, option.get(), kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kPaper);
  EXPECT_EQ(rec->key, 9);
  EXPECT_EQ(FollowRecordLink(false, &model_, &base_, rec.get(), kind, option), kPclBadArgument);

  ModelRecordPtr feature;
  ASSERT_EQ(FindModelRecord(false, &model_, &base_, K::kSettingFeature, 8, 0, feature), kPclOk);
  // With the second flag true the option number is ignored and the feature's default is taken,
  // position 1, hence key 1. With it false the number counts: 0 is refused as no position, and 3
  // is past the two options and not found.
  ASSERT_EQ(GetFeatureOptionRecord(false, true, &model_, &base_, feature.get(), 0, kind, rec), kPclOk);
  EXPECT_EQ(rec->key, 1);
  EXPECT_EQ(GetFeatureOptionRecord(false, false, &model_, &base_, feature.get(), 0, kind, rec), kPclBadArgument);
  EXPECT_EQ(GetFeatureOptionRecord(false, false, &model_, &base_, feature.get(), 3, kind, rec), kPclNotFound);
}

TEST_F(QueryTest, DefaultsWalkTheFile) {
  ModelValue v;
  // The path is feature 8, its default position 1, option record 1, then that option's value: type
  // 2 with the bytes 09 00. The failures below stop at different steps: Duplex has a feature but
  // no default, Orientation has no feature, and ModelPaper is not a setting with a default.
  ASSERT_EQ(GetDefaultOptionValue(&model_, &base_, DDMID::PaperSize, v), kPclOk);
  EXPECT_EQ(v.type, 2);
  EXPECT_BYTES_EQ(hex("09 00"), v.bytes);
  EXPECT_EQ(GetDefaultOptionValue(&model_, &base_, DDMID::Duplex, v), kPclBadArgument);  // no default option
  EXPECT_EQ(GetDefaultOptionValue(&model_, &base_, DDMID::Orientation, v), kPclNotFound);     // no feature
  EXPECT_EQ(GetDefaultOptionValue(&model_, &base_, DDMID::ModelPaper, v), kPclBadArgument);
  ASSERT_EQ(GetDefaultOptionValue(&model_, &base_, DDMID::WatermarkText, v), kPclOk);
  EXPECT_EQ(v.type, 6);
  // The stored text is five inverted bytes: AC is the complement of 53, "S", and the closing FF
  // that of the terminating 0. Four characters remain, so the value "Secr" differs from the
  // option's name "Secret", and a mix-up of the two would show.
  EXPECT_EQ(v.text, u"Secr");
}

TEST_F(QueryTest, CountryRulesOfTheDefaults) {
  // Static, so that the lambdas below can read them without a capture. They keep their values
  // between runs, which is why the loop sets both for each case.
  static int region = 2;
  static unsigned country = 254;
  ModelHooks hooks;
  hooks.country_paper_region = [] { return region; };
  // 254 stands for no country of its own: the database's default then remains. DestinationRegion
  // alone gets the case's country, so a query that asked for another setting would see 254.
  hooks.country_default = [](DDMID which) {
    return which == DDMID::DestinationRegion ? country : 254u;
  };
  SetModelHooks(&hooks);
  struct Case {
    int region;
    unsigned country;
    DDMID setting;
    const char* value;
  };
  using enum DDMID;
  const Case cases[] = {
      {2, 254, PaperSize, "09 00"},  // A4 by default
      {1, 254, PaperSize, "01 00"},  // letter in a letter-paper country (feature bit 22)
      {2, 254, DestinationRegion, "00"},
      {2, 4, DestinationRegion, "04"},  // the country's byte (feature bit 32)
      {2, 0, DestinationRegion, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.setting));
    // Both are set before the query because the hooks are asked during it; they are registered
    // once, ahead of the loop.
    region = c.region;
    country = c.country;
    ModelValue v;
    ASSERT_EQ(GetModelSettingDefault(&model_, &base_, c.setting, v), kPclOk);
    EXPECT_BYTES_EQ(hex(c.value), v.bytes);
  }
}

TEST_F(QueryTest, NamesReadWithoutParsing) {
  ModelText text;
  // The last argument selects an option of the feature by position, and 0 means the record's own
  // name. The number before it is a key: paper 1 below is the record without a name, while by
  // position it would be A4.
  ASSERT_EQ(ReadModelRecordName(&model_, &base_, K::kSettingFeature, 8, 2, text), kPclOk);
  EXPECT_EQ(text.view(), u"Letter");
  ASSERT_EQ(ReadModelRecordName(&model_, &base_, K::kInputTray, 4, 0, text), kPclOk);
  EXPECT_EQ(text.view(), u"MP Tray");
  EXPECT_EQ(ReadModelRecordName(&model_, &base_, K::kPaper, 1, 0, text), kPclNotFound);  // no name
  EXPECT_EQ(ReadModelRecordName(&model_, &base_, K::kPaper, 0, 0, text), kPclBadArgument);
  EXPECT_EQ(ReadModelRecordName(&model_, &base_, K::kFirstPassRule, 1, 0, text), kPclBadArgument);
  EXPECT_EQ(ReadModelRecordName(&model_, &base_, K::kSettingFeature, 8, 3, text), kPclNotFound);
}

TEST_F(QueryTest, OptionValueCopies) {
  std::unique_ptr<ModelOptionValueCopy> copy;
  // Position 1 is the A4 option. Its record ends with blob number 0, so the copy has no blob.
  ASSERT_EQ(GetFeatureOptionCopy(&model_, &base_, DDMID::PaperSize, 1, copy), kPclOk);
  EXPECT_EQ(copy->kind, 523);
  EXPECT_EQ(copy->name.view(), u"A4");
  EXPECT_EQ(copy->value_type, 2);
  EXPECT_BYTES_EQ(hex("09 00"), copy->value);
  EXPECT_EQ(copy->blob, nullptr);
  // The feature itself: no value, with its blob.
  ASSERT_EQ(GetFeatureOptionCopy(&model_, &base_, DDMID::PaperSize, 0, copy), kPclOk);
  EXPECT_EQ(copy->value_type, 0);
  ASSERT_NE(copy->blob, nullptr);
  // The copy holds the blob's data alone; the 02 00 in front of it in the record is its length.
  EXPECT_BYTES_EQ(hex("AA BB"), copy->blob->data);
  // A tray: its key as a u16.
  ASSERT_EQ(GetFeatureOptionCopy(&model_, &base_, DDMID::ModelInputTray, 1, copy), kPclOk);
  EXPECT_EQ(copy->value_type, 3);
  // Position 1 picks the only tray, but the value is that tray's key, 4, stored little-endian.
  EXPECT_BYTES_EQ(hex("04 00"), copy->value);
  ModelText name;
  ModelValue value;
  ASSERT_EQ(GetOptionValueCopy(&model_, &base_, DDMID::WatermarkText, 1, name, value), kPclOk);
  EXPECT_EQ(name.view(), u"Secret");
  EXPECT_EQ(value.text, u"Secr");
  // Position 0 is refused here, although GetFeatureOptionCopy takes it as the feature itself: a
  // feature has no value to hand out.
  EXPECT_EQ(GetOptionValueCopy(&model_, &base_, DDMID::PaperSize, 0, name, value), kPclBadArgument);
}

// Each test gets its own context with a model file and no base file. The fixture owns the context,
// so a test that closes it must set context_ to null.
class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A user outside the letter-paper countries, whatever the machine says.
    ModelHooks hooks;
    hooks.country_paper_region = [] { return 2; };
    SetModelHooks(&hooks);
    context_ = CreateModelContext();
    ASSERT_NE(context_, nullptr);
    const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x1600, "KV-TEST", ""),
                                  mtest::Items(ItemsOfTheModel()), Records());
    ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, context_->model, context_->base), kPclOk);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there may be no context, and after a test that
    // has closed it already.
    if (context_) CloseModelDatabase(context_);
    SetModelHooks(nullptr);
  }
  ModelContext* context_ = nullptr;
};

TEST_F(ContextTest, Forms) {
  // A start value no call is expected to return, so the check for kModelUiOk shows that success
  // writes the error too.
  std::uint16_t error = 99;
  EXPECT_EQ(GetModelName(context_, &error).view(), u"KV-TEST");
  EXPECT_EQ(error, kModelUiOk);
  EXPECT_EQ(GetModelColorItem(context_), 2);  // 18 states colour
  EXPECT_EQ(GetModelDeviceFlag(context_), 0);
  EXPECT_EQ(GetModelCopiesLimit(context_), 0);

  std::uint8_t list_kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr record;
  // The list kind and count come from the feature record: kind 2, and the two options in its list.
  ASSERT_EQ(GetFeatureInfo(context_, DDMID::PaperSize, list_kind, count, name, record, &error), 1);
  EXPECT_EQ(list_kind, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string_view(name), u"Paper Size");
  EXPECT_EQ(GetFeatureInfo(context_, DDMID::Orientation, list_kind, count, name, record, &error), 0);
  EXPECT_EQ(error, kModelUiNotFound);
  // The record held the Paper Size feature from the call before, so a failed call has to let go of
  // it.
  EXPECT_EQ(record, nullptr);

  ModelDefault def;
  ASSERT_EQ(GetModelDefault(context_, DDMID::PaperSize, def, &error), 1);
  EXPECT_EQ(def.number, 9);
  ASSERT_EQ(GetModelDefault(context_, DDMID::WatermarkText, def, &error), 1);
  EXPECT_EQ(def.text, u"Secr");
  EXPECT_EQ(FreeFeatureValue(def), 1);
  // A feature without a default gives kModelUiFailed, while the missing Orientation above gives
  // kModelUiNotFound, so a caller can tell the two apart.
  EXPECT_EQ(GetModelDefault(context_, DDMID::Duplex, def, &error), 0);
  EXPECT_EQ(error, kModelUiFailed);

  const std::int16_t a4 = 9, legal = 5;
  // The answer has three states: 1 for offered, 0 for not offered and -1 for unknown. Used as a
  // plain truth value, -1 would pass for yes.
  EXPECT_EQ(HasModelOptionValue(context_, DDMID::PaperSize, &a4), 1);
  EXPECT_EQ(HasModelOptionValue(context_, DDMID::PaperSize, &legal), 0);
  {
    // A record whose name cannot be converted is no answer either way.
    vplat::ScopedFailure conversions("MultiByteToWideChar");
    EXPECT_EQ(HasModelOptionValue(context_, DDMID::PaperSize, &a4), -1);
    EXPECT_EQ(HasModelOptionValue(context_, DDMID::PaperSize, &legal), -1);
  }
  // The forced failure ended with the block above, so names convert again from here on.
  K kind;
  // Does in one call what RecordsByValue does in two: value 9 finds the A4 option, and its link
  // leads to paper 9.
  ModelRecordPtr paper = GetLinkedRecordForValue(context_, DDMID::PaperSize, &a4, kind, &error);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(kind, K::kPaper);
  EXPECT_EQ(ReleaseModelRecord(paper), 1);
  EXPECT_EQ(FreeModelRecordRef(paper), 1);

  std::unique_ptr<ModelOptionValueCopy> option;
  ASSERT_EQ(GetFeatureOption(context_, DDMID::PaperSize, 2, option, &error), 1);
  const void* value = nullptr;
  const ModelBlobCopy* blob = nullptr;
  std::uint16_t type = 0;
  // The value, name and blob come out as raw pointers, so option has to stay in place while they
  // are read.
  ASSERT_EQ(GetFeatureOptionFields(option.get(), value, name, type, blob), 1);
  EXPECT_EQ(std::u16string_view(name), u"Letter");
  EXPECT_EQ(type, 2);
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(value)), 1);
  EXPECT_EQ(GetFeatureOptionFields(nullptr, value, name, type, blob), 0);
}

// The colour flag (item 5) and the model kind (item 23) as the queries read
// them; a file cut inside the items has neither.
TEST(ModelHeaderFacts, ColourFlagAndModelKind) {
  struct Case {
    const char* name;
    std::uint8_t color;
    std::uint8_t kind;
    std::uint16_t color_item;
    int model_kind;
  };
  // The colour item is folded: 2 and 18 both read as 2, 0 as 0xFFFF for not stated, and another
  // value such as 5 as 1. The kind maps 0 to 1, 1 to 2 and others to 0, so a printer is 1 and not
  // 0.
  const Case cases[] = {
      {"not stated; a printer", 0, 0, 0xFFFF, 1},
      {"monochrome; direct fax", 1, 1, 1, 2},
      {"colour", 2, 0, 2, 1},
      {"colour written as 18", 18, 0, 2, 1},
      {"another value; another kind", 5, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelContext* context = CreateModelContext();
    ASSERT_NE(context, nullptr);
    const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""),
                                  mtest::Items({{5, Bytes{c.color}}, {23, Bytes{c.kind}}}), {});
    ASSERT_EQ(LoadModelDatabaseFromBytes(db.model, {}, context->model, context->base), kPclOk);
    EXPECT_EQ(GetModelColorItem(context), c.color_item);
    EXPECT_EQ(GetModelKind(context->model), c.model_kind);
    CloseModelDatabase(context);
  }
  // Items 1-4 take 10 bytes: a file that ends before item 5 is damaged,
  // and the context of a file not loaded reads no item.
  ModelContext* context = CreateModelContext();
  ASSERT_NE(context, nullptr);
  const auto db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "M", ""), mtest::Items(), {});
  // Cleared first, so that the ERROR_FILE_CORRUPT checked below can only come from this load.
  SetLastError(ERROR_SUCCESS);
  ASSERT_EQ(LoadModelDatabaseFromBytes(std::span(db.model).first(224 + 4 + 10), {}, context->model, context->base),
            kPclBadArgument);
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
  // After the failed load the queries give their answers for a missing item. The model kind is
  // then 1, the same as for a printer, so it does not show whether a file was loaded.
  EXPECT_EQ(GetModelColorItem(context), 0xFFFF);
  EXPECT_EQ(GetModelDeviceFlag(context), -1);
  EXPECT_EQ(GetModelKind(context->model), 1);
  CloseModelDatabase(context);
  EXPECT_EQ(GetModelColorItem(nullptr), 0xFFFF);
  EXPECT_EQ(GetModelDeviceFlag(nullptr), -1);
}

// Item 7 of this model is 0: even where conditional fields are possible, the
// model gets the unconditional fields and the form name only.
TEST_F(ContextTest, DevmodeFieldsOfAModelWithoutTheDeviceFlag) {
  vplat::testing::TempMachine machine;
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kOsVersion, "10.0.19045"));
  ASSERT_TRUE(vplat::set_machine_fact(vplat::fact::kOsPlatformId, "2"));
  // System facts are cached, so the cache is dropped after the new facts are set; otherwise the
  // query could still work with those of the real machine.
  ResetSystemUtilityCache();
  // All bits start set, so the exact comparison below fails if the call merely adds bits to the
  // mask instead of assigning it.
  DWORD mask = 0xFFFFFFFF;
  EXPECT_EQ(GetSupportedDmFields(context_, &mask, kDmUsageDefaults), 1);
  EXPECT_EQ(mask, DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                      DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME);
  // Drops the facts of this made-up machine, so that later tests do not get them from the cache.
  ResetSystemUtilityCache();
}

TEST_F(ContextTest, ClosingAModelWithoutBaseFileAnswersFalse) {
  // The 0 does not mean the context is still open. It is closed, and the null below keeps TearDown
  // from closing it a second time. A null context gives 0 as well.
  EXPECT_EQ(CloseModelDatabase(context_), 0);
  context_ = nullptr;
  EXPECT_EQ(CloseModelDatabase(nullptr), 0);
}

// Each database answers by its own revision, whichever was loaded last.
TEST(ModelRevision, TwoModelsOpenInOneProcess) {
  // Both files get the same records, so a difference in the answers can come only from the
  // revision.
  const std::vector<Body> bodies = {
      {K::kPaper, 2, 9, cat({Inverted("A4"), hex("00 01 00 01 00 01 00 02 00 00 00 00 00 00 07 00")})},
      {K::kSizePair, 2, 1, hex("34 08 9A 0B 34 08 9A 0B")},
  };
  ModelFile old_model{}, old_base{}, new_model{}, new_base{};
  const auto old_db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x500, "OLD", ""), mtest::Items(), bodies);
  const auto new_db = mtest::Layout(mtest::FileHeader("DB", ":1.0.0", 0x1000, "NEW", ""), mtest::Items(), bodies);
  ASSERT_EQ(LoadModelDatabaseFromBytes(old_db.model, {}, &old_model, &old_base), kPclOk);
  ASSERT_EQ(LoadModelDatabaseFromBytes(new_db.model, {}, &new_model, &new_base), kPclOk);
  ModelRecordPtr old_paper, new_paper;
  // The 1 is a position, not a key: the only paper here has key 9.
  ASSERT_EQ(GetModelRecord(false, &old_model, &old_base, K::kPaper, 1, old_paper), kPclOk);
  ASSERT_EQ(GetModelRecord(false, &new_model, &new_base, K::kPaper, 1, new_paper), kPclOk);
  std::uint16_t extra = 0;
  EXPECT_EQ(GetRecordExtraField(old_paper.get(), extra), kPclOk);
  // The 7 is the closing 07 00 of the paper record. A paper hands it out even at revision 0x500,
  // unlike the string table below.
  EXPECT_EQ(extra, 7);
  // A string table's extra field appears at revision 0x1000: only the newer
  // database hands it out.
  ModelStringTableRecord table;
  table.kind = 22;
  table.extra = 3;
  // The record finds its revision through this pointer. Only the pointer changes between the two
  // checks, so the same record is refused for 0x500 and gives 3 for 0x1000.
  table.file = &old_model;
  EXPECT_EQ(GetRecordExtraField(&table, extra), kPclBadArgument);
  table.file = &new_model;
  EXPECT_EQ(GetRecordExtraField(&table, extra), kPclOk);
  EXPECT_EQ(extra, 3);
  // Records refer to the file they came from, so they are dropped before the files are unloaded.
  old_paper.reset();
  new_paper.reset();
  (void)UnloadModelDatabaseFiles(&old_model, &old_base);
  (void)UnloadModelDatabaseFiles(&new_model, &new_base);
}

}  // namespace
