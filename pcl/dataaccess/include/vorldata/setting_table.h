// The setting type table: for every setting id, the store it lives in, its
// byte offset, its value type, exchange type and maximum size; and the masks
// of the single-bit flag settings. One definition, linked into vorldata and
// the common library of both PCL modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vorldata/setting_ids.h"

namespace vorl {

// One row of the table. `exchange` is the type a value is handed to callers
// in when it differs from the stored type (None otherwise); `max_size` is the
// capacity of a text field with its terminator, 92 for a LOGFONTW, else 0.
struct SettingTypeRow {
  DDMID id;
  SettingValueType type;
  SettingValueType exchange;
  std::uint16_t reserved;
  std::uint64_t offset;
  std::uint64_t max_size;
};

// One directory entry: the ids first..last (both inclusive) are looked up in
// `rows`, a run ended by a row whose id is 0; their fields live in `store`.
struct SettingRangeEntry {
  SettingStore store;
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t reserved;
  const SettingTypeRow* rows;
};

// One row of a flag-mask list: the single bit of a flag setting in its word.
struct FlagMaskRow {
  DDMID id;
  std::uint16_t reserved;
  std::uint32_t mask;
};

inline constexpr std::size_t kSettingDirectoryEntries = 12;
inline constexpr std::size_t kSettingTypeRowCount = 710;
inline constexpr std::size_t kFlagMaskListCount = 3;

// The setting type table, entered by its directory in table order: twelve
// entries, each with its run of rows, then the all-zero end entry.
[[nodiscard]] std::span<const SettingRangeEntry> SettingTypeTable() noexcept;

// Flag-mask list n (0, 1 or 2) with its terminating zero row; empty for other n.
[[nodiscard]] std::span<const FlagMaskRow> FlagMaskList(std::size_t n) noexcept;

// The size in which a value of `type` is exchanged with callers (8 for a text
// or LOGFONTW, which travel as the field's byte offset). False for a number
// that is no value type.
[[nodiscard]] bool GetDataTypeSize(SettingValueType type, std::uint32_t& size) noexcept;

// The row of an id, found as the directory walk finds it (first enclosing
// entry, first row of its run). `status` is Ok, NoRange or Failed (in a range
// but without a row). Constant time: the table is indexed once at build time.
[[nodiscard]] const SettingTypeRow* FindSettingRow(std::uint16_t id, DmaStatus& status,
                                                   const SettingRangeEntry** entry = nullptr) noexcept;
[[nodiscard]] inline const SettingTypeRow* FindSettingRow(DDMID id, DmaStatus& status,
                                                          const SettingRangeEntry** entry = nullptr) noexcept {
  return FindSettingRow(to_u16(id), status, entry);
}

// Where and how one setting lives, as LookupDataField resolves it.
struct SettingField {
  SettingValueType type = SettingValueType::None;
  SettingValueType exchange = SettingValueType::None;
  std::uint32_t size = 0;  // exchange size of the value type
  std::uint64_t max_size = 0;
  SettingStore store = SettingStore::Devmode;
  std::uint64_t offset = 0;
  std::uint8_t* address = nullptr;  // store base + offset
};

// Resolves an id against the caller's buffers: `devmode` is the DEVMODE with
// its settings extension behind it (stores 0 and 1), `record` the printer's
// settings record (store 2). Ok; NoRange when no directory entry holds the
// id; Failed when its run has no row for it, when the buffer the store needs
// is null (the other outputs are written then), or when the row's value type
// has no exchange size.
[[nodiscard]] DmaStatus LookupDataField(std::uint16_t id, void* devmode, void* record,
                                        SettingField& out) noexcept;

// The mask of a flag id, from the first of the three lists that has a row for
// it. False when no list has one.
[[nodiscard]] bool GetFlagMask(std::uint16_t id, std::uint32_t& mask) noexcept;

}  // namespace vorl
