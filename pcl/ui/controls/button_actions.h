// What a push button does: its ButtonAction, and the five common push
// buttons every page and dialog routes to when its own table has no item for
// the control (OK, Cancel, defaults and help of the sub-dialogs).
#pragma once

#include <array>
#include <cstdint>

#include "controls/engine_records.h"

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

// Runs a push button's action: 0 when done; 1 (not handled) for the
// actions that open dialogs, sheets, files or documents, which come with
// those dialogs. Codes below 1 and above 10 do nothing.
INT_PTR RunButtonAction(ControlEvent* event, const ButtonAction* action);

}  // namespace vorlui
