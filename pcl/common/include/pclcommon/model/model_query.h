// Queries over a loaded model database: header items and the model's feature
// bits, records found by setting id and value, defaults with the country
// rules, option copies, and the accessors of parsed records. These library
// forms answer the status codes of pcl_status.h and leave their outputs empty
// on failure; the context forms for the user interface are in model_context.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pclcommon/model/model_features.h"
#include "pclcommon/model/model_file.h"
#include "vorldata/setting_ids.h"

// ---------------------------------------------------------------------------
// Header items.

// Positions the file at the item's data (in front of its stored count, if
// any) and gives its shape; null when the id is not an item or a read fails.
[[nodiscard]] const ModelItemShape* FindHeaderItem(ModelFile* file, std::uint8_t id);
// The item's element count (1, or the stored count); 0 when not found.
[[nodiscard]] std::uint16_t GetHeaderItemCount(ModelFile* file, std::uint8_t id);
// Copies element `index` (0-based), `element_size` bytes long, into `out`.
[[nodiscard]] PclStatus ReadModelHeaderItem(ModelFile* file, std::uint8_t id, std::uint8_t element_size,
                                            std::uint16_t index, void* out);
// Element `index` zero-extended to 32 bits; 0 on any failure.
[[nodiscard]] std::uint32_t ReadModelHeaderValue(ModelFile* file, std::uint8_t id, std::uint8_t element_size,
                                                 std::uint16_t index);
// All elements of the item.
[[nodiscard]] PclStatus ReadModelHeaderArray(ModelFile* file, std::uint8_t id, std::uint8_t element_size,
                                             std::uint16_t& count, std::vector<std::uint8_t>& out);
// Text element `index` of a text item, decoded.
[[nodiscard]] PclStatus ReadModelString(ModelFile* file, std::uint8_t id, std::uint16_t index, ModelText& out);
// The same; an absent text on failure.
[[nodiscard]] ModelText GetModelString(ModelFile* file, std::uint8_t id, std::uint16_t index);
// Selectors 0-5: element 0 of items 17-22; 6-13: elements 0-7 of item 36.
[[nodiscard]] PclStatus ReadModelStringBySelector(ModelFile* file, int selector, ModelText& out);
// which 0: the machine-wide registry path (item 30); 1: the per-user path (33).
[[nodiscard]] PclStatus ReadModelRegistryPath(ModelFile* file, int which, ModelText& out);
// 0 when `setting` is a device option 0x1001-0x1020 whose bit is set in the
// option mask (item 12); 1 otherwise.
[[nodiscard]] int IsOptionMaskClear(ModelFile* model, ModelFile* base, vorl::DDMID setting);
// The model's own picture (the kind-12 record named by item 1): the bitmap
// without its file header and the record's two values; false when it cannot
// be read.
[[nodiscard]] bool GetModelImage(ModelFile* model, ModelFile* base, std::vector<std::uint8_t>& out,
                                 std::uint16_t& value1, std::uint16_t& value2);

// The model's 64 feature bits (item 39's element 0 only above revision
// 0x15FF); false, with every bit clear, when no model is loaded.
[[nodiscard]] bool ReadModelFeatureBits(ModelFile* model, ModelFeatureBits& bits);
// Whether a loaded model has `feature`.
[[nodiscard]] bool HasModelFeature(ModelFile* model, ModelFeature feature);
// 1 when item 23 is 0 or missing (a printer), 2 when it is 1 (a direct-fax
// model), 0 for other values.
[[nodiscard]] int GetModelKind(ModelFile* model);

// ---------------------------------------------------------------------------
// Records by setting.

// The record kind and key that a setting id (with a value, for the pseudo ids
// 0x8001, 0x8002, 0x8003 and 0x800B) stands for.
struct ModelSettingTarget {
  ModelRecordKind kind;
  std::uint16_t key;
};
[[nodiscard]] ModelSettingTarget MapSettingToRecordKind(vorl::DDMID setting, const void* value);

// The record of a setting: for DeviceName and ModelName the parsed file header
// (kind 1, its model name stands for the value); for a feature with a value
// its option of that value (kind 13 or 14); else the record of the mapped kind
// and key. `value` points at a number zero-extended to 8 bytes (an option's
// type, which the model gives, may be wider than the caller's), or at the
// text for a text value; null for none.
[[nodiscard]] PclStatus FindModelRecordByValue(bool bulk, ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                               const void* value, ModelRecordKind& kind, ModelRecordPtr& out);
// Option `index` (1-based) of a feature; the `index`-th record of kinds 5, 6
// and 10; status 2 for other kinds.
[[nodiscard]] PclStatus GetModelRecordByIndex(bool bulk, ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                              std::uint16_t index, ModelRecordKind& kind, ModelRecordPtr& out);
// The first option of a feature whose typed value equals `value`.
[[nodiscard]] PclStatus FindOptionByValue(bool bulk, ModelFile* model, ModelFile* base,
                                          const ModelRecord* feature, const void* value, ModelRecordKind& kind,
                                          ModelRecordPtr& out);
// Option `index` of a feature, or its default option with `use_default`.
[[nodiscard]] PclStatus GetFeatureOptionRecord(bool bulk, bool use_default, ModelFile* model, ModelFile* base,
                                               const ModelRecord* feature, std::uint16_t index,
                                               ModelRecordKind& kind, ModelRecordPtr& out);

// A value handed out on its own: its type and bytes; a text as UTF-16.
struct ModelValue {
  std::uint16_t type = 0;
  std::vector<std::uint8_t> bytes;
  std::u16string text;

  // The text (with its terminator) for type 6, else the bytes.
  [[nodiscard]] const void* data() const noexcept {
    return type == model_type::kText ? static_cast<const void*>(text.c_str()) : bytes.data();
  }
};

// A number of the model file in a slot of its own, padded with zeros: its
// stored length need not be the width of its type, and a number stored
// without any bytes reads as 0.
inline void CopyModelNumber(std::span<const std::uint8_t> stored, std::span<std::uint8_t> slot) noexcept {
  for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = i < stored.size() ? stored[i] : 0;
}

// The value of a feature's default option, read from the file without parsing.
[[nodiscard]] PclStatus GetDefaultOptionValue(ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                              ModelValue& out);
// GetDefaultOptionValue with the model's rules: letter paper for PaperSize
// and 1824 in letter-paper countries (feature bit 22), and the country's
// defaults of DestinationRegion (bit 32) and 4358 (bit 33).
[[nodiscard]] PclStatus GetModelSettingDefault(ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                               ModelValue& out);
// The display name of a record (or of option `option` of a feature), read
// from the file without parsing; kinds 3-6, 10, 11, 13 and 14.
[[nodiscard]] PclStatus ReadModelRecordName(ModelFile* model, ModelFile* base, ModelRecordKind kind,
                                            std::uint16_t key, std::uint16_t option, ModelText& out);
// The display name of the record that FindModelRecordByValue finds.
[[nodiscard]] PclStatus GetModelRecordText(ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                           const void* value, ModelText& out);
// The record an option links to.
[[nodiscard]] PclStatus FollowRecordLink(bool bulk, ModelFile* model, ModelFile* base, const ModelRecord* option,
                                         ModelRecordKind& kind, ModelRecordPtr& out);
// A copy of the blob attached to a feature or option.
[[nodiscard]] PclStatus GetAttachedBlob(ModelFile* model, ModelFile* base, const ModelRecord* record,
                                        std::unique_ptr<ModelBlobCopy>& out);
// An option value copy (kind 523) of option `index` of a setting, or with
// index 0 of its feature.
[[nodiscard]] PclStatus GetFeatureOptionCopy(ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                             std::uint16_t index, std::unique_ptr<ModelOptionValueCopy>& out);
// The same copy's name and value handed out apart.
[[nodiscard]] PclStatus GetOptionValueCopy(ModelFile* model, ModelFile* base, vorl::DDMID setting,
                                           std::uint16_t index, ModelText& name, ModelValue& value);

// ---------------------------------------------------------------------------
// Record accessors: no file access; indexes are 1-based; a record of another
// kind gives null or status 1. Revision-gated answers follow the revision of
// the record's own database (ModelDatabaseRevision).

[[nodiscard]] const WCHAR* GetRecordName(const ModelRecord* record);
[[nodiscard]] PclStatus GetRecordArea1(const ModelRecord* tray, ModelSize& out);
[[nodiscard]] PclStatus GetRecordArea2(const ModelRecord* tray, ModelSize& out);
[[nodiscard]] PclStatus GetAreaEntry(const ModelRecord* tray, std::uint16_t n, std::uint16_t& paper);
[[nodiscard]] PclStatus GetAreaEntryValue(const ModelRecord* tray, std::uint16_t n, std::uint16_t& feed);
[[nodiscard]] PclStatus GetPaperRecordSize(const ModelRecord* paper, ModelSize& out);
[[nodiscard]] PclStatus GetPaperRecordMaxSize(const ModelRecord* paper, ModelSize& out);
[[nodiscard]] PclStatus GetPaperRecordMargins(const ModelRecord* paper, ModelSize& first, ModelSize& second);
[[nodiscard]] PclStatus GetPaperRecordImageableSize(const ModelRecord* paper, ModelSize& out);
[[nodiscard]] PclStatus GetPaperRecordMaxImageableSize(const ModelRecord* paper, ModelSize& out);
[[nodiscard]] PclStatus GetRecordExtraField(const ModelRecord* record, std::uint16_t& out);
// The placement of a placed picture (kind 9) and the bitmap of the picture it
// names.
[[nodiscard]] PclStatus GetPlacedPictureImage(ModelFile* model, ModelFile* base, const ModelRecord* record,
                                              std::uint16_t& x, std::uint16_t& y, std::vector<std::uint8_t>& data);
[[nodiscard]] PclStatus GetTableText(const ModelRecord* table, std::uint16_t n, const WCHAR*& text);
const std::vector<std::uint8_t>* GetTableRecordData(const ModelRecord* table);
[[nodiscard]] PclStatus GetTableEntryCount(const ModelRecord* record, std::uint16_t& count);
// Entry n: its length, its type and its value (the text for type 6).
[[nodiscard]] PclStatus GetTableEntry(const ModelRecord* record, std::uint16_t n, std::uint16_t& length,
                                      std::uint16_t& type, const void*& value);
[[nodiscard]] const WCHAR* GetPjlItemText(const ModelRecord* item);
const WCHAR* GetPjlItemText2(const ModelRecord* item);
[[nodiscard]] PclStatus GetByteSettingRecordByte(const ModelRecord* record, std::uint8_t& out);
[[nodiscard]] PclStatus GetPresetCount(const ModelRecord* preset, std::uint16_t& count);
// Entry n: the setting, the length, the type and the entry's value slot (for
// a text the slot holds the text's address).
[[nodiscard]] PclStatus GetPresetEntry(const ModelRecord* preset, std::uint16_t n, vorl::DDMID& setting,
                                       std::uint16_t& length, std::uint16_t& type, const void*& value);
[[nodiscard]] PclStatus GetStringTableText(const ModelRecord* record, std::uint16_t n, const WCHAR*& text);
