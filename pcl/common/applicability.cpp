// The applicability rules of settings under the colour mode, the colour
// settings choice and the colour management, and the two fixed readings of
// the high-resolution option and the protocol version.
#include "applicability.h"

#include <array>
#include <cstring>

#include "setting_reads.h"
#include "settings_access.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// What setting 8205 reads while the job goes to the job copy file.
constexpr std::uint32_t kFixedProtocolVersion = 0x01010802;

// Each rule depends on settings read from the same devmode and record as the value itself. Colour
// mode 1 is the greyscale case throughout.
enum class Rule : std::uint8_t {
  ColorManaged,         // applies when ColorManagement is 2 or 4
  ColorManagedNotGrey,  // never in greyscale; otherwise as the rule above
  NotGrey,              // never in greyscale
  GreyOnly,             // only in greyscale
  ColorChoiceLowByte8,  // only when the low byte of ColorSettingsChoice is 8
};

// How much of the value a setting that does not apply clears.
enum class Clear : std::uint8_t { Bits32, Bits16, Bits8, TextPointer };

// A rule for a run of consecutive setting ids, both ends included. The run follows the numeric
// order of DDMID, so an id inserted between first and last falls under the rule as well.
struct Row {
  DDMID first;
  DDMID last;
  Rule rule;
  Clear clear;
};

// The lambda keeps the short enumerator names local to the table while the array is still built at
// compile time.
constexpr auto kRules = [] {
  using enum DDMID;
  // A new row needs the size raised both here and in the assertion below.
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

// Returns the first row whose range holds the id, so an earlier row would win over a later one
// that overlaps it. Null means that no rule governs the setting.
const Row* FindRule(DDMID id) {
  for (const Row& row : kRules)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

// 1 applies, 2 does not, 3 a governing read failed.
int ColorManagedRule(void* devmode, void* record) {
  std::uint16_t v = 0;
  if (!ReadSetting16(DDMID::ColorManagement, devmode, record, v)) return kGoverningReadFailed;
  return v == 2 || v == 4 ? kSettingApplies : kSettingDoesNotApply;
}

// Reads the governing setting afresh on each call. A failed read is reported as its own result,
// never taken as applying or not applying.
int Evaluate(Rule rule, void* devmode, void* record) {
  std::uint16_t v = 0;
  switch (rule) {
    case Rule::ColorManaged:
      return ColorManagedRule(devmode, record);
    case Rule::ColorManagedNotGrey:
      if (!ReadSetting16(DDMID::ColorMode, devmode, record, v)) return kGoverningReadFailed;
      // Greyscale decides first; ColorManagement is then not read at all, so a failure to read it
      // cannot matter.
      return v == 1 ? kSettingDoesNotApply : ColorManagedRule(devmode, record);
    case Rule::NotGrey:
      if (!ReadSetting16(DDMID::ColorMode, devmode, record, v)) return kGoverningReadFailed;
      return v == 1 ? kSettingDoesNotApply : kSettingApplies;
    case Rule::GreyOnly:
      if (!ReadSetting16(DDMID::ColorMode, devmode, record, v)) return kGoverningReadFailed;
      return v == 1 ? kSettingApplies : kSettingDoesNotApply;
    case Rule::ColorChoiceLowByte8:
      if (!ReadSetting16(DDMID::ColorSettingsChoice, devmode, record, v)) return kGoverningReadFailed;
      // The high byte is ignored: 0x0108 applies, 0x0800 does not.
      return (v & 0xFF) == 8 ? kSettingApplies : kSettingDoesNotApply;
  }
  // Reached only with a value outside the enumeration, which is treated as a failure.
  return kGoverningReadFailed;
}

// Zeroes only as many bytes as the row names and leaves the rest of the buffer alone, so the row's
// width has to match the setting's value. For a text, the pointer is cleared and not the
// characters it points to. Using memset means the buffer needs no particular alignment.
void ClearValue(Clear clear, void* value) {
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

// A setting without a rule applies. The special readings of the high-resolution option and the
// protocol version are made in ReadApplicableValue and do not show in this answer.
int GetSettingApplicability(DDMID id, void* devmode, void* record) {
  const Row* row = FindRule(id);
  return row ? Evaluate(row->rule, devmode, record) : kSettingApplies;
}

// Reads the stored value first and then overrides it in place, so the type and size given back
// remain those of the stored setting even when the value is cleared. The buffer must have room for
// whatever the setting holds, and for at least 4 bytes with the two special ids. On failure the
// buffer may already have been written, so callers must go by the result.
int ReadApplicableValue(DDMID id, void* devmode, void* record, std::uint16_t* out_type,
                        std::int32_t* out_size, void* value) {
  if (!out_type || !out_size || !value) return kApplicableReadFailed;
  if (GetSettingValue(id, devmode, record, out_type, out_size, value) != kPclOk) return kApplicableReadFailed;

  std::uint16_t governing = 0;
  if (id == DDMID::HighResolutionOption) {
    // A failed read of the resolution leaves the value as read.
    if (ReadSetting16(DDMID::PrintQuality, devmode, record, governing) && governing != 600)
      std::memset(value, 0, 4);
    return kApplicableReadOk;
  }
  if (id == DDMID::ProtocolVersion) {
    // Any JobCopyFile value other than 1, or a failed read of it, leaves the stored version in
    // place.
    if (ReadSetting16(DDMID::JobCopyFile, devmode, record, governing) && governing == 1) {
      std::uint8_t fixed[4];
      vbytes::store_u32(fixed, kFixedProtocolVersion);
      std::memcpy(value, fixed, 4);
    }
    return kApplicableReadOk;
  }

  const Row* row = FindRule(id);
  if (!row) return kApplicableReadOk;
  switch (Evaluate(row->rule, devmode, record)) {
    case kSettingApplies:
      return kApplicableReadOk;
    case kSettingDoesNotApply:
      ClearValue(row->clear, value);
      return kApplicableReadOk;
    // Covers a failed governing read: the stored value is already in the buffer, but whether it
    // applies is unknown.
    default:
      return kApplicableReadFailed;
  }
}

// Packs the value into one integer for callers that want no buffer. The type argument is ignored,
// and the type and size that were read are dropped. Failure shows only as kApplicableValueFailed
// in the result.
std::uint64_t GetApplicableValue(void* devmode, void* record, DDMID id, std::uint16_t /*type*/) {
  // Starts out zeroed so that bytes a narrower value does not fill read as 0. Eight bytes also
  // hold a text pointer.
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (ReadApplicableValue(id, devmode, record, &type, &size, slot) != kApplicableReadOk)
    return kApplicableValueFailed;
  // The first four bytes form the low half of the result and the next four the high half.
  return vbytes::load_u32(slot) | (static_cast<std::uint64_t>(vbytes::load_u32(slot + 4)) << 32);
}
