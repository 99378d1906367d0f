// The shared page hooks.
#include "pages/shared/page_hooks.h"

#include <array>
#include <cstring>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/feature_slots.h"
#include "controls/labels.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/font_lists.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

// Supplies hooks and helpers that several pages plug into their control tables: conditional
// controls, range and unit labels, value lists, fonts and defaults. The hooks act on show messages
// and also pass the message on through RunNextHandler; the range and unit labels write first, the
// radio pair and the conditional label afterwards. The display unit in the sheet state links them:
// UnitRadioPairHook changes it and the label hooks read it here, with 0, metric, when there is no
// sheet. Lists and sample fonts are held per page or sheet and must be released by their own
// helpers.
int DisplayUnit(HWND page) {
  const SheetState* sheet = GetSheetState(page);
  return sheet ? sheet->display_unit : 0;
}

// A row of a font group: the setting, its value type and its member of the LOGFONTW.
struct FontRow {
  DDMID group1;
  DDMID group2;
  // Decides how WriteFontSettings stores the row: 6 goes in as text, the others as typed numbers.
  std::uint16_t type;  // 6 the face, 8 a byte, 10 a signed 32-bit number
  // Null for the face, which is stored as text; a row of another type must have a function, since
  // it is called without a test.
  std::int32_t (*member)(const LOGFONTW&);
};
// The rows after the underline use the ids that follow it by 1 to 6, in the order of the members
// in LOGFONTW. Moving a row is harmless, but changing its offset would store a member under
// another setting.
constexpr std::array<FontRow, 9> kFontRows = {{
    {DDMID::WatermarkFontFace, DDMID::AnnotationFontFace, 6, nullptr},
    {DDMID::WatermarkFontUnderline, DDMID::AnnotationFontUnderline, 8, [](const LOGFONTW& f) -> std::int32_t { return f.lfUnderline; }},
    {vorl::nth_id(DDMID::WatermarkFontUnderline, 1), vorl::nth_id(DDMID::AnnotationFontUnderline, 1), 8,
     [](const LOGFONTW& f) -> std::int32_t { return f.lfStrikeOut; }},
    {vorl::nth_id(DDMID::WatermarkFontUnderline, 2), vorl::nth_id(DDMID::AnnotationFontUnderline, 2), 8,
     [](const LOGFONTW& f) -> std::int32_t { return f.lfCharSet; }},
    {vorl::nth_id(DDMID::WatermarkFontUnderline, 3), vorl::nth_id(DDMID::AnnotationFontUnderline, 3), 8,
     [](const LOGFONTW& f) -> std::int32_t { return f.lfOutPrecision; }},
    {vorl::nth_id(DDMID::WatermarkFontUnderline, 4), vorl::nth_id(DDMID::AnnotationFontUnderline, 4), 8,
     [](const LOGFONTW& f) -> std::int32_t { return f.lfClipPrecision; }},
    {vorl::nth_id(DDMID::WatermarkFontUnderline, 5), vorl::nth_id(DDMID::AnnotationFontUnderline, 5), 8,
     [](const LOGFONTW& f) -> std::int32_t { return f.lfQuality; }},
    {vorl::nth_id(DDMID::WatermarkFontUnderline, 6), vorl::nth_id(DDMID::AnnotationFontUnderline, 6), 8,
     [](const LOGFONTW& f) -> std::int32_t { return f.lfPitchAndFamily; }},
    {DDMID::WatermarkFontWidth, DDMID::AnnotationFontWidth, 10, [](const LOGFONTW& f) -> std::int32_t { return f.lfWidth; }},
}};
static_assert(kFontRows.size() == 9);

}  // namespace

// ---------------------------------------------------------------- show conditions

int ShowConditionHolds(const ControlEvent* event, HWND page, const ShowCondition& c, bool& holds) {
  // The return value says whether the condition could be tested, and the verdict itself goes to
  // holds. Without a page index or a driver control the answer is 0 and holds is untouched.
  const PageIndex index = EventGetPageIndex(event);
  if (index == kNoPage) return 0;
  const ControlItem* driver = FindControlItemById(page, index, c.driver_control);
  if (!driver) return 0;
  const SettingValueRecord* selected = GetCurrentOptionEntry(page, driver);
  holds = true;
  // A driver with nothing selected counts as fulfilled, so the controls that depend on it stay
  // visible.
  if (!selected) return 1;
  // The selected entry must be of the named setting. With compare equal to 1 its value must match
  // too; otherwise the setting alone decides.
  if (selected->id != c.value_id) {
    holds = false;
  } else if (c.compare == 1) {
    // The comparison reads a slot by the value's type, so the condition's number is widened into a
    // zeroed and aligned slot of 8 bytes first.
    alignas(8) std::uint8_t slot[8] = {};
    std::memcpy(slot, &c.value, sizeof c.value);
    holds = CompareTypedValues(selected->value.type, selected->value.slot, slot) == 0;
  }
  return 1;
}

int ApplyShowCondition(const ControlEvent* event, HWND page, const ControlItem* item, const ShowCondition& c) {
  bool holds = false;
  // When the condition cannot be tested, both controls keep their state and the caller gets 0.
  if (!item || !ShowConditionHolds(event, page, c, holds)) return 0;
  for (const std::int32_t id : {item->control_id, c.companion}) {
    // A condition without a companion has kNone there.
    if (id == kNone) continue;
    HWND control = GetDlgItem(page, id);
    if (!control) continue;
    EnableWindow(control, holds);
    ShowWindow(control, holds ? SW_SHOW : SW_HIDE);
  }
  return 1;
}

// ---------------------------------------------------------------- range and unit labels

int FormatRangeLabel(const ControlEvent* event, DDMID id, std::int32_t low, std::int32_t high, int unit,
                     std::u16string& out) {
  // The limits come in as metric values and are turned into inches before rounding, so that the
  // rounding works on the numbers shown.
  if (unit == 1) {
    low = ConvertMetricToInchValue(low, id);
    high = ConvertMetricToInchValue(high, id);
  }
  std::int32_t flags[2] = {};
  GetSheetUnitDisplayFlags(GetSheetState(EventGetPage(event)), flags);
  if (IsCustomPaperSizeSetting(id) && flags[1]) {
    // Rounds to the nearest ten for positive limits: 1234 becomes 1230 and 1235 becomes 1240.
    low = (low + 5) / 10 * 10;
    high = (high + 5) / 10 * 10;
  }
  int decimals = 0;
  // A setting shown without decimals answers 0 and keeps them at 0.
  (void)GetValueDecimals(id, unit, decimals);
  out = FormatRangeWithUnit(low, high, decimals, unit);
  return out.empty() ? 0 : 1;
}

// Takes the limits of the item's first setting, converts them for display and lets
// FormatRangeLabel write them in the sheet's unit. If one of these steps gives nothing, the label
// keeps its text and the message still goes on.
INT_PTR RangeLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  if (item && IsShowMessage(message, lParam) && item->option_count > 0) {
    HWND page = EventGetPage(event);
    const DDMID id = item->options[0].id;
    std::int32_t low = 0, high = 0;
    if (GetItemValueRange(event, item, &low, &high)) {
      // Preset to the raw limits, so they hold a usable number if the conversion writes nothing.
      std::int32_t shown_low = low, shown_high = high;
      ConvertValueForDisplay(kToDisplay, id, low, shown_low);
      ConvertValueForDisplay(kToDisplay, id, high, shown_high);
      std::u16string range;
      if (FormatRangeLabel(event, id, shown_low, shown_high, DisplayUnit(page), range))
        FormatSettingLabel(GetDlgItem(page, item->control_id), id, item->label_string,
                           static_cast<std::int32_t>(vorlres::id(StringId::kLabelSuffix)), range);
    }
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// The list of controls ends with a 0, and a null list is accepted. The answer is 0 just when there
// is no resource instance to load the name from.
int SetUnitLabels(HWND page, int unit, const std::int32_t* controls) {
  if (!GetResourceInstance()) return 0;
  const std::u16string name =
      LoadResourceText(vorlres::id(unit == 1 ? StringId::kUsUnitName : StringId::kMetricUnitName), 31);
  for (; controls && *controls; ++controls) SetDlgItemTextW(page, *controls, name.c_str());
  return 1;
}

INT_PTR UnitLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra) {
  if (item && IsShowMessage(message, lParam)) {
    // The 0 ends the list for SetUnitLabels; without it the loop would run past the array.
    const std::int32_t controls[] = {item->control_id, 0};
    SetUnitLabels(EventGetPage(event), DisplayUnit(EventGetPage(event)), controls);
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR UnitRadioPairHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  // Runs before the buttons are touched, so the choice made below stands over what the next
  // handler did.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  const auto* pair = static_cast<const UnitRadioPair*>(extra);
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  if (!pair || !sheet) return result;
  if (IsShowMessage(message, lParam)) {
    // Checks one button and clears the others whose ids lie between first and last, so first has
    // to be the lower id.
    CheckRadioButton(page, pair->first, pair->last, sheet->display_unit == 1 ? pair->last : pair->first);
  } else if (message == WM_COMMAND) {
    // The new unit is stored before the change is reported, so labels drawn because of that change
    // read the new unit.
    SetDisplayUnit(sheet, LOWORD(wParam) == pair->last ? 1 : 0);
    // The page shows its lengths again in the unit chosen.
    EventSetChange(event, 1, nullptr, item);
  }
  return result;
}

// ---------------------------------------------------------------- lists

int RebuildSettingValueList(HWND page, PageIndex, DDMID id) {
  // The old list and its state record both go before new ones are made, since the record is sized
  // by the list's count. A failure after this point returns 0 with the old list already gone.
  if (ReleaseValueList(page, id) < 0) return 0;
  FreeStateRecordById(page, id);
  OptionList* list = nullptr;
  SheetState* sheet = GetSheetState(page);
  if (!sheet || AcquireValueList(page, GetResourceInstance(), sheet->model, id, &list) != 0) return 0;
  // A negative count is taken as an empty list.
  if (CreateStateRecord(page, id, list->count < 0 ? 0 : list->count) < 0) {
    // Without a state record the list is given back, so the two exist together or not at all.
    ReleaseValueList(page, id);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- fonts

void DropSampleFonts(HWND page) {
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return;
  // Clearing the handles makes a second call harmless and lets SetSampleFonts build new fonts. A
  // control does not own the font it was given with WM_SETFONT, so it must not paint with it after
  // this.
  for (HFONT& font : sheet->sample_fonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

int SetSampleFonts(HWND page, std::int32_t first, std::int32_t second) {
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return 0;
  HDC screen = GetDC(page);
  if (!screen) return 0;
  // Ten points in pixels: at 96 dots per inch this is -13. The minus sign asks for the height of
  // the characters and not of the cell.
  const int height = -MulDiv(GetDeviceCaps(screen, LOGPIXELSY), 10, 72);
  ReleaseDC(page, screen);
  const std::int32_t controls[2] = {first, second};
  for (int n = 0; n < 2; ++n) {
    // The fonts are made once for a sheet and used again on later calls; the first is upright and
    // the second italic.
    if (!sheet->sample_fonts[n]) {
      LOGFONTW font{};
      font.lfHeight = height;
      font.lfWeight = 700;
      font.lfItalic = n == 1;
      font.lfCharSet = ANSI_CHARSET;
      const std::u16string_view face = u"Times New Roman";
      // The copy adds no terminator; the zeroed structure supplies it, and the 15 characters fit
      // in the 32 of the face name.
      face.copy(font.lfFaceName, face.size());
      sheet->sample_fonts[n] = CreateFontIndirectW(&font);
      // A first font that was already made stays in the sheet, where DropSampleFonts finds it.
      if (!sheet->sample_fonts[n]) return 0;
    }
    SendDlgItemMessageW(page, controls[n], WM_SETFONT, reinterpret_cast<WPARAM>(sheet->sample_fonts[n]), FALSE);
  }
  return 1;
}

// Finds the table entry that matches the stored face and writes its attributes into the
// watermark's settings for group 1 or the annotation's otherwise. The ids go to written so that
// the caller knows what was stored.
int WriteFontSettings(ControlEvent* event, const LOGFONTW* table, std::int32_t count, const LOGFONTW* fallback,
                      int group, std::vector<std::uint16_t>& written) {
  written.clear();
  const SettingsView settings = EventSettingsView(event);
  const DDMID face_id = group == 1 ? DDMID::WatermarkFontFace : DDMID::AnnotationFontFace;
  FontValue found = FindFontForValue(EventGetModel(event), settings, table, count, face_id);
  LOGFONTW font{};
  if (found.entry) {
    font = *found.entry;
  } else if (fallback) {
    font = *fallback;
    // The fallback is treated like an entry of the table, so its face name is written as well.
    found.match = kFontMatchTable;
  } else {
    // No match and no fallback is a success with nothing stored and an empty list.
    return 1;
  }
  // For these two matches the stored face stays as it is; just the character set and the pitch are
  // taken from the match in place of the entry's own.
  const bool keep_face = found.match == kFontMatchResident || found.match == kFontMatchFallback;
  if (keep_face) {
    font.lfCharSet = found.charset;
    font.lfPitchAndFamily = found.pitch_and_family;
  }
  std::vector<std::uint16_t> ids;
  for (const FontRow& row : kFontRows) {
    const DDMID id = group == 1 ? row.group1 : row.group2;
    SettingStatus status = SettingStatus::Ok;
    if (row.type == 6) {
      if (keep_face) continue;
      status = settings.SetTextCut(id, std::u16string_view(font.lfFaceName));
    } else {
      // The cast carries a signed number over bit for bit, and the row's type tells how it is to
      // be read.
      status = settings.SetTyped(id, row.type, static_cast<std::uint32_t>(row.member(font)));
    }
    // Stops at the first failure. Rows stored before it stay stored, but written is still empty
    // because it is filled after the loop.
    if (status != SettingStatus::Ok) return 0;
    ids.push_back(vorl::to_u16(id));
  }
  written = std::move(ids);
  return 1;
}

// ---------------------------------------------------------------- defaults that follow the colour

// The default of a number setting: 1 with it, 2 when the model gives
// none, 0 on failure.
int NumberDefault(ModelContext* model, DDMID id, std::int32_t& out) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  const int produced = GetSettingDefault(model, id, &type, &size, slot);
  if (produced != 1) return produced == 2 ? 2 : 0;
  SettingValue value;
  // Moved into a SettingValue together with its type, so that Int() reads the bytes as that type.
  std::memcpy(value.slot, slot, sizeof value.slot);
  value.type = type;
  value.size = size;
  out = value.Int();
  return 1;
}

// Puts settings that depend on the colour choices back to the model's defaults. The settings are
// changed one after another, so a false answer can come after some were already set.
bool ApplyColourFollowerDefaults(ControlEvent* event) {
  ModelContext* model = EventGetModel(event);
  const SettingsView settings = EventSettingsView(event);
  auto apply = [&](DDMID id) { return ApplySettingDefault(model, event->settings, id, event->priv) == 1; };
  std::int32_t choice_default = 0;
  const auto choice = settings.Int(DDMID::ColorSettingsChoice);
  const int has_choice_default = NumberDefault(model, DDMID::ColorSettingsChoice, choice_default);
  // A result of 2, no default in the model, is not a failure; it just skips the resolution step
  // below.
  if (!choice || !has_choice_default) return false;
  // The resolution follows just while the choice stands at its default; another choice leaves it
  // alone.
  if (has_choice_default == 1 && *choice == choice_default && !apply(DDMID::TargetResolution)) return false;
  const auto mode = settings.Int(DDMID::ColorMode);
  const auto print_color = settings.Int(DDMID::PrintColor);
  if (!mode || !print_color) return false;
  // Nothing more is needed unless the mode differs from 1 while PrintColor is 1. Mode 2 with
  // PrintColor 1 applies both defaults, PrintColor first, and Color is not tried if that fails;
  // mode 1 returns true at once.
  return !(*mode != 1 && *print_color == 1) || (apply(DDMID::PrintColor) && apply(DDMID::Color));
}

// ---------------------------------------------------------------- conditional label

INT_PTR ConditionalLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra) {
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  const SheetState* sheet = GetSheetState(page);
  // Models without this feature keep the two labels as the dialog has them.
  if (!IsShowMessage(message, lParam) || !sheet || !HasFeatureFlag(sheet, ModelFeature::kCoverFileLabel)) return result;
  const SettingsView settings = EventSettingsView(event);
  const auto cover = settings.Int(DDMID::CoverSheet);
  const auto tray = settings.Int(DDMID::CoverSheetTray);
  const auto media = settings.Unsigned(DDMID::ManualFeedMediaType);
  const auto duplex = settings.Int(DDMID::Duplex);
  ModelContext* model = EventGetModel(event);
  // A value that cannot be read leaves the labels unchanged instead of hiding them.
  if (!cover || !tray || !media || !duplex || !model) return result;
  const std::uint64_t key = *media & 0xFFFF;
  ModelRecordKind kind{};
  ModelRecordPtr record;
  std::uint8_t flag = 0;
  // The media type is the key that finds the record, and the record's byte takes part in the
  // decision below.
  if (FindModelRecordByValue(false, model->model, model->base, DDMID::ModelByteSetting, &key, kind, record) != kPclOk ||
      GetByteSettingRecordByte(record.get(), flag) != kPclOk)
    return result;
  // The four conditions must hold together: cover sheet 1, tray 4, duplex other than 1 and the
  // record's byte other than 1. With tray 3, for instance, both labels are hidden.
  const bool shown = *cover == 1 && *tray == 4 && *duplex != 1 && flag != 1;
  for (const std::int32_t id : {1572, 1573}) ShowWindow(GetDlgItem(page, id), shown ? SW_SHOW : SW_HIDE);
  return result;
}

}  // namespace vorlui
