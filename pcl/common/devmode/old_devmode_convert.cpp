// The first step for DEVMODEs of layouts older than the base layout: the old
// layout table replayed over the defaults, then the fix-ups of settings whose
// meaning changed between layouts.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "devmode/convert_internal.h"
#include "devmode/old_layout_table.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace {

// Which fix-ups of the 0x5000 family a source takes its values from.
enum class OldFamily { kFirst = 1, kSecond = 2 };

// Reads of the old DEVMODE by byte offset; any read outside it fails.
class OldDevmode {
 public:
  explicit OldDevmode(std::span<const std::uint8_t> bytes) : in_(bytes) {}
  bool u8(std::size_t offset, std::uint32_t& out) const { return read<std::uint8_t>(offset, out); }
  bool u16(std::size_t offset, std::uint32_t& out) const { return read<std::uint16_t>(offset, out); }
  bool u32(std::size_t offset, std::uint32_t& out) const { return read<std::uint32_t>(offset, out); }
  const vbytes::ByteReader& reader() const { return in_; }

 private:
  template <typename T>
  bool read(std::size_t offset, std::uint32_t& out) const {
    T v{};
    if (!in_.peek_at(offset, v)) return false;
    out = v;
    return true;
  }
  vbytes::ByteReader in_;
};

bool Set(const SettingsView& block, DDMID id, std::uint16_t type, std::uint32_t value) {
  return block.SetTyped(id, type, value) == SettingStatus::Ok;
}

// The setting as the freshly built defaults have it.
bool Default(const SettingsView& defaults, const SettingsView& block, DDMID id) {
  return block.CopyFrom(defaults, id) == SettingStatus::Ok;
}

// To the nearest multiple of 10; a value too close to the top of 16 bits
// takes the multiple below.
std::uint32_t RoundToTen(std::uint32_t x) {
  const std::uint32_t r = (x + 5) / 10 * 10;
  return r > 0xFFFF ? r - 10 : r;
}

bool ReplayRow(const OldDevmode& old, const OldLayoutRow& row, const SettingsView& block) {
  std::uint32_t value = 0;
  switch (row.type) {
    case kValueInt32:
    case kValueLong:
    case kValueULong:
    case kValueFontLong:
      return old.u32(row.offset, value) && Set(block, row.id, row.type, value);
    case kValueShort:
    case kValueUShort:
      return old.u16(row.offset, value) && Set(block, row.id, row.type, value);
    case kValueByte:
      return old.u8(row.offset, value) && Set(block, row.id, row.type, value);
    case kValueText: {
      std::u16string text;
      return ReadStoredText(old.reader(), row.offset, row.size, text) &&
             block.SetTextCut(row.id, text) == SettingStatus::Ok;
    }
    case kValueLogFont: {
      LOGFONTW font{};
      const std::span<const std::uint8_t> all = old.reader().data();
      if (row.size > sizeof font || row.offset > all.size() || row.size > all.size() - row.offset) return false;
      std::memcpy(&font, all.data() + row.offset, row.size);
      return block.SetFont(row.id, font) == SettingStatus::Ok;
    }
    default:
      return false;  // a type the table cannot hold
  }
}

// Settings whose meaning or place changed within the layouts 0x100-0x4007.
bool FixOldDevmodeSettings(const OldDevmode& old, std::uint16_t v, const SettingsView& block,
                           const SettingsView& defaults, ModelContext* model) {
  std::uint32_t a = 0;
  if (v == 0x100) {
    if (!old.u16(308, a)) return false;
    const std::uint32_t pages_per_sheet = a == 0 ? 1 : a <= 2 ? 2 : a <= 6 ? 4 : 1;
    if (!Set(block, DDMID::PagesPerSheet, kValueUShort, pages_per_sheet)) return false;
    if (!old.u16(342, a)) return false;
    if (a == 2 && !Set(block, DDMID::ColorMode, kValueUShort, 0)) return false;
  }
  if (v == 0x2000) {
    if (!old.u16(1014, a)) return false;
    if (!Set(block, DDMID::PosterTiles, kValueUShort, a != 0 ? a : 514) ||
        !Set(block, DDMID::PageLayout, kValueUShort, a != 0 ? 1 : 0))
      return false;
  }
  if (v <= 0x3002) {
    std::uint32_t b = 0;
    if (!old.u16(324, a) || !old.u16(326, b)) return false;
    if (!Set(block, DDMID::FrontShift, kValueUShort, RoundToTen(a)) ||
        !Set(block, DDMID::BackShift, kValueUShort, RoundToTen(b)))
      return false;
    if (v >= 0x3000) {
      if (!old.u16(1364, a) || !Set(block, DDMID::BookletCreep, kValueUShort, RoundToTen(a))) return false;
    }
    if (!old.u32(316, a) || !Set(block, DDMID::FinishingSwitch, kValueUShort, a != 0 ? 1 : 0) ||
        !Set(block, DDMID::ColorEngineMode, kValueUShort, 0))
      return false;
    if (!old.u16(346, a) || !Set(block, DDMID::ColorRendering, kValueUShort, a == 3 || a == 5 ? 0 : a)) return false;
    if (!old.u16(344, a)) return false;
    // Only these two old values have a meaning today; any other fails.
    if (a == 1) {
      if (!Set(block, DDMID::PatternResolution, kValueUShort, 150)) return false;
    } else if (a == 8) {
      if (!Set(block, DDMID::PatternResolution, kValueUShort, 200)) return false;
    } else {
      return false;
    }
  }
  if (v >= 0x4000 && v <= 0x4003) {
    if (!old.u16(88, a)) return false;
    if (a == 263 && !Set(block, DDMID::DefaultSource, kValueShort, 15)) return false;
  }
  if (v < 0x4005) {
    if (!old.u32(304, a) || !Set(block, DDMID::Collate, kValueShort, a != 0 ? 1 : 0)) return false;
  }
  if (v >= 0x4000 && v <= 0x4002) {
    if (!old.u16(342, a) || !Set(block, DDMID::ColorMode, kValueUShort, a == 3 ? 0 : a) ||
        !Set(block, DDMID::AutoColorSwitch, kValueInt32, 0))
      return false;
  }
  if (v <= 0x4006 && !Default(defaults, block, DDMID::ScaleField)) return false;
  if (v < 0x4000 || v == 0x4003) {
    if (!Default(defaults, block, DDMID::DefaultSource)) return false;
    if (!old.u16(310, a)) return false;
    if (a == 258 && !Default(defaults, block, DDMID::InputTray)) return false;
  }
  if (DeviceClassFamily(GetModelDeviceClass(model)) == 0x10 && !Default(defaults, block, DDMID::ReductionOn))
    return false;
  return true;
}

// Settings that the layouts before 0x5002 kept elsewhere; both families run
// these, each reading its own old places.
bool FixDevmodeSettings5000(const OldDevmode& old, std::uint16_t v, OldFamily kind, const SettingsView& block) {
  if (v <= 0x5000 && !Set(block, DDMID::DriverVersion, kValueUShort, 0x5003)) return false;
  if (v >= 0x5002) return true;
  const bool first = kind == OldFamily::kFirst;
  std::uint32_t a = 0;
  if (first ? !old.u32(1348, a) : !old.u32(288, a)) return false;
  const bool on = first ? a != 0 : (a & 0x200) != 0;
  if (!Set(block, DDMID::BookletMode, kValueByte, on ? 2 : 0)) return false;
  if (first ? !old.u16(1352, a) : !old.u8(1203, a)) return false;
  if (a > 20 && !Set(block, DDMID::FoldSheets, kValueUShort, 20)) return false;
  if (!old.u16(first ? 312 : 304, a)) return false;
  std::uint32_t mapped = 0;
  if (a >= 2 && a <= 11) {
    mapped = a + 1;
  } else if (a == 12) {
    mapped = 1;
  } else if (a == 15) {
    mapped = 2;
  } else {
    return true;  // any other value leaves the setting as it is
  }
  return Set(block, DDMID::OutputBin, kValueByte, mapped);
}

}  // namespace

bool ConvertOldDevmodeToBase(std::span<const std::uint8_t> source, std::uint16_t version, void* target,
                             const WCHAR* printer_name, ModelContext* model) {
  const OldLayoutFamily* family = FindOldLayoutFamily(version);
  if (!family || !target) return false;
  if (!BuildDefaultSettings(model, target, nullptr, printer_name)) return false;
  const auto* built = static_cast<const std::uint8_t*>(target);
  std::vector<std::uint8_t> defaults(built, built + kSettingsBlockBytes);
  // The base takes the current shape; only its layout version is the base's.
  const SettingsView block = SettingsView::OfBlock(target, nullptr);
  const SettingResult<std::uint32_t> size = block.Unsigned(DDMID::Size);
  const SettingResult<std::uint32_t> extra = block.Unsigned(DDMID::DriverExtra);
  const SettingResult<std::uint32_t> driver = block.Unsigned(DDMID::DRVVersion);
  if (!size || !extra || !driver) return false;

  const OldDevmode old(source);
  for (const OldLayoutLayer& layer : family->layers) {
    if (layer.version > version) break;
    for (const OldLayoutRow& row : layer.rows)
      if (!ReplayRow(old, row, block)) return false;
  }
  if (!Set(block, DDMID::Size, kValueUShort, *size) || !Set(block, DDMID::DriverExtra, kValueUShort, *extra) ||
      !Set(block, DDMID::DDMVersion, kValueUShort, kDevmodeBaseLayout) ||
      !Set(block, DDMID::DRVVersion, kValueUShort, *driver))
    return false;

  if (family->first_version == 0x100) {
    if (!FixOldDevmodeSettings(old, version, block, SettingsView::OfBlock(defaults.data(), nullptr), model))
      return false;
    if (!FixDevmodeSettings5000(old, version, OldFamily::kFirst, block)) return false;
  } else if (!FixDevmodeSettings5000(old, version, OldFamily::kSecond, block)) {
    return false;
  }
  // The converted settings extension stays in `target`: converting settings
  // never replaces the printer's saved snapshot.
  return true;
}
