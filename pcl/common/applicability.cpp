// The applicability rules of settings under the colour mode (270), setting
// 271 and setting 293, and the two fixed readings of settings 346 and 8205.
#include "applicability.h"

#include <array>
#include <cstring>

#include "setting_reads.h"
#include "settings_access.h"
#include "vplat/bytes.h"

namespace {

// The governing settings.
constexpr std::uint16_t kColourMode = 270;  // 1: greyscale
constexpr std::uint16_t kSetting271 = 271;
constexpr std::uint16_t kSetting293 = 293;

// The settings with a fixed reading, and what they read.
constexpr std::uint16_t kSetting346 = 346;
constexpr std::uint16_t kPrintQuality = 20;
constexpr std::uint16_t kSetting8205 = 8205;
constexpr std::uint16_t kSetting336 = 336;
constexpr std::uint32_t kFixed8205 = 0x01010802;

enum class Rule : std::uint8_t {
  When293Is2Or4,       // applies when setting 293 is 2 or 4
  NotGreyAnd293Is2Or4, // never in greyscale; otherwise as the rule above
  NotGrey,             // never in greyscale
  GreyOnly,            // only in greyscale
  When271LowByteIs8,   // only when the low byte of setting 271 is 8
};

// How much of the value a setting that does not apply clears.
enum class Clear : std::uint8_t { Bits32, Bits16, Bits8, TextPointer };

struct Row {
  std::uint16_t first;
  std::uint16_t last;
  Rule rule;
  Clear clear;
};

constexpr std::array<Row, 14> kRules = {{
    {273, 273, Rule::When293Is2Or4, Clear::Bits32},
    {274, 277, Rule::When293Is2Or4, Clear::Bits16},
    {282, 288, Rule::When293Is2Or4, Clear::Bits16},
    {1303, 1304, Rule::When293Is2Or4, Clear::Bits32},
    {1832, 1833, Rule::When293Is2Or4, Clear::TextPointer},
    {278, 281, Rule::NotGreyAnd293Is2Or4, Clear::Bits16},
    {291, 291, Rule::NotGreyAnd293Is2Or4, Clear::Bits16},
    {392, 400, Rule::NotGrey, Clear::Bits32},
    {1317, 1317, Rule::NotGrey, Clear::Bits32},
    {454, 454, Rule::GreyOnly, Clear::Bits8},
    {1308, 1308, Rule::GreyOnly, Clear::Bits32},
    {1311, 1311, Rule::GreyOnly, Clear::Bits32},
    {1318, 1318, Rule::GreyOnly, Clear::Bits32},
    {1307, 1307, Rule::When271LowByteIs8, Clear::Bits32},
}};
static_assert(kRules.size() == 14);

const Row* FindRule(std::uint16_t id) {
  for (const Row& row : kRules)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

// 1 applies, 2 does not, 3 a governing read failed.
int Setting293Rule(void* devmode, void* record) {
  std::uint16_t v = 0;
  if (!ReadSetting16(kSetting293, devmode, record, v)) return kGoverningReadFailed;
  return v == 2 || v == 4 ? kSettingApplies : kSettingDoesNotApply;
}

int Evaluate(Rule rule, void* devmode, void* record) {
  std::uint16_t v = 0;
  switch (rule) {
    case Rule::When293Is2Or4:
      return Setting293Rule(devmode, record);
    case Rule::NotGreyAnd293Is2Or4:
      if (!ReadSetting16(kColourMode, devmode, record, v)) return kGoverningReadFailed;
      return v == 1 ? kSettingDoesNotApply : Setting293Rule(devmode, record);
    case Rule::NotGrey:
      if (!ReadSetting16(kColourMode, devmode, record, v)) return kGoverningReadFailed;
      return v == 1 ? kSettingDoesNotApply : kSettingApplies;
    case Rule::GreyOnly:
      if (!ReadSetting16(kColourMode, devmode, record, v)) return kGoverningReadFailed;
      return v == 1 ? kSettingApplies : kSettingDoesNotApply;
    case Rule::When271LowByteIs8:
      if (!ReadSetting16(kSetting271, devmode, record, v)) return kGoverningReadFailed;
      return (v & 0xFF) == 8 ? kSettingApplies : kSettingDoesNotApply;
  }
  return kGoverningReadFailed;
}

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

int GetSettingApplicability(std::uint16_t id, void* devmode, void* record) {
  const Row* row = FindRule(id);
  return row ? Evaluate(row->rule, devmode, record) : kSettingApplies;
}

int ReadApplicableValue(std::uint16_t id, void* devmode, void* record, std::uint16_t* out_type,
                        std::int32_t* out_size, void* value) {
  if (!out_type || !out_size || !value) return kApplicableReadFailed;
  if (GetSettingValue(id, devmode, record, out_type, out_size, value) != kPclOk) return kApplicableReadFailed;

  std::uint16_t governing = 0;
  if (id == kSetting346) {
    // A failed read of the resolution leaves the value as read.
    if (ReadSetting16(kPrintQuality, devmode, record, governing) && governing != 600)
      std::memset(value, 0, 4);
    return kApplicableReadOk;
  }
  if (id == kSetting8205) {
    if (ReadSetting16(kSetting336, devmode, record, governing) && governing == 1) {
      std::uint8_t fixed[4];
      vbytes::store_u32(fixed, kFixed8205);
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
    default:
      return kApplicableReadFailed;
  }
}

std::uint64_t GetApplicableValue(void* devmode, void* record, std::uint16_t id, std::uint16_t /*type*/) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (ReadApplicableValue(id, devmode, record, &type, &size, slot) != kApplicableReadOk)
    return kApplicableValueFailed;
  return vbytes::load_u32(slot) | (static_cast<std::uint64_t>(vbytes::load_u32(slot + 4)) << 32);
}
