// The tips of the six settings-summary icons of the finishing picture
// (orientation, collation, layout, overlays, finishing, one more option):
// each names the settings its icon stands for with their values, and lies
// over its icon, two columns of four 32 x 32 places.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/engine_records.h"
#include "pages/pictures/composite_rows.h"

namespace vorlui {

inline constexpr int kSummaryIcons = 6;
inline constexpr std::uint32_t kSummaryFirstTool = 7000;
inline constexpr std::size_t kSummaryTextChars = 256;

struct SummaryEntry {
  bool shown = false;
  std::u16string text;
};
using SummaryTexts = std::array<SummaryEntry, kSummaryIcons>;

// The place of icon j in the control: column j / 4, row j mod 4.
RECT SummaryIconRect(int j, POINT control_top_left);

// The texts of the icons from the state (`watermark` the watermark's
// name); `kind2` for a direct-fax model. The first part whose value has no
// option in the model clears its entry and ends the filling: 0; else 1.
int BuildSummaryTexts(ModelContext* model, const FinishingPictureState& state, std::u16string_view watermark,
                      bool kind2, SummaryTexts& texts);

// The item hook of picture 1186: the tips made at WM_INITDIALOG and updated
// at activation and after a change, then the picture's own hook.
INT_PTR SummaryIconsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);
void FreeSummaryIcons(SheetState* sheet);

}  // namespace vorlui

struct vorlui::SummaryIcons {
  vorlui::SummaryTexts texts;
};
