// Record operations on settings blocks, and the walk of the setting type
// table's directory.
#include "settings_records.h"

#include <cstring>

#include "vorldata/setting_table.h"
#include "vplat/kernel.h"

// Sizes, allocates, copies, clears and frees settings blocks, and looks up entries and members in
// the setting type directory. One size function, driven by the record kind, serves allocation,
// copy and clear, so a block must keep the same kind throughout its life.
std::size_t GetSettingsBlockSize(std::int16_t kind) {
  return kind == kRecordKindDevmode ? kDriverDevmodeBytes : kSettingsBlockBytes;
}

void* AllocSettingsBlock(std::int16_t kind) { return GlobalAlloc(GPTR, GetSettingsBlockSize(kind)); }

void FreeSettingsBlock(void* block) { FreeMemoryIfSet(block); }

void CopySettingsBlock(void* destination, const void* source, std::int16_t kind) {
  // With either side null nothing is copied and the caller is not told.
  if (!destination || !source) return;
  std::memmove(destination, source, GetSettingsBlockSize(kind));
}

void ZeroSettingsBlock(void* block, std::int16_t kind) {
  if (block) std::memset(block, 0, GetSettingsBlockSize(kind));
}

void FreeMemoryIfSet(void* block) {
  if (block) GlobalFree(block);
}

int GetSettingGroupKind(std::uint16_t n, std::int16_t* store) {
  if (n >= vorl::kSettingDirectoryEntries) return 0;
  // Written only for a valid n; otherwise the caller's variable keeps its old value.
  if (store) *store = static_cast<std::int16_t>(vorl::SettingDirectory()[n].store);
  return 1;
}

std::uint16_t GetSettingGroupMember(std::uint16_t n, std::uint16_t j) {
  if (n >= vorl::kSettingDirectoryEntries) return 0;
  const vorl::SettingTypeRow* rows = vorl::SettingDirectory()[n].rows;
  // Id 0 ends the run, so a j past the last member returns 0, as does an entry without rows.
  for (std::uint16_t i = 0; rows && vorl::to_u16(rows[i].id) != 0; ++i)
    if (i == j) return vorl::to_u16(rows[i].id);
  return 0;
}
