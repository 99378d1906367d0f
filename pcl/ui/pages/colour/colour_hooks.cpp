// The hooks of the colour page and of the colour adjustment page.
#include "pages/colour/colour_hooks.h"

#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/default_settings.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The colour settings choice after which the resolution goes back to its
// own default.
constexpr std::int32_t kChoiceWithOwnResolution = 1032;

// Takes a null item or an index of -1 without harm: it returns false and leaves the selection as
// it was, so callers needn't check first.
bool SelectOption(ControlEvent* event, const ControlItem* item, std::int32_t index) {
  return item && index >= 0 && index < item->option_count && SetOptionSelection(EventGetPage(event), item, index);
}

}  // namespace

INT_PTR ColourDetailListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlItem* item, const void* extra) {
  const bool show = IsShowMessage(message, lParam);
  if (show) {
    // The selection has to be made before the next handler, which then works on the new option. If
    // the read fails, the earlier selection stays and the message still goes on.
    const auto management = EventSettingsView(event).Int(DDMID::ColorManagement);
    // Options: none, rendering intent (23), colour rendering (390).
    if (management) SelectOption(event, item, *management == 2 ? 2 : *management == 3 ? 1 : 0);
  }
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (!show || !item) return result;
  // The first option stands for no setting and has no values: an empty box
  // would say nothing, so the list is hidden while it stands for it, as the
  // last page hides its value box for its row without values.
  const HWND page = EventGetPage(event);
  const HWND list = GetDlgItem(page, item->control_id);
  std::int16_t state = 0;
  // Runs after the next handler, so its decision on visibility comes last. A list hidden for the
  // first option is shown again once management is 2 or 3, unless the selected setting's own state
  // is hidden.
  if (!GetCurrentOptionList(page, item))
    SetControlState(list, conflict_kind::kHidden);
  else if (!IsWindowVisible(list) && !(GetSelectedItemState(page, item, &state) && state == conflict_kind::kHidden))
    ShowWindow(list, SW_SHOW);
  return result;
}

// Stricter than the list's hook: when the read fails or the value has no option, it returns 0 and
// the next handler doesn't run.
INT_PTR ColourDetailLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra) {
  if (IsShowMessage(message, lParam)) {
    const auto management = EventSettingsView(event).Int(DDMID::ColorManagement);
    if (!management) return 0;
    // Options: the colour management itself (293), 23, 390.
    std::int32_t index = -1;
    // Values 1 and 4 have no detail setting, so the label describes the management itself. Value 3
    // selects ICMIntent at index 1 and value 2 selects ColorRendering at index 2.
    if (*management == 1 || *management == 4) index = 0;
    if (*management == 2) index = 2;
    if (*management == 3) index = 1;
    if (index < 0) return 0;
    SelectOption(event, item, index);
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR ColourNoteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  // The next handler goes first, so that the visibility set below isn't changed by it afterwards.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (!IsShowMessage(message, lParam) || !item) return result;
  HWND note = GetDlgItem(EventGetPage(event), item->control_id);
  if (!note) return result;
  const SettingsView settings = EventSettingsView(event);
  const auto option = settings.Int(DDMID::ColorNoteOption);
  const auto mode = settings.Int(DDMID::ColorMode);
  const auto choice = settings.Int(DDMID::ColorSettingsChoice);
  // A failed read of one of the three settings hides the note, just as a different value does.
  const bool shown = option && mode && choice && *option == 0 && *mode == 3 && *choice == 513;
  ShowWindow(note, shown ? SW_SHOW : SW_HIDE);
  return result;
}

// With 4 options and kind 1, separate adjustments give 1 and common ones give 3, the last. The
// kind is checked even when it doesn't choose the result, so a negative kind gives -1 in both
// cases.
std::int32_t AdjustmentOptionIndex(std::int32_t separate, std::int32_t kind, std::int32_t option_count) {
  if (kind < 0 || kind >= option_count) return -1;
  return separate != 0 ? kind : option_count - 1;
}

INT_PTR ColourAdjustHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra) {
  if (IsShowMessage(message, lParam) && item) {
    const SettingsView settings = EventSettingsView(event);
    const auto separate = settings.Int(DDMID::SeparateAdjustments);
    const auto kind = settings.Int(DDMID::AdjustmentObjectKind);
    // An index of -1 is refused by SelectOption; the controls then keep the option they had, and
    // the next handler still runs.
    if (separate && kind) SelectOption(event, item, AdjustmentOptionIndex(*separate, *kind, item->option_count));
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR ColourDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra) {
  if (message != WM_COMMAND) return RunNextHandler(event, message, wParam, lParam, item, extra);
  const SettingsView settings = EventSettingsView(event);
  // Must be read before the next handler, which may reset this very setting; the test for 1032
  // further down needs the value from before.
  const auto choice_before = settings.Int(DDMID::ColorSettingsChoice);
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  // Any other event result ends the work here, before the resolution is touched.
  if (EventGetResult(event) != 1) return result;
  HWND page = EventGetPage(event);
  const SheetState* sheet = GetSheetState(page);
  // Without a sheet state the step is skipped and the rest goes on; if the step itself fails, the
  // rest is dropped.
  if (sheet && !SyncResolutionWithColourMode(settings, sheet->features, DDMID::ColorSettingsChoice)) return result;
  if (choice_before && *choice_before == kChoiceWithOwnResolution) {
    ModelContext* model = EventGetModel(event);
    // The user is told only when the default was applied with result 1 and there is a text to
    // show. The box is purely informative, so its answer is discarded.
    if (ApplySettingDefault(model, event->settings, DDMID::ResolutionPair, event->priv) == 1) {
      const SettingsContext context{model, settings};
      const std::u16string text = BuildValueConflictText(context, DDMID::ResolutionPair, NoticeStyleOf(page));
      if (!text.empty())
        (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(vorlres::StringId::kMessageCaption)), nullptr,
                                     MB_ICONINFORMATION, kGivenText, text.c_str());
    }
  }
  // Comes last, after the resolution has its final value; a failure here replaces the handler's
  // result with 1.
  if (!ApplyColourFollowerDefaults(event)) return 1;
  return result;
}

}  // namespace vorlui
