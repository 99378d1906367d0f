// The compiler's record collection: every record of the source with its kind,
// key, label and the file that holds its body, and the encoders of the record
// bodies of kinds 3 to 23.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "values.h"

namespace modelc {

// Record kinds and the source sections that hold them, in the order of the
// model file's record directory.
struct KindSection {
  int kind;
  const char* section;
};
inline constexpr std::array<KindSection, 21> kDirectoryKinds = {{
    {3, "option_features"},  {4, "features"},        {5, "input_trays"},   {6, "output_trays"},
    {17, "size_pairs"},      {7, "first_pass_rules"}, {8, "second_pass_rules"}, {9, "placed_pictures"},
    {10, "papers"},          {11, "tables"},          {12, "pictures"},     {13, "option_feature_options"},
    {14, "feature_options"}, {15, "pjl_items"},       {16, "data_blocks"},  {18, "blobs"},
    {19, "byte_settings"},   {20, "value_arrays"},    {21, "presets"},      {22, "string_tables"},
    {23, "value_maps"},
}};

// A record's place in the model file's kind table and its body.
struct Record {
  int kind = 0;
  std::uint16_t key = 0;
  bool has_key = false;
  std::string label;
  json src;
  bool in_base = false;
  std::uint8_t source = 2;  // the entry's source byte
  std::string where;        // names the record in messages
  Bytes body;
  bool encoded = false;
  // Feature records: their options, as (kind, position) of option records
  // made from inline objects, or references for the others.
  std::vector<json> option_refs;
};

class Builder : public Symbols {
 public:
  // `model_revision` and `base_revision` gate what the bodies in each file hold.
  Builder(const json& records, const json& base_sections, bool has_base, std::uint32_t model_revision,
          std::uint32_t base_revision, int codepage);

  // Encodes every body; afterwards records(kind) is final.
  void encode_all();
  const std::vector<Record>& records(int kind) const { return records_.at(kind); }

  std::uint16_t key_of(int kind, const json& ref, const std::string& where) override;
  std::uint16_t index_of(int kind, const json& ref, const std::string& where) override;
  std::uint16_t pair_key(const json& ref, const std::string& where) override;
  const TextCodec& codec() const override { return codec_; }

 private:
  void collect(int kind, const json& list, const std::string& section);
  Record& add(int kind, const json& src, const std::string& where);
  void assign_keys();
  std::size_t find(int kind, const json& ref, const std::string& where) const;
  std::uint32_t revision_of(const Record& r) const { return r.in_base ? base_revision_ : model_revision_; }
  void encode(Record& r);
  void encode_body(Record& r);
  void encode_feature(Record& r, Out& o);
  void encode_tray(Record& r, Out& o);
  void encode_rule(Record& r, Out& o);
  void encode_paper(Record& r, Out& o);
  void encode_table(Record& r, Out& o);
  void encode_picture(Record& r, Out& o);
  void encode_option(Record& r, Out& o);
  void encode_pjl_item(Record& r, Out& o);
  void encode_value_array(Record& r, Out& o);
  void encode_string_table(Record& r, Out& o);
  void put_text_list(Out& o, const json& list, const std::string& where);

  TextCodec codec_;
  std::uint32_t model_revision_;
  std::uint32_t base_revision_;
  bool has_base_;
  std::set<int> base_kinds_;
  std::map<int, std::vector<Record>> records_;
  std::map<std::array<std::uint16_t, 4>, std::uint16_t> inline_pairs_;
};

}  // namespace modelc
