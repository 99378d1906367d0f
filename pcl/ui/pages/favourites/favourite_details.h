// The details tree of the organise dialog: the selected favourite's
// settings in groups, one line per setting ("label : value"). A line whose
// value differs from the model's default starts with "*", and every group
// holding one is expanded.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

// Loads favourite `number` (or takes `settings`, a SettingsBlock) into the
// dialog's settings block and fills tree `tree_id` with it. 1 done.
[[nodiscard]] int ShowFavouriteDetails(ControlEvent* event, HWND dialog, const std::uint8_t* settings, int number,
                                       int tree_id);

// Fills the tree with the settings: every item of it replaced. The paper
// margins shown are favourite `number`'s own (0: the defaults').
void FillSummaryTree(HWND tree, const SheetState* sheet, const SettingsView& settings, int number = 0);

}  // namespace vorlui
