// The item hooks of the first two document pages: the zoom box that shows
// the output scale, the copies box sized to the highest count, the paper
// lists built again on activation, and the lists whose values are all
// evaluated again after each change.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

// Answers 0 to every message.
INT_PTR NoOpItemHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra);
INT_PTR ZoomEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra);
// The zoom box before its handler shows it: 100 put in when the manual zoom
// was just switched on, else the output scale while the zoom is computed.
// 1 to go on, 0 to stop.
int SyncZoomEdit(ControlEvent* event, UINT message, LPARAM lParam, const ControlItem* item);
INT_PTR CopiesEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra);
INT_PTR PaperListRebuildHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra);
INT_PTR ReevaluateComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
// The paper-source list's values evaluated again after each change, as
// ReevaluateComboHook does for the page order.
INT_PTR ReevaluateSourceComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                  const ControlItem* item, const void* extra);

// Before a source's settings dialog opens: when the source `source` may be
// chosen and is not the paper source `setting` now, message `message` asks
// whether to use it; Yes writes it and selects it in the combo box
// `combo`. 1 when done or nothing was asked, 0 on a failure.
int OfferSourceSwitch(ControlEvent* event, const ControlItem* button, vorl::DDMID setting, std::int32_t combo,
                      std::int32_t source, UINT message);
// The manual feed's and the automatic source's buttons: the offer for
// their source, then the button opens its dialog whatever the answer.
INT_PTR ManualSourceButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra);
INT_PTR AutoSourceButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlItem* item, const void* extra);

// The job modes the settings button has a sub-item for (values 0 to 4 of
// setting 334).
inline constexpr std::int32_t kJobModeCount = 5;

// The job mode's settings button: on a click the sub-item of the chosen job
// mode (setting 334's value, 0 to 4) acts in its place; after a change of
// the job mode on models that ask for it, the click comes by itself. When
// the sheet lets go of the page with a held job mode that lacks what its
// job needs, the click comes too, and the job mode goes back to Normal
// when the dialog is left without it.
INT_PTR ModeSettingsButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra);

// The defaults of the page, then those of the settings that follow the
// colour choice and mode, and of the feed edge.
INT_PTR BasicPageDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                              const void* extra);

// The digits of the highest value: the copies box's length.
int DecimalDigits(std::int32_t value);

}  // namespace vorlui
