// The details tree of the organise dialog: the selected favourite's
// settings in groups, one line per setting ("label : value"). A line whose
// value differs from the model's default starts with "*", and every group
// holding one is expanded.
#pragma once

#include <cstdint>
#include <string>

#include "controls/engine_records.h"
#include "vorldata/setting_ids.h"

namespace vorlui {

// One row of the static tree: a title (a resource string), a key title (the
// model's name of a key or setting that has children) or a value line (a
// setting without children; a string id replaces its label). A string id of
// kNone ends a table.
struct SummaryRow {
  std::int32_t string_id;
  vorl::DDMID setting;  // a setting, or a key of the model (a page's pseudo setting); None for a title
  const SummaryRow* children;
};

// Loads favourite `number` (or takes `settings`, a SettingsBlock) into the
// dialog's settings block and fills tree `tree_id` with it. 1 done.
[[nodiscard]] int ShowFavouriteDetails(ControlEvent* event, HWND dialog, const std::uint8_t* settings, int number,
                                       int tree_id);

// Fills the tree with the settings: every item of it replaced. The paper
// margins shown are favourite `number`'s own (0: the defaults').
void FillSummaryTree(HWND tree, const SheetState* sheet, const SettingsView& settings, int number = 0);

// The line of a value row: 1 a line in `out` (with `differs`), 3 no line.
[[nodiscard]] int BuildSummaryLine(ModelContext* model, const SettingsView& view, const SummaryRow& row,
                                   const SheetState* sheet, std::u16string& out, bool& differs);

}  // namespace vorlui
