// The compiler and the reader agree on the sample models: every record of
// every kind, and every header item the source gives, read back through the
// driver's reader from the compiled files, equals what the source says.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "byte_compare.h"
#include "modelc.h"
#include "pclcommon/model/model_query.h"
#include "vplat/bytes.h"
#include "stream_read.h"

namespace {

using K = ModelRecordKind;
using modelc::json;
using vtest::Bytes;

// Checks that the compiled sample models, read through the driver's reader, give back what their
// JSON sources say. Before a test the fixture loads the JSON source, reads the model file and base
// file it names, and opens both with the reader; the tests then walk the source section by
// section, fetch the matching record and compare the fields. Helpers turn the JSON's varied
// spellings of numbers, texts, bytes, size pairs and typed values into the form the reader
// returns, without using the compiler's encoders. Sections whose entries carry a key are looked up
// by it, while most others are fetched by position, counted from 1.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return vtest::ReadAllBytes(in);
}

// Base 0 lets a string carry its own radix, so "0x1F" gives 31 and "31" gives the same. Booleans
// count as 1 and 0, which lets flags be compared with the integers the reader returns.
std::int64_t Num(const json& v) {
  if (v.is_string()) return std::stoll(v.get<std::string>(), nullptr, 0);
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  return v.get<std::int64_t>();
}

// Going through unsigned char keeps the widening free of sign extension. One byte becomes one
// UTF-16 unit, so a sample text outside ASCII would need a real UTF-8 decoder here: a two-byte
// character would come out as two units.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out.push_back(c);  // the sample's texts are ASCII
  return out;
}

// The text a reader without the resource modules sees: the text itself, or a
// reference's fallback.
std::optional<std::u16string> TextOf(const json& t) {
  // Null means that the record has no text, which is kept apart from a text that is present but
  // empty.
  if (t.is_null()) return std::nullopt;
  if (t.is_string()) return Utf16(t.get<std::string>());
  // A reference written without a fallback is expected as an empty but present text, because the
  // compiler stores a terminator in front of the reference even then.
  return Utf16(t.value("text", std::string()));
}

// Accepts the same two spellings as the compiler: one string, or a list of strings that are joined
// with a blank after each part. Null gives no bytes, so an optional hex member can be passed
// without a test.
Bytes HexOf(const json& v) {
  if (v.is_null()) return {};
  std::string all;
  if (v.is_string()) all = v.get<std::string>();
  else
    for (const auto& part : v) all += part.get<std::string>() + " ";
  return vtest::hex(all);
}

// Indexing a const json object with a missing name is undefined, so optional members are read
// through here and come back as null. The null is static because a reference to it is returned and
// bound by callers.
const json& Field(const json& o, const char* name) {
  static const json null_value;
  auto it = o.find(name);
  return it == o.end() ? null_value : *it;
}

// The first half of the parameter is the source's file name, the second the suffix under which the
// test instance is listed.
class SampleModel : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
 protected:
  // The source has to be loaded first because it names both compiled files. The fatal assertion on
  // loading keeps the test body from running on an unopened model; googletest still calls TearDown
  // in that case.
  void SetUp() override {
    src_ = modelc::load_source(std::string(VORL_MODEL_SOURCE_DIR) + "/" + GetParam().first);
    records_ = src_["records"];
    const std::string dir = VORL_MODEL_DIR;
    model_bytes_ = ReadFile(dir + "/" + src_["file"].get<std::string>());
    base_bytes_ = ReadFile(dir + "/" + src_["base"]["file"].get<std::string>());
    ASSERT_EQ(LoadModelDatabaseFromBytes(model_bytes_, base_bytes_, &model_, &base_), kPclOk);
  }
  void TearDown() override { (void)UnloadModelDatabaseFiles(&model_, &base_); }

  // A section the source leaves out reads as an empty array, so loops over it run zero times and
  // one set of tests serves samples with different sections. The contains() test also matters
  // because records_ is not const here: indexing it with a missing name would add a null member.
  const json& Section(const char* name) {
    static const json empty = json::array();
    return records_.contains(name) ? records_[name] : empty;
  }
  // A string is matched against labels, anything else against keys by numeric value, so a key
  // written "0x10" in the record is found by the number 16. The first match wins. The pointer
  // leads into records_ and holds while that is unchanged; it is null when nothing matches.
  const json* Labelled(const char* section, const json& ref) {
    for (const auto& r : Section(section))
      if (ref.is_string() ? r.value("label", std::string()) == ref.get<std::string>()
                          : r.contains("key") && Num(r["key"]) == Num(ref))
        return &r;
    return nullptr;
  }

  // Presence is compared first, and the characters are looked at just when the source expects a
  // text, so an absent text and an empty one are told apart.
  void ExpectText(const ModelText& actual, const json& expected) {
    const auto e = TextOf(expected);
    EXPECT_EQ(actual.present(), e.has_value());
    if (e) {
      EXPECT_EQ(actual.view(), *e);
    }
  }

  // Brings the source's spellings of a size pair to one form. A string is the label of an entry in
  // "size_pairs", whose "pair" member is then read in place of the reference itself.
  ModelSizePair PairOf(const json& ref) {
    const json* r = &ref;
    if (ref.is_string()) {
      r = &(*Labelled("size_pairs", ref))["pair"];
    }
    ModelSizePair p;
    // In the edge form, left and bottom make the first size, right and top the second: left 10,
    // bottom 20, right 30, top 40 gives (10, 20) and (30, 40).
    if (r->is_object()) {
      p.first = {static_cast<std::uint16_t>(Num((*r)["left"])), static_cast<std::uint16_t>(Num((*r)["bottom"]))};
      p.second = {static_cast<std::uint16_t>(Num((*r)["right"])), static_cast<std::uint16_t>(Num((*r)["top"]))};
    } else if ((*r)[0].is_array()) {
      p.first = {static_cast<std::uint16_t>(Num((*r)[0][0])), static_cast<std::uint16_t>(Num((*r)[0][1]))};
      p.second = {static_cast<std::uint16_t>(Num((*r)[1][0])), static_cast<std::uint16_t>(Num((*r)[1][1]))};
    } else {
      // A flat list of two numbers stands for two equal sizes: [100, 200] gives (100, 200) twice,
      // the same as [[100, 200], [100, 200]].
      p.first = p.second = {static_cast<std::uint16_t>(Num((*r)[0])), static_cast<std::uint16_t>(Num((*r)[1]))};
    }
    return p;
  }
  void ExpectPair(const ModelSizePair& a, const json& ref) {
    const ModelSizePair e = PairOf(ref);
    EXPECT_EQ(a.first.width, e.first.width);
    EXPECT_EQ(a.first.height, e.first.height);
    EXPECT_EQ(a.second.width, e.second.width);
    EXPECT_EQ(a.second.height, e.second.height);
  }

  // A typed value as the reader hands it on.
  void ExpectValue(std::uint16_t type, std::uint16_t length, const void* value, const json& v) {
    // The helper is called from many loops, so the source value is added to the failure message to
    // show which one was being compared.
    SCOPED_TRACE(v.dump());
    // Builds the expected bytes lowest first, whatever the host's byte order. The cast to unsigned
    // keeps the shift well defined for negative numbers: -2 at width 2 gives FE FF.
    auto le = [](std::int64_t n, int width) {
      Bytes b;
      for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * i)));
      return b;
    };
    struct Form {
      const char* key;
      std::uint16_t type;
      int width;
    };
    // Source member, type number and byte width as the reader hands the value on. The width is not
    // always what the file holds: the compiler writes a flag as one byte, yet four are expected
    // here.
    for (const Form f : {Form{"flag", 1, 4}, Form{"i16", 2, 2}, Form{"u16", 3, 2}, Form{"i32", 4, 4},
                         Form{"u32", 5, 4}, Form{"u8", 8, 1}, Form{"long", 10, 4}}) {
      if (!v.contains(f.key)) continue;
      EXPECT_EQ(type, f.type);
      // Fatal because the comparison below reads this many bytes from the value pointer; with a
      // wrong length it would compare the wrong stretch of memory.
      ASSERT_EQ(length, f.width);
      // The compiler reduces a flag to 0 or 1, so a source value of 5 is expected back as 1, that
      // is as the bytes 01 00 00 00.
      const std::int64_t n = f.type == 1 ? (Num(v[f.key]) != 0) : Num(v[f.key]);
      EXPECT_BYTES_EQ(le(n, f.width), std::span(static_cast<const std::uint8_t*>(value), length));
      return;
    }
    if (v.contains("text")) {
      EXPECT_EQ(type, 6);
      // Building the view from a bare pointer takes characters up to the first zero unit, so the
      // reader's text has to be terminated. The length argument plays no part in this form.
      EXPECT_EQ(std::u16string_view(static_cast<const WCHAR*>(value)), *TextOf(v["text"]));
      return;
    }
    // A form that none of the branches above handles, such as "f32" or "none", fails the test
    // instead of passing unchecked. A sample that starts to use one needs a branch here.
    ADD_FAILURE() << "form not checked";
  }

  // A missing list arrives as null and means zero items. The size assertion is fatal because the
  // loop indexes both lists with the same counter. Conditions carry a connector after the item and
  // actions do not, hence the switch.
  void ExpectItems(const std::vector<ModelValueItem>& items, const json& list, bool conditions) {
    const std::size_t n = list.is_array() ? list.size() : 0;
    ASSERT_EQ(items.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      ExpectItem(items[i], list[i]);
      if (!conditions) continue;
      // Mirrors the compiler's default: without a connector the last condition ends the list and
      // the ones before it are joined by "and". Two plain conditions are therefore expected with
      // the codes 1 and 3.
      const std::string c = list[i].value("connector", std::string(i + 1 == n ? "end" : "and"));
      EXPECT_EQ(items[i].connector, c == "or" ? 2 : c == "end" ? 3 : 1);
    }
  }
  // Compares setting, operator and operand of one item; the connector is left to ExpectItems
  // because a rule's trigger and its actions have none.
  void ExpectItem(const ModelValueItem& item, const json& j) {
    static const std::map<std::string, int> ops = {{"==", 1}, {"!=", 2}, {"<", 3}, {"<=", 4}, {">", 5}, {">=", 6}};
    EXPECT_EQ(vorl::to_u16(item.setting), Num(j["setting"]));
    // A missing operator means equality, as in the compiler. Using at() makes an operator outside
    // this table throw, so it cannot be compared with a made-up code.
    EXPECT_EQ(item.op, j.contains("op") ? ops.at(j["op"].get<std::string>()) : 1);
    const json& v = j["value"];
    // Resolving an array rewrites the operand, and the item is const, so the work is done on a
    // copy of its four fields.
    ModelTypedValue operand;
    operand.type = item.operand.type;
    operand.length = item.operand.length;
    operand.value = item.operand.value;
    operand.count = item.operand.count;
    if (v.contains("array")) {
      // A value array: its elements, resolved from the model file.
      ASSERT_EQ(ResolveValueArray(&model_, operand), kPclOk);
      const json& array = *Labelled("value_arrays", v["array"]);
      // The count has to agree before the loop, which steps through both lists with it. Elements
      // are read as 16-bit values two bytes apart, so element 3 is loaded from offset 6.
      ASSERT_EQ(operand.count, array["elements"].size());
      for (std::size_t e = 0; e < operand.count; ++e)
        EXPECT_EQ(vbytes::load_u16(static_cast<const std::uint8_t*>(operand.value) + 2 * e), Num(array["elements"][e]));
      return;
    }
    ExpectValue(item.operand.type, item.operand.length, item.operand.value, v);
  }

  // Finds a record by its key and returns it as T. The holder owns the record, so the caller must
  // keep it alive as long as the reference is used, and a second call with the same holder ends
  // the use of the first result. The cast is unchecked: T has to be the type that belongs to the
  // kind.
  template <typename T>
  const T& Record(K kind, std::uint16_t key, ModelRecordPtr& holder) {
    EXPECT_EQ(FindModelRecord(true, &model_, &base_, kind, key, 0, holder), kPclOk) << "kind " << KindNumber(kind)
                                                                                     << " key " << key;
    // A function that returns a value cannot use a fatal googletest assertion, and there is no
    // record to refer to. Throwing ends the test at this point instead of going on to dereference
    // an empty holder.
    if (!holder) throw std::runtime_error("record missing");
    return static_cast<const T&>(*holder);
  }
  // The counterpart of Record for lookup by position. Positions start at 1, so callers that loop
  // over a source section pass i + 1. The rules about the holder and the type are the same.
  template <typename T>
  const T& Indexed(K kind, std::uint16_t index, ModelRecordPtr& holder) {
    EXPECT_EQ(GetModelRecord(true, &model_, &base_, kind, index, holder), kPclOk) << "kind " << KindNumber(kind)
                                                                                   << " index " << index;
    if (!holder) throw std::runtime_error("record missing");
    return static_cast<const T&>(*holder);
  }

  // The record stores rule positions while the source gives rule labels. The two are brought
  // together by the rule's name: the position is looked up in the model, the label in the source
  // section, and both names must agree.
  void ExpectRules(const std::vector<std::uint16_t>& numbers, const json& labels, K kind, const char* section) {
    const std::size_t n = labels.is_array() ? labels.size() : 0;
    ASSERT_EQ(numbers.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ModelRecordPtr rule;
      ExpectText(Indexed<ModelRuleRecord>(kind, numbers[i], rule).name, (*Labelled(section, labels[i]))["name"]);
    }
  }

  json src_;
  json records_;
  Bytes model_bytes_;
  Bytes base_bytes_;
  ModelFile model_{};
  ModelFile base_{};
};

TEST_P(SampleModel, FeaturesAndOptions) {
  for (const auto& [section, kind] : {std::pair{"option_features", K::kOptionFeature},
                                      std::pair{"features", K::kSettingFeature}}) {
    for (const json& f : Section(section)) {
      SCOPED_TRACE(f["name"].dump());
      ModelRecordPtr holder;
      const auto& r = Record<ModelFeatureRecord>(kind, static_cast<std::uint16_t>(Num(f["key"])), holder);
      ExpectText(r.name, f["name"]);
      ExpectText(r.name2, Field(f, "name2"));
      // A feature that gives no list kind is expected to read back as 2.
      EXPECT_EQ(r.list_kind, f.contains("list_kind") ? Num(f["list_kind"]) : 2);
      const json& options = f["options"];
      ASSERT_EQ(r.options.size(), options.size());
      // The stored default is a position counted from 1, with 0 for none. A label in "default"
      // overrides "default_index": if it belongs to the third option, i is 2 and the expected
      // value is 3.
      std::uint16_t default_index = f.contains("default_index") ? Num(f["default_index"]) : 0;
      for (std::size_t i = 0; i < options.size(); ++i)
        if (f.contains("default") && options[i].value("label", std::string()) == f["default"].get<std::string>())
          default_index = static_cast<std::uint16_t>(i + 1);
      EXPECT_EQ(r.default_option, default_index);
      ExpectRules(r.first_rules, Field(f, "rules1"), K::kFirstPassRule, "first_pass_rules");
      ExpectRules(r.second_rules, Field(f, "rules2"), K::kSecondPassRule, "second_pass_rules");
      for (std::size_t i = 0; i < options.size(); ++i) {
        const json& o = options[i];
        SCOPED_TRACE(o["name"].dump());
        ModelRecordPtr option_holder;
        // The feature record lists keys of options, and the two feature kinds keep their options
        // under separate record kinds. The lookup has to use the option kind that goes with the
        // feature's own kind.
        const auto& o_rec = Record<ModelOptionRecord>(kind == K::kOptionFeature ? K::kOptionFeatureOption
                                                                                 : K::kSettingFeatureOption,
                                                      r.options[i], option_holder);
        ExpectText(o_rec.name, o["name"]);
        ExpectValue(o_rec.value.type, o_rec.value.length, o_rec.value.value, o["value"]);
        // "paper" is a short form of "link" with the kind fixed at 10. With neither given the
        // linked kind must be 0, and the key is then left unchecked.
        if (o.contains("paper")) {
          EXPECT_EQ(o_rec.linked_kind, 10);
          EXPECT_EQ(o_rec.linked_key, Num(o["paper"]));
        } else if (o.contains("link")) {
          EXPECT_EQ(o_rec.linked_kind, Num(o["link"][0]));
          EXPECT_EQ(o_rec.linked_key, Num(o["link"][1]));
        } else {
          EXPECT_EQ(o_rec.linked_kind, 0);
        }
        ExpectRules(o_rec.first_rules, Field(o, "rules1"), K::kFirstPassRule, "first_pass_rules");
        std::unique_ptr<ModelBlobCopy> blob;
        // The lookup is made for options without a blob too: those must report not found, which
        // shows that no blob got attached by mistake. With a blob, success is asserted fatally
        // since the result is dereferenced next.
        const PclStatus s = GetAttachedBlob(&model_, &base_, &o_rec, blob);
        if (o.contains("blob")) {
          ASSERT_EQ(s, kPclOk);
          EXPECT_BYTES_EQ(HexOf((*Labelled("blobs", o["blob"]))["hex"]), blob->data);
        } else {
          EXPECT_EQ(s, kPclNotFound);
        }
      }
    }
  }
}

TEST_P(SampleModel, TraysPapersAndSizePairs) {
  for (const auto& [section, kind] :
       {std::pair{"input_trays", K::kInputTray}, std::pair{"output_trays", K::kOutputTray}}) {
    for (const json& t : Section(section)) {
      SCOPED_TRACE(t["name"].dump());
      ModelRecordPtr holder;
      const auto& r = Record<ModelTrayRecord>(kind, static_cast<std::uint16_t>(Num(t["key"])), holder);
      ExpectText(r.name, t["name"]);
      ExpectPair(r.area, t["sizes"]);
      EXPECT_EQ(r.code, Num(t["code"]));
      EXPECT_EQ(r.flag, t.contains("flag") ? Num(t["flag"]) : 0);
      std::vector<std::uint16_t> papers, feeds;
      // Iterating over a null json runs zero times, so a tray without the list is expected to have
      // an empty vector. The vectors are compared whole, so the order of the source must be kept
      // as well.
      for (const auto& p : Field(t, "papers")) papers.push_back(static_cast<std::uint16_t>(Num(p)));
      for (const auto& p : Field(t, "feeds")) feeds.push_back(static_cast<std::uint16_t>(Num(p)));
      EXPECT_EQ(r.papers, papers);
      EXPECT_EQ(r.feeds, feeds);
    }
  }
  for (const json& p : Section("papers")) {
    SCOPED_TRACE(p["name"].dump());
    ModelRecordPtr holder;
    const auto& r = Record<ModelPaperRecord>(K::kPaper, static_cast<std::uint16_t>(Num(p["key"])), holder);
    EXPECT_EQ(r.source, 1);  // the sample keeps its papers in the base file
    ExpectText(r.name, p["name"]);
    ExpectPair(r.size, p["size"]);
    ExpectPair(r.printable, p["printable"]);
    ExpectPair(r.margins, p["margins"]);
    // The source may leave the range out, and what the reader returns then is not compared.
    if (p.contains("range")) ExpectPair(r.range, p["range"]);
    EXPECT_EQ(r.media, Num(p["media"]));
    EXPECT_EQ(r.check_mode, p.contains("check_mode") ? Num(p["check_mode"]) : 0);
  }
  // The explicit size pairs come first in their table, in source order.
  const json& pairs = Section("size_pairs");
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    ModelRecordPtr holder;
    // The table may hold further pairs after the explicit ones, so the number of records is not
    // compared with the source, just the leading entries.
    ExpectPair(Indexed<ModelSizePairRecord>(K::kSizePair, static_cast<std::uint16_t>(i + 1), holder).pair,
               pairs[i]["pair"]);
  }
}

TEST_P(SampleModel, RulesPicturesAndBlobs) {
  for (const auto& [section, kind] : {std::pair{"first_pass_rules", K::kFirstPassRule},
                                      std::pair{"second_pass_rules", K::kSecondPassRule}}) {
    const json& rules = Section(section);
    // With the count equal and every position compared below, a surplus or lost rule cannot go
    // unnoticed.
    ASSERT_EQ(GetModelRecordCount(&model_, kind), rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
      SCOPED_TRACE(rules[i]["name"].dump());
      ModelRecordPtr holder;
      const auto& r = Indexed<ModelRuleRecord>(kind, static_cast<std::uint16_t>(i + 1), holder);
      EXPECT_EQ(r.key, i + 1);  // numbered by position
      ExpectText(r.name, rules[i]["name"]);
      EXPECT_EQ(r.flags, Num(rules[i]["flags"]));
      ExpectItem(r.trigger, rules[i]["trigger"]);
      ExpectItems(r.conditions, Field(rules[i], "conditions"), true);
      ExpectItems(r.actions, Field(rules[i], "actions"), false);
    }
  }
  const json& pictures = Section("pictures");
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelPictureRecord>(K::kPicture, static_cast<std::uint16_t>(i + 1), holder);
    const Bytes bitmap = HexOf(pictures[i]["bitmap"]);
    // The record keeps the picture without the first 14 bytes of the source's bitmap, so they are
    // skipped on the expected side. The bitmap is held in a named variable because the span merely
    // refers to its bytes.
    EXPECT_BYTES_EQ(std::span(bitmap).subspan(14), r.picture);
    EXPECT_EQ(r.value1, Num(pictures[i]["values"][0]));
    EXPECT_EQ(r.value2, Num(pictures[i]["values"][1]));
  }
  const json& placed = Section("placed_pictures");
  for (std::size_t i = 0; i < placed.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelPlacedPictureRecord>(K::kPlacedPicture, static_cast<std::uint16_t>(i + 1), holder);
    ExpectItems(r.conditions, placed[i]["conditions"], true);
    std::uint16_t x = 0, y = 0;
    std::vector<std::uint8_t> data;
    // Goes one step further than the record: the reader follows the placed picture to the picture
    // it names and returns position and bytes together. The expected bytes come from the picture
    // found by label in the source.
    ASSERT_EQ(GetPlacedPictureImage(&model_, &base_, &r, x, y, data), kPclOk);
    EXPECT_EQ(x, Num(placed[i]["x"]));
    EXPECT_EQ(y, Num(placed[i]["y"]));
    const Bytes bitmap = HexOf((*Labelled("pictures", placed[i]["picture"]))["bitmap"]);
    EXPECT_BYTES_EQ(std::span(bitmap).subspan(14), data);
  }
  const json& arrays = Section("value_arrays");
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelValueArrayRecord>(K::kValueArray, static_cast<std::uint16_t>(i + 1), holder);
    // Type, size and count are compared here; the elements themselves are compared in ExpectItem,
    // wherever an item refers to an array.
    EXPECT_EQ(r.element_type, Num(arrays[i]["type"]));
    EXPECT_EQ(r.element_size, Num(arrays[i]["size"]));
    EXPECT_EQ(r.count, arrays[i]["elements"].size());
  }
}

TEST_P(SampleModel, TablesPjlItemsAndTheRest) {
  const json& tables = Section("tables");
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const json& t = tables[i];
    SCOPED_TRACE(t["name"].dump());
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelTableRecord>(K::kTable, static_cast<std::uint16_t>(i + 1), holder);
    ExpectText(r.name, t["name"]);
    ExpectText(r.name2, t["name2"]);
    ASSERT_EQ(r.texts1.size(), Field(t, "texts1").size());
    for (std::size_t n = 0; n < r.texts1.size(); ++n) ExpectText(r.texts1[n], t["texts1"][n]);
    EXPECT_BYTES_EQ(HexOf(t["data"]), r.data);
    ASSERT_EQ(r.entries.size(), t["entries"].size());
    for (std::size_t n = 0; n < r.entries.size(); ++n)
      ExpectValue(r.entries[n].type, r.entries[n].length, r.entries[n].value(), t["entries"][n]);
  }
  const json& items = Section("pjl_items");
  ASSERT_EQ(GetModelRecordCount(&model_, K::kPjlItem), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const json& p = items[i];
    SCOPED_TRACE(p.dump());
    ModelRecordPtr holder;
    // These items are looked up by key rather than position, with i + 1 as the key, which requires
    // the compiler to number them in source order from 1.
    const auto& r = Record<ModelPjlItemRecord>(K::kPjlItem, static_cast<std::uint16_t>(i + 1), holder);
    ExpectText(r.name, p["name"]);
    ExpectText(r.text, Field(p, "text"));
    EXPECT_EQ(vorl::to_u16(r.setting), p.contains("setting") ? Num(p["setting"]) : 0);
    EXPECT_EQ(r.extra, p.contains("extra") ? Num(p["extra"]) : 0);
    ExpectItems(r.conditions, Field(p, "conditions"), true);
  }
  for (const json& b : Section("byte_settings")) {
    ModelRecordPtr holder;
    const auto& r = Record<ModelByteSettingRecord>(K::kByteSetting, static_cast<std::uint16_t>(Num(b["key"])), holder);
    ExpectText(r.name, b["name"]);
    ExpectText(r.name2, b["name2"]);
    std::uint8_t value = 0;
    // The value is fetched through the reader's accessor, so this covers the accessor along with
    // the stored byte.
    ASSERT_EQ(GetByteSettingRecordByte(&r, value), kPclOk);
    EXPECT_EQ(value, Num(b["value"]));
  }
  for (const json& p : Section("presets")) {
    ModelRecordPtr holder;
    const auto& r = Record<ModelPresetRecord>(K::kPreset, static_cast<std::uint16_t>(Num(p["key"])), holder);
    ExpectText(r.name, p["name"]);
    ASSERT_EQ(r.entries.size(), p["entries"].size());
    for (std::size_t n = 0; n < r.entries.size(); ++n) {
      EXPECT_EQ(vorl::to_u16(r.entries[n].setting), Num(p["entries"][n]["setting"]));
      ExpectValue(r.entries[n].value.type, r.entries[n].value.length, r.entries[n].value.value(),
                  p["entries"][n]["value"]);
    }
  }
  const json& tables22 = Section("string_tables");
  for (std::size_t i = 0; i < tables22.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelStringTableRecord>(K::kStringTable, static_cast<std::uint16_t>(i + 1), holder);
    EXPECT_EQ(r.kept1, Num(tables22[i]["kept1"]));
    EXPECT_EQ(r.value_type, Num(tables22[i]["type"]));
    // A flag's size is 4 whatever the file says.
    EXPECT_EQ(r.value_size, r.value_type == 1 ? 4 : Num(tables22[i]["size"]));
    std::uint16_t extra = 0;
    ASSERT_EQ(GetRecordExtraField(&r, extra), kPclOk);
    EXPECT_EQ(extra, Num(tables22[i]["extra"]));
    ASSERT_EQ(r.strings.size(), tables22[i]["strings"].size());
    ExpectText(r.strings[0], tables22[i]["strings"][0]);
    ASSERT_EQ(r.values.size(), tables22[i]["values"].size());
    for (std::size_t n = 0; n < r.values.size(); ++n)
      ExpectValue(r.values[n].type, r.values[n].length, r.values[n].value(), tables22[i]["values"][n]);
  }
  const json& maps = Section("value_maps");
  for (std::size_t i = 0; i < maps.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelValueMapRecord>(K::kValueMap, static_cast<std::uint16_t>(i + 1), holder);
    ExpectItems(r.conditions, Field(maps[i], "conditions"), true);
    ASSERT_EQ(r.map.size(), maps[i]["map"].size());
    // Entries are compared pairwise by position, so the map has to keep the order of the source.
    for (std::size_t n = 0; n < r.map.size(); ++n) {
      EXPECT_EQ(r.map[n].tray, Num(maps[i]["map"][n]["tray"]));
      EXPECT_EQ(r.map[n].value, Num(maps[i]["map"][n]["value"]));
    }
  }
  const json& blocks = Section("data_blocks");
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelConditionalDataRecord>(K::kConditionalData, static_cast<std::uint16_t>(i + 1), holder);
    ExpectItems(r.conditions, blocks[i]["conditions"], true);
    EXPECT_EQ(r.byte1, Num(blocks[i]["b1"]));
    EXPECT_BYTES_EQ(HexOf(blocks[i]["hex"]), r.data);
  }
  const json& blobs = Section("blobs");
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    ModelRecordPtr holder;
    const auto& r = Indexed<ModelBlobRecord>(K::kDataBlob, static_cast<std::uint16_t>(i + 1), holder);
    EXPECT_BYTES_EQ(HexOf(blobs[i]["hex"]), r.blob->data);
  }
}

TEST_P(SampleModel, HeaderItems) {
  struct Item {
    const char* name;
    std::uint8_t id;
    std::uint8_t size;  // 0: texts
  };
  // Connects the source's names with item numbers and the width to read them with. A new header
  // item is checked once it has a row here; a name that the source uses but this table lacks is
  // passed over.
  const Item items[] = {
      {"copies_max", 4, 2},        {"color", 5, 1},          {"transform_mode", 6, 4},     {"device_flag", 7, 1},
      {"custom_size_step", 10, 2}, {"option_mask", 12, 4},   {"print_rate", 16, 2},        {"model_kind", 23, 1},
      {"pjl_base_size", 2, 4},     {"pjl_item_lines", 24, 2}, {"pjl_item_line_size", 25, 2}, {"features1", 26, 4},
      {"item27", 27, 2},           {"features2", 39, 4},      {"color_profile", 13, 0},     {"model_text0", 17, 0},
      {"color_engine_data", 18, 0}, {"render_dll", 19, 0},    {"job_attribute_library", 20, 0},
      {"color_engine", 21, 0},     {"fax_files", 28, 0},      {"machine_registry_path", 30, 0},
      {"user_registry_path", 33, 0}, {"resource_modules", 35, 0}, {"device_comm_files", 36, 0},
      {"device_comm_extra", 37, 0},
  };
  const json& given = src_["header_items"];
  for (const Item& it : items) {
    SCOPED_TRACE(it.name);
    if (!given.contains(it.name)) continue;
    const json& v = given[it.name];
    // A single value is treated as a list of one, so 600 and [600] are checked alike and the item
    // count must be 1 for both.
    const json list = v.is_array() ? v : json::array({v});
    ASSERT_EQ(GetHeaderItemCount(&model_, it.id), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (it.size == 0) {
        ModelText text;
        // Header items are counted from 0, unlike the records, which are fetched from position 1.
        ASSERT_EQ(ReadModelString(&model_, it.id, static_cast<std::uint16_t>(i), text), kPclOk);
        ExpectText(text, list[i]);
      } else {
        // The value comes back as 32 bits whatever width was asked for, so the source's number is
        // brought to the same type before comparing.
        EXPECT_EQ(ReadModelHeaderValue(&model_, it.id, it.size, static_cast<std::uint16_t>(i)),
                  static_cast<std::uint32_t>(Num(list[i])));
      }
    }
  }
  // Item 1 names the model's picture by label.
  std::vector<std::uint8_t> image;
  std::uint16_t v1 = 0, v2 = 0;
  ASSERT_TRUE(GetModelImage(&model_, &base_, image, v1, v2));
  const json& picture = *Labelled("pictures", given["picture"]);
  const Bytes bitmap = HexOf(picture["bitmap"]);
  EXPECT_BYTES_EQ(std::span(bitmap).subspan(14), image);
}

// The second half of each pair becomes the end of the test's name, as in
// Models/SampleModel.HeaderItems/fax. Googletest requires these suffixes to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, SampleModel,
                         ::testing::Values(std::pair{"vorl-c3550.json", "printer"},
                                           std::pair{"vorl-c3550-fax.json", "fax"}),
                         [](const auto& info) { return std::string(info.param.second); });

}  // namespace
