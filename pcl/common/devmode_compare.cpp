// Two settings blocks compared setting by setting.
#include "devmode_compare.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "devmode_values.h"
#include "global_text.h"
#include "setting_reads.h"

using vorl::DDMID;

namespace {

// Public fields mirrored from private settings, versions, sizes and names.
constexpr auto kNeverCompared = [] {
  using enum DDMID;
  return std::array<DDMID, 42>{
      DeviceName, SpecVersion, DriverVersion, Size, DriverExtra, Fields, PaperLength, PaperWidth, DefaultSource,
      ResolutionPair, TTOption, FormName, PrintQuality, YResolution, ICMMethod, MediaType, DitherType, DDMVersion,
      DRVVersion, FlagWord1, FlagWord2, OutputTray, MirroredResolution, AnnotationFontUnderline,
      vorl::nth_id(AnnotationFontUnderline, 1), vorl::nth_id(AnnotationFontUnderline, 2),
      vorl::nth_id(AnnotationFontUnderline, 3), vorl::nth_id(AnnotationFontUnderline, 4),
      vorl::nth_id(AnnotationFontUnderline, 5), vorl::nth_id(AnnotationFontUnderline, 6), AnnotationFontWidth,
      SnapshotFilePath, SettingsInUserStore, SelectedFavourite, MarginsInUserStore, ColorCountCheck,
      ExtensionVersion, OriginalSize, vorl::original_custom_size(0), vorl::original_custom_size(1),
      vorl::original_custom_size(2), vorl::original_custom_size(3),
  };
}();

bool NeverCompared(DDMID id) {
  return std::find(kNeverCompared.begin(), kNeverCompared.end(), id) != kNeverCompared.end();
}

// Settings compared only while the record imposes black and white.
bool IsColourSwitched(DDMID id) {
  return id == DDMID::ColorMode || id == DDMID::ColorSettingsChoice || id == DDMID::PrintColor;
}

// 1 equal, 0 different, -1 a read failed.
int SameValue(DDMID id, void* first, void* second, void* record, bool skip_fonts) {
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

bool IsCustomNameLinkedId(DDMID id) {
  return (id >= DDMID::WatermarkName && id <= DDMID::StaplePosition) ||
         (id >= DDMID::WatermarkOn && id <= DDMID::WatermarkRepeat);
}

int CompareDevmodes(void* first, void* second, void* record) {
  std::u16string_view name1, name2;
  if (!ReadSettingText(DDMID::WatermarkName, first, record, name1) ||
      !ReadSettingText(DDMID::WatermarkName, second, record, name2)) return 0;
  const bool custom_names_count = !name1.empty() || !name2.empty();

  for (std::uint16_t n = 0;; ++n) {
    std::int16_t store = 0;
    if (!GetSettingGroupKind(n, &store)) break;
    if (store == vorl::to_u16(vorl::SettingStore::PrinterData)) continue;
    for (std::uint16_t j = 0;; ++j) {
      const DDMID id = GetSettingGroupMember(n, j);
      if (id == DDMID::None) break;
      if (NeverCompared(id)) continue;
      if (IsColourSwitched(id)) {
        // The colour settings count while black and white is imposed, on
        // every user or on this one; then the two blocks must hold the same
        // value.
        std::int32_t on_a = 0, on_b = 0;
        if (!ReadSettingInt(DDMID::UserBlackAndWhiteOnly, first, record, on_a) ||
            !ReadSettingInt(DDMID::BlackAndWhiteOnly, first, record, on_b))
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
