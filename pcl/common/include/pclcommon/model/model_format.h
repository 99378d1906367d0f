// The byte format of the model database files ("DDD"), as the reader sees it:
// record kinds, the shapes of the header items, the order of the record
// directory, the tags of array elements, the typed-value types and the format
// revisions at which content appears.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Kinds of records. 3-23 have bodies in the files; 1 is the parsed file header;
// the 500s are records made in memory.
enum class ModelRecordKind : std::uint16_t {
  kFileHeader = 1,
  kUnused = 2,
  kOptionFeature = 3,   // an installed option (settings 0x1001-0x1108)
  kSettingFeature = 4,  // any other setting
  kInputTray = 5,
  kOutputTray = 6,
  kFirstPassRule = 7,
  kSecondPassRule = 8,
  kPlacedPicture = 9,
  kPaper = 10,
  kTable = 11,
  kPicture = 12,
  kOptionFeatureOption = 13,
  kSettingFeatureOption = 14,
  kPjlItem = 15,
  kConditionalData = 16,
  kSizePair = 17,
  kDataBlob = 18,
  kByteSetting = 19,
  kValueArray = 20,
  kPreset = 21,
  kStringTable = 22,
  kValueMap = 23,
  kValueItem = 517,
  kSizePairCopy = 519,
  kBlobCopy = 522,
  kOptionValueCopy = 523,
};

[[nodiscard]] constexpr std::uint16_t KindNumber(ModelRecordKind k) { return static_cast<std::uint16_t>(k); }

// Tags of the elements of counted arrays.
enum class ModelElementTag : std::uint16_t {
  kKey = 515,
  kValueItem = 517,
  kPlacement = 518,
  kString = 520,
  kCondition = 521,
  kThreeKey = 526,
  kTypedValue = 527,
};

// Types of typed values: the setting value types, and two of their own.
namespace model_type {
inline constexpr std::uint16_t kFlag = 1;  // stored as one byte, handed on as a 32-bit 0 or 1
inline constexpr std::uint16_t kInt16 = 2;
inline constexpr std::uint16_t kUInt16 = 3;
inline constexpr std::uint16_t kInt32 = 4;
inline constexpr std::uint16_t kUInt32 = 5;
inline constexpr std::uint16_t kText = 6;
inline constexpr std::uint16_t kFloat = 7;
inline constexpr std::uint16_t kByte = 8;
inline constexpr std::uint16_t kLong = 10;        // stored as exactly four bytes
inline constexpr std::uint16_t kArrayRef = 128;   // names a value array (kind 20)
}  // namespace model_type

// The byte of a record entry that names the file holding the body.
inline constexpr std::uint8_t kSourceModelFile = 2;
inline constexpr std::uint8_t kSourceBaseFile = 1;

// File header.
inline constexpr std::size_t kModelHeaderSize = 224;
inline constexpr std::size_t kModelNameField = 64;
inline constexpr std::size_t kModelVersionOffset = 64;
inline constexpr std::size_t kModelVersionField = 24;
inline constexpr std::size_t kModelRevisionOffset = 92;
inline constexpr std::size_t kModelNameOffset = 96;
inline constexpr std::size_t kModelBaseNameOffset = 160;
inline constexpr std::size_t kModelItemsOffset = 224;

// Header items 0-39 follow the file header in id order, without ids. Each has
// a stored u16 count in front (counted) or exactly one element; elements are
// 1, 2 or 4 bytes, or (size 0) a u16 byte length and a stored string.
struct ModelItemShape {
  std::uint8_t id;
  bool counted;
  std::uint8_t size;
};
inline constexpr int kModelItemCount = 40;
inline constexpr std::array<ModelItemShape, kModelItemCount> kModelItemShapes = {{
    {0, false, 4},  {1, false, 2},  {2, false, 4},  {3, true, 2},   {4, false, 2},  {5, false, 1},
    {6, false, 4},  {7, false, 1},  {8, false, 4},  {9, false, 4},  {10, false, 2}, {11, false, 4},
    {12, false, 4}, {13, false, 0}, {14, true, 1},  {15, false, 4}, {16, false, 2}, {17, false, 0},
    {18, false, 0}, {19, false, 0}, {20, false, 0}, {21, false, 0}, {22, false, 0}, {23, false, 1},
    {24, false, 2}, {25, false, 2}, {26, false, 4}, {27, true, 2},  {28, true, 0},  {29, false, 0},
    {30, false, 0}, {31, false, 0}, {32, false, 0}, {33, false, 0}, {34, true, 2},  {35, true, 0},
    {36, true, 0},  {37, false, 0}, {38, false, 0}, {39, true, 4},
}};
static_assert(kModelItemShapes.size() == 40);

// Header item ids that the queries name.
namespace model_item {
inline constexpr std::uint8_t kPicture = 1;
inline constexpr std::uint8_t kCopiesLimit = 4;
inline constexpr std::uint8_t kColor = 5;
inline constexpr std::uint8_t kDeviceFlag = 7;
inline constexpr std::uint8_t kOptionMask = 12;
inline constexpr std::uint8_t kModelText0 = 17;  // selectors 0-5: items 17-22
inline constexpr std::uint8_t kModelKind = 23;
inline constexpr std::uint8_t kFeatureWord1 = 26;
inline constexpr std::uint8_t kMachineRegistryPath = 30;
inline constexpr std::uint8_t kUserRegistryPath = 33;
inline constexpr std::uint8_t kResourceModules = 35;
inline constexpr std::uint8_t kDeviceFiles = 36;  // selectors 6-13
inline constexpr std::uint8_t kFeatureWord2 = 39;
}  // namespace model_item

// The record directory: two head fields, then one 7-byte entry per kind, in
// this order; each entry ends with the u32 offset of its kind table.
inline constexpr std::array<ModelRecordKind, 21> kModelDirectoryOrder = {
    ModelRecordKind::kOptionFeature,        ModelRecordKind::kSettingFeature,  ModelRecordKind::kInputTray,
    ModelRecordKind::kOutputTray,           ModelRecordKind::kSizePair,        ModelRecordKind::kFirstPassRule,
    ModelRecordKind::kSecondPassRule,       ModelRecordKind::kPlacedPicture,   ModelRecordKind::kPaper,
    ModelRecordKind::kTable,                ModelRecordKind::kPicture,         ModelRecordKind::kOptionFeatureOption,
    ModelRecordKind::kSettingFeatureOption, ModelRecordKind::kPjlItem,         ModelRecordKind::kConditionalData,
    ModelRecordKind::kDataBlob,             ModelRecordKind::kByteSetting,     ModelRecordKind::kValueArray,
    ModelRecordKind::kPreset,               ModelRecordKind::kStringTable,     ModelRecordKind::kValueMap,
};
static_assert(kModelDirectoryOrder.size() == 21);
inline constexpr std::size_t kModelDirectoryHead = 6;
inline constexpr std::size_t kModelDirectoryEntry = 7;
inline constexpr std::size_t kModelKindTableHead = 6;  // u32 not read, u16 count
inline constexpr std::size_t kModelRecordEntry = 7;    // byte source, u16 key, u32 body offset

// Format revisions (header offset 92, big-endian) at which content appears.
namespace model_revision {
inline constexpr std::uint32_t kTableExtra = 0x100;      // kind 11 extra field handed out
inline constexpr std::uint32_t kTrayFlags = 0x200;       // kind 19; tray flag; paper size check
inline constexpr std::uint32_t kPresets = 0x300;         // presets handed out
inline constexpr std::uint32_t kSecondNames = 0x400;     // name 2; kind 11 entries
inline constexpr std::uint32_t kExtraFields = 0x500;     // extra field of kinds 10 and 15
inline constexpr std::uint32_t kStringTableExtra = 0x1000;
inline constexpr std::uint32_t kFeatureWord2 = 0x15FF;   // item 39 read above this
}  // namespace model_revision
