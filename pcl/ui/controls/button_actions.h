// What a push button does: its ButtonAction, and the five common push
// buttons every page and dialog routes to when its own table has no item for
// the control (OK, Cancel, defaults and help of the sub-dialogs).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "controls/engine_records.h"
#include "vorldata/setting_ids.h"

namespace vorlui {

// ButtonActionCodes.
enum class ButtonActionCode : std::int32_t {
  kSubDialogOk = 1,
  kSubDialogCancel = 2,
  kDefaults = 3,
  kModalDialog = 4,
  kNestedSheet = 5,
  kHelp = 6,
  kNothing = 7,
  kOpenFile = 8,
  kSaveFile = 9,
  kShellOpen = 10,
};

// The extra descriptor of a push-button item.
struct ButtonAction {
  ButtonActionCode code;
  const void* data;  // the action's descriptor; null for codes 1, 2, 3 and 6
};

// Control ids of the common push buttons.
inline constexpr std::int32_t kOkButton = 1092;
inline constexpr std::int32_t kCancelButton = 1091;
inline constexpr std::int32_t kDefaultsButton = 1090;
inline constexpr std::int32_t kHelpButton = 1341;

// The common push buttons, in the order they are searched and locked.
extern const std::array<ControlItem, 5> kCommonButtons;
// Whether the control id is a common button's.
bool IsCommonButton(std::int32_t control_id);

// A dialog opened from a page (code 4), or a page of a nested sheet: the
// leading fields of a PageDescriptor.
struct SubPageDescriptor {
  std::uint16_t template_id;
  DLGPROC procedure;
  PageIndex page_index;   // informational: the procedure passes its own
  std::int32_t title_id;  // not read by the actions
  vorl::DDMID title_key;  // its model display name titles the dialog; None: the template's caption
};

// A nested property sheet (code 5): its pages, the page shown first (kNone
// or no match: the first) and its caption: the title key's display name,
// else the title string; neither: the sheet is not opened.
struct NestedSheetDescriptor {
  const SubPageDescriptor* pages;
  std::uint16_t page_count;
  std::uint32_t start_template;
  std::int32_t title_id;
  vorl::DDMID title_key;
};

// The data of codes 4 and 5: the sub-page (a NestedSheetDescriptor for code
// 5) and, with check 1, the pseudo-setting the resolver is asked about
// before the dialog opens.
struct SubDialogAction {
  const void* sub_page;
  std::uint32_t check;
  vorl::DDMID feature;
};

// Runs a push button's action: 1 for a button without a descriptor, else
// 0. While it runs the event's mode is the action's code. Codes below 1 and
// above 10 do nothing.
INT_PTR RunButtonAction(ControlEvent* event, const ControlItem* item, const ButtonAction* action);

// Sets every setting of the event's page items (but those the Defaults
// button keeps) back to its default through the resolver, in `settings` and
// `priv`; `ids` receives the settings so set, once each. 1 done, 0 failed
// (the settings may then be half set: the caller keeps a copy).
int ApplyPageDefaults(ControlEvent* event, std::uint8_t* settings, std::uint8_t* priv,
                      std::vector<std::uint16_t>& ids);

// Sets the settings of the event's page back to their defaults through the
// resolver (ApplyPageDefaults), then repairs the defaults the rules do not allow together and
// asks the user about the repairs not seen on the page: the event's result
// is 1 done, 2 declined (the settings are as they were), 0 failed. 1 when it
// ran.
int RestorePageDefaults(ControlEvent* event);

// Opens a modal dialog (code 4) or a nested sheet (code 5) over a copy of
// the page's settings and takes back what it leaves: 1 done (or refused by
// the resolver, which told the user), 0 when the feature could not be
// checked, -1 when the dialog or sheet failed.
int OpenSubDialog(ControlEvent* event, ButtonActionCode code, const SubDialogAction* action);

}  // namespace vorlui
