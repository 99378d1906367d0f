// Two settings blocks compared setting by setting.
#include "devmode_compare.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "devmode_values.h"
#include "global_text.h"
#include "setting_reads.h"

namespace {

constexpr std::uint16_t kCustomName = 297;
constexpr std::uint16_t kColourSwitchA = 5186;
constexpr std::uint16_t kColourSwitchB = 5187;

// Public fields mirrored from private settings, versions, sizes and names.
constexpr std::array<std::uint16_t, 42> kNeverCompared = {
    1,   2,   3,   4,   5,   6,   9,   10,  13,  14,  17,  19,  20,   21,   22,   24,   25,   257,  258,  260, 261,
    266, 349, 365, 366, 367, 368, 369, 370, 371, 372, 374, 439, 442, 463, 1295, 1793, 1824, 1825, 1826, 1827, 1828,
};

bool NeverCompared(std::uint16_t id) {
  return std::find(kNeverCompared.begin(), kNeverCompared.end(), id) != kNeverCompared.end();
}

// Settings compared only while the record's colour switches are on.
bool IsColourSwitched(std::uint16_t id) { return id == 270 || id == 271 || id == 345; }

// 1 equal, 0 different, -1 a read failed.
int SameValue(std::uint16_t id, void* first, void* second, void* record, bool skip_fonts) {
  SettingRead a, b;
  if (!ReadSetting(id, first, record, a) || !ReadSetting(id, second, record, b)) return -1;
  if (skip_fonts && a.type == kValueLogFont) return 1;
  if (a.type == kValueText) {
    // Texts compare within their fields: a field need not hold a terminator.
    const WCHAR* ta = nullptr;
    const WCHAR* tb = nullptr;
    std::memcpy(&ta, a.slot, sizeof ta);
    std::memcpy(&tb, b.slot, sizeof tb);
    return SettingTextView(ta, a.size) == SettingTextView(tb, b.size) ? 1 : 0;
  }
  return CompareTypedValues(a.type, a.slot, b.slot) == 0 ? 1 : 0;
}

}  // namespace

bool IsCustomNameLinkedId(std::uint16_t id) { return (id >= 297 && id <= 320) || (id >= 1286 && id <= 1288); }

int CompareDevmodes(void* first, void* second, void* record) {
  std::u16string_view name1, name2;
  if (!ReadSettingText(kCustomName, first, record, name1) || !ReadSettingText(kCustomName, second, record, name2)) return 0;
  const bool custom_names_count = !name1.empty() || !name2.empty();

  for (std::uint16_t n = 0;; ++n) {
    std::int16_t store = 0;
    if (!GetSettingGroupKind(n, &store)) break;
    if (store == vorl::to_u16(vorl::SettingStore::PrinterData)) continue;
    for (std::uint16_t j = 0;; ++j) {
      const std::uint16_t id = GetSettingGroupMember(n, j);
      if (id == 0) break;
      if (NeverCompared(id)) continue;
      if (IsColourSwitched(id)) {
        // The colour settings count while either colour switch of the
        // printer is on; then the two blocks must hold the same value.
        std::int32_t on_a = 0, on_b = 0;
        if (!ReadSettingInt(kColourSwitchA, first, record, on_a) ||
            !ReadSettingInt(kColourSwitchB, first, record, on_b))
          return 0;
        if (on_a == 0 && on_b == 0) continue;
        if (SameValue(id, first, second, record, false) != 1) return 0;
        continue;
      }
      if (IsCustomNameLinkedId(id) && !custom_names_count) continue;
      if (SameValue(id, first, second, record, true) != 1) return 0;
    }
  }
  return 1;
}
