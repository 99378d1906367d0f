// Lookups over the setting type table: the directory walk and the flag-mask
// search, answered from indexes built from the table at compile time, so a
// lookup costs the same for every id.
#include "vorldata/setting_table.h"

#include <array>
#include <limits>

#include "setting_rows.h"

namespace vorl {
namespace {

// ---- Flag masks -------------------------------------------------------------

// The bit of a flag id within its word: groups of 32 ids starting at `first`.
consteval FlagMaskRow flag_row(std::uint16_t id, std::uint16_t first) {
  return FlagMaskRow{static_cast<DDMID>(id), 0, std::uint32_t{1} << ((id - first) % 32)};
}

// 0x0501-0x0560: three groups of 32 (the words at DEVMODE bytes 288, 292, 1516).
consteval std::array<FlagMaskRow, 97> devmode_flag_list() {
  std::array<FlagMaskRow, 97> list{};
  std::size_t n = 0;
  for (std::uint16_t id = kDevmodeFlagFirst; id <= kDevmodeFlagLast; ++id) list[n++] = flag_row(id, kDevmodeFlagFirst);
  return list;
}

// 0x1001-0x1020, with a second row for 0x101E after 0x100B.
consteval std::array<FlagMaskRow, 34> record_flag_list() {
  std::array<FlagMaskRow, 34> list{};
  std::size_t n = 0;
  for (std::uint16_t id = 0x1001; id <= 0x100B; ++id) list[n++] = flag_row(id, 0x1001);
  list[n++] = flag_row(0x101E, 0x1001);
  for (std::uint16_t id = 0x100C; id <= 0x1020; ++id) list[n++] = flag_row(id, 0x1001);
  if (n != 33) throw "the second flag list holds 33 rows";
  return list;
}

// 0x1201-0x1220.
consteval std::array<FlagMaskRow, 33> record_flag2_list() {
  std::array<FlagMaskRow, 33> list{};
  std::size_t n = 0;
  for (std::uint16_t id = kRecordFlag2First; id <= kRecordFlag2Last; ++id) list[n++] = flag_row(id, kRecordFlag2First);
  return list;
}

constexpr auto kFlagList1 = devmode_flag_list();
constexpr auto kFlagList2 = record_flag_list();
constexpr auto kFlagList3 = record_flag2_list();
static_assert(kFlagList1.size() == 96 + 1 && kFlagList2.size() == 33 + 1 && kFlagList3.size() == 32 + 1);

// Masks by id for the ids of one flag range, as the search of the lists in
// order finds them (0: no list has the id).
template <std::uint16_t First, std::uint16_t Last>
consteval std::array<std::uint32_t, Last - First + 1> flag_index() {
  std::array<std::uint32_t, Last - First + 1> masks{};
  const std::span<const FlagMaskRow> lists[] = {kFlagList1, kFlagList2, kFlagList3};
  for (std::uint32_t id = First; id <= Last; ++id) {
    for (const auto& list : lists) {
      bool found = false;
      for (const FlagMaskRow& row : list) {
        if (to_u16(row.id) == 0) break;
        if (to_u16(row.id) == id) {
          masks[id - First] = row.mask;
          found = true;
          break;
        }
      }
      if (found) break;
    }
  }
  return masks;
}

constexpr auto kDevmodeFlagMasks = flag_index<kDevmodeFlagFirst, kDevmodeFlagLast>();
constexpr auto kRecordFlagMasks = flag_index<kRecordFlagFirst, kRecordFlagLast>();
constexpr auto kRecordFlag2Masks = flag_index<kRecordFlag2First, kRecordFlag2Last>();

// ---- Id index ---------------------------------------------------------------

constexpr std::uint8_t kNoEntry = 0xFF;
constexpr std::uint16_t kNoRow = 0xFFFF;

struct IndexSlot {
  std::uint8_t entry = kNoEntry;  // directory entry enclosing the id
  std::uint16_t row = kNoRow;     // row of that entry's run
};

consteval std::size_t index_size() {
  std::size_t top = 0;
  for (const SettingRangeEntry& e : rows::kDirectory)
    if (e.last >= top) top = e.last;
  return top + 1;
}

// For every id up to the highest last id: the first directory entry whose
// range holds it and the first row of that entry's run naming it.
consteval std::array<IndexSlot, index_size()> build_index() {
  std::array<IndexSlot, index_size()> index{};
  for (std::size_t e = 0; e < kSettingDirectoryEntries; ++e) {
    const SettingRangeEntry& entry = rows::kDirectory[e];
    for (std::uint32_t id = entry.first; id <= entry.last; ++id)
      if (index[id].entry == kNoEntry) index[id].entry = static_cast<std::uint8_t>(e);
    for (std::uint16_t r = 0; to_u16(entry.rows[r].id) != 0; ++r) {
      const std::uint16_t id = to_u16(entry.rows[r].id);
      if (id < index.size() && index[id].entry == e && index[id].row == kNoRow) index[id].row = r;
    }
  }
  return index;
}

constexpr auto kIndex = build_index();
static_assert(kIndex.size() == 0x2014);

}  // namespace

std::span<const SettingRangeEntry> SettingTypeTable() noexcept { return rows::kDirectory; }

std::span<const FlagMaskRow> FlagMaskList(std::size_t n) noexcept {
  switch (n) {
    case 0: return kFlagList1;
    case 1: return kFlagList2;
    case 2: return kFlagList3;
    default: return {};
  }
}

bool GetDataTypeSize(SettingValueType type, std::uint32_t& size) noexcept {
  switch (type) {
    case SettingValueType::Int32:
    case SettingValueType::Long:
    case SettingValueType::ULong:
    case SettingValueType::FontLong: size = 4; return true;
    case SettingValueType::Short:
    case SettingValueType::UShort: size = 2; return true;
    case SettingValueType::Byte: size = 1; return true;
    case SettingValueType::Text:
    case SettingValueType::LogFont: size = 8; return true;
    case SettingValueType::None: return false;
  }
  return false;
}

const SettingTypeRow* FindSettingRow(std::uint16_t id, DmaStatus& status,
                                     const SettingRangeEntry** entry) noexcept {
  if (id >= kIndex.size() || kIndex[id].entry == kNoEntry) {
    status = DmaStatus::NoRange;
    return nullptr;
  }
  const SettingRangeEntry& e = rows::kDirectory[kIndex[id].entry];
  if (entry) *entry = &e;
  if (kIndex[id].row == kNoRow) {
    status = DmaStatus::Failed;
    return nullptr;
  }
  status = DmaStatus::Ok;
  return &e.rows[kIndex[id].row];
}

DmaStatus LookupDataField(std::uint16_t id, void* devmode, void* record, SettingField& out) noexcept {
  DmaStatus status;
  const SettingRangeEntry* entry = nullptr;
  const SettingTypeRow* row = FindSettingRow(id, status, &entry);
  if (!row) return status;

  out.type = row->type;
  out.exchange = row->exchange;
  out.max_size = row->max_size;
  out.store = entry->store;
  out.offset = row->offset;
  out.address = nullptr;

  std::uint8_t* base = nullptr;
  switch (entry->store) {
    case SettingStore::Devmode: base = static_cast<std::uint8_t*>(devmode); break;
    case SettingStore::DeviceSettings:
      base = devmode ? static_cast<std::uint8_t*>(devmode) + kDriverDevmodeSize : nullptr;
      break;
    case SettingStore::PrinterData: base = static_cast<std::uint8_t*>(record); break;
  }
  if (!base) return DmaStatus::Failed;
  out.address = base + row->offset;

  if (!GetDataTypeSize(row->type, out.size)) return DmaStatus::Failed;
  return DmaStatus::Ok;
}

bool GetFlagMask(std::uint16_t id, std::uint32_t& mask) noexcept {
  std::uint32_t m = 0;
  if (id >= kDevmodeFlagFirst && id <= kDevmodeFlagLast)
    m = kDevmodeFlagMasks[id - kDevmodeFlagFirst];
  else if (id >= kRecordFlagFirst && id <= kRecordFlagLast)
    m = kRecordFlagMasks[id - kRecordFlagFirst];
  else if (id >= kRecordFlag2First && id <= kRecordFlag2Last)
    m = kRecordFlag2Masks[id - kRecordFlag2First];
  if (m == 0) return false;
  mask = m;
  return true;
}

}  // namespace vorl
