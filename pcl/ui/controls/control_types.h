// The control types: the ControlTypeTable that gives each type's handler,
// the descriptors the items' extra field points to, and the handlers, which
// show a setting's value and state on PSN_SETACTIVE and after a change
// (2524), and change it through the setting change when the user acts.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

// A row of the ControlTypeTable; the table ends with a row without a handler.
struct ControlTypeRow {
  std::int64_t type;
  ItemHandler handler;
};

// The handler of a type, or null.
ItemHandler GetControlTypeHandler(std::int16_t type);

// The descriptor of a value-button item: button i stands for entry i of the
// setting's choice list.
struct ValueButtons {
  std::int32_t count;
  const std::int32_t* control_ids;
};

// Shows a control by a display state: 1 or 15 disabled, 6 disabled and
// hidden, any other shown and enabled.
void SetControlState(HWND control, std::int16_t state);
// The same for an edit box, which shows state 14 read-only.
void SetEditState(HWND control, std::int32_t control_id, std::int16_t state);
// The selected option's display state applied to the item's control: 1 with
// the state; 0 when it cannot be read.
int ApplyControlState(HWND page, const ControlItem* item, std::int16_t* state);

// Asks for the icon id of the item's selected option: non-zero stops.
using OptionIconCallback = int (*)(ControlEvent* event, const ControlItem* item, const void* descriptor,
                                   std::int32_t* icon_id);
// On PSN_SETACTIVE and after a change, the icon the callback names for the
// item's selected option, loaded from the resource file, shown in the
// item's control (STM_SETICON). 1 when an icon was set.
int ShowOptionIcon(ControlEvent* event, UINT message, LPARAM lParam, const ControlItem* item, const void* descriptor,
                   OptionIconCallback callback);

// The handlers.
INT_PTR ValueButtonsControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra);
INT_PTR CheckBoxControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);

}  // namespace vorlui
