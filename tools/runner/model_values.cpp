// Checking driver settings against the printer model's values for them.
#include "model_values.h"

#include <algorithm>
#include <memory>

#include "printer_model.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/defaults/fixed_ranges.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/dma_function_map.h"
#include "vorldata/setting_table.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace runner {
namespace {

using vorl::DDMID;

struct ListFreer {
  void operator()(OptionList* list) const noexcept { FreeOptionList(list); }
};

// One value of a list as text.
std::string value_text(const OptionList& list, const OptionEntry& entry) {
  WCHAR text[64] = {};
  const WCHAR* shown = FormatTypedValue(static_cast<std::uint16_t>(list.value_type), entry.value, text);
  return shown ? vplat::to_utf8(vplat::wview(shown)) : std::string("?");
}

// What the model's list says a value must be: one of its values (with the
// name the sheet shows), or a number within its range.
std::string allowed_values(const OptionList& list) {
  const std::int32_t count = GetOptionListCount(&list);
  if (list.kind == kOptionListRange && count >= 2) {
    std::string s = "must be a number from " + value_text(list, list.entries[0]) + " to " +
                    value_text(list, list.entries[1]);
    if (count >= 3 && OptionEntrySlot(list.entries[2]) > 1) s += " in steps of " + value_text(list, list.entries[2]);
    return s;
  }
  std::string values;
  // The typed value's own entry (the third of a typed list) holds no value.
  const std::int32_t listed = list.kind == kOptionListTyped ? std::min(count, 2) : count;
  for (std::int32_t i = 0; i < listed; ++i) {
    const OptionEntry& e = list.entries[i];
    std::string one = value_text(list, e);
    const std::string text = e.text ? vplat::to_utf8(vplat::wview(e.text)) : std::string();
    if (!text.empty() && text != one) one += " (" + text + ")";
    values += (i ? ", " : "") + one;
  }
  return "must be one of " + values;
}

// Whether the model's list takes the value: one of its entries, or within
// its range (and on its steps).
bool in_list(const OptionList& list, long v) {
  const std::int32_t count = GetOptionListCount(&list);
  auto entry = [&](std::int32_t i) { return static_cast<long>(TypedValueToInt(list.value_type, list.entries[i].value)); };
  if (list.kind == kOptionListRange && count >= 2) {
    const long low = std::min(entry(0), entry(1)), high = std::max(entry(0), entry(1));
    const long step = count >= 3 ? entry(2) : 1;
    return v >= low && v <= high && (step <= 1 || (v - low) % step == 0);
  }
  const std::int32_t listed = list.kind == kOptionListTyped ? std::min(count, 2) : count;
  for (std::int32_t i = 0; i < listed; ++i)
    if (entry(i) == v) return true;
  return false;
}

// The model lists its resolutions as pairs, the print quality in the high
// and the Y resolution in the low 16 bits; a job gives one number for both.
std::optional<std::string> resolution_refusal(const OptionList& list, long dpi) {
  std::string offered;
  bool found = false;
  for (std::int32_t i = 0; i < GetOptionListCount(&list); ++i) {
    const auto pair = static_cast<std::uint32_t>(TypedValueToInt(list.value_type, list.entries[i].value));
    const long x = static_cast<long>(pair >> 16), y = static_cast<long>(pair & 0xFFFF);
    if (x != y) continue;
    found = found || x == dpi;
    offered += (offered.empty() ? "" : ", ") + std::to_string(x);
  }
  if (found) return std::nullopt;
  return "must be one of " + offered;
}

// A single-bit setting of the setting table takes 0 and 1.
bool is_flag(DDMID id) {
  for (std::size_t n = 0;; ++n) {
    const auto list = vorl::FlagMaskList(n);
    if (list.empty()) return false;
    for (const vorl::FlagMaskRow& row : list)
      if (row.id == id && row.mask != 0) return true;
  }
}

// The values of settings that neither the model database nor the fixed
// ranges give, by the form the driver reads them in: colours are COLORREFs
// (0x00BBGGRR), a position is a placement code (across in bits 8-11, down
// in bits 0-3: 1 start, 2 centre, 3 end; 0 tiles the page), a weight a
// LOGFONT's.
struct ValueForm {
  DDMID id;
  bool (*takes)(long v);
  const char* what;
};
constexpr ValueForm kValueForms[] = {
    {DDMID::WatermarkColor, [](long v) { return v >= 0 && v <= 0xFFFFFF; },
     "must be a colour 0x00BBGGRR, a number from 0 to 16777215"},
    {DDMID::AnnotationColor, [](long v) { return v >= 0 && v <= 0xFFFFFF; },
     "must be a colour 0x00BBGGRR, a number from 0 to 16777215"},
    {DDMID::WatermarkPosition,
     [](long v) {
       return v == 0 ||
              (v > 0 && (v & ~0x0F0FL) == 0 && (v >> 8) >= 1 && (v >> 8) <= 3 && (v & 0xF) >= 1 && (v & 0xF) <= 3);
     },
     "must be one of 257, 258, 259, 513, 514, 515, 769, 770, 771 (across in bits 8-11, down in bits 0-3: 1 start, "
     "2 centre, 3 end), or 0 for tiles over the page"},
    // 0 leaves the weight to the face (the built-in stamps' own).
    {DDMID::WatermarkFontWeight, [](long v) { return v >= 0 && v <= 1000; },
     "must be a number from 0 to 1000 (400 normal, 700 bold)"},
};

bool has_value_form(DDMID id) {
  return std::any_of(std::begin(kValueForms), std::end(kValueForms), [id](const ValueForm& f) { return f.id == id; });
}

// Why a value that has no list in the model is not one the driver takes;
// nothing when it is, or when nothing says what it takes.
std::optional<std::string> refusal_without_list(DDMID id, long v) {
  if (const FixedSettingRange* r = FindFixedSettingRange(id)) {
    // A font's height is a LOGFONT's: negative for the height of its
    // characters rather than of its cells.
    const bool height = r->text == vorlres::StringId::kFontSizeName;
    const long magnitude = height && v < 0 ? -v : v;
    if (magnitude >= r->low && magnitude <= r->high) return std::nullopt;
    std::string s = "must be a number from " + std::to_string(r->low) + " to " + std::to_string(r->high);
    if (height) s += ", or from -" + std::to_string(r->high) + " to -" + std::to_string(r->low) + " for the character height";
    if (r->scale == 10) s += " (tenths)";
    return s;
  }
  if (is_flag(id)) {
    if (v == 0 || v == 1) return std::nullopt;
    return "must be 0 or 1";
  }
  for (const ValueForm& f : kValueForms)
    if (f.id == id) return f.takes(v) ? std::nullopt : std::optional<std::string>(f.what);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> model_refusal(const std::string& printer, const std::string& ui,
                                         const std::vector<NamedSetting>& settings, std::uint8_t* block,
                                         std::uint8_t* record, bool& machine_failed) {
  machine_failed = false;
  if (settings.empty() || ui.empty()) return std::nullopt;
  const PrinterModel opened(printer, ui);
  if (opened.error()) {
    machine_failed = true;
    return opened.error();
  }
  if (!opened.model()) return std::nullopt;
  HANDLE h = opened.printer();
  ModelContext* model = opened.model();
  const SettingsView view = SettingsView::OfBlock(block, record);
  for (const NamedSetting& s : settings) {
    std::uint16_t raw = 0;
    if (s.id == 0 && !vorl::TranslateDmaFunctionId(s.function_id, raw)) continue;
    const DDMID id = vorl::to_ddmid(s.id != 0 ? s.id : raw);
    // A check that cannot be made fails the job with the call's error: a
    // value it would refuse must not print.
    auto failed = [&](const std::string& what) {
      const DWORD cause = GetLastError();
      machine_failed = true;
      return "setting " + s.name + ": " + what + " (error " + std::to_string(cause ? cause : ERROR_INVALID_DATA) +
             ")";
    };
    SetLastError(ERROR_SUCCESS);
    const SettingResult<SettingValue> stored = view.Read(id);
    if (!stored) return failed("the driver could not read its value back");
    // The model's list of the setting says what it takes; a setting the
    // model has no list of is read without a call failing. A size the
    // sheets' boxes let the user type takes its whole range, the list
    // being only the sizes offered.
    SetLastError(ERROR_SUCCESS);
    const std::unique_ptr<OptionList, ListFreer> list(
        BuildOptionListForUi(h, model, id, GetResourceModule(), 0, nullptr, block, record, nullptr));
    if (!list && GetLastError() != ERROR_SUCCESS) return failed("the printer model's values could not be read");
    if (list && list->kind != kOptionListNone && GetOptionListCount(list.get()) > 0 && id == DDMID::ResolutionPair) {
      if (auto why = resolution_refusal(*list, s.value)) return "setting " + s.name + ": " + *why;
      continue;
    }
    // A check box's two values (the watermark's Bold sets 700 or 400) are
    // what the box writes, not all a setting of a form of its own takes.
    const bool box_values = list && list->kind == kOptionListSwitch && has_value_form(id);
    if (list && list->kind != kOptionListNone && GetOptionListCount(list.get()) > 0 && !FindFixedSettingRange(id) &&
        !box_values) {
      if (!in_list(*list, s.value)) return "setting " + s.name + ": " + allowed_values(*list);
      continue;
    }
    if (s.id != 0) continue;
    if (auto why = refusal_without_list(id, s.value)) return "setting " + s.name + ": " + *why;
    // A value the setting's field cannot hold is stored as another.
    if (stored->Int() != s.value && static_cast<std::uint32_t>(stored->Int()) != s.value)
      return "setting " + s.name + ": the value " + std::to_string(s.value) + " does not fit the setting";
  }
  return std::nullopt;
}

}  // namespace runner
