// The preview's tips: the PreviewTooltipRegions table, the source mask of
// a model, and the tips' rectangles and texts from the settings.
#include "pages/shared/preview_tooltips.h"

#include <new>

#include "controls/control_event.h"
#include "controls/message_routing.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "controls/tooltip_tools.h"
#include "pages/shared/tray_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/model/model_records.h"

using vorl::DDMID;

namespace vorlui {

// Puts a tooltip over the paper sources in the printer picture and fills it from the current
// settings. When a page is built, the sheet gets one record with the tooltip window and the
// model's source mask, and the page gets an empty tool for each source in the mask; when the page
// is activated, the tools get rectangles and texts. That order matters, as registering and
// updating return 0 without the record. A row's position in this table is also the index of its
// text in the record, and the mask bits must stay distinct.
const std::array<PreviewRegion, kPreviewRegionCount> kPreviewRegions = {{
    {1, 0x1, DDMID::TrayPicture1, DDMID::TrayPicture1},
    {3, 0x2, DDMID::TrayPicture2, DDMID::TrayPicture2},
    {2, 0x4, DDMID::TrayPicture3, DDMID::TrayPicture3},
    {257, 0x8, DDMID::TrayPicture4, DDMID::TrayPicture4},
    {272, 0x2000, DDMID::TrayPicture14, DDMID::TrayPicture14},
    {271, 0x1000, DDMID::TrayPicture13, DDMID::TrayPicture13},
    {261, 0x10, DDMID::TrayPicture6, DDMID::TrayPicture6},
    {262, 0x20, DDMID::TrayPicture7, DDMID::TrayPicture7},
    {11, 0x40, DDMID::LargeCapacityPicture, DDMID::LargeCapacityFeeder},
    {265, 0x80, DDMID::TrayPicture9, DDMID::TrayPicture9},
    {266, 0x100, DDMID::TrayPicture10, DDMID::TrayPicture10},
    {267, 0x200, DDMID::TrayPicture11, DDMID::TrayPicture11},
    {4, 0x800, DDMID::ManualFeedPicture, DDMID::ManualFeedPicture},
}};

namespace {

constexpr std::uint16_t kManualFeed = 4;

// The preview control's region of a source in page coordinates: the first
// option of the picture key's list that is placed, its corners moved by the
// control's top left.
bool RegionRect(ModelContext* model, DDMID key, POINT origin, RECT& out) {
  std::uint8_t list_kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr feature;
  if (!GetFeatureInfo(model, key, list_kind, count, name, feature, nullptr)) return false;
  for (std::uint16_t n = 1; n <= count; ++n) {
    ModelRecordKind kind{};
    ModelRecordPtr option;
    if (GetModelRecordByIndex(true, model->model, model->base, key, n, kind, option) != kPclOk) return false;
    const auto* o = dynamic_cast<const ModelOptionRecord*>(option.get());
    // An option without a size pair has no place in the picture and is passed over; a record that
    // cannot be read ends the search instead.
    if (!o || o->size_pair_key == 0) continue;
    ModelRecordPtr pair;
    if (FindModelRecord(true, model->model, model->base, ModelRecordKind::kSizePair, o->size_pair_key, 0, pair) !=
        kPclOk)
      return false;
    const auto* p = dynamic_cast<const ModelSizePairRecord*>(pair.get());
    if (!p) return false;
    // The first pair is the top left corner and the second the bottom right, width read as x and
    // height as y. With the control at (10, 20), pairs (5, 6) and (45, 36) give the rectangle 15,
    // 26, 55, 56.
    out = {origin.x + p->pair.first.width, origin.y + p->pair.first.height, origin.x + p->pair.second.width,
           origin.y + p->pair.second.height};
    return true;
  }
  return false;
}

// The text of the manual feed's entry in the input tray's list.
bool ManualFeedText(ControlEvent* event, std::u16string& out) {
  OptionList* list = FindValueList(event, DDMID::InputTray);
  if (!list && AcquireValueList(event->page, GetResourceInstance(), event->model, DDMID::InputTray, &list) != 0)
    return false;
  // The value sits in the first byte and the other seven are zero, so on a little-endian machine
  // it reads as 4 at a width of one, two, four or eight bytes.
  alignas(8) std::uint8_t slot[8] = {kManualFeed};
  const std::int32_t index = FindListEntryIndex(list, slot, static_cast<std::uint16_t>(list->value_type));
  if (index < 0 || !list->entries[index].text) return false;
  out = list->entries[index].text;
  return true;
}

}  // namespace

// Tray records are numbered from 1. A tray whose key has no row in the table adds no bit: keys 1,
// 2 and 4 give 0x1 | 0x4 | 0x800 = 0x805. A failed read ends the walk, and the bits found so far
// are returned.
std::uint32_t ModelSourceMask(ModelContext* model) {
  std::uint32_t mask = 0;
  if (!model) return 0;
  const std::uint16_t count = GetModelRecordCount(model->model, ModelRecordKind::kInputTray);
  for (std::uint16_t n = 1; n <= count; ++n) {
    ModelRecordPtr tray;
    if (GetModelRecord(false, model->model, model->base, ModelRecordKind::kInputTray, n, tray) != kPclOk) break;
    for (const PreviewRegion& r : kPreviewRegions)
      if (r.source == tray->key) mask |= r.mask;
  }
  return mask;
}

// Finds the loaded paper in the tray's record and checks the direction against the feed listed for
// it. The event must carry a model, which UpdatePreviewTooltips makes sure of before it calls.
bool BuildTrayText(ControlEvent* event, std::uint16_t source, std::u16string& out) {
  TraySettingIds ids{};
  if (!GetTraySettingIds(source, ids)) return false;
  const SettingsView settings = EventSettingsView(event);
  const auto paper = settings.Unsigned(ids.paper);
  const auto direction = settings.Unsigned(ids.direction);
  if (!paper || !direction) return false;
  ModelContext* model = event->model;
  const std::uint64_t key = source;
  ModelRecordKind kind{};
  ModelRecordPtr record;
  if (FindModelRecordByValue(true, model->model, model->base, DDMID::ModelInputTray, &key, kind, record) != kPclOk)
    return false;
  const auto* tray = dynamic_cast<const ModelTrayRecord*>(record.get());
  if (!tray || tray->feeds.size() < tray->papers.size()) return false;
  SheetState* sheet = GetSheetState(event->page);
  const bool turned = sheet && HasFeatureFlag(sheet, ModelFeature::kTrayAreaTurned);
  for (std::size_t i = 0; i < tray->papers.size(); ++i) {
    if (tray->papers[i] != *paper) continue;
    const std::uint16_t area = tray->feeds[i];
    // Feed 1 takes direction 1 and feed 2 takes direction 2; with the turned flag they change
    // places, so feed 1 then takes direction 2. Feeds 0 and 3 take either direction and ignore
    // this value.
    const std::uint32_t fits = (area == 1 && turned) || (area == 2 && !turned) ? 2 : 1;
    if (area == 3 || area == 0 || ((area == 1 || area == 2) && fits == *direction)) {
      const WCHAR* paper_text = nullptr;
      const WCHAR* direction_text = nullptr;
      if (!GetItemValueText(event, ids.paper, &paper_text) || !GetItemValueText(event, ids.direction, &direction_text))
        return false;
      out = paper_text;
      if (!out.empty() && out.back() != u' ') out += u' ';
      out += direction_text;
      return true;
    }
    // Only the first entry for the paper counts. A paper that is listed but lies the wrong way
    // reaches the same fallback as one that is not listed.
    break;
  }
  // Loaded in a way the source does not take it: the first paper of the list.
  std::unique_ptr<ModelOptionValueCopy> first;
  std::uint16_t error = 0;
  if (!GetFeatureOption(model, ids.paper, 1, first, &error)) return false;
  const void* value = nullptr;
  const WCHAR* name = nullptr;
  std::uint16_t type = 0;
  const ModelBlobCopy* blob = nullptr;
  if (!GetFeatureOptionFields(first.get(), value, name, type, blob) || !name) return false;
  out = name;
  return true;
}

int CreatePreviewTooltips(HWND page) {
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return 0;
  // A later page of the sheet finds the record already made and keeps it, but still needs its own
  // tools, since a tool belongs to the page window it is added to.
  if (GetPreviewTooltipRecord(sheet)) return 1;
  HWND tooltip = GetTooltipWindow(sheet, kSheetPage);
  if (!tooltip) return 0;
  auto* record = new (std::nothrow) PreviewTooltipRecord;
  if (!record) return 0;
  record->tooltip = tooltip;
  record->source_mask = ModelSourceMask(sheet->model);
  SetPreviewTooltipRecord(sheet, record);
  return 1;
}

int RegisterPreviewTooltips(HWND page) {
  PreviewTooltipRecord* record = GetPreviewTooltipRecord(GetSheetState(page));
  if (!record) return 0;
  for (const PreviewRegion& r : kPreviewRegions)
    if (record->source_mask & r.mask) AddTooltipTool(page, record->tooltip, r.source, TTF_SUBCLASS, u"");
  return 1;
}

int UpdatePreviewTooltips(ControlEvent* event, HWND page) {
  SheetState* sheet = GetSheetState(page);
  PreviewTooltipRecord* record = GetPreviewTooltipRecord(sheet);
  HWND preview = GetDlgItem(page, 1187);
  if (!record || !preview || !event || !event->model) return 0;
  const RECT control = ControlRectOnPage(page, preview);
  const SettingsView settings = EventSettingsView(event);
  for (std::size_t i = 0; i < kPreviewRegions.size(); ++i) {
    const PreviewRegion& r = kPreviewRegions[i];
    if (!(record->source_mask & r.mask)) continue;
    // No value means the read failed and ends the update; a value of 0 means the source is not
    // installed and only empties its rectangle.
    const auto installed = settings.Int(r.installed);
    if (!installed) return 0;
    RECT rect{};
    std::u16string text;
    if (*installed && RegionRect(event->model, r.picture_key, {control.left, control.top}, rect)) {
      const bool known = r.source == kManualFeed ? ManualFeedText(event, text) : BuildTrayText(event, r.source, text);
      if (!known) text.clear();
      // Cut to 127 characters, which leaves room for a terminator in 128. The record keeps the
      // text, so the pointer passed on below stays valid after this call.
      record->texts[i] = text.substr(0, kPreviewTextChars - 1);
      SetTooltipRect(page, record->tooltip, r.source, TTF_SUBCLASS, rect);
      SetTooltipText(page, record->tooltip, r.source, TTF_SUBCLASS, record->texts[i].c_str());
    } else {
      // Also reached when no option of the picture key is placed. The old text stays, but an empty
      // rectangle contains no point, so it cannot show.
      SetTooltipRect(page, record->tooltip, r.source, TTF_SUBCLASS, RECT{});
    }
  }
  return 1;
}

void FreePreviewTooltips(SheetState* sheet) {
  delete GetPreviewTooltipRecord(sheet);
  SetPreviewTooltipRecord(sheet, nullptr);
}

INT_PTR OnPreviewPageInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                                RouteContext* route) {
  // The page is built first, since its item hooks may be what stores the tooltip window that
  // CreatePreviewTooltips looks up. A failure to make the tips does not change the result.
  const INT_PTR result = OnPropertyPageInitDialog(page, message, wParam, lParam, index, route);
  if (CreatePreviewTooltips(page)) RegisterPreviewTooltips(page);
  return result;
}

INT_PTR OnPreviewPageSetActive(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index,
                               RouteContext* route) {
  UpdatePreviewTooltips(route->event, page);
  return OnPageSetActive(page, message, wParam, lParam, index, route);
}

INT_PTR RoutePreviewPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageIndex index) {
  RowHandler handler = nullptr;
  int row = 0;
  if (!FindPageMessageHandler(message, wParam, lParam, kSheetPage, &handler, &row)) return FALSE;
  OverridePageRowHandler(&OnPreviewPageInitDialog, kRowInitDialog, &handler, row);
  OverridePageRowHandler(&OnPreviewPageSetActive, kRowSetActive, &handler, row);
  return DispatchPageMessage(page, message, wParam, lParam, index, kSheetPage, handler);
}

}  // namespace vorlui
