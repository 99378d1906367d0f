// Reading and writing every setting of the type table by id. The cost per
// call should not grow with an id's place in the table: lookups go through
// an index, not a walk of the directory and its runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "setting_access.h"
#include "vorldata/setting_table.h"

namespace {

using vorl::SettingValueType;

// One row of the type table, flattened to the id, type and size that the write calls take as
// arguments.
struct Row {
  std::uint16_t id;
  std::uint16_t type;
  std::int32_t size;
};

std::vector<Row> table_rows() {
  std::vector<Row> rows;
  // Both walks end at a sentinel, not a count: the directory at an entry whose rows pointer is
  // null, each run at a row whose id is 0.
  for (const vorl::SettingRangeEntry* e = vorl::SettingTypeTable().data(); e->rows; ++e) {
    for (const vorl::SettingTypeRow* r = e->rows; vorl::to_u16(r->id) != 0; ++r) {
      std::uint32_t size = 0;
      // A row whose type has no size to report is left out, so no benchmark passes its id.
      if (!vorl::GetDataTypeSize(r->type, size)) continue;
      // For these two types the row's own max_size replaces the size found from the type.
      if (r->type == SettingValueType::Text || r->type == SettingValueType::LogFont)
        size = static_cast<std::uint32_t>(r->max_size);
      rows.push_back({vorl::to_u16(r->id), vorl::to_u16(r->type), static_cast<std::int32_t>(size)});
    }
  }
  return rows;
}

// Both buffers start zero-filled and have the full sizes the settings code declares for them.
struct Buffers {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(vorl::kSettingsBlockSize);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(vorl::kPrinterDataRecordSize);
};

void BM_LookupAllRows(benchmark::State& state) {
  // Gathered before the timed loop, so the walk of the table is not part of the result.
  const auto rows = table_rows();
  Buffers b;
  for (auto _ : state) {
    for (const Row& r : rows) {
      vorl::SettingField f;
      benchmark::DoNotOptimize(vorl::LookupDataField(r.id, b.block.data(), b.record.data(), f));
      benchmark::DoNotOptimize(f.address);
    }
  }
  // An item is one call, not one pass over the table, so the item rate stays comparable when rows
  // are added.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_LookupAllRows);

void BM_GetValueAllRows(benchmark::State& state) {
  const auto rows = table_rows();
  Buffers b;
  for (auto _ : state) {
    for (const Row& r : rows) {
      std::uint16_t type = 0, store = 0;
      std::int32_t size = 0;
      std::uint8_t value[8];
      benchmark::DoNotOptimize(
          vorl::ReadSettingById(r.id, b.block.data(), b.record.data(), &type, &size, value, &store));
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_GetValueAllRows);

void BM_SetValueAllRows(benchmark::State& state) {
  const auto rows = table_rows();
  Buffers b;
  std::vector<std::uint8_t> text(600, 0);  // an empty text, and a zero LOGFONTW
  text[0] = 'A';
  const void* address = text.data();
  // Read as a little-endian integer this is 1 at a width of 1, 2, 4 or 8 bytes, so one array
  // serves the numeric types.
  const std::uint8_t number[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    for (const Row& r : rows) {
      // Text and LogFont values are passed as a pointer to a pointer to the data; other types
      // point straight at the bytes of the number.
      const bool by_address = r.type == vorl::to_u16(SettingValueType::Text) ||
                              r.type == vorl::to_u16(SettingValueType::LogFont);
      benchmark::DoNotOptimize(vorl::WriteSettingById(r.id, b.block.data(), b.record.data(), r.type, r.size,
                                                      by_address ? static_cast<const void*>(&address) : number));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_SetValueAllRows);

// The first and the last id of the directory cost the same.
void BM_GetValueOneId(benchmark::State& state) {
  const auto id = static_cast<std::uint16_t>(state.range(0));
  Buffers b;
  for (auto _ : state) {
    std::uint16_t type = 0, store = 0;
    std::int32_t size = 0;
    std::uint8_t value[8];
    benchmark::DoNotOptimize(vorl::ReadSettingById(id, b.block.data(), b.record.data(), &type, &size, value, &store));
  }
}
// Each Arg is a run of its own, named by the id in decimal: 0x0101 shows as 257, 0x2013 as 8211
// and 0x0019 as 25.
BENCHMARK(BM_GetValueOneId)->Arg(0x0101)->Arg(0x2013)->Arg(0x0019);

}  // namespace
