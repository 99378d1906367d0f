// The summary icons' tips: their texts from the settings' names and values,
// and their tools over the finishing picture.
#include "pages/shared/summary_icons.h"

#include <memory>
#include <new>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "controls/tooltip_tools.h"
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pages/pictures/illustration.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

// Builds short summaries of the current settings, a name and a value for each part, and shows them
// as tooltips over a grid of icons. The hook makes the record, the tooltip window and the tools at
// WM_INITDIALOG; on a show message it reads the settings again and sets the rectangles and texts.
// The record lives in the sheet, and one index links a text, its tool id and its cell in the grid.
// An entry that ends up without parts gets an empty rectangle, so no tip shows there.
std::u16string Text(StringId id) { return LoadResourceText(vorlres::id(id), 64); }

// Appends "name: value" of a setting: its display name (or the string),
// the separator and the text of the model's option of that value, cut
// before its last carriage return. False when no option has the value.
bool AppendSettingText(ModelContext* model, DDMID id, std::int32_t value, std::u16string& text) {
  std::uint8_t list_kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr feature;
  if (!GetFeatureInfo(model, id, list_kind, count, name, feature, nullptr) || !name) return false;
  for (std::uint16_t n = 1; n <= count; ++n) {
    std::unique_ptr<ModelOptionValueCopy> option;
    std::uint16_t error = 0;
    if (!GetFeatureOption(model, id, n, option, &error)) return false;
    const void* stored = nullptr;
    const WCHAR* option_name = nullptr;
    std::uint16_t type = 0;
    const ModelBlobCopy* blob = nullptr;
    if (!GetFeatureOptionFields(option.get(), stored, option_name, type, blob) || !stored || !option_name) continue;
    // The four bytes of the value go into a zeroed slot of eight, so on a little-endian machine 9
    // still reads as 9 when the option's type is two or eight bytes wide.
    alignas(8) std::uint8_t slot[8] = {};
    std::memcpy(slot, &value, sizeof value);
    // Options of type 6 never match; the test comes first so that they are not compared at all.
    if (type == 6 || CompareTypedValues(type, stored, slot) != 0) continue;
    std::u16string value_text(option_name);
    if (const std::size_t cr = value_text.rfind(u'\r'); cr != std::u16string::npos) value_text.resize(cr);
    text += std::u16string(name) + Text(StringId::kSummaryNameValue) + value_text;
    return true;
  }
  return false;
}

// Adds a part to an entry, with the separator when the entry shows already.
class EntryBuilder {
 public:
  // Clears what an earlier build left, so an icon whose conditions do not hold ends up empty and
  // hidden.
  explicit EntryBuilder(SummaryEntry& entry) : entry_(entry) { entry_ = {}; }
  std::u16string& Next() {
    if (entry_.shown) entry_.text += Text(StringId::kSummaryPartSeparator);
    return entry_.text;
  }
  bool Setting(ModelContext* model, DDMID id, std::int32_t value) {
    // The part is put together aside, separator first, and added only on success. On failure the
    // parts already in the entry are dropped too, so no half summary shows.
    std::u16string part = entry_.shown ? Text(StringId::kSummaryPartSeparator) : std::u16string();
    if (!AppendSettingText(model, id, value, part)) {
      entry_ = {};
      return false;
    }
    entry_.text += part;
    entry_.shown = true;
    return true;
  }
  void Literal(std::u16string_view name, std::u16string_view value) {
    Next() += std::u16string(name) + Text(StringId::kSummaryNameValue) + std::u16string(value);
    entry_.shown = true;
  }
  void Cut() {
    if (entry_.text.size() >= kSummaryTextChars) entry_.text.resize(kSummaryTextChars - 1);
  }

 private:
  SummaryEntry& entry_;
};

}  // namespace

// Cells fill downwards, four to a column; columns are 34 apart, which leaves a gap of 2, while
// rows touch. Icon 5 with the picture at (100, 50) is in column 1, row 1: left 100 + 34 + 2 = 136
// and top 50 + 32 = 82, so the rectangle is 136, 82, 168, 114.
RECT SummaryIconRect(int j, POINT at) {
  const int column = j / 4, row = j % 4;
  const int left = at.x + 34 * column + 2, top = at.y + 32 * row;
  return RECT{left, top, left + 32, top + 32};
}

// The entries are written in place and in order. If entry 3 fails, 0 to 2 are new, 3 is empty and
// hidden, and 4 and 5 keep what they had.
int BuildSummaryTexts(ModelContext* model, const FinishingPictureState& s, std::u16string_view watermark, bool kind2,
                      SummaryTexts& texts) {
  {
    EntryBuilder icon(texts[0]);
    if (!icon.Setting(model, DDMID::Orientation, s.orientation)) return 0;
    if (s.binding != 0 && !icon.Setting(model, DDMID::HalfTurn, s.binding)) return 0;
    icon.Cut();
  }
  {
    EntryBuilder icon(texts[1]);
    // Collate is reported when it is off as well as on; with kind2 the entry stays hidden.
    if (!kind2 && !icon.Setting(model, DDMID::Collate, s.collate ? 1 : 0)) return 0;
    icon.Cut();
  }
  {
    EntryBuilder icon(texts[2]);
    if (s.second_source != 0 && !icon.Setting(model, DDMID::SecondSourceOn, s.second_source)) return 0;
    if (s.cover_sheet != 0 && !icon.Setting(model, DDMID::CoverSheet, s.cover_sheet)) return 0;
    if (s.second_source_choice == 1 && !icon.Setting(model, DDMID::SecondSourceChoice, 1)) return 0;
    icon.Cut();
  }
  {
    EntryBuilder icon(texts[3]);
    // The watermark's name is passed in as text, so it is joined as a literal and needs no model
    // lookup that could fail.
    if (!watermark.empty()) icon.Literal(Text(StringId::kSummaryWatermark), watermark);
    if (s.annotation != 0) icon.Literal(Text(StringId::kSummaryAnnotation), Text(StringId::kSummaryOn));
    if (s.reset_per_page == 1 && !icon.Setting(model, DDMID::ResetPerPage, 1)) return 0;
    icon.Cut();
  }
  {
    EntryBuilder icon(texts[4]);
    // Only staple values 9 and 10 and punch value 5 are reported here; with staple 1, punch 0 and
    // no overlay the icon stays hidden.
    if ((s.staple == 9 || s.staple == 10) && !icon.Setting(model, DDMID::StaplePosition, s.staple)) return 0;
    if (s.punch == 5 && !icon.Setting(model, DDMID::PunchPosition, 5)) return 0;
    if (s.finishing_overlay != 0 && !icon.Setting(model, DDMID::FinishingOverlay, s.finishing_overlay)) return 0;
    icon.Cut();
  }
  {
    EntryBuilder icon(texts[5]);
    if (s.choice_selector != 0 && !icon.Setting(model, DDMID::ChoiceSelector, s.choice_selector)) return 0;
    icon.Cut();
  }
  return 1;
}

namespace {

int FillSummaryTexts(const ControlEvent* event, SummaryIcons* record) {
  HWND page = EventGetPage(event);
  const SettingsView settings = EventSettingsView(event);
  FinishingPictureState state;
  if (ReadFinishingPictureState(page, settings, state) != kPictureOk) return 0;
  const auto watermark = settings.Text(DDMID::WatermarkName);
  ModelContext* model = EventGetModel(event);
  return BuildSummaryTexts(model, state, watermark ? *watermark : std::u16string_view(),
                           model && IsModelFlag23Set(model), record->texts);
}

void CreateSummaryTooltips(ControlEvent* event) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return;
  SummaryIcons* record = GetSummaryIconRecord(sheet);
  if (!record) {
    record = new (std::nothrow) SummaryIcons;
    if (!record) return;
    SetSummaryIconRecord(sheet, record);
  }
  const std::int16_t type = EventGetPageType(event);
  // The window is kept per page type and reused when there is one; CreatePreviewTooltips looks up
  // the one stored for kSheetPage.
  HWND tooltip = GetTooltipWindow(sheet, type);
  if (!tooltip) {
    tooltip = CreateTooltipWindow(page, kTooltipWidth);
    if (!tooltip) return;
    SetTooltipWindow(sheet, type, tooltip);
  }
  for (int j = 0; j < kSummaryIcons; ++j)
    AddTooltipTool(page, tooltip, kSummaryFirstTool + j, TTF_SUBCLASS, record->texts[j].text.c_str());
}

int UpdateSummaryTooltips(ControlEvent* event, std::int32_t control_id) {
  HWND page = EventGetPage(event);
  SheetState* sheet = GetSheetState(page);
  SummaryIcons* record = GetSummaryIconRecord(sheet);
  HWND tooltip = GetTooltipWindow(sheet, EventGetPageType(event));
  HWND control = GetDlgItem(page, control_id);
  if (!record || !tooltip || !control) return 0;
  // A failed text leaves the tips with what they had.
  FillSummaryTexts(event, record);
  // Measured again at each update, because the tools' rectangles are in page coordinates and must
  // lie where the control is now.
  const RECT at = ControlRectOnPage(page, control);
  for (int j = 0; j < kSummaryIcons; ++j) {
    const SummaryEntry& e = record->texts[j];
    SetTooltipRect(page, tooltip, kSummaryFirstTool + j, TTF_SUBCLASS,
                   e.shown ? SummaryIconRect(j, {at.left, at.top}) : RECT{});
    SetTooltipText(page, tooltip, kSummaryFirstTool + j, TTF_SUBCLASS, e.text.c_str());
  }
  return 1;
}

}  // namespace

INT_PTR SummaryIconsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra) {
  // The tips are handled before the illustration's own handler, whose result is returned even if
  // no tip could be made.
  if (item) {
    if (message == WM_INITDIALOG)
      CreateSummaryTooltips(event);
    else if (IsShowMessage(message, lParam))
      UpdateSummaryTooltips(event, item->control_id);
  }
  return IllustrationItemHook(event, message, wParam, lParam, item, extra);
}

void FreeSummaryIcons(SheetState* sheet) {
  delete GetSummaryIconRecord(sheet);
  SetSummaryIconRecord(sheet, nullptr);
}

}  // namespace vorlui
