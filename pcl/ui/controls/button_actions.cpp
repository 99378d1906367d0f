// The common push buttons and the actions of push buttons.
#include "controls/button_actions.h"

#include "controls/page_rows.h"

namespace vorlui {
namespace {

constexpr ButtonAction kOkAction{ButtonActionCode::kSubDialogOk, nullptr};
constexpr ButtonAction kCancelAction{ButtonActionCode::kSubDialogCancel, nullptr};
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};
constexpr ButtonAction kHelpAction{ButtonActionCode::kHelp, nullptr};
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

constexpr ControlItem Button(std::int32_t id, const ButtonAction* action, const std::uint32_t* flags) {
  return ControlItem{id, 0, nullptr, kTypePushButton, nullptr, action, kNone, kNone, flags};
}

}  // namespace

const std::array<ControlItem, 5> kCommonButtons = {{
    Button(kOkButton, &kOkAction, &kStaysEnabled),
    Button(kCancelButton, &kCancelAction, &kStaysEnabled),
    Button(IDCANCEL, &kCancelAction, &kStaysEnabled),
    Button(kDefaultsButton, &kDefaultsAction, nullptr),
    Button(kHelpButton, &kHelpAction, &kStaysEnabled),
}};

INT_PTR RunButtonAction(ControlEvent* event, const ButtonAction* action) {
  if (!event || !action) return 1;
  switch (action->code) {
    case ButtonActionCode::kHelp: {
      // The page's help, as the sheet's Help button shows it.
      NMHDR help{event->sheet_window, 0, PSN_HELP};
      RouteContext route{event, nullptr, 0, event->page_type};
      OnPageHelp(event->page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help), event->page_index, &route);
      return 0;
    }
    case ButtonActionCode::kNothing:
      return 0;
    case ButtonActionCode::kSubDialogOk:
    case ButtonActionCode::kSubDialogCancel:
    case ButtonActionCode::kDefaults:
    case ButtonActionCode::kModalDialog:
    case ButtonActionCode::kNestedSheet:
    case ButtonActionCode::kOpenFile:
    case ButtonActionCode::kSaveFile:
    case ButtonActionCode::kShellOpen:
      return 1;
  }
  return 0;
}

}  // namespace vorlui
