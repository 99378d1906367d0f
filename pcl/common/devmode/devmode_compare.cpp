// Two settings blocks compared setting by setting.
#include "pclcommon/devmode/devmode_compare.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/global_text.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"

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
      ExtensionVersion, MarginPaper, MarginLeft, MarginRight, MarginTop, MarginBottom,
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
int SameValue(DDMID id, const SettingsView& first, const SettingsView& second, bool skip_fonts) {
  const SettingResult<SettingValue> a = first.Read(id);
  const SettingResult<SettingValue> b = second.Read(id);
  if (!a || !b) return -1;
  if (skip_fonts && a->type == kValueLogFont) return 1;
  // Texts compare within their fields: a field need not hold a terminator.
  if (a->type == kValueText) return a->Text() == b->Text() ? 1 : 0;
  return CompareTypedValues(a->type, a->slot, b->slot) == 0 ? 1 : 0;
}

}  // namespace

bool IsCustomNameLinkedId(DDMID id) {
  return (id >= DDMID::WatermarkName && id <= DDMID::StaplePosition) ||
         (id >= DDMID::WatermarkFirstPageOnly && id <= DDMID::WatermarkRepeat);
}

int CompareDevmodes(void* first, void* second, void* record) {
  const SettingsView a = SettingsView::OfBlock(first, record);
  const SettingsView b = SettingsView::OfBlock(second, record);
  const SettingResult<std::u16string_view> name1 = a.Text(DDMID::WatermarkName);
  const SettingResult<std::u16string_view> name2 = b.Text(DDMID::WatermarkName);
  if (!name1 || !name2) return 0;
  const bool custom_names_count = !name1->empty() || !name2->empty();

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
        // value, and the walk goes on. Ending the comparison with the first
        // block's value alone would call two blocks equal that differ in a
        // later setting, and a favourite would still show as matching after
        // such a change.
        const SettingResult<std::int32_t> this_user = a.Int(DDMID::UserBlackAndWhiteOnly);
        const SettingResult<std::int32_t> every_user = a.Int(DDMID::BlackAndWhiteOnly);
        if (!this_user || !every_user) return 0;
        if (*this_user == 0 && *every_user == 0) continue;
        if (SameValue(id, a, b, false) != 1) return 0;
        continue;
      }
      if (IsCustomNameLinkedId(id) && !custom_names_count) continue;
      if (SameValue(id, a, b, true) != 1) return 0;
    }
  }
  return 1;
}
