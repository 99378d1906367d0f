// The item hooks of the first two document pages.
#include "pages/basic/basic_hooks.h"

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/setting_change.h"
#include "controls/sheet_state.h"
#include "pclcommon/model/model_features.h"
#include "pages/shared/output_size.h"
#include "pclcommon/defaults/default_settings.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr std::int32_t kZoomEdit = 1010;

// Stores a number into the cached value of the selected option.
void StoreEntryNumber(SettingValueRecord* entry, std::int32_t value) {
  std::memset(entry->value.slot, 0, sizeof entry->value.slot);
  std::memcpy(entry->value.slot, &value, entry->value.size > 0 && entry->value.size < 4 ? entry->value.size : 4);
}

}  // namespace

INT_PTR NoOpItemHook(ControlEvent*, UINT, WPARAM, LPARAM, const ControlItem*, const void*) { return 0; }

int SyncZoomEdit(ControlEvent* event, UINT message, LPARAM lParam, const ControlItem* item) {
  HWND page = EventGetPage(event);
  SettingValueRecord* entry = GetCurrentOptionEntry(page, item);
  if (!GetCurrentOptionList(page, item) || !entry) return 0;
  const auto manual = EventSettingsView(event).Int(DDMID::ScalingOn);
  std::int16_t state = 0;
  if (!manual || !ApplyControlState(page, item, &state)) return 0;
  if (*manual != 0) {
    bool just_switched = false;
    if (message == kMsgRefresh)
      for (const auto* id = reinterpret_cast<const std::uint16_t*>(lParam); id && *id; ++id)
        just_switched = just_switched || *id == vorl::to_u16(DDMID::ScalingOn);
    if (!just_switched) return 1;
    SetFocus(GetDlgItem(page, kZoomEdit));
    if (EventSettingsView(event).SetTyped(entry->id, entry->value.type, 100) != SettingStatus::Ok) return 0;
    StoreEntryNumber(entry, 100);
    return 1;
  }
  if (state != 0 && state != 14) return 1;
  std::int32_t scale = 0;
  if (!GetOutputScale(event, scale)) return 1;
  alignas(8) std::uint8_t slot[8] = {};
  std::memcpy(slot, &scale, sizeof scale);
  std::uint16_t* changed = nullptr;
  const int answer = ChangeSettingFromControl(event, item, entry, entry->value.type, slot, &changed);
  if (changed) GlobalFree(changed);
  if (answer == kChangeError) return 0;
  StoreEntryNumber(entry, scale);
  return 1;
}

INT_PTR ZoomEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra) {
  if (!item) return 0;
  SheetState* sheet = GetSheetState(EventGetPage(event));
  if (!sheet) return 0;
  if (IsShowMessage(message, lParam) && SyncZoomEdit(event, message, lParam, item) != 1) return 0;
  // The output-size question when the box is left belongs to the conflict
  // notices; the box's handler checks the value itself.
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

int DecimalDigits(std::int32_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

INT_PTR CopiesEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  if (IsNotify(message, lParam, PSN_SETACTIVE) && item && item->extra) {
    std::int32_t low = 0, high = 0;
    // The descriptor is the page's shared data, sized here to the model's count.
    auto* descriptor = const_cast<EditDescriptor*>(GetEditDescriptor(item));
    if (descriptor && GetItemValueRange(event, item, &low, &high)) descriptor->max_length = DecimalDigits(high);
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR PaperListRebuildHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra) {
  if (IsNotify(message, lParam, PSN_SETACTIVE) && item) {
    HWND page = EventGetPage(event);
    const DDMID id = GetSelectedOptionValue(page, item);
    OptionList* list = nullptr;
    if (id == DDMID::None || ReleaseValueList(page, id) < 0 ||
        AcquireValueList(page, GetResourceInstance(), EventGetModel(event), id, &list) != 0)
      return 0;
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR ReevaluateComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  // Every value's state again after any change on the page.
  if (message == kMsgRefresh && item) EvaluateStates(event, item, 1, kEvaluateOnActivation, nullptr);
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// The default of a number setting: 1 with it, 2 when the model gives
// none, 0 on failure.
int NumberDefault(ModelContext* model, DDMID id, std::int32_t& out) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  const int produced = GetSettingDefault(model, id, &type, &size, slot);
  if (produced != 1) return produced == 2 ? 2 : 0;
  SettingValue value;
  std::memcpy(value.slot, slot, sizeof value.slot);
  value.type = type;
  value.size = size;
  out = value.Int();
  return 1;
}

INT_PTR ModeSettingsButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  const auto* sub_items = static_cast<const ControlItem*>(extra);
  if (message == WM_COMMAND && sub_items) {
    const auto mode = EventSettingsView(event).Int(DDMID::JobType);
    // A mode that cannot be read, or one the button has no dialog for, opens nothing.
    const std::int32_t chosen = mode && *mode >= 0 && *mode < kJobModeCount ? *mode : 0;
    item = &sub_items[chosen];
    extra = item->extra;
  } else if (message == kMsgRefresh) {
    const SheetState* sheet = GetSheetState(EventGetPage(event));
    if (EventItemChanged(event, DDMID::JobType) && sheet && HasFeatureFlag(sheet, ModelFeature::kJobModeOpensSettings))
      PostMessageW(EventGetPage(event), WM_COMMAND, static_cast<WPARAM>(item->control_id), 0);
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR BasicPageDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                              const void* extra) {
  if (message != WM_COMMAND) return 0;
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (EventGetResult(event) != 1) return result;
  ModelContext* model = EventGetModel(event);
  const SettingsView settings = EventSettingsView(event);
  auto apply = [&](DDMID id) { return ApplySettingDefault(model, event->settings, id, event->priv) == 1; };
  // The page's defaults leave some settings behind that follow the colour
  // page's choice and the colour mode; they go back to their defaults too.
  // A setting the model gives no default for is left as it is.
  std::int32_t choice_default = 0, feed_default = 0;
  const auto choice = settings.Int(DDMID::ColorSettingsChoice);
  const int has_choice_default = NumberDefault(model, DDMID::ColorSettingsChoice, choice_default);
  if (!choice || !has_choice_default) return 1;
  if (has_choice_default == 1 && *choice == choice_default && !apply(DDMID::TargetResolution)) return 1;
  const auto mode = settings.Int(DDMID::ColorMode);
  const auto print_color = settings.Int(DDMID::PrintColor);
  if (!mode || !print_color) return 1;
  if (*mode != 1 && *print_color == 1 && !(apply(DDMID::PrintColor) && apply(DDMID::Color))) return 1;
  const auto feed = settings.Int(DDMID::FeedEdge);
  const int has_feed_default = NumberDefault(model, DDMID::FeedEdge, feed_default);
  if (!feed || !has_feed_default) return 1;
  if (has_feed_default == 1 && (*feed & 0xFF) != (feed_default & 0xFF) && !apply(DDMID::FeedEdge)) return 1;
  return result;
}

}  // namespace vorlui
