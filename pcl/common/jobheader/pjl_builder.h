// The inside of the PJL job-header builder, shared by its files (header
// layout, row selection, values, macro rows) and its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobheader/job_attribute_library.h"
#include "pclcommon/jobheader/pjl_header.h"
#include "pclcommon/model/model_features.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/pjl/pjl_text.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_view.h"

// ---------------------------------------------------------------- settings

// The builder reads settings through the applicability rules
// (ReadApplicable), in the type and size the setting access hands them out.
// A failed read ends the header with kPjlSettingOutOfRange when the id lies
// in no range of the setting table, else with kPjlSettingUnreadable.
[[nodiscard]] int PjlReadFailure(SettingStatus status);

// A result that tells of a failed call (a conversion, the spooler, the
// clock) or a full buffer rather than of the job's settings: it ends the
// header in either mode.
[[nodiscard]] inline bool IsPjlCallFailure(int result) {
  return result == kPjlConversionFailed || result == kPjlCallFailed || result == kPjlCopyFailed;
}

// The byte size a value of `type` must have: 4, 2 or 1; 0 for a type without
// a fixed size.
[[nodiscard]] std::int32_t PjlTypeSize(std::uint16_t type);

// ---------------------------------------------------------------- rows

// The memory of the row before, one per header.
struct PjlItemMemory {
  bool written = false;
  std::u16string name_key;
  std::u16string attribute_key;
  bool restricted = false;  // JobCopyFile was 1 at the start of the header
};

// Keys at or above this length are stored empty, with the written flag clear.
inline constexpr std::size_t kPjlKeyLimit = 128;

enum class PjlKeySort {
  kName,            // the row's name; equal to repeat
  kAttributeWhole,  // a value text taken whole; equal to repeat
  kAttributeCut,    // a value text up to its first '='; found inside the remembered key to repeat
  kNone,            // a JOBATTR row without '=' in its value text
};

struct PjlRowKey {
  PjlKeySort sort = PjlKeySort::kName;
  std::u16string key;
};

[[nodiscard]] PjlRowKey GetPjlRowKey(const ModelPjlItemRecord& row, bool jobattr_mode);
bool IsPjlRepeat(const PjlItemMemory& memory, const PjlRowKey& key);
void RememberPjlRow(PjlItemMemory& memory, const PjlRowKey& key, bool applies);

// One condition against the settings: holds or not, or a negative result.
[[nodiscard]] int ComparePjlCondition(const ModelValueItem& condition, const SettingsView& settings, bool& holds);
// The row's condition groups: 0 with `applies`, or a negative result.
[[nodiscard]] int EvaluatePjlConditions(const std::vector<ModelValueItem>& conditions, const SettingsView& settings,
                                        bool& applies);

// ---------------------------------------------------------------- building

// The header being built.
struct PjlBuild {
  ModelFile* model = nullptr;
  ModelFile* base = nullptr;
  PjlJobInfo* info = nullptr;
  char* out = nullptr;
  std::size_t capacity = 0;
  std::size_t pos = 0;
  ModelFeatureBits features;
  bool jobattr = false;
  PjlItemMemory memory;
  JobAttributeLibrary library;

  [[nodiscard]] const SettingsView& settings() const { return info->settings; }
  // A setting read through the applicability rules.
  [[nodiscard]] SettingResult<SettingValue> Setting(vorl::DDMID id) const;
  bool Has(ModelFeature feature) const { return TestFeatureBit(features, feature); }

  // Text writers at the current position; each answers the bytes written or a
  // negative result.
  [[nodiscard]] int Wide(std::u16string_view text);
  int Ansi(std::string_view text);
  // A text from an application or a user (WriteOutsideText); `exact` for
  // one that must reach the printer as typed or not at all.
  [[nodiscard]] int Outside(std::u16string_view text, bool exact = false);
  int LineEnd();
};

// A value written after a row's name: UTF-16 or ANSI text. `text_type` marks a
// value that JOBATTR mode puts between quotes without a value text; such a
// value comes from an application or a user and is written neutralised.
struct PjlValue {
  bool ansi = false;
  std::u16string wide;
  std::string narrow;
  bool text_type = false;
  bool exact = false;  // a setting's text: converted with no character replaced

  [[nodiscard]] bool empty() const { return ansi ? narrow.empty() : wide.empty(); }
};

// The value of a row's value id; 0 or a negative result.
[[nodiscard]] int GetPjlValue(PjlBuild& b, vorl::DDMID id, PjlValue& out);

// The job name made from the document name (value id 0x9026): ANSI, empty
// when the name is rejected; none when it cannot be converted.
[[nodiscard]] std::optional<std::string> PjlJobNameFromDocument(const WCHAR* document, bool double_byte_allowed);
// The user name for value id 8193: ANSI, "UnknownUser" when it cannot stand;
// none when it cannot be converted.
[[nodiscard]] std::optional<std::string> PjlUserName();

// Writes a macro row's lines; 0 or a negative result.
[[nodiscard]] int WritePjlMacroRow(PjlBuild& b);
