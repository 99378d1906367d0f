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

// The descriptor of a scroll-bar item: orientation 0, the top end and the
// up codes raise the value; 1, the bottom end and the down codes do.
struct ScrollDescriptor {
  std::uint32_t orientation;
  std::uint16_t page_step;
};

// The descriptor of a static text item.
inline constexpr std::uint16_t kStaticValueText = 1;  // the text of the current value
inline constexpr std::uint16_t kStaticString = 2;     // a resource string
inline constexpr std::uint16_t kStaticStateOnly = 3;  // the text stays; only the state is shown
struct StaticDescriptor {
  std::uint16_t kind;
  std::uint64_t string_id;
};

// The descriptor of a track-bar item; convert 1 runs ConvertValueForDisplay.
struct TrackBarDescriptor {
  std::uint16_t page_size;
  std::uint16_t tick_frequency;  // 0: no ticks
  std::uint32_t convert;
};

// The descriptor of an icon item: paint mode 1, the engine paints the
// control; refresh flag bit 0, the display state is applied before a repaint
// unless state flag bit 0 says otherwise.
struct IconDescriptor {
  std::int16_t paint_mode;
  std::uint8_t refresh_flags;
  std::uint8_t state_flags;
};

// The selected option's current value as a number, shown as the page shows
// it when `convert` is set: 1 with it; 0 when there is none or it is a text.
int GetCurrentOptionNumber(HWND page, const ControlItem* item, bool convert, std::int32_t* out);
// Changes the item's selected setting to the value in `slot` (a value slot of
// the setting's type) through the setting change, storing a change in the
// event: the setting change's answer.
int ApplyItemValue(ControlEvent* event, const ControlItem* item, const void* slot);
// The same with a number.
int ApplyItemNumber(ControlEvent* event, const ControlItem* item, std::int32_t value);

// Results of ComputeSpinValue.
inline constexpr int kSpinFailed = 0;
inline constexpr int kSpinNewValue = 1;
inline constexpr int kSpinSameValue = 2;
inline constexpr int kSpinNoStep = 3;  // the message carries no position (the end of a scroll)
// The value an up-down step gives (its position in HIWORD(wParam) of
// SB_THUMBPOSITION), clamped to the item's range, without applying it. The
// up-down counts in the setting's numbers (shown as the page shows them
// with `convert`): the step is added to the current value, or to the value
// typed in the focused buddy box, which is brought from the box's unit
// (U.S. units where it follows the sheet's) into those numbers first.
int ComputeSpinValue(HWND page, ControlEvent* event, WPARAM wParam, const ControlItem* item, bool convert,
                     std::int32_t* out);
// A copy of a StaticDescriptor of kind 2 with another string id, for a hook
// that hands the standard handler another text: 1 with a new copy (the
// caller deletes it), 0 for any other kind.
int CopyExtraDescriptorWithId(const StaticDescriptor* descriptor, std::uint64_t id, StaticDescriptor** out);

// The handlers.
INT_PTR ValueButtonsControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra);
INT_PTR CheckBoxControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
INT_PTR PushButtonControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra);
INT_PTR AvailabilityControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra);
INT_PTR ScrollBarControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra);
INT_PTR SpinControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra);
INT_PTR StaticTextControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra);
INT_PTR DescriptionLabelControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                    const ControlItem* item, const void* extra);
INT_PTR TrackBarControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
INT_PTR IconControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra);

// PSN_SETACTIVE or the refresh after a change (2524): the controls show the
// setting again.
bool IsShowMessage(UINT message, LPARAM lParam);
// A page notification of that code.
bool IsNotify(UINT message, LPARAM lParam, UINT code);

}  // namespace vorlui
