// The settings dialogs of the job modes (secure, sample, box and delayed
// print), opened from the first document page's settings button: their
// control tables and the hooks of their entry boxes, whose limits and
// storage follow the model and the job mode.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

struct EditDescriptor;

extern FeatureSlot kCodeJobDialogSlot;   // job mode 1
extern FeatureSlot kPlainJobDialogSlot;  // job mode 2
extern FeatureSlot kTimedJobDialogSlot;  // job mode 4
extern FeatureSlot kCountJobDialogSlot;  // job mode 3

// The user identifier: not to be left empty; its code goes with it.
INT_PTR IdentifierEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra);
// The code: the long one, kept scrambled, on models with encoded texts;
// not to be left empty either.
INT_PTR CodeEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra);
// The box number, 1 to 500, not to be left empty.
INT_PTR CountEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra);
// The box code: the long one on models with encoded texts; a code shorter
// than its length is refused.
INT_PTR LongCodeEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);
// The hour and minute: the up-downs wrap round; both shown with two digits.
INT_PTR TimeSpinHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra);
INT_PTR TimeEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra);
// The job's name: its length and characters by the job mode and the model.
INT_PTR JobTextEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra);

// After the dialog of the job mode is left without what the job mode
// needs (its user and PIN, its box; the table of held job entries), the job
// mode goes back to Normal, with the user told: true when it did.
bool ResetIncompleteJobMode(ControlEvent* event);

// The descriptor of the job name box for a job mode, with and without the
// model's double-byte job names.
const EditDescriptor* JobTextDescriptor(std::int32_t job_mode, bool double_byte_names);
// The next position of a wrapping up-down: the other end when it is pushed
// past the end it stands at; else the position as it is.
std::int32_t WrapTimePosition(std::int32_t position, std::int32_t value, std::int32_t low, std::int32_t high);

}  // namespace vorlui
