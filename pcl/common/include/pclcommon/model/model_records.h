// Records of the model database as they are held in memory after parsing.
// Every record begins with the common head {key, kind, source, file} and holds
// the fields of its kind in file order: stored strings become UTF-16 texts,
// pair ids become the two copied size pairs, counted arrays become vectors,
// typed values keep their type and length. Records own everything they hold,
// except raw values that point into the file copy: free a record before the
// file that holds its body is unloaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pclcommon/model/model_format.h"
#include "vorldata/setting_ids.h"
#include "vplat/types.h"

struct ModelFile;

struct ModelSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The two pairs of a size-pair record (kind 17), as records copy them.
struct ModelSizePair {
  ModelSize first;
  ModelSize second;
};

// A decoded stored string: a UTF-16 text with its terminator, or no text.
struct ModelText {
  std::uint16_t size = 0;  // bytes of the text including the terminator; 0 when there is none
  std::unique_ptr<WCHAR[]> chars;

  [[nodiscard]] const WCHAR* get() const noexcept { return chars.get(); }
  bool present() const noexcept { return chars != nullptr; }
  [[nodiscard]] std::u16string_view view() const noexcept {
    return chars ? std::u16string_view(chars.get(), size / 2 - 1) : std::u16string_view();
  }
};

// A typed value: its type (model_type), the length of one value in bytes and
// a pointer to the value. Types 1 and 10 (a new 4-byte integer) and 6 (a new
// UTF-16 text) are owned; any other value points into the file copy.
struct ModelTypedValue {
  std::uint16_t type = 0;
  std::uint16_t length = 0;
  const void* value = nullptr;
  bool owned = false;
  // 0 when the value is absent, 1 when present; after ResolveValueArray the
  // number of elements of the array that `value` then points to.
  std::uint32_t count = 0;
  std::unique_ptr<std::uint8_t[]> bytes;  // owned numbers
  std::unique_ptr<WCHAR[]> text;          // owned text

  [[nodiscard]] bool has_value() const noexcept { return count != 0 && value != nullptr; }
};

// A value item (u16 kept, operator, setting id, operand) and, for condition
// items, the connector that follows it.
struct ModelValueItem {
  std::uint16_t kept = 0;
  std::uint8_t op = 0;
  vorl::DDMID setting = vorl::DDMID::None;
  ModelTypedValue operand;
  std::uint8_t connector = 0;  // condition items only
};

struct ModelPlacement {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t key = 0;  // of the picture data (kind 12)
};

struct ModelThreeKey {
  std::uint16_t kept = 0;
  std::uint16_t tray = 0;  // key of an input tray (kind 5)
  std::uint16_t value = 0;
};

// An entry value of a table, preset or string table: a text, or a number of
// at most 8 bytes copied into the slot. For a text the slot holds the text's
// address.
struct ModelSlotValue {
  std::uint16_t type = 0;
  std::uint16_t length = 0;
  alignas(8) std::uint8_t slot[8] = {};
  ModelText text;
  bool has_value = false;

  // The text for type 6, else the slot's bytes.
  [[nodiscard]] const void* value() const noexcept {
    return type == model_type::kText ? static_cast<const void*>(text.get()) : slot;
  }
};

struct ModelRecord {
  std::uint16_t key = 0;
  std::uint16_t kind = 0;
  std::uint16_t source = 0;  // the RecordSource of the file that held the body
  const ModelFile* file = nullptr;

  ModelRecord() = default;
  ModelRecord(const ModelRecord&) = delete;
  ModelRecord& operator=(const ModelRecord&) = delete;
  virtual ~ModelRecord() = default;
};

using ModelRecordPtr = std::unique_ptr<ModelRecord>;

// Kind 1: the parsed file header.
struct ModelFileHeader : ModelRecord {
  ModelText database_name;
  ModelText model_name;
  ModelText base_name;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint32_t revision = 0;
};

// Kinds 3 and 4: a setting (key = its setting id) with its option list.
struct ModelFeatureRecord : ModelRecord {
  ModelText name;
  std::uint8_t list_kind = 0;
  std::uint16_t default_option = 0;  // 1-based index into `options`; 0 none
  std::uint16_t size_pair_key = 0;
  std::vector<std::uint16_t> options;       // keys of kind-13 or kind-14 records
  std::vector<std::uint16_t> first_rules;   // rule numbers, kind 7
  std::vector<std::uint16_t> second_rules;  // rule numbers, kind 8
  std::uint16_t blob_key = 0;
  ModelText name2;
};

// Kinds 5 and 6: an input or output tray (key = the tray's setting value).
struct ModelTrayRecord : ModelRecord {
  ModelText name;
  ModelSizePair area;  // smallest and largest paper
  std::uint16_t code = 0;
  std::vector<std::uint16_t> papers;
  std::vector<std::uint16_t> feeds;
  std::uint8_t flag = 0;
  ModelText name2;
};

// Kinds 7 and 8: a constraint rule.
struct ModelRuleRecord : ModelRecord {
  ModelValueItem trigger;
  std::uint16_t flags = 0;
  ModelText name;
  std::vector<ModelValueItem> conditions;
  std::vector<ModelValueItem> actions;
};

// Kind 9: a picture placed when its conditions hold.
struct ModelPlacedPictureRecord : ModelRecord {
  std::vector<ModelValueItem> conditions;
  ModelPlacement placement;
};

// Kind 10: a paper (key = paper id).
struct ModelPaperRecord : ModelRecord {
  ModelText name;
  std::uint8_t kept = 0;
  ModelSizePair size;       // size (user-defined: smallest), largest user-defined size
  ModelSizePair margins;    // {left, bottom}, {right, top}
  ModelSizePair printable;  // printable size (user-defined: lower limit), upper limit
  ModelSizePair range;      // size range (zero when none)
  std::uint16_t media = 0xFFFF;
  std::uint16_t kept2 = 0;
  std::uint8_t check_mode = 0;
  std::uint16_t extra = 0;
};

// Kind 11: a table (resident fonts; the first is the font substitution table).
struct ModelTableRecord : ModelRecord {
  ModelText name;
  ModelText name2;
  std::vector<ModelText> texts1;
  std::vector<ModelText> texts2;
  std::vector<std::uint8_t> data;  // copied only by a parse with bulk data
  std::uint16_t extra = 0;
  std::vector<ModelSlotValue> entries;
};

// Kind 12: picture data; `picture` is the bitmap without its file header.
struct ModelPictureRecord : ModelRecord {
  std::uint8_t format = 0;
  std::uint16_t value1 = 0;
  std::uint16_t value2 = 0;
  std::vector<std::uint8_t> picture;  // read only by a parse with bulk data
};

// Kinds 13 and 14: an option of a kind-3 or kind-4 feature.
struct ModelOptionRecord : ModelRecord {
  ModelText name;
  std::uint16_t linked_kind = 0;
  std::uint16_t linked_key = 0;
  std::uint16_t size_pair_key = 0;          // read only with bulk data
  std::vector<std::uint16_t> first_rules;   // read only with bulk data
  std::vector<std::uint16_t> second_rules;  // read only with bulk data
  ModelTypedValue value;
  std::uint16_t blob_key = 0;
};

// Kind 15: a row of the PJL item table.
struct ModelPjlItemRecord : ModelRecord {
  vorl::DDMID setting = vorl::DDMID::None;
  std::vector<ModelValueItem> conditions;
  ModelText name;
  ModelText text;
  std::uint16_t extra = 0;
};

// Kind 16: a conditional data block.
struct ModelConditionalDataRecord : ModelRecord {
  std::vector<ModelValueItem> conditions;
  std::uint8_t byte1 = 0;
  std::uint8_t byte2 = 0;
  std::vector<std::uint8_t> data;
};

// Kind 17: a size pair.
struct ModelSizePairRecord : ModelRecord {
  ModelSizePair pair;
};

// Kind 522: a copy of a data blob, handed out on its own.
struct ModelBlobCopy : ModelRecord {
  std::vector<std::uint8_t> data;
};

// Kind 18: a data blob.
struct ModelBlobRecord : ModelRecord {
  std::unique_ptr<ModelBlobCopy> blob;
};

// Kind 19: a byte setting (media types, through the pseudo ModelByteSetting).
struct ModelByteSettingRecord : ModelRecord {
  ModelText name;
  std::uint8_t value = 0;
  ModelText name2;
};

// Kind 20: a value array; the elements stay in the model file's copy.
struct ModelValueArrayRecord : ModelRecord {
  std::uint16_t kept = 0;
  std::uint8_t element_type = 0;
  std::uint16_t element_size = 0;
  std::uint32_t skipped = 0;
  std::uint16_t count = 0;
  const std::uint8_t* elements = nullptr;
};

struct ModelPresetEntry {
  vorl::DDMID setting = vorl::DDMID::None;
  ModelSlotValue value;
};

// Kind 21: a preset, a named set of setting values.
struct ModelPresetRecord : ModelRecord {
  ModelText name;
  std::uint32_t skipped = 0;
  std::vector<ModelPresetEntry> entries;
};

// Kind 22: a string table (the device query records of the user interface).
struct ModelStringTableRecord : ModelRecord {
  std::uint16_t kept1 = 0;
  std::uint16_t kept2 = 0;
  std::uint8_t value_type = 0;
  std::uint16_t value_size = 0;  // 4 for type 1, whatever the file says
  std::uint8_t kept3 = 0;
  std::uint16_t extra = 0;
  std::uint16_t kept4 = 0;
  std::vector<ModelText> strings;
  std::vector<ModelSlotValue> values;
};

// Kind 23: a value map that holds when its conditions do.
struct ModelValueMapRecord : ModelRecord {
  std::vector<ModelValueItem> conditions;
  std::vector<ModelThreeKey> map;
};

// Kind 523: an option value copy: the display name, the value (an option's
// typed value; a tray's or paper's key as a u16; none for a feature), its type
// and the attached blob.
struct ModelOptionValueCopy : ModelRecord {
  ModelText name;
  std::uint16_t value_type = 0;
  std::vector<std::uint8_t> value;  // numbers
  ModelText text;                   // a text value
  std::unique_ptr<ModelBlobCopy> blob;

  [[nodiscard]] const void* value_data() const noexcept {
    if (value_type == model_type::kText) return text.get();
    return value.empty() ? nullptr : value.data();
  }
};
