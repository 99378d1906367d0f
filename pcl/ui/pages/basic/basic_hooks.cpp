// The item hooks of the first two document pages.
#include "pages/basic/basic_hooks.h"

#include <array>
#include <string>

#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/setting_change.h"
#include "controls/sheet_state.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_features.h"
#include "pclcommon/settings/settings_records.h"
#include "pages/jobmode/job_mode_dialogs.h"
#include "pages/shared/output_size.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/defaults/default_settings.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr std::int32_t kZoomEdit = 1010;
constexpr std::int32_t kZoomSwitch = 1184;
constexpr std::int32_t kSourceCombo = 1016;
constexpr std::size_t kQuestionChars = 1024;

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
  HWND page = EventGetPage(event);
  const HWND focus = GetFocus();
  const std::int32_t focused = focus ? GetDlgCtrlID(focus) : kNone;
  SheetState* sheet = GetSheetState(page);
  if (!sheet) return 0;
  // The output-size notice is due once when the zoom is left: the page left
  // with the focus in the box, or the box left for another control of the
  // page than the zoom's switch, whose own change follows. The box left for
  // a button of the sheet (OK, Apply) or its tabs is told when the page is
  // left, which they do next: a box shown while the button is down would
  // swallow the click. The box's losing the focus after the page's leave
  // told it is that same leave, unless a new zoom was typed in between. Not
  // while a change is being resolved: its message box takes the focus.
  bool notice = false;
  ZoomLeave after = sheet->zoom_leave;
  if (IsShowMessage(message, lParam)) {
    if (SyncZoomEdit(event, message, lParam, item) != 1) return 0;
  } else if (IsNotify(message, lParam, PSN_KILLACTIVE)) {
    notice = (focused == kZoomEdit || sheet->zoom_leave == ZoomLeave::kPending) && !sheet->change_in_progress;
    after = focused == kZoomEdit ? ZoomLeave::kToldWithPage : ZoomLeave::kNone;
  } else if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    if (after == ZoomLeave::kToldWithPage) after = ZoomLeave::kNone;
  } else if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && focused > 0 && focused != kZoomSwitch &&
             !sheet->change_in_progress) {
    if (sheet->zoom_leave == ZoomLeave::kToldWithPage)
      after = ZoomLeave::kNone;
    else if (IsChild(page, focus))
      notice = true;
    else
      after = ZoomLeave::kPending;
  }
  sheet->zoom_leave = after;
  const std::uint32_t in_progress = sheet->change_in_progress;
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (notice) {
    SettingValue zoom;
    const DDMID id = GetSelectedOptionValue(page, item);
    if (id == DDMID::None || !ReadEventSetting(event, id, &zoom)) return 1;
    sheet->change_in_progress = 1;
    const SettingsContext context{EventGetModel(event), EventSettingsView(event)};
    const ChangeItem change{id, zoom.type, zoom.slot};
    (void)ShowConflictMessage(page, context, change);
  }
  // The flag as it was before this message: a change resolved around it
  // keeps its own.
  sheet->change_in_progress = in_progress;
  return result;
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

INT_PTR ReevaluateSourceComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlItem* item, const void* extra) {
  return ReevaluateComboHook(event, message, wParam, lParam, item, extra);
}

int OfferSourceSwitch(ControlEvent* event, const ControlItem* button, DDMID setting, std::int32_t combo,
                      std::int32_t source, UINT message) {
  HWND page = EventGetPage(event);
  const OptionList* list = FindValueList(page, setting);
  const std::int32_t count = GetOptionListCount(list);
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < count && index < 0; ++i)
    if (const OptionEntry* entry = GetOptionEntry(list, i);
        entry && TypedValueToInt(static_cast<std::uint16_t>(list->value_type), entry->value) == source)
      index = i;
  if (index < 0) return 0;
  std::int16_t state = 0;
  if (!GetOptionStateAt(page, setting, index, &state)) return 0;
  // A source the rules restrict is not offered.
  if (state != conflict_kind::kNone) return 1;
  const SettingsView settings = EventSettingsView(event);
  const auto current = settings.Int(setting);
  if (!current) return 0;
  if (*current == source) return 1;

  const WCHAR* name = GetListData(list);
  const WCHAR* text = GetOptionEntry(list, index)->text;
  const std::u16string shown(text ? BeforeLastReturn(text) : std::u16string_view());
  const std::array<ULONG_PTR, 3> args = {reinterpret_cast<ULONG_PTR>(name ? name : u""),
                                         reinterpret_cast<ULONG_PTR>(shown.c_str()),
                                         reinterpret_cast<ULONG_PTR>(shown.c_str())};
  std::array<WCHAR, kQuestionChars> question{};
  if (FormatResourceString(question.data(), static_cast<int>(question.size()), message, args.data()) != 1) return 1;
  if (ShowResourceMessageBox(page, static_cast<int>(vorlres::id(vorlres::StringId::kMessageCaption)), nullptr,
                             MB_ICONINFORMATION | MB_YESNO, kGivenText, question.data()) != IDYES)
    return 1;

  if (settings.SetTyped(setting, static_cast<std::uint16_t>(list->value_type), source) != SettingStatus::Ok) return 0;
  // The combo box shows only the values that are not hidden.
  std::int32_t position = -1;
  for (std::int32_t i = 0; i <= index; ++i) {
    std::int16_t shown_state = 0;
    if (!GetOptionStateAt(page, setting, i, &shown_state)) return 0;
    if (shown_state != conflict_kind::kHidden) ++position;
  }
  SendDlgItemMessageW(page, combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  return SyncItemSelection(event, button) ? 1 : 0;
}

namespace {

// A source's button: the offer of its source first, then the button's
// dialog whatever the answer.
INT_PTR OfferThenOpen(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra, std::int32_t source, vorlres::StringId question) {
  if (message == WM_COMMAND)
    (void)OfferSourceSwitch(event, item, DDMID::InputTray, kSourceCombo, source, vorlres::id(question));
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

}  // namespace

INT_PTR ManualSourceButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  return OfferThenOpen(event, message, wParam, lParam, item, extra, DMBIN_MANUAL,
                       vorlres::StringId::kUseManualFeedQuestion);
}

INT_PTR AutoSourceButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlItem* item, const void* extra) {
  return OfferThenOpen(event, message, wParam, lParam, item, extra, DMBIN_AUTO,
                       vorlres::StringId::kUseAutoSelectQuestion);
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
  } else if (IsNotify(message, lParam, PSN_KILLACTIVE) && sub_items && item &&
             reinterpret_cast<const NMHDR*>(lParam)->hwndFrom == GetParent(EventGetPage(event))) {
    // The sheet lets go of the page (its OK, Apply or another tab; not the
    // engine before a dialog of the page): a held job mode is not kept
    // without what holding the job needs. Its dialog asks for it; left
    // without it, the job mode goes back to Normal.
    ModelFeatureBits features;
    if (ModelContext* model = EventGetModel(event)) (void)ReadModelFeatureBits(model->model, features);
    if (!MissingHeldJobEntries(EventSettingsView(event), features, nullptr).empty()) {
      (void)ModeSettingsButtonHook(event, WM_COMMAND, MAKEWPARAM(item->control_id, BN_CLICKED), 0, item, extra);
      (void)ResetIncompleteJobMode(event);
    }
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR BasicPageDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                              const void* extra) {
  if (message != WM_COMMAND) return 0;
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (EventGetResult(event) != 1) return result;
  if (!ApplyColourFollowerDefaults(event)) return 1;
  ModelContext* model = EventGetModel(event);
  const SettingsView settings = EventSettingsView(event);
  std::int32_t feed_default = 0;
  const auto feed = settings.Int(DDMID::FeedEdge);
  const int has_feed_default = NumberDefault(model, DDMID::FeedEdge, feed_default);
  if (!feed || !has_feed_default) return 1;
  if (has_feed_default == 1 && (*feed & 0xFF) != (feed_default & 0xFF) &&
      ApplySettingDefault(model, event->settings, DDMID::FeedEdge, event->priv) != 1)
    return 1;
  return result;
}

}  // namespace vorlui
