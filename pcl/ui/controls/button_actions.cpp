// The common push buttons.
#include "controls/button_actions.h"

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

}  // namespace vorlui
