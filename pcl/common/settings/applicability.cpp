// The applicability rules of settings under the colour mode, the colour
// settings choice and the colour management, and the two fixed readings of
// the high-resolution option and the protocol version.
#include "pclcommon/settings/applicability.h"

#include <array>
#include <cstring>

#include "pclcommon/settings/settings_records.h"
#include "vorldata/setting_values.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// What ProtocolVersion reads while the job goes to the job copy file.
constexpr std::uint32_t kFixedProtocolVersion = 0x01010802;

enum class Rule : std::uint8_t {
  ColorManaged,         // applies when ColorManagement is 2 or 4
  ColorManagedNotGrey,  // never in greyscale; otherwise as the rule above
  NotGrey,              // never in greyscale
  GreyOnly,             // only in greyscale
  ColorChoiceLowByte8,  // only when the low byte of ColorSettingsChoice is 8
};

// How much of the value a setting that does not apply clears.
enum class Clear : std::uint8_t { Bits32, Bits16, Bits8, TextPointer };

struct Row {
  DDMID first;
  DDMID last;
  Rule rule;
  Clear clear;
};

constexpr auto kRules = [] {
  using enum DDMID;
  return std::array<Row, 14>{{
      {AdjustedObjectKinds, AdjustedObjectKinds, Rule::ColorManaged, Clear::Bits32},
      {Brightness, ImageBrightness, Rule::ColorManaged, Clear::Bits16},
      {Contrast, Gamma, Rule::ColorManaged, Clear::Bits16},
      {ProfileForTextGraphics, ProfileForImages, Rule::ColorManaged, Clear::Bits32},
      {TextGraphicsProfile, ImageProfile, Rule::ColorManaged, Clear::TextPointer},
      {Saturation, ImageSaturation, Rule::ColorManagedNotGrey, Clear::Bits16},
      {ColorEngineMode, ColorEngineMode, Rule::ColorManagedNotGrey, Clear::Bits16},
      {CyanBalanceLight, YellowBalanceDark, Rule::NotGrey, Clear::Bits32},
      {ColorOnlyOption, ColorOnlyOption, Rule::NotGrey, Clear::Bits32},
      {PureBlackGray, PureBlackGray, Rule::GreyOnly, Clear::Bits8},
      {PureBlackGrayTextFlag, PureBlackGrayTextFlag, Rule::GreyOnly, Clear::Bits32},
      {PureBlackGrayGraphicsFlag, PureBlackGrayGraphicsFlag, Rule::GreyOnly, Clear::Bits32},
      {GrayOnlyOption, GrayOnlyOption, Rule::GreyOnly, Clear::Bits32},
      {ColorChoiceOption, ColorChoiceOption, Rule::ColorChoiceLowByte8, Clear::Bits32},
  }};
}();
static_assert(kRules.size() == 14);

const Row* FindRule(DDMID id) {
  for (const Row& row : kRules)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

// The first 16 bits of a governing setting; false when it cannot be read.
bool Governing(const SettingsView& settings, DDMID id, std::uint16_t& out) {
  const SettingResult<std::int32_t> v = settings.Int(id);
  if (!v) return false;
  out = static_cast<std::uint16_t>(*v);
  return true;
}

// 1 applies, 2 does not, 3 a governing read failed.
int ColorManagedRule(const SettingsView& settings) {
  std::uint16_t v = 0;
  if (!Governing(settings, DDMID::ColorManagement, v)) return kGoverningReadFailed;
  return v == 2 || v == 4 ? kSettingApplies : kSettingDoesNotApply;
}

int Evaluate(Rule rule, const SettingsView& settings) {
  std::uint16_t v = 0;
  switch (rule) {
    case Rule::ColorManaged:
      return ColorManagedRule(settings);
    case Rule::ColorManagedNotGrey:
      if (!Governing(settings, DDMID::ColorMode, v)) return kGoverningReadFailed;
      return v == vorl::setting_value::color_mode::kMonochrome ? kSettingDoesNotApply : ColorManagedRule(settings);
    case Rule::NotGrey:
      if (!Governing(settings, DDMID::ColorMode, v)) return kGoverningReadFailed;
      return v == vorl::setting_value::color_mode::kMonochrome ? kSettingDoesNotApply : kSettingApplies;
    case Rule::GreyOnly:
      if (!Governing(settings, DDMID::ColorMode, v)) return kGoverningReadFailed;
      return v == vorl::setting_value::color_mode::kMonochrome ? kSettingApplies : kSettingDoesNotApply;
    case Rule::ColorChoiceLowByte8:
      if (!Governing(settings, DDMID::ColorSettingsChoice, v)) return kGoverningReadFailed;
      return (v & 0xFF) == 8 ? kSettingApplies : kSettingDoesNotApply;
  }
  return kGoverningReadFailed;
}

void ClearValue(Clear clear, std::uint8_t* value) {
  switch (clear) {
    case Clear::Bits32:
      std::memset(value, 0, 4);
      return;
    case Clear::Bits16:
      std::memset(value, 0, 2);
      return;
    case Clear::Bits8:
      std::memset(value, 0, 1);
      return;
    case Clear::TextPointer:
      std::memset(value, 0, sizeof(void*));
      return;
  }
}

}  // namespace

int GetSettingApplicability(DDMID id, void* devmode, void* record) {
  const Row* row = FindRule(id);
  return row ? Evaluate(row->rule, SettingsView::OfBlock(devmode, record)) : kSettingApplies;
}

SettingResult<SettingValue> ReadApplicable(const SettingsView& settings, DDMID id) {
  SettingResult<SettingValue> read = settings.Read(id);
  if (!read) return read;
  SettingValue value = *read;

  std::uint16_t governing = 0;
  if (id == DDMID::HighResolutionOption) {
    // A failed read of the resolution leaves the value as read.
    if (Governing(settings, DDMID::PrintQuality, governing) && governing != 600) std::memset(value.slot, 0, 4);
    return value;
  }
  if (id == DDMID::ProtocolVersion) {
    if (Governing(settings, DDMID::JobCopyFile, governing) && governing == 1)
      vbytes::store_u32(value.slot, kFixedProtocolVersion);
    return value;
  }

  const Row* row = FindRule(id);
  if (!row) return value;
  switch (Evaluate(row->rule, settings)) {
    case kSettingApplies:
      return value;
    case kSettingDoesNotApply:
      ClearValue(row->clear, value.slot);
      return value;
    default:
      return SettingStatus::Failed;
  }
}

int ReadApplicableValue(DDMID id, void* devmode, void* record, std::uint16_t* out_type, std::int32_t* out_size,
                        void* value) {
  if (!out_type || !out_size || !value) return kApplicableReadFailed;
  const SettingResult<SettingValue> read = ReadApplicable(SettingsView::OfBlock(devmode, record), id);
  if (!read) return kApplicableReadFailed;
  *out_type = read->type;
  *out_size = read->size;
  std::memcpy(value, read->slot, sizeof read->slot);
  return kApplicableReadOk;
}

std::uint64_t GetApplicableValue(void* devmode, void* record, DDMID id, std::uint16_t /*type*/) {
  const SettingResult<SettingValue> read = ReadApplicable(SettingsView::OfBlock(devmode, record), id);
  if (!read) return kApplicableValueFailed;
  return read->Bits();
}
