// The choice dialog's rows and hooks: its indicator and buttons follow
// whichever of the two settings the selector names.
#include "pages/pagelist/setting_choice_dialog.h"

#include <array>
#include <string>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/feature_slots.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "core/utilities/ui_text.h"
#include "pages/pictures/illustration.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// A suffix is loaded with this length plus one.
constexpr int kSuffixChars = 7;
// Upper limit, in UTF-16 units, of a finished button text, suffix included.
constexpr std::size_t kButtonTextChars = 63;

// The suffixes of the two buttons for each setting the dialog can show.
struct ChoiceSuffixes {
  DDMID id;
  StringId first;
  StringId second;
};
// The hook finds its row by setting, so both settings that SelectChoiceSetting can give need a row
// here. A setting without one would leave the button texts as they are.
constexpr std::array<ChoiceSuffixes, 2> kSuffixes = {{
    {DDMID::ChoiceA, StringId::kChoiceASuffix1, StringId::kChoiceASuffix2},
    {DDMID::ChoiceB, StringId::kChoiceBSuffix1, StringId::kChoiceBSuffix2},
}};

// Selects the item's option of the shown setting; false when none is shown.
bool SelectShownSetting(ControlEvent* event, const ControlItem* item, DDMID* shown) {
  std::int32_t index = 0;
  // The setting is written to `shown` before the item is searched for it, so `shown` can be filled
  // even when false comes back. Callers use it only after true.
  if (!SelectChoiceSetting(event, shown) || !FindOptionIndex(item, *shown, &index)) return false;
  return SetOptionSelection(EventGetPage(event), item, index) == 1;
}

INT_PTR StandardHandler(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra) {
  // The hooks end here for every message, shown or not, so a hook adds to the handling of its
  // control type and does not replace it. A type without a handler gives 0.
  const ItemHandler handler = GetControlTypeHandler(item->control_type);
  return handler ? handler(event, message, wParam, lParam, item, extra) : 0;
}

// The indicator names the setting shown.
INT_PTR ChoiceIndicatorHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlItem* item, const void* extra) {
  DDMID shown = DDMID::None;
  // The message is tested first, so other messages never change the item's selected option. The
  // selection is made before the standard handler runs below.
  if (IsShowMessage(message, lParam) && SelectShownSetting(event, item, &shown)) {
    const OptionList* list = FindValueList(event, shown);
    // With no list for the setting, the name is null and the control keeps its text.
    const WCHAR* name = list ? GetListData(list) : nullptr;
    if (name) SetWindowTextW(GetDlgItem(EventGetPage(event), item->control_id), name);
  }
  return StandardHandler(event, message, wParam, lParam, item, extra);
}

// Each button shows a value of the setting shown, with the setting's suffix.
INT_PTR ChoiceButtonsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  DDMID shown = DDMID::None;
  // Both button items pass the same record, so a show message to either one writes the texts of
  // both buttons.
  const auto* buttons = static_cast<const ValueButtons*>(extra);
  if (IsShowMessage(message, lParam) && buttons && SelectShownSetting(event, item, &shown)) {
    const OptionList* list = FindValueList(event, shown);
    for (const ChoiceSuffixes& row : kSuffixes) {
      if (row.id != shown) continue;
      // The limit of 2 stands beside the record's own count because a row has only two suffixes.
      for (std::int32_t n = 0; n < buttons->count && n < 2; ++n) {
        const OptionEntry* entry = GetOptionEntry(list, n);
        if (!entry || !entry->text) continue;
        // The text is built in a string of its own, so adding the suffix leaves the option entry
        // untouched.
        std::u16string text(BeforeLastReturn(entry->text));
        text += LoadResourceText(vorlres::id(n == 0 ? row.first : row.second), kSuffixChars + 1);
        // The cut comes after the suffix is added: a value of 60 characters with a suffix of 7
        // makes 67, and the last 4 of the suffix are lost.
        if (text.size() > kButtonTextChars) text.resize(kButtonTextChars);
        SetWindowTextW(GetDlgItem(EventGetPage(event), buttons->control_ids[n]), text.c_str());
      }
    }
  }
  return StandardHandler(event, message, wParam, lParam, item, extra);
}

constexpr ControlOption kSelector[] = {{DDMID::ChoiceSelector, kEvalAlways}};
constexpr ControlOption kChoices[] = {{DDMID::ChoiceA, kEvalAlways}, {DDMID::ChoiceB, kEvalAlways}};
constexpr ControlOption kFirstChoice[] = {{DDMID::ChoiceA, kEvalAlways}};
constexpr ListDescriptor kSelectorList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
// The position picks both value and suffix: 1773 shows entry 0 with the first suffix, 1774 entry 1
// with the second.
constexpr std::int32_t kChoiceButtonControls[] = {1773, 1774};
constexpr ValueButtons kChoiceButtons{2, kChoiceButtonControls};

// The second number of a row is the length of its option array and has to change with it. The rows
// hooked for the indicator and buttons carry both settings, since SelectShownSetting looks the
// shown one up among the item's options.
constexpr std::array<ControlItem, 7> kSettingChoiceItems = {{
    {1768, 1, kSelector, kTypeCombo, nullptr, &kSelectorList, kNone, kNone, nullptr},
    {1772, 2, kChoices, kTypeAvailability, &ChoiceIndicatorHook, nullptr, kNone, kNone, nullptr},
    {1773, 2, kChoices, kTypeValueButtons, &ChoiceButtonsHook, &kChoiceButtons, kNone, kNone, nullptr},
    {1774, 2, kChoices, kTypeValueButtons, &ChoiceButtonsHook, &kChoiceButtons, kNone, kNone, nullptr},
    {1771, 1, kSelector, kTypeDescription, nullptr, nullptr, kNone, kNone, nullptr},
    {1770, 1, kFirstChoice, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {1766, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, nullptr},
}};
static_assert(kSettingChoiceItems.size() == 7);

}  // namespace

bool SelectChoiceSetting(const ControlEvent* event, DDMID* out) {
  if (!event || !out) return false;
  const auto selector = EventSettingsView(event).Int(DDMID::ChoiceSelector);
  // The upper limit has to be tested before the choice below, or 5 and above would pass as the
  // second setting.
  if (!selector || *selector > 4) return false;
  *out = *selector < 2 ? DDMID::ChoiceA : DDMID::ChoiceB;
  return true;
}

// The slot keeps a pointer to the item table, which has static storage and so stays valid as long
// as the slot.
FeatureSlot kSettingChoiceSlot{kSettingChoiceItems.data(), kSettingChoiceItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK SettingChoiceDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kSettingChoiceIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
