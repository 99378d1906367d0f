// The queries of the model database answered from the compiled sample model:
// the mapping of settings to records, defaults with the country rules, options
// by value, papers and trays, header items, and the direct-fax variant.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "model/model_hooks.h"
#include "model_test_files.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_format.h"
#include "vplat/bytes.h"
#include "vplat/windows.h"
#include "stream_read.h"

using vorl::DDMID;

namespace {

using K = ModelRecordKind;
using vtest::Bytes;
using vtest::hex;

Bytes ReadFile(const std::string& name) {
  std::ifstream in(std::string(VORL_MODEL_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return vtest::ReadAllBytes(in);
}

class SampleQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    SetModelHooks(nullptr);
    context_ = CreateModelContext();
    ASSERT_NE(context_, nullptr);
    ASSERT_EQ(LoadModelDatabaseFromBytes(ReadFile(model_file_), ReadFile(base_file_), context_->model,
                                         context_->base),
              kPclOk);
    model_ = context_->model;
    base_ = context_->base;
  }
  void TearDown() override {
    SetModelHooks(nullptr);
    EXPECT_EQ(CloseModelDatabase(context_), 1);
  }
  const char* model_file_ = "VORLC35.DDD";
  const char* base_file_ = "VORLBASE.DDD";
  ModelContext* context_ = nullptr;
  ModelFile* model_ = nullptr;
  ModelFile* base_ = nullptr;
};

TEST_F(SampleQueries, HeaderFacts) {
  std::uint16_t error = 0;
  EXPECT_EQ(GetModelName(context_, &error).view(), u"KV-C3550 PCL6");
  EXPECT_EQ(GetModelColorItem(context_), 2);
  EXPECT_EQ(GetModelCopiesLimit(context_), 999);
  EXPECT_EQ(GetModelDeviceFlag(context_), 1);
  EXPECT_EQ(GetModelKind(model_), 1);
  EXPECT_EQ(ReadModelHeaderValue(model_, 16, 2, 0), 35u);
  EXPECT_EQ(IsOptionMaskClear(model_, base_, DDMID::DuplexUnit), 0);  // the duplex unit comes built in
  EXPECT_EQ(IsOptionMaskClear(model_, base_, DDMID::LargeCapacityFeeder), 1);
  EXPECT_EQ(IsOptionMaskClear(model_, base_, DDMID::DestinationRegion), 1);
  EXPECT_TRUE(HasModelFeature(model_, ModelFeature::kJobAttributeMode));
  EXPECT_TRUE(HasModelFeature(model_, ModelFeature::kCountryDestinationRegion));
  EXPECT_FALSE(HasModelFeature(model_, ModelFeature::kUtf8PjlText));

  ModelText text;
  ASSERT_EQ(ReadModelStringBySelector(model_, 3, text), kPclOk);
  EXPECT_EQ(text.view(), u"qelpk64.dll");
  ASSERT_EQ(ReadModelStringBySelector(model_, 4, text), kPclOk);
  EXPECT_EQ(text.view(), u"qelqce64.dll");
  ASSERT_EQ(ReadModelStringBySelector(model_, 6, text), kPclOk);
  EXPECT_EQ(text.view(), u"qeldcm64.dll");
  ASSERT_EQ(ReadModelRegistryPath(model_, 0, text), kPclOk);
  EXPECT_EQ(text.view(), u"Software\\Hako Vimla\\KV RMQ Printer Driver\\");

  std::vector<std::uint8_t> image;
  std::uint16_t width = 0, height = 0;
  ASSERT_TRUE(GetModelImage(model_, base_, image, width, height));
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(image.size(), 40u + 2 * 12);  // the information header and two rows of 4 pixels
}

TEST_F(SampleQueries, SettingsMapToTheirRecords) {
  K kind;
  ModelRecordPtr rec;
  // A paper size option links to its paper.
  const std::int16_t a4 = 9;
  ModelRecordPtr paper = GetLinkedRecordForValue(context_, DDMID::PaperSize, &a4, kind, nullptr);
  ASSERT_NE(paper, nullptr);
  ModelSize size, largest;
  ASSERT_EQ(GetPaperRecordSize(paper.get(), size), kPclOk);
  EXPECT_EQ(size.width, 2100);
  EXPECT_EQ(size.height, 2970);
  // A user-defined slot: its smallest and largest size.
  const std::uint16_t slot5 = 287;
  ASSERT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::ModelPaper, &slot5, kind, rec), kPclOk);
  ASSERT_EQ(GetPaperRecordSize(rec.get(), size), kPclOk);
  ASSERT_EQ(GetPaperRecordMaxSize(rec.get(), largest), kPclOk);
  EXPECT_EQ(size.width, 900);
  EXPECT_EQ(largest.height, 4572);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"User Defined 6");

  // Options by value, of every value type the sample uses.
  const std::int16_t long_edge = 2;
  ASSERT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::Duplex, &long_edge, kind, rec), kPclOk);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"Long Edge");
  const std::uint32_t installed = 1;
  ASSERT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::DuplexUnit, &installed, kind, rec), kPclOk);
  EXPECT_EQ(kind, K::kOptionFeatureOption);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"Installed");
  const std::uint32_t res1200 = 0x04B004B0;
  ASSERT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::ResolutionPair, &res1200, kind, rec), kPclOk);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"1200 dpi");
  const std::uint8_t japan = 1;
  ASSERT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::DestinationRegion, &japan, kind, rec), kPclOk);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"Japan");
  const std::int16_t executive_as_output = 7;
  EXPECT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::OutputPaper, &executive_as_output, kind, rec),
            kPclNotFound);
  const std::int16_t legal_13 = 41;
  EXPECT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::PaperSize, &legal_13, kind, rec), kPclNotFound);

  // The colour adjustment Brightness-ImageBrightness share the feature of 274.
  std::uint8_t list_kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ASSERT_EQ(GetFeatureInfo(context_, DDMID::GraphicsBrightness, list_kind, count, name, rec, nullptr), 1);
  EXPECT_EQ(list_kind, 4);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(GetFeatureInfo(context_, DDMID::PaperSize, list_kind, count, name, rec, nullptr), 1);
  EXPECT_EQ(count, 42);
  EXPECT_EQ(std::u16string_view(name), u"Paper Size");  // a reference, read as its fallback text

  // Trays: by index through the pseudo setting, and their papers.
  ASSERT_EQ(GetModelRecordByIndex(false, model_, base_, DDMID::ModelInputTray, 6, kind, rec), kPclOk);
  EXPECT_EQ(rec->key, 11);
  EXPECT_EQ(std::u16string_view(GetRecordName(rec.get())), u"Large Capacity Feeder");
  std::uint16_t p = 0;
  ASSERT_EQ(GetAreaEntry(rec.get(), 2, p), kPclOk);
  EXPECT_EQ(p, 9);

  // Media types through 0x800B and their flag byte.
  const std::uint16_t transparency = 2;
  ASSERT_EQ(FindModelRecordByValue(false, model_, base_, DDMID::ModelByteSetting, &transparency, kind, rec), kPclOk);
  std::uint8_t flag = 0;
  ASSERT_EQ(GetByteSettingRecordByte(rec.get(), flag), kPclOk);
  EXPECT_EQ(flag, 1);

  // The font substitution table is the first table record.
  ASSERT_EQ(GetModelRecord(false, model_, base_, K::kTable, 1, rec), kPclOk);
  const WCHAR* face = nullptr;
  ASSERT_EQ(GetTableText(rec.get(), 1, face), kPclOk);
  EXPECT_EQ(std::u16string_view(face), u"Courier New");
}

TEST_F(SampleQueries, DefaultsFollowTheCountry) {
  static int region = 2;
  static unsigned country = 254;
  ModelHooks hooks;
  hooks.country_paper_region = [] { return region; };
  hooks.country_default = [](DDMID which) { return which == DDMID::DestinationRegion ? country : 1u; };
  SetModelHooks(&hooks);
  struct Case {
    const char* name;
    int region;
    unsigned country;
    DDMID setting;
    std::int32_t value;
  };
  const Case cases[] = {
      {"A4 by default", 2, 254, DDMID::PaperSize, 9},
      {"letter in a letter-paper country", 1, 254, DDMID::PaperSize, 1},
      {"margins paper likewise", 1, 254, DDMID::MarginPaper, 1},
      {"other settings keep their default", 1, 254, DDMID::Duplex, 1},
      {"region of the model", 2, 254, DDMID::DestinationRegion, 0},
      {"region of the country", 2, 4, DDMID::DestinationRegion, 4},
      {"Chinese fonts by country", 2, 254, DDMID::ChineseFonts, 1},
      {"colour mode", 2, 254, DDMID::ColorMode, 2},
      {"built-in duplex unit", 2, 254, DDMID::DuplexUnit, 1},
      {"range: its minimum", 2, 254, DDMID::Brightness, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    region = c.region;
    country = c.country;
    ModelDefault def;
    std::uint16_t error = 0;
    ASSERT_EQ(GetModelDefault(context_, c.setting, def, &error), 1);
    EXPECT_EQ(def.number, c.value);
  }
  ModelDefault def;
  std::uint16_t error = 0;
  EXPECT_EQ(GetModelDefault(context_, DDMID::DeviceName, def, &error), 0);  // the device name has no feature
  EXPECT_EQ(error, kModelUiFailed);
  EXPECT_EQ(GetModelDefault(context_, DDMID::WatermarkFontEscapement, def, &error), 0);  // no feature
  EXPECT_EQ(error, kModelUiNotFound);
  // The watermark's angle: the range's default, level.
  ASSERT_EQ(GetModelDefault(context_, DDMID::WatermarkAngle, def, &error), 1);
  EXPECT_EQ(def.number, 0);
}

TEST_F(SampleQueries, OptionCopiesCarryTheirIcons) {
  std::unique_ptr<ModelOptionValueCopy> copy;
  std::uint16_t error = 0;
  ASSERT_EQ(GetFeatureOption(context_, DDMID::Duplex, 2, copy, &error), 1);
  const void* value = nullptr;
  const WCHAR* name = nullptr;
  std::uint16_t type = 0;
  const ModelBlobCopy* blob = nullptr;
  ASSERT_EQ(GetFeatureOptionFields(copy.get(), value, name, type, blob), 1);
  EXPECT_EQ(std::u16string_view(name), u"Long Edge");
  EXPECT_EQ(type, 2);
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->data.size(), 176u);
  EXPECT_BYTES_EQ(hex("28 00 00 00  10 00 00 00  20 00 00 00"), std::span(blob->data).first(12));
  // The presets list: the value names a preset record.
  ASSERT_EQ(GetFeatureOption(context_, DDMID::Presets, 4, copy, &error), 1);
  EXPECT_EQ(copy->name.view(), u"Booklet\rTwo-sided booklet");
  K kind;
  ModelRecordPtr preset;
  ASSERT_EQ(FindModelRecord(false, model_, base_, K::kPreset, vbytes::load_u16(copy->value.data()), 0, preset),
            kPclOk);
  std::uint16_t count = 0;
  ASSERT_EQ(GetPresetCount(preset.get(), count), kPclOk);
  EXPECT_EQ(count, 2);
  (void)kind;
}

// The rules hang on the options whose values they concern: a staple's
// option carries them, the setting itself none.
TEST_F(SampleQueries, RulesResolveTheirValueArrays) {
  ModelRecordKind kind;
  ModelRecordPtr feature;
  ASSERT_EQ(FindModelRecordByValue(true, model_, base_, DDMID::StaplePosition, nullptr, kind, feature), kPclOk);
  EXPECT_TRUE(static_cast<const ModelFeatureRecord&>(*feature).first_rules.empty());
  const std::uint16_t top_left = 1;
  ASSERT_EQ(FindModelRecordByValue(true, model_, base_, DDMID::StaplePosition, &top_left, kind, feature), kPclOk);
  const auto& staple = static_cast<const ModelOptionRecord&>(*feature);
  ASSERT_EQ(staple.first_rules.size(), 2u);
  ModelRecordPtr rule;
  ASSERT_EQ(GetModelRecord(true, model_, base_, K::kFirstPassRule, staple.first_rules[1], rule), kPclOk);
  auto& r = static_cast<ModelRuleRecord&>(*rule);
  EXPECT_EQ(r.flags & 0xFF, 3);
  ASSERT_EQ(r.conditions.size(), 1u);
  ASSERT_EQ(ResolveValueArray(model_, r.conditions[0].operand), kPclOk);
  EXPECT_EQ(r.conditions[0].operand.count, 4u);
  EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(r.conditions[0].operand.value) + 6), 37);
}

class FaxSampleQueries : public SampleQueries {
 protected:
  void SetUp() override {
    model_file_ = "VORLC35F.DDD";
    base_file_ = "VORLFAXB.DDD";
    SampleQueries::SetUp();
  }
};

TEST_F(FaxSampleQueries, IsADirectFaxModel) {
  EXPECT_EQ(GetModelKind(model_), 2);
  EXPECT_EQ(GetModelString(model_, 28, 0).view(), u"VORLFAXC.DAT");
  EXPECT_EQ(ReadModelHeaderValue(model_, 24, 2, 0), 8u);
  EXPECT_TRUE(HasModelFeature(model_, ModelFeature::kFaxEncodedTexts));
  ModelDefault def;
  ASSERT_EQ(GetModelDefault(context_, DDMID::FaxSendTime, def, nullptr), 1);
  EXPECT_EQ(def.number, 0);
  // The fax model has an item table of its own, with the send-time row.
  EXPECT_EQ(GetModelRecordCount(model_, K::kPjlItem), 11);
  ModelRecordPtr row;
  ASSERT_EQ(FindModelRecord(false, model_, base_, K::kPjlItem, 5, 0, row), kPclOk);
  EXPECT_EQ(static_cast<const ModelPjlItemRecord&>(*row).setting, DDMID::FaxSendTime);
}

// The sample model damaged as a disk or a broken copy damages a file:
// zeroed in a block, cut short, cut in half, in either of its two files.
// Loading it finds it damaged (status 1 and the last error
// ERROR_FILE_CORRUPT) wherever a block of 4 KiB is zeroed, before any query
// reads settings without values from it, and names the file the damage
// lies in. A zeroed block of 512 bytes may lie inside a record's body,
// where the load does not look; when the load finds it, it names the file
// too. The whole files load.
TEST(SampleModelDamage, ADamagedFileIsFoundDamagedWhereItIsLoadedNamingTheFile) {
  const Bytes model = ReadFile("VORLC35.DDD"), base = ReadFile("VORLBASE.DDD");
  ASSERT_GT(model.size(), 8192u);
  ASSERT_GT(base.size(), 4096u);
  struct Loaded {
    PclStatus status;
    DWORD error;
    ModelDamage damage;
  };
  auto load = [](const Bytes& m, const Bytes& b) {
    ModelFile mf{}, bf{};
    ModelDamage damage;
    SetLastError(ERROR_SUCCESS);
    const PclStatus s = LoadModelDatabaseFromBytes(m, b, &mf, &bf, &damage);
    const DWORD error = GetLastError();
    if (s == kPclOk) (void)UnloadModelDatabaseFiles(&mf, &bf);
    return Loaded{s, error, damage};
  };
  const Loaded whole = load(model, base);
  ASSERT_EQ(whole.status, kPclOk);
  EXPECT_EQ(whole.damage.source, 0);
  struct Damaged {
    std::string what;
    Bytes model, base;
    bool in_base;
    bool always_found;
  };
  std::vector<Damaged> cases;
  for (const bool in_base : {false, true}) {
    const Bytes& intact = in_base ? base : model;
    const std::string file = in_base ? "the base file" : "the model file";
    auto with = [&](const std::string& what, Bytes damaged, bool always_found) {
      cases.push_back({file + " " + what, in_base ? model : std::move(damaged), in_base ? std::move(damaged) : base,
                       in_base, always_found});
    };
    for (const std::size_t block : {std::size_t{4096}, std::size_t{512}})
      for (std::size_t at = 0; at < intact.size(); at += block) {
        Bytes b = intact;
        std::fill(b.begin() + static_cast<long>(at),
                  b.begin() + static_cast<long>(std::min(at + block, b.size())), 0);
        with(std::to_string(block) + " bytes zeroed at " + std::to_string(at), std::move(b), block == 4096);
      }
    with("cut to 100 bytes", Bytes(intact.begin(), intact.begin() + 100), true);
    with("cut in half", Bytes(intact.begin(), intact.begin() + static_cast<long>(intact.size() / 2)), true);
  }
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded l = load(c.model, c.base);
    if (l.status == kPclOk) {
      EXPECT_FALSE(c.always_found);
      EXPECT_EQ(l.damage.source, 0);
      continue;
    }
    EXPECT_EQ(l.status, kPclBadArgument);
    EXPECT_EQ(l.error, ERROR_FILE_CORRUPT);
    EXPECT_EQ(l.damage.source, c.in_base ? kSourceBaseFile : kSourceModelFile);
    // The model file given as bytes has no name; the base file has the one
    // the model file's header gives it.
    EXPECT_EQ(l.damage.file, c.in_base ? u"VORLBASE.DDD" : u"");
  }
}

// Cut by its last byte, the model file's frame is whole: the record whose
// body ran to the end is found damaged where it is read, with the same
// error, and every other record reads as before.
TEST(SampleModelDamage, ARecordCutShortIsFoundDamagedWhereItIsRead) {
  const Bytes whole = ReadFile("VORLC35.DDD"), base = ReadFile("VORLBASE.DDD");
  const Bytes cut(whole.begin(), whole.end() - 1);
  SetModelHooks(nullptr);
  ModelFile model{}, base_file{};
  ASSERT_EQ(LoadModelDatabaseFromBytes(cut, base, &model, &base_file), kPclOk);
  int damaged = 0, read = 0;
  for (const ModelRecordKind kind : kModelDirectoryOrder) {
    const std::uint16_t count = GetModelRecordCount(&model, kind);
    for (std::uint16_t i = 1; i <= count; ++i) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " record " << i);
      ModelRecordPtr record;
      SetLastError(ERROR_SUCCESS);
      const PclStatus s = GetModelRecord(true, &model, &base_file, kind, i, record);
      if (s == kPclOk) {
        ++read;
        continue;
      }
      ++damaged;
      EXPECT_EQ(s, kPclBadArgument);
      EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
    }
  }
  EXPECT_EQ(damaged, 1);
  EXPECT_GT(read, 100);
  EXPECT_EQ(UnloadModelDatabaseFiles(&model, &base_file), kPclOk);
}

}  // namespace
