// The compiler's output against files written out by hand, its encodings of
// texts and typed values, the merge of sources, and the sources it refuses.
#include <gtest/gtest.h>

#include <string>

#include "byte_compare.h"
#include "modelc.h"

namespace {

using modelc::json;
using vtest::Bytes;
using vtest::cat;
using vtest::hex;

// Checks the compiler through its public functions compile and merge_over, with sources written as
// JSON text in the tests. Source turns such a text into JSON, with comments allowed, and hex and
// cat build the expected bytes. One test compares a whole model file; others look at the end or at
// a slice of the output, which works because bodies come last and follow directory order. The
// remaining tests expect a CompileError for faulty sources or compare merged JSON without
// compiling it.
json Source(const char* text) { return json::parse(text, nullptr, true, true); }

// A header text zero-padded to its field.
Bytes Field(std::string_view text, std::size_t width) {
  Bytes b(text.begin(), text.end());
  // Pads with zeros up to the field width; a longer text would be cut, so the texts given here
  // must fit.
  b.resize(width, 0);
  return b;
}

// The offsets follow from adding up the parts. The header is 224 bytes and the items take 4 + 99,
// so the directory starts at 327. Its 6 bytes and 21 entries of 7 bytes end at 480. The 21 tables
// take 6 bytes each plus 7 for each of the three records, which puts the first body at 627,
// written as 73 02 00 00.
TEST(Compiler, WritesTheWholeModelFile) {
  const auto c = modelc::compile(Source(R"({
    "file": "T.DDD", "database_name": "T", "version_text": "V:1.0.0", "revision": "0x500", "model_name": "M",
    "header_items": {"copies_max": 99, "resource_modules": ["a.vrs"]},
    "records": {
      "size_pairs": [{"key": 5, "pair": [[1, 2], [3, 4]]}],
      "features": [{"key": 7, "name": "O", "default": "p",
                    "options": [{"label": "p", "name": "P", "value": {"i16": 1}}]}]
    }})"));
  EXPECT_EQ(c.model.name, "T.DDD");
  EXPECT_FALSE(c.base.has_value());
  // Stored texts have every byte inverted, the closing zero included: "O" is 4F, so it becomes B0
  // FF with a length of 2. The fixed header fields are plain text instead.
  const Bytes expected = cat({Field("T", 64), Field("V:1.0.0", 24), hex("00 00 00 00  00 00 05 00"), Field("M", 64),
                              Field("", 64), hex(R"(
    63 00 00 00                  # item 0: 99 bytes of items 1-39
    00 00  00 00 00 00  00 00    # 1, 2, 3
    63 00                        # 4 copies limit 99
    00  00 00 00 00  00  00 00 00 00  00 00 00 00   # 5-9
    00 00  00 00 00 00  00 00 00 00  00 00  00 00   # 10-14
    00 00 00 00  00 00                              # 15, 16
    00 00 00 00 00 00 00 00 00 00 00 00             # 17-22
    00  00 00  00 00  00 00 00 00  00 00  00 00     # 23-28
    00 00 00 00 00 00 00 00 00 00  00 00            # 29-34
    01 00  06 00 9E D1 89 8D 8C FF                  # 35: "a.vrs", inverted
    00 00  00 00  00 00  00 00                      # 36-39
    # directory at 327
    00 00 00 00 00 00
    00 00 00 E0 01 00 00   00 00 00 E6 01 00 00   00 00 00 F3 01 00 00   00 00 00 F9 01 00 00   # 3 4 5 6
    00 00 00 FF 01 00 00   00 00 00 0C 02 00 00   00 00 00 12 02 00 00   00 00 00 18 02 00 00   # 17 7 8 9
    00 00 00 1E 02 00 00   00 00 00 24 02 00 00   00 00 00 2A 02 00 00   00 00 00 30 02 00 00   # 10 11 12 13
    00 00 00 36 02 00 00   00 00 00 43 02 00 00   00 00 00 49 02 00 00   00 00 00 4F 02 00 00   # 14 15 16 18
    00 00 00 55 02 00 00   00 00 00 5B 02 00 00   00 00 00 61 02 00 00   00 00 00 67 02 00 00   # 19 20 21 22
    00 00 00 6D 02 00 00                                                                          # 23
    # kind tables from 480
    00 00 00 00 00 00                        # 3
    00 00 00 00 01 00  02 07 00 73 02 00 00  # 4: setting 7, body at 627
    00 00 00 00 00 00  00 00 00 00 00 00     # 5, 6
    00 00 00 00 01 00  02 05 00 9A 02 00 00  # 17: pair 5, body at 666
    00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00   # 7 8 9 10
    00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00                      # 11 12 13
    00 00 00 00 01 00  02 01 00 A8 02 00 00  # 14: option 1, body at 680
    00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00   # 15 16 18 19
    00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00   # 20 21 22 23
    # bodies, in directory order
    00 00 00 00 07 00            # feature 7
    02 00 B0 FF                  #   name "O"
    02  01 00  00 00             #   enumeration, default option 1, no size pair
    04 00 00 00 01 00 01 00      #   option 1
    02 00 00 00 00 00  02 00 00 00 00 00   # no rules
    00 00  00 00                 #   no blob, no second name
    00 00 00 00 05 00  01 00 02 00 03 00 04 00   # size pair 5
    00 00 00 00 01 00            # option 1
    02 00 AF FF                  #   name "P"
    00 00 00 00 00 00            #   no link, no size pair
    02 00 00 00 00 00  02 00 00 00 00 00   # no rules
    02 02 00 01 00               #   i16 1
    00 00                        #   no blob
  )")});
  EXPECT_BYTES_EQ(expected, c.model.bytes);
}

// "kinds" sends the size pairs to the base file by default, and "in" brings pair 6 back to the
// model file. One section thus covers both placements.
TEST(Compiler, PutsBaseBodiesIntoTheBaseFile) {
  const auto c = modelc::compile(Source(R"({
    "file": "T.DDD", "version_text": ":1.0.0", "revision": 256, "model_name": "M",
    "base": {"file": "B.DDD", "version_text": ":2.0.0", "revision": 512, "kinds": ["size_pairs"]},
    "records": {"size_pairs": [{"key": 5, "pair": [[1, 2], [3, 4]]},
                               {"key": 6, "in": "model", "pair": [[5, 6], [7, 8]]}]}
  })"));
  ASSERT_TRUE(c.base.has_value());
  EXPECT_EQ(c.base->name, "B.DDD");
  // The model file names its base file; the base file names none.
  EXPECT_BYTES_EQ(Field("B.DDD", 64), std::span(c.model.bytes).subspan(160, 64));
  const Bytes& base = c.base->bytes;
  // The base file carries its own version text and revision but the model name of the source, and
  // its last field, which would name a base file, is empty.
  EXPECT_BYTES_EQ(cat({Field("", 64), Field(":2.0.0", 24), hex("00 00 00 00 00 00 02 00"), Field("M", 64), Field("", 64)}),
                  std::span(base).first(224));
  // Base file: header, items (91 bytes), a directory of empty tables, the body.
  ASSERT_EQ(base.size(), 224u + 4 + 91 + 153 + 21 * 6 + 14);
  // Only the body of pair 5 is here. The tables of the base file stay empty, because the model
  // file lists the records of both files.
  EXPECT_BYTES_EQ(hex("00 00 00 00 05 00 01 00 02 00 03 00 04 00"), std::span(base).last(14));
  // The size-pair table of the model file: pair 5 in the base file at 598,
  // pair 6 in the model file after the tables, at 612.
  const std::size_t table = 224 + 4 + 91 + 153 + 4 * 6;
  // The tables of kinds 3 to 6 come first and are empty, hence the 4 * 6. In an entry the first
  // byte tells the file, 01 for base and 02 for model, followed by the key and the offset. Pair 6
  // starts at 472 + 21 * 6 + 2 * 7 = 612, which is 64 02 in the table.
  EXPECT_BYTES_EQ(hex("00 00 00 00 02 00  01 05 00 56 02 00 00  02 06 00 64 02 00 00"),
                  std::span(c.model.bytes).subspan(table, 20));
}

// A text setting: its options are the shortest and the longest length in
// bytes, then the text that is its default, here the empty one.
TEST(Compiler, WritesATextFeatureWithItsLengthRange) {
  // The options have no keys, so they get 1, 2 and 3 in the order written, and the default is
  // given as a position, 3, instead of by label. The feature key is a "0x" text and is stored low
  // byte first, as 01 14.
  const auto c = modelc::compile(Source(R"({
    "file": "T.DDD", "version_text": ":1.0.0", "revision": "0x500",
    "records": {"features": [{"key": "0x1401", "name": "N", "list_kind": 6, "default_index": 3,
                              "options": [{"name": "L", "value": {"i16": 0}}, {"name": "H", "value": {"i16": 32}},
                                          {"name": "T", "value": {"text": ""}}]}]}
  })"));
  // The feature's body, then its three options' bodies, end the file.
  const Bytes expected = hex(R"(
    00 00 00 00 01 14            # feature 0x1401
    02 00 B1 FF                  #   name "N"
    06  03 00  00 00             #   a text, default option 3, no size pair
    08 00 00 00 03 00 01 00 02 00 03 00   # options 1, 2, 3
    02 00 00 00 00 00  02 00 00 00 00 00  # no rules
    00 00  00 00                 #   no blob, no second name
    00 00 00 00 01 00  02 00 B3 FF  00 00 00 00 00 00  02 00 00 00 00 00  02 00 00 00 00 00
    02 02 00 00 00  00 00        #   "L": i16 0, the shortest
    00 00 00 00 02 00  02 00 B7 FF  00 00 00 00 00 00  02 00 00 00 00 00  02 00 00 00 00 00
    02 02 00 20 00  00 00        #   "H": i16 32, the longest
    00 00 00 00 03 00  02 00 AB FF  00 00 00 00 00 00  02 00 00 00 00 00  02 00 00 00 00 00
    06 01 00 FF  00 00           #   "T": the empty text
  )");
  // Comparing the end is enough, since features and their options are the only records. The bodies
  // are 43, 35, 35 and 34 bytes long, 147 together.
  EXPECT_BYTES_EQ(expected, std::span(c.model.bytes).last(expected.size()));
}

// Each value is compiled inside a preset entry, because an entry ends with its typed value and the
// preset body ends the file. The bytes of a value are its type, a u16 length and the data.
TEST(Compiler, TypedValues) {
  struct Case {
    const char* value;
    const char* bytes;
  };
  // The lengths count the stored bytes: "A4" takes 3, two inverted letters and the inverted
  // terminator. For "second" the data is a key, 2, because the two value arrays have no keys of
  // their own and are numbered in order. The "none" case keeps the type it is given but has length
  // 0 and no data.
  const Case cases[] = {
      {R"({"flag": 1})", "01 01 00 01"},
      {R"({"flag": true, "length": 4})", "01 04 00 01"},  // one byte, whatever the length says
      {R"({"i16": -2})", "02 02 00 FE FF"},
      {R"({"u16": "0x0202"})", "03 02 00 02 02"},
      {R"({"i32": -1})", "04 04 00 FF FF FF FF"},
      {R"({"u32": "0x02580258"})", "05 04 00 58 02 58 02"},
      {R"({"text": "A4"})", "06 03 00 BE CB FF"},
      {R"({"text": ""})", "06 01 00 FF"},  // the terminator alone
      {R"({"text": {"res": [1, 1000], "text": "A"}})", "06 07 00 BE FF 01 00 E8 03 00"},
      {R"({"f32": 1.5})", "07 04 00 00 00 C0 3F"},
      {R"({"u8": 200})", "08 01 00 C8"},
      {R"({"long": 7})", "0A 04 00 07 00 00 00"},
      {R"({"array": "second"})", "80 02 00 02 00"},
      {R"({"none": 3})", "03 00 00"},
      {R"({"type": 9, "hex": "AA BB"})", "09 02 00 AA BB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The value is pasted into the source as text, so each case must be a complete JSON object.
    const std::string src = std::string(R"({"file": "T.DDD", "version_text": ":1.0.0", "revision": 1280,
      "records": {"value_arrays": [{"label": "first", "type": 3, "size": 2, "elements": [1]},
                                   {"label": "second", "type": 3, "size": 2, "elements": [2]}],
                  "presets": [{"key": 1, "name": null, "entries": [{"setting": 0, "value": )") +
                            c.value + "}]}]}}";
    const auto out = modelc::compile(Source(src.c_str()));
    // The preset body is last: head, no name, u32, count 1, setting 0, value.
    const Bytes value = hex(c.bytes);
    // A null name is stored as length 0 without a terminator, unlike the empty text value in the
    // cases above, which has length 1.
    const Bytes body = cat({hex("00 00 00 00 01 00  00 00  00 00 00 00  01 00  00 00"), value});
    EXPECT_BYTES_EQ(body, std::span(out.model.bytes).last(body.size()));
  }
}

// Each case lays one faulty part over a small head that is the same for all, so a new case needs
// only the part it is about. The test checks the type of the exception and not its text.
TEST(Compiler, RefusesFaultySources) {
  const char* head = R"("file": "T.DDD", "version_text": ":1.0.0", "revision": 1280)";
  struct Case {
    const char* name;
    std::string body;
  };
  // Several cases sit at a limit: 64 letters are already too many for the 64-byte model name, and
  // 140000 hex digits make 70000 bytes, more than the 65535 a u16 can count. The unknown default
  // 99 is refused while looking up the option, before it is compared with the feature's own
  // options.
  const Case cases[] = {
      {"unknown section", R"("records": {"paper": []})"},
      {"key used twice", R"("records": {"size_pairs": [{"key": 1, "pair": [1, 2]}, {"key": 1, "pair": [3, 4]}]})"},
      {"unknown label", R"("records": {"features": [{"key": 7, "rules1": ["nowhere"]}]})"},
      {"default that is no option", R"("records": {"features": [{"key": 7, "default": 99}]})"},
      {"byte setting before revision 0x200", R"("revision": 256, "records": {"byte_settings": [{"key": 1}]})"},
      {"number out of range", R"("header_items": {"copies_max": 70000})"},
      {"unknown header item", R"("header_items": {"colour": 2})"},
      {"model name longer than its field", R"("model_name": ")" + std::string(64, 'x') + R"(")"},
      {"base file name with a directory", R"("base": {"file": "..\\B.DDD"})"},
      {"base kinds without a base file", R"("records": {"papers": [{"key": 9, "in": "base"}]})"},
      {"text not in the code page", R"("model_name": "\u4e00")"},
      {"bad hex", R"("records": {"blobs": [{"key": 1, "hex": "0G"}]})"},
      // Lengths and counts that a u16 cannot hold are refused, not cut.
      {"text longer than its length field",
       R"("records": {"papers": [{"key": 9, "name": ")" + std::string(70000, 'x') + R"("}]})"},
      {"skipped block longer than its length field",
       R"("records": {"tables": [{"key": 1, "skipped": ")" + std::string(2 * 70000, '0') + R"("}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json src = Source(("{" + std::string(head) + "}").c_str());
    // The merge lets a case replace a value of the head, as the byte setting case does with
    // revision 256; pasting both texts into one object would give the same key twice.
    src = modelc::merge_over(src, Source(("{" + c.body + "}").c_str()));
    EXPECT_THROW(modelc::compile(src), modelc::CompileError);
  }
}

TEST(Compiler, MergeOfSources) {
  const json base = Source(R"({"a": {"x": 1, "y": [1, 2]}, "list": [1], "keep": true})");
  // "extends" is dropped from the result, since the merge does not load files. "y" has no plus
  // sign, so [3] replaces [1, 2], while "list+" appends to the list; "x" survives because objects
  // merge key by key.
  const json merged = modelc::merge_over(base, Source(R"({"extends": "f", "a": {"y": [3]}, "list+": [2, 3], "new": 4})"));
  EXPECT_EQ(merged, Source(R"({"a": {"x": 1, "y": [3]}, "list": [1, 2, 3], "keep": true, "new": 4})"));
  // A record appended with the key of one of the base, as a number or as
  // its "0x" text, takes its place; other records are added.
  const json records = Source(R"({"f": [{"key": "0x1801", "v": 1}, {"key": 7, "v": 2}, {"label": "x"}]})");
  // 6145 is 0x1801, so the new record takes the first place and not the end of the list. Labels
  // are not compared: the second "x" is appended, and a duplicate label is left for assign_keys to
  // refuse.
  EXPECT_EQ(modelc::merge_over(records, Source(R"({"f+": [{"key": 6145, "v": 3}, {"key": 8, "v": 4}, {"label": "x"}]})")),
            Source(R"({"f": [{"key": 6145, "v": 3}, {"key": 7, "v": 2}, {"label": "x"}, {"key": 8, "v": 4},
                             {"label": "x"}]})"));
  // A key is read as the records read it: a decimal text names the same
  // record, and a text that is no number makes no match (the record's own
  // compile reports it) rather than stopping the merge.
  EXPECT_EQ(modelc::merge_over(records, Source(R"({"f+": [{"key": "6145", "v": 5}, {"key": "0xZZ", "v": 6}]})")),
            Source(R"({"f": [{"key": "6145", "v": 5}, {"key": 7, "v": 2}, {"label": "x"}, {"key": "0xZZ", "v": 6}]})"));
}

}  // namespace
